#include "harthandler.h"

#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartensureentry.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "harttask.h"
#include "harttaskhandler.h"
#include "uart.h"

#include "hparameter.h"
#include "modellog.h"
#include "settings.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <mutex>

namespace {
// How often a wait with progress moves the bar.
const int progressStepMs = 10;

std::atomic<HartHandler::ValueFeed> s_valueFeed{nullptr};

QString hexCode(quint16 value)
{
    return QString::number(value, 16).toUpper();
}

// True when the presence changed. Every value of a device that is gone or replaced stops counting
// as current: it was read from a device that is no longer there.
bool setPresence(HartDevice &device, HartDevice::Presence presence)
{
    if (device.presence.exchange(presence) == presence)
        return false;
    if (presence != HartDevice::Presence::Gone && presence != HartDevice::Presence::Replaced)
        return true;
    std::lock_guard<std::mutex> values(device.valueMutex);
    for (HartCommand *command : qAsConst(device.commands)) {
        for (HartCommandData *item : qAsConst(command->responseItems)) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter &&
                item->parameter->readState != HParameter::StateNotRead)
                item->parameter->readState = HParameter::StateFailed;
        }
    }
    return true;
}

bool sameDevice(const HartIdentity &a, const HartIdentity &b)
{
    return a.manufacturerId() == b.manufacturerId() && a.expandedDeviceType() == b.expandedDeviceType() &&
           a.deviceId() == b.deviceId();
}

// The values a write carries (or its edits only), by name, for a line that says they were not written.
QString requestValueNames(const HartCommand &command, bool editsOnly)
{
    QStringList names;
    for (const HartCommandData *item : command.requestItems) {
        const HParameter *parameter = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
        if (!parameter || item->isSecret() || (editsOnly && !parameter->isChanged()))
            continue;
        const QString text = QStringLiteral("«%1»").arg(HartPortActions::valueName(parameter));
        if (!names.contains(text))
            names << text;
    }
    return names.join(QStringLiteral(", "));
}

// A write the device's firmware lacks: what it carried stays unwritten.
QString unwrittenText(const HartCommand &command, bool editsOnly = false)
{
    const QString names = requestValueNames(command, editsOnly);
    if (names.isEmpty())
        return QStringLiteral("Команда %1 не поддерживается устройством: запись не выполнена!").arg(command.number);
    return QStringLiteral("Команда %1 не поддерживается устройством: не записано %2!").arg(command.number).arg(names);
}
} // namespace

void HartHandler::setValueFeed(ValueFeed feed)
{
    s_valueFeed = feed;
}

HartHandler::HartHandler(UART *uart, QObject *parent) : QObject(parent), m_uart(uart)
{
    // The open request travels queued to the GUI thread.
    qRegisterMetaType<HartActionInputPtr>("HartActionInputPtr");
    if (m_uart)
        connect(m_uart, &UART::signalProgress, this, &HartHandler::onUartProgressUpdate);
}

HartHandler::~HartHandler()
{
    QList<HartDevice *> gone;
    {
        QMutexLocker locker(&m_devicesMutex);
        gone.swap(m_devices);
    }
    // Only once no device is listed: a page opened for one of them (under the list lock) has
    // registered for this notice by now, and none can be opened after it.
    emit signalDestroyDeviceAction();
    qDeleteAll(gone);
    QList<QSharedPointer<HartTask>> dropped;
    {
        QMutexLocker locker(&m_queueMutex);
        dropped.swap(m_taskQueue);
    }
    // The port stops: its queued tasks will never run and must not stay registered.
    for (const QSharedPointer<HartTask> &task : qAsConst(dropped))
        task->interrupted = true;
    if (HartTaskHandler *tasks = HartTaskHandler::instance())
        tasks->dropTasks(dropped);
}

void HartHandler::setResend(int resend)
{
    m_configuredAttempts = qBound(0, resend, maxResend) + 1;
}

int HartHandler::boundedTimeout(int ms)
{
    return qBound(minTimeout, ms, maxTimeout);
}

void HartHandler::setTimeout(int ms)
{
    if (m_uart)
        m_uart->setTimeout(boundedTimeout(ms));
}

void HartHandler::setExchangeLogging(bool on)
{
    m_exchangeLogging = on;
    // The protocols are the worker's; from another thread the next exchange hands the flag over.
    if (QThread::currentThread() != thread())
        return;
    QMutexLocker locker(&m_devicesMutex);
    for (HartDevice *device : qAsConst(m_devices))
        device->protocol->verbose = on;
}

void HartHandler::enqueueTask(const QSharedPointer<HartTask> &task)
{
    QMutexLocker locker(&m_queueMutex);
    m_taskQueue.append(task);
}

int HartHandler::queuedTaskCount() const
{
    QMutexLocker locker(&m_queueMutex);
    return m_taskQueue.size();
}

void HartHandler::onUartProgressUpdate(int value)
{
    if (m_progressStart == m_progressEnd)
        return;
    const int p = m_progressStart + value * (m_progressEnd - m_progressStart) / 100;
    if (p != m_progress) {
        m_progress = p;
        emit signalProgressChanged(p);
    }
}

void HartHandler::setProgressRange(int start, int end)
{
    m_progress = m_progressStart = start;
    m_progressEnd = end == -1 ? start : end;
    emit signalProgressChanged(start);
}

