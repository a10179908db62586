#pragma once

#include "simsingleinput.h"

// The temperature transmitter with a relay КАВТОН-ФЕНН А-Ex as the simulator plays it: the
// family's settings (SimSingleInput) and the relay's test mode (149/150), triggers (151/152),
// setpoints with hysteresis (153/154) and delay (155/156), each kept as the reads send it.
class SimFennA
{
public:
    static constexpr quint16 deviceType = 0xEB0B;
    static const QString relayTest, relayTriggers, relaySetpoints, relayDelay;
    // Command 154.
    static constexpr quint8 hysteresisTooLow = 13;

    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
