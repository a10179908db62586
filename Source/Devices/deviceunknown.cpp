#include "deviceunknown.h"

#include "hartdevicetypeentry.h"

DeviceUnknown::DeviceUnknown(quint16 deviceType)
{
    modelName = hartDeviceTypeName(deviceType);
}
