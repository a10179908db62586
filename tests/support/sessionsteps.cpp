// The steps a user takes on the model line: edit, read a menu or all, "Записать", a file saved and
// loaded, a write into like devices, a procedure while the device does something odd.
#include "sessionstate.h"
#include "sessionchecks.h"
#include "sessionpagesteps.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "modelline.h"
#include "portrunner.h"
#include "simmodels.h"
#include "simbolka.h"
#include "simdualinput.h"
#include "simostraa2.h"
#include "simostrac.h"

#include "appmodelparameters.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hstatusbar.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "parametertime.h"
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
#include <QDate>
#include <QFile>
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
#include <cmath>
#include <cstring>
#include <memory>

namespace sessions {

// The value typed as the page's editor takes it. The checker's own account: the typed value joins
// the user's edits, unless it is what the device holds. A rule of the edited value may make or
// change edits of its own (its targets), never drop another: the check after the step tells that.
void typeEdit(Session &s, HParameter *p, const QVariant &value)
{
    HartDevice *device = s.devices[0];
    // The choices the user typed before (list items), not a rule's: no rule of this edit may
    // overwrite them. A number typed may follow a unit typed after it (the same quantity).
    Values typed;
    const QMap<QByteArray, HParameter *> all = parametersOf(*device);
    for (auto it = s.expected[0].cbegin(); it != s.expected[0].cend(); ++it) {
        const HParameter *typedValue = all.value(it.key());
        if (!s.ruleMade.contains(it.key()) && typedValue && typedValue->type() == HParameter::TypeEnum)
            typed.insert(it.key(), it.value());
    }
    if (!s.line->edit(p, value, device))
        return;
    const Shown now = shownOf(device);
    const Values pending = s.edits(0, now.pending);
    for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
        if (it.key() != p->key && pending.contains(it.key()) && !same(pending[it.key()], it.value()))
            s.fail(QStringLiteral("(b) device: %1 = %2 typed made the edit %3 = %4 the user typed show %5")
                       .arg(QString::fromLatin1(p->key), text(value), QString::fromLatin1(it.key()), text(it.value()),
                            text(pending[it.key()])));
    }
    if (!pending.contains(p->key) && now.device.contains(p->key) && same(now.device[p->key], value))
        s.expected[0].remove(p->key);
    else
        s.expected[0].insert(p->key, value);
    s.ruleMade.remove(p->key);
    if (hasUserRule(*device, p)) {
        for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
            if (!s.before[0].pending.contains(it.key()) || !same(s.before[0].pending[it.key()], it.value())) {
                s.expected[0].insert(it.key(), it.value());
                if (it.key() != p->key)
                    s.ruleMade.insert(it.key());
            }
        }
        // A value a rule made follows the value it was made from: the unit typed back to the
        // device's takes the range unit it brought back with it. Only a rule's own edit may go so.
        for (const QByteArray &key : QSet<QByteArray>(s.ruleMade)) {
            if (!pending.contains(key) && now.device.contains(key) && s.expected[0].contains(key)) {
                s.expected[0].remove(key);
                s.ruleMade.remove(key);
            }
        }
    }
}

void stepEdit(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    const QList<HParameter *> rows = editable(*device, false);
    if (rows.isEmpty())
        return;
    HParameter *p = rows[pick(random, rows.size())];
    const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, device, random); }, device);
    if (!value.isValid())
        return;
    s.notes << QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
    typeEdit(s, p, value);
}

// An edit over the whole range: numbers at and between their limits, long and non-Latin texts,
// dates, times, the polling address (moved off the like device's).
void stepEditWide(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    const QList<HParameter *> rows = editable(*device, false, true);
    if (rows.isEmpty())
        return;
    HParameter *p = rows[pick(random, rows.size())];
    const bool address = p == HartPortActions::pollingAddressParameter(*device);
    const QVariant value = address ? QVariant(2 + pick(random, 14))
                                   : s.line->read<QVariant>([&] { return randomWideValue(p, device, random); }, device);
    if (!value.isValid())
        return;
    s.notes << QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
    typeEdit(s, p, value);
}

void stepReadMenu(Session &s, Random &random)
{
    HartDevice *device = s.devices[chance(random, 80) ? 0 : 1];
    const QList<HartMenu *> menus = allMenus(*device);
    if (menus.isEmpty())
        return;
    HartMenu *menu = menus[pick(random, menus.size())];
    s.notes << QStringLiteral("«%1» of device %2").arg(menu->name).arg(device == s.devices[0] ? 0 : 1);
    s.line->readMenu(menu, device);
}

void stepReadAll(Session &s, Random &random)
{
    s.line->readAll(s.devices[chance(random, 80) ? 0 : 1]);
}

// After the user's own write: the edits written are the device's now, the rest stay pending.
void stepWrite(Session &s, Random &)
{
    s.userWrite[0] = true;
    const bool done = s.line->writeChanged(s.devices[0]);
    checkReported(s, 0, done, QStringLiteral("«Записать»"));
    afterWrite(s);
}

// A copy into the like device (a file's values, another device's settings) is the user's choice
// for it, an edit until the device takes it: what the device refused or never answered stays
// pending, and the write says it failed. A copy left pending by a write that called itself done
// is a fault.
void copyLeftPending(Session &s, bool written)
{
    const Values pending = s.edits(1, shownOf(s.devices[1]).pending);
    // A copy left pending before is gone over by this one.
    for (const QByteArray &key : s.taken[1].keys()) {
        if (!pending.contains(key))
            s.expected[1].remove(key);
    }
    for (auto it = pending.cbegin(); it != pending.cend(); ++it) {
        if (!s.taken[1].contains(it.key()) || !same(s.taken[1][it.key()], it.value()))
            continue;
        if (written)
            s.fail(QStringLiteral("like device: the copy of %1 = %2 is left unwritten, the write said done")
                       .arg(QString::fromLatin1(it.key()), text(it.value())));
        s.expected[1].insert(it.key(), it.value());
    }
}

void saveAndLoad(Session &s, int into)
{
    const QString path = s.dir.filePath(QStringLiteral("session.pelconf"));
    if (!portAction(s, s.devices[0], path, HartPortActions::readAndSave)) {
        s.fail(QStringLiteral("file: the save failed"));
        return;
    }
    Values saved = shownOf(s.devices[0]).device;
    // A value the device told whose last write failed (unanswered) is still the device's as it
    // told it, and the file keeps it, under the user's edit too.
    s.line->read<int>(
        [&] {
            for (const HParameter *p : parametersOf(*s.devices[0])) {
                if (p->readState == HParameter::StateFailed && p->testFlag(HParameter::FlagTold) && !p->isMeasured())
                    saved.insert(p->key, ModelLine::valueOf(p, true));
            }
            return 0;
        },
        s.devices[0]);
    s.line->log.clear();
    if (!portAction(s, s.devices[into], path, HartPortActions::readAndLoad)) {
        s.fail(QStringLiteral("file: the load failed: %1").arg(s.line->log.texts().join(QStringLiteral("; "))));
        return;
    }
    checkLoaded(s, into, saved, into != 0);
    if (into == 0) {
        s.expected[0] = s.edits(0, shownOf(s.devices[0]).pending);
        return;
    }
    // Into the like device, then written as the user does.
    s.userWrite[1] = true;
    s.taken[1] = saved;
    const bool done = s.line->writeChanged(s.devices[1]);
    checkReported(s, 1, done, QStringLiteral("«Записать» of the file loaded"));
    copyLeftPending(s, done);
}

void stepSaveLoad(Session &s, Random &)
{
    saveAndLoad(s, 0);
}

void stepSaveLoadLike(Session &s, Random &)
{
    saveAndLoad(s, 1);
}

