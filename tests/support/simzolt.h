#pragma once

#include "simcommands.h"

#include <QHash>

// The echo level gauges ЗОЛТ-А and ЗОЛТ-Б as the simulator plays them: the 28-byte configuration
// block of command 128, written field by field by commands 129 to 142 (each echoing what it
// took), the variable assignment of command 50, the factory restore of command 143, the fixed
// loop current of current-output mode 4, and command 21 that answers only to its own long tag.
// State lives in the device's memory table under the names below.
class SimZolt
{
public:
    static constexpr quint16 deviceTypeA = 0xEB1B;
    static constexpr quint16 deviceTypeB = 0xEB1A;

    // Memory names: the configuration block (28 bytes, the layout of command 128), the factory
    // block that command 143 brings back, the four variable codes of PV to QV, and the count of
    // factory restores.
    static const QString config, factoryConfig, modes, restores;

    // Byte offsets of the configuration block.
    enum Field
    {
        BlockInterval = 0,
        Sensitivity = 2,
        Power = 3,
        Dispersion = 4,
        Averaging = 6,
        LimitLo = 7,
        LimitHi = 9,
        MeasureMode = 11,
        TankHeight = 12,
        ZeroShift = 14,
        CurrentMode = 16,
        CurrentErr1 = 17,
        CurrentErr2 = 19,
        CurrentErr3 = 21,
        CurrentValue = 23,
        DisplayUnits = 25,
        Password = 26,
        ConfigSize = 28
    };
    static constexpr int currentModeFixed = 4;

    static SimulatedDevice device(int pollingAddress, quint16 deviceType, quint32 deviceId);
    static QHash<int, SimHandler> handlers();

    // A field of the block: 16-bit fields signed, high byte first; 8-bit fields unsigned.
    static int field(const QByteArray &block, Field field);
    static void setField(QByteArray &block, Field field, int value);
    static int fieldSize(Field field);
};
