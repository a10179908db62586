#pragma once

#include "menuref.h"

#include <QString>
#include <QStringList>

class ConfiguratorBackend;

// The user parameter lists of the device types, one small file per type in "DeviceConfig/" of the
// user data folder, named by the device key (maker code shifted left by 16, ORed with the expanded
// device type) in lower-case hexadecimal. The lists read so far stay in a small cache for the whole
// program. GUI thread only: the cache has no lock.

// The list of a device type, from the cache or, the first time, from its file (a missing file
// gives an empty list). The reference stays valid only until the next call of this function or of
// setDeviceMenuConfig, which may empty the cache: callers copy the list at once.
const MenuRefList &deviceMenuConfig(quint16 manufacturerId, quint16 deviceType);

// Keeps a copy of the list in the cache and writes the type's file. A failed write leaves the new
// list in the cache and pending, with the first failure of the file logged.
void setDeviceMenuConfig(quint16 manufacturerId, quint16 deviceType, const MenuRefList &list);

// Writes the lists whose write failed; one text (file and reason) per file that still fails.
QStringList savePendingDeviceMenuConfigs();

quint32 deviceMenuKey(quint16 manufacturerId, quint16 deviceType);

// The file of a device key; creates the folder "DeviceConfig/" when it is missing. Empty while the
// program has no configurator.
QString deviceMenuConfigPath(quint32 key);

// One file; each returns the store's result of closing it.
bool loadDeviceMenuConfig(MenuRefList &list, quint32 key);
bool saveDeviceMenuConfig(const MenuRefList &list, quint32 key);

// Writes or reads the group "MENU" by the store's mode.
void serializeDeviceMenuConfig(ConfiguratorBackend *store, MenuRefList &list);
