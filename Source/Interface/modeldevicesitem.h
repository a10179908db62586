#pragma once

#include "htreemodelitem.h"

// One row of the device tree. Its key is sequence x 1000 + port position, so a row re-created by
// the next rebuild in the same place keeps the key the tree view stored.
class ModelDevicesItem : public HTreeModelItem
{
public:
    enum Type
    {
        TypeSettings = 0,
        TypePort = 1,
        TypeDevice = 2,
        TypeMonitor = 3
    };

    explicit ModelDevicesItem(HTreeModelItem *parent) : HTreeModelItem(parent) { updateKey(); }

    int portPosition() const { return m_portPosition; }
    void setPortPosition(int position)
    {
        m_portPosition = position;
        updateKey();
    }
    int devicePosition() const { return m_devicePosition; }
    void setDevicePosition(int position) { m_devicePosition = position; }
    int sequence() const { return m_sequence; }
    void setSequence(int sequence)
    {
        m_sequence = sequence;
        updateKey();
    }

    bool isDevice() const { return type() != TypeSettings && type() != TypePort && type() != TypeMonitor; }

    quint8 pollingAddress = 0;
    quint16 expandedDeviceType = 0;
    quint16 manufacturerId = 0;
    QString deviceIdText;
    // Mirrors the device's cyclic-measurement flag.
    bool measure = false;
    // Mirrors the device's presence (HartDevice::Presence): 0 while it is the device at its address.
    int presence = 0;

private:
    void updateKey() { setKey(m_sequence * 1000 + m_portPosition); }

    int m_portPosition = -1;
    int m_devicePosition = -1;
    int m_sequence = -1;
};
