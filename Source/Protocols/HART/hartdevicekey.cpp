/*
 * Copies a device's port index and identity into a key, and later compares that key with a device
 * field by field.
 */
#include "hartdevicekey.h"

#include "hartdevice.h"
#include "harthandler.h"

HartDeviceKey HartDeviceKey::of(const HartDevice &device)
{
    HartDeviceKey key;
    if (!device.handler)
        return key;
    // One copy serves all fields, so they describe the same identity.
    const HartIdentity identity = device.identity();
    key.portIndex = device.handler->portIndex();
    key.pollingAddress = identity.pollingAddress;
    key.manufacturerId = identity.manufacturerId();
    key.deviceType = identity.expandedDeviceType();
    key.deviceId = identity.deviceId();
    return key;
}

bool HartDeviceKey::matches(const HartDevice &device, int devicePortIndex) const
{
    const HartIdentity identity = device.identity();
    // Without isValid(), a default key would match an all-zero identity at port index -1.
    return isValid() && portIndex == devicePortIndex && pollingAddress == identity.pollingAddress &&
           manufacturerId == identity.manufacturerId() && deviceType == identity.expandedDeviceType() &&
           deviceId == identity.deviceId();
}
