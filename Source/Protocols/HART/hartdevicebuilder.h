#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

class HartDevice;

// The application's registry of device models, keyed by (manufacturer code, expanded device type).
// Filled once on the GUI thread before any port worker starts and only read afterwards, so it
// takes no lock.
class HartDeviceBuilder
{
public:
    using Creator = std::function<bool(quint16 manufacturerId, quint16 deviceType, HartDevice *&device)>;
    // Makes the generic device for a type that no model serves.
    using FallbackCreator = std::function<HartDevice *(quint16 deviceType)>;

    struct DeviceKey
    {
        quint16 manufacturerId;
        quint16 deviceType;
    };

    template <typename T> static void registerDevice(quint16 manufacturerId, quint16 deviceType)
    {
        creators().push_back([manufacturerId, deviceType](quint16 m, quint16 t, HartDevice *&device) {
            if (m != manufacturerId || t != deviceType)
                return false;
            device = new T();
            return true;
        });
        keys().push_back({manufacturerId, deviceType});
    }

    // The device layer installs the generic device here; the HART layer cannot name it.
    static void setFallbackCreator(FallbackCreator creator);

    // A new device owned by the caller: the first matching creator's, else the generic device.
    // Null only while no fallback has been installed.
    static HartDevice *createDevice(quint16 manufacturerId, quint16 deviceType);
    static HartDevice *createForDevice(const HartDevice &probe);

    static const std::vector<DeviceKey> &registeredTypes() { return keys(); }

    // Forgets every registration and the fallback (tests start from an empty registry).
    static void clear();

private:
    static std::vector<Creator> &creators();
    static std::vector<DeviceKey> &keys();
    static FallbackCreator &fallback();
};
