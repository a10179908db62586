#pragma once

#include "hartactioninput.h"

#include <QList>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class PortRunner;

// Plays the user at the action input windows of the procedures that run on a PortRunner, without
// widgets: every window the port opens gets the next steps of the script, applied from a thread of
// its own as the GUI thread would, each one after the procedure has taken the one before. A window
// whose steps ran out is closed by its title bar. The port's Cancel interrupts the port, as the
// port worker does, and the port's close request closes the window.
class ScriptedActionWindow
{
public:
    using Step = std::function<void(HartActionInput &)>;

    explicit ScriptedActionWindow(PortRunner &port);
    ~ScriptedActionWindow();
    ScriptedActionWindow(const ScriptedActionWindow &) = delete;
    ScriptedActionWindow &operator=(const ScriptedActionWindow &) = delete;

    void add(const Step &step);
    // Steps of the user.
    static Step press(quint8 key);
    static Step pressContinue(quint8 key);
    static Step closeByTitleBar();
    // Sets values the way the window's editors do, under the device's value lock.
    static Step edit(const std::function<void()> &change);
    // The stop button of the status bar, while the window waits.
    Step stopButton();

    int opens() const;
    QStringList titles() const;
    QList<HartActionInputPtr> records() const;
    int stepsLeft() const;

private:
    void onOpen(const HartActionInputPtr &record);
    void onClose();
    void play(HartActionInputPtr record);

    PortRunner &m_port;
    mutable std::mutex m_mutex;
    QList<Step> m_steps;
    QList<HartActionInputPtr> m_records;
    HartActionInputPtr m_current;
    quint32 m_serial = 0;
    std::thread m_thread;
};
