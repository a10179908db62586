#include "hartportactions.h"

#include "deviceconfigfile.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "configurator.h"
#include "modellog.h"
#include "parameters.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <memory>
#include <mutex>

namespace {

// Unsets the unattended mode of this thread on every way out of a procedure.
struct UnattendedScope
{
    UnattendedScope() { HartActionInput::setUnattended(true); }
    ~UnattendedScope() { HartActionInput::setUnattended(false); }
    UnattendedScope(const UnattendedScope &) = delete;
    UnattendedScope &operator=(const UnattendedScope &) = delete;
};

// Whether a read command of the device brings the value: one that only a write carries was never
// to be read.
bool isReadable(const HartDevice &device, const HParameter *parameter)
{
    const QList<HParameter *> wanted{const_cast<HParameter *>(parameter)};
    for (const HartCommand *command : device.commands) {
        if (command->kind == HartCommand::Read && command->hasResponseParameter(wanted))
            return true;
    }
    return false;
}

// Whether the value may be missing from what the device tells: every read that brings it holds
// it as a field an older revision leaves out, or the device lacks that read altogether.
bool isLacked(const HartDevice &device, const HParameter *parameter)
{
    bool carried = false;
    for (const HartCommand *command : device.commands) {
        if (command->kind != HartCommand::Read)
            continue;
        for (const HartCommandData *item : command->responseItems) {
            if (item->itemKind != HartCommandData::ParameterItem || item->parameter != parameter)
                continue;
            if (!item->optional && !command->isUnsupported())
                return false;
            carried = true;
        }
    }
    return carried;
}

} // namespace

bool HartPortActions::isToldByDevice(const HartDevice &device, const HParameter *parameter)
{
    return parameter && parameter->isInitialized() &&
           (parameter->readState == HParameter::StateRead || parameter->testFlag(HParameter::FlagTold) ||
            !isLacked(device, parameter));
}

QString HartPortActions::valueName(const HParameter *parameter)
{
    const QString *name = parameter->name();
    return name && !name->isEmpty() ? *name : QString::fromLatin1(parameter->key);
}

bool HartPortActions::isUntold(const HartDevice &device, const HParameter *parameter)
{
    return parameter && !isToldByDevice(device, parameter) && isLacked(device, parameter);
}

DeviceValuesOnly::DeviceValuesOnly(const QList<HParameter *> &parameters)
{
    for (HParameter *parameter : parameters) {
        if (!parameter)
            continue;
        // Whatever is not the device's goes aside, an edit or not: the copy or the file gets the
        // device's value either way.
        const bool edit = parameter->isChanged();
        std::any value = parameter->setAside();
        if (value.has_value())
            m_values.append({parameter, std::move(value), edit});
    }
}

DeviceValuesOnly::~DeviceValuesOnly()
{
    // A value set meanwhile (typed while a write ran) is newer than the one set aside.
    for (auto it = m_values.crbegin(); it != m_values.crend(); ++it) {
        if (!it->parameter->differs())
            it->parameter->putBack(it->value, it->edit);
    }
}

QList<HParameter *> DeviceValuesOnly::edited() const
{
    QList<HParameter *> parameters;
    for (const Aside &aside : m_values) {
        if (aside.edit)
            parameters.append(aside.parameter);
    }
    return parameters;
}

QList<HParameter *> HartPortActions::writeRequestParameters(const HartDevice &device)
{
    // A password typed for one device is never handed to another.
    const QSet<const HParameter *> secrets = device.secretParameters();
    QList<HParameter *> parameters;
    for (const HartCommand *command : HartHandler::commandsOfKind(device, HartCommand::Write)) {
        for (const HartCommandData *item : command->requestItems) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter &&
                !secrets.contains(item->parameter))
                parameters.append(item->parameter);
        }
    }
    return parameters;
}

HParameter *HartPortActions::pollingAddressParameter(const HartDevice &device)
{
    // Command 6 writes the polling address as its first value.
    const HartCommand *command = device.findCommand(6);
    if (!command || command->kind != HartCommand::Write)
        return nullptr;
    for (const HartCommandData *item : command->requestItems) {
        if (item->itemKind == HartCommandData::ParameterItem && item->parameter)
            return item->parameter;
    }
    return nullptr;
}

HartDevice *HartPortActions::findDevice(const HartHandler &handler, const HartDeviceKey &key)
{
    const int port = handler.portIndex();
    for (HartDevice *device : handler.devices()) {
        if (key.matches(*device, port))
            return device;
    }
    return nullptr;
}