// A file saved from a like device that tells what this one never reports (a HART 7 device's reply
// preambles, which a HART 5 device's replies lack), loaded into a device: each such value of the
// file is the user's choice, a pending edit also where it is the very number the program shows,
// and "Записать" sends it. The checker writes the values into the device's own file as such a
// device's file holds them.
void fileUntold(Session &s, int index)
{
    HartDevice *device = s.devices[index];
    Values chosen;
    s.line->read<int>(
        [&] {
            const QMap<QByteArray, HParameter *> all = parametersOf(*device);
            for (const QByteArray &key : untoldKeys(s, index)) {
                const HParameter *p = all.value(key);
                // Hidden too: the page leaves out what the device never tells, a file still holds it.
                if (!p || !p->isWritable() || p->isChanged() ||
                    (p->type() != HParameter::TypeInt && p->type() != HParameter::TypeEnum))
                    continue;
                // The very number shown: the file's choice must not pass for the device's own.
                // Unless the device took that very number in a write it confirmed: then it is the
                // device's, and its own file holds it.
                const QVariant shown = ModelLine::valueOf(p);
                bool taken = false;
                for (HartCommand *command : device->commands) {
                    for (HartCommandData *item : command->requestItems) {
                        if (command->kind != HartCommand::Read && item->parameter == p &&
                            s.confirmedUntold[index].value(key).contains(encoded(*item, shown)))
                            taken = true;
                    }
                }
                if (!taken)
                    chosen.insert(key, shown);
            }
            return 0;
        },
        device);
    if (chosen.isEmpty())
        return;
    const QString path = s.dir.filePath(QStringLiteral("untold.pelconf"));
    if (!portAction(s, device, path, HartPortActions::readAndSave)) {
        s.fail(QStringLiteral("file: the save failed"));
        return;
    }
    // The device's own file: loaded over an edit, it puts back the value the device holds.
    QList<QByteArray> filed;
    for (const HParameter *p : fileValues(device, false))
        filed << p->key;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    file.close();
    const int header = bytes.indexOf('\n') + 1;
    QStringList notes;
    for (auto it = chosen.begin(); it != chosen.end();) {
        if (!bytes.contains("\n" + it.key() + '=')) {
            bytes.insert(header, it.key() + '=' + QByteArray::number(it.value().toInt()) + '\n');
            notes << QStringLiteral("%1 = %2").arg(QString::fromLatin1(it.key()), text(it.value()));
            ++it;
            continue;
        }
        // The device took a number of it in a write: the save holds that as the device's own, and
        // loading it back is no edit. Else the save passed the number shown off as the device's.
        if (!s.confirmedUntold[index].contains(it.key())) {
            s.fail(QStringLiteral("file: the save holds %1 = %2, which the device never reported nor took")
                       .arg(QString::fromLatin1(it.key()), text(it.value())));
            return;
        }
        it = chosen.erase(it);
    }
    if (chosen.isEmpty())
        return;
    if (header <= 0 || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        s.fail(QStringLiteral("file: the file of values the device never reports could not be written"));
        return;
    }
    file.close();
    s.notes << QStringLiteral("a file holding %1 loaded into device %2, then «Записать»")
                   .arg(notes.join(QStringLiteral(", ")))
                   .arg(index);
    s.line->log.clear();
    if (!portAction(s, device, path, HartPortActions::readAndLoad)) {
        s.fail(QStringLiteral("file: the load failed: %1").arg(s.line->log.texts().join(QStringLiteral("; "))));
        return;
    }
    // What the file holds goes over an edit of it.
    for (const QByteArray &key : filed) {
        if (bytes.contains("\n" + key + '=') && !chosen.contains(key))
            s.expected[index].remove(key);
    }
    // (e) The file's value of what the device never tells is an edit: the device's own word is
    // not behind the number shown.
    const Values pending = s.edits(index, shownOf(device).pending);
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        if (!pending.contains(it.key()) || !same(pending[it.key()], it.value()))
            s.fail(QStringLiteral("(e) file: %1 = %2 loaded, which the device never reports, and shows %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()),
                            pending.contains(it.key()) ? QStringLiteral("the edit ") + text(pending[it.key()])
                                                       : QStringLiteral("no edit")));
        s.expected[index].insert(it.key(), it.value());
    }
    s.loadedUntold[index] = chosen;
    s.userWrite[index] = true;
    const bool done = s.line->writeChanged(device);
    checkReported(s, index, done, QStringLiteral("«Записать» of the file loaded"));
    if (index == 0) {
        afterWrite(s);
        return;
    }
    s.taken[1] = chosen;
    copyLeftPending(s, done);
}

void stepFileUntold(Session &s, Random &)
{
    fileUntold(s, 0);
}

// The same into the like device, which lacks every write (64): what the file put there is not the
// device's, and a copy into it later sends none of it unless the copy carries it.
void stepFileUntoldLike(Session &s, Random &)
{
    if (s.count < 2)
        return;
    Failure fault = Failure::code(64, -1);
    fault.writesOnly = true;
    fault.pollingAddress = s.sim->device(1).pollingAddress;
    s.sim->setFailure(fault);
    s.faultSteps = 1;
    fileUntold(s, 1);
    if (s.notes.size() == s.steps.size())
        s.notes.last() += QStringLiteral(", device 1 answers 64 to every write");
}

