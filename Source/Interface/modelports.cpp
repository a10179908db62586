/*
 * Keeps the list of port handlers, mirrors it as one row per port, and runs one action at a time
 * over the ports that are switched on. A start method refuses while a result is pending, hands out
 * a target or list if the action needs one, and lets startAction mark the running ports pending;
 * their queued reports reach onActionComplete, and one overall finish goes out when nothing is
 * pending. Row i stands for entry i of m_ports, so replacing or reordering the list is followed by
 * rebuild, which remakes the rows and brings the worker threads in line. Results and progress are
 * keyed by the handler index instead, which a move of rows does not change. Since m_mutex is not
 * recursive, methods that lock it must be called without it.
 */
#include "modelports.h"

#include "configurator.h"
#include "configuratorbackend.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "harttask.h"
#include "harttaskhandler.h"
#include "hparameter.h"
#include "modellog.h"
#include "modelportsitem.h"
#include "porthandler.h"
#include "settings.h"

#include <QMutexLocker>
#include <QSet>

ModelPorts::ModelPorts(QObject *parent) : HTreeModel(parent)
{
    m_rootItem = new HTreeModelItem(nullptr);
    m_rootItem->setText(tr("Список портов"));
    setMimeType(QStringLiteral("application/vnd.port.list"));
    m_portLister = []() {
        QList<PortSettings> list;
        PortHandler::availablePorts(list);
        return list;
    };
    // Filled before any port thread starts; the port threads read it without a lock.
    if (defaultResponseCodes().isEmpty())
        initDefaultResponseCodes();
}

// The list is swapped out under the lock, so a reader that gets the mutex afterwards sees an empty
// list instead of handlers being deleted. The deletion itself runs while the mutex and the other
// members still exist.
ModelPorts::~ModelPorts()
{
    QList<PortHandler *> ports;
    {
        QMutexLocker lock(&m_mutex);
        ports.swap(m_ports);
    }
    deletePorts(ports);
    delete m_rootItem;
}

void ModelPorts::deletePorts(const QList<PortHandler *> &ports)
{
    // With the requests all out before the first delete, the workers wind down side by side, and
    // the total wait comes near that of the slowest port instead of the sum of them.
    for (PortHandler *port : ports)
        port->interrupt();
    qDeleteAll(ports);
}

// Both callers pass the position at which they append the handler, so indexes start as 0, 1, 2 and
// so on. A queued report runs in the model's thread and not inside the call that started the
// action, so the starting method can finish its bookkeeping first.
PortHandler *ModelPorts::createPort(const PortSettings &settings, int index)
{
    auto *port = new PortHandler(settings, this);
    port->setHandlerIndex(index);
    // The index is captured, not read from the sender, so that a late report of a port deleted
    // meanwhile never touches it.
    connect(
        port, &PortHandler::signalActionResult, this,
        [this, index](uchar action, uchar result) { onActionComplete(index, action, result); },
        Qt::QueuedConnection);
    return port;
}

// The caller holds m_mutex. What counts is runs(), not the tick alone: a ticked port that cannot
// run is left out, because the count is the divisor of the overall progress.
void ModelPorts::recountSwitchedOn()
{
    int count = 0;
    for (const PortHandler *port : qAsConst(m_ports))
        count += port->settings().runs() ? 1 : 0;
    m_switchedOnCount = count;
}

