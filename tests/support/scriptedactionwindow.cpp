/*
 * Answers action input windows from a queue of steps. The handler's signals call onOpen and
 * onClose directly in the emitting thread; onOpen keeps the record and starts a thread in which
 * play applies steps until the record is finished. The mutex guards the queue, the records and the
 * current window, while flags in the record pass the answers to the procedure. Steps should be
 * queued before the window opens, because play closes a window when it finds the queue empty.
 */
#include "scriptedactionwindow.h"

#include "harthandler.h"
#include "portrunner.h"

#include <QElapsedTimer>
#include <QObject>
#include <chrono>

namespace {
// How long a step waits for the procedure to take the one before.
const int takeTimeoutMs = 10000;
} // namespace

ScriptedActionWindow::ScriptedActionWindow(PortRunner &port) : m_port(port)
{
    // The visit holds the port's mutex, so the lambda may connect but not call interrupt(), which
    // takes the same mutex.
    port.visit([this](HartHandler *handler) {
        QObject::connect(
            handler, &HartHandler::signalOpenActionMenu, handler,
            [this](HartActionInputPtr record) { onOpen(record); }, Qt::DirectConnection);
        QObject::connect(
            handler, &HartHandler::signalCloseActionMenu, handler, [this] { onClose(); },
            Qt::DirectConnection);
        // As the port worker does: Cancel interrupts the port at once, from its own thread.
        QObject::connect(
            handler, &HartHandler::signalInterruptActionMenu, handler, [this] { m_port.interrupt(); },
            Qt::DirectConnection);
    });
}

ScriptedActionWindow::~ScriptedActionWindow()
{
    // The player thread uses this object and its port, so it must end before the members go.
    if (m_thread.joinable())
        m_thread.join();
    m_port.visit([](HartHandler *handler) {
        // The handler is the receiver of these connections, so they would outlive this object; a
        // null slot drops all of this signal's connections to that receiver.
        QObject::disconnect(handler, &HartHandler::signalOpenActionMenu, handler, nullptr);
        QObject::disconnect(handler, &HartHandler::signalCloseActionMenu, handler, nullptr);
        QObject::disconnect(handler, &HartHandler::signalInterruptActionMenu, handler, nullptr);
    });
}

void ScriptedActionWindow::add(const Step &step)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps.append(step);
}

ScriptedActionWindow::Step ScriptedActionWindow::press(quint8 key)
{
    return [key](HartActionInput &record) {
        // The key goes in before the flag that announces it.
        record.resultKey = key;
        record.finished = true;
    };
}

ScriptedActionWindow::Step ScriptedActionWindow::pressContinue(quint8 key)
{
    return [key](HartActionInput &record) {
        record.continueKey = key;
        record.continueRequested = true;
    };
}

ScriptedActionWindow::Step ScriptedActionWindow::closeByTitleBar()
{
    return [](HartActionInput &record) { record.finished = true; };
}

ScriptedActionWindow::Step ScriptedActionWindow::edit(const std::function<void()> &change)
{
    return [change](HartActionInput &record) {
        if (record.valueMutex) {
            std::lock_guard<std::mutex> values(*record.valueMutex);
            change();
        } else {
            change();
        }
    };
}

ScriptedActionWindow::Step ScriptedActionWindow::stopButton()
{
    // The step captures this object, unlike the static ones, so it must not outlive it.
    return [this](HartActionInput &record) {
        m_port.interrupt();
        // The port's close request ends the window.
        QElapsedTimer timer;
        timer.start();
        // Without this wait play could apply the next step to a window that is about to close.
        while (!record.finished && timer.elapsed() < takeTimeoutMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
}

int ScriptedActionWindow::opens() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records.size();
}

QStringList ScriptedActionWindow::titles() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QStringList list;
    // Titles are read from the records at the time of the call, not as they were at the opening.
    for (const HartActionInputPtr &record : m_records)
        list << record->title;
    return list;
}

QList<HartActionInputPtr> ScriptedActionWindow::records() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_records;
}

int ScriptedActionWindow::stepsLeft() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_steps.size();
}

// Worker thread.
void ScriptedActionWindow::onOpen(const HartActionInputPtr &record)
{
    // Assigning to a joinable std::thread would end the process. The join stays outside the mutex,
    // which play needs to fetch its step.
    if (m_thread.joinable())
        m_thread.join();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.append(record);
        m_current = record;
        m_serial = record->openSerial;
    }
    m_thread = std::thread([this, record] { play(record); });
}

// Worker thread: the window closes, as its close event does.
void ScriptedActionWindow::onClose()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_current && m_current->isClosedFor(m_serial))
        m_current->finished = true;
}

void ScriptedActionWindow::play(HartActionInputPtr record)
{
    bool first = true;
    while (!record->finished) {
        if (!first) {
            // The procedure takes a continue or a change by clearing its flag, and is ready for the
            // next answer when it waits again.
            QElapsedTimer timer;
            timer.start();
            // After pressContinue, for example, the next step waits until continueRequested is
            // cleared and waiting is set. When the time runs out, the step is applied all the
            // same.
            while ((record->continueRequested || record->parameterChanged || !record->waiting) &&
                   !record->finished && timer.elapsed() < takeTimeoutMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (record->finished)
                return;
        }
        first = false;
        Step step;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_steps.isEmpty())
                step = m_steps.takeFirst();
        }
        if (!step)
            step = closeByTitleBar();
        // The step runs without the mutex: stopButton waits for finished, and onClose needs the
        // mutex to set it.
        step(*record);
    }
}
