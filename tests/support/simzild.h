#pragma once

#include "simsingleinput.h"

// The normalising transducers ЗИЛД А-H and Б-H as the simulator plays them: the family's settings
// (SimSingleInput), with factory save and restore taking mode 0 and then mode 1.
class SimZild
{
public:
    static constexpr quint16 deviceTypeA = 0xEB06;
    static constexpr quint16 deviceTypeB = 0xEB0E;

    static SimulatedDevice device(int pollingAddress, quint16 deviceType, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
