#pragma once

#include "hartactioninput.h"
#include "hartactiontarget.h"
#include "htreemodel.h"
#include "portsettings.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <functional>

class ConfiguratorBackend;
class HartDevice;
class HartDeviceSpecItem;
class HartHandler;
class PortHandler;

// The configured serial ports, one PortHandler each, shown as a flat list of check-able rows; the
// one place through which the rest of the program acts on ports. It starts a port action on every
// switched-on port at once and gathers their progress and results into one of each.
//
// Lock order of the program (all mutexes non-recursive): this model's mutex, then a port's mutex,
// then that port's device list, then its task queue; the task handler's list is never held
// together with any of them. Nothing here waits for a worker while holding the mutex: the ports
// to start, stop or delete are collected under the lock and handled after releasing it, and a
// port is interrupted before it is waited for.
class ModelPorts : public HTreeModel
{
    Q_OBJECT

public:
    enum Role
    {
        PortNameRole = Qt::UserRole + 12,
        DetailsRole = Qt::UserRole + 13,
        DisplayNameRole = Qt::UserRole + 14
    };

    static constexpr int maxPorts = 999;
    static constexpr int moveLockMs = 50;
    // Result of a port that has not reported yet.
    static constexpr uchar resultPending = 3;

    // The serial ports present now; by default the system's list.
    using PortLister = std::function<QList<PortSettings>()>;
    // Opens the action input window for a procedure's input record.
    using ActionMenuOpener = std::function<void(const HartActionInputPtr &input)>;

    explicit ModelPorts(QObject *parent = nullptr);
    ~ModelPorts() override;

    void setPortLister(PortLister lister) { m_portLister = std::move(lister); }
    QList<PortSettings> listedPorts() const { return m_portLister ? m_portLister() : QList<PortSettings>(); }
    void setActionMenuOpener(ActionMenuOpener opener) { m_actionMenuOpener = std::move(opener); }

    // The list and its mutex, for readers in other components; walk the list only under it.
    QMutex &mutex() { return m_mutex; }
    const QList<PortHandler *> &ports() const { return m_ports; }
    bool isSearching() const { return m_searching; }
    int switchedOnCount() const { return m_switchedOnCount; }

    void rebuild();
    void refresh();
    void serialize(ConfiguratorBackend *backend);
    void updateThreads();
    void interruptAll();
    PortHandler *portAt(const QModelIndex &index);

    // Any thread: visit with the HartHandler of every port whose worker runs, in list order,
    // holding this model's mutex and the port's mutex around each visit.
    void visitRunningPorts(const std::function<void(HartHandler *)> &visit);
    // The same with each running port's index and devices, the device list locked meanwhile.
    void visitRunningPortDevices(
        const std::function<void(int portIndex, const QList<HartDevice *> &devices)> &visit);

    // The device and file of an action on the selected device, as every port gets them; null,
    // with the error logged, when no running port holds the device any more.
    HartActionTargetPtr actionTarget(const HartDevice *device);

    // The user's unwritten edits on the devices of the running ports (of the one port given by
    // its index, or all), one line per device: the device, its port and the values edited.
    QStringList pendingEdits(int handlerIndex = -1);
    // Asks the user, through the program's question, whether the edits may go with their devices;
    // true when there are none, when he agrees, or when nobody can be asked.
    bool confirmDroppingEdits(const QString &action, int handlerIndex = -1);
    // Logs the edits about to go with the devices of the port given (or all), one line a device.
    void logDroppedEdits(const QString &action, int handlerIndex = -1);

    void startSearch();
    void startWriteSelected(HartDevice *source);
    void startReadAll();
    void startRewriteAll();
    void startReadAndSave(HartDevice *device);
    void startReadAndLoad(HartDevice *device);
    // The list must stay alive until the action has finished.
    void startSerialNumberWrite(QList<HartDeviceSpecItem *> *items);

    void openActionMenu(const HartActionInputPtr &input);

    bool moveItem(const QModelIndex &source, const QModelIndex &destinationParent) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void signalModelUpdated();
    void signalModelUpdateExpand();
    void signalSeachFinish();
    void signalProgress(int value);
    void signalActionStart(uchar action);
    void signalActionFinish(uchar action, uchar result);
    void signalCloseActionMenu();
    void signalUpdateTreeData();
    // A device of a port is gone, replaced, or back (HartDevice::Presence).
    void signalDevicePresenceChanged();

public slots:
    void onDeviceProgress(int handlerIndex, int value);
    void onDeviceListUpdate();
    void onOpenActionMenu(HartActionInputPtr hartActionInput);

private:
    // Empties the results, marks queued menu reads interrupted and requests the action on every
    // switched-on port; the number of ports started. The caller holds the mutex unless `lock`.
    int startAction(uchar action, bool lock);
    // Hands the target to every switched-on port and requests the action; the ports started.
    int startOnSelected(uchar action, const HartActionTargetPtr &target);
    // Emits the finish at once when no port was started.
    void finishUnstarted(uchar action, int started);
    // The action's device or serial-number list goes to every switched-on port's HartHandler;
    // the caller holds the mutex.
    void handToSwitchedOn(const std::function<void(HartHandler *)> &give);
    void onActionComplete(int handlerIndex, uchar actionKey, uchar resultKey);
    // Finishes the action when no started port is pending any more.
    void finishWhenComplete(uchar actionKey);
    // Ports stopped or removed before they reported count as interrupted, so that the action
    // still ends; their late reports are ignored.
    void abandonPending(const QList<int> &handlerIndexes);
    PortHandler *createPort(const PortSettings &settings, int index);
    // True, with the reason logged, while an action started before has not ended on every port.
    bool refusedWhileBusy(uchar action) const;
    void recountSwitchedOn();
    // Switched-on ports marked absent whose names open now are ports again; true if any was.
    bool reviveOpeningPorts();
    // Names in the log every switched-on port that an action skips; their number.
    int logSkippedPorts(uchar action);
    // Outside the mutex: interrupts every port first, then deletes them one by one.
    static void deletePorts(const QList<PortHandler *> &ports);

    QMutex m_mutex;
    QList<PortHandler *> m_ports;
    QHash<int, int> m_progressByPort;
    QMap<int, uchar> m_resultsByPort;
    uchar m_action = 0;
    bool m_searching = false;
    // Switched-on ports the current action could not start on: it cannot end in success.
    int m_skippedPorts = 0;
    int m_switchedOnCount = 0;
    PortLister m_portLister;
    ActionMenuOpener m_actionMenuOpener;
};
