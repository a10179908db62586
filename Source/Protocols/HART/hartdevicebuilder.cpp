/*
 * Turns a manufacturer and device type into a new device object by asking the registered creators
 * in order, then the fallback. The registry lives in function-local statics, so it is constructed
 * on first use, whatever the initialization order.
 */
#include "hartdevicebuilder.h"

#include "hartdevice.h"

std::vector<HartDeviceBuilder::Creator> &HartDeviceBuilder::creators()
{
    static std::vector<Creator> list;
    return list;
}

std::vector<HartDeviceBuilder::DeviceKey> &HartDeviceBuilder::keys()
{
    static std::vector<DeviceKey> list;
    return list;
}

HartDeviceBuilder::FallbackCreator &HartDeviceBuilder::fallback()
{
    static FallbackCreator creator;
    return creator;
}

void HartDeviceBuilder::setFallbackCreator(FallbackCreator creator)
{
    fallback() = std::move(creator);
}

HartDevice *HartDeviceBuilder::createDevice(quint16 manufacturerId, quint16 deviceType)
{
    for (const Creator &creator : creators()) {
        HartDevice *device = nullptr;
        if (creator(manufacturerId, deviceType, device)) {
            if (device)
                return device;
            // A creator that claims the type but leaves the pointer null ends the search: later
            // creators are not asked and the fallback decides.
            break;
        }
    }
    // Calling an empty std::function would throw, hence the test.
    return fallback() ? fallback()(deviceType) : nullptr;
}

HartDevice *HartDeviceBuilder::createForDevice(const HartDevice &probe)
{
    return createDevice(probe.manufacturerId(), probe.expandedDeviceType());
}

void HartDeviceBuilder::clear()
{
    creators().clear();
    keys().clear();
    fallback() = nullptr;
}
