#pragma once

#include "simcommands.h"

#include <QHash>

// What the maker's single-input temperature transmitters and normalising transducers answer
// alike, as the simulator plays them: the current-output block (128/129), the square-root block
// (130/131), the sensor description (138/139), the input signal (125/126, selector 4), the sensor
// limits (140 into the transducer fields of command 14), the PV unit (44), the transfer function
// (47), the device identifier (124), the sensor serial number (141) and the factory copy of all
// these settings, saved by command 137 and restored by command 136. A model's set-up starts from
// `device` and adds its own handlers to `handlers`.
class SimSingleInput
{
public:
    // Memory names: the three blocks as the reads send them, the input signal code, the factory
    // copy, and counters of factory saves and restores.
    static const QString output, root, sensor, sensorType, factoryCopy, factorySaves, factoryRestores;

    // Response codes of the family.
    static constexpr quint8 restoreError = 8;
    static constexpr quint8 invalidActionIndex = 9;
    // Command 129.
    static constexpr quint8 lowAlarmTooLow = 14;
    static constexpr quint8 lowAlarmTooHigh = 15;
    static constexpr quint8 highAlarmTooLow = 16;
    static constexpr quint8 highAlarmTooHigh = 17;
    // Command 131.
    static constexpr quint8 linearizationTooLow = 8;
    static constexpr quint8 cutoffTooLow = 10;
    static constexpr quint8 hysteresisTooLow = 12;

    // A device of the family at the polling address with its settings and their factory copy:
    // PV in °C, a Pt100 over three wires, 4...20 mA output with the low alarm.
    static SimulatedDevice device(int pollingAddress, quint16 deviceType, quint32 deviceId);
    static QHash<int, SimHandler> handlers();

    // A block float (high byte first) at the byte offset.
    static float blockFloat(const QByteArray &block, int offset);
    static void setBlockFloat(QByteArray &block, int offset, float value);
};
