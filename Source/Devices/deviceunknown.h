#pragma once

#include "hartdevicecommon.h"

// The generic HART device: served with the universal and common-practice commands only, named
// from the device-type catalogue.
class DeviceUnknown : public HartDeviceCommon
{
public:
    explicit DeviceUnknown(quint16 deviceType);
};
