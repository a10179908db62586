// The procedure toolkit of the device base: the blocks models build their procedures from, the
// fixed-current, trim and password helpers. The tables and build steps stay in hartdevicecommon.cpp.
#include "hartdevicecommon.h"

#include "commontexts.h"
#include "deviceparametervariabletrim.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommonactionslots.h"
#include "hartensureentry.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartmodehold.h"
#include "hartprotocol.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "passwordscope.h"
#include "samplebuffer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <atomic>
#include <iterator>
#include <optional>
#include <utility>

// Wraps run so that it is called only while a handler exists; without one the action returns
// false. Procedures registered this way may therefore use handler directly, as
// runLoadFactoryConfig() does.
HartAction *HartDeviceCommon::addProcedure(const QString &name, std::function<bool(HartAction &)> run)
{
    return addAction(name, [this, run](HartAction &action) { return handler && run(action); });
}

// The window takes its title from the action. Callers that pass button set 0 add their own buttons
// afterwards; the others rely on the set they name.
HartActionInputPtr HartDeviceCommon::newInput(quint8 buttonSet, const HartAction &action)
{
    HartActionInputPtr input = HartActionInput::create(buttonSet);
    input->title = action.name;
    return input;
}

// Shows the window and waits for it, in the caller's event loop if one is given. False means that
// no handler exists or that the input ended without an answer, and callers then leave before
// sending their command. Do not call it with valueMutex held: the limits below are copied under
// that same non-recursive mutex.
bool HartDeviceCommon::ask(const HartActionInputPtr &input, QEventLoop *loop)
{
    if (!handler)
        return false;
    if (!m_inputLimits.empty()) {
        // Before the window builds its editors, which read the limits under the same lock.
        std::lock_guard<std::mutex> values(valueMutex);
        for (const auto &entry : m_inputLimits) {
            // The source is looked up only for a field this window really shows. A null source
            // leaves the field with the limits it had.
            const HParameter *value = input->parameters.contains(entry.first) ? entry.second() : nullptr;
            if (value)
                takeLimits(*entry.first, *value);
        }
    }
    return loop ? input->execWithEventLoop(handler, loop) : input->exec(handler);
}

// Registers a function, not a record: ask() calls it anew for each window, so the limits follow
// whichever record is current by then. A null field or an empty function is dropped. Registering a
// field twice keeps both entries, and the later one is applied last.
void HartDeviceCommon::addInputLimits(HParameter *field, std::function<const HParameter *()> value)
{
    if (field && value)
        m_inputLimits.emplace_back(field, std::move(value));
}

// Copies only the bounds, never the value. Float and double sources go through double and may fill
// either a float or a double field, while an int source fits only an int field. For any other
// pairing the target stays untouched and the result is false.
bool HartDeviceCommon::takeLimits(HParameter &to, const HParameter &from)
{
    double minimum, maximum;
    switch (from.type()) {
    case HParameter::TypeFloat:
        minimum = double(static_cast<const ParameterFloat &>(from).minimum);
        maximum = double(static_cast<const ParameterFloat &>(from).maximum);
        break;
    case HParameter::TypeDouble:
        minimum = static_cast<const ParameterDouble &>(from).minimum();
        maximum = static_cast<const ParameterDouble &>(from).maximum();
        break;
    case HParameter::TypeInt:
        if (to.type() != HParameter::TypeInt)
            return false;
        {
            auto &field = static_cast<ParameterInt &>(to);
            const auto &source = static_cast<const ParameterInt &>(from);
            // The value is saved before the range changes and put back unclamped, so narrowing the
            // limits does not alter what the field holds: 50 stays 50 even when the new range is 0
            // to 20.
            const int present = field.value();
            field.setRange(source.minimum(), source.maximum());
            field.setValueUnclamped(present);
        }
        return true;
    default:
        return false;
    }
    // For a float field the two bounds are plain members, so writing them cannot disturb the value
    // and nothing has to be saved as it is for the int and double fields.
    if (to.type() == HParameter::TypeFloat) {
        // NaN stays NaN: no bound on that side.
        auto &field = static_cast<ParameterFloat &>(to);
        field.minimum = float(minimum);
        field.maximum = float(maximum);
        return true;
    }
    if (to.type() == HParameter::TypeDouble) {
        auto &field = static_cast<ParameterDouble &>(to);
        const double present = field.value();
        field.setRange(minimum, maximum);
        field.setValueUnclamped(present);
        return true;
    }
    return false;
}

// A number outside 0 to 65535 becomes a null command, which the other overload answers with false.
// Without this check the cast would wrap, and 65536 would send command 0.
bool HartDeviceCommon::send(int number, int *progress, int progressEnd)
{
    return send(number >= 0 && number <= 0xFFFF ? findCommand(quint16(number)) : nullptr, progress,
                progressEnd);
}

// True means the exchange went through and, for a write or an action, that the device knows the
// command. An unsupported read still returns true, so a caller that needs the value must also look
// at the read state of the parameter, as runStateWrite() does.
bool HartDeviceCommon::send(HartCommand *command, int *progress, int progressEnd)
{
    if (!handler || !command || !handler->executeCommand(this, command, progress, progressEnd))
        return false;
    // A write or action the device's firmware lacks (code 64 on an optional command) did nothing:
    // the procedure that sent it has not done its work.
    return command->kind == HartCommand::Read || !command->isUnsupported();
}

// Waits while moving the bar to progressEnd; pause() is the same without a bar. The time passes
// through procedureTime() first, so ms is the nominal duration. False, also given when there is no
// handler, tells the procedure to stop.
bool HartDeviceCommon::wait(qint64 ms, int *progress, int progressEnd)
{
    return handler && handler->delayWithProgress(procedureTime(ms), progress, progressEnd);
}

// Runs a command that the device may answer with a delayed response. If the first answer is such a
// notice, the method waits and sends the same command again to learn the outcome. If it is not,
// the first answer counts as success only with DelayedStart::Optional; otherwise the missing
// notice is a failure, even if the device replied.
bool HartDeviceCommon::sendDelayed(int number, int *progress, int firstEnd, int waitEnd, int end,
                                   DelayedStart start)
{
    HartCommand *command = number >= 0 && number <= 0xFFFF ? findCommand(quint16(number)) : nullptr;
    const bool answered = send(command, progress, firstEnd);
    // The response code decides here, not answered: a notice leads to the wait whatever send()
    // made of that reply.
    if (command && command->responseCode == delayedResponseCode && isDelayedResponseNotice(*command))
        return wait(delayedResponseMs, progress, waitEnd) && sendDelayedOutcome(command, progress, end);
    return start == DelayedStart::Optional && answered;
}

