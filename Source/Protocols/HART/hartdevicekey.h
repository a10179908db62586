#pragma once

#include <QtGlobal>

class HartDevice;

// Names one device of one port across threads and searches: the port's index, the polling address
// and the identity from command 0. A key keeps nothing alive and is only ever compared with the
// devices in its port's live list, so a device object that a new search has deleted can never be
// reached through it, even when its memory has been reused for another device.
struct HartDeviceKey
{
    // The key of a device that belongs to a port (its handler gives the port index); an invalid key
    // for a device without one.
    static HartDeviceKey of(const HartDevice &device);

    bool isValid() const { return portIndex >= 0; }
    // The same physical device: a device that a later search found again at the same address with
    // the same identity matches too.
    bool matches(const HartDevice &device, int devicePortIndex) const;

    bool operator==(const HartDeviceKey &other) const
    {
        return portIndex == other.portIndex && pollingAddress == other.pollingAddress &&
               manufacturerId == other.manufacturerId && deviceType == other.deviceType &&
               deviceId == other.deviceId;
    }
    bool operator!=(const HartDeviceKey &other) const { return !(*this == other); }

    int portIndex = -1;
    quint8 pollingAddress = 0;
    quint16 manufacturerId = 0;
    quint16 deviceType = 0;
    quint32 deviceId = 0;
};
