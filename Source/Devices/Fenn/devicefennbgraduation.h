#pragma once

#include "listitem.h"

#include <QList>

class HartDeviceCommon;
class ParameterEnum;
class ParameterFloat;
class ParameterTime;

// What the operator enters for the graduations of КАВТОН-ФЕНН Б-Ex: the output range and its two
// driven and two measured currents, the settling pauses and the reference values of the four input
// ranges. Shown only in the procedure windows: no key, no menu, never exchanged with the device.
// The device owns the parameters.
struct DeviceFennBGraduation
{
    // Codes of listMode.
    enum OutputMode : qint16
    {
        ModeOther = 0,
        Mode4to20 = 1,
        Mode4to19_2 = 2
    };

    // Creates the list and the parameters with their presets; the inputs of an earlier build go.
    void build(HartDeviceCommon &device);
    // Presets the driven and measured currents for the output range: 4 mA and 20 mA (19.2 mA for
    // "4..19.2 мА"); the driven ones are the operator's to type only for "Другие". The caller holds
    // the device's value lock.
    void setOutputRange(qint16 mode);

    QList<ListItem> listMode;
    ParameterEnum *prMode = nullptr;
    ParameterFloat *prOutLo = nullptr;
    ParameterFloat *prOutHi = nullptr;
    ParameterFloat *prMeasLo = nullptr;
    ParameterFloat *prMeasHi = nullptr;
    ParameterTime *prPauseOut = nullptr;
    ParameterTime *prPauseIn = nullptr;
    ParameterFloat *prRefR400 = nullptr;
    ParameterFloat *prRefR4000 = nullptr;
    ParameterFloat *prRefU100 = nullptr;
    ParameterFloat *prRefU1000 = nullptr;
};
