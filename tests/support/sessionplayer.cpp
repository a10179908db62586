#include "sessionplayer.h"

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
#include <cmath>
#include <memory>
#include <random>

namespace {

using Values = QMap<QByteArray, QVariant>;
using Random = std::mt19937;

int pick(Random &random, int count)
{
    return count <= 0 ? 0 : int(random() % quint32(count));
}

bool chance(Random &random, int percent)
{
    return pick(random, 100) < percent;
}

// Equal as a user would judge two shown values: floats to their precision, texts without the
// blanks a device pads its fields with.
bool same(const QVariant &a, const QVariant &b)
{
    if (a.type() == QVariant::Double || b.type() == QVariant::Double) {
        const double x = a.toDouble(), y = b.toDouble();
        if (std::isnan(x) || std::isnan(y))
            return std::isnan(x) && std::isnan(y);
        return std::fabs(x - y) <= 1e-5 * qMax(1.0, qMax(std::fabs(x), std::fabs(y)));
    }
    if (a.type() == QVariant::String || b.type() == QVariant::String) {
        const QString s = a.toString(), t = b.toString();
        auto cut = [](QString text) {
            while (text.endsWith(QLatin1Char(' ')) || text.endsWith(QChar(0)))
                text.chop(1);
            return text;
        };
        return cut(s) == cut(t);
    }
    return a == b;
}

QString text(const QVariant &value)
{
    return value.isValid() ? value.toString() : QStringLiteral("(none)");
}

void collectMenus(const QList<HartMenu *> &menus, QList<HartMenu *> &out)
{
    for (HartMenu *menu : menus) {
        out << menu;
        collectMenus(menu->children, out);
    }
}

QList<HartMenu *> allMenus(const HartDevice &device)
{
    QList<HartMenu *> list;
    collectMenus(device.menus, list);
    return list;
}

// Every keyed value of the device: what its commands carry and its menus show.
QMap<QByteArray, HParameter *> parametersOf(const HartDevice &device)
{
    QMap<QByteArray, HParameter *> map;
    auto take = [&map](HParameter *parameter) {
        if (parameter && !parameter->key.isEmpty() && !map.contains(parameter->key))
            map.insert(parameter->key, parameter);
    };
    for (const HartCommand *command : device.commands) {
        for (const HartCommandData *item : command->requestItems)
            take(item->parameter);
        for (const HartCommandData *item : command->responseItems)
            take(item->parameter);
    }
    for (const HartMenu *menu : allMenus(device)) {
        for (const HartMenuItem &item : menu->items)
            take(item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr);
    }
    return map;
}

bool hasUserRule(const HartDevice &device, const HParameter *parameter)
{
    for (const HartRule *rule : device.userChangeRules) {
        if (rule && rule->parameter == parameter)
            return true;
    }
    return false;
}

// The values the page lets the user type into: writable rows of the menus, not the polling address
// (moving the device on the line is a session of its own), no secrets.
QList<HParameter *> editable(const HartDevice &device, bool withoutRules)
{
    const QSet<const HParameter *> secrets = device.secretParameters();
    const HParameter *address = HartPortActions::pollingAddressParameter(device);
    QList<HParameter *> list;
    for (const HartMenu *menu : allMenus(device)) {
        for (const HartMenuItem &item : menu->items) {
            HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (!p || list.contains(p) || !p->isWritable() || p->isHidden() || p->isMeasured() ||
                p->isMasked() || p == address || secrets.contains(p) || p->type() > HParameter::TypeDate ||
                p->type() == HParameter::TypeTime || p->readState != HParameter::StateRead ||
                (withoutRules && hasUserRule(device, p)))
                continue;
            list << p;
        }
    }
    return list;
}

// A valid value of the parameter's type that differs, where it can, from the one it shows.
QVariant randomValue(const HParameter *p, const HartDevice *device, Random &random)
{
    switch (p->type()) {
    case HParameter::TypeEnum: {
        const auto *choice = static_cast<const ParameterEnum *>(p);
        QList<qint16> codes;
        for (const ListItem &item : *choice->items()) {
            if (choice->isItemVisible(item.code) && choice->isItemEnabled(item.code) &&
                item.code != choice->value() && !codes.contains(item.code))
                codes << item.code;
        }
        return codes.isEmpty() ? QVariant() : QVariant(int(codes[pick(random, codes.size())]));
    }
    case HParameter::TypeInt: {
        const auto *number = static_cast<const ParameterInt *>(p);
        const qint64 low = number->minimum();
        const qint64 high = qMin<qint64>(number->maximum(), low + (chance(random, 70) ? 100 : 100000));
        return int(low + qint64(random() % quint64(high - low + 1)));
    }
    case HParameter::TypeFloat:
    case HParameter::TypeDouble: {
        double low, high;
        if (p->type() == HParameter::TypeFloat) {
            low = static_cast<const ParameterFloat *>(p)->minimum;
            high = static_cast<const ParameterFloat *>(p)->maximum;
        } else {
            low = static_cast<const ParameterDouble *>(p)->minimum();
            high = static_cast<const ParameterDouble *>(p)->maximum();
        }
        double boundLow = NAN, boundHigh = NAN;
        if (device &&
            device->valueBounds(p, [](const HParameter *other) { return ModelLine::valueOf(other).toDouble(); },
                                boundLow, boundHigh)) {
            if (!std::isnan(boundLow))
                low = qMax(low, boundLow);
            if (!std::isnan(boundHigh))
                high = qMin(high, boundHigh);
        }
        low = qMax(low, -1000.0);
        high = qMin(high, 1000.0);
        if (!(high >= low))
            return QVariant();
        const double step = std::round((low + (high - low) * pick(random, 1001) / 1000.0) * 100.0) / 100.0;
        return qBound(low, step, high);
    }
    case HParameter::TypeString:
    case HParameter::TypeStringEnum: {
        const auto *field = static_cast<const ParameterString *>(p);
        static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        const int length = 1 + pick(random, qMax(1, qMin(8, int(field->maxLength()))));
        QString value;
        for (int i = 0; i < length; ++i)
            value += letters[pick(random, letters.size())];
        return value;
    }
    case HParameter::TypeDate:
        return QDate(2001 + pick(random, 30), 1 + pick(random, 12), 1 + pick(random, 28));
    default:
        return QVariant();
    }
}

// The item's bits in a data field, as '0' and '1'; empty when the field ends before them.
QByteArray fieldBits(const QByteArray &data, const HartCommandData &item)
{
    QByteArray bits;
    for (int i = item.bitOffset; i < item.bitOffset + item.bitLength; ++i) {
        if (i / 8 >= data.size())
            return QByteArray();
        bits += (quint8(data[i / 8]) >> (i % 8)) & 1 ? '1' : '0';
    }
    return bits;
}

// What the item puts on the wire for that value of its parameter. Under the value lock; the
// parameter is left as it was.
QByteArray encoded(HartCommandData &item, const QVariant &value)
{
    HParameter *p = item.parameter;
    const QVariant shown = ModelLine::valueOf(p);
    const quint16 flags = p->flags();
    const quint8 readState = p->readState;
    ModelLine::setAsEditor(p, value);
    HartRequest request;
    const bool written = item.write(request);
    ModelLine::setAsEditor(p, shown);
    for (int bit = 0; bit < 16; ++bit)
        p->setFlag(quint16(1u << bit), flags & (1u << bit));
    p->readState = readState;
    return written ? fieldBits(request.bytes, item) : QByteArray();
}

// One device's values as the object shows them.
struct Shown
{
    Values device;  // read values, as the device's
    Values pending; // the edits waiting to be written
};

Shown shownOf(HartDevice *device)
{
    const QMap<QByteArray, HParameter *> all = parametersOf(*device);
    std::lock_guard<std::mutex> values(device->valueMutex);
    Shown shown;
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const HParameter *p = it.value();
        if (p->readState == HParameter::StateRead && !p->isMeasured())
            shown.device.insert(it.key(), ModelLine::valueOf(p, true));
        if (p->isChanged())
            shown.pending.insert(it.key(), ModelLine::valueOf(p));
    }
    return shown;
}

