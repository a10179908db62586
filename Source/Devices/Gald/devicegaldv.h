#pragma once

#include "DualInput/dualinputfamily.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The two-input temperature transmitter ГАЛД В: ТРЕЛ В-H without cold-junction compensation; its
// variable 10 is the terminal temperature.
class DeviceGaldV : public HartDeviceCommon
{
public:
    DeviceGaldV();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record (T1) when none has it.
    DeviceParameterVariable &findVariable(int code);

    DualInputLists lists;
    // Codes 0 to 11, then 244 to 249, ascending.
    std::array<DeviceParameterVariable, 18> variables;
    DualInputParameters dual;
    DualInputActions actions;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
