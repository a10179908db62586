#pragma once

#include "simcommands.h"

#include <QHash>

// The КАВТОН flowmeters ДАЛМ (0xEB15) and ТЕСК (0xEB16) as the simulator plays them: the sensor
// configuration of command 132 (its tail by model), the current-output settings of 129, the two
// digital outputs (130, 131, their writes 139 to 154 and tests 155 to 157), cleaning, calibration,
// password-guarded procedures, and counters of what the procedures did. Like the real flowmeters it
// refuses a type write (140) whose assignment that type cannot follow (codes 10 to 12). The state lives in
// the device's memory table under the names below, each block laid out as its read reply after the channel
// byte, so tests can look at it and change it.
class SimMoldR
{
public:
    static constexpr quint16 dalmType = 0xEB15;
    static constexpr quint16 teskType = 0xEB16;
    // The password the simulated flowmeter is made with (typed 1234, sent as 0x1234).
    static constexpr quint16 defaultPassword = 0x1234;

    // Blocks: sensor (132), current (129), info (133), cleaning (134), mapping (50), counters (95),
    // simulation (161), calibration (125), the password, the variable precisions (128, by code) and
    // dampings (54 and 55, a float by code).
    static const QString sensor, current, info, cleaning, mapping, counters, simulation, calibration,
        password, precisions, dampings, temperatureUnits, pressureUnits;
    // Counters and states the procedures leave: totalizer resets, alarm-flag resets, operating
    // time resets, factory saves, factory restores, electrode cleaning running (1) or not (0). The
    // factory save (123) takes its first request up with a delayed response (33) and saves on the
    // repeated one.
    static const QString totalizerResets, alarmResets, operatingResets, factorySaves, restores,
        cleaningRunning;
    // The configuration block of an output (130 after the channel byte), its state (131) and its
    // running test: the test command's offset from 155 and its value, empty when none runs.
    static QString output(int channel);
    static QString outputState(int channel);
    static QString outputTest(int channel);

    // Offsets into the blocks, as the replies carry them.
    enum SensorByte
    {
        SensorDeviceDate = 17,
        SensorTechPlug = 24,
        SensorDisplay = 25,
        SensorCutoff = 34,
        SensorTemperature = 43,
        SensorReverse = 53,         // ДАЛМ
        SensorPressure = 48,        // ТЕСК
        SensorAmplitudeCutoff = 66, // ТЕСК
    };
    enum OutputByte
    {
        OutputType = 1,
        OutputVariable = 2,
        OutputUnits = 3,
        OutputSetPoint = 7,
        OutputUpperRange = 40,
        OutputLowerRange = 44,
    };

    static SimulatedDevice device(quint16 deviceType, int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers(quint16 deviceType);

    // True while an output's relay, pulse or frequency test runs.
    static bool testRunning(const SimulatedDevice &device, int channel);

    static constexpr quint8 invalidPassword = 9;
};
