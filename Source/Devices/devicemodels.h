#pragma once

#include <QtGlobal>

// Fills the device registry with this layer's classes; main() calls registerAll() once, before
// the main window and any port worker exist.
class DeviceModels
{
public:
    // Makes unregistered devices generic devices.
    static void installGenericDevice();
    // The generic device and the maker's 21 models under 0x6C3B.
    static void registerAll();

    static constexpr quint16 makerId = 0x6C3B;
};
