#pragma once

#include "simsingleinput.h"

// The normalising transducers ЗИЛД А-H and Б-H as the simulator plays them: the family's settings
// (SimSingleInput), with factory save (137) and restore (136) each taking action index 0 and then
// index 1: only the second request does the work.
class SimZild
{
public:
    // Memory name: the command whose index 0 came last and waits for its index 1.
    static const QString armed;

    static constexpr quint16 deviceTypeA = 0xEB06;
    static constexpr quint16 deviceTypeB = 0xEB0E;

    static SimulatedDevice device(int pollingAddress, quint16 deviceType, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