struct Session;
using StepRun = void (*)(Session &, Random &);
struct StepKind
{
    const char *name;
    StepRun run;
    int weight;     // in a session of the model line
    int pageWeight; // in a session on the window
};

struct PageSession;

struct Session
{
    // A session of the model line: two like devices.
    explicit Session(ModelLine &line) : line(&line), sim(&line.sim), count(2) {}
    // A session on the real window: its one device.
    Session(HartSimulator *sim, PageSession *page) : sim(sim), page(page), count(1) {}
    ModelLine *line = nullptr;
    HartSimulator *sim = nullptr;
    PageSession *page = nullptr;
    int count = 2;
    // The values a fresh object of the device's model reads from the simulated device.
    std::function<Values(HartDevice *)> freshRead;
    HartDevice *devices[2] = {nullptr, nullptr};
    Values expected[2]; // the edits the user made and has not written
    // Values changed without being an edit when the session began (never read, a model's default
    // not yet written): not the user's, left out of the pending edits while they stay so.
    Values changedAtStart[2];

    // The pending edits, without the values changed at the start that stay so.
    Values edits(int i, const Values &pending) const
    {
        Values own = pending;
        for (auto it = changedAtStart[i].cbegin(); it != changedAtStart[i].cend(); ++it) {
            if (own.contains(it.key()) && same(own[it.key()], it.value()))
                own.remove(it.key());
        }
        return own;
    }
    Shown before[2];
    // What a write of this step may carry besides the device's value: the user's own edit (the
    // user's writes) and the values of a file or a like device.
    bool userWrite[2] = {false, false};
    Values taken[2];
    QSet<QByteArray> forced; // the values the procedures' windows showed
    // The steps played so far and the step that made each pending edit: a request suspected of
    // carrying an edit is judged against the session replayed without that step.
    QList<SessionPlayer::Step> steps;
    QMap<QByteArray, int> editedIn[2];
    // Plays steps on a fresh line, unchecked, and gives what went out in the last one; none for the
    // window's sessions (one program at a time).
    std::function<QList<SimRequest>(const QList<SessionPlayer::Step> &)> replay;
    bool replaying = false;
    QString failure;
    QStringList notes; // what each step did, for the report
    QTemporaryDir dir;

    void fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what;
    }
};

HartActionTargetPtr targetOf(HartDevice *device, const QString &path)
{
    return HartActionTargetPtr::create(HartDeviceKey::of(*device), path);
}

bool portAction(Session &s, HartDevice *device, const QString &path,
                bool (*action)(HartHandler &, const HartActionTargetPtr &))
{
    bool ok = false;
    s.line->onPort([&](HartHandler &handler) {
        const HartActionTargetPtr target = targetOf(device, path);
        handler.setActionTarget(target);
        ok = action(handler, target);
        handler.setActionTarget(HartActionTargetPtr());
    });
    return ok;
}

