#pragma once

#include "simcommands.h"

#include <QHash>

// The temperature transmitters ТРЕЛ А-H and ТРЕЛ К as the simulator plays them: the output block
// (128/129), the line resistance (160/161), the sensor type and wiring (1025/1152, through
// command 31), the device identifier (124), the calibration block (125/126, the write also setting
// the sensor serial number and limits of command 14), and the factory copy of the settings: saved
// by command 123 and restored by 136, each answering its first request with a delayed response
// (33) and doing the work on the next.
class SimTrelAX
{
public:
    static constexpr quint16 deviceTypeA = 0xEB0C;
    static constexpr quint16 deviceTypeK = 0xEB19;
    // Memory names: the blocks as the reads send them, the factory copy, the delayed action under
    // way ("123", "136" or empty), counters of factory saves and restores.
    static const QString output, lineResistance, probe, calibration, factoryCopy, pending, factorySaves,
        factoryRestores;

    static constexpr quint8 delayedResponseStarted = 33;
    // Command 129.
    static constexpr quint8 lowAlarmTooLow = 12;
    static constexpr quint8 highAlarmTooHigh = 28;

    static SimulatedDevice device(int pollingAddress, quint16 deviceType, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