// «Запись выбранных настроек» from the user's device into the like device; `readFirst`: the user
// reads the source before (else the copy reads what it lacks itself, as the program starts it).
void writeLike(Session &s, bool readFirst)
{
    if (readFirst)
        s.line->readAll(s.devices[0]);
    s.before[0] = shownOf(s.devices[0]);
    s.before[0].pending = s.edits(0, s.before[0].pending);
    s.devices[0]->measureEnabled = true;
    s.devices[1]->measureEnabled = true;
    s.userWrite[1] = true;
    s.copyWrite[1] = true;
    s.taken[1] = s.before[0].device;
    // Which of the source's edits the like device held already, as its memory says: its page may
    // not show them (unread, or forgotten after a restore).
    const QMap<QByteArray, int> likeHeld = simHolds(s, 1, s.before[0].pending);
    // Unread, the copy goes as the program starts it: the source's read for the write first.
    const bool done = readFirst ? portAction(s, s.devices[0], QString(), HartPortActions::writeSelected)
                                : s.line->writeIntoLikeDevices(s.devices[0]);
    // What the copy's own read brought from the source is the source's too.
    if (!readFirst) {
        const Values read = shownOf(s.devices[0]).device;
        for (auto it = read.cbegin(); it != read.cend(); ++it)
            s.taken[1].insert(it.key(), it.value());
    }
    checkReported(s, 1, done, QStringLiteral("«Запись выбранных настроек»"));
    copyLeftPending(s, done);
    // What the like device took is what the source holds, never the source's edit.
    const Shown like = shownOf(s.devices[1]);
    // The source may hold its edit's number by now (a restore moved it there): its memory says.
    const QMap<QByteArray, int> sourceHeld = simHolds(s, 0, s.before[0].pending);
    for (auto it = s.before[0].pending.cbegin(); it != s.before[0].pending.cend(); ++it) {
        const QVariant held = s.before[0].device.value(it.key());
        // A value the like device already held (its own assembly number equal to the edit) went nowhere.
        const bool heldBefore = same(s.before[1].device.value(it.key()), it.value()) || likeHeld.value(it.key()) == 1;
        if (like.device.contains(it.key()) && same(like.device[it.key()], it.value()) && !same(held, it.value()) &&
            !heldBefore && sourceHeld.value(it.key()) != 1)
            s.fail(QStringLiteral("write into like devices: %1 = %2 went over, the source holds %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()), text(held)));
    }
}

void stepWriteLike(Session &s, Random &)
{
    writeLike(s, true);
}

namespace {

// The device's settings as a restore changes them: without the marks of a request taken up and
// not yet done (a delayed response, the first of two steps).
QByteArray settledImage(SimulatedDevice d)
{
    for (const QString &name : d.memory.keys()) {
        if (name.contains(QLatin1String("pending"), Qt::CaseInsensitive) || name.contains(QLatin1String("armed")))
            d.memory.remove(name);
    }
    return d.stateImage();
}

bool isFactoryCopy(const QString &memory)
{
    const QString name = memory.toLower();
    return name.contains(QLatin1String("factory")) && !name.contains(QLatin1String("saves")) &&
           !name.contains(QLatin1String("restores"));
}

// A device that has no factory copy yet gets one, as its own factory save (123) makes it: with the
// device's code, or the one byte the save asks for.
void ensureFactoryCopy(Session &s, int index)
{
    s.sim->updateDevice(index, [](SimulatedDevice &d) {
        for (auto it = d.memory.cbegin(); it != d.memory.cend(); ++it) {
            if (isFactoryCopy(it.key()) && !it.value().isEmpty())
                return;
        }
        const SimHandler save = d.handlers.value(123);
        if (!save)
            return;
        QList<QByteArray> tries{QByteArray()};
        for (auto it = d.memory.cbegin(); it != d.memory.cend(); ++it) {
            if (it.key().endsWith(QLatin1String(".code")) || it.key().endsWith(QLatin1String(".password")))
                tries.prepend(it.value());
        }
        for (int byte = 0; byte < 256; ++byte)
            tries << QByteArray(1, char(byte));
        // An action index before the code.
        for (const QByteArray &code : QList<QByteArray>(tries.mid(0, tries.size() - 257))) {
            for (int byte = 0; byte < 4; ++byte)
                tries << QByteArray(1, char(byte)) + code;
        }
        for (const QByteArray &data : qAsConst(tries)) {
            SimulatedDevice trial = d;
            // A delayed save does the work at its second request.
            for (int n = 0; n < 2; ++n)
                save(trial, data);
            for (auto it = trial.memory.cbegin(); it != trial.memory.cend(); ++it) {
                if (isFactoryCopy(it.key()) && !it.value().isEmpty()) {
                    for (const QString &name : trial.memory.keys()) {
                        if (name.contains(QLatin1String("pending"), Qt::CaseInsensitive))
                            trial.memory.remove(name);
                    }
                    d = trial;
                    return;
                }
            }
        }
    });
}

// The places of the numbers in a copy that read as plain floats (a few significant bits, a
// plausible size) in that byte order, none overlapping.
QList<int> plainFloats(const QByteArray &copy, bool bigEndian)
{
    QList<int> at;
    for (int i = 0; i + 4 <= copy.size();) {
        quint32 raw = 0;
        for (int k = 0; k < 4; ++k)
            raw = raw << 8 | quint8(copy[bigEndian ? i + k : i + 3 - k]);
        float value;
        std::memcpy(&value, &raw, sizeof value);
        if ((raw & 0x1FFF) != 0 || !std::isfinite(value) || std::fabs(value) < 1e-3f || std::fabs(value) > 1e6f) {
            ++i;
            continue;
        }
        at << i;
        i += 4;
    }
    return at;
}

// The device's factory copy comes to differ from its present settings (a factory save of another
// day): every number in it that reads as a plain float grows by a sixteenth, in the byte order
// that finds more of them. Says how many.
int nudgeFactoryCopy(Session &s, int index)
{
    ensureFactoryCopy(s, index);
    int nudged = 0;
    s.sim->updateDevice(index, [&nudged](SimulatedDevice &d) {
        for (auto it = d.memory.begin(); it != d.memory.end(); ++it) {
            if (!isFactoryCopy(it.key()))
                continue;
            QByteArray &copy = it.value();
            const QList<int> big = plainFloats(copy, true), little = plainFloats(copy, false);
            const bool bigEndian = big.size() >= little.size();
            for (const int at : bigEndian ? big : little) {
                quint32 raw = 0;
                for (int k = 0; k < 4; ++k)
                    raw = raw << 8 | quint8(copy[bigEndian ? at + k : at + 3 - k]);
                float value;
                std::memcpy(&value, &raw, sizeof value);
                value *= 1.0625f;
                std::memcpy(&raw, &value, sizeof raw);
                for (int k = 3; k >= 0; --k, raw >>= 8)
                    copy[bigEndian ? at + k : at + 3 - k] = char(raw & 0xFF);
                ++nudged;
            }
        }
    });
    return nudged;
}

// The values a user may type on the page, read or not (after a restore the page shows them unread).
QList<HParameter *> typeable(const HartDevice &device)
{
    const QSet<const HParameter *> secrets = device.secretParameters();
    const HParameter *address = HartPortActions::pollingAddressParameter(device);
    QList<HParameter *> list;
    for (const HartMenu *menu : allMenus(device)) {
        for (const HartMenuItem &item : menu->items) {
            HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (!p || list.contains(p) || !p->isWritable() || p->isHidden() || p->isMeasured() || p->isMasked() ||
                p == address || secrets.contains(p) || p->type() > HParameter::TypeDate ||
                p->type() == HParameter::TypeTime || hasUserRule(device, p))
                continue;
            list << p;
        }
    }
    return list;
}

HartAction *restoreAction(const HartDevice &device)
{
    for (HartAction *action : device.actions) {
        if (action->name == QStringLiteral("Восстановить заводскую конфигурацию"))
            return action;
    }
    return nullptr;
}

// The code the device asks for its procedures, as the user types it: the device keeps the digits
// packed two to a byte (the window packs what is typed). -1 where the device keeps none.
int deviceCode(Session &s)
{
    const SimulatedDevice simulated = s.sim->device(0);
    for (auto it = simulated.memory.cbegin(); it != simulated.memory.cend(); ++it) {
        if ((it.key().endsWith(QLatin1String(".code")) || it.key().endsWith(QLatin1String(".password"))) &&
            it.value().size() == 2) {
            bool decimal = false;
            const int typed = QString::fromLatin1(it.value().toHex()).toInt(&decimal);
            if (decimal)
                return typed;
        }
    }
    return -1;
}

// The device's factory restore, the user confirming every window as it comes. `lose`: once the
// device has taken it (its settings changed), every reply to that command is lost, or says 33
// (still busy) to the end. What the restore changed there is the session's record of it.
bool runRestore(Session &s, Random &random, bool lose)
{
    HartDevice *device = s.devices[0];
    HartAction *action = restoreAction(*device);
    if (!action)
        return false;
    const int nudged = nudgeFactoryCopy(s, 0);
    s.procedureStep = true;
    const Values before = shownOf(device).device;
    const QHash<int, SimHandler> own = s.sim->device(0).handlers;
    const bool busy = chance(random, 30);
    if (lose) {
        auto taken = std::make_shared<QSet<int>>();
        s.sim->updateDevice(0, [taken, busy](SimulatedDevice &d) {
            for (auto it = d.handlers.begin(); it != d.handlers.end(); ++it) {
                const int number = it.key();
                const SimHandler handler = it.value();
                it.value() = [handler, number, taken, busy](SimulatedDevice &held, const QByteArray &data) {
                    const QByteArray image = settledImage(held);
                    SimReply reply = handler(held, data);
                    const bool done =
                        !reply.silent && (reply.responseCode == 0 || Failure::isWarning(reply.responseCode));
                    if (done && settledImage(held) != image)
                        taken->insert(number);
                    if (taken->contains(number)) {
                        if (busy)
                            reply = SimReply::fail(33);
                        else
                            reply.silent = true;
                    }
                    return reply;
                };
            }
        });
    }
    // The code the device asks for, typed as the user knows it.
    QMap<HParameter *, int> codes;
    const int code = deviceCode(s);
    s.line->read<int>(
        [&] {
            for (const HParameter *secret : device->secretParameters()) {
                if (secret->type() == HParameter::TypeInt && code >= 0)
                    codes.insert(const_cast<HParameter *>(secret), code);
            }
            return 0;
        },
        device);
    ScriptedActionWindow &user = s.line->newUser();
    for (int i = 0; i < 3; ++i) {
        user.add([codes](HartActionInput &record) {
            ScriptedActionWindow::edit([&record, &codes] {
                for (HParameter *p : qAsConst(record.parameters)) {
                    if (codes.contains(p))
                        static_cast<ParameterInt *>(p)->setValue(codes[p]);
                }
            })(record);
            quint8 key = HartActionInput::KeyCancel;
            for (const HartActionButton &button : qAsConst(record.buttons)) {
                if (button.key == HartActionInput::KeyRestore || key == HartActionInput::KeyCancel)
                    key = button.key;
            }
            ScriptedActionWindow::press(key)(record);
        });
    }
    const bool done = s.line->run(action, nullptr, device);
    // The device gets done with what it took up meanwhile: nothing waits for a repeat.
    s.sim->updateDevice(0, [own](SimulatedDevice &d) {
        d.handlers = own;
        for (const QString &name : d.memory.keys()) {
            if (name.contains(QLatin1String("pending"), Qt::CaseInsensitive) || name.contains(QLatin1String("armed")))
                d.memory.remove(name);
        }
    });
    for (const HartActionInputPtr &record : user.records()) {
        for (const HParameter *p : qAsConst(record->parameters))
            s.forced.insert(p->key);
    }
    // What the device held before and holds no longer.
    const QMap<QByteArray, int> held = simHolds(s, 0, before);
    s.restoredFrom.clear();
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.value() == 0 && !isVolatile(it.key()))
            s.restoredFrom.insert(it.key(), before[it.key()]);
    }
    s.restoredBy = action->name;
    s.notes << QStringLiteral("«%1» %2, %3 numbers of the factory copy changed, %4 values changed")
                   .arg(action->name,
                        !lose ? QStringLiteral("confirmed")
                              : busy ? QStringLiteral("answered 33 to the end once taken")
                                     : QStringLiteral("its replies lost once taken"))
                   .arg(nudged)
                   .arg(s.restoredFrom.size());
    if (!done)
        s.notes.last() += QStringLiteral(", failed");
    return done;
}

} // namespace

// The device takes its factory restore, and its reply is lost (or it says it is busy to the end):
// the program knows no longer what the device holds, and shows none of it as the device's (the
// simulator's memory tells, (m) and (a)).
void stepRestoreLost(Session &s, Random &random)
{
    s.restoredReads.clear();
    runRestore(s, random, true);
}