// Must be called without m_mutex, which is taken here and again in updateThreads. The settings are
// copied under the lock and the rows built from the copies after it, so row i matches m_ports[i].
void ModelPorts::rebuild()
{
    beginResetModel();
    m_rootItem->clearChildren();

    QList<PortSettings> records;
    {
        QMutexLocker lock(&m_mutex);
        for (PortHandler *port : qAsConst(m_ports)) {
            records.append(port->settings());
            // The same handlers can pass through here many times, for instance after a move.
            // Without the disconnect first, three rebuilds would leave three connections and
            // deliver one progress report three times.
            disconnect(port, &PortHandler::signalProgress, this, &ModelPorts::onDeviceProgress);
            connect(port, &PortHandler::signalProgress, this, &ModelPorts::onDeviceProgress);
            disconnect(port, &PortHandler::signalDeviceListUpdate, this, &ModelPorts::onDeviceListUpdate);
            connect(port, &PortHandler::signalDeviceListUpdate, this, &ModelPorts::onDeviceListUpdate);
            disconnect(port, &PortHandler::signalDevicePresenceChanged, this,
                       &ModelPorts::signalDevicePresenceChanged);
            connect(port, &PortHandler::signalDevicePresenceChanged, this,
                    &ModelPorts::signalDevicePresenceChanged);
            disconnect(port, &PortHandler::signalOpenActionMenu, this, &ModelPorts::onOpenActionMenu);
            connect(port, &PortHandler::signalOpenActionMenu, this, &ModelPorts::onOpenActionMenu);
            disconnect(port, &PortHandler::signalCloseActionMenu, this, &ModelPorts::signalCloseActionMenu);
            connect(port, &PortHandler::signalCloseActionMenu, this, &ModelPorts::signalCloseActionMenu);
        }
        recountSwitchedOn();
    }

    for (const PortSettings &record : qAsConst(records)) {
        auto *item = new ModelPortsItem(m_rootItem);
        item->setType(0);
        item->check = record.check;
        item->portName = record.portName;
        item->details = record.description + QLatin1Char(' ') + record.serialNumber;
        if (record.absent)
            item->details = tr("(нет в системе)") + QLatin1Char(' ') + item->details;
        item->displayName = record.displayName();
        m_rootItem->appendChild(item);
    }
    endResetModel();

    // Comes after endResetModel, so that whoever reacts to a thread change or a finished action
    // finds the new rows in place.
    updateThreads();
    emit signalModelUpdated();
}

void ModelPorts::updateThreads()
{
    QList<PortHandler *> ports;
    {
        QMutexLocker lock(&m_mutex);
        ports = m_ports;
    }
    // Only the GUI thread changes the list, so the handlers stay alive without the lock. The
    // ports to stop are interrupted together first, so that their waits overlap.
    for (PortHandler *port : qAsConst(ports)) {
        // This first pass only asks; updateThreadState in the second pass settles each port's
        // thread.
        if (!port->settings().runs() && port->isRunning())
            port->interrupt();
    }
    QList<int> stopped;
    for (PortHandler *port : qAsConst(ports)) {
        port->updateThreadState();
        // A port with no pending result may land in this list too, without effect, since
        // abandonPending changes pending entries only.
        if (!port->isRunning())
            stopped.append(port->handlerIndex());
    }
    // A port switched off in the middle of an action may send no report. Counting it as
    // interrupted lets the action end; otherwise refusedWhileBusy would turn down the actions that
    // follow.
    abandonPending(stopped);
}

// Asks the running ports to stop and returns without waiting. The result map is left as it is, so
// a pending action still ends through the ports' reports or through abandonPending.
void ModelPorts::interruptAll()
{
    QMutexLocker lock(&m_mutex);
    for (PortHandler *port : qAsConst(m_ports)) {
        if (port->settings().runs())
            port->interrupt();
    }
}

