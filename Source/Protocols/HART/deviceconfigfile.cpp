#include "deviceconfigfile.h"

#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartcommanddataparameter.h"
#include "hartdevice.h"
#include "hartensureentry.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "hartrule.h"

#include "configuratorbackenddirect.h"
#include "hparameter.h"
#include "modellog.h"
#include "parameters.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>
#include <QVariant>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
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

// The key under which a file names the one device it was saved from (command 0's device id).
// Files without it come from another device as far as a load is concerned.
const QString deviceIdKey = QStringLiteral("infoCommon.info_serial_number");

// The identity value stored under the key; false when it is missing or no number.
bool readNumber(ConfiguratorBackend &store, const QString &key, qint64 &value)
{
    QString text = missingValue;
    store.loadString(key, text);
    if (text == missingValue)
        return false;
    bool ok = false;
    value = QVariant(text).toLongLong(&ok);
    return ok;
}

qint64 identityValue(const HParameter *parameter)
{
    return HartPortActions::parameterValue(parameter).value.toLongLong();
}

QString shownValue(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    text.replace(QChar(0), QStringLiteral("\\0"));
    return text;
}

bool sameValue(const QVariant &a, const QVariant &b, quint8 type)
{
    if (type == HParameter::TypeDouble || type == HParameter::TypeFloat) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x == y || (std::isnan(x) && std::isnan(y));
    }
    return a == b;
}

QString limitText(double value)
{
    return std::isnan(value) ? QStringLiteral("…") : QString::number(value, 'g', 7);
}

QString unreadableText(const QString &caption)
{
    return QStringLiteral("Файл повреждён: недопустимое значение параметра «%1»").arg(caption);
}

// A file value read as the parameter's type and checked against what the parameter may take.
// Empty `problem` when it may be taken; `unchanged` when it is what the device object holds,
// which is taken whatever the limits say: loading a device's own values back changes nothing.
// A number or a code outside the program's limits or list is no problem: those bound what a user
// types, while a file holds what a device of the type held (another program or wider firmware put
// it there). It is taken as it stands, never as another number, and `outside` says so; the
// device judges it when it is written.
struct FileValue
{
    HartActionTarget::Value value;
    bool unchanged = false;
    QString problem;
    QString outside;
    // A code its parameter's present list lacks; the list the file's own values select decides.
    bool unlisted = false;
};

// A time or date of a file; empty is what the store writes for one never set.
template <typename Parameter, typename Moment, typename Settle>
void readMoment(const Parameter *parameter, const Moment &moment, const QString &text, const QString &caption,
                const Settle &settle, FileValue &result)
{
    if (!text.isEmpty() && !moment.isValid()) {
        result.problem = unreadableText(caption);
        return;
    }
    settle(moment);
    if (!result.unchanged && moment.isValid() &&
        ((parameter->minimum().isValid() && moment < parameter->minimum()) ||
         (parameter->maximum().isValid() && moment > parameter->maximum())))
        result.problem = QStringLiteral("Значение параметра «%1» вне допустимых пределов").arg(caption);
}