bool HartHandler::transfer(HartDevice &device, HartCommand &command, const QString &requestText,
                           InterruptMode mode)
{
    m_uart->setRequest(m_request.bytes);
    const bool logFrames = m_exchangeLogging;
    if (logFrames)
        logDetail(QStringLiteral("Запись: %1").arg(requestText), m_portIndex, -1);
    QByteArray reply;
    const bool ok = m_uart->transfer(reply, mode == InterruptMode::Ignore ? UART::InterruptMode::Ignore
                                                                          : UART::InterruptMode::Honour);
    // A view of the UART's buffer: it stays valid until the next transfer, and the reply is
    // checked and loaded before that.
    m_response.bytes = reply;
    if (logFrames)
        logDetail(
            QStringLiteral("Чтение: %1").arg(device.protocol->responseLogText(m_response, device, command)),
            m_portIndex, -1);
    return ok;
}

QString HartHandler::addressConflict(const HartDevice &device, const HartCommand &command) const
{
    // Command 6 writes the new polling address as its first data byte.
    if (command.number != pollingAddressCommand || command.kind != HartCommand::Write ||
        m_request.bytes.isEmpty())
        return QString();
    const quint8 address = quint8(m_request.bytes.at(0));
    if (address == device.pollingAddress())
        return QString();
    const auto name = [](const HartDevice &d) {
        return QStringLiteral("«%1» (адрес %2, ID %3)")
            .arg(d.modelName)
            .arg(d.pollingAddress())
            .arg(d.deviceIdText());
    };
    for (const HartDevice *other : m_devices) {
        if (other != &device && other->pollingAddress() == address)
            return QStringLiteral(
                       "Адрес опроса %1 не записан в устройство %2: по этому адресу отвечает устройство %3")
                .arg(address)
                .arg(name(device), name(*other));
    }
    return QString();
}

bool HartHandler::wait(qint64 ms, InterruptMode mode)
{
    if (mode == InterruptMode::Honour)
        return delay(ms);
    if (ms > 0)
        QThread::msleep(ulong(ms));
    return true;
}