void ModelPorts::refresh()
{
    clearLog();
    logDetail(tr("Обновление списка портов"), -1, -1);
    // Has to come before the handlers are replaced, because the edits are read from devices that
    // the old handlers hold.
    logDroppedEdits(tr("Обновление списка портов"));

    QList<PortSettings> old;
    {
        QMutexLocker lock(&m_mutex);
        for (const PortHandler *port : qAsConst(m_ports))
            old.append(port->settings());
    }
    // The lister runs without the mutex, so a slow query does not hold up threads that are reading
    // the port list.
    const QList<PortSettings> available = listedPorts();

    // Known ports first, in their old order, with all the user's settings: the system gives only
    // what it knows of the adapter. A known port the system no longer lists stays, marked absent,
    // so that its settings are there when it is plugged in again; a port the system does not list
    // but whose name opens (a pseudo-terminal, a link such as /dev/serial/by-id/...) is present,
    // and a known adapter keeps the name the user gave it while that names the listed port. Then
    // the new ports in the system's order, named by their port names.
    QList<PortSettings> records;
    // Tells whether the port is already among the records accepted so far. It drops a second
    // stored record of one port and keeps a matched port from being added again as new.
    auto listed = [&records](const PortSettings &record) {
        for (const PortSettings &present : qAsConst(records)) {
            if (present.isSamePort(record))
                return true;
        }
        return false;
    };
    for (const PortSettings &known : qAsConst(old)) {
        if (listed(known))
            continue;
        bool found = false;
        for (const PortSettings &record : available) {
            // The loop does not stop at a match; a further system record naming a port already
            // accepted is dropped by listed().
            if (!record.isSamePort(known) || listed(record))
                continue;
            PortSettings kept = known;
            // If the adapter was stored as COM3 and the system now gives COM5 for it, the names
            // lead to different places and COM5 is taken, while the tick and the user's name stay
            // as they were.
            if (!PortHandler::sameLocation(known.portName, record.portName))
                kept.portName = record.portName;
            kept.serialNumber = record.serialNumber;
            kept.description = record.description;
            kept.type = record.type;
            kept.absent = false;
            records.append(kept);
            found = true;
        }
        if (!found) {
            PortSettings kept = known;
            kept.absent = !PortHandler::opensByName(known, available);
            records.append(kept);
        }
    }
    for (PortSettings record : available) {
        if (listed(record))
            continue;
        if (record.name.isEmpty())
            record.name = record.portName;
        records.append(record);
    }

    // When nothing is ticked, the first record of type 1 gets the tick, and if there is no such
    // record the list stays switched off. A ticked port that is absent counts as on here, so no
    // other port is ticked in its stead.
    bool anyOn = false;
    for (const PortSettings &record : qAsConst(records))
        anyOn = anyOn || record.check;
    if (!anyOn) {
        for (PortSettings &record : records) {
            if (record.type == 1) {
                record.check = true;
                break;
            }
        }
    }

    QList<PortHandler *> removed;
    {
        QMutexLocker lock(&m_mutex);
        // Old and new lists change places within one lock, so a reader sees one or the other and
        // not a mixture.
        removed.swap(m_ports);
        for (int i = 0; i < records.size(); ++i)
            m_ports.append(createPort(records.at(i), i));
    }
    // The old workers release their serial ports before the new ones open them.
    deletePorts(removed);
    // The handlers that owed these results are gone, so what is still pending becomes interrupted.
    // This is done before rebuild starts new workers, since the new handlers reuse the indexes
    // from 0 up.
    abandonPending(m_resultsByPort.keys());
    rebuild();
}

// The backend decides the direction. Writing passes through the live handlers and changes nothing
// in the model; reading replaces the handlers altogether and ends like refresh: delete the old,
// settle pending results, rebuild.
void ModelPorts::serialize(ConfiguratorBackend *backend)
{
    const bool reading = !backend->isWriting();
    // Must stay ahead of the lock below, as pendingEdits takes the same mutex and would block on
    // itself.
    if (reading)
        logDroppedEdits(tr("Загрузка настроек портов"));
    QList<PortHandler *> removed;
    {
        QMutexLocker lock(&m_mutex);
        const int count = backend->valueInt(QStringLiteral("portsCount"), m_ports.size(), maxPorts, 0);
        QList<PortSettings> records;
        backend->beginGroup(QStringLiteral("p"), 0);
        // When writing, the second bound keeps m_ports.at(i) within the list even if the count
        // that came back is larger.
        for (int i = 0; i < count && (reading || i < m_ports.size()); ++i) {
            backend->setArrayIndex(i);
            if (!reading) {
                m_ports.at(i)->serialize(backend);
                continue;
            }
            // A temporary handler parses one entry; its settings are copied and it goes at the end
            // of the pass. The real handlers are made later from the kept records, so their
            // indexes have no gaps: if entry 1 of 0, 1, 2 has no port name, entries 0 and 2 become
            // handlers 0 and 1.
            PortHandler stored{PortSettings()};
            stored.serialize(backend);
            // An entry without a port (a file cut off before it) would be an empty row.
            if (!stored.settings().portName.isEmpty())
                records.append(stored.settings());
        }
        backend->endGroup();
        if (reading) {
            removed.swap(m_ports);
            for (int i = 0; i < records.size(); ++i)
                m_ports.append(createPort(records.at(i), i));
        }
    }
    if (!reading)
        return;
    deletePorts(removed);
    abandonPending(m_resultsByPort.keys());
    rebuild();
}

