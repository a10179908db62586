#pragma once

#include "htreemodel.h"

#include <functional>

class HartDevice;
class ModelDevicesItem;
class ModelPorts;
class PortHandler;

// The navigation tree of the main window: the settings node, the devices of every switched-on
// port (under one node per port when idDisplayType is 1) and, when idDisplayMonitor is on, the
// monitor node. A device row's check box switches that device's cyclic measurement.
//
// GUI thread. The device lists belong to the port workers: they are read and changed only under
// the port model's mutex, the port's mutex and the port's device-list lock, in that order. Rows
// keep copies of what they show, never a device pointer.
class ModelDevices : public HTreeModel
{
    Q_OBJECT

public:
    enum Role
    {
        TypeRole = Qt::UserRole + 11,
        PortPositionRole = Qt::UserRole + 12,
        DevicePositionRole = Qt::UserRole + 13,
        SequenceRole = Qt::UserRole + 14,
        DashRole = Qt::UserRole + 15
    };

    // The port model of the application root unless one is given.
    explicit ModelDevices(QObject *parent = nullptr, ModelPorts *ports = nullptr);
    ~ModelDevices() override;

    void rebuild();
    // Applies a device row's check box to its device; false when the device is gone.
    bool setDeviceMeasure(const ModelDevicesItem *item, bool on);

    // Run after every rebuild and check-box change: the graph model follows the devices and
    // their measure flags.
    void setGraphRebuild(std::function<void()> rebuild) { m_graphRebuild = std::move(rebuild); }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

public slots:
    void onUpdateRequest();
    // A port's device is gone, another one answers at its address, or its line is down or back:
    // the rows take the marks without a rebuild, so the open page stays.
    void onPresenceChanged();

private:
    ModelDevicesItem *appendRow(HTreeModelItem *parent, int type, const QString &text, int portPosition,
                                int devicePosition, int sequence);
    // Calls visit with the device list of the switched-on port at `position`, under the port
    // model's mutex, the port's mutex and the device-list lock; false without a running worker.
    bool visitDevices(int position, const std::function<void(const QList<HartDevice *> &)> &visit);

    ModelPorts *m_ports;
    std::function<void()> m_graphRebuild;
};