// The user reads the device and types: a value whose write carries a value the last restore
// changed (the reads that tell that value are the session's, for a fault of theirs after), and
// every value of a read that tells one such value. Then the factory restore again, confirmed: the
// edits hide values the device has not told since. A write of the first must not send what the
// device held before the restore, nor a copy the others ((o)).
void stepRestoreOverEdit(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    if (!restoreAction(*device))
        return;
    s.line->readAll(device);
    // An edit the device came to hold is no edit: nothing is left to write.
    {
        const Shown now = shownOf(device);
        const Values pending = s.edits(0, now.pending);
        for (const QByteArray &key : s.expected[0].keys()) {
            if (!pending.contains(key) && now.device.contains(key) && same(now.device[key], s.expected[0][key]))
                s.expected[0].remove(key);
        }
    }
    HParameter *beside = nullptr; // typed, its write carries a value the restore changed
    QList<HParameter *> changed; // every value of a read, one the restore changed, typed
    s.restoredReads.clear();
    s.line->read<int>(
        [&] {
            const QList<HParameter *> rows = typeable(*device);
            const QList<HParameter *> own = device->ownValues() + device->configurationIdentity();
            QList<HartCommand *> writes;
            for (HartCommand *command : device->commands) {
                if (command->kind != HartCommand::Read)
                    writes << command;
            }
            std::shuffle(writes.begin(), writes.end(), random);
            for (const HartCommand *write : qAsConst(writes)) {
                HParameter *carried = nullptr;
                QList<HParameter *> typed;
                for (const HartCommandData *item : write->requestItems) {
                    HParameter *p = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                    if (!p || p->isChanged())
                        continue;
                    if (!carried && s.restoredFrom.contains(p->key) && p->readState == HParameter::StateRead)
                        carried = p;
                    else if (rows.contains(p))
                        typed << p;
                }
                if (!carried || typed.isEmpty())
                    continue;
                beside = typed[pick(random, typed.size())];
                for (const HartCommand *read : device->commands) {
                    if (read->kind != HartCommand::Read || !read->hasResponseParameter({carried}) ||
                        s.restoredReads.contains(read->number))
                        continue;
                    s.restoredReads << read->number;
                }
                break;
            }
            // A read whose every value the user can type, one of them changed by the restore: all
            // typed, nothing is left for a read after the restore to bring but what they hide.
            QSet<const HParameter *> identity;
            if (const HartCommand *zero = device->findCommand(0)) {
                for (const HartCommandData *item : zero->responseItems)
                    identity.insert(item->parameter);
            }
            QList<QList<HParameter *>> blocks;
            for (const HartCommand *read : device->commands) {
                if (read->kind != HartCommand::Read || read->number == 0 || s.restoredReads.contains(read->number))
                    continue;
                QList<HParameter *> block;
                bool whole = true, restored = false;
                for (const HartCommandData *item : read->responseItems) {
                    HParameter *p = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                    if (!p || identity.contains(p))
                        continue;
                    whole = whole && rows.contains(p) && !own.contains(p) && p != beside &&
                            p->readState == HParameter::StateRead;
                    restored = restored || s.restoredFrom.contains(p->key);
                    if (!block.contains(p))
                        block << p;
                }
                if (whole && restored && !block.isEmpty())
                    blocks << block;
            }
            if (!blocks.isEmpty())
                changed = blocks[pick(random, blocks.size())];
            return 0;
        },
        device);
    QStringList typed;
    for (HParameter *p : QList<HParameter *>{beside} + changed) {
        if (!p)
            continue;
        const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, device, random); }, device);
        if (!value.isValid())
            continue;
        typed << QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
        typeEdit(s, p, value);
    }
    runRestore(s, random, false);
    if (!typed.isEmpty())
        s.notes.last().prepend(typed.join(QStringLiteral(", ")) + QStringLiteral(", then "));
}

// The device answers 64 (a firmware that lacks it) to the reads that tell a value the restore
// changed, through this step and the next: the write after it must not send what the program
// held before the restore ((o)).
void stepRead64(Session &s, Random &)
{
    if (s.restoredReads.isEmpty())
        return;
    QStringList numbers;
    for (int i = 0; i < s.restoredReads.size(); ++i) {
        Failure fault = Failure::code(64, s.restoredReads[i]);
        fault.pollingAddress = s.sim->device(0).pollingAddress;
        if (i == 0)
            s.sim->setFailure(fault);
        else
            s.sim->addFailure(fault);
        numbers << QString::number(s.restoredReads[i]);
    }
    s.notes << QStringLiteral("device 0 answers 64 to %1").arg(numbers.join(QStringLiteral(", ")));
    s.faultSteps = 2;
}

// «Запись выбранных настроек» right after the restore, the source not read again by the user.
void stepCopyRestored(Session &s, Random &)
{
    writeLike(s, false);
}

namespace {

QList<int> writeCommands(const HartDevice &device)
{
    QList<int> writes;
    for (const HartCommand *command : device.commands) {
        if (command->kind != HartCommand::Read && !writes.contains(command->number))
            writes << command->number;
    }
    return writes;
}

} // namespace

// The device's odd turn while a procedure runs.
void deviceMisbehaves(Session &s, Random &random)
{
    const QList<int> writes = writeCommands(*s.devices[0]);
    switch (pick(random, 4)) {
    case 1:
        if (!writes.isEmpty()) {
            Failure refusal = Failure::code(quint8(chance(random, 50) ? 7 : 16), writes[pick(random, writes.size())]);
            refusal.count = 1;
            s.sim->setFailure(refusal);
            s.notes.last() += QStringLiteral(", the device refuses %1 with %2").arg(refusal.command).arg(refusal.responseCode);
        }
        break;
    case 2:
        if (!writes.isEmpty()) {
            Failure silence;
            silence.mode = FailureMode::Silence;
            silence.command = writes[pick(random, writes.size())];
            silence.count = 1;
            s.sim->setFailure(silence);
            s.notes.last() += QStringLiteral(", the device is silent once to %1").arg(silence.command);
        }
        break;
    case 3:
        // 33 again to a repeated factory save or restore: the device never gets done.
        s.sim->setFailure(Failure::code(33, 123));
        s.sim->addFailure(Failure::code(33, 136));
        s.notes.last() += QStringLiteral(", the device answers 33 to every 123 and 136");
        break;
    default:
        break;
    }
}

QString armWriteFault(Session &s, Random &random, int index, bool everyWrite)
{
    const QList<int> writes = writeCommands(*s.devices[index]);
    if (writes.isEmpty())
        return QString();
    // One write command, or every write the device would take.
    const bool every = everyWrite || chance(random, 30);
    const int command = every ? -1 : writes[pick(random, writes.size())];
    const QString which = every ? QStringLiteral("every write") : QStringLiteral("command %1").arg(command);
    Failure fault;
    QString what;
    bool writesOnly = true;
    // Every write met: the reads before them go through (no device gone from the line).
    switch (everyWrite ? pick(random, 5) : pick(random, 6)) {
    case 0:
    case 1: {
        static const quint8 codes[] = {7, 16, 3, 4, 6, 9, 32, 2};
        fault = Failure::code(codes[pick(random, int(sizeof(codes)))], command);
        what = QStringLiteral("refuses %1 with %2").arg(which).arg(fault.responseCode);
        break;
    }
    case 2:
        fault.mode = FailureMode::Silence;
        fault.command = command;
        what = QStringLiteral("is silent to %1, resends off").arg(which);
        // Every write waits out its timeout: a copy into a model of many writes would outlast the
        // session's budget (a minute for МОЛД-Р). The first few are what the checks need.
        if (every) {
            fault.count = 8;
            what += QStringLiteral(" (the first %1)").arg(fault.count);
        }
        if (s.line) {
            s.line->onPort([](HartHandler &handler) { handler.setResend(0); });
            s.resendOff = true;
        }
        break;
    case 5:
        // Gone from the line: neither the write nor the read after it is answered.
        // A few requests only: a device gone for good makes every later command wait out its
        // timeout, and the session's budget with it.
        fault.mode = FailureMode::Silence;
        fault.count = 2 + pick(random, 4);
        writesOnly = false;
        what = QStringLiteral("falls silent to the next %1 requests, resends off").arg(fault.count);
        if (s.line) {
            s.line->onPort([](HartHandler &handler) { handler.setResend(0); });
            s.resendOff = true;
        }
        break;
    case 3:
        fault = Failure::code(64, command);
        what = QStringLiteral("answers 64 to %1").arg(which);
        break;
    default:
        fault = Failure::code(33, command);
        what = QStringLiteral("answers 33 again to %1").arg(which);
        break;
    }
    fault.writesOnly = writesOnly;
    fault.pollingAddress = s.sim->device(index).pollingAddress;
    // Now and then only the first such request: what comes after it goes through.
    if (writesOnly && !everyWrite && chance(random, 30)) {
        fault.count = 1;
        what += QStringLiteral(" once");
    }
    s.sim->setFailure(fault);
    return QStringLiteral("device %1 %2").arg(index).arg(what);
}

