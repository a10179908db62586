#pragma once

#include "simulateddevice.h"

#include <QList>
#include <QString>

// A device model of the maker as the simulator plays it: what sets a simulated device up to
// answer as that model does (identity fields, variables, its own command handlers and state).
struct SimModel
{
    quint16 deviceType = 0;
    QString name; // the program's model class, for lists and messages
    void (*setUp)(SimulatedDevice &device) = nullptr;
};

// The simulated models that model tests and hartsim share: one entry per model, in the table in
// simmodels.cpp, its set-up function in a file of its own beside it.
class SimModels
{
public:
    static QList<SimModel> all();
    // Null when no model of that device type is simulated.
    static const SimModel *find(quint16 deviceType);
    // A maker's device of that type at the address, set up as its model answers; a type without an
    // entry gives a plain maker's device that answers the common commands only.
    static SimulatedDevice make(quint16 deviceType, int pollingAddress, quint32 deviceId);

    // For tests of the registry itself: entries of the test's own, ahead of the table. Before any
    // simulator thread runs.
    static void add(const SimModel &model);
    static void removeAdded();
};