// Gives null for an invalid index or a row past the end. The lock covers the lookup but not the
// use of the pointer, which holds good until the list is next replaced, so this suits the thread
// that changes the list.
PortHandler *ModelPorts::portAt(const QModelIndex &index)
{
    if (!index.isValid())
        return nullptr;
    QMutexLocker lock(&m_mutex);
    return m_ports.value(index.row(), nullptr);
}

void ModelPorts::visitRunningPorts(const std::function<void(HartHandler *)> &visit)
{
    // The visitor runs with this mutex held, so it must not call methods that lock it, such as
    // actionTarget or pendingEdits; it would wait for itself.
    QMutexLocker lock(&m_mutex);
    for (PortHandler *port : qAsConst(m_ports))
        port->withHartHandler(visit);
}

void ModelPorts::visitRunningPortDevices(
    const std::function<void(int portIndex, const QList<HartDevice *> &devices)> &visit)
{
    QMutexLocker lock(&m_mutex);
    for (PortHandler *port : qAsConst(m_ports)) {
        const int index = port->handlerIndex();
        port->withHartHandler([&visit, index](HartHandler *handler) {
            handler->lock();
            // The device pointers are good during the visit only: once the list is unlocked, a new
            // search may delete them. A visitor that needs a device later should take its key.
            visit(index, handler->devices());
            handler->unlock();
        });
    }
}

// Callers that must hand data to the ports first take the mutex themselves and pass false, so that
// the handover and the request happen under one lock. A return of 0 leaves the result map empty,
// and the caller has to report the finish.
int ModelPorts::startAction(uchar action, bool lock)
{
    if (lock)
        m_mutex.lock();
    m_resultsByPort.clear();
    m_action = action;
    m_skippedPorts = 0;
    if (HartTaskHandler *tasks = HartTaskHandler::instance())
        tasks->interruptTasks(HartTask::ReadMenu);
    int started = 0;
    for (PortHandler *port : qAsConst(m_ports)) {
        if (!port->settings().runs())
            continue;
        // The entry must exist for the port's report to count: onActionComplete ignores an index
        // that is not in the map.
        m_resultsByPort[port->handlerIndex()] = resultPending;
        port->setAction(action);
        ++started;
    }
    // Values left from the previous action would otherwise be added into the new overall progress.
    m_progressByPort.clear();
    if (lock)
        m_mutex.unlock();
    return started;
}

// With no port started no report will come, so finishWhenComplete would not run. Without this
// call, those who saw the start signal would wait for an end that does not arrive.
void ModelPorts::finishUnstarted(uchar action, int started)
{
    if (started == 0)
        emit signalActionFinish(action, PortHandler::ResultError);
}

// Runs before startAction under the same lock, so that a port has its target or list by the time
// the action is requested.
void ModelPorts::handToSwitchedOn(const std::function<void(HartHandler *)> &give)
{
    // A port whose worker has not created its HartHandler yet gets nothing.
    for (PortHandler *port : qAsConst(m_ports)) {
        if (port->settings().runs())
            port->withHartHandler(give);
    }
}

HartActionTargetPtr ModelPorts::actionTarget(const HartDevice *device)
{
    // The pointer is only compared with the running ports' live device lists and read while its
    // list is locked: the open page may still name a device that a new search has deleted. From
    // here on the ports know the device by its key alone.
    HartDeviceKey key;
    bool found = false;
    if (device) {
        QMutexLocker lock(&m_mutex);
        for (PortHandler *port : qAsConst(m_ports)) {
            if (found || !port->settings().runs())
                continue;
            port->withHartHandler([&](HartHandler *handler) {
                handler->lock();
                // contains compares addresses and does not follow the pointer, so a device already
                // deleted is simply not found. The cast only matches the list's element type.
                if (handler->devices().contains(const_cast<HartDevice *>(device))) {
                    key = HartDeviceKey::of(*device);
                    // A device whose key is not valid counts as not found, and the search goes on
                    // through the remaining ports.
                    found = key.isValid();
                }
                handler->unlock();
            });
        }
    }
    if (!found) {
        logError(tr("Выбранно некорректное устройство!"));
        return HartActionTargetPtr();
    }
    const Configurator *configurator = Configurator::instance();
    return HartActionTargetPtr::create(key, configurator ? configurator->deviceConfigPath() : QString());
}

