/*
 * Turns edits in the action window into changes of the device's fixed-current parameters: the
 * mode's preset is applied under valueMutex, and the redraw signal follows once the lock is
 * released.
 */
#include "hartdevicecommonactionslots.h"

#include "hartdevicecommon.h"

HartDeviceCommonActionSlots::HartDeviceCommonActionSlots(HartDeviceCommon *device)
    : QObject(nullptr), m_device(device)
{
}

void HartDeviceCommonActionSlots::onFixedCurrentModeChange()
{
    {
        // The window paints these values meanwhile.
        std::lock_guard<std::mutex> values(m_device->valueMutex);
        m_device->dataCommonActions.applyModePreset();
    }
    emit signalUpdateActionModel();
}

void HartDeviceCommonActionSlots::onUpdateAfterChange()
{
    emit signalUpdateActionModel();
}
