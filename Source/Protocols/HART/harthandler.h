#pragma once

#include "hartactioninput.h"
#include "hartactiontarget.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "hartsearchoptions.h"

#include <QList>
#include <QStringList>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QWaitCondition>
#include <atomic>
#include <mutex>

class HParameter;
class HartCommand;
class HartDevice;
class HartDeviceSpecItem;
class HartTask;
class HartAction;
class UART;

// The exchange engine of one port: it owns the devices found on the port and the port's task
// queue, and carries out every exchange of the port. It lives in the port's worker thread, which
// has no event loop: it waits on a condition that the port's interrupt wakes, so a waiting port
// costs no wake-ups and an interrupt ends any wait at once.
//
// Threads: everything runs in the worker thread except onInterrupt, lock / devices / unlock,
// enqueueTask, setResend, setExchangeLogging, setActionTarget and setSerialNumberList, which
// other threads may call.
//
// Lock order (all mutexes non-recursive): executionMutex, then devicesMutex, then queueMutex;
// wakeMutex is a leaf, held only around the wait and the wake-up. Task registration takes devicesMutex (and
// queueMutex inside it) with no lock of the task handler or of the port model held, and no code takes the
// task handler's lock while it holds devicesMutex or queueMutex.
class HartHandler : public QObject
{
    Q_OBJECT

public:
    // Port settings are kept within these bounds whatever the stored configuration says.
    static constexpr int minTimeout = 300;
    static constexpr int maxTimeout = 10000;
    static constexpr int maxResend = 5;
    // Pause after a failed attempt, so that a device that missed the frame is quiet again.
    static constexpr int resendWaitMs = 500;
    // A search probes every address twice whatever the port's resend count.
    static constexpr int searchAttempts = 2;
    // The universal command that writes a device's polling address.
    static constexpr quint16 pollingAddressCommand = 6;
    // Extra pause after a silent address during a search.
    static constexpr int silentAddressWaitMs = 150;
    // Service step: the wait of a port without devices and the pause after each pass.
    static constexpr int idleWaitMs = 50;
    static constexpr int passWaitMs = 10;

    // How an exchange treats the port's interrupt: a command that puts a device back into its
    // normal mode must go out even while the port's action is being interrupted.
    enum class InterruptMode
    {
        Honour,
        Ignore
    };

    // The graph model's value feed, called after every poll (also a failed one) from the worker
    // thread. Installed once at start-up before any port runs.
    using ValueFeed = void (*)(HartDevice *device, int portIndex, int deviceAddress);
    static void setValueFeed(ValueFeed feed);

    // The device's commands of a kind that it implements, in registration order.
    static QList<HartCommand *> commandsOfKind(const HartDevice &device, int kind);
    // A line for each write the firmware lacks that alone carries an edit: that edit cannot be
    // written. Called with the device's value lock held.
    static QStringList lackedEditLines(const HartDevice &device);

    explicit HartHandler(UART *uart = nullptr, QObject *parent = nullptr);
    ~HartHandler() override;

    void setPortIndex(int index) { m_portIndex = index; }
    int portIndex() const { return m_portIndex; }
    // The port's resend count, bounded to 0..maxResend; every exchange makes resend + 1 attempts.
    void setResend(int resend);
    int attempts() const { return m_configuredAttempts; }
    // The port's reply timeout, bounded to minTimeout..maxTimeout. Worker thread, between
    // exchanges: the UART reads it during a transfer.
    void setTimeout(int ms);
    static int boundedTimeout(int ms);
    // The port's "logPortData": logs each command and the raw frames (secrets masked).
    void setExchangeLogging(bool on);
    bool exchangeLogging() const { return m_exchangeLogging; }
    // The selected device (by key) and the configuration file of port actions 2, 5 and 6, shared
    // by every port of the action; set by the GUI thread before it requests the action.
    void setActionTarget(const HartActionTargetPtr &target);
    HartActionTargetPtr actionTarget() const;
    void setSerialNumberList(QList<HartDeviceSpecItem *> *items) { m_serialNumberItems = items; }
    QList<HartDeviceSpecItem *> *serialNumberList() const { return m_serialNumberItems; }

