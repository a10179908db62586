#pragma once

class HartAction;

// The procedures of a two-input temperature transmitter; the device's procedure list owns them. A
// procedure the model lacks stays null.
struct DualInputActions
{
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionWriteProtect = nullptr;
    HartAction *actionServiceLock = nullptr;
    HartAction *actionServicePassword = nullptr;
    HartAction *actionPassword = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    // The model's own "Меню режима фиксированного тока", which the menus show.
    HartAction *actionFixedCurrentMenu = nullptr;
    HartAction *actionRelayTest = nullptr;
    HartAction *actionColdJunctionTrim = nullptr;
    HartAction *actionCalibration = nullptr;
    HartAction *actionGraduationOutput = nullptr;
    HartAction *actionGraduationR400 = nullptr;
    HartAction *actionGraduationR4000 = nullptr;
    HartAction *actionGraduationU100 = nullptr;
    HartAction *actionGraduationU1000 = nullptr;
};
