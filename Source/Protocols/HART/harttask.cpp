/*
 * Turns a run's outcome into a task's result and forwards state notices to one listener shared by
 * all tasks, which reads the state from the task it is handed.
 */
#include "harttask.h"

#include "harthandler.h"

namespace {
HartTask::StateListener &stateListener()
{
    static HartTask::StateListener listener;
    return listener;
}
} // namespace

HartTask::HartTask(int kind) : kind(kind) {}

QString HartTask::kindName(int kind)
{
    switch (kind) {
    case ReadMenu:
        return QStringLiteral("Чтение параметов меню");
    case ReadDevice:
        return QStringLiteral("Чтение параметров устройства");
    case ReadForWrite:
        return QStringLiteral("Чтение параметров устройства для записи");
    case WriteChanged:
        return QStringLiteral("Запись параметров устройства");
    case WriteAll:
        return QStringLiteral("Запись всех параметров устройства");
    case RunAction:
        return QStringLiteral("Выполнение функции устройства");
    default:
        return QString();
    }
}

void HartTask::setResult(bool ok, const HartHandler *handler)
{
    // Checked before ok, so a run that succeeded after an interrupt still ends as Interrupted;
    // with a null handler only the task's own flag counts.
    if (interrupted || (handler && handler->isInterrupted()))
        result = Interrupted;
    else
        result = ok ? Done : Failed;
}

void HartTask::notify()
{
    // Calling an empty std::function would throw, so a notice without a listener is dropped.
    if (stateListener())
        stateListener()(this);
}

void HartTask::setStateListener(StateListener listener)
{
    stateListener() = std::move(listener);
}