bool HartHandler::exchange(HartCommand *command, HartDevice *device, InterruptMode mode)
{
    if (!command || !device)
        return false;
    // The device said once that it lacks the command (or its revision does); asking again would
    // only repeat that answer.
    if (command->isUnsupported())
        return true;
    const bool honour = mode == InterruptMode::Honour;
    if (honour && m_interrupted)
        return false;

    const int number = command->number;
    const int address = device->pollingAddress();
    const bool logging = m_loggingEnabled;
    const bool logFrames = m_exchangeLogging;
    if (logFrames && logging)
        logDetail(QStringLiteral("➔ Команда %1 ").arg(number), m_portIndex, address);

    // A silent device must not leave the code of an earlier reply for a procedure to act on.
    command->responseCode = 0;
    m_request.clear();
    m_response.clear();
    command->buildRequest(m_request);
    // Nothing goes out when an item could not write its value (a device must never get a
    // half-written request) or when the request would move the device onto another one's polling
    // address (two instruments answering at one address garble each other's replies, and one of
    // them is lost to every later search).
    const bool refused = command->isRequestRefused();
    QString conflict = refused ? QString() : addressConflict(*device, *command);
    // Another device answers at this one's address: what the user meant for this device must not
    // change that one, nor end in an exchange error.
    if (!refused && conflict.isEmpty() && command->kind != HartCommand::Read &&
        device->presence.load() == HartDevice::Presence::Replaced)
        conflict = QStringLiteral("Команда %1 не отправлена: по адресу %2 отвечает другое устройство, а не «%3» (%4)")
                       .arg(number)
                       .arg(address)
                       .arg(device->modelName, device->deviceIdText());
    // An edit that hangs on one the device has not taken (a range in a unit it refused) waits. A
    // procedure's values are its own, sent in the order it chose.
    if (!refused && conflict.isEmpty() && command->kind == HartCommand::Write && m_procedureDevice != device) {
        std::lock_guard<std::mutex> values(device->valueMutex);
        conflict = device->heldBackReason(*command);
    }
    if (refused || !conflict.isEmpty()) {
        if (!conflict.isEmpty())
            command->setMessage(conflict);
        if (logging)
            logError(command->message, m_portIndex, address);
        emit hartCommandHandled(number, false);
        emit signalUpdateParameterState();
        return false;
    }
    HartProtocol &protocol = *device->protocol;
    protocol.verbose = logFrames;
    protocol.writeFrame(m_request, *device, *command);
    const QString requestText = logFrames ? protocol.requestLogText(m_request, *device, *command) : QString();
    m_uart->resetProgress();

    const int attempts = m_searching ? searchAttempts : m_configuredAttempts.load();
    bool answered = false;
    bool lineDown = false;
    HartCommand::HeldStates beforeRetry;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const bool transferred = transfer(*device, *command, requestText, mode);
        // Nothing to repeat over a line that is down: it was reported once, not per command.
        if (followLine()) {
            lineDown = true;
            break;
        }
        if (transferred && protocol.readFrame(m_response, *device, *command)) {
            answered = true;
            break;
        }
        // Only a request that really goes again is announced as resent; after the last attempt
        // the failure below says what happened.
        if (attempt < attempts) {
            const QString text =
                QStringLiteral("Команда %1 - ошибка обмена, отправлен перезапрос!").arg(number);
            if (logging && m_failureLogging)
                logInfo(text, m_portIndex, address);
            command->setMessage(text);
            HartCommand::HeldStates held = command->markParametersRetrying();
            if (attempt == 1)
                beforeRetry = std::move(held);
        }
        if (!wait(resendWaitMs, mode)) {
            command->markParametersFailed();
            return false;
        }
        m_response.clear();
    }

    // A reply to the device's long address comes from the device itself: it is there again, also
    // after another device had answered at its address.
    const HartDevice::Presence presence = device->presence.load();
    if (answered && protocol.addressMode == HartProtocol::LongAddress && presence != HartDevice::Presence::Present &&
        setPresence(*device, HartDevice::Presence::Present))
        emit signalDevicePresenceChanged();

    bool result = false;
    if (lineDown) {
        command->setMessage(m_uart->lineError());
        command->markParametersFailed();
    } else if (!answered) {
        const QString text = QStringLiteral("Команда %1 - ошибка обмена!").arg(number);
        if (logging && m_failureLogging)
            logError(text, m_portIndex, address);
        command->setMessage(text);
        command->markParametersFailed();
    } else if (device->hasResponseCode() && device->responseCodeKind == HartResponseCode::Error) {
        if (logging)
            logError(device->responseText, m_portIndex, address);
        if (command->kind == HartCommand::Write)
            command->markWriteRefused(beforeRetry);
        else
            command->markParametersFailed();
    } else {
        // A warning or a success text still lets the reply's data be read.
        if (device->hasResponseCode() && logging)
            logInfo(device->responseText, m_portIndex, address);
        if (command->isUnsupported()) {
            std::lock_guard<std::mutex> values(device->valueMutex);
            device->markUnsupportedWrites();
        }
        // A write or action the firmware lacks did nothing: what its request carried is not the
        // device's, and there is no data to take.
        const bool lacked = command->kind != HartCommand::Read &&
                            device->responseCode == HartCommand::notImplementedCode && command->isUnsupported();
        // A delayed-response notice only says the device has taken the request up: the data its
        // reply lacks is not missing, and the parameters keep what they hold until the outcome.
        if (lacked) {
            {
                // As the empty reply would for a read: what only this command would have brought
                // is not available; a value another command reported stays as it is.
                std::lock_guard<std::mutex> values(device->valueMutex);
                for (HartCommandData *item : qAsConst(command->responseItems)) {
                    HParameter *parameter = item->itemKind == HartCommandData::ParameterItem ? item->parameter
                                                                                             : nullptr;
                    if (!parameter || parameter->isInitialized())
                        continue;
                    parameter->readState = HParameter::StateFailed;
                    parameter->commandTag = command->index;
                    parameter->setHidden(true);
                }
            }
            if (command->kind == HartCommand::Write) {
                QString text;
                {
                    std::lock_guard<std::mutex> values(device->valueMutex);
                    text = unwrittenText(*command);
                }
                if (logging)
                    logError(text, m_portIndex, address);
                command->setMessage(text);
            }
            result = true;
        } else if (device->isDelayedNoticeReply(*command)) {
            result = true;
        } else if (command->loadResponse(m_response)) {
            if (command->kind != HartCommand::Read) {
                std::lock_guard<std::mutex> values(device->valueMutex);
                HartDevice::commitTaken(*command);
            }
            device->applyReadRules(*command);
            if (logging && m_failureLogging)
                logDetail(QStringLiteral("Команда %1 успешно выполнена!").arg(number), m_portIndex, address);
            result = true;
        } else {
            const QString text =
                QStringLiteral("Команда %1 - ошибка при загрузке данных команды!").arg(number);
            if (logging)
                logError(text, m_portIndex, address);
            command->setMessage(text);
        }
    }
    emit hartCommandHandled(number, result);
    emit signalUpdateParameterState();
    return result;
}

void HartHandler::retryLine()
{
    m_lineReported = false;
    if (m_uart)
        m_uart->retryNow();
}

bool HartHandler::followLine()
{
    const UART::Outcome outcome = m_uart->outcome();
    if (!UART::isLineDown(outcome)) {
        if (m_lineDown) {
            m_lineDown = false;
            m_lineReported = false;
            // Other devices may sit behind the addresses now.
            m_identifyDue = true;
            logInfo(QStringLiteral("Связь с портом %1 восстановлена").arg(m_uart->systemLocation()),
                    m_portIndex, -1);
        }
        return false;
    }
    if (!m_lineReported && outcome != UART::Outcome::Resting) {
        m_lineReported = true;
        const QString path = m_uart->systemLocation();
        const QString reason = m_uart->lineError();
        if (outcome == UART::Outcome::OpenFailed)
            logError(QStringLiteral("Ошибка открытия порта %1! (%2)").arg(path, reason), m_portIndex, -1);
        else
            logError(QStringLiteral("Потеряна связь с портом %1! (%2) Повторное подключение каждые %3 с")
                         .arg(path, reason)
                         .arg(UART::reopenIntervalMs / 1000),
                     m_portIndex, -1);
    }
    if (!m_lineDown) {
        m_lineDown = true;
        markValuesNotCurrent();
    }
    return true;
}

