#pragma once

#include "simsingleinput.h"

// The temperature transmitter КИВА Б-H as the simulator plays it: the family's settings
// (SimSingleInput), zero set by command 43 (counted) and write protection by command 135 (its
// code in request byte 2, answered in reply byte 2).
class SimTrelB
{
public:
    static constexpr quint16 deviceType = 0xEB08;
    static const QString zeroSets;
    // Command 135: a protection code other than 0 and 1.
    static constexpr quint8 invalidProtection = 8;

    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