    UART *uart() const { return m_uart; }
    // At the start of an action and after a change of the port name: the line is tried again at
    // once, and a line still down is reported again, once.
    void retryLine();
    bool isLineDown() const { return m_lineDown; }
    // Once a line that was down is back: command 0 at each device's address tells whether the
    // device is still there, gone, or another one. Worker thread, between exchanges.
    void identifyIfDue();
    // Discards the devices and every queued task: the first step of a search, and what a port
    // that now names another line starts with.
    void discardDevices();

    bool isInterrupted() const { return m_interrupted; }
    void clearInterrupt() { m_interrupted = false; }

    // Other threads copy and use the device list only between lock and unlock; the worker thread
    // reads it without the lock, since only the worker changes it.
    void lock() { m_devicesMutex.lock(); }
    void unlock() { m_devicesMutex.unlock(); }
    QList<HartDevice *> devices() const { return m_devices; }
    // Queues a task for one of this port's devices. The caller holds lock(), so the device cannot
    // leave the list before its task is queued.
    void enqueueTask(const QSharedPointer<HartTask> &task);
    int queuedTaskCount() const;

    // For device procedures: one command with the progress moving from *progress to progressEnd,
    // followed by the device's inter-command delay. False when interrupted or the exchange failed.
    bool executeCommand(HartDevice *device, HartCommand *command, int *progress, int progressEnd);
    // The command that puts a device back: sent even while the port is being interrupted.
    bool restoreCommand(HartDevice *device, HartCommand *command);
    // A device could not be put back: the procedure that runs fails, whatever it returns.
    void noteFailedRestore() { m_restoreFailed = true; }
    // False when the port was interrupted before the time was up; 0 ms is always true.
    bool delay(qint64 ms);
    bool delayWithProgress(qint64 ms, int *progress, int progressEnd);
    // Each command gets a slice of the bar: 70 % for its exchange, 30 % for the pause after it.
    // A failed command does not stop the list; an interrupt of the port or of task does. A null
    // task is never interrupted.
    // With readBacks, the list's reads follow its writes to show what the device then holds: a read
    // that fails is logged and leaves its values unread, but the writes the device took are done.
    bool runCommandList(HartDevice *device, const HartTask *task, const QList<HartCommand *> &commands,
                        bool readBacks = false);
    // Before a write: reads again what an earlier write the device took may have moved and this
    // one carries as the device's, and reads what it carries unknown (never read, or forgotten);
    // false (the write held back) when that read fails.
    bool refreshMoved(HartDevice *device, HartCommand &write, QList<HParameter *> &moved, int progress);
    bool exchange(HartCommand *command, HartDevice *device, InterruptMode mode = InterruptMode::Honour);
    // The progress range of the next operation; an end of -1 keeps the bar at start.
    void setProgressRange(int start, int end);

    // Port action 1: discards the port's devices and tasks, probes the polling addresses with
    // command 0 and builds a device object for every answer. True when a device was found.
    bool search(const HartSearchOptions &options);
    // With the settings as they stand: for a caller whose settings thread waits meanwhile.
    bool search() { return search(HartSearchOptions::fromSettings()); }
    // One pass over the next device: a full read when requested, else a poll and the task at
    // the head of the queue when it belongs to that device. False when the port has no device.
    bool serviceStep();
    // Command 3 without log entries, when the poll period has elapsed, polling is on and no task
    // waits. The result of the exchange; false when no poll took place.
    bool poll(HartDevice *device);
    bool readAll(HartDevice *device);
    // Runs one task with executionMutex held by the caller. False only when the task cannot start.
    bool runTask(HartDevice *device, HartTask *task);

    QMutex &executionMutex() { return m_executionMutex; }