void HartHandler::markValuesNotCurrent()
{
    // Only the worker changes the list, so it is read here without the lock.
    bool changed = false;
    for (HartDevice *device : qAsConst(m_devices)) {
        changed = setPresence(*device, HartDevice::Presence::LineDown) || changed;
        std::lock_guard<std::mutex> values(device->valueMutex);
        for (HartCommand *command : qAsConst(device->commands)) {
            for (HartCommandData *item : qAsConst(command->responseItems)) {
                if (item->itemKind == HartCommandData::ParameterItem && item->parameter &&
                    item->parameter->isMeasured())
                    item->parameter->readState = HParameter::StateFailed;
            }
        }
    }
    if (changed)
        emit signalDevicePresenceChanged();
    if (!m_devices.isEmpty())
        emit signalUpdateParameterState();
}

void HartHandler::identifyIfDue()
{
    if (m_identifyDue && !m_lineDown)
        identifyDevices();
}

void HartHandler::identifyDevices()
{
    m_identifyDue = false;
    // One line per device that is not there says it; the attempts of the probe need none.
    const bool failureLogging = m_failureLogging;
    m_failureLogging = false;
    bool changed = false;
    // Only the worker changes the list, so it is read here without the lock.
    for (HartDevice *device : qAsConst(m_devices)) {
        const HartIdentity known = device->identity();
        const int address = known.pollingAddress;
        // A probe of its own, so that the device's state and messages stay as they are; it has
        // the device's identity for the preambles, and a reply replaces it.
        HartDevice probe;
        probe.setIdentity(known);
        probe.protocol->addressMode = HartProtocol::ShortAddress;
        HartCommand command0(0);
        const bool answered = exchange(&command0, &probe);
        // Nothing is known of a device the line or the user cut short: asked again next time.
        if (m_lineDown || m_interrupted) {
            m_identifyDue = !m_lineDown;
            break;
        }
        const HartIdentity found = probe.identity();
        HartDevice::Presence presence = HartDevice::Presence::Present;
        if (!answered)
            presence = HartDevice::Presence::Gone;
        else if (!sameDevice(found, known))
            presence = HartDevice::Presence::Replaced;
        if (!setPresence(*device, presence))
            continue;
        changed = true;
        if (presence == HartDevice::Presence::Gone)
            logError(QStringLiteral("Устройство «%1» (%2) не отвечает по адресу %3")
                         .arg(device->modelName, known.deviceIdText())
                         .arg(address),
                     m_portIndex, address);
        else if (presence == HartDevice::Presence::Replaced)
            logError(QStringLiteral("По адресу %1 отвечает другое устройство: 0x%2 0x%3 (%4), а не «%5» (%6)")
                         .arg(address)
                         .arg(hexCode(found.manufacturerId()), hexCode(found.expandedDeviceType()),
                              found.deviceIdText(), device->modelName, known.deviceIdText()),
                     m_portIndex, address);
    }
    m_failureLogging = failureLogging;
    if (changed) {
        emit signalDevicePresenceChanged();
        emit signalUpdateParameterState();
    }
}

bool HartHandler::executeCommand(HartDevice *device, HartCommand *command, int *progress, int progressEnd)
{
    if (!command || !device)
        return false;
    int local = 0;
    if (!progress)
        progress = &local;
    setProgressRange(*progress, progressEnd);
    const bool result = exchange(command, device);
    delay(device->interCommandDelay);
    if (m_interrupted)
        return false;
    // An end of -1 keeps the bar where it was.
    if (progressEnd >= 0)
        *progress = progressEnd;
    emit signalProgressChanged(*progress);
    return result;
}

bool HartHandler::restoreCommand(HartDevice *device, HartCommand *command)
{
    if (!command || !device)
        return false;
    const bool result = exchange(command, device, InterruptMode::Ignore);
    wait(device->interCommandDelay, InterruptMode::Ignore);
    return result;
}

void HartHandler::onInterrupt()
{
    m_interrupted = true;
    QMutexLocker locker(&m_wakeMutex);
    m_wake.wakeAll();
}

bool HartHandler::delay(qint64 ms)
{
    const QDeadlineTimer deadline(ms, Qt::PreciseTimer);
    QMutexLocker locker(&m_wakeMutex);
    for (;;) {
        // The time is looked at before the flag: a wait of 0 ms is over even while interrupted.
        if (deadline.hasExpired())
            return true;
        if (m_interrupted)
            return false;
        m_wake.wait(&m_wakeMutex, deadline);
    }
}

bool HartHandler::delayWithProgress(qint64 ms, int *progress, int progressEnd)
{
    int local = 0;
    if (!progress)
        progress = &local;
    QElapsedTimer timer;
    timer.start();
    setProgressRange(*progress, progressEnd);
    for (;;) {
        const qint64 elapsed = timer.elapsed();
        if (elapsed >= ms) {
            if (progressEnd >= 0) {
                *progress = progressEnd;
                if (m_progress != progressEnd) {
                    m_progress = progressEnd;
                    emit signalProgressChanged(progressEnd);
                }
            }
            return true;
        }
        if (m_interrupted)
            return false;
        {
            QMutexLocker locker(&m_wakeMutex);
            if (!m_interrupted)
                m_wake.wait(&m_wakeMutex,
                            QDeadlineTimer(qMin<qint64>(progressStepMs, ms - elapsed), Qt::PreciseTimer));
        }
        onUartProgressUpdate(int(qMin<qint64>(100, timer.elapsed() * 100 / ms)));
    }
}

