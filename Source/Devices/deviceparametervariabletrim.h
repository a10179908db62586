#pragma once

#include <QtGlobal>

#include <QList>

class HartCommand;
class ParameterEnum;
class ParameterFloat;
struct ListItem;

// The parameters of the trim of one device variable against a reference: the trim points the
// device keeps (command 80), its trim guidelines (command 81) and the point the user trims
// (command 82). Holds its 13 parameters, which HartDeviceCommon::formatVariableTrimAction creates;
// they and the commands belong to the device.
struct DeviceParameterVariableTrim
{
    DeviceParameterVariableTrim() = default;
    ~DeviceParameterVariableTrim() = default;
    DeviceParameterVariableTrim(const DeviceParameterVariableTrim &) = delete;
    DeviceParameterVariableTrim &operator=(const DeviceParameterVariableTrim &) = delete;

    // For a variable with a unit list of its own: the three unit parameters take it.
    void setUnitsList(QList<ListItem> *list);

    quint8 code = 0;
    ParameterEnum *prArchUnitsPoint = nullptr;
    ParameterFloat *prArchLowerPoint = nullptr;
    ParameterFloat *prArchUpperPoint = nullptr;
    ParameterEnum *prInfoMode = nullptr;
    ParameterEnum *prInfoUnits = nullptr;
    ParameterFloat *prInfoLowerLo = nullptr;
    ParameterFloat *prInfoLowerHi = nullptr;
    ParameterFloat *prInfoUpperLo = nullptr;
    ParameterFloat *prInfoUpperHi = nullptr;
    ParameterFloat *prInfoMinDiff = nullptr;
    ParameterEnum *prTrimPointCode = nullptr;
    ParameterEnum *prTrimPointUnits = nullptr;
    ParameterFloat *prTrimPointValue = nullptr;
    // Null when the variable is registered without command 80.
    HartCommand *command80 = nullptr;
    HartCommand *command81 = nullptr;
    HartCommand *command82 = nullptr;
    HartCommand *command83 = nullptr;
};
