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

    // Another program leaves a dynamic variable (slot 0-3) in a unit or classification (-1 keeps
    // it). On ОСТРА-В a slot only shows the variable command 51 chose, so the change is that
    // variable's and every slot showing it follows; on any other device it is the slot's own.
    static void holdInSlot(SimulatedDevice &d, int slot, int unit, int classification);

    // Response codes of the model.
    static constexpr quint8 invalidPassword = 9;
};
