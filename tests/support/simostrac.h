#pragma once

#include "simcommands.h"

#include <QHash>

// The pressure transmitter ОСТРА-В as the simulator plays it: ОСТРА-А2's settings, peaks, factory
// copy, identifier and memory blocks, with its own variables (pressure, flow, level and two
// temperatures, the PV chosen among the first three), the output type and alarm levels written
// apart, the display language, the profile calculation, the two relays (settings per channel and
// their status byte), the visual search by command 72, write protection and the code change.
class SimOstraC
{
public:
    static constexpr quint16 deviceType = 0xEB0F;

    // Memory names: the two relays' settings (channel byte excluded, 16 bytes each), their status
    // bytes, the profile calculation, the flow cut-off and the output units.
    static const QString relay0, relay1, relayStatus, profile, cutoff, outputUnits;

    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();

    // Response codes of the model.
    static constexpr quint8 invalidPassword = 9;
};
