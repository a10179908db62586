#pragma once

#include <QList>
#include <QString>
#include <functional>

class HParameter;

// A named device procedure; runs on the port thread and returns true when it succeeded.
class HartAction
{
public:
    using Function = std::function<bool(HartAction &)>;

    HartAction(int index, const QString &name);

    int index;
    QString name;
    Function function;
    // Values the procedure is given as they stand when it starts (the fixed current set from its
    // page row, the number of the group serial-number write): not set aside while it runs, nor
    // dropped at its end.
    QList<const HParameter *> givenInputs;
};