// Repeats the command to learn how the delayed work ended. While it runs, m_awaitedOutcome marks
// the command, so isDelayedResponseNotice() no longer takes its delayed response code for the
// start of new work. The mark is cleared right after the exchange, or the next first request of
// this command would not be recognised as a notice.
bool HartDeviceCommon::sendDelayedOutcome(HartCommand *command, int *progress, int end)
{
    if (!command)
        return false;
    m_awaitedOutcome = command;
    const bool sent = send(command, progress, end);
    m_awaitedOutcome = nullptr;
    // Still 33: the device is at work yet, whatever kind a model's list gives the code.
    return sent && command->responseCode != delayedResponseCode;
}

// Saves with command 123, lets the device settle for a second and then reads command 0. Each step
// runs only if the one before succeeded.
bool HartDeviceCommon::sendFactorySave(int *progress, int firstEnd, int settleEnd)
{
    // The stretch from firstEnd to settleEnd is shared out: with 10 and 70 the span is 60, so the
    // delayed wait ends at 30, the repeated command at 40 and the settling at 70. Command 0 takes
    // the rest, up to 100.
    const int span = settleEnd - firstEnd;
    return sendDelayed(123, progress, firstEnd, firstEnd + span / 3, firstEnd + span / 2,
                       DelayedStart::Optional) &&
           wait(1000, progress, settleEnd) && send(0, progress, 100);
}

// Tells a first answer meaning "work has begun" from the answer to the repeated request. It holds
// for the actions 123 and 136 alone, and not for the command sendDelayedOutcome() is asking about
// at this moment. The caller checks the response code itself.
bool HartDeviceCommon::isDelayedResponseNotice(const HartCommand &command) const
{
    return command.kind == HartCommand::Action && (command.number == 123 || command.number == 136) &&
           &command != m_awaitedOutcome.load();
}

// Opens the window, sends the squawk command the chosen number of times and opens the window
// again, so the user can repeat the search. The loop ends when ask() returns false or an exchange
// or wait fails.
bool HartDeviceCommon::runVisualSearch(HartAction &action, ParameterInt *count, quint16 squawkCommand)
{
    for (;;) {
        HartActionInputPtr input = newInput(0, action);
        input->buttons.append({QStringLiteral("Запустить"), HartActionInput::KeySet, false});
        input->buttons.append(
            {HartActionInput::buttonText(HartActionInput::KeyCancel), HartActionInput::KeyCancel, false});
        {
            std::lock_guard<std::mutex> values(valueMutex);
            count->commit();
        }
        input->addParameter(count);
        if (!ask(input))
            return false;
        int times = 1;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            // The count is held to 1 to 25 whatever the field contains: 0 gives one squawk and 40
            // gives 25. The lower bound also keeps the divisions by times below valid.
            times = qBound(1, count->value(), 25);
        }
        int progress = 0;
        for (int i = 0; i < times; ++i) {
            // Each squawk gets an equal share of the bar, a tenth of it for the command and the
            // rest for the wait. With four squawks the second starts at 25, its command ends at 27
            // (10 / 4 gives 2) and its wait at 50.
            const int base = 100 * i / times;
            if (!send(squawkCommand, &progress, base + 10 / times) ||
                !wait(squawkWaitMs, &progress, base + 100 / times))
                return false;
        }
    }
}

// Asks for the code, then saves. With DelayedStart::Optional the work goes to sendFactorySave(),
// which accepts an immediate answer; otherwise the wait and the repeated command 123 are done in
// any case. The code is converted after the window has accepted it and before command 123 goes
// out.
bool HartDeviceCommon::runFactorySave(HartAction &action, ParameterInt *&code, DelayedStart start)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(6, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    if (start == DelayedStart::Optional)
        return sendFactorySave(&progress);
    // The first answer is the delayed response that starts the save.
    send(123, &progress, 10);
    // The result of the first command 123 is not kept: success is judged by the repeated request
    // after the wait and by the closing command 0. The bar passes 10, 70, 90 and 100.
    return wait(delayedResponseMs, &progress, 70) && sendDelayedOutcome(findCommand(123), &progress, 90) &&
           send(0, &progress, 100);
}

// Asks for the code, once or twice, then starts the restore with command 136 through
// sendDelayed(), which also covers the wait for a delayed outcome. That result passes through
// readAnewAfter(), as it does in runCodeCommand() and runRestart().
bool HartDeviceCommon::runFactoryRestore(HartAction &action, ParameterInt *&code, bool confirmTwice,
                                         DelayedStart start)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(7, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    if (confirmTwice) {
        // A finished record answers at once, so the second confirmation is a window of its own.
        // The code is still as typed there and is converted only after it.
        HartActionInputPtr again = newInput(7, action);
        again->addParameter(code);
        if (!ask(again))
            return false;
    }
    // Conversion must wait until the last window is done: it replaces the typed digits by another
    // number, which a second window would show in place of what the user entered.
    typed.convert();
    int progress = 0;
    return readAnewAfter(sendDelayed(136, &progress, 30, 70, 100, start));
}

// The window is a bare confirmation without parameters. Command 43 sets the zero, and the 300 ms
// after it belong to the procedure: if the wait is cut short, the result is false.
bool HartDeviceCommon::runZeroSet(HartAction &action)
{
    if (!ask(newInput(9, action)))
        return false;
    int progress = 0;
    return send(43, &progress, 50) && wait(300, &progress, 100);
}

// Sends one command that carries a typed code. A number out of range or without a command ends
// with false, though only after the window. The handler needs no check at the end, because ask()
// has already returned true and does so only with a handler.
bool HartDeviceCommon::runCodeCommand(HartAction &action, quint8 buttonSet, ParameterInt *&code, int number)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(buttonSet, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    HartCommand *command = number >= 0 && number <= 0xFFFF ? findCommand(quint16(number)) : nullptr;
    // Not send(): an optional command the firmware lacks is an exchange done, nothing left undone.
    if (!command)
        return false;
    return readAnewAfter(handler->executeCommand(this, command, &progress, 100));
}

