#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <functional>

class HartDevice;
class HartHandler;
class HartMenu;
class HartTask;

// The application's register of device tasks. The GUI thread registers a task here; the record is
// queued at the port whose device list holds the device and run by that port's service step. A
// record is shared between this list and the port's queue (and the run in progress), so discarding
// it here never frees what a port still uses.
//
// Locks: the list's mutex is never held while a port's locks are taken, nor the other way round:
// registration appends under the mutex, releases it, then walks the ports.
class HartTaskHandler : public QObject
{
    Q_OBJECT

public:
    // More than this many registered tasks refuse a new one.
    static constexpr int maxTasks = 51;

    // Visits the exchange engine of every port whose worker runs, in the port model's order,
    // holding the port model's and that port's locks around each visit. The port model installs
    // it at start-up.
    using PortVisitor = std::function<void(HartHandler *handler)>;
    using PortWalker = std::function<void(const PortVisitor &visit)>;

    explicit HartTaskHandler(QObject *parent = nullptr);
    ~HartTaskHandler() override;

    // The task handler constructed last, null when none exists. Any thread.
    static HartTaskHandler *instance();

    void setPortWalker(PortWalker walker);

    // True when the task was queued at a port; a refused task or one whose device no running port
    // holds is not kept.
    bool startTask(uchar kind, HartDevice *device, HartMenu *menu);
    bool startFunction(HartDevice *device, int actionIndex);

    void interruptTasks(uchar kind);
    void interruptDeviceTasks(HartDevice *device);
    bool isFunctionRunning(HartDevice *device) const;
    bool hasNoTaskOfKind(int kind) const;
    int taskCount() const;
    // Every registered record is discarded (the ports that still hold one keep it alive) and
    // marked interrupted.
    void clearTasks();
    // Unregisters these records, if registered (a port drops the tasks it will never run).
    void dropTasks(const QList<QSharedPointer<HartTask>> &tasks);

    // The state notice of a running task, from the port's worker thread.
    void onTaskStateChanged(HartTask *task);

signals:
    void signalTaskStart(uchar key);
    void signalTaskFinish(uchar key, uchar result);

private:
    bool registerTask(const QSharedPointer<HartTask> &task);

    mutable QMutex m_mutex;
    QList<QSharedPointer<HartTask>> m_tasks;
    PortWalker m_portWalker;
};
