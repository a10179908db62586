#pragma once

#include "simulateddevice.h"

#include <QHash>
#include <QString>

// The two-input temperature transmitters ТРЕЛ В-H, ГАЛД В and КАВТОН-ФЕНН Б-Ex as the simulator
// plays them. Each command group keeps its reply bytes in the device's memory table under the names
// below, in the layout the read command sends; a write puts its bytes into the same table, so a
// read after a write gives back what was written. Passwords, the write protection, the service
// lock and the factory copy work as the devices do.
class SimDualInput
{
public:
    static constexpr quint16 trelC = 0xEB17;
    static constexpr quint16 galdV = 0xEB14;
    static constexpr quint16 fennB = 0xEB11;

    // Reply bytes by command group: 50 (assignment), 95 (communication counters), 128 (channel
    // statistics), 129 (output), 135 (relay test), 136 (relay), 146 (profile), 148 (wire
    // resistances), 1025 (sensor), 1026 (compensation), 1027 (coefficients), 152 (trim table),
    // 154 (service lock), 125 (calibration block).
    static const QString assignment, counters, channel, output, relayTest, relay, profile, wires, sensor,
        compensation, coefficients, trim, serviceLock, calibration;
    // Two bytes each, high byte first: the password of commands 123, 162, 163 and 164, and the
    // service password of commands 155 and 156.
    static const QString password, servicePassword;
    // The configuration command 123 saved (all the groups above) and the counters of factory saves
    // and restores. Like the transmitters, the save takes its first request up with a delayed
    // response (33) and stores the copy on the repeated one.
    static const QString factoryCopy, factorySaves, factoryRestores;
    // The display precision of every device variable (command 160), one byte per code.
    static const QString precision;

    // The password a new device has.
    static constexpr quint16 defaultPassword = 0x0000;

    // A transmitter of that type at the polling address.
    static SimulatedDevice device(quint16 deviceType, int pollingAddress, quint32 deviceId);
    // The model's own commands.
    static QHash<int, SimHandler> handlers(quint16 deviceType);

    // Response codes of the models.
    static constexpr quint8 invalidPassword = 9;
    static constexpr quint8 deviceLocked = 10;
};