// Write protection as a case of runStateWrite(): command 15 reads the present state and command
// 162 writes the wanted one together with the code.
bool HartDeviceCommon::runWriteProtection(HartAction &action, ParameterInt *&code)
{
    return runStateWrite(action, &code, infoCommon.info_write_protect, infoCommon.info_write_protect_write, 15,
                         162);
}

// Changes an enumerated state safely against stale data: reads it, copies it into the separate
// field wanted, lets the user edit that field and writes it. state keeps the device's value until
// the write has succeeded. A null code means the write needs no password, and then neither the
// field nor its conversion takes part.
bool HartDeviceCommon::runStateWrite(HartAction &action, ParameterInt **code, ParameterEnum *state,
                                     ParameterEnum *wanted, int readNumber, int writeNumber)
{
    // The dialog opens on the state the device has now: one never read shows as "Нет", and a bare
    // "Записать" would then open a protected device.
    int progress = 0;
    HartCommand *read = findReadCommand(quint16(readNumber), state);
    bool known = send(read, &progress, 100);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // A successful exchange is not enough, since send() also returns true for a read the
        // device does not support. The state counts as known only if the parameter itself was
        // marked as read.
        known = known && state->readState == HParameter::StateRead;
        if (known)
            wanted->assign(*state);
    }
    if (!known) {
        // A stop by the user ends the read as well and is not reported as an error of the device.
        if (!handler->isInterrupted())
            logError(QStringLiteral("«%1»: состояние устройства не прочитано (команда %2), изменение не выполнено")
                         .arg(*state->name())
                         .arg(readNumber),
                     portIndexForLog(), pollingAddress());
        return false;
    }
    // The scope has to outlive the window and the write, so it is held in an optional at function
    // level; built inside the if, it would end before the dialog opens.
    std::optional<PasswordScope> typed;
    if (code)
        typed.emplace(*this, std::initializer_list<ParameterInt **>{code});
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(wanted);
    if (code)
        input->addParameter(*code);
    // Being finished is not enough: the write goes out only for the write key, so any other button
    // that ends the window leaves the device as it is.
    if (!ask(input) || !input->finished || input->resultKey != HartActionInput::KeyWrite)
        return false;
    if (typed)
        typed->convert();
    progress = 0;
    if (!send(writeNumber, &progress, 100))
        return false;
    // After a successful write the shown state is taken from wanted, without another read.
    std::lock_guard<std::mutex> values(valueMutex);
    state->assign(*wanted);
    return true;
}

// Both codes share one scope, so they are converted together after the window and before command
// 163 carries them.
bool HartDeviceCommon::runPasswordChange(HartAction &action, ParameterInt *&oldCode, ParameterInt *&newCode)
{
    PasswordScope typed(*this, {&oldCode, &newCode});
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(oldCode);
    input->addParameter(newCode);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    return send(163, &progress, 100);
}

bool HartDeviceCommon::pause(qint64 ms)
{
    return handler && handler->delay(procedureTime(ms));
}

// Learns the device's identity anew with command 0. It goes out in a short frame, because the long
// address is built from the very identifier that may have changed and cannot be relied on here.
bool HartDeviceCommon::reidentify(int *progress, int progressEnd)
{
    const FrameModeScope shortFrame(*protocol, HartProtocol::ShortAddress);
    // After a stop too: the device may answer under its new long address already, and every
    // later command would go to the old one.
    if (handler && handler->isInterrupted())
        return handler->restoreCommand(this, findCommand(0));
    return send(0, progress, progressEnd);
}

// Writes the new identifier with command 124, pauses 300 ms and finds the device again under its
// new address. Past the first check handler is set: either send() succeeded, which needs a
// handler, or the handler itself reported the stop. The result tells whether the pause ran to its
// end. showPause chooses between a wait that moves the bar and a silent one.
bool HartDeviceCommon::writeIdentifier(int *progress, bool showPause)
{
    // A stop just after the exchange may have left the device with the new identifier too.
    if (!send(124, progress, 30) && !(handler && handler->isInterrupted()))
        return false;
    // From here the device answers under its new long address only: whatever ends the procedure,
    // the device is found again (after a stop by an exchange that ignores it), or every later
    // command would go to the old address.
    const bool paused = !handler->isInterrupted() && (showPause ? wait(300, progress, 40) : pause(300));
    // Reached by a stop or by a failed reidentify(): a last command 0 goes out through
    // restoreCommand(), again in a short frame for the reason given there.
    if (!paused || !reidentify(progress, 60)) {
        const FrameModeScope shortFrame(*protocol, HartProtocol::ShortAddress);
        handler->restoreCommand(this, findCommand(0));
    }
    // With the device found again, command 0 is repeated outside the short-frame scopes and takes
    // the bar to 100. After a stop no further ordinary exchange is started.
    if (paused)
        send(0, progress, 100);
    setMenuInitState(false);
    return paused;
}

// Offers the present identifier for editing and hands the accepted one to writeIdentifier().
bool HartDeviceCommon::runIdentifierWrite(HartAction &action, ParameterInt *identifier)
{
    // In unattended mode the field is left alone: it holds the value to be written, and filling in
    // the present identifier would overwrite it.
    if (!HartActionInput::isUnattended()) {
        // The identifier of the last command 0, known since the search even before any read.
        const int present = int(deviceId());
        std::lock_guard<std::mutex> values(valueMutex);
        identifier->setValue(present);
        identifier->commit();
    }
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(identifier);
    if (!ask(input))
        return false;
    int progress = 0;
    return writeIdentifier(&progress);
}

// Command 0 frames the reset: the first one must come before command 38, the last one reads the
// device again after the 300 ms pause. The bar passes 20, 40, 80 and 100, and the first failure
// ends the chain.
bool HartDeviceCommon::runResetConfigChanged(HartAction &action)
{
    HartActionInputPtr input = newInput(5, action);
    input->addParameter(infoCommon.info_config_change);
    if (!ask(input))
        return false;
    // Command 38 names the counter that the first command 0 has just read.
    int progress = 0;
    return send(0, &progress, 20) && send(38, &progress, 40) && wait(300, &progress, 80) &&
           send(0, &progress, 100);
}

