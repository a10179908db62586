#pragma once

#include <QtGlobal>

class ParameterDouble;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterTime;

// The parameters the program keeps for one HART device variable: its value with unit, data quality
// and limit status (command 9), the sensor data of command 54 and a display precision.
// HartDeviceCommon::formatVariableParameters creates the 14 parameters, which the device owns; the
// record only points at them, so records may be copied and kept in any container.
struct DeviceParameterVariable
{
    // Shows the value in fixed format with the number of decimals that prPresicion holds.
    void applyPrecision(ParameterDouble *value) const;
    void applyPrecision(ParameterFloat *value) const;

    quint8 code = 0;
    ParameterDouble *prValue = nullptr;
    ParameterEnum *prUnits = nullptr;
    ParameterEnum *prPdq = nullptr;
    ParameterEnum *prLs = nullptr;
    ParameterInt *prSerial = nullptr;
    ParameterEnum *prLimitUnits = nullptr;
    ParameterFloat *prUtl = nullptr;
    ParameterFloat *prLtl = nullptr;
    ParameterFloat *prDamping = nullptr;
    ParameterFloat *prMinSpan = nullptr;
    ParameterEnum *prClass = nullptr;
    ParameterEnum *prFamily = nullptr;
    ParameterTime *prPeriod = nullptr;
    ParameterEnum *prPresicion = nullptr;

};