void disarmFault(Session &s)
{
    s.sim->clearFailures();
    if (s.resendOff && s.line)
        s.line->onPort([](HartHandler &handler) { handler.setResend(1); });
    s.resendOff = false;
    s.faultSteps = 0;
}

// The device (or its twin) misbehaves on its writes through this step and the next.
void stepFault(Session &s, Random &random)
{
    const int index = s.count > 1 && chance(random, 35) ? 1 : 0;
    s.notes << armWriteFault(s, random, index);
    s.faultSteps = 2;
}

// The like device misbehaves on every write through this step and the next: a copy or a file
// written into it meets the fault (refused, silent, lacked, delayed again), not the reads before.
void stepFaultLike(Session &s, Random &random)
{
    if (s.count < 2)
        return;
    s.notes << armWriteFault(s, random, 1, true);
    s.faultSteps = 2;
}

// The PV's unit and its range typed, and the device refuses (7) the unit's write through this step
// and the next: the "Записать" after it sends the range only in a unit the device took. (u) looks at
// what the device holds.
void stepUnitRefused(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    HParameter *unit = nullptr;
    HParameter *range = nullptr;
    s.line->read<int>(
        [&] {
            for (const HartCommand *command : device->commands) {
                if (command->kind != HartCommand::Write || (command->number != 44 && command->number != 35))
                    continue;
                for (const HartCommandData *item : command->requestItems) {
                    HParameter *p = item->parameter;
                    if (!p || !p->isWritable() || p->readState != HParameter::StateRead)
                        continue;
                    if (command->number == 44 && p->type() == HParameter::TypeEnum && !unit)
                        unit = p;
                    if (command->number == 35 && p->type() == HParameter::TypeFloat && !range)
                        range = p;
                }
            }
            return 0;
        },
        device);
    if (!unit || !range)
        return;
    QStringList typed;
    for (HParameter *p : {unit, range}) {
        const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, device, random); }, device);
        if (!value.isValid())
            continue;
        typed << QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
        typeEdit(s, p, value);
    }
    Failure refusal = Failure::code(7, 44);
    refusal.writesOnly = true;
    refusal.pollingAddress = s.sim->device(0).pollingAddress;
    s.sim->setFailure(refusal);
    s.faultSteps = 2;
    s.notes << typed.join(QStringLiteral(", ")) + QStringLiteral(", the device refuses 44 with 7");
}

// The device answers 64 (a command its firmware lacks) to every write through this step and the
// next: the "Записать" after it meets it on whatever the edits put in the request. Only a write the
// model lets the firmware lack takes 64 as "not there" rather than as a refusal, and the edits before
// seldom fall on one: a value of such a write is typed here, so that the write meets 64 too.
void stepFault64(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    // The values of such writes: only those told (`told`) or all the page offers.
    const auto lackable = [&](bool told) {
        return s.line->read<QList<HParameter *>>(
            [&] {
                QList<HParameter *> list;
                const QList<HParameter *> rows = editable(*device, false);
                for (const HartCommand *command : device->commands) {
                    if (command->kind != HartCommand::Write || !command->optional || command->isUnsupported())
                        continue;
                    for (const HartCommandData *item : command->requestItems) {
                        HParameter *p = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                        if (p && !list.contains(p) && (told ? rows.contains(p) : p->isWritable() && !p->isHidden()))
                            list << p;
                    }
                }
                return list;
            },
            device);
    };
    QList<HParameter *> values = lackable(true);
    // Never read yet in this session: read first, as a user sees the value before typing over it.
    if (values.isEmpty()) {
        const QList<HParameter *> unread = lackable(false);
        if (!unread.isEmpty()) {
            s.line->readBack(unread.first(), device);
            values = lackable(true);
        }
    }
    if (!values.isEmpty()) {
        HParameter *p = values[pick(random, values.size())];
        const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, device, random); }, device);
        if (value.isValid()) {
            s.notes << QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
            typeEdit(s, p, value);
        }
    }
    Failure fault = Failure::code(64, -1);
    fault.writesOnly = true;
    fault.pollingAddress = s.sim->device(0).pollingAddress;
    s.sim->setFailure(fault);
    s.notes << QStringLiteral("device 0 answers 64 to every write");
    s.faultSteps = 2;
}

namespace {

// An editable value and a write carrying it beside another value the device told and nobody
// edited (`failedToo`: or whose last exchange of it failed since); the write's number, or -1.
int writeBeside(Session &s, Random &random, HParameter *&edited, bool failedToo)
{
    HartDevice *device = s.devices[0];
    QList<QPair<HParameter *, int>> shared;
    s.line->read<int>(
        [&] {
            for (HParameter *p : editable(*device, false)) {
                for (const HartCommand *command : device->commands) {
                    if (command->kind != HartCommand::Write)
                        continue;
                    bool mine = false, other = false;
                    for (const HartCommandData *item : command->requestItems) {
                        const HParameter *q = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                        mine = mine || q == p;
                        other = other || (q && q != p && !q->key.isEmpty() && !q->isChanged() &&
                                          (q->readState == HParameter::StateRead ||
                                           (failedToo && q->readState == HParameter::StateFailed)));
                    }
                    if (mine && other) {
                        shared << qMakePair(p, command->number);
                        break;
                    }
                }
            }
            return 0;
        },
        device);
    if (shared.isEmpty())
        return -1;
    const auto chosen = shared[pick(random, shared.size())];
    edited = chosen.first;
    return chosen.second;
}

// Types a value into `p` for the write; a note of it, empty when nothing was typed.
QString typeBeside(Session &s, Random &random, HParameter *p)
{
    HartDevice *device = s.devices[0];
    const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, device, random); }, device);
    if (!value.isValid())
        return QString();
    typeEdit(s, p, value);
    return QStringLiteral("%1 = %2").arg(QString::fromLatin1(p->key), text(value));
}

} // namespace

// The device refuses (7 or 16) one write request only, through this step and the next: one
// "Записать" meets the refusal, the one after goes through with what is still pending. The refused
// request carries a value the user typed beside values the user left as the device holds them:
// those stay the device's, and only the edit fails.
void stepRefuseOnce(Session &s, Random &random)
{
    HParameter *p = nullptr;
    int command = writeBeside(s, random, p, false);
    QString typed;
    if (command >= 0) {
        typed = typeBeside(s, random, p);
        if (typed.isEmpty())
            command = -1;
        else
            typed += QStringLiteral(", ");
    }
    Failure fault = Failure::code(quint8(chance(random, 50) ? 7 : 16), command);
    fault.writesOnly = true;
    fault.count = 1;
    fault.pollingAddress = s.sim->device(0).pollingAddress;
    s.sim->setFailure(fault);
    s.notes << typed + (command < 0 ? QStringLiteral("device 0 refuses its next write with %1").arg(fault.responseCode)
                                    : QStringLiteral("device 0 refuses its next %1 with %2").arg(command).arg(fault.responseCode));
    s.faultSteps = 3;
}

// The user types a value whose write carries values the device told beside it, and the device
// will not answer that write once (resends off) through this step and the next: the "Записать"
// after it leaves those values shown as failed (the device may or may not hold them).
void stepSilentBeside(Session &s, Random &random)
{
    HParameter *p = nullptr;
    const int command = writeBeside(s, random, p, true);
    if (command < 0)
        return;
    const QString typed = typeBeside(s, random, p);
    Failure silence = Failure::silentOnce(command);
    silence.writesOnly = true;
    silence.pollingAddress = s.sim->device(0).pollingAddress;
    s.sim->setFailure(silence);
    s.line->onPort([](HartHandler &handler) { handler.setResend(0); });
    s.resendOff = true;
    s.faultSteps = 2;
    s.notes << typed + QStringLiteral(", device 0 silent to %1 once, resends off").arg(command);
}