// The running ports all share one target and are all started, not just the one that holds the
// device, so the finish waits for a report from each of them.
int ModelPorts::startOnSelected(uchar action, const HartActionTargetPtr &target)
{
    QMutexLocker lock(&m_mutex);
    handToSwitchedOn([&target](HartHandler *handler) { handler->setActionTarget(target); });
    return startAction(action, false);
}

// Looks for an entry still pending: with port 0 reported and port 1 pending the new action is
// refused. finishWhenComplete empties the map, so a finished action does not block the next one.
bool ModelPorts::refusedWhileBusy(uchar action) const
{
    // The ports report one action at a time: a second one started now would take the first one's
    // place, and the first would never be seen to end.
    bool busy = false;
    for (uchar result : m_resultsByPort)
        busy = busy || result == resultPending;
    if (!busy)
        return false;
    logError(tr("Задача «%1» не запущена: дождитесь завершения задачи «%2»")
                 .arg(PortHandler::actionName(action), PortHandler::actionName(m_action)));
    return true;
}

namespace {

// The captions of the device's values that hold the user's edit, each once.
QStringList pendingEditNames(const HartDevice &device)
{
    QStringList names;
    // One parameter can appear in several commands and in both request and response, so the set
    // holds those already looked at, edited or not.
    QSet<const HParameter *> seen;
    std::lock_guard<std::mutex> values(device.valueMutex);
    for (const HartCommand *command : device.commands) {
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (const HartCommandData *item : *items) {
                // The parameter pointer is read only for items of the parameter kind; items of
                // other kinds are passed over.
                const HParameter *parameter =
                    item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                if (!parameter || seen.contains(parameter))
                    continue;
                seen.insert(parameter);
                if (!parameter->isChanged())
                    continue;
                const QString *name = parameter->name();
                names.append(name && !name->isEmpty() ? *name : QStringLiteral("?"));
            }
        }
    }
    return names;
}

} // namespace

// A negative index takes in all ports; otherwise it is compared with the handler index, which can
// differ from the row after a move. The lines are finished text, so the caller can use them with
// no lock held.
QStringList ModelPorts::pendingEdits(int handlerIndex)
{
    QStringList lines;
    QMutexLocker lock(&m_mutex);
    for (PortHandler *port : qAsConst(m_ports)) {
        if (handlerIndex >= 0 && port->handlerIndex() != handlerIndex)
            continue;
        const QString portName = port->settings().displayName();
        port->withHartHandler([&](HartHandler *handler) {
            handler->lock();
            for (const HartDevice *device : handler->devices()) {
                const QStringList names = pendingEditNames(*device);
                if (!names.isEmpty())
                    lines << tr("«%1» (порт «%2», адрес %3): %4")
                                 .arg(device->modelName, portName)
                                 .arg(device->pollingAddress())
                                 .arg(names.join(QStringLiteral(", ")));
            }
            handler->unlock();
        });
    }
    return lines;
}

bool ModelPorts::confirmDroppingEdits(const QString &action, int handlerIndex)
{
    // The locks are released again before the question is asked, so workers and readers go on
    // while the user thinks it over.
    const QStringList edits = pendingEdits(handlerIndex);
    if (edits.isEmpty())
        return true;
    Settings *settings = Settings::instance();
    if (!settings || !settings->askQuestion)
        return true;
    return settings->askQuestion(
        tr("«%1» удалит найденные устройства, а с ними незаписанные изменения параметров:\n%2\n\n"
           "Продолжить без записи изменений?")
            .arg(action, edits.join(QLatin1Char('\n'))),
        tr("Продолжить"), tr("Отмена"));
}

// Call it before the devices go, and without the mutex; afterwards there is nothing left to list.
void ModelPorts::logDroppedEdits(const QString &action, int handlerIndex)
{
    for (const QString &line : pendingEdits(handlerIndex))
        logError(tr("%1: незаписанные изменения отброшены вместе с устройством %2").arg(action, line));
}

