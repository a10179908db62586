#pragma once

// What the session checker's files share: the session's state, the values as the object shows
// them, and the small helpers of the steps and the checks.
#include "sessionplayer.h"
#include "hartsimulator.h"
#include "modelline.h"
#include "simulateddevice.h"

#include "hartactiontarget.h"

#include <QMap>
#include <QSet>
#include <QTemporaryDir>
#include <QVariant>
#include <functional>
#include <random>

class HartCommandData;
class HartDevice;
class HartHandler;
class HartMenu;
class HParameter;
class MainWindow;
class ModelLine;
class TabDevice;

namespace sessions {

using Values = QMap<QByteArray, QVariant>;
using Random = std::mt19937;

int pick(Random &random, int count);
bool chance(Random &random, int percent);
// Equal as a user would judge two shown values: floats to their precision, texts without the
// blanks a device pads its fields with.
bool same(const QVariant &a, const QVariant &b);
QString text(const QVariant &value);
QList<HartMenu *> allMenus(const HartDevice &device);
// Every keyed value of the device: what its commands carry and its menus show.
QMap<QByteArray, HParameter *> parametersOf(const HartDevice &device);
bool hasUserRule(const HartDevice &device, const HParameter *parameter);
// The values the page lets the user type into; `wide`: times and the polling address too.
QList<HParameter *> editable(const HartDevice &device, bool withoutRules, bool wide = false);
// A float's or double's limits, narrowed by the bounds the model's rules give it now.
void numberBounds(const HParameter *p, const HartDevice *device, double &low, double &high);
// A valid value of the parameter's type that differs, where it can, from the one it shows.
QVariant randomValue(const HParameter *p, const HartDevice *device, Random &random);
// A value over the whole range of the parameter's type as the page bounds it, its limits often:
// numbers from the least to the greatest, long texts in every letter the field takes (Cyrillic
// where any), dates from 1900 to 2155, times of the whole day.
// `end`: 1 the largest number the value takes, -1 the smallest, 0 any (other types: any).
QVariant randomWideValue(const HParameter *p, const HartDevice *device, Random &random, int end = 0);
// The item's bits in a data field, as '0' and '1'; empty when the field ends before them.
QByteArray fieldBits(const QByteArray &data, const HartCommandData &item);
// What the item puts on the wire for that value of its parameter. Under the value lock.
QByteArray encoded(HartCommandData &item, const QVariant &value);

// One device's values as the object shows them.
struct Shown
{
    Values device;  // read values, as the device's
    Values pending; // the edits waiting to be written
    Values stray;   // writable read values shown as neither the device's nor an edit
    QSet<QByteArray> failed; // values whose last exchange failed
    Values held;             // what the program takes the device to hold of every value, read or not
};


Shown shownOf(HartDevice *device);

struct Session;
using StepRun = void (*)(Session &, Random &);
struct StepKind
{
    const char *name;
    StepRun run;
    int weight;     // in a session of the model line
    int pageWeight; // in a session on the window
};


// The window of a session played through the real program.
struct PageSession
{
    MainWindow *window = nullptr;
    TabDevice *page = nullptr;
};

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
    // Of those, the ones a rule of a typed edit made: a later edit's rule may take them back.
    QSet<QByteArray> ruleMade;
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
    // The edits device i came to hold by another way (a read found the typed value there): nothing
    // is left to write, and no edit shows. Had the edit itself gone out, (c) says so.
    void settleHeldEdits(int i);
    Shown before[2];
    // The checker's own account of what the device last reported of each value: the last value
    // shown as the device's at the start of a step (which the checks held to the device's word).
    // A later exchange of it that failed (a refused or lacked write) leaves the device holding it,
    // and a write may carry it as it is.
    Values told[2];
    // The bits a read's reply last carried of a value that the program showed as failed after
    // (a write carrying it went unanswered): the device told it all the same. A value in `told`
    // again drops out.
    QMap<QByteArray, QByteArray> toldWire[2];
    // Of those, whether the device at `i` held each when the step began (as simHolds tells).
    QMap<QByteArray, int> toldHeld[2];
    // What the device told before its last restore (a procedure that changed values of the device
    // that none of its requests carried, confirmed or not): no longer the device's unless told
    // again since (then in `told`); kept for messages. The step of that restore, from 1.
    Values toldBeforeRestore[2];
    int restoreStep[2] = {0, 0};
    // What a write of this step may carry besides the device's value: the user's own edit (the
    // user's writes) and the values of a file or a like device.
    bool userWrite[2] = {false, false};
    // The write is a copy into the like device ("Запись выбранных настроек"): the device's own
    // pending edits are set aside, no part of it; what it may carry is the copy's (`taken`).
    bool copyWrite[2] = {false, false};
    Values taken[2];
    QSet<QByteArray> forced; // the values the procedures' windows showed
    // For a value the device never reports: the numbers (as bits on the wire) it took in a write.
    QMap<QByteArray, QSet<QByteArray>> confirmedUntold[2];
    // Such values a file the user loaded in this step holds: the user's choice for its write.
    Values loadedUntold[2];
    // The steps played so far and the step that made each pending edit: a request suspected of
    // carrying an edit is judged against the session replayed without that step.
    QList<SessionPlayer::Step> steps;
    QMap<QByteArray, int> editedIn[2];
    // Plays steps on a fresh line, unchecked, and gives what went out in the last one; none for the
    // window's sessions (one program at a time).
    std::function<QList<SimRequest>(const QList<SessionPlayer::Step> &)> replay;
    bool replaying = false;
    // Steps left for the device fault armed by a "fault" step (that step and the next); whether
    // the port's resends are off meanwhile.
    int faultSteps = 0;
    bool resendOff = false;
    // A procedure ran in this step: its own constants may go out, not only the device's values.
    bool procedureStep = false;
    // The simulated devices as the step began: a step may move a device (a new polling address,
    // a serial number that makes its long address).
    SimulatedDevice simBefore[2];
    // Edits the user's write settled while their values went unread: the device must have taken them.
    Values settledUnread;
    // The last factory restore of the device: the values it changed there, as the device had told
    // them before (the oracle: the simulator's memory before and after the procedure). None of
    // them goes back to a device unless someone chooses it again.
    Values restoredFrom;
    QString restoredBy; // the procedure, for messages
    // Of those, whether the device at `i` held that value when the step began (1), held another (0)
    // or does not tell it (-1).
    QMap<QByteArray, int> restoredHeld[2];
    // The reads that tell a value the last restore changed, which a write of an edit beside it
    // needs first.
    QList<int> restoredReads;
    // The last requests of the step before, with their replies.
    QList<SimRequest> previousTail;
    QString failure;
    QStringList notes; // what each step did, for the report
    QTemporaryDir dir;