// The user reads the values an earlier write left failed (they are told again), then
// "Записать" meets one refusal (7) of a write carrying a pending edit beside such a value, all in
// one step: the device still holds what it told, and the program shows it so ((f)).
void stepRefusedAfterRead(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    QList<QPair<int, QList<HParameter *>>> commands; // a write and the failed values it carries
    s.line->read<int>(
        [&] {
            for (const HartCommand *command : device->commands) {
                if (command->kind != HartCommand::Write)
                    continue;
                bool edit = false;
                QList<HParameter *> failed;
                for (const HartCommandData *item : command->requestItems) {
                    HParameter *q = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                    edit = edit || (q && q->isChanged());
                    if (q && !q->key.isEmpty() && !q->isChanged() && q->readState == HParameter::StateFailed)
                        failed << q;
                }
                if (edit && !failed.isEmpty())
                    commands << qMakePair(int(command->number), failed);
            }
            return 0;
        },
        device);
    if (commands.isEmpty()) {
        s.notes << QStringLiteral("no write carries an edit beside a failed value");
        return;
    }
    const auto chosen = commands[pick(random, commands.size())];
    const int command = chosen.first;
    // Read as the page reads them: what carries them.
    for (HParameter *q : chosen.second)
        s.line->readBack(q, device);
    Failure refusal = Failure::code(7, command);
    refusal.writesOnly = true;
    refusal.count = 1;
    refusal.pollingAddress = s.sim->device(0).pollingAddress;
    s.sim->setFailure(refusal);
    s.faultSteps = 1;
    s.notes << QStringLiteral("%1 values read, device 0 refuses %2 once with 7, «Записать»")
                   .arg(chosen.second.size())
                   .arg(command);
    stepWrite(s, random);
}

// The device comes to hold another unit of the same kind for its PV and its range (another
// program chose it), then the user reads it, mostly with edits pending: what a model's rule derives
// from the unit read is the device's, never an edit, and never goes over what the device reported
// or over an edit.
void stepUnitChanged(Session &s, Random &random)
{
    const quint8 pv = s.sim->device(0).units[0];
    // Pressure (kPa, MPa, bar, psi) or length (ft, m, in, cm, mm): another of the PV's kind.
    static const QList<QList<quint8>> kinds{{12, 237, 7, 6}, {44, 45, 47, 48, 49}};
    QList<quint8> others;
    for (const QList<quint8> &kind : kinds) {
        if (kind.contains(pv))
            others = kind;
    }
    others.removeAll(pv);
    if (others.isEmpty())
        return;
    const quint8 unit = others[pick(random, others.size())];
    s.sim->updateDevice(0, [unit](SimulatedDevice &d) { SimOstraC::holdInSlot(d, 0, unit, -1); });
    s.notes << QStringLiteral("device 0 holds unit %1 for its PV and range (was %2)").arg(unit).arg(pv);
    if (s.line)
        s.line->readAll(s.devices[0]);
}

QString holdOddValue(Session &s, int index, Random &random)
{
    static const float odd[] = {6000.0f, -236.0f, 1e9f, -1e9f, 3.4e38f, -3.4e38f, 1e-30f, 0.0f, 99999.0f};
    const float value = odd[pick(random, int(sizeof(odd) / sizeof(odd[0])))];
    switch (pick(random, 4)) {
    case 0:
        s.sim->updateDevice(index, [value](SimulatedDevice &d) { d.damping = value; });
        return QStringLiteral("damping %1").arg(double(value));
    case 1:
        s.sim->updateDevice(index, [value](SimulatedDevice &d) { d.upperRange = value; });
        return QStringLiteral("upper range %1").arg(double(value));
    case 2:
        s.sim->updateDevice(index, [value](SimulatedDevice &d) { d.lowerRange = value; });
        return QStringLiteral("lower range %1").arg(double(value));
    default:
        s.sim->updateDevice(index, [](SimulatedDevice &d) {
            d.longTag = QStringLiteral("ÉTÉ ßñ °C × 32 CHARACTERS LONG!!");
            d.longTag.truncate(32);
        });
        return QStringLiteral("a long tag of letters past ASCII");
    }
}

// The simulated device comes to hold a value outside the program's limits (another program wrote
// it, or the firmware's limits are wider), then the user reads it.
void stepOddDevice(Session &s, Random &random)
{
    const int index = s.count > 1 && chance(random, 30) ? 1 : 0;
    const QString what = holdOddValue(s, index, random);
    s.notes << QStringLiteral("device %1 holds %2").arg(index).arg(what);
    if (s.line)
        s.line->readAll(s.devices[index]);
}

QString holdOddCode(Session &s, int index, Random &random)
{
    static const quint8 units[] = {32, 39, 200, 250, 6, 1, 170};
    static const quint8 classes[] = {64, 65, 66, 69, 0};
    const int variable = pick(random, 4);
    if (chance(random, 50)) {
        const quint8 unit = units[pick(random, int(sizeof(units)))];
        s.sim->updateDevice(index, [unit, variable](SimulatedDevice &d) { SimOstraC::holdInSlot(d, variable, unit, -1); });
        return QStringLiteral("unit %1 for variable %2").arg(unit).arg(variable);
    }
    const quint8 kind = classes[pick(random, int(sizeof(classes)))];
    s.sim->updateDevice(index, [kind, variable](SimulatedDevice &d) { SimOstraC::holdInSlot(d, variable, -1, kind); });
    return QStringLiteral("classification %1 for variable %2").arg(kind).arg(variable);
}

// The simulated device comes to hold a code its model's list lacks (a unit of another kind of
// variable, a code no list has, a classification its unit does not belong to), then the user
// reads it: the program shows what the device holds, never another item in its place.
void stepOddList(Session &s, Random &random)
{
    const int index = s.count > 1 && chance(random, 30) ? 1 : 0;
    const QString what = holdOddCode(s, index, random);
    s.notes << QStringLiteral("device %1 holds %2").arg(index).arg(what);
    if (s.line)
        s.line->readAll(s.devices[index]);
}

namespace {

// The quantity the simulated ОСТРА-В measures as its PV, -1 when it holds no modes.
int simPvQuantity(Session &s, int index)
{
    const QByteArray modes = s.sim->device(index).memory.value(SimOstraA2::modes);
    return modes.size() < 4 ? -1 : quint8(modes[0]);
}

// The simulated ОСТРА-В comes to measure `quantity` as its PV, as by its own 51 (another program
// chose it); false when it holds no modes.
bool simMeasureAsPv(Session &s, int index, quint8 quantity)
{
    QByteArray modes = s.sim->device(index).memory.value(SimOstraA2::modes).left(4);
    if (modes.size() < 4)
        return false;
    modes[0] = char(quantity);
    s.sim->updateDevice(index, [modes](SimulatedDevice &d) { SimOstraC::handlers().value(51)(d, modes); });
    return true;
}

} // namespace

// The device comes to measure another quantity (another program chose it): on the next read the
// program's lists of its units change under the values, and it shows what the device holds, no
// item a list picks of its own. ОСТРА-В: the PV among pressure, flow and level (command 51).
void stepOtherQuantity(Session &s, Random &random)
{
    // Mostly the user's device, with a unit typed and not written (below).
    const bool typed = chance(random, 80);
    const int index = !typed && s.count > 1 && chance(random, 50) ? 1 : 0;
    if (s.sim->device(index).expandedDeviceType != SimOstraC::deviceType)
        return;
    const int current = simPvQuantity(s, index);
    if (current < 0)
        return;
    const quint8 quantity = quint8((current + 1 + pick(random, 2)) % 3);
    // The user has a unit typed and not written: the read after keeps it as typed, whatever the
    // new quantity's list offers, and a write sends it as typed.
    if (typed) {
        QList<HParameter *> units;
        for (HParameter *p : editable(*s.devices[0], false)) {
            if (p->type() == HParameter::TypeEnum && p->key.toLower().contains("unit"))
                units << p;
        }
        if (!units.isEmpty()) {
            HParameter *p = units[pick(random, units.size())];
            const QVariant value = s.line->read<QVariant>([&] { return randomValue(p, s.devices[0], random); }, s.devices[0]);
            if (value.isValid()) {
                s.notes << QStringLiteral("%1 = %2 typed").arg(QString::fromLatin1(p->key), text(value));
                typeEdit(s, p, value);
            }
        }
    }
    simMeasureAsPv(s, index, quantity);
    const QString note = QStringLiteral("device %1 measures quantity %2 as PV").arg(index).arg(quantity);
    if (s.notes.size() == s.steps.size())
        s.notes.last() += QStringLiteral(", ") + note;
    else
        s.notes << note;
    if (s.line)
        s.line->readAll(s.devices[index]);
}

