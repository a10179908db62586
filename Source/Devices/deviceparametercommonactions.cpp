/*
 * Keeps the fixed-current value in step with the selected mode; both parameters must exist before
 * either non-static method runs.
 */
#include "deviceparametercommonactions.h"

#include "parameterenum.h"
#include "parameterfloat.h"

void DeviceParameterCommonActions::updateValueRange()
{
    if (prFixedCurrentMode->value() == ModeManual)
        prFixedCurrentValue->setRange(float(fixedCurrentMin), float(fixedCurrentMax));
    else
        prFixedCurrentValue->setRange(0.0f, 20.0f);
}

void DeviceParameterCommonActions::applyModePreset()
{
    const int mode = prFixedCurrentMode->value();
    // Runs before setValue so that limits left from manual mode no longer apply when a preset,
    // such as 0 for ModeOff, is written.
    updateValueRange();
    prFixedCurrentValue->setWritable(mode == ModeManual);
    if (mode != ModeManual)
        prFixedCurrentValue->setValue(presetCurrent(mode));
}

float DeviceParameterCommonActions::presetCurrent(int mode)
{
    switch (mode) {
    case Mode4mA:
        return 4.0f;
    case Mode12mA:
        return 12.0f;
    case Mode16mA:
        return 16.0f;
    case Mode20mA:
        return 20.0f;
    default:
        return 0.0f;
    }
}
