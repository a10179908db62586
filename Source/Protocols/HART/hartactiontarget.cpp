/*
 * Shares one device's settings between port threads under a mutex; the state leaves Pending only
 * once, so whichever of publishing or refusing comes first stands.
 */
#include "hartactiontarget.h"

HartActionTarget::HartActionTarget(const HartDeviceKey &device, const QString &filePath)
    : device(device), filePath(filePath)
{
}

void HartActionTarget::publishSettings(const QVector<Value> &values)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state != SettingsState::Pending)
        return;
    // Stored under the same lock as the state, so a reader that sees Ready gets the complete list.
    m_values = values;
    m_state = SettingsState::Ready;
}

void HartActionTarget::refuseSettings()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_state == SettingsState::Pending)
        m_state = SettingsState::Refused;
}

HartActionTarget::SettingsState HartActionTarget::settingsState() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_state;
}

QVector<HartActionTarget::Value> HartActionTarget::settings() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values;
}