bool ModelPorts::reviveOpeningPorts()
{
    // Only the GUI thread changes the list, so the handlers stay alive without the lock.
    QList<PortHandler *> absent;
    {
        QMutexLocker lock(&m_mutex);
        for (PortHandler *port : qAsConst(m_ports)) {
            if (port->settings().check && port->settings().absent)
                absent.append(port);
        }
    }
    // With no ticked port absent, the system is not queried at all, which spares an ordinary
    // search that work.
    if (absent.isEmpty())
        return false;
    const QList<PortSettings> available = listedPorts();
    bool revived = false;
    for (PortHandler *port : qAsConst(absent)) {
        PortSettings s = port->settings();
        if (!PortHandler::opensByName(s, available))
            continue;
        s.absent = false;
        // This changes the handler's settings but not its row or thread; startSearch calls rebuild
        // on a true result to bring both up to date.
        port->setSettings(s);
        revived = true;
    }
    return revived;
}

int ModelPorts::logSkippedPorts(uchar action)
{
    int skipped = 0;
    QMutexLocker lock(&m_mutex);
    for (const PortHandler *port : qAsConst(m_ports)) {
        const PortSettings &s = port->settings();
        // An unticked port was not asked to do anything, so it is not skipped. What remains is a
        // port that the user switched on but that cannot run.
        if (!s.check || s.runs())
            continue;
        ++skipped;
        logError(tr("«%1» не выполнен на порту «%2»: порт %3 не открывается, его нет в системе")
                     .arg(PortHandler::actionName(action), s.displayName(), PortHandler::systemPath(s.portName)),
                 port->handlerIndex(), -1);
    }
    return skipped;
}

void ModelPorts::startSearch()
{
    if (refusedWhileBusy(PortHandler::ActionSearch))
        return;
    clearLog();
    // A port plugged in since the list was refreshed is searched.
    if (reviveOpeningPorts())
        rebuild();
    logDroppedEdits(PortHandler::actionName(PortHandler::ActionSearch));
    m_searching = true;
    const int started = startAction(PortHandler::ActionSearch, true);
    // Has to follow startAction, which sets the count to zero. Reports are queued, so none can be
    // evaluated before the count is in place.
    m_skippedPorts = logSkippedPorts(PortHandler::ActionSearch);
    emit signalActionStart(PortHandler::ActionSearch);
    if (started == 0) {
        // Cleared before the finish signal, so that a listener asking isSearching gets false.
        m_searching = false;
        finishUnstarted(PortHandler::ActionSearch, started);
    }
}

void ModelPorts::startWriteSelected(HartDevice *source)
{
    if (refusedWhileBusy(PortHandler::ActionWriteSelected))
        return;
    emit signalActionStart(PortHandler::ActionWriteSelected);
    const HartActionTargetPtr target = actionTarget(source);
    // Registration walks the ports under this model's mutex, so it must not be held here.
    HartTaskHandler *tasks = HartTaskHandler::instance();
    // The tests run from left to right, so no task is registered without a target. The reading
    // task is put in before the write action is requested, and if it is refused the action ends
    // here as an error.
    if (!target || !tasks || !tasks->startTask(HartTask::ReadForWrite, source, nullptr)) {
        emit signalActionFinish(PortHandler::ActionWriteSelected, PortHandler::ResultError);
        return;
    }
    finishUnstarted(PortHandler::ActionWriteSelected,
                    startOnSelected(PortHandler::ActionWriteSelected, target));
}

void ModelPorts::startReadAll()
{
    if (refusedWhileBusy(PortHandler::ActionReadAll))
        return;
    emit signalActionStart(PortHandler::ActionReadAll);
    // A read of no device has read nothing: it is no success.
    bool found = false;
    // Both the port list and the device lists are unlocked again when this returns, which
    // startAction below relies on, as it takes the mutex itself.
    visitRunningPortDevices([&found](int, const QList<HartDevice *> &devices) { found = found || !devices.isEmpty(); });
    if (!found) {
        logError(tr("Нет найденных устройств: считывать нечего"));
        emit signalActionFinish(PortHandler::ActionReadAll, PortHandler::ResultError);
        return;
    }
    finishUnstarted(PortHandler::ActionReadAll, startAction(PortHandler::ActionReadAll, true));
}

// Unlike startReadAll, this does not look for devices first: with running ports that hold none,
// the outcome is whatever those ports report.
void ModelPorts::startRewriteAll()
{
    if (refusedWhileBusy(PortHandler::ActionRewriteAll))
        return;
    emit signalActionStart(PortHandler::ActionRewriteAll);
    finishUnstarted(PortHandler::ActionRewriteAll, startAction(PortHandler::ActionRewriteAll, true));
}

