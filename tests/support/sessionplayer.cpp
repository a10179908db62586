// Seeded random sessions: the targets, a session drawn from its seed, and the play of its steps
// with the checks after each (sessionsteps.cpp, sessionpagesteps.cpp, sessionchecks.cpp).
#include "sessionchecks.h"
#include "sessionstate.h"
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
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>

using namespace sessions;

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
    // What a device never reports it may hold as any number, not the one the program starts with:
    // the HART 5 devices' reply preambles, the lacking devices' final assembly numbers.
    const auto hart5 = [](int address, quint32 id) {
        SimulatedDevice device = SimulatedDevice::hart5(address, 0x26, 0x18, id);
        device.replyPreambles = quint8(7 + address);
        return device;
    };
    list << Target{QStringLiteral("hart5"), [hart5](ModelLine &line) {
                       line.add(hart5(0, 0x0C0003));
                       line.add(hart5(1, 0x0C0004));
                   },
                   [hart5] { return hart5(0, 0x0C0003); }};
    const auto lacking = [](int address) {
        SimulatedDevice device = SimulatedDevice::other(address, 0x26, 0x2618, quint32(0x0C0005 + address));
        device.lackingCommands = {14, 16};
        device.finalAssembly = quint32(0x31A5 + address);
        return device;
    };
    list << Target{QStringLiteral("lacking"), [lacking](ModelLine &line) {
                       for (int address = 0; address < 2; ++address)
                           line.add(lacking(address));
                   },
                   [lacking] { return lacking(0); }};
    return list;
}