template <typename Ready> bool HartPortActions::serveUntil(HartHandler &handler, Ready ready)
{
    QElapsedTimer timer;
    timer.start();
    while (!ready()) {
        handler.serviceStep();
        handler.delay(waitStepMs);
        if (timer.elapsed() > selectedReadTimeoutMs || handler.isInterrupted())
            return false;
    }
    return !handler.isInterrupted();
}

bool HartPortActions::publishSelectedSettings(const HartHandler &handler, HartActionTarget &target)
{
    HartDevice *device = findDevice(handler, target.device);
    if (!device) {
        logError(QStringLiteral("Выбранное устройство не найдено"), handler.portIndex(),
                 target.device.pollingAddress);
        target.refuseSettings();
        return false;
    }
    const QList<HParameter *> parameters = writeRequestParameters(*device);
    QVector<HartActionTarget::Value> values;
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        // Like devices take what this one holds; an edit typed here and not written stays here.
        const DeviceValuesOnly held(parameters);
        for (const HParameter *parameter : parameters) {
            if (isToldByDevice(*device, parameter)) {
                values.append(parameterValue(parameter));
            } else if (isLacked(*device, parameter)) {
                // The device does not tell it (an older revision without the long tag or the
                // reply preambles): no value to copy, and like devices keep theirs. What the
                // parameter holds is the program's starting value or a file's.
                HartActionTarget::Value none;
                none.type = parameter->type();
                values.append(none);
            } else {
                break;
            }
        }
    }
    if (values.size() != parameters.size()) {
        target.refuseSettings();
        return false;
    }
    target.publishSettings(values);
    return true;
}

bool HartPortActions::writeSelected(HartHandler &handler, const HartActionTargetPtr &target)
{
    // A port whose worker started after the port model handed out the device has no devices yet:
    // nothing to write here.
    if (!target)
        return handler.devices().isEmpty();
    if (!target->device.isValid())
        return false;
    const int port = handler.portIndex();
    const bool holdsSelected = target->device.portIndex == port;

    // The port model registered a read of the selected device before it asked for this action;
    // every port keeps serving its devices until that read is done, so the port that holds the
    // device runs it.
    const bool read = serveUntil(handler, [] {
        const HartTaskHandler *tasks = HartTaskHandler::instance();
        return !tasks || tasks->hasNoTaskOfKind(HartTask::ReadForWrite);
    });
    if (holdsSelected && (!read || !publishSelectedSettings(handler, *target))) {
        target->refuseSettings();
        return false;
    }
    if (!read)
        return false;
    if (!serveUntil(handler, [&target] {
            return target->settingsState() != HartActionTarget::SettingsState::Pending;
        }))
        return false;
    if (target->settingsState() != HartActionTarget::SettingsState::Ready)
        return false;
    const QVector<HartActionTarget::Value> values = target->settings();

    // A device that does not take the settings is named, and the others are still written; the
    // action fails when any one of them failed.
    bool allWritten = true;
    for (HartDevice *device : handler.devices()) {
        if (!device->measureEnabled)
            continue;
        if (device->manufacturerId() != target->device.manufacturerId) {
            logInfo(QStringLiteral("Пропуск устройства - не соответсвует код производителя"), port, -1);
            continue;
        }
        if (device->expandedDeviceType() != target->device.deviceType) {
            logInfo(QStringLiteral("Пропуск устройства - не соответсвует тип устройства"), port, -1);
            continue;
        }
        if (target->device.matches(*device, port))
            continue;
        const QList<HParameter *> parameters = writeRequestParameters(*device);
        if (parameters.size() != values.size())
            return false;
        // Not registered with the task handler: they run here and now, with their own log entries
        // and signals. First what the device holds now, read before every copy: the write sends
        // every value, so one the copy does not reach (a tag another master changed since the
        // last read) goes out as the device holds it, never as it held it once; and one the
        // device does not take stays an edit over its own value, never over the program's
        // starting value.
        HartTask write(HartTask::WriteAll);
        write.device = device;
        QList<HartCommand *> reads;
        for (HartCommand *command : device->commands) {
            if (command->kind == HartCommand::Read && !command->isUnsupported() &&
                command->hasResponseParameter(parameters))
                reads.append(command);
        }
        bool read = reads.isEmpty();
        if (!read) {
            QMutexLocker lock(&handler.executionMutex());
            read = handler.runCommandList(device, nullptr, reads);
        }
        if (read) {
            // The device's own values (tag, polling address and the like) go out as it holds them:
            // an edit typed there and not written is no part of the copy, and stays pending.
            std::unique_ptr<DeviceValuesOnly> own;
            bool taken = false;
            {
                std::lock_guard<std::mutex> lock(device->valueMutex);
                // So is the device's own edit of a value the copy does not carry (one the source
                // never told): the copy is no write of it.
                QList<HParameter *> aside = device->ownValues();
                for (int i = 0; i < parameters.size(); ++i) {
                    if (!values[i].value.isValid() && parameters[i] && parameters[i]->isChanged() &&
                        !aside.contains(parameters[i]))
                        aside.append(parameters[i]);
                }
                own = std::make_unique<DeviceValuesOnly>(aside);
                taken = takeSettings(*device, parameters, values, true);
                if (!taken) {
                    own.reset();
                } else {
                    // The user's choice for this device: an edit of it until it takes it.
                    for (HParameter *parameter : parameters) {
                        parameter->markEdited();
                        device->takeCopiedChoice(parameter);
                    }
                }
            }
            if (!taken)
                return false;
            {
                QMutexLocker lock(&handler.executionMutex());
                handler.runTask(device, &write);
            }
            std::lock_guard<std::mutex> lock(device->valueMutex);
            own.reset();
        }
        if (write.result == HartTask::Done)
            continue;
        // What the device did not take stays on its page as an edit, not as its value.
        allWritten = false;
        logError(QStringLiteral("Настройки не записаны в устройство «%1» (адрес %2)")
                     .arg(device->modelName)
                     .arg(device->pollingAddress()),
                 port, device->pollingAddress());
        if (handler.isInterrupted())
            break;
    }
    return allWritten;
}