// The keys of the file's values that a load puts into the device.
QList<HParameter *> fileValues(HartDevice *device, bool ownKept)
{
    QList<HParameter *> all, unread;
    collectDeviceParameters(device, all, unread);
    for (HParameter *p : device->configurationIdentity())
        all.removeAll(p);
    if (ownKept) {
        for (HParameter *p : device->ownValues())
            all.removeAll(p);
    }
    return all;
}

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
    s.line->edit(p, value, device);
    s.expected[0] = s.edits(0, shownOf(device).pending);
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
void afterWrite(Session &s)
{
    HartDevice *device = s.devices[0];
    const Shown now = shownOf(device);
    const Values pending = s.edits(0, now.pending);
    Values left;
    for (auto it = s.expected[0].cbegin(); it != s.expected[0].cend(); ++it) {
        if (pending.contains(it.key()))
            left.insert(it.key(), it.value());
        else if (now.device.contains(it.key()) && !same(now.device[it.key()], it.value()))
            s.fail(QStringLiteral("write: %1 = %2 written, the device's value shows %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()), text(now.device[it.key()])));
    }
    s.expected[0] = left;
}

void stepWrite(Session &s, Random &)
{
    s.userWrite[0] = true;
    s.line->writeChanged(s.devices[0]);
    afterWrite(s);
}

void saveAndLoad(Session &s, int into)
{
    const QString path = s.dir.filePath(QStringLiteral("session.pelconf"));
    if (!portAction(s, s.devices[0], path, HartPortActions::readAndSave)) {
        s.fail(QStringLiteral("file: the save failed"));
        return;
    }
    const Values saved = shownOf(s.devices[0]).device;
    if (!portAction(s, s.devices[into], path, HartPortActions::readAndLoad)) {
        s.fail(QStringLiteral("file: the load failed"));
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
    s.line->writeChanged(s.devices[1]);
}

void stepSaveLoad(Session &s, Random &)
{
    saveAndLoad(s, 0);
}

void stepSaveLoadLike(Session &s, Random &)
{
    saveAndLoad(s, 1);
}

void stepWriteLike(Session &s, Random &)
{
    s.line->readAll(s.devices[0]);
    s.before[0] = shownOf(s.devices[0]);
    s.before[0].pending = s.edits(0, s.before[0].pending);
    s.devices[0]->measureEnabled = true;
    s.devices[1]->measureEnabled = true;
    s.userWrite[1] = true;
    s.taken[1] = s.before[0].device;
    portAction(s, s.devices[0], QString(), HartPortActions::writeSelected);
    // What the like device took is what the source holds, never the source's edit.
    const Shown like = shownOf(s.devices[1]);
    for (auto it = s.before[0].pending.cbegin(); it != s.before[0].pending.cend(); ++it) {
        const QVariant held = s.before[0].device.value(it.key());
        if (like.device.contains(it.key()) && same(like.device[it.key()], it.value()) && !same(held, it.value()))
            s.fail(QStringLiteral("write into like devices: %1 = %2 went over, the source holds %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()), text(held)));
    }
}

// The device's odd turn while a procedure runs.
void deviceMisbehaves(Session &s, Random &random)
{
    QList<int> writes;
    for (const HartCommand *command : s.devices[0]->commands) {
        if (command->kind != HartCommand::Read && !writes.contains(command->number))
            writes << command->number;
    }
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

void runProcedure(Session &s, Random &random, bool typeMeanwhile)
{
    HartDevice *device = s.devices[0];
    if (device->actions.isEmpty())
        return;
    HartAction *action = device->actions[pick(random, device->actions.size())];
    s.notes << QStringLiteral("«%1»").arg(action->name);
    deviceMisbehaves(s, random);

    ScriptedActionWindow &user = s.line->newUser();
    const quint32 seed = random();
    auto typed = std::make_shared<Values>();
    const QList<HParameter *> rows = typeMeanwhile ? editable(*device, true) : QList<HParameter *>();
    // The user at the windows: values typed into them, buttons pressed, then a way out.
    const int presses = 1 + pick(random, 4);
    const int lastWay = pick(random, 4);
    for (int i = 0; i < presses; ++i) {
        const bool last = i == presses - 1;
        const int way = last ? lastWay : 0;
        user.add([&user, seed, i, way, typed, rows, device](HartActionInput &record) {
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
            ScriptedActionWindow::edit([&record, &own, device] {
                for (HParameter *p : qAsConst(record.parameters)) {
                    if (p->isWritable() && !p->isHidden() && chance(own, 40)) {
                        const QVariant value = randomValue(p, device, own);
                        if (value.isValid())
                            ModelLine::setAsEditor(p, value);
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
    for (auto it = typed->cbegin(); it != typed->cend(); ++it) {
        s.notes.last() += QStringLiteral(", %1 = %2 typed meanwhile").arg(QString::fromLatin1(it.key()), text(it.value()));
        if (now.device.contains(it.key()) && same(now.device[it.key()], it.value()))
            s.expected[0].remove(it.key());
        else
            s.expected[0].insert(it.key(), it.value());
    }
}

void stepProcedure(Session &s, Random &random)
{
    runProcedure(s, random, false);
}

void stepTypeDuringProcedure(Session &s, Random &random)
{
    runProcedure(s, random, true);
}


// ---- Sessions on the real window: the page of the one device, keys typed as a user types them.

struct PageSession
{
    MainWindow *window = nullptr;
    TabDevice *page = nullptr;
};

bool waitIdle()
{
    const bool idle = DevicePageSteps::waitForTasks();
    // The finish notices reach the page queued.
    QCoreApplication::processEvents();
    return idle;
}

// Idle but for a procedure of the device that waits at its window: that one ends only when the
// window is left, so waiting for it would only run out the timeout.
bool waitIdleBut(HartDevice *device)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    const bool idle = QTest::qWaitFor(
        [tasks, device] { return tasks->taskCount() <= (tasks->isFunctionRunning(device) ? 1 : 0); },
        DevicePageSteps::timeoutMs);
    QCoreApplication::processEvents();
    return idle;
}

// Waits until the shown menu is read (or its read has ended, failed).
void waitShown(TabDevice *page)
{
    QTest::qWaitFor([page] { return page->currentMenu() && page->currentMenu()->initState && page->tableModel()->readState(); },
                    3000);
    waitIdle();
}

HParameter *rowParameter(const AppModelParameters *model, int row)
{
    return static_cast<HParameter *>(model->data(model->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
}

// Typed as a keyboard does, letters outside ASCII too (QTest::keyClicks takes ASCII only).
void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        const Qt::Key key = Qt::Key(c.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Press, widget, key, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, widget, key, QString(c), Qt::NoModifier);
    }
}

bool procedureRunning(Session &s)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    return tasks && tasks->isFunctionRunning(s.devices[0]);
}

// Keys typed into a cell of the table as a user types them: digits, a letter that begins another
// row's text, Ctrl+A, Enter or Escape; an editor still open is left by Enter or Escape. Meanwhile
// (drawn from `meanwhile`, so that the keys stay those of the step) a task of another device
// ends, which rebuilds the page's rows under the cell and its editor.
void typeIntoCell(QWidget *window, HTableView *view, const AppModelParameters *model, int row, Random &random,
                  Random &meanwhile, QString &note)
{
    QList<int> rows;
    for (int other = 0; other < model->rowCount(); ++other) {
        if (rowParameter(model, other))
            rows << other;
    }
    QApplication::setActiveWindow(window);
    view->setFocus();
    // The table's search by typed letters starts afresh with each step (as after a user's pause)
    // and takes every key of the step (as from a quick typist): a session replays the same.
    view->keyboardSearch(QString());
    view->setCurrentIndex(model->index(row, 1));
    QCoreApplication::processEvents();
    auto target = [view]() -> QWidget * {
        QWidget *focus = QApplication::focusWidget();
        return focus && view->isAncestorOf(focus) ? focus : view;
    };
    const int keys = 1 + pick(random, 5);
    for (int k = 0; k < keys; ++k) {
        if (chance(meanwhile, 20)) {
            note += QStringLiteral(" (a task ends)");
            emit HartTaskHandler::instance()->signalTaskFinish(0, 0);
            if (chance(meanwhile, 50))
                QCoreApplication::processEvents();
        }
        QWidget *to = target();
        switch (pick(random, 5)) {
        case 0: {
            QString digits;
            for (int d = 1 + pick(random, 3); d > 0; --d)
                digits += QChar('0' + pick(random, 10));
            note += QLatin1Char(' ') + digits;
            typeText(to, digits);
            break;
        }
        case 1: {
            // The first letter of another row's value.
            const int other = rows.isEmpty() ? row : rows[pick(random, rows.size())];
            const QString text = model->data(model->index(other, 1)).toString().trimmed();
            if (!text.isEmpty() && text[0].isPrint()) {
                note += QStringLiteral(" «%1»").arg(text[0]);
                typeText(to, QString(text[0]));
            }
            break;
        }
        case 2:
            note += QStringLiteral(" Ctrl+A");
            QTest::keyClick(to, Qt::Key_A, Qt::ControlModifier);
            break;
        case 3:
            note += QStringLiteral(" Enter");
            QTest::keyClick(to, Qt::Key_Return);
            break;
        default:
            note += QStringLiteral(" Escape");
            QTest::keyClick(to, Qt::Key_Escape);
            break;
        }
        QCoreApplication::processEvents();
    }
    if (target() != view) {
        const bool enter = chance(random, 50);
        note += enter ? QStringLiteral(" Enter") : QStringLiteral(" Escape");
        QTest::keyClick(target(), enter ? Qt::Key_Return : Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

// A row of the shown menu is selected and keys are typed into it. The keys edit that row or
// nothing: a read-only row, or any row while a procedure runs on the device, takes no edit.
void typeKeys(Session &s, Random &random)
{
    TabDevice *page = s.page->page;
    const AppModelParameters *model = page->tableModel();
    QList<int> rows;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (rowParameter(model, row))
            rows << row;
    }
    if (rows.isEmpty())
        return;
    const int row = rows[pick(random, rows.size())];
    HParameter *p = rowParameter(model, row);
    const bool running = procedureRunning(s);
    bool writable = false;
    QString name;
    {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        writable = p->isWritable() && !p->isHidden();
        name = p->name() ? *p->name() : QString::fromLatin1(p->key);
    }
    s.notes.last() += QStringLiteral(" on «%1» (%2):").arg(name,
                                                          writable ? QStringLiteral("writable") : QStringLiteral("read-only"));
    Random meanwhile = random;
    meanwhile.discard(1000);
    typeIntoCell(s.page->window, page->tableView(), model, row, random, meanwhile, s.notes.last());
    // What the keys did reaches the values through queued events too, and the tasks that the
    // rules of an edit start run to their end. A procedure that was waiting before the keys is
    // still waiting after them.
    if (running)
        waitIdleBut(s.devices[0]);
    else
        waitIdle();
    if (!writable || running)
        return;
    const Values pending = s.edits(0, shownOf(s.devices[0]).pending);
    if (hasUserRule(*s.devices[0], p)) {
        // Its rules make edits of their own.
        s.expected[0] = pending;
    } else if (pending.contains(p->key)) {
        s.expected[0].insert(p->key, pending[p->key]);
    } else {
        s.expected[0].remove(p->key);
    }
}

void stepPageKeys(Session &s, Random &random)
{
    s.notes << QString();
    typeKeys(s, random);
}

QList<QModelIndex> menuIndexes(TabDevice *page)
{
    QList<QModelIndex> list;
    for (const QModelIndex &index : collectModelIndexes(page->menuModel())) {
        if (page->menuModel()->menuAt(index))
            list << index;
    }
    return list;
}

void showMenuAt(Session &s, const QModelIndex &index)
{
    TabDevice *page = s.page->page;
    page->menuView()->setCurrentIndex(index);
    HartMenu *menu = page->menuModel()->menuAt(index);
    QTest::qWaitFor([page, menu] { return page->currentMenu() == menu; }, 3000);
    waitShown(page);
}

void stepPageMenu(Session &s, Random &random)
{
    const QList<QModelIndex> menus = menuIndexes(s.page->page);
    if (menus.isEmpty())
        return;
    const QModelIndex index = chance(random, 25) ? s.page->page->menuView()->currentIndex()
                                                  : menus[pick(random, menus.size())];
    // Reopened: away and back.
    if (index == s.page->page->menuView()->currentIndex() && menus.size() > 1)
        showMenuAt(s, menus[index == menus.first() ? 1 : 0]);
    s.notes << QStringLiteral("«%1»").arg(index.data().toString());
    showMenuAt(s, index);
}

void stepPageRead(Session &s, Random &)
{
    TabDevice *page = s.page->page;
    s.notes << QStringLiteral("«Считать» of «%1»").arg(page->currentMenu() ? page->currentMenu()->name : QString());
    // Asking for the menu's values is asking for the device's: its edits go.
    if (HartMenu *menu = page->currentMenu()) {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (const HartMenuItem &item : qAsConst(menu->items)) {
            HParameter *p = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (p && p->isWritable())
                s.expected[0].remove(p->key);
        }
    }
    QTest::mouseClick(page->readButton(), Qt::LeftButton);
    waitIdle();
    waitShown(page);
}

void stepPageWrite(Session &s, Random &)
{
    TabDevice *page = s.page->page;
    s.notes << QStringLiteral("«Записать»");
    if (!page->writeButton()->isEnabled())
        return;
    s.userWrite[0] = true;
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    waitIdle();
    waitShown(page);
    afterWrite(s);
}

// A procedure started from its button on the page; while its windows wait, keys are typed into the
// page; each window is left a random way (a button of its own, Cancel among them, or the title bar).
void stepPageProcedure(Session &s, Random &random)
{
    TabDevice *page = s.page->page;
    QList<QPair<QModelIndex, int>> buttons; // the menu, the procedure's index
    for (const QModelIndex &index : menuIndexes(page)) {
        std::lock_guard<std::mutex> values(s.devices[0]->valueMutex);
        for (const HartMenuItem &item : qAsConst(page->menuModel()->menuAt(index)->items)) {
            if (item.kind == HartMenuItem::Action && item.action())
                buttons << qMakePair(index, item.action()->index);
        }
    }
    if (buttons.isEmpty())
        return;
    const auto chosen = buttons[pick(random, buttons.size())];
    QString name;
    for (const HartAction *action : qAsConst(s.devices[0]->actions)) {
        if (action->index == chosen.second)
            name = action->name;
    }
    s.notes << QStringLiteral("«%1» in «%2»").arg(name, chosen.first.data().toString());
    showMenuAt(s, chosen.first);
    deviceMisbehaves(s, random);
    // The user's keys in the procedure's windows, drawn apart so that the step's other draws stay.
    Random windowKeys = random;
    windowKeys.discard(3000);
    QMetaObject::invokeMethod(page, "onActionButtonPressed", Q_ARG(int, chosen.second));
    for (int windows = 0; windows < 8; ++windows) {
        MenuActionInput *input = nullptr;
        // The model line shortens the procedures' waits: a window comes soon or not at all.
        QTest::qWaitFor([&] {
            input = s.page->window->findChild<MenuActionInput *>();
            return input || !procedureRunning(s);
        }, 5000);
        if (!input)
            break;
        for (const HParameter *p : qAsConst(input->record()->parameters))
            s.forced.insert(p->key);
        // The procedure may close its window while the keys are typed (its wait ran out).
        QPointer<MenuActionInput> open(input);
        if (chance(random, 50)) {
            s.notes.last() += QStringLiteral(", typed while it waits");
            typeKeys(s, random);
        }
        // Typed into the window too: what it takes the procedure forces, and the procedure may
        // rebuild the window's rows meanwhile (a choice that shows other values).
        if (HTableView *table = open ? input->tableView() : nullptr; table && chance(windowKeys, 50)) {
            const AppModelParameters *model = input->tableModel();
            QList<int> rows;
            for (int row = 0; row < model->rowCount(); ++row) {
                if (rowParameter(model, row))
                    rows << row;
            }
            if (!rows.isEmpty()) {
                const int row = rows[pick(windowKeys, rows.size())];
                s.notes.last() += QStringLiteral(", typed into the window on «%1»:")
                                      .arg(model->data(model->index(row, 0)).toString());
                Random meanwhile = windowKeys;
                meanwhile.discard(1000);
                typeIntoCell(input, table, model, row, windowKeys, meanwhile, s.notes.last());
            }
        }
        if (!open) {
            s.notes.last() += QStringLiteral(", the window closed meanwhile");
            continue;
        }
        const QList<HButton *> presses = input->findChildren<HButton *>();
        HStatusBar *status = s.page->window->findChild<HStatusBar *>();
        if (status && status->stopButton()->isEnabled() && chance(random, 15)) {
            s.notes.last() += QStringLiteral(", the stop button");
            QTest::mouseClick(status->stopButton(), Qt::LeftButton);
        } else if (presses.isEmpty() || chance(random, 25)) {
            s.notes.last() += QStringLiteral(", closed by the title bar");
            input->close();
        } else {
            HButton *press = presses[pick(random, presses.size())];
            s.notes.last() += QStringLiteral(", «%1»").arg(press->text());
            QTest::mouseClick(press, Qt::LeftButton);
        }
        // A continue button leaves its window open.
        QTest::qWaitFor([&] { return open.isNull() || open != s.page->window->findChild<MenuActionInput *>(); }, 300);
    }
    // Still running after its windows: the user stops it.
    if (procedureRunning(s)) {
        if (HStatusBar *status = s.page->window->findChild<HStatusBar *>()) {
            s.notes.last() += QStringLiteral(", still running: the stop button");
            QTest::mouseClick(status->stopButton(), Qt::LeftButton);
        }
        for (MenuActionInput *input : s.page->window->findChildren<MenuActionInput *>())
            input->close();
    }
    waitIdle();
    s.sim->clearFailures();
    waitShown(page);
}

const StepKind kinds[] = {
    {"edit", stepEdit, 30, 0},
    {"readMenu", stepReadMenu, 10, 0},
    {"readAll", stepReadAll, 6, 0},
    {"write", stepWrite, 12, 0},
    {"saveLoad", stepSaveLoad, 5, 0},
    {"saveLoadLike", stepSaveLoadLike, 5, 0},
    {"writeLike", stepWriteLike, 5, 0},
    {"procedure", stepProcedure, 15, 0},
    // The page takes no edits while a procedure runs: typing meanwhile is played by the window
    // sessions (pageProcedure); this kind stays for replays only.
    {"typeDuringProcedure", stepTypeDuringProcedure, 0, 0},
    {"keys", stepPageKeys, 0, 40},
    {"menu", stepPageMenu, 0, 20},
    {"pageRead", stepPageRead, 0, 8},
    {"pageWrite", stepPageWrite, 0, 12},
    {"pageProcedure", stepPageProcedure, 0, 15},
};
constexpr int kindCount = int(sizeof(kinds) / sizeof(kinds[0]));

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
    int ordinal = 0; // of the step's requests with its command, frame and address
};

// A procedure may send a constant of its own that happens to equal the user's edit. The session
// replayed without the step that made the edit tells it from a leak: the same request then carries
// the same bits only when they were never the edit's. Without a replay the suspicion stands.
bool carriesEdit(Session &s, int device, const OutgoingFault &suspect)
{
    const int made = s.editedIn[device].value(suspect.key, -1);
    if (!s.replay || made < 0 || made >= s.steps.size() - 1)
        return true;
    QList<SessionPlayer::Step> without = s.steps;
    without.removeAt(made);
    int ordinal = 0;
    for (const SimRequest &request : s.replay(without)) {
        if (request.longFrame != suspect.request.longFrame || request.address != suspect.request.address ||
            request.command != suspect.request.command || ordinal++ != suspect.ordinal)
            continue;
        return fieldBits(request.data, *suspect.item) != suspect.sent;
    }
    return true;
}

// The one check after every step.
void check(Session &s, const QList<SimRequest> &requests)
{
    for (int i = 0; i < s.count; ++i) {
        HartDevice *device = s.devices[i];
        const QString who = i == 0 ? QStringLiteral("device") : QStringLiteral("like device");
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
            // The device came to hold what the user typed by another way (the same value typed into
            // a procedure's window and written): nothing is left to write, and no edit shows. Had the
            // edit itself gone out, (c) says so.
            if (s.expected[i].contains(key) && !pending.contains(key) && now.device.contains(key) &&
                same(now.device[key], s.expected[i][key])) {
                s.expected[i].remove(key);
                continue;
            }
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

        // (c) What went out.
        const SimulatedDevice simulated = s.sim->device(i);
        const QMap<QByteArray, HParameter *> all = parametersOf(*device);
        QList<OutgoingFault> found;
        {
            std::lock_guard<std::mutex> values(device->valueMutex);
            {
                // Requests of one command to one address so far, for finding the request in a replay.
                QHash<QByteArray, int> sentBefore;
                for (const SimRequest &request : requests) {
                    const bool mine = request.longFrame ? simulated.matchesLongAddress(request.address)
                                                        : (request.address.isEmpty() ? -1 : quint8(request.address[0]) & 0x3F) ==
                                                              simulated.pollingAddress;
                    if (!mine)
                        continue;
                    const int ordinal =
                        sentBefore[QByteArray::number(request.command) + (request.longFrame ? 'L' : 'S') + request.address]++;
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
                            QList<QByteArray> allowed;
                            for (const Values *values :
                                 std::initializer_list<const Values *>{&s.before[i].device, &now.device, &s.taken[i]}) {
                                if (values->contains(key))
                                    allowed << encoded(*item, values->value(key));
                            }
                            const bool editPending = s.before[i].pending.contains(key);
                            const QByteArray edit =
                                editPending ? encoded(*item, s.before[i].pending[key]) : QByteArray();
                            if (editPending && s.userWrite[i])
                                allowed << edit;
                            // The device's value now is the edit only because this request took
                            // it there, unless a procedure's window showed the value to the user.
                            const bool editSent = editPending && !s.userWrite[i] && sent == edit &&
                                                  !s.forced.contains(key) &&
                                                  !(s.before[i].device.contains(key) &&
                                                    encoded(*item, s.before[i].device[key]) == edit) &&
                                                  !(s.taken[i].contains(key) && encoded(*item, s.taken[i][key]) == edit);
                            if (allowed.contains(sent) && !editSent)
                                continue;
                            if (editPending && sent == edit)
                                faults << OutgoingFault{QStringLiteral("(c) %1: command %2 carried the user's unwritten edit %3 = %4")
                                                           .arg(who)
                                                           .arg(request.command)
                                                           .arg(QString::fromLatin1(key), text(s.before[i].pending[key])),
                                                       key, item, sent, request, ordinal};
                            else if (s.userWrite[i] && s.before[i].device.contains(key))
                                faults << OutgoingFault{QStringLiteral("(c) %1: command %2 carried %3 bits %4, neither the device's "
                                                                       "value %5 (bits %6) nor the user's edit %7")
                                                           .arg(who)
                                                           .arg(request.command)
                                                           .arg(QString::fromLatin1(key), QString::fromLatin1(sent),
                                                                text(s.before[i].device.value(key)),
                                                                QString::fromLatin1(allowed.value(0)),
                                                                text(s.before[i].pending.value(key))),
                                                       QByteArray(), nullptr, QByteArray(), SimRequest(), 0};
                        }
                        if (!judged || faults.size() < best.size())
                            best = faults;
                        judged = true;
                    }
                    if (!best.isEmpty())
                        found << best.first();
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

} // namespace

QList<SessionPlayer::Target> SessionPlayer::targets()
{
    QList<Target> list;
    for (const HartDeviceBuilder::DeviceKey &key : HartDeviceBuilder::registeredTypes()) {
        const quint16 type = key.deviceType;
        if (!SimModels::find(type))
            continue;
        list << Target{QStringLiteral("0x%1").arg(type, 4, 16, QLatin1Char('0')).toUpper().replace(
                           QStringLiteral("0X"), QStringLiteral("0x")),
                       [type](ModelLine &line) {
                           line.addModel(type, 0);
                           line.addModel(type, 1);
                       },
                       [type] { return SimModels::make(type, 0, 0x0A0000 | (type & 0xFF)); }};
    }
    list << Target{QStringLiteral("generic"), [](ModelLine &line) {
                       line.add(SimulatedDevice::other(0, 0x26, 0x2618, 0x0C0001));
                       line.add(SimulatedDevice::other(1, 0x26, 0x2618, 0x0C0002));
                   },
                   [] { return SimulatedDevice::other(0, 0x26, 0x2618, 0x0C0001); }};
    list << Target{QStringLiteral("hart5"), [](ModelLine &line) {
                       line.add(SimulatedDevice::hart5(0, 0x26, 0x18, 0x0C0003));
                       line.add(SimulatedDevice::hart5(1, 0x26, 0x18, 0x0C0004));
                   },
                   [] { return SimulatedDevice::hart5(0, 0x26, 0x18, 0x0C0003); }};
    list << Target{QStringLiteral("lacking"), [](ModelLine &line) {
                       for (int address = 0; address < 2; ++address) {
                           SimulatedDevice device = SimulatedDevice::other(address, 0x26, 0x2618, 0x0C0005 + address);
                           device.lackingCommands = {14, 16};
                           line.add(device);
                       }
                   }};
    return list;
}

QStringList SessionPlayer::kindNames()
{
    QStringList names;
    for (const StepKind &kind : kinds)
        names << QString::fromLatin1(kind.name);
    return names;
}

QList<SessionPlayer::Step> SessionPlayer::randomSession(quint32 seed, bool page)
{
    Random random(seed);
    // A hunt may leave out kinds of steps whose faults it already knows (SESSIONS_SKIP=writeLike,...).
    const QStringList skipped = qEnvironmentVariable("SESSIONS_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    int weights[kindCount];
    int total = 0;
    for (int kind = 0; kind < kindCount; ++kind) {
        weights[kind] = skipped.contains(QLatin1String(kinds[kind].name)) ? 0 : page ? kinds[kind].pageWeight : kinds[kind].weight;
        total += weights[kind];
    }
    QList<Step> steps;
    const int length = 3 + pick(random, 8);
    for (int i = 0; i < length; ++i) {
        int at = pick(random, total), kind = 0;
        while (at >= weights[kind])
            at -= weights[kind++];
        steps << Step{kind, quint32(random())};
    }
    return steps;
}

namespace {

// Plays the steps, checking after each: empty when every check held.
QString playSteps(Session &s, const QList<SessionPlayer::Step> &steps, const std::function<void()> &settle)
{
    for (int n = 0; n < steps.size(); ++n) {
        const SessionPlayer::Step &step = steps[n];
        for (int i = 0; i < s.count; ++i) {
            s.before[i] = shownOf(s.devices[i]);
            s.before[i].pending = s.edits(i, s.before[i].pending);
            s.userWrite[i] = false;
            s.taken[i].clear();
        }
        s.sim->clearRequests();
        s.steps = steps.mid(0, n + 1);
        Random random(step.seed);
        // A step of the other kind of session is no step here.
        if ((s.page ? kinds[step.kind].pageWeight : kinds[step.kind].weight) > 0)
            kinds[step.kind].run(s, random);
        if (settle)
            settle();
        if (s.replaying)
            continue;
        check(s, s.sim->requests());
        if (s.notes.size() == n)
            s.notes << QString();
        if (!s.failure.isEmpty()) {
            QString done;
            for (int i = 0; i <= n; ++i)
                done += QStringLiteral("\n    %1. %2 %3").arg(i + 1).arg(QString::fromLatin1(kinds[steps[i].kind].name), s.notes.value(i));
            return QStringLiteral("step %1 (%2): %3%4").arg(n + 1).arg(QString::fromLatin1(kinds[step.kind].name), s.failure, done);
        }
    }
    return QString();
}

// A session of the model line; `replayed` plays it unchecked and takes what went out in its last step.
QString playLine(const SessionPlayer::Target &target, const QList<SessionPlayer::Step> &steps,
                 QList<SimRequest> *replayed)
{
    ModelLine line;
    target.addDevices(line);
    if (!line.search() || line.devices().size() < 2)
        return QStringLiteral("the search did not find the two devices");
    Session s(line);
    s.freshRead = [&line](HartDevice *device) {
        Values read;
        line.onPort([&](HartHandler &handler) { read = freshRead(handler, device); });
        return read;
    };
    s.devices[0] = line.device(0);
    s.devices[1] = line.device(1);
    for (int i = 0; i < 2; ++i) {
        line.readAll(s.devices[i]);
        s.changedAtStart[i] = shownOf(s.devices[i]).pending;
    }
    s.replaying = replayed != nullptr;
    if (!s.replaying) {
        s.replay = [&target](const QList<SessionPlayer::Step> &steps) {
            QList<SimRequest> requests;
            playLine(target, steps, &requests);
            return requests;
        };
    }
    const QString failure = playSteps(s, steps, nullptr);
    if (replayed)
        *replayed = s.sim->requests();
    return failure;
}

} // namespace

QString SessionPlayer::play(const Target &target, const QList<Step> &steps)
{
    return playLine(target, steps, nullptr);
}

QString SessionPlayer::playPage(const Target &target, const QList<Step> &steps)
{
    if (!target.pageDevice)
        return QStringLiteral("no device for the window");
    Settings *settings = Settings::instance();
    settings->setValue(idMeasureAfterSearch, false);
    settings->prSearchLimit.setValue(0);
    settings->prSearchMode.setValue(0);
    const int keyInterval = QApplication::keyboardInputInterval();
    QApplication::setKeyboardInputInterval(3600 * 1000);
    const auto restore = qScopeGuard([keyInterval] { QApplication::setKeyboardInputInterval(keyInterval); });
    DevicePageFixture program;
    if (!program.start(target.pageDevice()))
        return QStringLiteral("the program did not start on the line");
    PageSession page;
    page.window = program.window();
    page.page = DevicePageSteps::searchAndOpenFirst(page.window);
    if (!page.page)
        return QStringLiteral("the search did not open the device's page");
    HartSimulator *sim = program.simulator();
    Session s(sim, &page);
    SystemHandler::instance()->modelPorts->visitRunningPortDevices(
        [&s](int, const QList<HartDevice *> &devices) { s.devices[0] = devices.value(0); });
    if (!s.devices[0])
        return QStringLiteral("the search found no device");
    // The fresh object reads on a line of its own to the same device, while the program's port
    // waits for its device list.
    PortRunner fresh(sim->portName());
    // A device whose memory is as it was at the last fresh read answers alike: what was read then
    // is what a fresh object reads now (a read that itself changed the memory is never reused).
    QByteArray readImage;
    Values lastRead;
    s.freshRead = [&fresh, &readImage, &lastRead, sim](HartDevice *device) {
        const QByteArray image = sim->device(0).stateImage();
        if (!readImage.isEmpty() && image == readImage)
            return lastRead;
        Values read;
        SystemHandler::instance()->modelPorts->visitRunningPorts([&](HartHandler *handler) {
            handler->lock();
            QThread::msleep(50);
            fresh.run([&](HartHandler &own) { read = freshRead(own, device); });
            handler->unlock();
        });
        readImage = sim->device(0).stateImage() == image ? image : QByteArray();
        lastRead = read;
        return read;
    };
    // The port waits at its device list: the device's short pause between commands is set before
    // the port reads it again, as the model line sets it.
    SystemHandler::instance()->modelPorts->visitRunningPorts([&s](HartHandler *handler) {
        handler->lock();
        QThread::msleep(50);
        s.devices[0]->interCommandDelay = 10;
        handler->unlock();
    });
    waitIdle();
    s.changedAtStart[0] = shownOf(s.devices[0]).pending;
    const QString failure = playSteps(s, steps, [] { waitIdle(); });
    // The window goes before the line it talks to.
    for (MenuActionInput *input : page.window->findChildren<MenuActionInput *>())
        input->close();
    waitIdle();
    program.stop();
    return failure;
}

QString SessionPlayer::faultKind(const QString &failure)
{
    const QString step = failure.section(QLatin1Char('('), 1, 1).section(QLatin1Char(')'), 0, 0);
    const QString check = failure.section(QStringLiteral("): "), 1).section(QLatin1Char('\n'), 0, 0);
    // The checks on one value name it; the others (file, write into like devices) are one kind each.
    const bool perValue = check.startsWith(QStringLiteral("(a)")) || check.startsWith(QStringLiteral("(b)"));
    QStringList words = check.split(QLatin1Char(' ')).mid(0, perValue ? 4 : 1);
    for (QString &word : words)
        word.remove(QRegularExpression(QStringLiteral("^[0-9]+|=.*$")));
    return step + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

QList<SessionPlayer::Step> SessionPlayer::shrink(const Target &target, QList<Step> steps, QString *failure, bool page)
{
    // The same fault: the same check on the same value.
    auto signature = [](const QString &text) { return faultKind(text).section(QLatin1Char(' '), 1); };
    const QString wanted = signature(*failure);
    for (int i = steps.size() - 1; i >= 0; --i) {
        QList<Step> shorter = steps;
        shorter.removeAt(i);
        const QString result = page ? playPage(target, shorter) : play(target, shorter);
        if (!result.isEmpty() && signature(result) == wanted) {
            steps = shorter;
            *failure = result;
        }
    }
    return steps;
}

QString SessionPlayer::describe(const QList<Step> &steps)
{
    QStringList parts;
    for (const Step &step : steps)
        parts << QStringLiteral("%1:%2").arg(QString::fromLatin1(kinds[step.kind].name)).arg(step.seed);
    return parts.join(QLatin1Char(' '));
}

QList<SessionPlayer::Step> SessionPlayer::parse(const QString &text)
{
    QList<Step> steps;
    const QStringList names = kindNames();
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int kind = names.indexOf(part.section(QLatin1Char(':'), 0, 0));
        bool ok = false;
        const quint32 seed = part.section(QLatin1Char(':'), 1).toUInt(&ok);
        if (kind < 0 || !ok)
            return {};
        steps << Step{kind, seed};
    }
    return steps;
}
