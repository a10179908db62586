#pragma once

#include "externaldevicehandler.h"
#include "hartactioninput.h"
#include "hartsearchoptions.h"
#include "portsettings.h"

#include <QList>
#include <QMutex>
#include <atomic>
#include <functional>

class ConfiguratorBackend;
class HartHandler;
class UART;

// One configured serial port. While the port is switched on it runs a worker thread that owns the
// port's UART and HartHandler (and through it the port's devices), takes the action the GUI
// requested, runs it, reports the result, and otherwise runs the service step.
//
// Threads: the GUI thread owns the handler and calls everything public; the worker runs process().
// `m_mutex` guards the worker's objects, `m_workerAlive`, the settings the worker reads and the
// search settings; it is taken after the port model's mutex and before the HartHandler's device
// list, and never together with the base class's mutex. QSerialPort is touched only by the worker: new
// settings are handed over as pending and applied at the top of the worker loop, between exchanges.
class PortHandler : public ExternalDeviceHandler
{
    Q_OBJECT

public:
    enum Action : uchar
    {
        ActionNone = 0,
        ActionSearch = 1,
        ActionWriteSelected = 2,
        ActionReadAll = 3,
        ActionRewriteAll = 4,
        ActionReadAndSave = 5,
        ActionReadAndLoad = 6,
        ActionSerialNumbers = 8,
        ActionService = 9
    };

    enum Result : uchar
    {
        ResultSuccess = 0,
        ResultError = 1,
        ResultInterrupted = 2
    };

    // The worker's pause after every pass.
    static constexpr int passPauseMs = 100;
    static constexpr qint32 baudRate = 1200;

    PortHandler(const PortSettings &settings, QObject *parent = nullptr);
    ~PortHandler() override;

    static QString actionName(uchar action);
    // The status bar logs such an action at the success level and disables the window meanwhile.
    static bool isLoggedAction(uchar action);
    static bool isLockingAction(uchar action);

    // One record per serial port the system lists.
    static void availablePorts(QList<PortSettings> &list);
    // The record of one listed port; type 1 only for the manufacturer text "FTDI" exactly.
    static PortSettings listedPort(const QString &portName, const QString &serialNumber,
                                   const QString &description, const QString &manufacturer);

    // The file a port name stands for: a name without a directory is one under /dev.
    static QString systemPath(const QString &portName);
    // Whether two port names stand for the same device file, links followed.
    static bool sameLocation(const QString &portName, const QString &otherName);
    // Whether a port named by a path can be opened by it: its file is there, and it is not a
    // listed adapter known to be another one. Pseudo-terminals and links such as
    // /dev/serial/by-id/... are ports the system does not list. A bare name without a directory
    // is the system's to list: false.
    static bool opensByName(const PortSettings &port, const QList<PortSettings> &listed);

    // GUI thread.
    const PortSettings &settings() const { return m_settings; }
    void setSettings(const PortSettings &settings);
    void setCheck(bool on);
    void setName(const QString &name);
    int handlerIndex() const { return m_handlerIndex; }
    // Set by the owner right after construction, before any worker starts.
    void setHandlerIndex(int index) { m_handlerIndex = index; }

    // Reads or writes the port's eleven keys; the backend is positioned at the port's entry.
    void serialize(ConfiguratorBackend *backend);

    // Starts or stops the worker to follow the switched-on flag. A port switched off is
    // interrupted before the wait, so that an action in progress ends at its next step.
    void updateThreadState();
    // GUI thread: a search takes the search settings as they are now.
    bool setAction(int action);
    // Any thread: ends the current action early; nothing without a live worker.
    void interrupt();
    // Any thread: hands the current settings to a live worker, which applies them before its
    // next exchange.
    void applySettings();

    // Runs visit with the port's HartHandler, holding the port's mutex; false without a live
    // worker. The HartHandler's device list needs its own lock.
    bool withHartHandler(const std::function<void(HartHandler *)> &visit);
    bool isWorkerAlive() const;
    int currentAction() const { return m_currentAction.load(); }
    int requestedAction() const { return m_requestedAction.load(); }
    bool isInterruptRequested() const { return m_interruptRequested.load(); }

signals:
    // At the start of destruction; the port page closes on it.
    void signalDestroyAction();
    // Worker thread, after each action 1 to 6 and 8.
    void signalActionResult(uchar action, uchar result);
    void signalProgress(int handlerIndex, int value);
    void signalDeviceListUpdate();
    // Worker thread: a device's presence changed (a line came back with other devices behind it).
    void signalDevicePresenceChanged();
    void signalOpenActionMenu(HartActionInputPtr hartActionInput);
    void signalCloseActionMenu();

public slots:
    void onDeviceProgress(int value);
    // Worker thread, direct: a procedure's input window was cancelled.
    void onInterruptActionMenu();

protected:
    void process() override;
    int logPortIndex() const override { return m_handlerIndex; }

private:
    void configurePort(UART *uart) const;
    void takePendingSettings();
    void runAction(int action);
    bool runOperation(int action);
    void clearInterrupts();

    PortSettings m_settings;
    std::atomic<int> m_currentAction{ActionNone};
    std::atomic<int> m_requestedAction{ActionNone};
    std::atomic<bool> m_interruptRequested{false};
    bool m_workerAlive = false;
    bool m_settingsPending = false;
    // The search settings of the last search asked for.
    HartSearchOptions m_searchOptions;
    std::atomic<int> m_handlerIndex{-1};
    // Worker thread: the port name its serial port was last given.
    QString m_workerPortName;
    UART *m_uart = nullptr;
    HartHandler *m_hartHandler = nullptr;
    mutable QMutex m_mutex;
};