FileValue readFileValue(const HParameter *parameter, const QByteArray &bytes)
{
    FileValue result;
    result.value.type = parameter->type();
    const QString caption = parameterCaption(parameter);
    const QString unreadable =
        QStringLiteral("Файл повреждён: недопустимое значение параметра «%1»").arg(caption);
    if (bytes.contains('\0')) {
        result.problem = QStringLiteral("Значение параметра «%1» содержит нулевой байт").arg(caption);
        return result;
    }
    const QString raw = QString::fromUtf8(bytes);
    const QString text = raw.trimmed();
    const QVariant current = HartPortActions::parameterValue(parameter).value;
    const auto settle = [&](const QVariant &value) {
        result.value.value = value;
        result.unchanged = sameValue(value, current, parameter->type());
    };
    bool ok = true;
    switch (parameter->type()) {
    case HParameter::TypeInt: {
        const int number = text.toInt(&ok);
        if (!ok) {
            result.problem = unreadable;
            break;
        }
        settle(number);
        const auto *p = static_cast<const ParameterInt *>(parameter);
        if (!result.unchanged && (number < p->minimum() || number > p->maximum()))
            result.outside = QStringLiteral("Значение параметра «%1» вне пределов от %2 до %3")
                                 .arg(caption)
                                 .arg(p->minimum())
                                 .arg(p->maximum());
        break;
    }
    case HParameter::TypeEnum: {
        const int number = text.toInt(&ok);
        // The store writes a code as its 16-bit pattern.
        if (!ok || number < -32768 || number > 65535) {
            result.problem = unreadable;
            break;
        }
        const qint16 code = qint16(quint16(number));
        settle(int(code));
        const auto *p = static_cast<const ParameterEnum *>(parameter);
        const QList<ListItem> *items = p->items();
        const bool listed = items && std::any_of(items->cbegin(), items->cend(),
                                                 [code](const ListItem &item) { return item.code == code; });
        result.unlisted = !result.unchanged && !listed;
        break;
    }
    case HParameter::TypeDouble:
    case HParameter::TypeFloat: {
        const double number = text.toDouble(&ok);
        if (!ok) {
            result.problem = unreadable;
            break;
        }
        const bool isFloat = parameter->type() == HParameter::TypeFloat;
        settle(isFloat ? QVariant(float(number)) : QVariant(number));
        if (result.unchanged)
            break;
        double minimum = isFloat ? double(static_cast<const ParameterFloat *>(parameter)->minimum)
                                 : static_cast<const ParameterDouble *>(parameter)->minimum();
        double maximum = isFloat ? double(static_cast<const ParameterFloat *>(parameter)->maximum)
                                 : static_cast<const ParameterDouble *>(parameter)->maximum();
        if (!std::isfinite(number) || (isFloat && std::fabs(number) > double(FLT_MAX))) {
            result.problem = unreadable;
            break;
        }
        if ((!std::isnan(minimum) && number < minimum) || (!std::isnan(maximum) && number > maximum))
            result.outside = QStringLiteral("Значение параметра «%1» вне пределов от %2 до %3")
                                 .arg(caption, limitText(minimum), limitText(maximum));
        break;
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        // Blanks at the ends of a text are part of it (a long tag the device pads).
        const QString value = ConfiguratorBackendDirect::textToValue(raw).toString();
        settle(value);
        if (result.unchanged)
            break;
        const auto *p = static_cast<const ParameterString *>(parameter);
        const auto fits = [p](QChar c) {
            if (p->charset == ParameterString::CharsetPackedAscii)
                return HartProtocol::isPackedAscii(c);
            return p->charset != ParameterString::CharsetLatin1 || c.unicode() <= 0xFF;
        };
        if (value.size() > p->maxLength())
            result.problem =
                QStringLiteral("Текст параметра «%1» длиннее %2 знаков").arg(caption).arg(p->maxLength());
        else if (!std::all_of(value.cbegin(), value.cend(), fits))
            result.problem =
                QStringLiteral("Текст параметра «%1» содержит знаки, которых устройство не принимает")
                    .arg(caption);
        break;
    }
    case HParameter::TypeTime:
        readMoment(static_cast<const ParameterTime *>(parameter), QVariant(text).toTime(), text, caption,
                   settle, result);
        break;
    case HParameter::TypeDate:
        readMoment(static_cast<const ParameterDate *>(parameter), QVariant(text).toDate(), text, caption,
                   settle, result);
        break;
    default:
        // No device keeps other kinds of values in a configuration.
        result.problem = unreadable;
        break;
    }
    return result;
}

QString unlistedText(const HParameter *parameter)
{
    return QStringLiteral("Значения параметра «%1» нет в его списке").arg(parameterCaption(parameter));
}

// The store finds a key only at the start of its line with "=" right after it: a line the load
// would pass over without a word (" key = value", or no "=" at all), shown as it stands. Lines of
// keys the device's file does not hold (another version's, a misspelt one) go to unknown.
QStringList unmatchedLines(const ConfiguratorBackendDirect &store, const QList<HParameter *> &all,
                           QStringList &unknown)
{
    QSet<QByteArray> keys{deviceIdKey.toUtf8()};
    for (const HParameter *parameter : all)
        keys.insert(fileKey(parameter).toUtf8());
    QStringList lines;
    for (const QByteArray &line : store.groupLines()) {
        const int separator = line.indexOf('=');
        const QByteArray key = separator < 0 ? line : line.left(separator);
        if (keys.contains(key))
            continue;
        if (separator < 0 ? !line.trimmed().isEmpty() : keys.contains(key.trimmed()))
            lines << QStringLiteral("Строка файла не прочитана: «%1»").arg(shownValue(line));
        else if (separator >= 0)
            unknown << QStringLiteral("«%1»").arg(shownValue(line));
    }
    return lines;
}

