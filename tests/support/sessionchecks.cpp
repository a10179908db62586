// The checks after every step, each the promise it keeps.
#include "sessionstate.h"
#include "sessionchecks.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "modelline.h"
#include "portrunner.h"
#include "simmodels.h"

#include "appmodelparameters.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hstatusbar.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelmenu.h"
#include "modelports.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "deviceconfigfile.h"
#include "hartaction.h"
#include "hartactiontarget.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartrule.h"
#include "Items/hartcommanddata.h"

#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterdouble.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <QApplication>
#include <algorithm>
#include <QDate>
#include <QPointer>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTime>
#include <atomic>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>

namespace sessions {

void checkLoaded(Session &s, int index, const Values &saved, bool ownKept)
{
    HartDevice *device = s.devices[index];
    const QList<HParameter *> loaded = fileValues(device, ownKept);
    s.line->read<int>(
        [&] {
            for (const HParameter *p : loaded) {
                if (saved.contains(p->key) && !same(ModelLine::valueOf(p), saved[p->key]))
                    s.fail(QStringLiteral("file: %1 loaded as %2, the device it was saved from held %3")
                               .arg(QString::fromLatin1(p->key), text(ModelLine::valueOf(p)),
                                    text(saved[p->key])));
            }
            return 0;
        },
        device);
}

void afterWrite(Session &s)
{
    HartDevice *device = s.devices[0];
    const Shown now = shownOf(device);
    const Values pending = s.edits(0, now.pending);
    Values left;
    // Another edit of the same setting written in the step (a variable's unit under its own number
    // and as TV, the same variable) that the device holds: the user's later choice, not one lost.
    auto otherEditShown = [&s](const QByteArray &key, const QVariant &shown) {
        auto setting = [](const QByteArray &k) {
            int digits = 0;
            while (digits < k.size() && std::isdigit(static_cast<unsigned char>(k[digits])))
                ++digits;
            return digits > 0 ? k.mid(digits) : QByteArray();
        };
        const QByteArray kind = setting(key);
        for (auto other = s.expected[0].cbegin(); other != s.expected[0].cend(); ++other) {
            if (!kind.isEmpty() && other.key() != key && setting(other.key()) == kind && same(other.value(), shown))
                return true;
        }
        return false;
    };
    for (auto it = s.expected[0].cbegin(); it != s.expected[0].cend(); ++it) {
        if (pending.contains(it.key()))
            left.insert(it.key(), it.value());
        else if (now.device.contains(it.key()) && !same(now.device[it.key()], it.value()) &&
                 !(otherEditShown(it.key(), now.device[it.key()]) &&
                   simHolds(s, 0, Values{{it.key(), now.device[it.key()]}}).value(it.key(), 0)))
            s.fail(QStringLiteral("write: %1 = %2 written, the device's value shows %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()), text(now.device[it.key()])));
        else if (!now.device.contains(it.key()))
            s.settledUnread.insert(it.key(), it.value()); // the device's word is looked for in (w)
    }
    s.expected[0] = left;
}

// Values the device changes by itself (the configuration change counter counts every write, a
// variable's value is measured and polled) and
// the program's own display settings that a device only suggests (a variable's precision, which
// the user chooses on the page and no command writes).
bool isVolatile(const QByteArray &key)
{
    return key == "infoCommon.info_config_change" || key.endsWith(".prPresicion") || key.endsWith("varData.prValue");
}

// The values a fresh object of the device's model reads, on a handler of the same line.
Values freshRead(HartHandler &handler, HartDevice *device)
{
    Values read;
    {
        std::unique_ptr<HartDevice> fresh(HartDeviceBuilder::createForDevice(*device));
        if (!fresh)
            return read;
        fresh->handler = &handler;
        fresh->copyIdentity(*device);
        fresh->build();
        fresh->interCommandDelay = device->interCommandDelay;
        handler.readAll(fresh.get());
        read = shownOf(fresh.get()).device;
    }
    return read;
}

// A request that broke (c). `item` is set when the request carried bits equal to the user's
// unwritten edit: a suspicion that a replay decides.
struct OutgoingFault
{
    QString what;
    QByteArray key;
    HartCommandData *item = nullptr;
    QByteArray sent;
    SimRequest request;
};

// A procedure may send a constant of its own that happens to equal the user's edit. The session
// replayed without the step that made the edit tells it from a leak: the same request then carries
// the same bits only when they were never the edit's. Without a replay the suspicion stands,
// except in a window's procedure: one program per process leaves the window no replay, and a
// number typed past its limits meets a procedure's own constant there (20 mA); the line sessions
// replay the same procedures with edits pending.
bool carriesEdit(Session &s, int device, const OutgoingFault &suspect)
{
    const int made = s.editedIn[device].value(suspect.key, -1);
    if (!s.replay)
        return !(s.page && !s.steps.isEmpty() && qstrcmp(kinds[s.steps.last().kind].name, "pageProcedure") == 0);
    if (made < 0 || made >= s.steps.size() - 1)
        return true;
    QList<SessionPlayer::Step> without = s.steps;
    without.removeAt(made);
    // Without the edit the requests may come in another count (a device's silence met elsewhere):
    // the same command carrying the same bits anywhere says the number is the procedure's own.
    for (const SimRequest &request : s.replay(without)) {
        if (request.longFrame == suspect.request.longFrame && request.address == suspect.request.address &&
            request.command == suspect.request.command && fieldBits(request.data, *suspect.item) == suspect.sent)
            return false;
    }
    return true;
}

namespace {

bool addressedTo(const SimulatedDevice &simulated, const SimRequest &request)
{
    return request.longFrame ? simulated.matchesLongAddress(request.address)
                             : (request.address.isEmpty() ? -1 : quint8(request.address[0]) & 0x3F) ==
                                   simulated.pollingAddress;
}

} // namespace

// Addressed to the device as it was when the step began or as it is now.
bool addressedTo(const Session &s, int i, const SimRequest &request)
{
    return addressedTo(s.simBefore[i], request) || addressedTo(s.sim->device(i), request);
}

// The device answered and did what was asked: no error code (warnings still carry data).
bool succeeded(const SimRequest &request)
{
    return request.answered && (request.responseCode == 0 || Failure::isWarning(request.responseCode));
}

namespace {

// Whether the request is this command's: its constant items (a variable's code, a slot) carry
// their bytes. Under the value lock.
bool selects(HartCommand &command, const QByteArray &data)
{
    for (HartCommandData *item : command.requestItems) {
        if (item->itemKind != HartCommandData::ConstantItem || item->wireType == WireNone)
            continue;
        HartRequest own;
        if (item->write(own) && fieldBits(data, *item) != fieldBits(own.bytes, *item))
            return false;
    }
    return true;
}

// The request data of a read command that only constants make (no hook, no value of the
// device's in it); false for another kind of command. Under the value lock.
bool plainReadRequest(HartCommand &command, QByteArray &data)
{
    if (command.kind != HartCommand::Read || command.unsupported || command.requestHook || command.responseHook)
        return false;
    HartRequest request;
    for (HartCommandData *item : command.requestItems) {
        if (item->itemKind != HartCommandData::ConstantItem || !item->write(request))
            return false;
    }
    data = request.bytes;
    return true;
}

// A number as the item carries it in the data (whole bytes only), for values the program's own
// encoding refuses (outside its limits); invalid for other items.
QVariant wireNumber(const QByteArray &data, const HartCommandData &item)
{
    if (item.bitOffset % 8 || item.bitLength % 8 || item.bitLength > 32 || item.bitOffset / 8 + item.bitLength / 8 > data.size())
        return QVariant();
    QByteArray bytes = data.mid(item.bitOffset / 8, item.bitLength / 8);
    if (!item.isBigEndian())
        std::reverse(bytes.begin(), bytes.end());
    quint32 raw = 0;
    for (const char byte : bytes)
        raw = raw << 8 | quint8(byte);
    switch (item.wireType) {
    case WireFloat:
    case WireFloatLsbFirst: {
        if (item.bitLength != 32)
            return QVariant();
        float value;
        std::memcpy(&value, &raw, sizeof value);
        return double(value);
    }
    case WireUnsigned:
    case WireUnsignedLsbFirst:
        return double(raw);
    case WireInteger:
        // Sign-extended when 9 to 16 bits long (as the program reads it), whole at 32.
        return item.bitLength == 16 ? double(qint16(raw)) : item.bitLength == 32 ? double(qint32(raw)) : double(raw);
    default:
        return QVariant();
    }
}

// The data carries that value of the item's parameter. Under the value lock.
bool carries(HartCommandData &item, const QByteArray &data, const QVariant &value)
{
    const QByteArray bits = fieldBits(data, item);
    if (bits.isEmpty())
        return false;
    // The program's own encoding may refuse or bound a value outside its limits: the number then.
    if (encoded(item, value) == bits)
        return true;
    const QVariant number = wireNumber(data, item);
    return number.isValid() && same(number, value.toDouble());
}

// The data carries the value: the number itself where the item is a whole number of bytes, else
// the program's own encoding of it. Under the value lock.
bool sameOnWire(HartCommandData &item, const QByteArray &data, const QVariant &value)
{
    const QVariant number = wireNumber(data, item);
    bool numeric = false;
    const double wanted = value.toDouble(&numeric);
    if (number.isValid() && numeric)
        return same(number, wanted);
    return encoded(item, value) == fieldBits(data, item);
}

// What the data carries for the item, for a message.
QString carried(HartCommandData &item, const QByteArray &data)
{
    const QVariant number = wireNumber(data, item);
    return number.isValid() ? number.toString() : QStringLiteral("bits ") + QString::fromLatin1(fieldBits(data, item));
}

} // namespace

// The values the simulated device never reports: a read of the model carries the value in its
// reply, and the device's reply ends before it (a HART 5 device's command 0 has no reply
// preambles) or the device lacks that read altogether (a final assembly number without 16); no
// other read of the model may carry it. The number the program shows for such a value is its own
// starting value, not the device's. Under the value lock.
QSet<QByteArray> untoldKeys(Session &s, int i)
{
    HartDevice *device = s.devices[i];
    const QSet<int> lacking = s.sim->device(i).lackingCommands;
    QSet<QByteArray> cut, told;
    for (HartCommand *command : device->commands) {
        if (command->kind != HartCommand::Read)
            continue;
        QByteArray data;
        const bool plain = plainReadRequest(*command, data);
        SimReply reply;
        if (plain)
            reply = s.sim->answer(i, command->number, data);
        // A read the device does not answer as asked now tells nothing either way (an armed
        // fault passes), unless the device has no such command at all.
        const bool known = plain && !reply.silent && (reply.responseCode == 0 || Failure::isWarning(reply.responseCode));
        const bool lacked = lacking.contains(command->number);
        for (HartCommandData *item : command->responseItems) {
            const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
            if (key.isEmpty())
                continue;
            // The polling address the device answers at is its word, whichever read lacks it.
            if ((lacked && key != "infoCommon.device_address") || (known && fieldBits(reply.data, *item).isEmpty()))
                cut.insert(key);
            else
                told.insert(key);
        }
    }
    return cut - told;
}

QMap<QByteArray, int> simHolds(Session &s, int i, const Values &values)
{
    QMap<QByteArray, int> held;
    if (values.isEmpty())
        return held;
    HartDevice *device = s.devices[i];
    std::lock_guard<std::mutex> lock(device->valueMutex);
    for (HartCommand *command : device->commands) {
        QByteArray data;
        if (!plainReadRequest(*command, data))
            continue;
        bool wanted = false;
        for (const HartCommandData *item : command->responseItems)
            wanted = wanted || (item->parameter && values.contains(item->parameter->key));
        if (!wanted)
            continue;
        const SimReply reply = s.sim->answer(i, command->number, data);
        if (reply.silent || (reply.responseCode != 0 && !Failure::isWarning(reply.responseCode)))
            continue;
        for (HartCommandData *item : command->responseItems) {
            const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
            if (key.isEmpty() || !values.contains(key) || fieldBits(reply.data, *item).isEmpty())
                continue;
            const int holds = carries(*item, reply.data, values[key]) ? 1 : 0;
            held[key] = qMax(held.value(key, -1), holds);
        }
    }
    return held;
}

// (o) A value a factory restore changed on the device goes back to a device only as someone chose
// it: a request that carries the number the device held before the restore, to a device that
// held another when the step began, is the program's stale memory unless the user typed that
// number (on the device restored), or the device a copy comes from holds it now. The oracle: the
// simulator's memory before and after the restore, and its record of what went out.
void checkRestored(Session &s, int i, const QList<SimRequest> &requests)
{
    if (s.restoredFrom.isEmpty() || s.procedureStep)
        return;
    HartDevice *device = s.devices[i];
    const QString who = i == 0 ? QStringLiteral("device") : QStringLiteral("like device");
    const QMap<QByteArray, int> sourceHolds = i == 0 ? QMap<QByteArray, int>() : simHolds(s, 0, s.restoredFrom);
    std::lock_guard<std::mutex> lock(device->valueMutex);
    for (const SimRequest &request : requests) {
        if (!addressedTo(s, i, request))
            continue;
        for (HartCommand *command : device->commands) {
            if (command->number != request.command || command->kind == HartCommand::Read ||
                !selects(*command, request.data))
                continue;
            for (HartCommandData *item : command->requestItems) {
                const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
                if (key.isEmpty() || !s.restoredFrom.contains(key) || s.restoredHeld[i].value(key, -1) != 0)
                    continue;
                const QVariant old = s.restoredFrom[key];
                if (!sameOnWire(*item, request.data, old))
                    continue;
                const bool typed = s.before[i].pending.contains(key) && same(s.before[i].pending[key], old);
                const bool copied = i == 1 && sourceHolds.value(key, -1) == 1;
                if (typed || copied)
                    continue;
                s.fail(QStringLiteral("(o) %1: command %2 carried %3 = %4, what the device held before «%5» "
                                      "changed it; nobody chose it since%6")
                           .arg(who)
                           .arg(request.command)
                           .arg(QString::fromLatin1(key), text(old), s.restoredBy,
                                i == 1 ? QStringLiteral(", and the device copied from no longer holds it")
                                       : QString()));
                return;
            }
        }
    }
}

namespace {

// The values some read command of the model tells in its reply.
QSet<QByteArray> readableKeys(const HartDevice &device)
{
    QSet<QByteArray> keys;
    for (const HartCommand *command : device.commands) {
        if (command->kind != HartCommand::Read)
            continue;
        for (const HartCommandData *item : command->responseItems) {
            if (item->parameter && !item->parameter->key.isEmpty())
                keys.insert(item->parameter->key);
        }
    }
    return keys;
}

} // namespace

// (w) Every committed value that changed in the step has the device's word behind it: a success
// reply of the device in this step carried that very value, in a read's reply or in the request
// of a write or procedure command the device took (a warning 8, "set to nearest", takes the reply's
// value only). A value no command carries is derived by the model's read rules: the device must
// have answered in this step. The simulator's record of requests and replies is the oracle.
void checkDeviceWord(Session &s, int i, const Shown &now, const QList<SimRequest> &requests)
{
    HartDevice *device = s.devices[i];
    const QString who = i == 0 ? QStringLiteral("device") : QStringLiteral("like device");
    const SimulatedDevice simulated = s.sim->device(i);
    std::lock_guard<std::mutex> values(device->valueMutex);
    QSet<QByteArray> carriedKeys; // keys some command of the device carries
    for (const HartCommand *command : device->commands) {
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (const HartCommandData *item : *items) {
                if (item->parameter && !item->parameter->key.isEmpty())
                    carriedKeys.insert(item->parameter->key);
            }
        }
    }
    QMap<QByteArray, QList<QPair<HartCommandData *, QByteArray>>> said; // the item and the data carrying it
    bool spoke = false;
    bool hookSpoke = false;
    // Carried by a write the device refused or never answered, with the request's data.
    QMap<QByteArray, QList<QPair<HartCommandData *, QByteArray>>> unconfirmed;
    for (const SimRequest &request : requests) {
        if (addressedTo(s, i, request) && !succeeded(request)) {
            for (HartCommand *command : device->commands) {
                if (command->number != request.command || command->kind == HartCommand::Read)
                    continue;
                for (HartCommandData *item : command->requestItems) {
                    if (item->parameter)
                        unconfirmed[item->parameter->key] << qMakePair(item, request.data);
                }
            }
        }
        if (!addressedTo(s, i, request) || !succeeded(request))
            continue;
        spoke = true;
        for (HartCommand *command : device->commands) {
            if (command->number != request.command || !selects(*command, request.data))
                continue;
            auto take = [&said](HartCommandData *item, const QByteArray &data) {
                if (!item->parameter || item->parameter->key.isEmpty())
                    return;
                if (!fieldBits(data, *item).isEmpty())
                    said[item->parameter->key] << qMakePair(item, data);
            };
            // A reply read by a hook of the model's own (a memory block) carries its values in a
            // layout of its own: known to carry them, not which.
            if (command->responseHook)
                hookSpoke = true;
            for (HartCommandData *item : command->responseItems) {
                if (command->responseHook && item->parameter && !item->parameter->key.isEmpty())
                    said[item->parameter->key] << qMakePair(item, QByteArray());
                else
                    take(item, request.replyData);
            }
            if (command->kind != HartCommand::Read && request.responseCode != 8) {
                for (HartCommandData *item : command->requestItems)
                    take(item, request.data);
            }
        }
    }
    // A procedure window's own input that no page shows is the window's, not a value of the device.
    QSet<QByteArray> shownOnPages;
    for (const HartMenu *menu : allMenus(*device)) {
        for (const HartMenuItem &item : menu->items) {
            if (const HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr)
                shownOnPages.insert(p->key);
        }
    }
    const QMap<QByteArray, HParameter *> all = parametersOf(*device);
    // The data of the step's success exchanges, for values the model's rules derive from them.
    QList<QByteArray> words, writes;
    for (const SimRequest &request : requests) {
        if (addressedTo(s, i, request) && succeeded(request)) {
            words << request.replyData << request.data;
            for (const HartCommand *command : device->commands) {
                if (command->number == request.command && command->kind != HartCommand::Read) {
                    writes << request.data;
                    break;
                }
            }
        }
    }
    auto inData = [](const QList<QByteArray> &words, const QVariant &value) {
        bool numeric = false;
        const double number = value.toDouble(&numeric);
        if (!numeric || value.type() == QVariant::String)
            return false;
        QList<QByteArray> forms;
        if (value.type() == QVariant::Double || value.type() == int(QMetaType::Float)) {
            const float single = float(number);
            quint32 raw;
            std::memcpy(&raw, &single, sizeof raw);
            forms << QByteArray::fromHex(QByteArray::number(raw, 16).rightJustified(8, '0'));
        }
        if (number == std::floor(number) && number >= 0 && number < 16777216.0) {
            const quint32 whole = quint32(number);
            forms << QByteArray(1, char(whole & 0xFF));
            if (whole > 0xFF)
                forms << QByteArray::fromHex(QByteArray::number(whole, 16).rightJustified(whole > 0xFFFF ? 6 : 4, '0'));
        }
        for (const QByteArray &data : words) {
            for (const QByteArray &form : forms) {
                if (!form.isEmpty() && data.contains(form))
                    return true;
            }
        }
        return false;
    };
    // A number in a write the device took, in either byte order (a memory block keeps its own).
    auto inWrite = [&](const QVariant &value) {
        if (inData(writes, value))
            return true;
        QList<QByteArray> reversed;
        for (QByteArray data : writes) {
            std::reverse(data.begin(), data.end());
            reversed << data;
        }
        return inData(reversed, value);
    };
    int unbacked = 0;
    QStringList seen;
    QStringList outside;
    for (auto it = now.device.cbegin(); it != now.device.cend(); ++it) {
        const QByteArray &key = it.key();
        if (isVolatile(key) || (s.before[i].device.contains(key) && same(s.before[i].device[key], it.value())) ||
            (s.forced.contains(key) && !shownOnPages.contains(key)))
            continue;
        // Said for this key: the value must be what the device said. Not said: the value of a
        // model's rule, derived from what the device reported in the step: that number is in one of
        // its success replies (or write requests it took).
        // A write the device did not take carried it: the rule's number still counts, unless it is
        // the number that write carried (the untaken write's value must not become the device's).
        bool untakenNumber = false;
        for (const auto &carry : unconfirmed.value(key))
            untakenNumber = untakenNumber || carries(*carry.first, carry.second, it.value());
        bool backed = (!carriedKeys.contains(key) && spoke) ||
                      (!said.contains(key) && (hookSpoke || (!untakenNumber && inData(words, it.value()))));
        // A state the device reported and then took a write for (a procedure writes what its window
        // chose, through a command of its own): the number is in a write the device took.
        if (!backed && said.contains(key) && !unconfirmed.contains(key) && inData(writes, it.value()))
            backed = true;
        for (const auto &word : said.value(key)) {
            if (!backed && (word.second.isEmpty() || carries(*word.first, word.second, it.value())))
                backed = true;
        }
        if (!backed && qEnvironmentVariableIsSet("SESSIONS_DEBUG")) {
            QStringList words;
            for (const auto &word : said.value(key))
                words << (word.second.isEmpty() ? QStringLiteral("(a hook's)") : carried(*word.first, word.second));
            qInfo("unbacked %s = %s: carried by a command %d, spoke %d, said [%s]", key.constData(),
                  qPrintable(text(it.value())), int(carriedKeys.contains(key)), int(spoke), qPrintable(words.join(QLatin1Char(','))));
            for (const SimRequest &request : requests)
                qInfo("  request %d to %s (mine %d) answered %d code %d data %s reply %s", request.command,
                      request.address.toHex().constData(), int(addressedTo(s, i, request)), int(request.answered),
                      int(request.responseCode), request.data.toHex().constData(), request.replyData.toHex().constData());
        }
        if (!backed && ++unbacked <= 3)
            seen << QStringLiteral("%1 committed as %2 (was %3)")
                        .arg(QString::fromLatin1(key), text(it.value()), text(s.before[i].device.value(key)));
        // A number the program wrote by a procedure's window is within the limits of the value it
        // writes: the page would take no other. A device's own number past them (read before, or
        // never changed here) goes back as it is.
        const HParameter *p = all.value(key);
        if (backed && s.procedureStep && p && shownOnPages.contains(key) && inWrite(it.value()) &&
            (p->type() == HParameter::TypeFloat || p->type() == HParameter::TypeDouble ||
             p->type() == HParameter::TypeInt)) {
            double low = 0, high = 0;
            if (p->type() == HParameter::TypeInt) {
                low = double(static_cast<const ParameterInt *>(p)->minimum());
                // A minimum of 2147483647 means no lower bound.
                if (static_cast<const ParameterInt *>(p)->minimum() == 2147483647)
                    low = -INFINITY;
                high = double(static_cast<const ParameterInt *>(p)->maximum());
            } else {
                numberBounds(p, nullptr, low, high);
            }
            const double number = it.value().toDouble();
            if (number < low || number > high)
                outside << QStringLiteral("%1 committed as %2 (was %3) from a procedure's write, outside its limits %4..%5")
                            .arg(QString::fromLatin1(key), text(it.value()), text(s.before[i].device.value(key)))
                            .arg(low)
                            .arg(high);
        }
    }
    // A value whose exchange failed is shown too, as what the device holds, and a failure changes
    // nothing there: a new number needs the device's word in the step before the failure, or it is
    // what the simulated device holds (a model's rule derived it from what the device told). A
    // value no read tells (a procedure's own field of a command) is no value of the device's.
    const QSet<QByteArray> readable = readableKeys(*device);
    for (const QByteArray &key : now.failed) {
        if (!now.held.contains(key) || !readable.contains(key) || isVolatile(key) || now.device.contains(key) ||
            (s.forced.contains(key) && !shownOnPages.contains(key)))
            continue;
        const QVariant was = s.before[i].held.value(key);
        const QVariant &held = now.held[key];
        if (!was.isValid() || same(was, held))
            continue;
        bool backed = false;
        for (const auto &word : said.value(key))
            backed = backed || word.second.isEmpty() || carries(*word.first, word.second, held);
        bool told = false;
        for (HartCommand *command : device->commands) {
            QByteArray data;
            if (backed || !plainReadRequest(*command, data))
                continue;
            const SimReply reply = s.sim->answer(i, command->number, data);
            if (reply.silent || (reply.responseCode != 0 && !Failure::isWarning(reply.responseCode)))
                continue;
            for (HartCommandData *item : command->responseItems) {
                if (item->parameter && item->parameter->key == key && !fieldBits(reply.data, *item).isEmpty()) {
                    told = true;
                    backed = carries(*item, reply.data, held);
                    break;
                }
            }
        }
        if (!backed && !told) {
            bool untakenNumber = false;
            for (const auto &carry : unconfirmed.value(key))
                untakenNumber = untakenNumber || carries(*carry.first, carry.second, held);
            backed = hookSpoke || (!untakenNumber && inData(words, held));
        }
        if (!backed && ++unbacked <= 3)
            seen << QStringLiteral("%1 held as %2 (was %3) after a failed exchange")
                        .arg(QString::fromLatin1(key), text(held), text(was));
    }
    if (unbacked)
        s.fail(QStringLiteral("(w) %1: %2, and no success reply of the device in this step carried it")
                   .arg(who, seen.join(QStringLiteral("; "))));
    // (l) The window would have let the user type no such number.
    if (!outside.isEmpty())
        s.fail(QStringLiteral("(l) %1: %2").arg(who, outside.join(QStringLiteral("; "))));
    // An edit that is no longer pending, its value unread since: the device took it in this step.
    if (i == 0) {
        for (auto it = s.settledUnread.cbegin(); it != s.settledUnread.cend(); ++it) {
            bool took = false;
            for (const auto &word : said.value(it.key()))
                took = took || word.second.isEmpty() || carries(*word.first, word.second, it.value());
            if (!took)
                s.fail(QStringLiteral("(w) %1: the edit %2 = %3 is no longer pending, and the device never took it")
                           .arg(who, QString::fromLatin1(it.key()), text(it.value())));
        }
        s.settledUnread.clear();
    }
}

// (r) A task reported done has the device's word for each of its writes: the last try of every
// write request to the device in this step had a success reply. A refusal, a silence or a command
// the device lacks (64) ends the task as a failure. The simulator's record is the oracle.
void checkReported(Session &s, int i, bool reported, const QString &task)
{
    if (!reported)
        return;
    HartDevice *device = s.devices[i];
    QSet<int> writes;
    {
        std::lock_guard<std::mutex> values(device->valueMutex);
        for (const HartCommand *command : device->commands) {
            if (command->kind != HartCommand::Read)
                writes.insert(command->number);
        }
    }
    // The last try of each request: a resend after a silence or a busy reply may still succeed.
    QMap<QPair<int, QByteArray>, SimRequest> last;
    for (const SimRequest &request : s.sim->requests()) {
        if (addressedTo(s, i, request) && writes.contains(request.command))
            last.insert(qMakePair(request.command, request.data), request);
    }
    for (const SimRequest &request : qAsConst(last)) {
        if (succeeded(request))
            continue;
        s.fail(QStringLiteral("(r) %1: %2 reported done, and the %3 %4 command %5")
                   .arg(i == 0 ? QStringLiteral("device") : QStringLiteral("like device"), task,
                        i == 0 ? QStringLiteral("device") : QStringLiteral("like device"),
                        request.answered ? QStringLiteral("answered %1 to").arg(request.responseCode)
                                         : QStringLiteral("never answered"))
                   .arg(request.command));
        return;
    }
}

// (m) Where the simulated device keeps a value the program shows as the device's, they agree: each
// read command the program has, as the simulated device would answer it now.
void checkMemory(Session &s, int i, const Shown &now)
{
    HartDevice *device = s.devices[i];
    const QString who = i == 0 ? QStringLiteral("device") : QStringLiteral("like device");
    std::lock_guard<std::mutex> values(device->valueMutex);
    int mismatches = 0;
    QStringList seen;
    if (qEnvironmentVariableIsSet("SESSIONS_DEBUG")) {
        for (const SimRequest &request : s.sim->requests())
            qInfo("  request %d answered %d code %d data %s reply %s", request.command, int(request.answered),
                  int(request.responseCode), request.data.toHex().constData(), request.replyData.toHex().constData());
    }
    for (HartCommand *command : device->commands) {
        QByteArray data;
        if (!plainReadRequest(*command, data))
            continue;
        const SimReply reply = s.sim->answer(i, command->number, data);
        if (reply.silent || (reply.responseCode != 0 && !Failure::isWarning(reply.responseCode)))
            continue;
        for (HartCommandData *item : command->responseItems) {
            const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
            if (key.isEmpty() || !now.device.contains(key) || isVolatile(key))
                continue;
            if (fieldBits(reply.data, *item).isEmpty() || carries(*item, reply.data, now.device[key]))
                continue;
            if (++mismatches <= 3)
                seen << QStringLiteral("%1 shown as the device's %2, command %3 of the simulated device carries %4")
                            .arg(QString::fromLatin1(key), text(now.device[key]))
                            .arg(command->number)
                            .arg(carried(*item, reply.data));
        }
    }
    if (mismatches)
        s.fail(QStringLiteral("(m) %1: %2").arg(who, seen.join(QStringLiteral("; "))));
}

// The one check after every step.
void check(Session &s, const QList<SimRequest> &requests)
{
    for (int i = 0; i < s.count; ++i) {
        HartDevice *device = s.devices[i];
        const QString who = i == 0 ? QStringLiteral("device") : QStringLiteral("like device");
        s.settleHeldEdits(i);
        const Shown now = shownOf(device);
        const Values pending = s.edits(i, now.pending);

        // (b) The pending edits are the user's.
        QSet<QByteArray> keys;
        for (const QByteArray &key : pending.keys() + s.expected[i].keys())
            keys.insert(key);
        for (const QByteArray &key : keys) {
            const QString name = QString::fromLatin1(key);
            // A procedure's own input that the user typed into its window, no value of the device.
            const bool windowInput = s.forced.contains(key) && !now.device.contains(key);
            if (!s.expected[i].contains(key) && windowInput)
                continue;
            if (!s.expected[i].contains(key))
                s.fail(QStringLiteral("(b) %1: %2 = %3 pending, nobody typed it (the device holds %4)")
                           .arg(who, name, text(pending[key]), text(now.device.value(key))));
            else if (!pending.contains(key))
                s.fail(QStringLiteral("(b) %1: the edit %2 = %3 is gone unwritten (shown %4, the device's %5)")
                           .arg(who, name, text(s.expected[i][key]), text(now.device.value(key)),
                                text(now.device.value(key))));
            else if (!same(pending[key], s.expected[i][key]))
                s.fail(QStringLiteral("(b) %1: the edit %2 = %3 now shows %4")
                           .arg(who, name, text(s.expected[i][key]), text(pending[key])));
        }

        // (s) What the page shows is the device's value or the user's edit: a value set under
        // the device's (a list that changed picking an item of its own) is neither.
        for (auto it = now.stray.cbegin(); it != now.stray.cend(); ++it) {
            const QByteArray &key = it.key();
            s.fail(QStringLiteral("(s) %1: %2 shows %3, neither the device's value %4 nor an edit")
                       .arg(who, QString::fromLatin1(key), text(it.value()), text(now.device.value(key))));
            break;
        }

        // (c) What went out.
        const SimulatedDevice simulated = s.sim->device(i);
        const QMap<QByteArray, HParameter *> all = parametersOf(*device);
        QList<OutgoingFault> found;
        {
            std::lock_guard<std::mutex> values(device->valueMutex);
            const QSet<QByteArray> untold = untoldKeys(s, i);
            // The first request of the step whose success reply told each value (a read's reply;
            // one a hook reads, a memory block, tells all its values).
            QMap<QByteArray, int> toldAt;
            // What each read of the step told, in order: a value read again before a write is the
            // device's for it, though the write's failure leaves it unconfirmed after the step.
            QMap<QByteArray, QList<QPair<int, QByteArray>>> toldBits;
            // The values some read of the model tells: the others (a write-only unit that goes
            // along with its value) no reply can tell again after a restore.
            const QSet<QByteArray> readable = readableKeys(*device);
            for (int r = 0; r < requests.size(); ++r) {
                const SimRequest &request = requests[r];
                if (!addressedTo(s, i, request) || !succeeded(request))
                    continue;
                for (HartCommand *command : device->commands) {
                    if (command->number != request.command || command->kind != HartCommand::Read ||
                        !selects(*command, request.data))
                        continue;
                    for (const HartCommandData *item : command->responseItems) {
                        const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
                        if (!key.isEmpty() && !toldAt.contains(key) &&
                            (command->responseHook || !fieldBits(request.replyData, *item).isEmpty()))
                            toldAt.insert(key, r);
                        const QByteArray bits = key.isEmpty() ? QByteArray() : fieldBits(request.replyData, *item);
                        if (!bits.isEmpty())
                            toldBits[key].append(qMakePair(r, bits));
                    }
                }
            }
            {
                for (int r = 0; r < requests.size(); ++r) {
                    const SimRequest &request = requests[r];
                    const bool mine = addressedTo(s, i, request);
                    if (!mine)
                        continue;
                    // Commands that share a number (one per device variable) differ in what
                    // they carry: the request is judged as the one it matches best.
                    QList<OutgoingFault> best;
                    bool judged = false;
                    for (HartCommand *command : device->commands) {
                        if (command->number != request.command || command->kind == HartCommand::Read)
                            continue;
                        QList<OutgoingFault> faults;
                        for (HartCommandData *item : command->requestItems) {
                            HParameter *p = item->parameter;
                            if (!p || p->key.isEmpty() || !all.contains(p->key))
                                continue;
                            const QByteArray sent = fieldBits(request.data, *item);
                            if (sent.isEmpty())
                                continue;
                            const QByteArray key = p->key;
                            // The very number, not the program's encoding of it: a value outside
                            // the program's limits must not go out bounded to them.
                            bool fits = false;
                            QList<QByteArray> allowed;
                            // What the device told before its last restore, not since: the value the
                            // object shows after the step is the device's for this request only when
                            // a reply told it before the request went out (a success write commits
                            // what it carried, whatever that was).
                            const bool stale = readable.contains(key) && s.toldBeforeRestore[i].contains(key) &&
                                               !s.told[i].contains(key) &&
                                               toldAt.value(key, requests.size()) > r;
                            for (const Values *values :
                                 std::initializer_list<const Values *>{&s.before[i].device, &now.device, &s.taken[i], &s.told[i]}) {
                                if (stale && values == &now.device)
                                    continue;
                                if (values->contains(key)) {
                                    allowed << encoded(*item, values->value(key));
                                    fits = fits || sameOnWire(*item, request.data, values->value(key));
                                }
                            }
                            // The last read of the step before this request that told the value.
                            QByteArray readBefore;
                            for (const auto &told : toldBits.value(key)) {
                                if (told.first < r)
                                    readBefore = told.second;
                            }
                            if (readBefore.isEmpty() && !s.told[i].contains(key))
                                readBefore = s.toldWire[i].value(key);
                            if (!readBefore.isEmpty()) {
                                allowed << readBefore;
                                fits = fits || sent == readBefore;
                            }
                            const bool editPending = s.before[i].pending.contains(key);
                            const QByteArray edit =
                                editPending ? encoded(*item, s.before[i].pending[key]) : QByteArray();
                            if (editPending && s.userWrite[i] && !s.copyWrite[i]) {
                                allowed << edit;
                                fits = fits || sent == edit;
                            }
                            // The device's value now is the edit only because this request took
                            // it there, unless a procedure's window showed the value to the user.
                            const bool editSent = editPending && !s.userWrite[i] && sent == edit &&
                                                  !s.forced.contains(key) &&
                                                  !(s.before[i].device.contains(key) &&
                                                    encoded(*item, s.before[i].device[key]) == edit) &&
                                                  !(s.taken[i].contains(key) && encoded(*item, s.taken[i][key]) == edit) &&
                                                  !(s.told[i].contains(key) && encoded(*item, s.told[i][key]) == edit);
                            // A value the device never reports goes out only as someone chose it:
                            // the user's edit in the user's own write (not in a copy, which sets
                            // the like device's edits aside), a number a device took from
                            // a write (the one the copy or the file came from, or this one), or a
                            // procedure's. The number shown for it is none of these.
                            if (untold.contains(key) && !s.procedureStep && !s.forced.contains(key)) {
                                const bool loaded = s.loadedUntold[i].contains(key) &&
                                                    encoded(*item, s.loadedUntold[i][key]) == sent;
                                const bool chosen = (editPending && s.userWrite[i] && !s.copyWrite[i] && sent == edit) ||
                                                    (loaded && s.userWrite[i]) ||
                                                    s.confirmedUntold[i].value(key).contains(sent) ||
                                                    (s.taken[i].contains(key) &&
                                                     s.confirmedUntold[0].value(key).contains(sent));
                                if (!chosen) {
                                    faults << OutgoingFault{QStringLiteral("(c) %1: command %2 carried %3 bits %4, which the "
                                                                           "device never reports and nobody chose")
                                                               .arg(who)
                                                               .arg(request.command)
                                                               .arg(QString::fromLatin1(key), QString::fromLatin1(sent)),
                                                           QByteArray(), nullptr, QByteArray(), SimRequest()};
                                    continue;
                                }
                                // The file's number in the user's write of it: the user chose it,
                                // whether or not the device takes it (refused, it stays an edit).
                                if (loaded && s.userWrite[i] && !editSent)
                                    continue;
                            }
                            if (fits && !editSent)
                                continue;
                            if (editPending && sent == edit)
                                faults << OutgoingFault{QStringLiteral("(c) %1: command %2 carried the user's unwritten edit %3 = %4")
                                                           .arg(who)
                                                           .arg(request.command)
                                                           .arg(QString::fromLatin1(key), text(s.before[i].pending[key])),
                                                       key, item, sent, request};
                            // A value that is none of the device's, a procedure's or the user's own
                            // (in the user's writes) is foreign, whatever it is: also what the device
                            // told before its last restore and not since.
                            else if (s.userWrite[i] || (!s.procedureStep && !s.page && !s.forced.contains(key)))
                                faults << OutgoingFault{QStringLiteral("(c) %1: command %2 carried %3 bits %4, neither the device's "
                                                                       "value %5 (bits %6) nor the user's edit %7%8")
                                                           .arg(who)
                                                           .arg(request.command)
                                                           .arg(QString::fromLatin1(key), QString::fromLatin1(sent),
                                                                text(s.before[i].device.value(key, s.told[i].value(key))),
                                                                QString::fromLatin1(allowed.value(0)),
                                                                text(s.before[i].pending.value(key)),
                                                                s.toldBeforeRestore[i].contains(key) &&
                                                                        encoded(*item, s.toldBeforeRestore[i][key]) == sent
                                                                    ? QStringLiteral(" (what the device told before its "
                                                                                     "restore in step %1, not since)")
                                                                          .arg(s.restoreStep[i])
                                                                    : QString()),
                                                       QByteArray(), nullptr, QByteArray(), SimRequest()};
                        }
                        if (!judged || faults.size() < best.size())
                            best = faults;
                        judged = true;
                    }
                    if (!best.isEmpty())
                        found << best.first();
                }
            }
            for (auto it = toldBits.cbegin(); it != toldBits.cend(); ++it)
                s.toldWire[i].insert(it.key(), it.value().last().second);
        }
        // The checker's account of the numbers a device took for a value it never reports: what a
        // write it answered with success carried.
        {
            std::lock_guard<std::mutex> values(device->valueMutex);
            const QSet<QByteArray> untold = untoldKeys(s, i);
            for (const SimRequest &request : requests) {
                if (!addressedTo(s, i, request) || !succeeded(request) || request.responseCode == 8)
                    continue;
                for (HartCommand *command : device->commands) {
                    if (command->number != request.command || command->kind == HartCommand::Read ||
                        !selects(*command, request.data))
                        continue;
                    for (HartCommandData *item : command->requestItems) {
                        const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
                        const QByteArray sent = key.isEmpty() ? QByteArray() : fieldBits(request.data, *item);
                        if (untold.contains(key) && !sent.isEmpty())
                            s.confirmedUntold[i][key].insert(sent);
                    }
                }
            }
        }
        // Judged out of the value lock: a suspected edit may need a replay.
        for (const OutgoingFault &fault : found) {
            if (s.failure.isEmpty() && (!fault.item || carriesEdit(s, i, fault)))
                s.fail(fault.what);
        }
        // The step that made each pending edit, for a suspicion in a later step.
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            if (!s.before[i].pending.contains(it.key()) || !same(s.before[i].pending[it.key()], it.value()))
                s.editedIn[i][it.key()] = s.steps.size() - 1;
        }

        // The device's restore: a procedure changed values the device had told, and none of its
        // requests carried them (a factory restore, taken whether or not its reply came back). What
        // the device told before it is the device's no longer for (c): a value goes out as the
        // device's only as told again since. The simulator's memory and record are the oracle.
        const bool procedure = s.procedureStep || (s.page && !s.steps.isEmpty() &&
                                                   qstrcmp(kinds[s.steps.last().kind].name, "pageProcedure") == 0);
        if (procedure && !s.told[i].isEmpty()) {
            QSet<QByteArray> written;
            {
                std::lock_guard<std::mutex> values(device->valueMutex);
                for (const SimRequest &request : requests) {
                    if (!addressedTo(s, i, request))
                        continue;
                    for (const HartCommand *command : device->commands) {
                        if (command->number != request.command || command->kind == HartCommand::Read)
                            continue;
                        for (const HartCommandData *item : command->requestItems) {
                            if (item->parameter)
                                written.insert(item->parameter->key);
                        }
                    }
                }
            }
            const QMap<QByteArray, int> holds = simHolds(s, i, s.told[i]);
            // (toldWire is renewed below, after a restore seen here forgets it.)
            QStringList changed;
            for (auto it = holds.cbegin(); it != holds.cend(); ++it) {
                if (it.value() == 0 && s.toldHeld[i].value(it.key(), -1) == 1 && !written.contains(it.key()) &&
                    !isVolatile(it.key()))
                    changed << QString::fromLatin1(it.key());
            }
            if (!changed.isEmpty()) {
                s.toldBeforeRestore[i] = s.told[i];
                s.restoreStep[i] = s.steps.size();
                s.told[i].clear();
                s.toldWire[i].clear();
                if (qEnvironmentVariableIsSet("SESSIONS_DEBUG"))
                    qInfo("%s restored: %s changed untold", qPrintable(who), qPrintable(changed.join(QLatin1Char(' '))));
            }
        }

        // (u) A range hangs on the PV unit written with it: after the device refused the unit (44),
        // no range goes out in another unit than the one the device holds; after it took the unit,
        // none in another unit than the one it took (every simulated device keeps its range in the
        // PV's unit, and nobody edits the range unit: another is a stale one, and it would move the
        // device off the unit the user chose). The simulator's record and memory are the oracle.
        {
            bool unitRefused = false;
            int unitTaken = -1;
            for (const SimRequest &request : requests) {
                if (!addressedTo(s, i, request))
                    continue;
                if (request.command == 44 && !succeeded(request))
                    unitRefused = true;
                else if (request.command == 44) {
                    unitRefused = false;
                    unitTaken = request.data.isEmpty() ? -1 : quint8(request.data[0]);
                }
                if (unitTaken >= 0 && request.command == 35 && succeeded(request) && !request.data.isEmpty() &&
                    quint8(request.data[0]) != unitTaken) {
                    s.fail(QStringLiteral("(u) %1: the device took PV unit %2, then the range went out in unit %3")
                               .arg(who)
                               .arg(unitTaken)
                               .arg(quint8(request.data[0])));
                    break;
                }
                if (request.command == 35 && succeeded(request))
                    unitTaken = -1;
                if (unitRefused && request.command == 35 && succeeded(request) && !request.data.isEmpty() &&
                    quint8(request.data[0]) != simulated.units[0]) {
                    s.fail(QStringLiteral("(u) %1: the unit write refused, the range went out in unit %2, the PV "
                                          "is in unit %3")
                               .arg(who)
                               .arg(quint8(request.data[0]))
                               .arg(simulated.units[0]));
                    break;
                }
            }
        }

        // (f) A write the device refused changed nothing there: a value it carried unchanged that
        // was the device's just before it and no edit (the checker's account and the program's)
        // is still the device's, not failed, unless a later exchange of it in the step failed.
        // The device's just before: the device's and not failed when the step began (a value
        // shown failed then may stay so: the refusal is not what marked it), or since a success
        // reply of this step carried it (a value failed at the start and told again is the
        // device's again); not since an exchange of it went unanswered at its last try or a read
        // of it was refused. The user's own writes (a procedure's commands are its own). The simulator's
        // record of requests and replies is the oracle, not the program's marks.
        if (s.userWrite[i] && !s.procedureStep) {
            QMap<QByteArray, QPair<int, int>> refusedWith; // key: the command and the code refusing it
            QMap<QByteArray, bool> held; // the device's as the step went, where it changed
            std::lock_guard<std::mutex> values(device->valueMutex);
            QList<const SimRequest *> mine;
            for (const SimRequest &request : requests) {
                if (addressedTo(s, i, request))
                    mine << &request;
            }
            for (int r = 0; r < mine.size(); ++r) {
                const SimRequest &request = *mine[r];
                // A try left unanswered and sent again: the last try decides.
                if (!request.answered && r + 1 < mine.size() && mine[r + 1]->command == request.command &&
                    mine[r + 1]->data == request.data)
                    continue;
                const bool success = succeeded(request);
                const bool refused = request.answered && !success;
                for (HartCommand *command : device->commands) {
                    if (command->number != request.command || !selects(*command, request.data))
                        continue;
                    // A refused write's reply carries no data: its request is what the device refused.
                    const bool refusedWrite = refused && command->kind == HartCommand::Write;
                    for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
                        if (refusedWrite && items == &command->responseItems)
                            continue;
                        for (const HartCommandData *item : *items) {
                            const QByteArray key = item->parameter ? item->parameter->key : QByteArray();
                            if (key.isEmpty())
                                continue;
                            refusedWith.remove(key);
                            if (refusedWrite) {
                                if (held.value(key, s.before[i].device.contains(key) && !s.before[i].failed.contains(key)) &&
                                    !s.before[i].pending.contains(key) && !s.expected[i].contains(key) &&
                                    !s.taken[i].contains(key))
                                    refusedWith.insert(key, qMakePair(request.command, int(request.responseCode)));
                            } else if (!success) {
                                held[key] = false;
                            } else if (items == &command->requestItems ||
                                       !fieldBits(request.replyData, *item).isEmpty()) {
                                held[key] = true;
                            }
                        }
                    }
                }
            }
            for (auto it = refusedWith.cbegin(); it != refusedWith.cend(); ++it) {
                const HParameter *p = all.value(it.key());
                if (p && p->readState == HParameter::StateFailed && !p->isChanged()) {
                    s.fail(QStringLiteral("(f) %1: %2 = %3, no edit, the device's %4, went out unchanged in command "
                                          "%5, which the device refused with %6, and shows as failed: the device "
                                          "still holds it")
                               .arg(who, QString::fromLatin1(it.key()), text(ModelLine::valueOf(p, true)),
                                    !held.contains(it.key()) ? QStringLiteral("when the step began")
                                                                          : QStringLiteral("as it told again in the step"))
                               .arg(it.value().first)
                               .arg(it.value().second));
                    break;
                }
            }
        }

        checkRestored(s, i, requests);

        // Through the window, a reply the port read just before the step began may be taken in
        // only after the step's first look.
        checkDeviceWord(s, i, now, s.page ? s.previousTail + requests : requests);
        checkMemory(s, i, now);

        // (a) What the object shows as the device's is what the device holds. The like device
        // changes only by the user's writes into it.
        if (i == 1 && !s.userWrite[1])
            continue;
        const Values fresh = s.freshRead(device);
        int mismatches = 0;
        QStringList seen;
        for (auto it = fresh.cbegin(); it != fresh.cend(); ++it) {
            if (now.device.contains(it.key()) && !isVolatile(it.key()) &&
                !same(now.device[it.key()], it.value()) && ++mismatches <= 4)
                seen << QStringLiteral("%1 shown as the device's %2, the device holds %3")
                            .arg(QString::fromLatin1(it.key()), text(now.device[it.key()]), text(it.value()));
        }
        if (mismatches)
            s.fail(QStringLiteral("(a) %1: %2").arg(who, seen.join(QStringLiteral("; "))));
    }
}

} // namespace sessions
