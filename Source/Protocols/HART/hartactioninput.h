#pragma once

#include <QList>
#include <QMetaType>
#include <QPointer>
#include <QSharedPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class HParameter;
class HartHandler;
class QEventLoop;

// A button of the action input window: a closing button ends the dialogue with its key, a
// continue button reports its key and leaves the window open.
struct HartActionButton
{
    QString text;
    quint8 key = 0;
    bool continues = false;
};

// The window connects the change signal of the parameter's editor to receiver's slot; member is
// a slot signature in the encoded form of Qt's SLOT macro.
struct HartActionConnection
{
    HParameter *parameter = nullptr;
    QPointer<QObject> receiver;
    QString member;
};

// A heading shown before the parameter at position (the number of parameters added before it).
struct HartActionGroup
{
    QString text;
    int position = 0;
};

class HartActionInput;
using HartActionInputPtr = QSharedPointer<HartActionInput>;

// The input record of a device procedure. The procedure (port thread) fills it and waits in exec;
// the action input window (GUI thread) shows it and answers through it. Both hold it through a
// shared pointer, so a window that writes its answer after the procedure gave up (Cancel, an
// interrupt) still writes into a live record. The answer fields cross threads and are atomic: the
// window sets resultKey before finished and continueKey / changedParameter before their flag; the
// procedure reads the flag first.
class HartActionInput : public QEnableSharedFromThis<HartActionInput>
{
public:
    enum Key : quint8
    {
        KeyWrite = 0,
        KeyApply = 1,
        KeyTrim = 2,
        KeyCancel = 3,
        KeyReset = 4,
        KeySave = 5,
        KeyRestore = 6,
        KeyClose = 7,
        KeyReboot = 8,
        KeySet = 9
    };

    // Button set 0 has no buttons, 1 and 10 upward only "Отмена", 2 to 9 one action key before it.
    static HartActionInputPtr create(quint8 buttonSet);
    ~HartActionInput();

    HartActionInput(const HartActionInput &) = delete;
    HartActionInput &operator=(const HartActionInput &) = delete;

    static QString buttonText(quint8 key);

    void addButton(quint8 key);
    void addContinueButton(quint8 key);
    // A parameter whose last read failed is shown as not read.
    void addParameter(HParameter *parameter);
    // As addParameter; the record deletes the parameter, so it lives as long as the window may
    // edit it (for values that exist only for the dialogue).
    void addOwnedParameter(HParameter *parameter);
    void addGroup(const QString &text);
    void addConnection(HParameter *parameter, QObject *receiver, const char *member);

    // A parameter whose edit in the window hands control back to the waiting procedure.
    void addReportedParameter(HParameter *parameter);

    // The receiver of the first connection that is a HartDeviceCommonActionSlots, else actionSlots
    // (which may be null); the window connects its signals to itself.
    QObject *findActionSlots() const;

    // Shows the record (once) and waits for the answer in 50 ms steps. True: a closing button
    // other than Cancel (finished set), a continue button or an edited parameter (the window
    // stays open; the procedure clears the flag and may call again). False: Cancel or a closed
    // window (the port's action is interrupted), or an interrupt of the port.
    bool exec(HartHandler *handler);
    // The same, delivering the events pending in loop before every wait, for procedures that own
    // objects on the port thread whose queued signals must arrive while they wait.
    bool execWithEventLoop(HartHandler *handler, QEventLoop *loop);

    // Unattended mode of the calling port thread: every input is answered at once with
    // "Записать", no window opens. Other threads are not affected.
    static void setUnattended(bool on);
    static bool isUnattended();

    // Written by the window.
    std::atomic<bool> finished{false};
    std::atomic<bool> continueRequested{false};
    std::atomic<bool> parameterChanged{false};
    std::atomic<quint8> resultKey{KeyCancel};
    std::atomic<quint8> continueKey{0};
    std::atomic<HParameter *> changedParameter{nullptr};
    // Written by the procedure: it is waiting for the answer now.
    std::atomic<bool> waiting{false};

    // Set by the procedure before the first exec, read by the window.
    bool fitColumns = false;
    QString title;
    QList<HParameter *> parameters;
    QList<HartActionButton> buttons;
    QList<HartActionConnection> connections;
    QList<HartActionGroup> groups;
    QList<HParameter *> reportedParameters;
    // The slots object of a window that no parameter binding names (a window of the menu bar).
    QPointer<QObject> actionSlots;

    // Port thread only: the open request went out and no close request since.
    bool menuOpen = false;

    // The port's close request is one signal for all windows of the program. Each open of the
    // record counts here; a window keeps the number it was opened under and obeys a close request
    // only when that number was closed, so one port's procedure never closes another's window.
    std::atomic<quint32> openSerial{0};
    std::atomic<quint32> closedSerial{0};
    bool isClosedFor(quint32 serial) const { return serial != 0 && closedSerial.load() >= serial; }
    // Port thread: asks the window of this record to close.
    void closeWindow(HartHandler *handler);

    // The value lock of the device whose parameters the record shows, null for values that belong
    // to nobody's port. Set before the window opens.
    std::mutex *valueMutex = nullptr;
    // Once the procedure has ended its port may delete the device: the window hands in how it stops
    // touching the values (any thread; at once when that time has come already).
    void watchRelease(std::function<void()> hook);
    // Port thread, when the procedure has ended.
    void releaseValues();

private:
    explicit HartActionInput(quint8 buttonSet);
    bool wait(HartHandler *handler, QEventLoop *loop);

    std::vector<std::unique_ptr<HParameter>> m_ownedParameters;
    std::mutex m_releaseMutex;
    bool m_released = false;
    std::vector<std::function<void()>> m_releaseHooks;
};

Q_DECLARE_METATYPE(HartActionInputPtr)
