#pragma once

#include "hartdevicekey.h"

#include <QSharedPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <mutex>

// What the port model hands every port before a port action that works on the selected device
// (write the selected settings, read and save, read and load): the device, named by its key, and
// the configuration file. One record is shared by all ports of the action.
//
// For the write of the selected settings the port that holds the device publishes the values of
// its write parameters here once they are read, and the other ports copy them from here: no port
// thread ever touches another port's device objects.
class HartActionTarget
{
public:
    // One published value: the parameter's type code and its value.
    struct Value
    {
        quint8 type = 0;
        QVariant value;
    };

    enum class SettingsState
    {
        Pending,
        Ready,
        Refused
    };

    explicit HartActionTarget(const HartDeviceKey &device, const QString &filePath = QString());

    // Called once by the port that holds the device; any thread may read.
    void publishSettings(const QVector<Value> &values);
    void refuseSettings();
    SettingsState settingsState() const;
    QVector<Value> settings() const;

    const HartDeviceKey device;
    const QString filePath;

private:
    // A standard mutex: the thread checker sees it, Debian's Qt is not instrumented.
    mutable std::mutex m_mutex;
    SettingsState m_state = SettingsState::Pending;
    QVector<Value> m_values;
};

using HartActionTargetPtr = QSharedPointer<HartActionTarget>;
