#pragma once

#include "DualInput/dualinputfamily.h"
#include "devicefennbgraduation.h"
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

    // Input range 0 to 3 ("R 0...400 Ом", "R 0...4000 Ом", "U 0...100 мВ", "U 0...1000 мВ"):
    // scales the range's coefficient by reference over the mean reading of input 1. Everything it
    // changes for the measurement goes back on every way out, the last change first.
    bool graduateInput(HartAction &action, int range);
    // The 4 to 20 mA output: two driven currents against what the operator measured give the new
    // gain and offset. The fixed current and the correction switch go back on every way out.
    bool graduateOutput(HartAction &action);

    DualInputLists lists;
    // Codes 0 to 9, then 244 to 249, ascending.
    std::array<DeviceParameterVariable, 16> variables;
    DualInputParameters dual;
    DualInputActions actions;
    DeviceFennBGraduation graduation;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
