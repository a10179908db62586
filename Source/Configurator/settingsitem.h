#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class ConfiguratorBackend;

// One program setting: its current value (type fixed by the default: bool, int, uint or byte
// array), its key in conf.ini, the action run after a change and the correction run after reading.
struct SettingsItem
{
    SettingsItem(const QVariant &defaultValue, const QString &key) : value(defaultValue), id(key) {}
    SettingsItem(const SettingsItem &) = delete;
    SettingsItem &operator=(const SettingsItem &) = delete;

    // Writes the value as text, or reads it back into the current type without running onChange;
    // validate runs after reading.
    void serialize(ConfiguratorBackend *store);

    QVariant value;
    QString id;
    std::function<void(SettingsItem &)> onChange;
    std::function<void(SettingsItem &)> validate;
};
