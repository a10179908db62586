#pragma once

#include <QString>

#include <vector>

// One catalogue row: an expanded HART device type and "<model> <manufacturer>" in UTF-8.
struct HartDeviceTypeEntry
{
    quint16 deviceType;
    const char *text;
};

// The whole catalogue as a new vector; the data behind it is constant.
std::vector<HartDeviceTypeEntry> hartDeviceTypeTable();

// Readable name of a device that no registered model serves: the first catalogue row of the
// type, else "Устройство (0xNNNN)". Keeps no state, so port threads may call it at once.
QString hartDeviceTypeName(quint16 deviceType);
