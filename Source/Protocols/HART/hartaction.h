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
    // Values the procedure is started to write as the user typed them on the page (the fixed
    // current set from its row): their edits are its input and are not set aside while it runs.
    QList<const HParameter *> typedInputs;
};