// The device is turned into a key before anything is requested. If that fails, actionTarget has
// logged why, and a count of 0 makes the action finish as an error.
void ModelPorts::startReadAndSave(HartDevice *device)
{
    if (refusedWhileBusy(PortHandler::ActionReadAndSave))
        return;
    emit signalActionStart(PortHandler::ActionReadAndSave);
    const HartActionTargetPtr target = actionTarget(device);
    // A device that is gone would leave every port with nothing to do, which is no success.
    finishUnstarted(PortHandler::ActionReadAndSave,
                    target ? startOnSelected(PortHandler::ActionReadAndSave, target) : 0);
}

void ModelPorts::startReadAndLoad(HartDevice *device)
{
    if (refusedWhileBusy(PortHandler::ActionReadAndLoad))
        return;
    emit signalActionStart(PortHandler::ActionReadAndLoad);
    const HartActionTargetPtr target = actionTarget(device);
    // A device that is gone would leave every port with nothing to do, which is no success.
    finishUnstarted(PortHandler::ActionReadAndLoad,
                    target ? startOnSelected(PortHandler::ActionReadAndLoad, target) : 0);
}

void ModelPorts::startSerialNumberWrite(QList<HartDeviceSpecItem *> *items)
{
    if (refusedWhileBusy(PortHandler::ActionSerialNumbers))
        return;
    emit signalActionStart(PortHandler::ActionSerialNumbers);
    int started;
    {
        QMutexLocker lock(&m_mutex);
        handToSwitchedOn([items](HartHandler *handler) { handler->setSerialNumberList(items); });
        started = startAction(PortHandler::ActionSerialNumbers, false);
    }
    // Kept outside the lock, because a listener of the finish signal may call methods that take
    // the mutex.
    finishUnstarted(PortHandler::ActionSerialNumbers, started);
}

void ModelPorts::onActionComplete(int handlerIndex, uchar actionKey, uchar resultKey)
{
    // A report from a port the current action did not start (a stale one) changes nothing.
    auto entry = m_resultsByPort.find(handlerIndex);
    if (entry == m_resultsByPort.end() || actionKey != m_action)
        return;
    entry.value() = resultKey;
    finishWhenComplete(actionKey);
}

void ModelPorts::abandonPending(const QList<int> &handlerIndexes)
{
    bool changed = false;
    for (int index : handlerIndexes) {
        auto entry = m_resultsByPort.find(index);
        // A port that has already reported keeps its own result; only missing ones are filled in.
        if (entry != m_resultsByPort.end() && entry.value() == resultPending) {
            entry.value() = PortHandler::ResultInterrupted;
            changed = true;
        }
    }
    if (changed)
        finishWhenComplete(m_action);
}

// With results {0: success, 1: pending} it returns; when port 1 then reports an error, the map is
// emptied and a single finish goes out with that error.
void ModelPorts::finishWhenComplete(uchar actionKey)
{
    // An empty map means that no action is under way; the loop would pass over it and announce a
    // success.
    if (m_resultsByPort.isEmpty())
        return;
    uchar overall = PortHandler::ResultSuccess;
    for (auto it = m_resultsByPort.cbegin(); it != m_resultsByPort.cend(); ++it) {
        if (it.value() == resultPending)
            return;
        // The map is ordered by handler index, so with several failures the one with the highest
        // index is reported: {0: error, 1: interrupted} ends as interrupted.
        if (it.value() != PortHandler::ResultSuccess)
            overall = it.value();
    }
    // An action that left a switched-on port out has not done what was asked.
    if (overall == PortHandler::ResultSuccess && m_skippedPorts > 0)
        overall = PortHandler::ResultError;
    m_skippedPorts = 0;
    // Emptied before the signals go out, so that a listener may start the next action straight
    // from the finish.
    m_resultsByPort.clear();
    if (actionKey == PortHandler::ActionSearch) {
        m_searching = false;
        emit signalSeachFinish();
    }
    emit signalActionFinish(actionKey, overall);
}