    // Port actions 2 to 6 and 8 (see HartPortActions).
    bool writeSelected();
    bool readAllDevices();
    bool rewriteAllDevices();
    bool readAndSave();
    bool readAndLoad();
    bool writeSerialNumbers();
    // Reads what has not been read, then writes every write command of the device.
    bool rewriteAll(HartDevice *device);
    // The factory configuration of the device's type into the device object, then rewriteAll.
    bool loadDeviceConfiguration(HartDevice *device);
    static bool copyParameterValue(HParameter *target, const HParameter *source);
    // An input record the running procedure opens a window for: it gets the device's value lock,
    // and when the procedure ends the window is closed if still open and its values are released.
    void noteActionInput(const HartActionInputPtr &input);
    // Runs a procedure of the device as the task machinery does: the windows it leaves open are
    // closed and their values released however it ends; a failed way back (HartModeHold) makes it
    // false even when the way back ran after the procedure's own result.
    bool runAction(HartDevice *device, HartAction *action);

signals:
    void signalProgressChanged(int progress);
    void hartCommandHandled(int key, bool result);
    void signalUpdateParameterState();
    // The port's devices are about to be deleted and no longer listed; receivers run in the worker
    // thread.
    void signalDestroyDeviceAction();
    void signalDeviceListUpdate();
    // A device's presence (HartDevice::Presence) changed; the list stays as it is.
    void signalDevicePresenceChanged();
    void signalReopenMenu();
    void signalOpenActionMenu(HartActionInputPtr hartActionInput);
    void signalCloseActionMenu();
    void signalInterruptActionMenu();

public slots:
    void onInterrupt();
    void onUartProgressUpdate(int value);

private:
    bool transfer(HartDevice &device, HartCommand &command, const QString &requestText, InterruptMode mode);
    bool wait(qint64 ms, InterruptMode mode);
    // Why the built request must not go out: a write of a polling address at which another device
    // of this port answers, naming both; empty when it may.
    QString addressConflict(const HartDevice &device, const HartCommand &command) const;
    // Follows the line after a transfer: a line going down is logged once with the system's reason
    // and the devices' measured values stop counting as current; a line back up is logged too.
    // True while the line is down.
    bool followLine();
    void markValuesNotCurrent();
    void identifyDevices();
    void finishTask(HartTask *task, int address);
    void endActionInputs();
    static QList<HartCommand *> readCommandsCarrying(const HartDevice &device,
                                                     const QList<HParameter *> &parameters);
    static QList<HParameter *> requestParameters(const HartCommand &command);
    // Puts a write that moves values another write of the list carries before that write.
    static void orderMoversFirst(const HartDevice &device, QList<HartCommand *> &writes);
    // The write commands of a write task and the read-back commands their ensure entries ask for.
    // Of changed values only, `unwritable` gets a line for each write the firmware lacks that
    // alone carries an edit.
    static QList<HartCommand *> writeCommandList(const HartDevice &device, bool changedOnly,
                                                 QStringList *unwritable = nullptr);

    int m_progress = 0;
    int m_progressStart = 0;
    int m_progressEnd = 100;
    std::atomic<int> m_configuredAttempts{2};
    bool m_searching = false;
    int m_serviceIndex = 0;
    std::atomic<int> m_portIndex{-1};
    bool m_loggingEnabled = true;
    std::atomic<bool> m_interrupted{false};
    bool m_failureLogging = true;
    // Worker thread only: the line is down, and that was logged in this action or episode.
    bool m_lineDown = false;
    bool m_lineReported = false;
    // Worker thread only: the line came back, the devices are to be identified again.
    bool m_identifyDue = false;
    std::atomic<bool> m_exchangeLogging{false};
    UART *m_uart;
    QList<HartDevice *> m_devices;
    QList<QSharedPointer<HartTask>> m_taskQueue;
    QMutex m_devicesMutex;
    mutable QMutex m_queueMutex;
    QMutex m_executionMutex;
    QMutex m_wakeMutex;
    QWaitCondition m_wake;
    HartRequest m_request;
    HartResponse m_response;
    std::atomic<QList<HartDeviceSpecItem *> *> m_serialNumberItems{nullptr};
    // A leaf lock: nothing else is taken while it is held.
    mutable std::mutex m_targetMutex;
    HartActionTargetPtr m_actionTarget;
    // Worker thread only: the device whose procedure runs and the records it opened.
    HartDevice *m_procedureDevice = nullptr;
    bool m_restoreFailed = false;
    QList<QWeakPointer<HartActionInput>> m_procedureInputs;
};