// Shows the device type and manufacturer so the user can check which device is about to restart.
// The wait after command 42 is part of the result passed to readAnewAfter(), so reading again is
// tied to the full delay having passed.
bool HartDeviceCommon::runRestart(HartAction &action)
{
    HartActionInputPtr input = newInput(8, action);
    input->addParameter(infoCommon.info_device_type);
    input->addParameter(infoCommon.info_manufacture_id);
    if (!ask(input))
        return false;
    // The device is silent while it starts again.
    int progress = 0;
    return readAnewAfter(send(42, &progress, restartCommandProgress) && wait(restartDelayMs, &progress, 100));
}

// Prepares the parameters that command 40 sends; nothing goes to the device here. The method takes
// valueMutex itself, so a caller holding it would deadlock.
void HartDeviceCommon::setFixedCurrent(int mode, float value)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    std::lock_guard<std::mutex> values(valueMutex);
    act.prFixedCurrentMode->setValue(qint16(mode));
    act.prFixedCurrentMode->commit();
    // The permitted range depends on the mode. It is renewed after the mode is set and before the
    // value is, so that the value meets the range of its own mode and not that of the previous
    // one.
    act.updateValueRange();
    act.prFixedCurrentValue->setValue(value);
    act.prFixedCurrentValue->commit();
}

// Builds the guard that brings the device back from fixed current. Its first callback prepares the
// request that leaves the mode, command 40 with 0 mA; the second deals with the outcome; the text
// is for a failed release. Procedures arm the guard before they drive a current.
std::unique_ptr<HartModeHold> HartDeviceCommon::fixedCurrentHold()
{
    return std::make_unique<HartModeHold>(
        handler, this, findCommand(40),
        [this] { setFixedCurrent(DeviceParameterCommonActions::ModeOff, 0.0f); },
        [this](bool released) {
            if (released)
                return;
            // The way back failed, so it is unknown what current the device drives now. The mode
            // becomes invalid and both parameters are marked as failed, so the prepared "off" and
            // 0 mA are not shown as the device's state.
            DeviceParameterCommonActions &act = dataCommonActions;
            std::lock_guard<std::mutex> values(valueMutex);
            act.prFixedCurrentMode->setValid(false);
            act.prFixedCurrentMode->readState = HParameter::StateFailed;
            act.prFixedCurrentValue->readState = HParameter::StateFailed;
        },
        QStringLiteral("Ошибка отключения режима фиксированного тока"));
}

// Keeps one window open while the user applies test values again and again. Each press of the set
// key runs apply() through hold.sendFollowed(); a failure there ends the loop with false. Ending
// the window by itself is not a failure, and closed tells whether the close key did it. The hold
// is not released here: the caller follows with endHeldTest().
bool HartDeviceCommon::runHeldTest(const HartActionInputPtr &input, HartModeHold &hold,
                                   const std::function<bool(int *)> &apply, bool *closed)
{
    if (closed)
        *closed = false;
    bool result = true;
    while (ask(input)) {
        if (input->finished) {
            if (closed)
                *closed = input->resultKey == HartActionInput::KeyClose;
            break;
        }
        // The window came back because of an edit alone. The mark is cleared and the same window
        // goes on; nothing is sent until a button is pressed.
        if (!input->continueRequested) {
            input->parameterChanged = false;
            continue;
        }
        // Cleared before the exchange, so that the next turn does not take the same press for a
        // new one.
        input->continueRequested = false;
        if (input->continueKey != HartActionInput::KeySet)
            continue;
        int progress = 0;
        if (!hold.sendFollowed(*hold.command(), [&] { return apply(&progress); })) {
            result = false;
            break;
        }
    }
    // The window is closing: it creates no editor bound to what goes with this procedure.
    input->releaseValues();
    return result;
}

// Second half of a held test. If the hold is not armed there is nothing to undo, and the result is
// true without any exchange.
bool HartDeviceCommon::endHeldTest(HartModeHold &hold, int progressEnd, qint64 settleMs)
{
    if (!hold.isArmed())
        return true;
    int progress = 0;
    // With a settle time the bar is split in half: for progressEnd 100 the release ends at 50 and
    // the wait at 100. Without one the release takes it all. The result is that of the release
    // alone.
    const bool back = hold.release(&progress, settleMs > 0 ? progressEnd / 2 : progressEnd);
    // The output settles; a wait cut short by a closed window or a stopped port leaves the way
    // back sent all the same.
    if (settleMs > 0)
        wait(settleMs, &progress, progressEnd);
    return back;
}

// Finds the reads that refresh what a write of this parameter affects. The entries first give the
// affected parameters, then the read commands whose replies carry them are collected, in the order
// of the command list and each one once. Unsupported reads are left out, and with nothing affected
// the list is empty.
QList<HartCommand *> HartDeviceCommon::readBackCommands(HParameter *parameter) const
{
    QList<HParameter *> collected;
    for (const HartEnsureEntry *entry : ensureReadOnWriteEntries) {
        if (entry->parameter == parameter)
            collected += entry->parameters;
    }
    collected.removeAll(nullptr);
    QList<HartCommand *> list;
    if (collected.isEmpty())
        return list;
    for (HartCommand *command : commands) {
        if (command->kind == HartCommand::Read && !command->isUnsupported() &&
            command->hasResponseParameter(collected) && !list.contains(command))
            list.append(command);
    }
    return list;
}

bool HartDeviceCommon::writeFixedCurrentValue(int *progress, int progressEnd)
{
    return writeFixedCurrent(progress, progressEnd, nullptr);
}

// Sends command 40 and then the read-back commands for the fixed-current value. With a hold in
// release, the command goes out through HartModeHold::release(), so leaving the mode gets the same
// read-back as setting it. progress may be null; a local counter then stands in.
bool HartDeviceCommon::writeFixedCurrent(int *progress, int progressEnd, HartModeHold *release)
{
    int local = 0;
    if (!progress)
        progress = &local;
    HartCommand *command40 = findCommand(40);
    const auto send40 = [&](int end) {
        if (release)
            return release->release(progress, end);
        return handler && handler->executeCommand(this, command40, progress, end);
    };
    const QList<HartCommand *> readBack = readBackCommands(dataCommonActions.prFixedCurrentValue);
    if (readBack.isEmpty())
        return send40(progressEnd);

    // One share of the bar for command 40 and one for each read. From 0 to 100 with two reads the
    // step is 100 / 3 = 33, so the steps end at 33, 66 and 99, and the short wait below closes the
    // gap to 100. After the first failure no further read is sent.
    const int step = (progressEnd - *progress) / (readBack.size() + 1);
    bool ok = send40(*progress + step);
    for (int i = 0; ok && i < readBack.size(); ++i)
        ok = handler && handler->executeCommand(this, readBack[i], progress, *progress + step);
    // The bar reaches its end also after a failure.
    wait(1, progress, progressEnd);
    return ok;
}

