#pragma once

#include "DualInput/dualinputfamily.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The two-input temperature transmitter ТРЕЛ В-H: two sensors with cold-junction compensation,
// the user's correction table and a service lock.
class DeviceTrelC : public HartDeviceCommon
{
public:
    DeviceTrelC();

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
