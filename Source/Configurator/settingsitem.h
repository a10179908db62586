#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <mutex>

class ConfiguratorBackend;

// One program setting: its current value (type fixed by the default: bool, int, uint or byte
// array), its key in conf.ini, the action run after a change and, for a choice, its highest code.
// The GUI thread writes the value; port threads read it too, so it is only ever handed out as a
// copy taken under the item's own lock.
struct SettingsItem
{
    SettingsItem(const QVariant &defaultValue, const QString &key) : id(key), m_value(defaultValue) {}
    SettingsItem(const SettingsItem &) = delete;
    SettingsItem &operator=(const SettingsItem &) = delete;

    QVariant value() const;
    // Stores without running onChange.
    void setValue(const QVariant &value);

    // Writes the value as text, or reads it back into the current type without running onChange.
    // A text that is no value of the type (or a code above maximum) leaves the value as it was,
    // the default at start-up, and the store notes it.
    void serialize(ConfiguratorBackend *store);

    QString id;
    std::function<void(SettingsItem &)> onChange;
    // The highest code of an unsigned choice; no bound when 0.
    uint maximum = 0;

private:
    // Held for the copy or the assignment only.
    mutable std::mutex m_mutex;
    QVariant m_value;
};
