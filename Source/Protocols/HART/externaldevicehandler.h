#pragma once

#include <QMutex>
#include <QObject>
#include <atomic>

class QThread;

// Owns one worker thread and runs a body in it. The body runs inside the thread's start
// notification and the thread quits when it returns, so a worker thread never processes events:
// objects living there are reached by direct calls that only set flags, and the worker reports
// through queued signals.
//
// Locks: `m_mutex` guards the thread pointer in start, stop and the thread-end notice; the worker
// never takes it. A subclass's own mutex is never held together with it.
class ExternalDeviceHandler : public QObject
{
    Q_OBJECT

public:
    // A stop that waits longer than this is logged (and then keeps waiting).
    static constexpr int slowStopLogMs = 3000;
    // Step of the worker's interruptible pauses.
    static constexpr int pauseStepMs = 10;

    explicit ExternalDeviceHandler(QObject *parent = nullptr);
    ~ExternalDeviceHandler() override;

    // GUI thread. Ends a worker that still runs, then starts a new one.
    void start();
    // GUI thread. Clears the running flag and waits until the worker thread has ended.
    void stop();
    bool isRunning() const { return m_running.load(); }

    // The worker's pause: returns after `ms` or within one step of the running flag clearing.
    void sleepWhileRunning(qint64 ms) const;

signals:
    void signalFinish();

public slots:
    void handleDevice();

protected:
    // The worker body; loops while isRunning().
    virtual void process() = 0;
    // Port index shown in the log entry of a slow stop.
    virtual int logPortIndex() const { return -1; }

private:
    void onThreadFinish(QThread *finished);

    std::atomic<bool> m_running{false};
    QThread *m_thread = nullptr;
    QMutex m_mutex;
};
