#include "hartdevicekey.h"

#include "hartdevice.h"
#include "harthandler.h"

HartDeviceKey HartDeviceKey::of(const HartDevice &device)
{
    HartDeviceKey key;
    if (!device.handler)
        return key;
    key.portIndex = device.handler->portIndex();
    key.pollingAddress = device.pollingAddress;
    key.manufacturerId = device.manufacturerId();
    key.deviceType = device.expandedDeviceType();
    key.deviceId = device.deviceId();
    return key;
}

bool HartDeviceKey::matches(const HartDevice &device, int devicePortIndex) const
{
    return isValid() && portIndex == devicePortIndex && pollingAddress == device.pollingAddress &&
           manufacturerId == device.manufacturerId() && deviceType == device.expandedDeviceType() &&
           deviceId == device.deviceId();
}
