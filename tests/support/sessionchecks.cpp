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
    for (auto it = s.expected[0].cbegin(); it != s.expected[0].cend(); ++it) {
        if (pending.contains(it.key()))
            left.insert(it.key(), it.value());
        else if (now.device.contains(it.key()) && !same(now.device[it.key()], it.value()))
            s.fail(QStringLiteral("write: %1 = %2 written, the device's value shows %3")
                       .arg(QString::fromLatin1(it.key()), text(it.value()), text(now.device[it.key()])));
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


} // namespace sessions