// Lets the user set currents repeatedly from one window and, on leaving, either keeps the device
// in fixed current or switches the mode off, as the exit field says. A change of mode in the
// window reaches actionSlots, which applies the matching preset before anything is sent.
bool HartDeviceCommon::runFixedCurrentMenu(HartAction &action)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    // Both live in this thread: the window's edits of the mode reach the slot through the loop.
    QEventLoop loop;
    HartDeviceCommonActionSlots actionSlots(this);
    HartActionInputPtr input = newInput(0, action);
    {
        // The three fields are committed before the window opens, so the dialog starts from
        // settled values rather than from pending edits.
        std::lock_guard<std::mutex> values(valueMutex);
        act.prFixedCurrentMode->commit();
        act.prFixedCurrentValue->commit();
        act.prFixedCurrentExitMode->commit();
    }
    input->addParameter(act.prFixedCurrentMode);
    input->addParameter(act.prFixedCurrentValue);
    input->addParameter(act.prFixedCurrentExitMode);
    input->addContinueButton(HartActionInput::KeySet);
    input->addButton(HartActionInput::KeyClose);
    input->addConnection(act.prFixedCurrentMode, &actionSlots, SLOT(onFixedCurrentModeChange()));

    std::unique_ptr<HartModeHold> hold = fixedCurrentHold();
    bool result = true;
    while (ask(input, &loop)) {
        // A closing button ends the window whatever its key.
        if (input->finished)
            break;
        if (input->continueRequested) {
            input->continueRequested = false;
            if (input->continueKey != HartActionInput::KeySet)
                continue;
            float value;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                value = act.prFixedCurrentValue->value;
            }
            // Armed before the command, not after its success: if the exchange breaks off, the
            // device may have taken the current already, and the way back must still be sent.
            hold->arm();
            int progress = 0;
            if (!writeFixedCurrentValue(&progress, 100)) {
                result = false;
                break;
            }
            // Writing 0 mA is itself the command to leave fixed-current mode, so after it there is
            // nothing left to undo. The value was copied before the exchange, so the test concerns
            // the one chosen for this press.
            if (value == 0.0f)
                hold->disarm();
            std::lock_guard<std::mutex> values(valueMutex);
            act.prFixedCurrentMode->commit();
            continue;
        }
        // Only a field was edited. The slot has dealt with a change of mode, so the mark is
        // cleared and the window continues.
        input->parameterChanged = false;
    }
    // The window is closing: it creates no editor bound to the slots object, which goes with this
    // procedure.
    input->releaseValues();

    int exitMode;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        exitMode = act.prFixedCurrentExitMode->value();
    }
    // Disarming drops the way back without sending anything; a hold still armed when it is
    // destroyed would stand against the user's choice.
    if (exitMode != 0) {
        // The user asked the device to keep driving the current.
        hold->disarm();
        return result;
    }
    {
        std::lock_guard<std::mutex> values(valueMutex);
        act.prFixedCurrentMode->setValue(DeviceParameterCommonActions::ModeOff);
    }
    // Called directly, as if the user had picked "off", so the value follows the mode by the same
    // preset. The lock above must be released first, because the slot takes valueMutex itself.
    actionSlots.onFixedCurrentModeChange();
    int progress = 0;
    // Sent even when the window was closed by its title bar or the port is being stopped.
    if (!writeFixedCurrent(&progress, 100, hold.get()))
        result = false;
    return result;
}

// Sets the fixed current without a window, from the value already in the parameters. It arms no
// hold, so the device stays at that current when the procedure ends.
bool HartDeviceCommon::runFixedCurrentSet(HartAction &)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    float current;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        // Copied before the exchange, since the read-back may change the parameter while the log
        // has to name the current that was requested.
        current = act.prFixedCurrentValue->value;
    }
    int progress = 0;
    const bool ok = writeFixedCurrentValue(&progress, 100);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        if (ok) {
            // After success both parameters are marked as not read, so that they are fetched from
            // the device again, and the edits are committed. After a failure the mode is made
            // invalid instead, because the device may or may not have taken the command.
            act.prFixedCurrentValue->readState = HParameter::StateNotRead;
            act.prFixedCurrentMode->readState = HParameter::StateNotRead;
            act.prFixedCurrentValue->commit();
            act.prFixedCurrentMode->commit();
        } else {
            act.prFixedCurrentMode->setValid(false);
            act.prFixedCurrentValue->readState = HParameter::StateFailed;
            act.prFixedCurrentMode->readState = HParameter::StateFailed;
        }
    }
    const int port = portIndexForLog();
    const QString milliamperes = formatFixedTrimmed(current, 3);
    if (ok) {
        // A request for 0 mA means leaving the mode, so both the success and the error text speak
        // of switching it off rather than of setting a current.
        logDetail(current == 0.0f
                      ? QStringLiteral("Режим фиксированного тока отключён")
                      : QStringLiteral("Установлено значение фиксированного тока %1 мА").arg(milliamperes),
                  port, pollingAddress());
    } else {
        logError(
            current == 0.0f
                ? QStringLiteral("Ошибка отключения режима фиксированного тока")
                : QStringLiteral("Ошибка установки значения фиксированного тока %1 мА").arg(milliamperes),
            port, pollingAddress());
    }
    return ok;
}

