#pragma once

#include <QtGlobal>

class ParameterDouble;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterTime;

// The parameters the program keeps for one HART device variable: its value with unit, data quality
// and limit status (command 9), the sensor data of command 54 and a display precision. The record
// owns its 14 parameters; HartDeviceCommon::formatVariableParameters creates them. Records move (a
// device keeps them in a vector) but never copy, so each parameter has exactly one owner.
struct DeviceParameterVariable
{
    DeviceParameterVariable() = default;
    ~DeviceParameterVariable();
    DeviceParameterVariable(DeviceParameterVariable &&other) noexcept;
    DeviceParameterVariable &operator=(DeviceParameterVariable &&other) noexcept;
    DeviceParameterVariable(const DeviceParameterVariable &) = delete;
    DeviceParameterVariable &operator=(const DeviceParameterVariable &) = delete;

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

private:
    void release();
    void takeFrom(DeviceParameterVariable &other);
};
