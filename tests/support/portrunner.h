#pragma once

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>

class HartHandler;
class QThread;
class UART;

// A stand-in for a port's worker in tests: a thread without event loop that owns a UART on the given serial
// port and its HartHandler, runs the jobs a test hands it and, between jobs, the service step when asked. The
// test thread reaches the handler only through jobs, interrupt() and visit().
class PortRunner
{
public:
    struct Options
    {
        int timeout = 300;
        int resend = 1;
        int portIndex = 0;
        bool exchangeLogging = false;
    };

    explicit PortRunner(const QString &portName);
    PortRunner(const QString &portName, const Options &options);
    ~PortRunner();
    PortRunner(const PortRunner &) = delete;
    PortRunner &operator=(const PortRunner &) = delete;

    // Runs job on the worker thread and waits for it; false when it did not end in time (it is
    // interrupted then, and waited for).
    bool run(const std::function<void(HartHandler &)> &job, int timeoutMs = 120000);
    // Hands job to the worker thread without waiting.
    void post(const std::function<void(HartHandler &)> &job);
    // Runs the service step over and over while on.
    void setServicing(bool on) { m_servicing = on; }
    // As the stop button does: the handler's and the UART's interrupt flags, from this thread.
    void interrupt();
    void clearInterrupt();
    // Calls visit with the handler while the worker is alive, as the port model's walker does.
    void visit(const std::function<void(HartHandler *)> &visit);

private:
    void body(const QString &portName, const Options &options);

    QMutex m_mutex;
    QWaitCondition m_changed;
    std::function<void(HartHandler &)> m_job;
    quint64 m_posted = 0;
    quint64 m_done = 0;
    HartHandler *m_handler = nullptr;
    UART *m_uart = nullptr;
    std::atomic<bool> m_running{true};
    std::atomic<bool> m_servicing{false};
    QThread *m_thread = nullptr;
};
