/*
 * Builds the device tree from the port model and keeps its rows in step with the devices. A
 * rebuild copies names, identities and states from the workers' lists into row items, and the view
 * is then served from those copies without taking a lock. Traffic back to a device goes through
 * visitDevices, which finds it again by port and list position and lets the caller compare
 * identities. Presence changes update single rows, while an update request rebuilds the tree and
 * then runs the graph callback.
 */
#include "modeldevices.h"

#include "appicons.h"
#include "hartdevice.h"
#include "harthandler.h"
#include "modeldevicesitem.h"
#include "modelports.h"
#include "porthandler.h"
#include "settings.h"
#include "systemhandler.h"

#include <QMutexLocker>

namespace {

bool settingOn(int id)
{
    return Settings::instance()->value(id).toBool();
}

// The cast is unchecked. It holds for rows made by appendRow, but not for the root, which is a
// plain HTreeModelItem.
const ModelDevicesItem *rowItem(const QModelIndex &index)
{
    return static_cast<const ModelDevicesItem *>(index.internalPointer());
}

// A search since the rebuild may have put another device at the row's position. The caller holds
// the port's device list.
bool isRowDevice(const ModelDevicesItem *item, const HartDevice *device)
{
    // Callers look the device up with value(), which gives null when the list has become shorter
    // than the row's position.
    if (!device)
        return false;
    // Both parts must match: a row for address 3 rejects another device that now answers at
    // address 3, and also the same device once it has moved to address 4.
    const HartIdentity identity = device->identity();
    return identity.pollingAddress == item->pollingAddress && identity.deviceIdText() == item->deviceIdText;
}

} // namespace

// The root must exist before rebuild() fills it. The default connection type queues presence
// signals emitted in another thread, so the slot runs in this object's thread.
ModelDevices::ModelDevices(QObject *parent, ModelPorts *ports)
    : HTreeModel(parent), m_ports(ports ? ports : SystemHandler::instance()->modelPorts)
{
    m_rootItem = new HTreeModelItem(nullptr);
    m_rootItem->setText(tr("Список меню"));
    rebuild();
    if (m_ports)
        connect(m_ports, &ModelPorts::signalDevicePresenceChanged, this, &ModelDevices::onPresenceChanged);
}

ModelDevices::~ModelDevices()
{
    delete m_rootItem;
}

// The key follows from the sequence and port position set here: sequence 4 on port 2 gives 4 *
// 1000 + 2 = 4002. Rows that belong to no port or device pass -1 for that position.
ModelDevicesItem *ModelDevices::appendRow(HTreeModelItem *parent, int type, const QString &text,
                                          int portPosition, int devicePosition, int sequence)
{
    auto *item = new ModelDevicesItem(parent);
    item->setType(type);
    item->setText(text);
    item->setPortPosition(portPosition);
    item->setDevicePosition(devicePosition);
    item->setSequence(sequence);
    parent->appendChild(item);
    return item;
}

// The whole refill sits between beginResetModel and endResetModel, since clearing the children
// invalidates the indexes that views hold.
void ModelDevices::rebuild()
{
    AppIcons *icons = AppIcons::instance();
    beginResetModel();
    m_rootItem->clearChildren();
    appendRow(m_rootItem, ModelDevicesItem::TypeSettings, tr("Настройки"), -1, -1, 0);

    // The settings row took 0. With port nodes, a port at position 1 with two devices gets
    // sequence 1 and its devices 2 and 3, so the keys are 1001, 2001 and 3001; without port nodes
    // the devices get 1 and 2.
    int sequence = 1;
    {
        QMutexLocker portsLock(&m_ports->mutex());
        const bool portNodes = Settings::instance()->value(idDisplayType).toInt() == 1;
        const QList<PortHandler *> &ports = m_ports->ports();
        for (int p = 0; p < ports.size(); ++p) {
            PortHandler *port = ports.at(p);
            // A switched-off port is skipped but still counted in p, so the stored position
            // remains an index into the full port list, as visitDevices expects.
            if (!port->settings().check)
                continue;
            HTreeModelItem *parent = m_rootItem;
            if (portNodes)
                parent = appendRow(m_rootItem, ModelDevicesItem::TypePort, port->settings().displayName(), p, -1,
                                   sequence++);
            // The port node is already appended, so a port whose callback does not run shows as a
            // node without devices.
            port->withHartHandler([&](HartHandler *handler) {
                handler->lock();
                const QList<HartDevice *> devices = handler->devices();
                for (int i = 0; i < devices.size(); ++i) {
                    const HartDevice *device = devices.at(i);
                    ModelDevicesItem *row =
                        appendRow(parent, ModelDevicesItem::TypeDevice, device->modelName, p, i, sequence++);
                    // From here on the row takes copies while the device list is locked. The
                    // address and id text are also what isRowDevice later compares.
                    row->measure = device->measureEnabled.load();
                    const HartIdentity identity = device->identity();
                    row->pollingAddress = identity.pollingAddress;
                    row->expandedDeviceType = identity.expandedDeviceType();
                    row->manufacturerId = identity.manufacturerId();
                    row->deviceIdText = identity.deviceIdText();
                    row->presence = int(device->presence.load());
                    if (icons)
                        icons->requestLogos(row->manufacturerId, row->expandedDeviceType);
                }
                handler->unlock();
            });
        }
    }

    // The monitor row comes last, so its sequence needs no increment; it moves up as rows are
    // added before it.
    if (settingOn(idDisplayMonitor))
        appendRow(m_rootItem, ModelDevicesItem::TypeMonitor, tr("Монитор"), -1, -1, sequence);
    // Called once for the logos requested in the loop, after the port locks have been released.
    if (icons)
        icons->loadLogos();
    endResetModel();
}

