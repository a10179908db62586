/*
 * Holds the dialogue record of a device procedure and blocks the calling port thread until the
 * user answers. The add methods fill plain lists in call order, before the first exec. Both exec
 * variants go through wait, which opens the window by a signal and then polls the atomic answer
 * flags. Release hooks are kept apart from this under their own mutex, because they may be handed
 * in from another thread.
 */
#include "hartactioninput.h"

#include "harthandler.h"

#include "hparameter.h"

#include <QEventLoop>

namespace {
// The window is checked this often while a procedure waits for it.
const int answerPollMs = 50;

// Starts false on every new thread, so a port thread has to switch it on itself.
thread_local bool t_unattended = false;
} // namespace

HartActionInputPtr HartActionInput::create(quint8 buttonSet)
{
    // The constructor is private, so a record exists only behind a shared pointer; sharedFromThis
    // in wait depends on that.
    return HartActionInputPtr(new HartActionInput(buttonSet));
}

HartActionInput::HartActionInput(quint8 buttonSet)
{
    switch (buttonSet) {
    case 0:
        // Returns before the Cancel button that the other sets get after the switch.
        return;
    case 2:
        addButton(KeyApply);
        break;
    case 3:
        addButton(KeyWrite);
        break;
    case 4:
        addButton(KeyTrim);
        break;
    case 5:
        addButton(KeyReset);
        break;
    case 6:
        addButton(KeySave);
        break;
    case 7:
        addButton(KeyRestore);
        break;
    case 8:
        addButton(KeyReboot);
        break;
    case 9:
        addButton(KeySet);
        break;
    default:
        break;
    }
    addButton(KeyCancel);
}

HartActionInput::~HartActionInput() = default;

QString HartActionInput::buttonText(quint8 key)
{
    switch (key) {
    case KeyWrite:
        return QStringLiteral("Записать");
    case KeyApply:
        return QStringLiteral("Применить");
    case KeyTrim:
        return QStringLiteral("Подстроить");
    case KeyCancel:
        return QStringLiteral("Отмена");
    case KeyReset:
        return QStringLiteral("Сброс");
    case KeySave:
        return QStringLiteral("Сохранить");
    case KeyRestore:
        return QStringLiteral("Восстановить");
    case KeyClose:
        return QStringLiteral("Закрыть");
    case KeyReboot:
        return QStringLiteral("Перезагрузить");
    case KeySet:
        return QStringLiteral("Установить");
    default:
        // An unknown key still becomes a button, only without text.
        return QString();
    }
}

void HartActionInput::addButton(quint8 key)
{
    buttons.append({buttonText(key), key, false});
}

void HartActionInput::addContinueButton(quint8 key)
{
    buttons.append({buttonText(key), key, true});
}

void HartActionInput::addParameter(HParameter *parameter)
{
    // A row per parameter: a second row would be one editor bound to the same value.
    if (parameter && parameters.contains(parameter))
        return;
    if (parameter && parameter->readState == HParameter::StateFailed)
        parameter->readState = HParameter::StateNotRead;
    // A null pointer passes both checks above and is appended each time, taking up a position of
    // its own.
    parameters.append(parameter);
}

void HartActionInput::addOwnedParameter(HParameter *parameter)
{
    m_ownedParameters.emplace_back(parameter);
    addParameter(parameter);
}

void HartActionInput::addGroup(const QString &text)
{
    // The position is the current count: after two parameters the heading gets 2 and stands before
    // the third, so call this before adding the parameters it heads.
    groups.append({text, int(parameters.size())});
}

void HartActionInput::addConnection(HParameter *parameter, QObject *receiver, const char *member)
{
    // The signature is copied into a QString, so the caller's character array need not outlive the
    // call.
    connections.append({parameter, receiver, QString::fromLatin1(member)});
}

void HartActionInput::addReportedParameter(HParameter *parameter)
{
    addParameter(parameter);
    reportedParameters.append(parameter);
}

QObject *HartActionInput::findActionSlots() const
{
    // The slots class belongs to the device layer, which this layer cannot name.
    for (const HartActionConnection &connection : connections) {
        // The class is matched by its name as text, so renaming it breaks this lookup without a
        // compile error. A receiver that was destroyed reads as null here and is passed over.
        if (connection.receiver && connection.receiver->inherits("HartDeviceCommonActionSlots"))
            return connection.receiver;
    }
    return actionSlots;
}

bool HartActionInput::exec(HartHandler *handler)
{
    return wait(handler, nullptr);
}

bool HartActionInput::execWithEventLoop(HartHandler *handler, QEventLoop *loop)
{
    return wait(handler, loop);
}

bool HartActionInput::wait(HartHandler *handler, QEventLoop *loop)
{
    if (t_unattended) {
        resultKey = KeyWrite;
        finished = true;
        return true;
    }
    // Without a port there is nobody to interrupt the wait; a procedure never runs like that.
    if (!handler)
        return false;
    // A repeated call on an open window skips this block and only waits again. The serial rises
    // before the signal goes out, so the window finds its own number.
    if (!menuOpen) {
        handler->noteActionInput(sharedFromThis());
        ++openSerial;
        menuOpen = true;
        emit handler->signalOpenActionMenu(sharedFromThis());
    }
    waiting = true;
    // The destructor clears waiting on every way out of the loop, including the early returns.
    struct Done
    {
        std::atomic<bool> &waiting;
        ~Done() { waiting = false; }
    } done{waiting};
    for (;;) {
        // Checked before the continue flags, so a closing button wins when both are set.
        if (finished) {
            if (resultKey == KeyCancel) {
                emit handler->signalInterruptActionMenu();
                closeWindow(handler);
                return false;
            }
            return true;
        }
        // The flags are left set here; one that is not cleared would end the next wait at once.
        if (continueRequested || parameterChanged)
            return true;
        if (loop)
            loop->processEvents(QEventLoop::AllEvents);
        if (!handler->delay(answerPollMs)) {
            closeWindow(handler);
            return false;
        }
    }
}

void HartActionInput::closeWindow(HartHandler *handler)
{
    if (!menuOpen || !handler)
        return;
    // The number is stored before the signal, so a window that checks isClosedFor on receiving it
    // sees the new value. With 2 stored, windows opened under 1 or 2 close and one opened under 3
    // stays.
    closedSerial = openSerial.load();
    menuOpen = false;
    emit handler->signalCloseActionMenu();
}

void HartActionInput::watchRelease(std::function<void()> hook)
{
    // Test and append share one lock, so a hook is either queued before the release or run
    // directly, never lost between the two.
    std::unique_lock<std::mutex> lock(m_releaseMutex);
    if (!m_released) {
        m_releaseHooks.push_back(std::move(hook));
        return;
    }
    // Unlocked first, because a hook that called watchRelease again would deadlock on this mutex.
    lock.unlock();
    hook();
}

void HartActionInput::releaseValues()
{
    std::vector<std::function<void()>> hooks;
    {
        std::lock_guard<std::mutex> lock(m_releaseMutex);
        m_released = true;
        // Swapping empties the member list, so each hook runs once, outside the lock, even if this
        // is called again.
        hooks.swap(m_releaseHooks);
    }
    for (const auto &hook : hooks)
        hook();
}

void HartActionInput::setUnattended(bool on)
{
    t_unattended = on;
}

bool HartActionInput::isUnattended()
{
    return t_unattended;
}
