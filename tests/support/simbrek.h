#pragma once

#include "simcommands.h"

#include <QHash>

// The level transmitters БРЕК-А and БРЕК-Б as the simulator plays them. Both keep their settings
// as byte images in the device's memory table under the names of ОСТРА-А2 (the reply of each read
// command as it stands), guard the factory copy with the device code and take the identifier with
// command 124. БРЕК-А answers its factory save (123) and restore (136) at once and keeps the
// 119-byte calibration block of commands 125/126, whose sensor serial number is the one command 14
// reports. БРЕК-Б takes the factory requests up with a delayed response as ОСТРА-А2 does, squawks
// on command 72, reads its current shift with 147/148 and keeps write protection and its code
// (162/163).
class SimBrek
{
public:
    static constexpr quint16 deviceTypeA = 0xEB12;
    static constexpr quint16 deviceTypeB = 0xEB13;

    // Memory names of the two models' own state (the rest under SimOstraA2's names): the current
    // shift, the calibration block, and the count of factory saves.
    static const QString currentShift, calibration, factorySaves;
    // Byte offsets in the calibration block: the sensor serial number and the first of the seven
    // floats that follow it.
    static constexpr int calibrationSerial = 88;
    static constexpr int calibrationTail = 91;
    static constexpr int calibrationSize = 119;

    static SimulatedDevice deviceA(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlersA();
    static SimulatedDevice deviceB(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlersB();

    static constexpr quint8 invalidPassword = 9;
};