bool HartPortActions::takeSettings(HartDevice &device, const QList<HParameter *> &parameters,
                                   const QVector<HartActionTarget::Value> &values, bool keepOwn)
{
    // Every device keeps its own identity: a copied tag would give two instruments on the plant
    // one name, a copied polling address would put two like devices on one address or move this
    // one away from where the port finds it. The address command also carries settings that are
    // copied, so it is written with the address the device has.
    const QList<HParameter *> own = keepOwn ? device.ownValues() : QList<HParameter *>();
    HParameter *ownAddress = keepOwn ? pollingAddressParameter(device) : nullptr;
    for (int i = 0; i < parameters.size() && i < values.size(); ++i) {
        HartActionTarget::Value value = values[i];
        if (parameters[i] == ownAddress)
            value.value = int(device.pollingAddress());
        else if (own.contains(parameters[i]) || !value.value.isValid())
            continue;
        // A value the device never told stays untold unless the copy or the file makes it an edit:
        // one equal to the program's starting value would go out later as the device's.
        const bool told = isToldByDevice(device, parameters[i]);
        // The number shown for a value the device does not tell is not the device's: the copy's or
        // the file's is an edit also when it is the same number (a procedure's file forces it).
        const bool overUntold = !device.forcesValues() && isUntold(device, parameters[i]);
        const bool initialized = parameters[i]->isInitialized();
        // As the device holds it, also past the limits of what a user may type: a copy or a file
        // never turns a value into another number.
        if (!setParameterValue(parameters[i], value, false))
            return false;
        if (overUntold)
            parameters[i]->markEditedOverUntold();
        else if (!told && device.forcesValues())
            parameters[i]->setFlag(HParameter::FlagOverUntold); // the procedure's file value goes out
        else if (!told && !parameters[i]->differs())
            parameters[i]->setInitialized(initialized);
    }
    return true;
}

bool HartPortActions::readAllDevices(HartHandler &handler)
{
    for (HartDevice *device : handler.devices()) {
        if (device->measureEnabled && !handler.readAll(device))
            return false;
    }
    return true;
}

bool HartPortActions::rewriteAllDevices(HartHandler &handler)
{
    for (HartDevice *device : handler.devices()) {
        if (device->measureEnabled && !rewriteAll(handler, device))
            return false;
    }
    return true;
}