// Trims the current output in two stages. The two set buttons drive 4 or 20 mA while the window
// stays open, so the user can read a reference meter and type what it shows. The trim key then
// ends the window and sends the whole sequence. Every way out of the loop passes the release at
// the end.
bool HartDeviceCommon::runTrimCurrent(HartAction &action)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    HartActionInputPtr input = newInput(0, action);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        const float low = float(act.fixedCurrentMin);
        const float high = float(act.fixedCurrentMax);
        // The device's limits come first, then the nominal 4 and 20 mA as proposals, so that these
        // are set under the new range and not under one left from before.
        act.prTrimCurrentLo->setRange(low, high);
        act.prTrimCurrentHi->setRange(low, high);
        act.prTrimCurrentLo->setValue(4.0f);
        act.prTrimCurrentHi->setValue(20.0f);
        act.prTrimCurrentLo->commit();
        act.prTrimCurrentHi->commit();
    }
    input->addParameter(act.prTrimCurrentLo);
    input->addParameter(act.prTrimCurrentHi);
    enum : quint8
    {
        Key4mA = 0,
        Key20mA = 1
    };
    input->buttons.append({QStringLiteral("Установить ток 4 мА"), Key4mA, true});
    input->buttons.append({QStringLiteral("Установить ток 20 мА"), Key20mA, true});
    input->addButton(HartActionInput::KeyTrim);
    input->addButton(HartActionInput::KeyClose);

    std::unique_ptr<HartModeHold> hold = fixedCurrentHold();
    bool fixed = false;
    bool result = true;
    int progress = 0;
    for (;;) {
        // Closed by its title bar or the port stopped: only the way back below is sent.
        if (!ask(input))
            break;
        if (input->finished) {
            if (input->resultKey != HartActionInput::KeyTrim)
                break;
            // The user has typed what the reference meter showed at 4 and at 20 mA.
            progress = 0;
            // Both points are driven anew, because the user may have finished with either current
            // set or with none. Command 45 trims the lower point and must follow the 4 mA command;
            // 46 trims the upper one and must follow the 20 mA command.
            hold->arm();
            setFixedCurrent(DeviceParameterCommonActions::Mode4mA, 4.0f);
            bool ok = send(40, &progress, 20);
            // The exchange stands left of && on purpose: it is sent even if an earlier one failed,
            // while ok remembers that failure. Turned round, one error would skip the remaining
            // commands, the release among them.
            ok = send(45, &progress, 40) && ok;
            setFixedCurrent(DeviceParameterCommonActions::Mode20mA, 20.0f);
            ok = send(40, &progress, 60) && ok;
            ok = send(46, &progress, 80) && ok;
            ok = hold->release(&progress, 100) && ok;
            result = ok;
            break;
        }
        if (input->continueRequested) {
            input->continueRequested = false;
            const quint8 key = input->continueKey;
            // A key that is neither of the two set buttons ends the dialog with false before
            // anything is sent for it.
            if (key != Key4mA && key != Key20mA) {
                result = false;
                break;
            }
            if (key == Key4mA)
                setFixedCurrent(DeviceParameterCommonActions::Mode4mA, 4.0f);
            else
                setFixedCurrent(DeviceParameterCommonActions::Mode20mA, 20.0f);
            progress = 0;
            hold->arm();
            // The result is examined only after the pause and after fixed is set: a failed
            // exchange may still have moved the output, so the code below has to bring it back.
            const bool ok = send(40, &progress, 100);
            wait(100, &progress, 100);
            fixed = true;
            if (!ok) {
                result = false;
                break;
            }
            continue;
        }
        input->parameterChanged = false;
    }
    // Runs if a set button was used or if the hold is still armed after the loop. A failed release
    // turns the whole result to false, even if the trim itself went well.
    if (fixed || hold->isArmed()) {
        progress = 0;
        if (!hold->release(&progress, 100))
            result = false;
        wait(100, &progress, 100);
    }
    return result;
}

bool HartDeviceCommon::runLoadFactoryConfig(HartAction &)
{
    // The factory file of the device's type, beside the program; the handler logs the outcome.
    const bool ok = handler->loadDeviceConfiguration(this);
    // A failed load leaves the menu's init state as it was.
    if (ok)
        setMenuInitState(false);
    return ok;
}

// Makes the parameter a masked entry field for four decimal digits, 0000 to 9999, starting at
// zero. It is marked as not read, since its content comes from the user and not from the device.
void HartDeviceCommon::preparePasswordInput(ParameterInt *&parameter)
{
    parameter->setValue(0);
    parameter->setRange(0, 9999);
    parameter->displayMode = 2;
    parameter->commit();
    parameter->readState = HParameter::StateNotRead;
    parameter->setFlag(HParameter::FlagMasked);
    // Typed whatever the device said of a command that carries it (code 64 makes its values read-only).
    parameter->setWritable(true);
}

// Turns the typed digits into the 16-bit code that is sent, each pair of digits giving one byte.
// "1234" becomes 0x12 and 0x34, that is 0x1234 or 4660; 42 is shown as "0042" and becomes 0x0042
// or 66. Run twice it would convert the result again, so it belongs once after the last window.
void HartDeviceCommon::convertPasswordInput(ParameterInt *&parameter)
{
    // The digits as shown, leading zeros included, read as hexadecimal.
    const QByteArray bytes = QByteArray::fromHex(parameter->toString().toLatin1());
    const int high = bytes.size() > 0 ? quint8(bytes[0]) : 0;
    const int low = bytes.size() > 1 ? quint8(bytes[1]) : 0;
    // The range is widened before the value is set: "9999" becomes 0x9999, which is 39321 and lies
    // far outside the entry range of 0 to 9999.
    parameter->setRange(0, 0xFFFF);
    parameter->setValue(high << 8 | low);
}

// Undoes the conversion: the entry range returns and the code is replaced by zero, so that it does
// not stay in the parameter. The mask and the writable state from preparePasswordInput() are left
// as they are.
void HartDeviceCommon::clearPasswordInput(ParameterInt *&parameter)
{
    parameter->setRange(0, 9999);
    parameter->setValue(0);
    parameter->commit();
    parameter->readState = HParameter::StateNotRead;
}

