#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "simulateddevice.h"

class ModelLine;

// Seeded random sessions of a user against simulated devices: two like devices on one line (the
// model at address 0, its twin at 1), steps a user takes (sessionsteps.cpp: edit a value, over its
// whole range too, read a menu, "Считать все", "Записать", a file saved and loaded, a write into
// like devices, a procedure left some way, a device fault armed for the next write, a device
// holding a value outside the program's limits; sessionpagesteps.cpp: the same through the real
// window), and after every step the checks (sessionchecks.cpp), each a promise:
//   (w) every committed value that changed has the device's word behind it: a success reply of
//       this step carried it (a read's reply, or a write's request the device took), or a model's
//       rule derived it from what the device reported in the step (the simulator's record of
//       requests and replies is the oracle);
//   (m) where the simulated device keeps a value the program shows as the device's, they agree;
//   (a) a fresh object of the model reading the device shows the same device values;
//   (b) the pending edits are the checker's own account: what the user typed, plus what a rule of
//       that edit made; no edit is dropped unwritten, nothing else becomes pending;
//   (r) a task reported done had the device's success reply to each of its writes;
//   (t) a test left some way puts the device back in its normal work (the simulator's memory);
//   (c) a request carries nothing foreign: the device's value (also one it reported before a later
//       exchange of it failed), a procedure's value or its window's input, the values of a file or a like device being copied, or (in the user's own writes
//       only, which a copy into the like device is not for that device's own edits) the user's
//       edit; a value the device never reports (a field its reply lacks, a read it lacks) only as
//       someone chose it.
//   (o) a value a factory restore changed on the device goes back to a device only as someone
//       chose it (the simulator's memory before and after the restore, and its record of requests).
// A session is a list of steps, each with its own seed, so that a shorter list replays the rest
// (sessionshrink.cpp).
class SessionPlayer
{
public:
    // What stands on the line: a name for messages and the two like devices it adds.
    struct Target
    {
        QString name;
        std::function<void(ModelLine &)> addDevices;
        // The device alone on the window's line, for the sessions played through the window.
        std::function<SimulatedDevice()> pageDevice;
    };
    struct Step
    {
        int kind = 0;
        quint32 seed = 0;
    };

    // Every registered model that the simulator plays, the generic device, a HART 5 device and a
    // device lacking commands 14 and 16.
    static QList<Target> targets();

    // `page`: the steps of a session played through the window.
    static QList<Step> randomSession(quint32 seed, bool page = false);
    // Every kind of step once, in an order drawn from the seed, with random steps between them.
    static QList<Step> tourSession(quint32 seed, bool page = false);
    // Plays the steps on a fresh line: empty when every check held, else what the first broken
    // check saw, behind the step's number and kind.
    static QString play(const Target &target, const QList<Step> &steps);
    // The same through the real window offscreen, as a user does: the device's page, keys typed
    // into its cells (read-only rows too), menus opened and reopened, "Считать", "Записать",
    // procedures started from the page and typed into while they wait. The same checks.
    static QString playPage(const Target &target, const QList<Step> &steps);
    // Drops steps while the session still fails the same way.
    static QList<Step> shrink(const Target &target, QList<Step> steps, QString *failure, bool page = false);
    // The kind of a failure, for telling faults apart in a hunt: the step, the check and the value
    // (without its record's number).
    static QString faultKind(const QString &failure);
    // "edit:123 write:77 ..."; parse reads it back (empty on a bad text).
    static QString describe(const QList<Step> &steps);
    static QList<Step> parse(const QString &text);
    static QStringList kindNames();
};