bool HartPortActions::rewriteAll(HartHandler &handler, HartDevice *device)
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    if (!collectDeviceParameters(device, all, unread))
        return false;
    bool ok = true;
    if (!unread.isEmpty()) {
        QList<HartCommand *> reads;
        for (HartCommand *command : HartHandler::commandsOfKind(*device, HartCommand::Read)) {
            if (command->hasResponseParameter(unread))
                reads.append(command);
        }
        if (!reads.isEmpty())
            ok = handler.runCommandList(device, nullptr, reads);
        if (handler.isInterrupted())
            return false;
    }
    // A value that a read should have brought and did not would go out as the program's
    // starting value, which the device never held: its command stays unsent.
    QList<HartCommand *> writes;
    const QList<HartCommand *> writeCommands = HartHandler::commandsOfKind(*device, HartCommand::Write);
    // An edit that only a write the firmware lacks carries is not written, and not taken as done.
    QStringList lacked;
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        lacked = HartHandler::lackedEditLines(*device);
    }
    for (const QString &text : qAsConst(lacked)) {
        ok = false;
        logError(text, handler.portIndex(), device->pollingAddress());
    }
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        const auto named = [](const HParameter *parameter) { return QStringLiteral("«%1»").arg(valueName(parameter)); };
        for (HartCommand *command : writeCommands) {
            QStringList missing;
            QStringList untold;
            for (const HartCommandData *item : command->requestItems) {
                HParameter *parameter = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                if (!parameter || !isReadable(*device, parameter))
                    continue;
                if (!isLacked(*device, parameter)) {
                    if (!parameter->isInitialized())
                        missing << named(parameter);
                } else if (!parameter->isChanged() && !parameter->testFlag(HParameter::FlagOverUntold) &&
                           !isToldByDevice(*device, parameter)) {
                    untold << named(parameter);
                }
            }
            // What the device does not tell cannot be rewritten as it holds it; unsent, it stays
            // as it is, which is what a rewrite would leave. The user's own edit of it still goes.
            if (missing.isEmpty() && !untold.isEmpty()) {
                logInfo(QStringLiteral("Команда %1 не отправлена: устройство не сообщает %2 %3")
                            .arg(command->number)
                            .arg(untold.size() == 1 ? QStringLiteral("значение") : QStringLiteral("значения"))
                            .arg(untold.join(QStringLiteral(", "))),
                        handler.portIndex(), device->pollingAddress());
                continue;
            }
            if (missing.isEmpty()) {
                writes.append(command);
                continue;
            }
            ok = false;
            logError(QStringLiteral("Команда %1 не отправлена: не считаны значения %2")
                         .arg(command->number)
                         .arg(missing.join(QStringLiteral(", "))),
                     handler.portIndex(), device->pollingAddress());
        }
    }
    if (!writes.isEmpty() && !handler.runCommandList(device, nullptr, writes))
        ok = false;
    if (ok)
        device->setMenuInitState(false);
    return ok;
}

bool HartPortActions::readAndTransfer(HartHandler &handler, const HartActionTargetPtr &target, bool save)
{
    if (!target || target->device.portIndex != handler.portIndex())
        return true;
    HartDevice *device = findDevice(handler, target->device);
    if (!device) {
        // The device left the port (a new search); the user must not be told that it was saved.
        logError(QStringLiteral("Выбранное устройство не найдено"), handler.portIndex(),
                 target->device.pollingAddress);
        return false;
    }
    QList<HParameter *> all;
    QList<HParameter *> unread;
    if (!collectDeviceParameters(device, all, unread))
        return false;
    if (!unread.isEmpty() && !handler.readAll(device))
        return false;

    const QString &path = target->filePath;
    QString reason;
    if (save ? saveDeviceConfigFile(device, path, &reason) : loadDeviceConfigFile(device, path)) {
        logSuccess((save ? QStringLiteral("Конфигурация HART-устройства сохранена в файл %1")
                         : QStringLiteral("Конфигурация HART-устройства загружена из файла %1"))
                       .arg(path));
        return true;
    }
    QString text = save
                       ? QStringLiteral("Ошибка сохранения конфигурации HART-устройства в файл %1").arg(path)
                       : QStringLiteral("Ошибка загрузки конфигурации HART-устройства из файла %1").arg(path);
    // As the settings' saves do: the system's reason after the file.
    if (!reason.isEmpty())
        text += QStringLiteral(": ") + reason;
    logError(text);
    return false;
}

bool HartPortActions::readAndSave(HartHandler &handler, const HartActionTargetPtr &target)
{
    return readAndTransfer(handler, target, true);
}

bool HartPortActions::readAndLoad(HartHandler &handler, const HartActionTargetPtr &target)
{
    return readAndTransfer(handler, target, false);
}

QString HartPortActions::factoryConfigPath(quint16 manufacturerId, quint16 deviceType)
{
    const Configurator *configurator = Configurator::instance();
    if (!configurator)
        return QString();
    return configurator->devicePath(manufacturerId, deviceType) + QLatin1String("def") +
           Configurator::deviceConfigSuffix();
}

