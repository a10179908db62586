#pragma once

#include "hartmenuitem.h"

#include <QList>
#include <QString>
#include <atomic>
#include <functional>

class HartDevice;
class HartHandler;
class HartMenu;

// One piece of work on a device. Shared (QSharedPointer) by the task handler's list and the
// port's queue: the GUI thread marks it interrupted while the port thread runs it, so the fields
// that cross threads are atomic. kind, menu, device and actionIndex are set before it is shared.
class HartTask
{
public:
    enum Kind
    {
        ReadMenu = 0,
        ReadDevice = 1,
        ReadForWrite = 2,
        WriteChanged = 3,
        WriteAll = 4,
        RunAction = 5,
    };
    enum State
    {
        Created = 0,
        Running = 1,
        Finished = 2
    };
    enum Result
    {
        Done = 0,
        Interrupted = 1,
        Failed = 2
    };

    explicit HartTask(int kind);

    HartTask(const HartTask &) = delete;
    HartTask &operator=(const HartTask &) = delete;

    static QString kindName(int kind);
    QString kindName() const { return kindName(kind); }

    // An interrupt of the task or of its port wins over the outcome.
    void setResult(bool ok, const HartHandler *handler);
    // Reports the current state to the application's task handler.
    void notify();

    // Installed once at start-up, before any port thread runs, by the application's task handler.
    using StateListener = std::function<void(HartTask *)>;
    static void setStateListener(StateListener listener);

    const int kind;
    std::atomic<int> state{Created};
    std::atomic<int> result{Interrupted};
    HartMenu *menu = nullptr;
    // The menu's items as they were when the task was registered (GUI thread): the device page's
    // user menu is refilled there while a port may be reading it.
    QList<HartMenuItem> menuItems;
    QList<HartMenuItem> menuInitItems;
    HartDevice *device = nullptr;
    std::atomic<bool> interrupted{false};
    int actionIndex = -1;
};
