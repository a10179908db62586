#pragma once

#include <QString>
#include <functional>

// A named device procedure; runs on the port thread and returns true when it succeeded.
class HartAction
{
public:
    using Function = std::function<bool(HartAction &)>;

    HartAction(int index, const QString &name);

    int index;
    QString name;
    Function function;
};
