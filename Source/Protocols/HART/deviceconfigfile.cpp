#include "deviceconfigfile.h"

#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartensureentry.h"
#include "hartrule.h"

#include "configuratorbackenddirect.h"
#include "hparameter.h"
#include "modellog.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QTime>
#include <QVariant>
#include <cmath>
#include <mutex>

namespace {

const QString groupName = QStringLiteral("DEVICE");
// A file value can never hold a line end, so this default tells a missing key apart.
const QString missingValue = QStringLiteral("\n");

QString fileKey(const HParameter *parameter)
{
    // Keys are ASCII identifiers; whatever follows a NUL byte is not part of the key.
    return QString::fromLatin1(parameter->key.constData());
}

QString parameterCaption(const HParameter *parameter)
{
    const QString *name = parameter->name();
    return name && !name->isEmpty() ? *name : fileKey(parameter);
}

HParameter *itemParameter(const HartCommandData *item)
{
    return item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
}

void logUnread()
{
    logError(QStringLiteral("Часть параметров устройства не считана!"));
    logError(
        QStringLiteral("Требуется включить опрос устройства, выполнить «Действия» > «Считать все данные»"));
}

// Whether the text of a file value reads as a value of the parameter's type, as the store will
// convert it. Empty dates and times are what the store writes for a value never set, so they pass.
bool isReadableValue(const HParameter *parameter, const QString &text)
{
    const QVariant value(text);
    bool ok = true;
    switch (parameter->type()) {
    case HParameter::TypeInt:
    case HParameter::TypeEnum:
        value.toInt(&ok);
        return ok;
    case HParameter::TypeDouble:
    case HParameter::TypeFloat: {
        const double number = value.toDouble(&ok);
        return ok && std::isfinite(number);
    }
    case HParameter::TypeTime:
        return text.isEmpty() || value.toTime().isValid();
    case HParameter::TypeDate:
        return text.isEmpty() || value.toDate().isValid();
    case HParameter::TypeDateTime:
        return text.isEmpty() || value.toDateTime().isValid();
    default:
        return true;
    }
}

// The identity value stored under the parameter's key; false when it is missing or no number.
bool readIdentity(ConfiguratorBackend &store, const HParameter *parameter, int &value)
{
    QString text = missingValue;
    store.loadString(fileKey(parameter), text);
    if (text == missingValue)
        return false;
    bool ok = false;
    value = QVariant(text).toInt(&ok);
    return ok;
}

} // namespace

bool collectDeviceParameters(HartDevice *device, QList<HParameter *> &all, QList<HParameter *> &unread)
{
    if (!device)
        return false;
    const QList<HParameter *> identity = device->configurationIdentity();
    if (identity.size() != 2 || !identity[0] || !identity[1])
        return false;

    const QSet<const HParameter *> secrets = device->secretParameters();
    // The window may be editing values meanwhile.
    std::lock_guard<std::mutex> lock(device->valueMutex);
    all.append(identity);
    for (const HartCommand *command : qAsConst(device->commands)) {
        // What the device does not implement was never read and cannot be written.
        if (command->kind != HartCommand::Write || command->isUnsupported())
            continue;
        for (const HartCommandData *item : command->requestItems) {
            HParameter *parameter = itemParameter(item);
            if (!parameter || secrets.contains(parameter))
                continue;
            if (!all.contains(parameter))
                all.append(parameter);
            for (const HartEnsureEntry *entry : qAsConst(device->ensureReadOnWriteEntries)) {
                if (entry->parameter == parameter && !parameter->isInitialized() &&
                    !unread.contains(parameter))
                    unread.append(parameter);
            }
        }
    }
    for (HParameter *parameter : qAsConst(all)) {
        if (!parameter->isInitialized() && !unread.contains(parameter))
            unread.append(parameter);
    }
    if (unread.isEmpty())
        return true;

    // Reading all data helps only while some read command can still deliver a value; a value that
    // only a write command carries must not block the file for ever.
    for (const HartCommand *command : qAsConst(device->commands)) {
        if (command->kind != HartCommand::Read)
            continue;
        for (const HartCommandData *item : command->responseItems) {
            const HParameter *parameter = itemParameter(item);
            if (parameter && !item->optional && !parameter->isInitialized() && !secrets.contains(parameter))
                return true;
        }
    }
    unread.clear();
    return true;
}

bool saveDeviceConfigFile(HartDevice *device, const QString &path, QString *error)
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    if (!collectDeviceParameters(device, all, unread))
        return false;
    if (!unread.isEmpty()) {
        logUnread();
        return false;
    }

    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeWrite, path);
    store.readGroup(groupName);
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        for (HParameter *parameter : qAsConst(all))
            store.parametr(fileKey(parameter), parameter);
    }
    store.writeGroup();
    if (store.close())
        return true;
    if (error)
        *error = store.errorString();
    return false;
}

bool loadDeviceConfigFile(HartDevice *device, const QString &path)
{
    QList<HParameter *> all;
    QList<HParameter *> unread;
    if (!collectDeviceParameters(device, all, unread))
        return false;
    if (!unread.isEmpty()) {
        logUnread();
        return false;
    }
    if (all.size() < 2)
        return false;

    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        logError(QStringLiteral("Не удаётся открыть файл %1").arg(path));
        return false;
    }

    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, path);
    store.readGroup(groupName);

    int fileType = 0;
    int fileMaker = 0;
    if (!readIdentity(store, all[0], fileType) || !readIdentity(store, all[1], fileMaker) ||
        fileType != device->expandedDeviceType() || fileMaker != device->manufacturerId()) {
        logError(QStringLiteral("Файл не содержит данные для выбранного устройства!"));
        store.close();
        return false;
    }

    // Every value is checked before the first one is taken, so a damaged file changes nothing.
    for (const HParameter *parameter : qAsConst(all)) {
        QString text = missingValue;
        store.loadString(fileKey(parameter), text);
        if (text != missingValue && !isReadableValue(parameter, text)) {
            logError(QStringLiteral("Файл повреждён: недопустимое значение параметра «%1»")
                         .arg(parameterCaption(parameter)));
            store.close();
            return false;
        }
    }

    const auto takeFileValues = [&] {
        // Missing keys leave their parameters as they are.
        std::lock_guard<std::mutex> lock(device->valueMutex);
        for (HParameter *parameter : qAsConst(all))
            store.parametr(fileKey(parameter), parameter);
    };
    takeFileValues();
    // The values came in as if the user had typed them: what depends on them follows, under the
    // same locking as an edit on the device page.
    for (HParameter *parameter : qAsConst(all))
        device->runUserChangeRules(parameter);
    // A rule may derive a value that the file holds itself (the loop-current mode from the polling
    // address): the saved value wins over the derived one.
    takeFileValues();
    store.writeGroup();
    return store.close();
}
