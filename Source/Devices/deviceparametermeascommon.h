#pragma once

class ParameterDouble;
class ParameterEnum;
class ParameterFloat;

// The loop current and the four dynamic variables of command 3 with their units. Holds its 11
// parameters (keys "measCommon.<field>"). prValueVI is what tables, monitor and graphs show;
// prValueViInit is the copy the fixed-current rule watches.
struct DeviceParameterMeasCommon
{
    DeviceParameterMeasCommon() = default;
    ~DeviceParameterMeasCommon() = default;
    DeviceParameterMeasCommon(const DeviceParameterMeasCommon &) = delete;
    DeviceParameterMeasCommon &operator=(const DeviceParameterMeasCommon &) = delete;

    ParameterEnum *prUnitsVI = nullptr;
    ParameterDouble *prValueVI = nullptr;
    ParameterFloat *prValueViInit = nullptr;
    ParameterEnum *prUnitsPV = nullptr;
    ParameterDouble *prValuePV = nullptr;
    ParameterEnum *prUnitsSV = nullptr;
    ParameterDouble *prValueSV = nullptr;
    ParameterEnum *prUnitsTV = nullptr;
    ParameterDouble *prValueTV = nullptr;
    ParameterEnum *prUnitsQV = nullptr;
    ParameterDouble *prValueQV = nullptr;
};