bool HartHandler::runCommandList(HartDevice *device, const HartTask *task,
                                 const QList<HartCommand *> &commands, bool readBacks)
{
    if (commands.isEmpty() || !device)
        return false;
    // A basis goes before what hangs on it, so that a refused one holds the others back.
    const QList<HartCommand *> ordered = device->inDependencyOrder(commands);
    const int n = ordered.size();
    bool result = true;
    // What the writes the device took may have moved on it (a device keeping its range in the PV's
    // unit moves the range with a PV unit it takes): a later write carries them only as read again.
    QList<HParameter *> moved;
    for (int i = 0; i < n; ++i) {
        HartCommand *command = ordered[i];
        const int start = 100 * i / n;
        int mid = (100 * i + 70) / n;
        const int end = (100 * i + 100) / n;
        setProgressRange(start, mid);
        if (command->kind == HartCommand::Write && !refreshMoved(device, *command, moved, start)) {
            result = false;
            continue;
        }
        bool done = exchange(command, device);
        // A write the firmware lacks wrote nothing, though the exchange itself went well.
        if (command->kind == HartCommand::Write && command->isUnsupported())
            done = false;
        if (done && command->kind == HartCommand::Write) {
            std::lock_guard<std::mutex> values(device->valueMutex);
            for (const HParameter *written : requestParameters(*command)) {
                for (const HartEnsureEntry *entry : device->ensureReadOnWriteEntries) {
                    if (entry->parameter == written)
                        moved += entry->parameters;
                }
            }
        }
        if (!done && !(readBacks && command->kind == HartCommand::Read))
            result = false;
        delayWithProgress(device->interCommandDelay, &mid, end);
        if (m_interrupted || (task && task->interrupted))
            return false;
    }
    return result;
}

bool HartHandler::refreshMoved(HartDevice *device, HartCommand &write, QList<HParameter *> &moved, int progress)
{
    // Another device answers at the address: the write goes nowhere (exchange says why), and a
    // read would bring that one's values.
    if (device->presence.load() == HartDevice::Presence::Replaced)
        return true;
    // The user's own edits go as typed; the device's values go as it holds them now. One not
    // known (never read, or forgotten after a procedure that may have changed it) is read first
    // where the device tells it: what the program holds for it is nobody's choice.
    QList<HParameter *> stale;
    bool afterWrite = false;
    {
        std::lock_guard<std::mutex> values(device->valueMutex);
        for (HParameter *parameter : requestParameters(write)) {
            if (!parameter || parameter->isChanged())
                continue;
            // A read the device answered 64 since (a firmware that lacks it now) tells nothing:
            // the value stays unknown all the same.
            const bool unknown =
                !parameter->isInitialized() &&
                std::any_of(device->commands.cbegin(), device->commands.cend(), [parameter](const HartCommand *read) {
                    return read->kind == HartCommand::Read && read->hasResponseParameter({parameter});
                });
            if (moved.contains(parameter) || unknown)
                stale.append(parameter);
            afterWrite = afterWrite || moved.contains(parameter);
        }
    }
    if (stale.isEmpty())
        return true;
    for (HParameter *parameter : qAsConst(stale))
        moved.removeAll(parameter);
    const QList<HartCommand *> reads = readCommandsCarrying(*device, stale);
    bool read = !reads.isEmpty();
    for (HartCommand *command : reads) {
        read = exchange(command, device) && read;
        if (m_interrupted)
            return false;
        delayWithProgress(device->interCommandDelay, &progress, progress);
    }
    // A reply that carried no values (a read the firmware lacks, 64) reads nothing.
    if (read) {
        std::lock_guard<std::mutex> values(device->valueMutex);
        read = std::all_of(stale.cbegin(), stale.cend(),
                           [](const HParameter *parameter) { return parameter->readState == HParameter::StateRead; });
    }
    if (read)
        return true;
    // Sent with what the device held before, the write would take it back there.
    QStringList names;
    for (const HParameter *parameter : qAsConst(stale))
        names << HartPortActions::valueName(parameter);
    write.setMessage(QStringLiteral("Команда %1 не отправлена: %2не считано «%3»; изменения остаются незаписанными")
                         .arg(write.number)
                         .arg(afterWrite ? QStringLiteral("после предыдущей записи ") : QString())
                         .arg(names.join(QStringLiteral("», «"))));
    if (m_loggingEnabled)
        logError(write.message, m_portIndex, device->pollingAddress());
    emit hartCommandHandled(write.number, false);
    emit signalUpdateParameterState();
    return false;
}

void HartHandler::discardDevices()
{
    QList<QSharedPointer<HartTask>> dropped;
    QList<HartDevice *> gone;
    {
        // Under both locks, so a task registered for an old device is either taken here or finds
        // its device gone and is refused; none can be left queued for a deleted device.
        QMutexLocker execution(&m_executionMutex);
        QMutexLocker devices(&m_devicesMutex);
        QMutexLocker queue(&m_queueMutex);
        dropped.swap(m_taskQueue);
        gone.swap(m_devices);
    }
    m_identifyDue = false;
    // Only once no device is listed: a page opened for one of them (under the list lock) has
    // registered for this notice by now, and none can be opened after it. Receivers stop using the
    // devices and cancel their tasks in this thread; none of our locks may be held, since they
    // take the task handler's.
    emit signalDestroyDeviceAction();
    qDeleteAll(gone);
    for (const QSharedPointer<HartTask> &task : qAsConst(dropped))
        task->interrupted = true;
    // Tasks registered after the task list was cleared must not stay registered either.
    if (HartTaskHandler *tasks = HartTaskHandler::instance())
        tasks->dropTasks(dropped);
    emit signalDeviceListUpdate();
}