bool HartPortActions::loadDeviceConfiguration(HartHandler &handler, HartDevice *device)
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    if (!collectDeviceParameters(device, all, unread))
        return false;
    if (!unread.isEmpty() && !handler.readAll(device))
        return false;

    const QString path = factoryConfigPath(device->manufacturerId(), device->expandedDeviceType());
    if (!loadDeviceConfigFile(device, path)) {
        logError(QStringLiteral("Ошибка загрузки конфигурации HART-устройства из файла %1").arg(path));
        return false;
    }
    logDetail(QStringLiteral("Конфигурация HART-устройства загружена из файла %1").arg(path));
    return rewriteAll(handler, device);
}

bool HartPortActions::writeSerialNumbers(HartHandler &handler, const QList<HartDeviceSpecItem *> *items)
{
    if (!items)
        return false;
    const int port = handler.portIndex();
    // A device that cannot take a number, or does not take it, is named with the reason; the
    // others still get theirs, and the action reports the failure.
    bool allWritten = true;
    QStringList taken;
    QStringList refused;
    const auto named = [](const HartDevice &device, int number) {
        return QStringLiteral("«%1» (адрес %2) - %3").arg(device.modelName).arg(device.pollingAddress()).arg(number);
    };
    for (HartDevice *device : handler.devices()) {
        HartAction *action = device->serialNumberAction;
        HParameter *number = device->serialNumberParameter;
        const HartDeviceSpecItem *entry = nullptr;
        for (const HartDeviceSpecItem *item : *items) {
            if (item && item->owner.matches(*device, port)) {
                entry = item;
                break;
            }
        }
        QString reason;
        if (!action || !number || number->type() != HParameter::TypeInt)
            reason = QStringLiteral("модель не поддерживает запись заводского номера");
        else if (!entry)
            reason = QStringLiteral("его нет в списке заводских номеров");
        if (!reason.isEmpty()) {
            logError(QStringLiteral("Устройство «%1» пропущено: %2").arg(device->modelName, reason), port,
                     device->pollingAddress());
            allWritten = false;
            continue;
        }
        const int chosen = entry->value->value();
        auto *serial = static_cast<ParameterInt *>(number);
        std::any userEdit;
        {
            std::lock_guard<std::mutex> lock(device->valueMutex);
            // The number is the procedure's input, as if typed into its window: it goes out, and
            // becomes the device's only once the device has taken it.
            userEdit = serial->setEditAside();
            serial->setValue(chosen);
        }
        const bool givenAlready = action->givenInputs.contains(number);
        if (!givenAlready)
            action->givenInputs.append(number);
        bool ok = true;
        if (action->function) {
            const UnattendedScope unattended;
            ok = handler.runAction(device, action);
        }
        if (!givenAlready)
            action->givenInputs.removeAll(number);
        {
            std::lock_guard<std::mutex> lock(device->valueMutex);
            if (ok)
                serial->commit();
            else
                serial->revert();
            serial->putEditBack(userEdit);
        }
        if (ok) {
            taken << named(*device, chosen);
            continue;
        }
        allWritten = false;
        refused << named(*device, chosen);
        logError(QStringLiteral("Заводской номер %1 не записан в устройство «%2»").arg(chosen).arg(device->modelName),
                 port, device->pollingAddress());
        if (handler.isInterrupted())
            break;
    }
    if (!taken.isEmpty())
        logSuccess(QStringLiteral("Заводские номера приняты: %1").arg(taken.join(QStringLiteral("; "))), port);
    if (!refused.isEmpty())
        logError(QStringLiteral("Заводские номера не приняты: %1").arg(refused.join(QStringLiteral("; "))), port);
    return allWritten;
}

HartActionTarget::Value HartPortActions::parameterValue(const HParameter *source)
{
    HartActionTarget::Value value;
    value.type = source->type();
    if (value.type <= HParameter::TypeDate)
        value.value = source->currentValue();
    return value;
}

bool HartPortActions::setParameterValue(HParameter *target, const HartActionTarget::Value &value, bool clamped)
{
    if (!target || target->type() != value.type || value.type > HParameter::TypeDate)
        return false;
    target->setCurrentValue(value.value, clamped);
    target->setInitialized(true);
    return true;
}

bool HartPortActions::copyParameterValue(HParameter *target, const HParameter *source)
{
    return source && setParameterValue(target, parameterValue(source));
}
