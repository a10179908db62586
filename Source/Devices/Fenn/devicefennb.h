#pragma once

#include "DualInput/dualinputfamily.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The two-input temperature transmitter КАВТОН-ФЕНН Б-Ex: cold-junction compensation and a relay
// output, no correction table and no service lock; it graduates its own inputs and output.
class DeviceFennB : public HartDeviceCommon
{
public:
    DeviceFennB();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record (T1) when none has it.
    DeviceParameterVariable &findVariable(int code);

    // Whether the value lies within nominal ± tolerance, both bounds included; a value that is not
    // a number passes, since neither bound refuses it.
    static bool checkTolerance(long double value, long double nominal, long double tolerance);

    DualInputLists lists;
    // Codes 0 to 9, then 244 to 249, ascending.
    std::array<DeviceParameterVariable, 16> variables;
    DualInputParameters dual;
    DualInputActions actions;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
