#pragma once

#include "simcommands.h"

#include <QHash>

// The pressure transmitters ОСТРА-Б2 and КВЕНТ-К as the simulator plays them: the settings, peaks,
// sensor information, factory copy, identifier and visual search of the simulated ОСТРА-А2 (under
// its memory names) without its memory blocks and service commands, a reed switch with the
// zero-set button, a current shift and the indication by command 72.
class SimOstraB
{
public:
    static constexpr quint16 deviceTypeB2 = 0xEB02;
    static constexpr quint16 deviceTypeK = 0xEB04;

    // Memory name of the current shift (command 147).
    static const QString currentShift;

    static SimulatedDevice device(quint16 deviceType, int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
