#pragma once

#include <QString>
#include <memory>

class HartDevice;
class ParameterInt;

// One entry of the group serial-number write: a device and the number to write into it.
class HartDeviceSpecItem
{
public:
    HartDeviceSpecItem(HartDevice *owner, const QString &caption);
    virtual ~HartDeviceSpecItem();

    HartDeviceSpecItem(const HartDeviceSpecItem &) = delete;
    HartDeviceSpecItem &operator=(const HartDeviceSpecItem &) = delete;

    HartDevice *owner;
    const std::unique_ptr<ParameterInt> value;
};