// Builds the parameters, commands and dialog for trimming one device variable. Commands 80 and 81
// read the present points and the limits, 82 trims a point and 83 resets the trim. A code of -1
// stands for the variable's own code, and withCommand80 says whether the present points can be
// read at all.
void HartDeviceCommon::formatVariableTrimAction(HartAction *&action, DeviceParameterVariableTrim *trim,
                                                DeviceParameterVariable *variable, int code,
                                                bool withCommand80)
{
    const quint16 ro = HParameter::AccessReadOnly;
    if (code == -1)
        code = variable->code;
    trim->code = quint8(code);
    // The code prefixes each key, so the same field of two variables stays distinct: for code 2
    // the mode becomes "2varTrim.prInfoMode".
    const QByteArray trimPrefix = QByteArray::number(trim->code);
    auto key = [&trimPrefix](const char *field) { return trimPrefix + "varTrim." + field; };

    // Filled once and shared by the trims of this device. The numbers are those the procedure
    // below tests and sends: 1 for the lower point, 2 for the upper one, 3 for both.
    if (listTrimPoints.isEmpty()) {
        listTrimPoints = {{"Точки подстройки не поддерживаются", 0},
                          {"Подстройка нижней точки", 1},
                          {"Подстройка верхней точки", 2},
                          {"Подстройка нижней и верхней точки", 3}};
    }

    createEnum(trim->prArchUnitsPoint, key("prArchUnitsPoint"), "Единицы", &listUnits, ro);
    createFloat(trim->prArchLowerPoint, key("prArchLowerPoint"), "Значение нижней точки подстройки",
                unbounded, unbounded, ro);
    createFloat(trim->prArchUpperPoint, key("prArchUpperPoint"), "Значение верхней точки подстройки",
                unbounded, unbounded, ro);
    addUnitRule(trim->prArchUnitsPoint, {trim->prArchLowerPoint, trim->prArchUpperPoint});
    createEnum(trim->prInfoMode, key("prInfoMode"), "Режим подстройки", &listTrimPoints, ro);
    createEnum(trim->prInfoUnits, key("prInfoUnits"), "Единицы", &listUnits, ro);
    createFloat(trim->prInfoLowerLo, key("prInfoLowerLo"), "Нижняя точка мин", unbounded, unbounded, ro);
    createFloat(trim->prInfoLowerHi, key("prInfoLowerHi"), "Нижняя точка макс", unbounded, unbounded, ro);
    createFloat(trim->prInfoUpperLo, key("prInfoUpperLo"), "Верхняя точка мин", unbounded, unbounded, ro);
    createFloat(trim->prInfoUpperHi, key("prInfoUpperHi"), "Верхняя точка макс", unbounded, unbounded, ro);
    createFloat(trim->prInfoMinDiff, key("prInfoMinDiff"), "Мин диапазон", unbounded, unbounded, ro);
    createEnum(trim->prTrimPointCode, key("prTrimPointCode"), "Режим подстройки", &listTrimPoints, ro);
    createEnum(trim->prTrimPointUnits, key("prTrimPointUnits"), "Единицы", &listUnits, ro);
    createFloat(trim->prTrimPointValue, key("prTrimPointValue"), "Эталонное значение", unbounded, unbounded,
                HParameter::AccessReadWrite);

    using F = CommandField;
    // Each of these commands opens with the variable's code in its first byte. The positions and
    // lengths of the other fields are in bits: in command 81 the last float starts at bit 152 and
    // ends at 184, so the reply is laid out over 23 bytes.
    const F variableCode = F::requestConstant(trim->code, 0);
    trim->command80 = trim->command81 = trim->command82 = trim->command83 = nullptr;
    if (withCommand80) {
        trim->command80 =
            addActionCommand(80, {variableCode, F::reply(trim->prArchUnitsPoint, WireUnsigned, 8, 8),
                                  F::reply(trim->prArchLowerPoint, WireFloat, 16, 32),
                                  F::reply(trim->prArchUpperPoint, WireFloat, 48, 32)});
    } else {
        // Without command 80 nothing fills the two present points, so they are hidden; command80
        // stays null, and the procedure skips both the read and the rows.
        trim->prArchLowerPoint->setHidden(true);
        trim->prArchUpperPoint->setHidden(true);
    }
    trim->command81 = addActionCommand(81, {variableCode, F::reply(trim->prInfoMode, WireUnsigned, 8, 8),
                                            F::reply(trim->prInfoUnits, WireUnsigned, 16, 8),
                                            F::reply(trim->prInfoLowerLo, WireFloat, 24, 32),
                                            F::reply(trim->prInfoLowerHi, WireFloat, 56, 32),
                                            F::reply(trim->prInfoUpperLo, WireFloat, 88, 32),
                                            F::reply(trim->prInfoUpperHi, WireFloat, 120, 32),
                                            F::reply(trim->prInfoMinDiff, WireFloat, 152, 32)});
    trim->command82 =
        addActionCommand(82, {variableCode, F::request(trim->prTrimPointCode, WireUnsigned, 8, 8),
                              F::request(trim->prTrimPointUnits, WireUnsigned, 16, 8),
                              F::request(trim->prTrimPointValue, WireFloat, 24, 32)});
    trim->command83 = addActionCommand(83, {variableCode});

    // The procedure keeps the pointers, not the records: a model may keep its records where they move.
    const DeviceParameterVariableTrim *t = trim;
    struct Binding
    {
        ParameterEnum *archUnits;
        ParameterFloat *archLower, *archUpper;
        ParameterEnum *mode, *units;
        ParameterFloat *lowerLo, *lowerHi, *upperLo, *upperHi, *minDiff;
        ParameterEnum *pointCode, *pointUnits;
        ParameterFloat *pointValue;
        HartCommand *command80, *command81, *command82, *command83;
        // The variable's own units, used when the reply to command 81 brings no valid ones.
        ParameterEnum *variableUnits;
    };
    const Binding b{t->prArchUnitsPoint, t->prArchLowerPoint, t->prArchUpperPoint, t->prInfoMode,
                    t->prInfoUnits,      t->prInfoLowerLo,    t->prInfoLowerHi,    t->prInfoUpperLo,
                    t->prInfoUpperHi,    t->prInfoMinDiff,    t->prTrimPointCode,  t->prTrimPointUnits,
                    t->prTrimPointValue, t->command80,        t->command81,        t->command82,
                    t->command83,        variable->prUnits};
    const QString name = QStringLiteral("Подстройка переменной «%1»").arg(*variable->prValue->name());

    // Reads the trim data once, then keeps offering the window until the user closes it or
    // something fails. Command 81 has to succeed before the window opens, because its mode decides
    // which trim buttons appear.
    action = addAction(name, [this, b](HartAction &self) {
        enum : quint8
        {
            KeyLower = 99,
            KeyUpper = 100,
            KeyReset = 101
        };
        int progress = 0;
        if (b.command80 && !handler->executeCommand(this, b.command80, &progress, 50))
            return false;
        if (!handler->executeCommand(this, b.command81, &progress, 100) || !wait(100, &progress, 100))
            return false;
        int mode;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            mode = b.mode->value();
        }
        // The mode lists the points the device can trim: 3 allows both buttons, 1 only the lower,
        // 2 only the upper. With 0 neither is shown, and the reset and close buttons remain.
        const bool lowerAllowed = mode == 1 || mode == 3;
        const bool upperAllowed = mode == 2 || mode == 3;

        for (;;) {
            // A new record for each turn: the previous one is finished and would answer at once
            // instead of showing the window.
            HartActionInputPtr input = newInput(0, self);
            if (b.command80) {
                input->addParameter(b.archUnits);
                input->addParameter(b.archLower);
                input->addParameter(b.archUpper);
            }
            for (HParameter *p : std::initializer_list<HParameter *>{b.mode, b.units, b.lowerLo, b.lowerHi,
                                                                     b.upperLo, b.upperHi, b.minDiff})
                input->addParameter(p);
            input->addButton(HartActionInput::KeyClose);
            if (lowerAllowed)
                input->buttons.append({QStringLiteral("Подстройка нижней точки"), KeyLower, false});
            if (upperAllowed)
                input->buttons.append({QStringLiteral("Подстройка верхней точки"), KeyUpper, false});
            input->buttons.append({QStringLiteral("Сбросить подстройку"), KeyReset, false});
            if (!ask(input))
                return false;

            const quint8 key = input->resultKey;
            float lowest, highest;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                // The reference value is entered and sent in these units. Those reported by
                // command 81 take precedence, and the field's unit text is set to match, so that
                // the user types in the unit the device will assume.
                const qint16 units =
                    b.units->hasValidValue() ? b.units->deviceValue() : b.variableUnits->deviceValue();
                // The procedure's own field of command 82, never typed by anyone.
                b.pointUnits->setValue(units);
                b.pointUnits->commit();
                if (const ListItem *item = b.pointUnits->currentItem())
                    b.pointValue->unitText = &item->text;
                // For the close and reset keys the lower limits are picked as well, but those
                // branches do not use them.
                lowest = key == KeyUpper ? b.upperLo->value : b.lowerLo->value;
                highest = key == KeyUpper ? b.upperHi->value : b.lowerHi->value;
            }
            if (key == HartActionInput::KeyClose)
                return true;
            if (key == KeyLower || key == KeyUpper) {
                {
                    // The middle of the device's guidelines, as a proposal the user overwrites.
                    std::lock_guard<std::mutex> values(valueMutex);
                    // For limits of 0 and 100 the proposal is 0 + (100 - 0) * 0.5 = 50.
                    b.pointValue->setValue(lowest + (highest - lowest) * 0.5f);
                    b.pointValue->commit();
                }
                HartActionInputPtr reference = newInput(4, self);
                reference->addParameter(b.pointValue);
                if (!ask(reference))
                    return false;
                {
                    std::lock_guard<std::mutex> values(valueMutex);
                    // Command 82 takes one point at a time, so the code is 1 or 2 even if the
                    // device allows both. It is set after the reference window, just before the
                    // command that carries it.
                    b.pointCode->setValue(key == KeyLower ? 1 : 2);
                }
                progress = 0;
                if (!handler->executeCommand(this, b.command82, &progress, 100))
                    return false;
                wait(100, &progress, 100);
            } else if (key == KeyReset) {
                progress = 0;
                if (!handler->executeCommand(this, b.command83, &progress, 100))
                    return false;
                wait(100, &progress, 100);
            }
        }
    });
}

