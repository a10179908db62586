#pragma once

// The checks after every step of a session, each a promise of the program.
#include "sessionstate.h"

namespace sessions {

// A file loaded holds the values of the device it was saved from.
void checkLoaded(Session &s, int index, const Values &saved, bool ownKept);
// After the user's own write: the edits written are the device's now, the rest stay pending.
void afterWrite(Session &s);
// After a copy or a file written into the like device: what it did not confirm (a write refused
// or unanswered) stays its edit, the user's choice; an earlier such edit gives way to the new copy.
// Values the device changes by itself and the program's own display settings.
bool isVolatile(const QByteArray &key);
// The values a fresh object of the device's model reads, on a handler of the same line.
Values freshRead(HartHandler &handler, HartDevice *device);
// Addressed to the device at `i` as it was when the step began or as it is now.
bool addressedTo(const Session &s, int i, const SimRequest &request);
// The device answered and did what was asked (warnings too).
bool succeeded(const SimRequest &request);
// (r) A task reported done: every write request of the step to the device at `i` had, at its
// last try, a success reply.
void checkReported(Session &s, int i, bool reported, const QString &task);
// The values the simulated device at `i` never reports (its replies end before them): the number
// the program shows for one is its own starting value. Under the device's value lock.
QSet<QByteArray> untoldKeys(Session &s, int i);
// For each of the values, whether the simulated device at `i` holds it now: 1 where a read of the
// model, answered by the simulated device as it is now, carries that value, 0 where it carries
// another, -1 where no read tells it.
QMap<QByteArray, int> simHolds(Session &s, int i, const Values &values);
// The one check after every step, given what went out on the line in it.
void check(Session &s, const QList<SimRequest> &requests);

} // namespace sessions