bool HartHandler::search(const HartSearchOptions &options)
{
    const int limit = qBound(0, options.addressLimit, 63);
    const bool singleDevice = options.singleDevice;

    {
        QMutexLocker execution(&m_executionMutex);
        QMutexLocker queue(&m_queueMutex);
        for (const QSharedPointer<HartTask> &task : qAsConst(m_taskQueue))
            task->interrupted = true;
    }
    if (HartTaskHandler *tasks = HartTaskHandler::instance())
        tasks->clearTasks();
    discardDevices();

    m_failureLogging = false;
    m_searching = true;
    m_uart->setAttempts(searchAttempts);
    HartDevice probe;
    probe.protocol->addressMode = HartProtocol::ShortAddress;
    HartCommand command0(0);

    QList<HartDevice *> found;
    const int n = limit + 1;
    for (int address = 0; address <= limit; ++address) {
        setProgressRange(100 * address / n, (100 * address + 100) / n);
        probe.setPollingAddress(quint8(address));
        if (!exchange(&command0, &probe)) {
            delay(silentAddressWaitMs);
            continue;
        }
        logDetail(QStringLiteral("Найдено устройство: 0x%1 0x%2")
                      .arg(hexCode(probe.manufacturerId()), hexCode(probe.expandedDeviceType())),
                  m_portIndex, address);
        HartDevice *device = HartDeviceBuilder::createForDevice(probe);
        if (!device)
            continue;
        device->handler = this;
        device->copyIdentity(probe);
        device->protocol->verbose = m_exchangeLogging;
        device->build();
        found.append(device);
        delay(device->interCommandDelay);
        {
            QMutexLocker locker(&m_devicesMutex);
            m_devices = found;
        }
        emit signalDeviceListUpdate();
        if (singleDevice)
            break;
    }

    m_searching = false;
    m_uart->setAttempts(1);
    m_failureLogging = true;
    m_serviceIndex = 0;
    setProgressRange(100, 100);
    return !found.isEmpty();
}

bool HartHandler::serviceStep()
{
    identifyIfDue();
    HartDevice *device = nullptr;
    {
        QMutexLocker locker(&m_devicesMutex);
        if (!m_devices.isEmpty()) {
            if (m_serviceIndex >= m_devices.size())
                m_serviceIndex = 0;
            device = m_devices.at(m_serviceIndex++);
        }
    }
    if (!device) {
        delay(idleWaitMs);
        return false;
    }

    if (device->fullReadRequested) {
        readAll(device);
        device->fullReadRequested = false;
    } else {
        poll(device);
        QSharedPointer<HartTask> task;
        {
            QMutexLocker locker(&m_queueMutex);
            if (!m_taskQueue.isEmpty() && m_taskQueue.first()->device == device)
                task = m_taskQueue.takeFirst();
        }
        if (task) {
            QMutexLocker locker(&m_executionMutex);
            runTask(device, task.data());
        }
    }
    delay(passWaitMs);
    return true;
}

bool HartHandler::poll(HartDevice *device)
{
    // The gate comes first: a period that elapses while tasks wait or polling is off is used up.
    if (!device || !device->pollDue())
        return false;
    HartCommand *command3 = device->findCommand(3);
    if (!command3 || command3->isUnsupported())
        return false;
    if (queuedTaskCount() != 0)
        return false;
    if (!device->measureEnabled)
        return false;

    m_loggingEnabled = false;
    const bool result = exchange(command3, device);
    delay(device->interCommandDelay);
    // The graph shows a failed poll too (as an error point).
    if (ValueFeed feed = s_valueFeed.load())
        feed(device, m_portIndex, device->pollingAddress());
    m_loggingEnabled = true;
    return result;
}

bool HartHandler::readAll(HartDevice *device)
{
    if (!device)
        return false;
    const bool result = runCommandList(device, nullptr, commandsOfKind(*device, HartCommand::Read));
    if (result)
        device->setMenuInitState(true);
    return result;
}

QList<HartCommand *> HartHandler::commandsOfKind(const HartDevice &device, int kind)
{
    QList<HartCommand *> list;
    for (HartCommand *command : device.commands) {
        if (command->kind == kind && !command->isUnsupported())
            list.append(command);
    }
    return list;
}

QList<HartCommand *> HartHandler::readCommandsCarrying(const HartDevice &device,
                                                       const QList<HParameter *> &parameters)
{
    QList<HartCommand *> list;
    if (parameters.isEmpty())
        return list;
    for (HartCommand *command : device.commands) {
        if (command->kind == HartCommand::Read && !command->isUnsupported() &&
            command->hasResponseParameter(parameters))
            list.append(command);
    }
    return list;
}

QList<HParameter *> HartHandler::requestParameters(const HartCommand &command)
{
    QList<HParameter *> list;
    for (const HartCommandData *item : command.requestItems) {
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
            list.append(item->parameter);
    }
    return list;
}

QStringList HartHandler::lackedEditLines(const HartDevice &device)
{
    QStringList lines;
    for (const HartCommand *command : device.commands) {
        if (command->kind != HartCommand::Write || !command->isUnsupported())
            continue;
        for (HParameter *parameter : requestParameters(*command)) {
            if (!parameter->isChanged() || device.isWrittenByCommand(parameter, true))
                continue;
            const QString text = unwrittenText(*command, true);
            if (!lines.contains(text))
                lines.append(text);
            break;
        }
    }
    return lines;
}