// Reads the variable about once a second with command 9 for the given duration and averages the
// good readings. It returns false if the wait is interrupted or too few readings are left in the
// buffer; mean and spread are written only on success. progress and spread may be null.
bool HartDeviceCommon::measureVariableMean(DeviceParameterVariable *variable, long double *mean,
                                           qint64 durationMs, int capacity, int *progress, int progressEnd,
                                           double *spread)
{
    const int port = portIndexForLog();
    if (capacity < 1 || !variable || !handler) {
        logError(QStringLiteral("Ошибка измерений!"), port, pollingAddress());
        return false;
    }
    int local = 0;
    if (!progress)
        progress = &local;
    HartCommand *command = findReadCommand(9, variable->prValue);
    SampleBuffer buffer(capacity);
    QElapsedTimer timer;
    timer.start();
    // At least 1 ms, because the duration is a divisor in the progress formula below.
    durationMs = qMax<qint64>(1, procedureTime(durationMs));
    const qint64 start = *progress;
    const qint64 span = progressEnd - start;

    for (;;) {
        const qint64 t = timer.elapsed();
        // The last turn may begin after the duration: the bar stops at its end.
        const int target = int(qMin<qint64>(progressEnd, start + span * t / durationMs + 1));
        if (!handler->delayWithProgress(procedureTime(1000), progress, target))
            return false;
        if (command) {
            // Value and quality are marked as not read before the exchange. The check after it
            // then proves that this very reply filled both, so an old reading cannot be counted
            // again.
            std::lock_guard<std::mutex> values(valueMutex);
            variable->prValue->readState = HParameter::StateNotRead;
            variable->prPdq->readState = HParameter::StateNotRead;
        }
        bool ok = command && handler->executeCommand(this, command, progress, *progress);
        if (ok) {
            std::lock_guard<std::mutex> values(valueMutex);
            ok = variable->prValue->readState == HParameter::StateRead &&
                 variable->prPdq->readState == HParameter::StateRead;
        }
        if (ok) {
            QString valueText, qualityText;
            int quality;
            double value;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                quality = variable->prPdq->value();
                value = variable->prValue->value();
                valueText = variable->prValue->toString();
                qualityText = variable->prPdq->toString();
            }
            // Only a quality of 3 lets the reading into the buffer. Any other quality is logged
            // and the reading left out, but the readings gathered so far remain, unlike after a
            // failed exchange.
            if (quality == 3) {
                logDetail(QStringLiteral("Измерение: ") + valueText + QLatin1Char(' ') + qualityText, port,
                          pollingAddress());
                buffer.append(value);
            } else {
                logInfo(QStringLiteral("Получены измерения с ошибкой в статусе данных: ") + qualityText, port,
                        pollingAddress());
            }
        } else {
            // A gap in the readings starts the collection again.
            buffer.clear();
        }
        // t was taken at the start of the turn, so a turn begun before the end is followed by one
        // more, and even the shortest duration gives one reading attempt.
        if (t >= durationMs)
            break;
    }
    // One reading may be missing: with a capacity of 10, nine are enough and eight are an error.
    // Since a failed exchange empties the buffer, a gap late in the measurement can lead here too.
    if (buffer.count() < capacity - 1) {
        logError(QStringLiteral("Ошибка измерений!"), port, pollingAddress());
        return false;
    }
    *mean = buffer.mean();
    if (spread)
        *spread = buffer.spread();
    return true;
}