// Keeps the latest value of each port and averages over the switched-on ones, a silent port
// counting as 0: with three ports at 100, 50 and nothing yet, the result is 150 / 3 = 50. qMax
// prevents a division by zero when a late report arrives with no port on.
void ModelPorts::onDeviceProgress(int handlerIndex, int value)
{
    m_progressByPort[handlerIndex] = value;
    int sum = 0;
    for (int progress : qAsConst(m_progressByPort))
        sum += progress;
    emit signalProgress(sum / qMax(1, m_switchedOnCount));
}

void ModelPorts::onDeviceListUpdate()
{
    emit signalModelUpdateExpand();
}

void ModelPorts::onOpenActionMenu(HartActionInputPtr hartActionInput)
{
    openActionMenu(hartActionInput);
}

void ModelPorts::openActionMenu(const HartActionInputPtr &input)
{
    if (!input)
        return;
    if (m_actionMenuOpener) {
        m_actionMenuOpener(input);
        return;
    }
    // Without a window nobody can answer: the procedure is told the window was closed, rather
    // than waiting for an answer that never comes.
    input->finished = true;
}

// The dragged port takes the place of the row it is dropped on: in A, B, C, dropping A on C gives
// B, C, A. The handlers themselves stay, with their indexes.
bool ModelPorts::moveItem(const QModelIndex &source, const QModelIndex &destinationParent)
{
    if (!source.isValid() || !destinationParent.isValid())
        return false;
    // Waits at most moveLockMs, so a reader holding the list cannot freeze the interface; the move
    // is then refused and nothing changes.
    if (!m_mutex.tryLock(moveLockMs))
        return false;
    const int from = source.row();
    const int to = destinationParent.row();
    const bool valid = from >= 0 && from < m_ports.size() && to >= 0 && to < m_ports.size();
    if (valid)
        m_ports.move(from, to);
    // Released before rebuild, which locks it again.
    m_mutex.unlock();
    if (!valid)
        return false;
    rebuild();
    return true;
}

QVariant ModelPorts::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    // The cast holds because rebuild appends nothing but ModelPortsItem rows; the root is a plain
    // item, and the invalid index that stands for it has been turned away above.
    const auto *item = static_cast<const ModelPortsItem *>(itemAt(index));
    if (!item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->text();
    case Qt::EditRole:
    case DisplayNameRole:
        return item->displayName;
    case Qt::CheckStateRole:
        return item->check ? Qt::Checked : Qt::Unchecked;
    case PortNameRole:
        return item->portName;
    case DetailsRole:
        return item->details;
    case Qt::ToolTipRole:
        // The row elides long names; the whole port name shows here.
        return item->portName;
    default:
        return HTreeModel::data(index, role);
    }
}

bool ModelPorts::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || (role != Qt::CheckStateRole && role != Qt::EditRole))
        return HTreeModel::setData(index, value, role);
    auto *item = static_cast<ModelPortsItem *>(itemAt(index));
    if (role == Qt::CheckStateRole) {
        // Switching off loses the port's devices, so the question comes before any change, and a
        // refusal leaves row and handler as they were. The edits are logged while the devices
        // still exist.
        if (item->check && !value.toBool()) {
            PortHandler *port = portAt(index);
            const int handlerIndex = port ? port->handlerIndex() : -1;
            const QString action = tr("Отключение порта «%1»").arg(item->displayName);
            if (port && !confirmDroppingEdits(action, handlerIndex))
                return false;
            if (port)
                logDroppedEdits(action, handlerIndex);
        }
        item->check = value.toBool();
        {
            // Tick and name are stored twice, in the row for display and in the handler's settings
            // for the work; both must change together, or the next rebuild would bring the old
            // value back.
            QMutexLocker lock(&m_mutex);
            if (PortHandler *port = m_ports.value(index.row(), nullptr))
                port->setCheck(item->check);
            recountSwitchedOn();
        }
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
        emit signalModelUpdated();
        return true;
    }
    item->displayName = value.toString();
    {
        QMutexLocker lock(&m_mutex);
        if (PortHandler *port = m_ports.value(index.row(), nullptr))
            port->setName(item->displayName);
    }
    emit signalModelUpdated();
    return true;
}

// Dropping is enabled for the empty area too, though moveItem refuses a drop that has no target
// row; dragging needs a real row.
Qt::ItemFlags ModelPorts::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags =
        HTreeModel::flags(index) | Qt::ItemIsEditable | Qt::ItemIsDropEnabled | Qt::ItemIsUserCheckable;
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}
