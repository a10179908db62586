#pragma once

#include "hartdevicekey.h"

#include <QString>
#include <memory>

class ParameterInt;

// One entry of the group serial-number write: a device and the number to write into it. The device
// is named by its key, so an entry made before a new search never reaches a device object that the
// search deleted.
class HartDeviceSpecItem
{
public:
    HartDeviceSpecItem(const HartDeviceKey &owner, const QString &caption);
    virtual ~HartDeviceSpecItem();

    HartDeviceSpecItem(const HartDeviceSpecItem &) = delete;
    HartDeviceSpecItem &operator=(const HartDeviceSpecItem &) = delete;

    const HartDeviceKey owner;
    const std::unique_ptr<ParameterInt> value;
};