// ОСТРА-В: the PV's unit typed while the PV is the pressure (its range follows as an edit), the PV
// moved to the flow or the level under the program and read, then a unit of that quantity typed:
// a write after it must send the range in the unit chosen last (at the end of every tour).
void stepUnitBeforeQuantity(Session &s, Random &random)
{
    if (s.sim->device(0).expandedDeviceType != SimOstraC::deviceType || !s.line)
        return;
    HartDevice *device = s.devices[0];
    auto measure = [&](quint8 quantity) {
        if (!simMeasureAsPv(s, 0, quantity))
            return false;
        s.line->readAll(device);
        // An edit the device now holds is done, whatever the device moves to next.
        s.settleHeldEdits(0);
        return true;
    };
    // A unit of the list the PV's quantity offers now, other than the device's.
    auto typeUnit = [&]() -> QString {
        ParameterEnum *unit = nullptr;
        qint16 code = 0;
        s.line->read<int>(
            [&] {
                const HartCommand *command = device->findCommand(44);
                for (const HartCommandData *item : command ? command->requestItems : QList<HartCommandData *>()) {
                    auto *p = dynamic_cast<ParameterEnum *>(item->parameter);
                    if (!p || !p->items() || !p->isWritable())
                        continue;
                    QList<qint16> others;
                    for (const ListItem &listed : *p->items()) {
                        if (listed.code != p->deviceValue())
                            others << listed.code;
                    }
                    if (!others.isEmpty()) {
                        unit = p;
                        code = others[pick(random, others.size())];
                    }
                    break;
                }
                return 0;
            },
            device);
        if (!unit)
            return QString();
        typeEdit(s, unit, QVariant(int(code)));
        return QStringLiteral("%1 = %2 typed").arg(QString::fromLatin1(unit->key)).arg(code);
    };
    QStringList notes;
    if (!measure(0))
        return;
    notes << QStringLiteral("device 0 measures the pressure as PV") << typeUnit();
    // The upper bound typed too: a range of the user's follows the unit typed last (one only
    // converted for the pressure unit is no range of the next quantity: the ОСТРА-В tests).
    {
        HParameter *upper = s.line->read<HParameter *>(
            [&] { return parametersOf(*device).value(QByteArrayLiteral("infoCommon.info_pv_range_val_hi")); }, device);
        const QVariant value =
            upper ? s.line->read<QVariant>([&] { return randomValue(upper, device, random); }, device) : QVariant();
        if (value.isValid()) {
            typeEdit(s, upper, value);
            notes << QStringLiteral("%1 = %2 typed").arg(QString::fromLatin1(upper->key), text(value));
        }
    }
    const quint8 quantity = quint8(1 + pick(random, 2));
    measure(quantity);
    notes << QStringLiteral("then quantity %1").arg(quantity) << typeUnit();
    notes.removeAll(QString());
    s.notes << notes.join(QStringLiteral(", "));
}

// `chosen`: that procedure, else one drawn from the device's; `leaveAtOnce`: its first window is
// left (Cancel, the title bar, the stop button) before anything is set; `wideInputs`: every input
// typed over the whole range its field takes, `inputEnd` (1, -1) at the top or the bottom of it.
// True when a value was typed into one of its windows.
bool runProcedure(Session &s, Random &random, bool typeMeanwhile, HartAction *chosen = nullptr,
                  bool leaveAtOnce = false, bool wideInputs = false, int inputEnd = 0)
{
    HartDevice *device = s.devices[0];
    if (device->actions.isEmpty())
        return false;
    HartAction *action = chosen ? chosen : device->actions[pick(random, device->actions.size())];
    s.notes << QStringLiteral("«%1»").arg(action->name);
    s.procedureStep = true;
    if (!wideInputs)
        deviceMisbehaves(s, random);

    ScriptedActionWindow &user = s.line->newUser();
    const quint32 seed = random();
    auto typed = std::make_shared<Values>();
    auto windowTyped = std::make_shared<bool>(false);
    const QList<HParameter *> rows = typeMeanwhile ? editable(*device, true) : QList<HParameter *>();
    // The user at the windows: values typed into them, buttons pressed, then a way out.
    const int presses = leaveAtOnce ? 1 : 1 + pick(random, 4);
    const int lastWay = leaveAtOnce ? 1 + pick(random, 3) : wideInputs ? 0 : pick(random, 4);
    for (int i = 0; i < presses; ++i) {
        const bool last = i == presses - 1;
        const int way = last ? lastWay : 0;
        user.add([&user, seed, i, way, typed, windowTyped, rows, device, wideInputs, inputEnd](HartActionInput &record) {
            Random own(seed + quint32(i));
            if (!rows.isEmpty() && i == 0) {
                // Typed on the page while the procedure waits.
                HParameter *p = rows[pick(own, rows.size())];
                if (!record.parameters.contains(p)) {
                    QVariant value;
                    {
                        std::lock_guard<std::mutex> values(device->valueMutex);
                        value = randomValue(p, device, own);
                        if (value.isValid())
                            ModelLine::setAsEditor(p, value);
                    }
                    if (value.isValid()) {
                        device->runUserChangeRules(p);
                        typed->insert(p->key, value);
                    }
                }
            }
            ScriptedActionWindow::edit([&record, &own, device, wideInputs, inputEnd, windowTyped] {
                for (HParameter *p : qAsConst(record.parameters)) {
                    // A duration the procedure then spends reading the device (a graduation's
                    // measurement, five minutes by default and up to an hour) is typed as short as
                    // it may be: the line cannot wait it out.
                    if (!wideInputs && p->type() == HParameter::TypeTime && p->isWritable() && !p->isHidden()) {
                        auto *time = static_cast<ParameterTime *>(p);
                        ModelLine::setAsEditor(p, time->minimum());
                        *windowTyped = true;
                        continue;
                    }
                    if (p->isWritable() && !p->isHidden() && (wideInputs || chance(own, 40))) {
                        const QVariant value = wideInputs ? randomWideValue(p, device, own, inputEnd) : randomValue(p, device, own);
                        if (value.isValid()) {
                            ModelLine::setAsEditor(p, value);
                            *windowTyped = true;
                        }
                    }
                }
            })(record);
            QList<HartActionButton> buttons;
            for (const HartActionButton &button : qAsConst(record.buttons)) {
                if (button.key != HartActionInput::KeyCancel)
                    buttons << button;
            }
            if (way == 1)
                ScriptedActionWindow::press(HartActionInput::KeyCancel)(record);
            else if (way == 2)
                ScriptedActionWindow::closeByTitleBar()(record);
            else if (way == 3)
                user.stopButton()(record);
            else if (!buttons.isEmpty()) {
                const HartActionButton &button = buttons[pick(own, buttons.size())];
                if (button.continues)
                    ScriptedActionWindow::pressContinue(button.key)(record);
                else
                    ScriptedActionWindow::press(button.key)(record);
            } else {
                ScriptedActionWindow::closeByTitleBar()(record);
            }
        });
    }

    static const char *const ways[] = {"a button", "Cancel", "the title bar", "the stop button"};
    s.notes.last() += QStringLiteral(", %1 presses, left by %2").arg(presses).arg(QLatin1String(ways[lastWay]));
    std::atomic<int> reopened{0};
    QMetaObject::Connection connection;
    s.line->onPort([&](HartHandler &handler) {
        connection = QObject::connect(&handler, &HartHandler::signalReopenMenu, &handler,
                                      [&reopened] { ++reopened; }, Qt::DirectConnection);
    });
    s.line->run(action, nullptr, device);
    QObject::disconnect(connection);
    s.sim->clearFailures();
    for (const HartActionInputPtr &record : user.records()) {
        for (const HParameter *p : qAsConst(record->parameters))
            s.forced.insert(p->key);
    }
    // The page reads its menu again when the procedure asks it to.
    if (reopened)
        s.line->readAll(device);
    const Shown now = shownOf(device);
    // The device came to hold the user's edit by the procedure (the same value typed into its
    // window and written): nothing is left to write. (b) takes it so at a step's end; a step of
    // more runs takes it after each, or a later run would find the edit gone.
    for (const QByteArray &key : s.expected[0].keys()) {
        if (!now.pending.contains(key) && now.device.contains(key) && same(now.device[key], s.expected[0][key]))
            s.expected[0].remove(key);
    }
    for (auto it = typed->cbegin(); it != typed->cend(); ++it) {
        s.notes.last() += QStringLiteral(", %1 = %2 typed meanwhile").arg(QString::fromLatin1(it.key()), text(it.value()));
        if (now.device.contains(it.key()) && same(now.device[it.key()], it.value()))
            s.expected[0].remove(it.key());
        else
            s.expected[0].insert(it.key(), it.value());
    }
    return *windowTyped;
}

void stepProcedure(Session &s, Random &random)
{
    runProcedure(s, random, false);
}

