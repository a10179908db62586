/*
 * Registers device tasks, offers each to the running ports and unregisters it when its finish
 * notice arrives. The start methods build a record and pass it to registerTask, which lists it and
 * then looks for the port holding the device. Notices come back through the static listener to
 * onTaskStateChanged, which emits the start and finish signals. The mutex guards the list and the
 * walker, and is released before ports are visited or signals emitted.
 */
#include "harttaskhandler.h"

#include "harthandler.h"
#include "hartmenu.h"
#include "harttask.h"

#include "modellog.h"

#include <atomic>

namespace {
std::atomic<HartTaskHandler *> s_instance{nullptr};
} // namespace

HartTaskHandler::HartTaskHandler(QObject *parent) : QObject(parent)
{
    s_instance = this;
    // The listener captures no object: it looks the instance up at each notice, and drops one that
    // arrives once the destructor has cleared the pointer.
    HartTask::setStateListener([](HartTask *task) {
        if (HartTaskHandler *handler = s_instance.load())
            handler->onTaskStateChanged(task);
    });
}

HartTaskHandler::~HartTaskHandler()
{
    HartTaskHandler *self = this;
    // Clears the pointer only while it still names this object, so a handler constructed later
    // stays reachable.
    s_instance.compare_exchange_strong(self, nullptr);
    QMutexLocker locker(&m_mutex);
    m_tasks.clear();
}

HartTaskHandler *HartTaskHandler::instance()
{
    return s_instance.load();
}

void HartTaskHandler::setPortWalker(PortWalker walker)
{
    QMutexLocker locker(&m_mutex);
    m_portWalker = std::move(walker);
}

bool HartTaskHandler::startTask(uchar kind, HartDevice *device, HartMenu *menu)
{
    QSharedPointer<HartTask> task(new HartTask(kind));
    task->device = device;
    task->menu = menu;
    if (menu) {
        task->menuItems = menu->items;
        task->menuInitItems = menu->initItems;
    }
    return registerTask(task);
}

bool HartTaskHandler::startFunction(HartDevice *device, int actionIndex)
{
    QSharedPointer<HartTask> task(new HartTask(HartTask::RunAction));
    task->device = device;
    task->actionIndex = actionIndex;
    return registerTask(task);
}

bool HartTaskHandler::registerTask(const QSharedPointer<HartTask> &task)
{
    PortWalker walker;
    {
        QMutexLocker locker(&m_mutex);
        // Checked before the append: 51 records fit, and the 52nd is refused.
        if (m_tasks.size() >= maxTasks) {
            locker.unlock();
            logError(QStringLiteral("Ошибка запуска задачи «%1»! Превышено Максимальное количество "
                                    "одновременно запущенных задач.")
                         .arg(task->kindName()));
            return false;
        }
        // Registered before it is queued, so its finish notice always finds it.
        m_tasks.append(task);
        // Copied so that the walk below can run without the mutex.
        walker = m_portWalker;
    }

    bool queued = false;
    if (walker && task->device) {
        // The visitor sets queued through a reference, so the walker must finish its visits before
        // it returns.
        walker([&](HartHandler *handler) {
            handler->lock();
            if (handler->devices().contains(task->device)) {
                handler->enqueueTask(task);
                queued = true;
            }
            handler->unlock();
        });
    }
    if (!queued) {
        // No running port holds the device: the task could never run and would only count
        // towards the limit.
        QMutexLocker locker(&m_mutex);
        m_tasks.removeOne(task);
    }
    return queued;
}

// Only marks the records: they stay listed, and count towards the limit, until a finish notice,
// dropTasks or clearTasks removes them.
void HartTaskHandler::interruptTasks(uchar kind)
{
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<HartTask> &task : qAsConst(m_tasks)) {
        if (task->kind == kind)
            task->interrupted = true;
    }
}

void HartTaskHandler::interruptDeviceTasks(HartDevice *device)
{
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<HartTask> &task : qAsConst(m_tasks)) {
        if (task->device == device)
            task->interrupted = true;
    }
}

// Being listed is the test, not the state: a function still waiting in a port's queue, or already
// marked interrupted, counts as running.
bool HartTaskHandler::isFunctionRunning(HartDevice *device) const
{
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<HartTask> &task : m_tasks) {
        if (task->kind == HartTask::RunAction && task->device == device)
            return true;
    }
    return false;
}

bool HartTaskHandler::hasNoTaskOfKind(int kind) const
{
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<HartTask> &task : m_tasks) {
        if (task->kind == kind)
            return false;
    }
    return true;
}

int HartTaskHandler::taskCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_tasks.size();
}

void HartTaskHandler::clearTasks()
{
    QList<QSharedPointer<HartTask>> taken;
    {
        QMutexLocker locker(&m_mutex);
        // The swap empties the register in one step; the local list keeps the records alive while
        // they are marked outside the mutex.
        taken.swap(m_tasks);
    }
    // A port that still holds one runs it as interrupted, and its finish notice finds nothing.
    for (const QSharedPointer<HartTask> &task : qAsConst(taken))
        task->interrupted = true;
}

void HartTaskHandler::dropTasks(const QList<QSharedPointer<HartTask>> &tasks)
{
    if (tasks.isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    for (const QSharedPointer<HartTask> &task : tasks)
        m_tasks.removeOne(task);
}

void HartTaskHandler::onTaskStateChanged(HartTask *task)
{
    if (!task)
        return;
    const uchar kind = uchar(task->kind);
    const int state = task->state;
    // The result has to be set before Finished is notified; otherwise its initial value,
    // Interrupted (1), is what gets reported.
    const uchar result = uchar(task->result.load());
    if (state == HartTask::Running) {
        emit signalTaskStart(kind);
    } else if (state == HartTask::Finished) {
        // Unregistered first: whoever hears of the end finds the task gone (a device page lets its
        // values be edited again once no procedure of its device is left).
        {
            // The port's run holds its own reference, so the record outlives this removal.
            QMutexLocker locker(&m_mutex);
            for (int i = 0; i < m_tasks.size(); ++i) {
                if (m_tasks.at(i).data() == task) {
                    m_tasks.removeAt(i);
                    break;
                }
            }
        }
        // Emitted even when the loop found no record, as after clearTasks. The mutex is not
        // recursive, so it must be free here for a directly connected slot to call
        // isFunctionRunning or taskCount.
        emit signalTaskFinish(kind, result);
    }
}