// Whether the whole number goes out as itself in every write field that carries the parameter: a
// code or a number cut to its field would reach the device as another.
bool fitsWriteFields(const HartDevice &device, const HParameter *parameter, qint64 number)
{
    for (const HartCommand *command : device.commands) {
        if (command->kind != HartCommand::Write)
            continue;
        for (const HartCommandData *item : command->requestItems) {
            qint64 minimum = 0;
            qint64 maximum = 0;
            if (itemParameter(item) == parameter &&
                HartCommandDataParameter::integerRange(item->wireType, item->bitLength, minimum, maximum) &&
                (number < minimum || number > maximum))
                return false;
        }
    }
    return true;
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
    QStringList unsaved;
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        // The file holds what the device holds; an edit not written yet is no part of it.
        const DeviceValuesOnly held(all);
        for (const HParameter *parameter : held.edited())
            unsaved << QStringLiteral("«%1»").arg(parameterCaption(parameter));
        for (int i = 0; i < all.size(); ++i) {
            // A value the device never told is the program's starting value: no part of the file,
            // which a load then leaves as the device holds it.
            if (i >= 2 && !HartPortActions::isToldByDevice(*device, all[i]))
                continue;
            store.parametr(fileKey(all[i]), all[i]);
            // After the type: which one device of it the file was saved from.
            if (i == 1 && std::none_of(all.cbegin(), all.cend(),
                                       [](const HParameter *p) { return fileKey(p) == deviceIdKey; }))
                store.saveString(deviceIdKey, QString::number(device->deviceId()));
        }
    }
    store.writeGroup();
    if (store.close()) {
        if (!unsaved.isEmpty())
            logError(QStringLiteral("Изменения, не записанные в устройство, в файл не сохранены: %1; "
                                    "файл содержит значения устройства")
                         .arg(unsaved.join(QStringLiteral(", "))));
        return true;
    }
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

    // The file names the type as the device's own parameters do: a HART 5 device tells its maker
    // in another place of command 0 than later revisions, and these hold it wherever it came from.
    qint64 ownType = 0;
    qint64 ownMaker = 0;
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        ownType = identityValue(all[0]);
        ownMaker = identityValue(all[1]);
    }
    qint64 fileType = 0;
    qint64 fileMaker = 0;
    if (!readNumber(store, fileKey(all[0]), fileType) || !readNumber(store, fileKey(all[1]), fileMaker) ||
        fileType != ownType || fileMaker != ownMaker) {
        logError(QStringLiteral("Файл не содержит данные для выбранного устройства!"));
        store.close();
        return false;
    }
    // Every value is read and checked before the first one is taken: a file is loaded whole or
    // not at all.
    QStringList unknown;
    QStringList problems = unmatchedLines(store, all, unknown);
    // Which device the file was saved from decides what it restores: a value there that is no
    // number must not make it another device's.
    bool sameDevice = false;
    QByteArray idBytes;
    if (store.loadBytes(deviceIdKey, idBytes)) {
        bool ok = false;
        const qint64 fileDeviceId = QString::fromUtf8(idBytes).trimmed().toLongLong(&ok);
        sameDevice = ok && fileDeviceId == qint64(device->deviceId());
        if (!ok)
            problems << QStringLiteral("%1: %2=%3").arg(unreadableText(deviceIdKey), deviceIdKey, shownValue(idBytes));
    }

    QList<HParameter *> parameters;
    QVector<HartActionTarget::Value> values;
    // Values taken as they stand though the program's limits or lists lack them.
    QStringList outside;
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        const HParameter *address = HartPortActions::pollingAddressParameter(*device);
        QHash<const HParameter *, FileValue> read;
        for (HParameter *parameter : all.mid(2)) {
            QByteArray bytes;
            // Missing keys leave their parameters as they are.
            if (!store.loadBytes(fileKey(parameter), bytes))
                continue;
            FileValue value = readFileValue(parameter, bytes);
            const bool whole = parameter->type() == HParameter::TypeInt || parameter->type() == HParameter::TypeEnum;
            if (value.problem.isEmpty() && whole && !value.unchanged &&
                !fitsWriteFields(*device, parameter, value.value.value.toLongLong()))
                value.problem = QStringLiteral("Значение параметра «%1» не помещается в поле команды записи")
                                    .arg(parameterCaption(parameter));
            // The polling address bounds where the port finds the device: HART's own limits, no
            // program's.
            if (!value.outside.isEmpty() && parameter == address) {
                value.problem = value.outside;
                value.outside.clear();
            }
            if (!value.outside.isEmpty())
                outside << QStringLiteral("%1: %2=%3").arg(value.outside, fileKey(parameter), shownValue(bytes));
            if (!value.problem.isEmpty())
                problems
                    << QStringLiteral("%1: %2=%3").arg(value.problem, fileKey(parameter), shownValue(bytes));
            read.insert(parameter, value);
            parameters.append(parameter);
            values.append(value.value);
        }
        // Limits that hang on other values (a range inside the sensor limits) are looked at with
        // the values the file brings.
        const HartDevice::ValueOf valueOf = [&read](const HParameter *p) {
            const auto found = read.constFind(p);
            return found != read.constEnd() ? found->value.value.toDouble()
                                            : HartPortActions::parameterValue(p).value.toDouble();
        };
        // A value equal to the device's own goes without a word only where the file selects the same
        // list or bounds as the device's present values: a device's own file may hold a code its list
        // lacks, but the pressure's unit in a file whose PV is the flow is worth the user's notice.
        const HartDevice::ValueOf presentOf = [](const HParameter *p) {
            return HartPortActions::parameterValue(p).value.toDouble();
        };
        const auto codes = [](const QList<ListItem> *items) {
            QVector<qint16> result;
            if (items)
                for (const ListItem &item : *items)
                    result.append(item.code);
            return result;
        };
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            if (!it->problem.isEmpty() || it.key()->type() != HParameter::TypeEnum)
                continue;
            // A list that hangs on another value of the file is the one that value selects.
            bool unlisted = it->unlisted;
            const QList<ListItem> *items = device->valueItems(it.key(), valueOf);
            if (it->unchanged) {
                const QList<ListItem> *present = device->valueItems(it.key(), presentOf);
                if (!present)
                    present = static_cast<const ParameterEnum *>(it.key())->items();
                if (!items || items == present || codes(items) == codes(present))
                    continue;
            }
            if (items) {
                const qint16 code = qint16(it->value.value.toInt());
                unlisted = std::none_of(items->cbegin(), items->cend(),
                                        [code](const ListItem &item) { return item.code == code; });
            }
            if (unlisted) {
                QByteArray bytes;
                store.loadBytes(fileKey(it.key()), bytes);
                outside << QStringLiteral("%1: %2=%3").arg(unlistedText(it.key()), fileKey(it.key()), shownValue(bytes));
            }
        }
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            double minimum = std::numeric_limits<double>::quiet_NaN();
            double maximum = minimum;
            const double number = it->value.value.toDouble();
            if (!it->problem.isEmpty() || !it->outside.isEmpty() ||
                (it.key()->type() != HParameter::TypeFloat && it.key()->type() != HParameter::TypeDouble) ||
                !device->valueBounds(it.key(), valueOf, minimum, maximum))
                continue;
            if (it->unchanged) {
                double presentMinimum = std::numeric_limits<double>::quiet_NaN();
                double presentMaximum = presentMinimum;
                const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
                if (device->valueBounds(it.key(), presentOf, presentMinimum, presentMaximum) &&
                    same(minimum, presentMinimum) && same(maximum, presentMaximum))
                    continue;
            }
            if ((!std::isnan(minimum) && number < minimum) || (!std::isnan(maximum) && number > maximum)) {
                const QString key = fileKey(it.key());
                QByteArray bytes;
                store.loadBytes(key, bytes);
                outside << QStringLiteral("Значение параметра «%1» вне пределов от %2 до %3: %4=%5")
                                .arg(parameterCaption(it.key()), limitText(minimum), limitText(maximum), key,
                                     shownValue(bytes));
            }
        }
    }
    if (!problems.isEmpty()) {
        for (const QString &problem : qAsConst(problems))
            logError(problem);
        store.close();
        return false;
    }

    // A file saved from this very device restores all of it; one from another device of the
    // type carries its settings only, as a write of like devices does.
    const auto takeFileValues = [&] {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        HartPortActions::takeSettings(*device, parameters, values, !sameDevice);
    };
    takeFileValues();
    // The values came in as if the user had typed them: what depends on them follows, under the
    // same locking as an edit on the device page.
    for (HParameter *parameter : qAsConst(all))
        device->runUserChangeRules(parameter);
    // A rule may derive a value that the file holds itself (the loop-current mode from the polling
    // address): the saved value wins over the derived one, and is the user's edit like the rest of
    // the file (the rule's own value may have settled it as the device's) until the device takes it.
    // Inside a procedure (a factory file) the values are the procedure's, no edits.
    takeFileValues();
    {
        std::lock_guard<std::mutex> lock(device->valueMutex);
        if (!device->forcesValues()) {
            for (HParameter *parameter : qAsConst(parameters))
                parameter->markEdited();
        }
    }
    for (const QString &line : qAsConst(outside))
        logInfo(QStringLiteral("%1; взято из файла как есть, устройство примет или отклонит его при записи").arg(line));
    // The rest is taken; a key this version does not write for the device is not, and the user
    // is told which, as the file may come from another version of the program or a hand edit.
    if (!unknown.isEmpty())
        logError(QStringLiteral("Значения файла не взяты: их ключей нет среди параметров, которые устройство "
                                "принимает в этой версии программы (файл другой версии программы или устройства "
                                "без этих команд, или ключ исправлен вручную): %1")
                     .arg(unknown.join(QStringLiteral(", "))));
    store.writeGroup();
    return store.close();
}
