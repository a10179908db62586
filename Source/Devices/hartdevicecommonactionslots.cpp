#include "hartdevicecommonactionslots.h"

#include "hartdevicecommon.h"

HartDeviceCommonActionSlots::HartDeviceCommonActionSlots(HartDeviceCommon *device)
    : QObject(nullptr), m_device(device)
{
}

void HartDeviceCommonActionSlots::onFixedCurrentModeChange()
{
    m_device->dataCommonActions.applyModePreset();
    emit signalUpdateActionModel();
}

void HartDeviceCommonActionSlots::onUpdateAfterChange()
{
    emit signalUpdateActionModel();
}