QList<HartCommand *> HartHandler::writeCommandList(const HartDevice &device, bool changedOnly, QStringList *unwritable)
{
    // The user edits these values in the GUI thread.
    std::unique_lock<std::mutex> values(device.valueMutex);
    QList<HartCommand *> list;
    QList<HParameter *> readBack;
    // An edit that only writes the firmware lacks carry stays pending, and the write says so.
    if (unwritable && changedOnly)
        *unwritable += lackedEditLines(device);
    for (HartCommand *command : commandsOfKind(device, HartCommand::Write)) {
        const QList<HParameter *> carried = requestParameters(*command);
        // Every value goes out: one the device never told (a field its revision leaves out) would
        // go as the program's starting value, unless it is the user's edit.
        if (!changedOnly && std::any_of(carried.cbegin(), carried.cend(), [&device](const HParameter *parameter) {
                return !parameter->isChanged() && !parameter->testFlag(HParameter::FlagOverUntold) &&
                       parameter->isInitialized() && !HartPortActions::isToldByDevice(device, parameter);
            }))
            continue;
        // The first parameter that qualifies decides for the whole command.
        for (HParameter *parameter : carried) {
            if (!parameter->isInitialized() || (changedOnly && !parameter->isChanged()))
                continue;
            list.append(command);
            for (const HartEnsureEntry *entry : device.ensureReadOnWriteEntries) {
                if (entry->parameter == parameter)
                    readBack += entry->parameters;
            }
            break;
        }
    }
    values.unlock();
    orderMoversFirst(device, list);
    readBack.removeAll(nullptr);
    list += readCommandsCarrying(device, readBack);
    return list;
}

void HartHandler::orderMoversFirst(const HartDevice &device, QList<HartCommand *> &writes)
{
    // What each write moves on the device (a new PV assignment moves the PV's unit).
    const auto moves = [&device](const HartCommand *mover, const HartCommand *carrier) {
        const QList<HParameter *> carried = requestParameters(*carrier);
        for (HParameter *parameter : requestParameters(*mover)) {
            for (const HartEnsureEntry *entry : device.ensureReadOnWriteEntries) {
                if (entry->parameter != parameter)
                    continue;
                for (HParameter *moved : entry->parameters) {
                    if (moved && carried.contains(moved) && !requestParameters(*mover).contains(moved))
                        return true;
                }
            }
        }
        return false;
    };
    // A write that moves what an earlier one carries goes before it, unless each moves the other's:
    // else the earlier write's value lands where the later one takes it away.
    for (int j = 1; j < writes.size(); ++j) {
        for (int i = 0; i < j; ++i) {
            if (moves(writes[j], writes[i]) && !moves(writes[i], writes[j])) {
                writes.move(j, i);
                break;
            }
        }
    }
}

bool HartHandler::runTask(HartDevice *device, HartTask *task)
{
    if (!device || !task)
        return false;
    const int address = device->pollingAddress();
    task->state = HartTask::Running;
    task->notify();
    logDetail(QStringLiteral("Запуск задачи «%1» устройства...").arg(task->kindName()), m_portIndex, address);

    switch (task->kind) {
    case HartTask::ReadMenu: {
        HartMenu *menu = task->menu;
        if (!menu) {
            logError(QStringLiteral("Ошибка выбора меню!"), m_portIndex, address);
            task->result = HartTask::Failed;
            task->state = HartTask::Finished;
            task->notify();
            return false;
        }
        QList<HParameter *> parameters;
        // Read states change under the device's value lock; the page paints them meanwhile.
        std::unique_lock<std::mutex> values(device->valueMutex);
        for (const HartMenuItem &item : qAsConst(task->menuInitItems)) {
            HParameter *parameter = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (parameter && parameter->readState == HParameter::StateNotRead)
                parameters.append(parameter);
        }
        for (const HartMenuItem &item : qAsConst(task->menuItems)) {
            HParameter *parameter = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (!parameter)
                continue;
            parameters.append(parameter);
            for (const HartEnsureEntry *entry : qAsConst(device->ensureInitEntries)) {
                if (entry->parameter != parameter)
                    continue;
                for (HParameter *other : entry->parameters) {
                    if (other && other->readState == HParameter::StateNotRead)
                        parameters.append(other);
                }
            }
        }
        values.unlock();
        const QList<HartCommand *> commands = readCommandsCarrying(*device, parameters);
        task->setResult(commands.isEmpty() || runCommandList(device, task, commands), this);
        if (task->result == HartTask::Done)
            menu->initState = true;
        break;
    }
    case HartTask::ReadDevice:
        task->setResult(runCommandList(device, task, commandsOfKind(*device, HartCommand::Read)), this);
        if (task->result == HartTask::Done && task->menu)
            task->menu->initState = true;
        break;
    case HartTask::ReadForWrite: {
        QList<HParameter *> unread;
        {
            std::lock_guard<std::mutex> values(device->valueMutex);
            for (HartCommand *command : commandsOfKind(*device, HartCommand::Write)) {
                for (HParameter *parameter : requestParameters(*command)) {
                    // An edit over a value the device has not told since (forgotten after a
                    // restore) hides what the copy must send: that is read too.
                    if (!parameter->isInitialized() ||
                        (parameter->isChanged() && !parameter->testFlag(HParameter::FlagTold)))
                        unread.append(parameter);
                }
            }
        }
        const QList<HartCommand *> commands = readCommandsCarrying(*device, unread);
        task->setResult(commands.isEmpty() || runCommandList(device, task, commands), this);
        break;
    }
    case HartTask::WriteChanged: {
        QStringList unwritable;
        const QList<HartCommand *> commands = writeCommandList(*device, true, &unwritable);
        for (const QString &text : qAsConst(unwritable))
            logError(text, m_portIndex, address);
        if (commands.isEmpty()) {
            if (unwritable.isEmpty()) {
                logError(QStringLiteral("Нет изменённых параметров, запись отменена"), m_portIndex, address);
                task->interrupted = true;
            }
            task->setResult(false, this);
        } else {
            task->setResult(runCommandList(device, task, commands, true) && unwritable.isEmpty(), this);
        }
        const Settings *settings = Settings::instance();
        if (settings && settings->value(idIsReadMenuAfterWrite).toBool())
            device->setMenuInitState(false);
        break;
    }
    case HartTask::WriteAll:
        task->setResult(runCommandList(device, task, writeCommandList(*device, false), true), this);
        break;
    case HartTask::RunAction: {
        if (task->actionIndex < 0) {
            logError(QStringLiteral("Ошибка выбора дейтсвия!"), m_portIndex, address);
            task->result = HartTask::Failed;
            task->state = HartTask::Finished;
            task->notify();
            return false;
        }
        HartAction *action = nullptr;
        for (HartAction *candidate : qAsConst(device->actions)) {
            if (candidate->index == task->actionIndex) {
                action = candidate;
                break;
            }
        }
        task->setResult(action && runAction(device, action), this);
        break;
    }
    default:
        task->setResult(false, this);
        break;
    }

    finishTask(task, address);
    return true;
}

