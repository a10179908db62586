#pragma once

#include <QtGlobal>

class ParameterEnum;
class ParameterFloat;

// One relay output of ОСТРА-В: its settings (set point with hysteresis and delay, the reaction to
// an error, the state at power-up), its type and the four status flags of command 172. The device
// owns the parameters; the record only points at them. Keys begin with the channel code ("0" for
// relay 1, "1" for relay 2), so the two relays never share a key in a configuration file.
struct DeviceOstraCRelay
{
    quint8 channel = 0;
    ParameterEnum *setpointFunc = nullptr;
    ParameterFloat *setPointValue = nullptr;
    ParameterFloat *hysteresisValue = nullptr;
    ParameterFloat *delayRelay = nullptr;
    ParameterEnum *alarmFunc = nullptr;
    ParameterEnum *powerupState = nullptr;
    ParameterEnum *relayType = nullptr;
    ParameterEnum *statusSetpoint = nullptr;
    ParameterEnum *statusError = nullptr;
    ParameterEnum *statusActive = nullptr;
    ParameterEnum *statusDelay = nullptr;
};
