#pragma once

#include <QAction>

// Ids of the menu bar's entries; 3, 4, 11 and 46 are not used.
enum enumActionKey
{
    actionSaveDeviceConfig = 0,
    actionLoadDeviceConfig = 1,
    actionSaveSettings = 2,
    actionOpenConfigFolder = 5,
    actionSaveOnClose = 6,
    actionExit = 7,
    actionReadAll = 8,
    actionRewriteAll = 9,
    actionWriteSelected = 10,
    actionGroupSerialNumbers = 12,
    actionFullScreen = 13,
    actionReadAfterSearch = 14,
    actionUpdatePortsOnStart = 15,
    actionOpenLogOnSuccess = 16,
    actionReadMenuAfterWrite = 17,
    actionMeasureAfterSearch = 18,
    actionSelectUserParameters = 19,
    actionTreeShowPorts = 20,
    actionTreeShowMonitor = 21,
    actionTreeShowAddress = 22,
    actionTreeShowSerialNumber = 23,
    actionBoldHeaders = 24,
    actionNamesRightAlign = 25,
    actionShowDeviceIcon = 26,
    actionShowMakerLogo = 27,
    actionLogMilliseconds = 28,
    actionShowDeviceInfo = 29,
    actionFontRestore = 30,
    actionFontIncrease = 31,
    actionFontDecrease = 32,
    actionLogWindow = 33,
    actionGraphWindow = 34,
    actionWindowsSeparate = 35,
    actionWindowsRight = 36,
    actionWindowsBottom = 37,
    actionItemsSmall = 38,
    actionItemsNormal = 39,
    actionItemsLarge = 40,
    actionSchemeSystem = 41,
    actionSchemeDark = 42,
    actionSchemeBlack = 43,
    actionFloatSixDecimals = 44,
    actionFloatSixDigits = 45,
    actionDecimalSystem = 47,
    actionDecimalPoint = 48,
    actionDecimalComma = 49,
    actionAbout = 50,
    actionSupportedDevices = 51
};

// A menu entry that carries the id the menu bar dispatches on.
class HAction : public QAction
{
    Q_OBJECT

public:
    HAction(int id, QObject *parent);

    int id() const { return m_id; }

private:
    int m_id;
};