namespace {

// SESSIONS_SKIP's "a>b" entries: no step of kind b after one of kind a.
QList<QPair<int, int>> skippedAfter()
{
    QList<QPair<int, int>> pairs;
    const QStringList names = SessionPlayer::kindNames();
    for (const QString &entry : qEnvironmentVariable("SESSIONS_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int a = names.indexOf(entry.section(QLatin1Char('>'), 0, 0));
        const int b = names.indexOf(entry.section(QLatin1Char('>'), 1, 1));
        if (entry.contains(QLatin1Char('>')) && a >= 0 && b >= 0)
            pairs << qMakePair(a, b);
    }
    return pairs;
}

QList<SessionPlayer::Step> dropSkippedAfter(const QList<SessionPlayer::Step> &steps)
{
    const QList<QPair<int, int>> pairs = skippedAfter();
    QList<SessionPlayer::Step> kept;
    QSet<int> seen;
    for (const SessionPlayer::Step &step : steps) {
        bool drop = false;
        for (const auto &pair : pairs)
            drop = drop || (pair.second == step.kind && seen.contains(pair.first));
        if (!drop)
            kept << step;
        seen.insert(step.kind);
    }
    return kept;
}

} // namespace

QList<SessionPlayer::Step> SessionPlayer::randomSession(quint32 seed, bool page)
{
    Random random(seed);
    // A hunt may leave out kinds of steps whose faults it already knows (SESSIONS_SKIP=writeLike,...).
    const QStringList skipped = qEnvironmentVariable("SESSIONS_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    QVector<int> weights(kindCount);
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
    return dropSkippedAfter(steps);
}

QList<SessionPlayer::Step> SessionPlayer::tourSession(quint32 seed, bool page)
{
    Random random(seed);
    const QStringList skipped = qEnvironmentVariable("SESSIONS_SKIP").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The triggers played at the end of the tour, each with the step it must meet, are not drawn into it.
    static const QStringList ownPlace{QStringLiteral("fault64"), QStringLiteral("refuseOnce"), QStringLiteral("unitChanged"),
                                      QStringLiteral("procedureInputs"), QStringLiteral("unitRefused"),
                                      QStringLiteral("fileUntoldLike"), QStringLiteral("restoreLost"),
                                      QStringLiteral("restoreOverEdit"), QStringLiteral("read64"),
                                      QStringLiteral("copyRestored"), QStringLiteral("unitBeforeQuantity")};
    QList<int> tour;
    for (int kind = 0; kind < kindCount; ++kind) {
        if ((page ? kinds[kind].pageWeight : kinds[kind].weight) > 0 && !skipped.contains(QLatin1String(kinds[kind].name)) &&
            !ownPlace.contains(QLatin1String(kinds[kind].name)))
            tour << kind;
    }
    std::shuffle(tour.begin(), tour.end(), random);
    // A kind that some kind must not follow comes after it, so that both are played (also along a
    // chain: a>b and b>c put c, b, a in that order).
    const QList<QPair<int, int>> pairs = skippedAfter();
    for (int round = 0; round < kindCount; ++round) {
        bool moved = false;
        for (const auto &pair : pairs) {
            const int a = tour.indexOf(pair.first), b = tour.indexOf(pair.second);
            if (a >= 0 && b >= 0 && a < b) {
                tour.move(a, b);
                moved = true;
            }
        }
        if (!moved)
            break;
    }
    // Between the kinds, steps drawn as a random session draws them: edits to write, faults to meet.
    const QList<Step> extra = randomSession(random(), page);
    // A device fault meets a write: the one after it is the user's "Записать" (an edit first).
    const QStringList names = kindNames();
    const int fault = names.indexOf(QStringLiteral("fault"));
    const int edit = names.indexOf(page ? QStringLiteral("keys") : QStringLiteral("edit"));
    const int write = names.indexOf(page ? QStringLiteral("pageWrite") : QStringLiteral("write"));
    // A copy into the like device meets a fault of the like device: the one before it arms it.
    const int faultLike = names.indexOf(QStringLiteral("faultLike"));
    const int writeLike = names.indexOf(QStringLiteral("writeLike"));
    const bool copyMeetsFault = tour.contains(faultLike) && tour.contains(writeLike);
    QList<Step> steps;
    // First, before the user's device told anything of its own: a file of values the like device
    // never reports, whose write it lacks, then a copy that does not carry them.
    if (!page && writeLike >= 0)
        steps << Step{names.indexOf(QStringLiteral("fileUntoldLike")), quint32(random())} << Step{writeLike, quint32(random())};
    for (int i = 0; i < tour.size(); ++i) {
        if (chance(random, 50) && !extra.isEmpty())
            steps << extra[i % extra.size()];
        if (tour[i] == fault && edit >= 0 && write >= 0) {
            steps << Step{edit, quint32(random())} << Step{fault, quint32(random())} << Step{write, quint32(random())};
            continue;
        }
        if (copyMeetsFault && tour[i] == faultLike)
            continue;
        // The source written first, so that the copy carries values the like device lacks.
        if (copyMeetsFault && tour[i] == writeLike) {
            if (edit >= 0 && write >= 0)
                steps << Step{edit, quint32(random())} << Step{write, quint32(random())};
            steps << Step{faultLike, quint32(random())} << Step{writeLike, quint32(random())};
            continue;
        }
        steps << Step{tour[i], quint32(random())};
    }
    // Then the triggers of faults a drawn session meets only now and then, each on purpose: edits
    // written into a device lacking the write (64), a write refused once and the one after it, a
    // unit changed under the program and read (with and without edits pending), a procedure's
    // window inputs typed over their whole range, a PV unit and range written with the unit refused,
    // then written again with the unit taken, a procedure's window inputs typed with every write
    // refused (edits pending), ОСТРА-В's PV unit typed before its quantity changes and typed again,
    // and a factory restore taken without a word back (below).
    if (!page && edit >= 0 && write >= 0) {
        const int fault64 = names.indexOf(QStringLiteral("fault64"));
        const int refuseOnce = names.indexOf(QStringLiteral("refuseOnce"));
        const int unitChanged = names.indexOf(QStringLiteral("unitChanged"));
        auto edits = [&] {
            for (int n = 0; n < 3; ++n)
                steps << Step{edit, quint32(random())};
        };
        edits();
        steps << Step{fault64, quint32(random())} << Step{write, quint32(random())};
        edits();
        steps << Step{refuseOnce, quint32(random())} << Step{write, quint32(random())} << Step{write, quint32(random())};
        steps << Step{unitChanged, quint32(random())};
        edits();
        steps << Step{unitChanged, quint32(random())};
        steps << Step{names.indexOf(QStringLiteral("procedureInputs")), quint32(random())};
        steps << Step{names.indexOf(QStringLiteral("unitRefused")), quint32(random())} << Step{write, quint32(random())}
              << Step{write, quint32(random())};
        edits();
        steps << Step{names.indexOf(QStringLiteral("procedureRefused")), quint32(random())};
        steps << Step{names.indexOf(QStringLiteral("unitBeforeQuantity")), quint32(random())}
              << Step{write, quint32(random())};
        // A factory restore the device takes while its reply is lost; then one confirmed over
        // edits (one beside a value the restore changes in its write, one of such a value) and a
        // copy into the like device; then another such, and the write with the reads before it
        // answered 64 (a copy first would read what the write must not find unknown, and a write
        // first would settle the edit the copy must read under).
        // Before it, a write left unanswered, then the device read and a write carrying what it
        // told refused; a write left unanswered again, and the lost restore and a write after it:
        // what the device told before the restore goes out only as told again.
        for (const char *name : {"silentBeside", "write", "refusedAfterRead", "silentBeside", "write", "restoreLost", "write",
                                 "restoreOverEdit", "copyRestored", "restoreOverEdit", "read64", "write"})
            steps << Step{names.indexOf(QString::fromLatin1(name)), quint32(random())};
    }
    return dropSkippedAfter(steps);
}

namespace {

// Plays the steps, checking after each: empty when every check held.
QString playSteps(Session &s, const QList<SessionPlayer::Step> &steps, const std::function<void()> &settle)
{
    int late = s.line ? s.line->lateJobs() : 0;
    for (int n = 0; n < steps.size(); ++n) {
        const SessionPlayer::Step &step = steps[n];
        for (int i = 0; i < s.count; ++i) {
            s.before[i] = shownOf(s.devices[i]);
            s.before[i].pending = s.edits(i, s.before[i].pending);
            for (auto it = s.before[i].device.cbegin(); it != s.before[i].device.cend(); ++it) {
                s.told[i].insert(it.key(), it.value());
                s.toldWire[i].remove(it.key());
            }
            s.userWrite[i] = false;
            s.copyWrite[i] = false;
            s.taken[i].clear();
            s.loadedUntold[i].clear();
        }
        for (int i = 0; i < s.count; ++i) {
            s.simBefore[i] = s.sim->device(i);
            s.restoredHeld[i] = simHolds(s, i, s.restoredFrom);
            s.toldHeld[i] = simHolds(s, i, s.told[i]);
        }
        s.sim->clearRequests();
        s.steps = steps.mid(0, n + 1);
        s.procedureStep = false;
        Random random(step.seed);
        // A step of the other kind of session is no step here.
        if ((s.page ? kinds[step.kind].pageWeight : kinds[step.kind].weight) > 0)
            kinds[step.kind].run(s, random);
        if (settle)
            settle();
        // An armed device fault lasts through the step after the one that armed it.
        if (s.faultSteps > 0 && --s.faultSteps == 0)
            disarmFault(s);
        if (s.replaying)
            continue;
        const QList<SimRequest> requests = s.sim->requests();
        check(s, requests);
        if (s.line && s.line->lateJobs() > late) {
            late = s.line->lateJobs();
            s.fail(QStringLiteral("the step's work on the port did not end in two minutes"));
        }
        // The window's port goes on between steps: the last replies of this step may land in
        // the values only after the next step's look at them.
        s.previousTail = requests.mid(qMax(0, requests.size() - 16));
        if (s.notes.size() == n)
            s.notes << QString();
        // SESSIONS_NOTES=1: what each step did, also in a session that passes.
        if (qEnvironmentVariableIsSet("SESSIONS_NOTES"))
            qInfo("    %d. %s %s%s", n + 1, kinds[step.kind].name, qPrintable(s.notes.value(n)),
                  s.failure.isEmpty() ? "" : " (failed)");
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
        // (b) Nobody has typed anything yet: what the first read shows pending nobody made (a value
        // a read's rule derived, taken for an edit).
        if (!s.changedAtStart[i].isEmpty() && !replayed)
            return QStringLiteral("(b) %1: after the first read %2 = %3 is pending, and nobody typed anything")
                .arg(i == 0 ? QStringLiteral("device") : QStringLiteral("like device"),
                     QString::fromLatin1(s.changedAtStart[i].firstKey()), text(s.changedAtStart[i].first()));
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
    sim->setRecordLateReplies(true);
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
    waitShown(page.page);
    s.changedAtStart[0] = shownOf(s.devices[0]).pending;
    // What the window read on opening backs what its first step finds.
    s.previousTail = sim->requests();
    const QString failure = playSteps(s, steps, [] { waitIdle(); });
    // The window goes before the line it talks to.
    for (MenuActionInput *input : page.window->findChildren<MenuActionInput *>())
        input->close();
    waitIdle();
    program.stop();
    return failure;
}

