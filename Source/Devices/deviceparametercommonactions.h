#pragma once

class ParameterEnum;
class ParameterFloat;

// The parameters of the loop-current procedures: the fixed-current mode, value and exit mode, the
// two measured currents of the trim, and the limits of a fixed current typed by hand. Holds its five
// parameters (keys "dataCommonActions.<field>").
struct DeviceParameterCommonActions
{
    // Codes of listFixedCurrentMode: presets of 4, 12, 16 and 20 mA and a value typed by the user.
    enum FixedCurrentMode
    {
        ModeOff = 0,
        Mode4mA = 1,
        Mode12mA = 2,
        Mode16mA = 3,
        Mode20mA = 4,
        ModeManual = 5
    };

    DeviceParameterCommonActions() = default;
    ~DeviceParameterCommonActions() = default;
    DeviceParameterCommonActions(const DeviceParameterCommonActions &) = delete;
    DeviceParameterCommonActions &operator=(const DeviceParameterCommonActions &) = delete;

    // Manual mode allows [fixedCurrentMin, fixedCurrentMax], every other mode [0, 20]; the value is
    // clamped into the new range.
    void updateValueRange();
    // Makes the value follow the current mode: its range, whether the user may edit it (manual mode
    // only) and, except in manual mode, the preset current. Commits nothing.
    void applyModePreset();
    // The current a mode drives: 4, 12, 16 or 20 mA, 0 for "off" and any unknown code.
    static float presetCurrent(int mode);

    ParameterEnum *prFixedCurrentMode = nullptr;
    ParameterFloat *prFixedCurrentValue = nullptr;
    ParameterEnum *prFixedCurrentExitMode = nullptr;
    ParameterFloat *prTrimCurrentLo = nullptr;
    ParameterFloat *prTrimCurrentHi = nullptr;
    double fixedCurrentMin = 0.0;
    double fixedCurrentMax = 0.0;
};