// Procedures drawn in turn until one whose window took a value: every input typed, a button
// pressed, and the device refusing every write. Nothing the procedure set stays shown after it:
// what the device never took is neither its value nor an edit.
void stepProcedureRefused(Session &s, Random &random)
{
    QList<HartAction *> actions = s.devices[0]->actions;
    std::shuffle(actions.begin(), actions.end(), random);
    const int notes = s.notes.size();
    for (HartAction *action : qAsConst(actions)) {
        const quint8 code = chance(random, 50) ? 7 : 16;
        s.sim->setFailure(Failure::refuseWrites(code));
        const bool typed = runProcedure(s, random, false, action, false, true);
        s.notes.last() += QStringLiteral(", every write refused with %1").arg(code);
        if (typed)
            break;
    }
    s.sim->clearFailures();
    // One note for the step.
    while (s.notes.size() > notes + 1)
        s.notes[notes] += QStringLiteral("; ") + s.notes.takeAt(notes + 1);
}

// A procedure whose window writes values the page shows (service parameters, calibration
// coefficients), every input typed over the whole range the window lets it take, then a button: what
// it writes stays within the limits of the value it writes.
void stepProcedureInputs(Session &s, Random &random)
{
    static const QStringList names{QStringLiteral("Запись сервисных параметров"),
                                   QStringLiteral("Запись калибровочных коэффициентов")};
    QList<HartAction *> actions;
    for (HartAction *action : qAsConst(s.devices[0]->actions)) {
        if (names.contains(action->name))
            actions << action;
    }
    // Each of them, its numbers typed anywhere, then at the top of what its fields take: a limit a
    // window lacks is then passed at every seed, not at one in three. What the step's end shows is
    // judged, so the calibration, which ends in a restart that reads everything anew, goes first.
    std::sort(actions.begin(), actions.end(),
              [](const HartAction *a, const HartAction *b) { return names.indexOf(a->name) > names.indexOf(b->name); });
    for (int end : {0, 1}) {
        for (HartAction *action : qAsConst(actions))
            runProcedure(s, random, false, action, false, true, end);
    }
}

void stepTypeDuringProcedure(Session &s, Random &random)
{
    runProcedure(s, random, true);
}

namespace {

// A test that puts the device into a mode for a while, as the simulated device keeps it: the
// procedure, the command of its way back, the memory that holds the mode, a value of a running
// test there and whether the device is back in its normal work.
struct HeldTest
{
    quint16 deviceType;
    const char *procedure;
    int command;
    QString memory;
    QByteArray running;
    bool (*normal)(const QByteArray &held);
};

// Built on first use: the memory's names are statics of the simulator's files.
const QList<HeldTest> &heldTests()
{
    static const QList<HeldTest> tests{
    // ФЕНН-Б: the relay's test state (135), 250 "Отключено".
    {SimDualInput::fennB, "Проверка реле", 135, SimDualInput::relayTest, QByteArray(1, char(1)),
     [](const QByteArray &held) { return !held.isEmpty() && quint8(held[0]) == 250; }},
    // БОЛК-А: every indicator key taken (189), in order; 1 runs the test until another key.
    {SimBolkA::deviceType, "Проверка индикатора", 189, SimBolkA::indicator, QByteArray(1, char(1)),
     [](const QByteArray &held) { return held.isEmpty() || quint8(held.back()) != 1; }},
    };
    return tests;
}

} // namespace

// The device is still in a test that an earlier run left it in (its way back was lost, another
// program started it); the user opens that test and leaves it some way. Whatever way it ended, the
// device is back in its normal work after it unless the program said the way back failed: it never
// saw the device confirm the normal state in this run. The simulated device's memory is the oracle.
void stepTestLeft(Session &s, Random &random)
{
    HartDevice *device = s.devices[0];
    QList<QPair<HartAction *, const HeldTest *>> tests;
    for (HartAction *action : qAsConst(device->actions)) {
        for (const HeldTest &test : heldTests()) {
            if (action->name == QString::fromUtf8(test.procedure) && s.sim->device(0).expandedDeviceType == test.deviceType)
                tests << qMakePair(action, &test);
        }
    }
    if (tests.isEmpty())
        return;
    const auto chosen = tests[pick(random, tests.size())];
    const HeldTest &test = *chosen.second;
    s.sim->updateDevice(0, [&test](SimulatedDevice &d) {
        if (test.memory == SimBolkA::indicator)
            d.memory[test.memory].append(test.running);
        else
            d.memory[test.memory] = test.running;
    });
    // Left before anything is set: only the way back can put the device back.
    runProcedure(s, random, false, chosen.first, true);
    s.notes.last() += QStringLiteral(", the device was left in the test");
    const QByteArray held = s.sim->device(0).memory.value(test.memory);
    if (test.normal(held))
        return;
    // A way back the device refused or never answered at its last try: the program said so.
    bool refused = false;
    for (const SimRequest &request : s.sim->requests()) {
        if (addressedTo(s, 0, request) && request.command == test.command)
            refused = !succeeded(request);
    }
    if (!refused)
        s.fail(QStringLiteral("(t) device: «%1» ended, and the device is still in its test (%2 holds %3): the way back "
                              "was never sent")
                   .arg(QString::fromUtf8(test.procedure), test.memory, QString::fromLatin1(held.toHex())));
}

extern const StepKind kinds[] = {
    {"edit", stepEdit, 30, 0},
    {"readMenu", stepReadMenu, 10, 0},
    {"readAll", stepReadAll, 6, 0},
    {"write", stepWrite, 12, 0},
    {"saveLoad", stepSaveLoad, 5, 0},
    {"saveLoadLike", stepSaveLoadLike, 5, 0},
    {"writeLike", stepWriteLike, 5, 0},
    {"procedure", stepProcedure, 15, 0},
    // The page takes no edits while a procedure runs: typing meanwhile is played by the window
    // sessions (pageProcedure, keys typed into the page while its windows wait); this kind, which
    // sets values past the page's block, stays for replays only.
    {"typeDuringProcedure", stepTypeDuringProcedure, 0, 0},
    {"keys", stepPageKeys, 0, 40},
    {"menu", stepPageMenu, 0, 20},
    {"pageRead", stepPageRead, 0, 8},
    {"pageWrite", stepPageWrite, 0, 12},
    {"pageProcedure", stepPageProcedure, 0, 15},
    // Armed for the next step: a write refused, silent, not implemented or delayed again.
    {"fault", stepFault, 12, 6},
    // The same on the like device, before a copy or a file written into it.
    {"faultLike", stepFaultLike, 5, 0},
    {"oddDevice", stepOddDevice, 4, 0},
    {"editWide", stepEditWide, 10, 0},
    {"oddList", stepOddList, 4, 0},
    {"otherQuantity", stepOtherQuantity, 3, 0},
    {"testLeft", stepTestLeft, 3, 0},
    // oddDevice and oddList through the window: the values read on the page.
    {"pageOddDevice", stepPageOddDevice, 0, 4},
    {"pageOddList", stepPageOddList, 0, 4},
    // A write left unanswered once and refused at its resend.
    {"pageResentRefused", stepPageResentRefused, 0, 4},
    // Played on purpose at the end of every tour (and now and then at random): the faults that a
    // drawn session meets only sometimes.
    {"fault64", stepFault64, 1, 0},
    {"refuseOnce", stepRefuseOnce, 1, 0},
    {"unitChanged", stepUnitChanged, 1, 0},
    {"procedureInputs", stepProcedureInputs, 1, 0},
    {"unitRefused", stepUnitRefused, 1, 0},
    {"procedureRefused", stepProcedureRefused, 1, 0},
    {"unitBeforeQuantity", stepUnitBeforeQuantity, 1, 0},
    // A file holding values the device never reports: a like device's of a later revision.
    {"fileUntold", stepFileUntold, 2, 0},
    // Into the like device lacking the writes, before a copy into it (at the end of every tour).
    {"fileUntoldLike", stepFileUntoldLike, 1, 0},
    // A factory restore the device takes without a word back; then one confirmed over edits of
    // what it changes, the reads of those answered 64 to a write, and a copy (at the end of every
    // tour).
    {"restoreLost", stepRestoreLost, 1, 0},
    {"restoreOverEdit", stepRestoreOverEdit, 1, 0},
    {"read64", stepRead64, 1, 0},
    {"copyRestored", stepCopyRestored, 1, 0},
    // A write unanswered, then the device read and the next write refused in one step (at the end
    // of every tour): what it told again stays its own.
    {"silentBeside", stepSilentBeside, 1, 0},
    {"refusedAfterRead", stepRefusedAfterRead, 1, 0},
};
extern const int kindCount = int(sizeof(kinds) / sizeof(kinds[0]));

} // namespace sessions