    void fail(const QString &what)
    {
        if (failure.isEmpty())
            failure = what;
    }
};

HartActionTargetPtr targetOf(HartDevice *device, const QString &path);
bool portAction(Session &s, HartDevice *device, const QString &path,
                bool (*action)(HartHandler &, const HartActionTargetPtr &));
// The keys of the file's values that a load puts into the device.
QList<HParameter *> fileValues(HartDevice *device, bool ownKept);

// Puts into the simulated device a code its model's list lacks (a unit or a classification of a
// variable, as another program may leave it); says which.
QString holdOddCode(Session &s, int index, Random &random);
// Puts into the simulated device a value outside the program's limits (a damping, a range end) or
// a long tag past ASCII, as another program may leave it; says which.
QString holdOddValue(Session &s, int index, Random &random);
// The kinds of steps, in the order of their numbers in a session's text.
extern const StepKind kinds[];
extern const int kindCount;

// The device's odd turn while a procedure runs: a write refused, a silence, 33 again.
void deviceMisbehaves(Session &s, Random &random);
// A device fault on the writes of the device at `index`, drawn from `random`: refused with one of
// several codes, silent with the resends off, 64 (not implemented), 33 again.
// `everyWrite`: every write command, at every try, and no read.
QString armWriteFault(Session &s, Random &random, int index, bool everyWrite = false);
// Ends the armed fault: the device answers again, the port resends as before.
void disarmFault(Session &s);

// Waits for the window's tasks to end (sessions through the window).
bool waitIdle();
// Waits until the page's shown menu is read (or its read has ended, failed).
void waitShown(TabDevice *page);

} // namespace sessions