// The callback runs after the rows are complete. A direct call to rebuild(), as in the
// constructor, does not run it.
void ModelDevices::onUpdateRequest()
{
    rebuild();
    if (m_graphRebuild)
        m_graphRebuild();
}

void ModelDevices::onPresenceChanged()
{
    for (const QModelIndex &index : collectModelIndexes(this)) {
        auto *item = static_cast<ModelDevicesItem *>(index.internalPointer());
        if (!item || !item->isDevice())
            continue;
        // Starts from the old mark, which therefore stays when the port is off, has no worker or
        // now holds another device at that position.
        int presence = item->presence;
        visitDevices(item->portPosition(), [&](const QList<HartDevice *> &devices) {
            const HartDevice *device = devices.value(item->devicePosition(), nullptr);
            if (isRowDevice(item, device))
                presence = int(device->presence.load());
        });
        // Unchanged rows emit nothing. The signal is sent after visitDevices has returned, so the
        // views react to it without the port locks held.
        if (presence == item->presence)
            continue;
        item->presence = presence;
        emit dataChanged(index, index);
    }
}

QVariant ModelDevices::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !index.internalPointer())
        return QVariant();
    const ModelDevicesItem *item = rowItem(index);
    switch (role) {
    case Qt::DisplayRole: {
        if (!item->isDevice())
            return item->text();
        // With both settings on, a model name "M" at address 3 with id 123 reads "M, 3, 123",
        // followed by the presence word in brackets if there is one.
        QString text = item->text();
        if (settingOn(idTreeDisplayAddress))
            text += QStringLiteral(", ") + QString::number(item->pollingAddress);
        if (settingOn(idTreeDisplayId))
            text += QStringLiteral(", ") + item->deviceIdText;
        const QString word = HartDevice::presenceWord(HartDevice::Presence(item->presence));
        if (!word.isEmpty())
            text += QStringLiteral(" (") + word + QLatin1Char(')');
        return text;
    }
    case Qt::ToolTipRole:
        if (item->isDevice() && item->presence != int(HartDevice::Presence::Present))
            return HartDevice::presenceNotice(HartDevice::Presence(item->presence));
        return HTreeModel::data(index, role);
    case Qt::DecorationRole: {
        AppIcons *icons = AppIcons::instance();
        if (!icons)
            return QVariant();
        switch (item->type()) {
        case ModelDevicesItem::TypeSettings:
            return icons->icon(AppIcons::iconSettingsNode);
        case ModelDevicesItem::TypePort:
            return icons->icon(AppIcons::iconPortNode);
        case ModelDevicesItem::TypeDevice:
            // Not the device the line holds: its own icon would say it is.
            if (item->presence != int(HartDevice::Presence::Present))
                return icons->icon(item->presence == int(HartDevice::Presence::LineDown)
                                       ? AppIcons::iconWarning
                                       : AppIcons::iconError);
            return icons->deviceIcon(item->manufacturerId, item->expandedDeviceType);
        case ModelDevicesItem::TypeMonitor:
            return icons->icon(AppIcons::iconMonitor);
        default:
            return HTreeModel::data(index, role);
        }
    }
    case Qt::CheckStateRole:
        if (!item->isDevice())
            return HTreeModel::data(index, role);
        return item->measure ? Qt::Checked : Qt::Unchecked;
    case TypeRole:
        return item->type();
    case PortPositionRole:
        return item->portPosition();
    case DevicePositionRole:
        return item->devicePosition();
    case SequenceRole:
        return item->sequence();
    case DashRole:
        return QStringLiteral("-");
    default:
        return HTreeModel::data(index, role);
    }
}

bool ModelDevices::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || !index.internalPointer() || role != Qt::CheckStateRole)
        return HTreeModel::setData(index, value, role);
    auto *item = static_cast<ModelDevicesItem *>(index.internalPointer());
    // The check box sends Qt::Checked (2) or Qt::Unchecked (0), which toBool() turns into true and
    // false.
    item->measure = value.toBool();
    setDeviceMeasure(item, item->measure);
    if (item->isDevice()) {
        emit dataChanged(index, index);
        // Runs after the device's own flag has been set, because the graph model follows those
        // flags.
        if (m_graphRebuild)
            m_graphRebuild();
    }
    return true;
}

Qt::ItemFlags ModelDevices::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = HTreeModel::flags(index);
    if (index.isValid() && index.internalPointer() && rowItem(index)->isDevice())
        result |= Qt::ItemIsUserCheckable;
    return result;
}

// The callback runs with all three locks held, so it must be brief, must not call visitDevices
// again and must not keep device pointers. A position outside the port list, such as -1, yields a
// null port and false.
bool ModelDevices::visitDevices(int position, const std::function<void(const QList<HartDevice *> &)> &visit)
{
    QMutexLocker portsLock(&m_ports->mutex());
    PortHandler *port = m_ports->ports().value(position, nullptr);
    if (!port || !port->settings().check)
        return false;
    return port->withHartHandler([&](HartHandler *handler) {
        handler->lock();
        visit(handler->devices());
        handler->unlock();
    });
}

bool ModelDevices::setDeviceMeasure(const ModelDevicesItem *item, bool on)
{
    if (!item->isDevice())
        return false;
    // Turns true only inside the callback, so a port that is off, a missing worker and a changed
    // device all report false.
    bool applied = false;
    visitDevices(item->portPosition(), [&](const QList<HartDevice *> &devices) {
        HartDevice *device = devices.value(item->devicePosition(), nullptr);
        if (!isRowDevice(item, device))
            return;
        device->setMeasureEnabled(on);
        applied = true;
    });
    return applied;
}