void HartHandler::noteActionInput(const HartActionInputPtr &input)
{
    if (!input)
        return;
    input->valueMutex = m_procedureDevice ? &m_procedureDevice->valueMutex : nullptr;
    if (m_procedureDevice)
        m_procedureInputs.append(input.toWeakRef());
}

bool HartHandler::runAction(HartDevice *device, HartAction *action)
{
    if (!device || !action)
        return false;
    m_procedureDevice = device;
    m_restoreFailed = false;
    bool ok = true;
    {
        // The user's edits stay the user's: the procedure works on the device's values.
        const HartDevice::PendingEdits edits(*device, *action);
        ok = !action->function || action->function(*action);
    }
    // The holds of the procedure have run their ways back by now.
    if (m_restoreFailed)
        ok = false;
    m_restoreFailed = false;
    endActionInputs();
    m_procedureDevice = nullptr;
    return ok;
}

void HartHandler::endActionInputs()
{
    const QList<QWeakPointer<HartActionInput>> inputs = std::move(m_procedureInputs);
    m_procedureInputs.clear();
    for (const QWeakPointer<HartActionInput> &weak : inputs) {
        if (const HartActionInputPtr input = weak.toStrongRef()) {
            input->closeWindow(this);
            input->releaseValues();
        }
    }
}

void HartHandler::finishTask(HartTask *task, int address)
{
    const QString name = task->kindName();
    switch (task->result) {
    case HartTask::Done:
        // Writes and procedures open the log window; reads do not.
        logCompleted(task->kind >= HartTask::WriteChanged,
                     QStringLiteral("Выполнение задачи «%1» успешно завершено!").arg(name), m_portIndex,
                     address);
        break;
    case HartTask::Interrupted:
        logInfo(QStringLiteral("Выполнение задачи «%1» прервано!").arg(name), m_portIndex, address);
        break;
    default:
        logError(QStringLiteral("Ошибка выполнения задачи «%1»!").arg(name), m_portIndex, address);
        break;
    }
    setProgressRange(100, 100);
    task->state = HartTask::Finished;
    task->notify();
}

void HartHandler::setActionTarget(const HartActionTargetPtr &target)
{
    std::lock_guard<std::mutex> lock(m_targetMutex);
    m_actionTarget = target;
}

HartActionTargetPtr HartHandler::actionTarget() const
{
    std::lock_guard<std::mutex> lock(m_targetMutex);
    return m_actionTarget;
}

bool HartHandler::writeSelected()
{
    return HartPortActions::writeSelected(*this, actionTarget());
}

bool HartHandler::readAllDevices()
{
    return HartPortActions::readAllDevices(*this);
}

bool HartHandler::rewriteAllDevices()
{
    return HartPortActions::rewriteAllDevices(*this);
}

bool HartHandler::readAndSave()
{
    return HartPortActions::readAndSave(*this, actionTarget());
}

bool HartHandler::readAndLoad()
{
    return HartPortActions::readAndLoad(*this, actionTarget());
}

bool HartHandler::writeSerialNumbers()
{
    return HartPortActions::writeSerialNumbers(*this, m_serialNumberItems.load());
}

bool HartHandler::rewriteAll(HartDevice *device)
{
    return HartPortActions::rewriteAll(*this, device);
}

bool HartHandler::loadDeviceConfiguration(HartDevice *device)
{
    return HartPortActions::loadDeviceConfiguration(*this, device);
}

bool HartHandler::copyParameterValue(HParameter *target, const HParameter *source)
{
    return HartPortActions::copyParameterValue(target, source);
}
