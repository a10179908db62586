#pragma once

#include <QString>
#include <QVariant>
#include <functional>

// One program setting: its current value (type fixed by the default), its key in conf.ini,
// the action run after a change and the correction run after reading conf.ini.
struct SettingsItem
{
    SettingsItem(const QVariant &defaultValue, const QString &key) : value(defaultValue), id(key) {}
    SettingsItem(const SettingsItem &) = delete;
    SettingsItem &operator=(const SettingsItem &) = delete;

    QVariant value;
    QString id;
    std::function<void(SettingsItem &)> onChange;
    std::function<void(SettingsItem &)> validate;
};
