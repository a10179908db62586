#include "portrunner.h"

#include "harthandler.h"
#include "uart.h"

#include <QDeadlineTimer>
#include <QThread>

PortRunner::PortRunner(const QString &portName) : PortRunner(portName, Options()) {}

PortRunner::PortRunner(const QString &portName, const Options &options)
{
    // A QThread, as the serial port wants one, running the body in place of an event loop.
    m_thread = QThread::create([this, portName, options] { body(portName, options); });
    m_thread->start();
    // Jobs run only once the handler exists.
    QMutexLocker locker(&m_mutex);
    while (!m_handler)
        m_changed.wait(&m_mutex);
}

PortRunner::~PortRunner()
{
    interrupt();
    m_running = false;
    {
        QMutexLocker locker(&m_mutex);
        m_changed.wakeAll();
    }
    m_thread->wait();
    delete m_thread;
}

void PortRunner::body(const QString &portName, const Options &options)
{
    auto *uart = new UART;
    uart->setPortName(portName);
    uart->setBaudRate(QSerialPort::Baud1200);
    uart->setDataBits(QSerialPort::Data8);
    uart->setParity(QSerialPort::OddParity);
    uart->setStopBits(QSerialPort::OneStop);
    auto *handler = new HartHandler(uart, uart);
    handler->setPortIndex(options.portIndex);
    handler->setTimeout(options.timeout);
    handler->setResend(options.resend);
    handler->setExchangeLogging(options.exchangeLogging);
    {
        QMutexLocker locker(&m_mutex);
        m_uart = uart;
        m_handler = handler;
        m_changed.wakeAll();
    }

    while (m_running) {
        std::function<void(HartHandler &)> job;
        {
            QMutexLocker locker(&m_mutex);
            if (m_done < m_posted)
                job = m_job;
        }
        if (job) {
            job(*handler);
            QMutexLocker locker(&m_mutex);
            ++m_done;
            m_changed.wakeAll();
        } else if (m_servicing) {
            handler->serviceStep();
        } else {
            QMutexLocker locker(&m_mutex);
            if (m_done == m_posted && m_running)
                m_changed.wait(&m_mutex, 10);
        }
    }

    {
        QMutexLocker locker(&m_mutex);
        m_handler = nullptr;
        m_uart = nullptr;
    }
    delete handler;
    delete uart;
}

void PortRunner::post(const std::function<void(HartHandler &)> &job)
{
    QMutexLocker locker(&m_mutex);
    // One job at a time: a job posted while another waits replaces nothing, it waits its turn.
    while (m_done < m_posted)
        m_changed.wait(&m_mutex);
    m_job = job;
    ++m_posted;
    m_changed.wakeAll();
}

bool PortRunner::run(const std::function<void(HartHandler &)> &job, int timeoutMs)
{
    post(job);
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&m_mutex);
    while (m_done < m_posted) {
        if (!m_changed.wait(&m_mutex, deadline))
            break;
    }
    if (m_done == m_posted)
        return true;
    // Too late: the job is stopped as the stop button stops it and waited for all the same, since
    // it may hold references into its caller's frame, which returning now would hand to others.
    locker.unlock();
    interrupt();
    locker.relock();
    QDeadlineTimer stopping(30000);
    while (m_done < m_posted) {
        // A job deaf to the stop button too: the process ends here rather than run on with it.
        if (!m_changed.wait(&m_mutex, stopping))
            qFatal("PortRunner: a job on the port went on %d ms and did not stop when interrupted", timeoutMs);
    }
    locker.unlock();
    clearInterrupt();
    return false;
}

void PortRunner::interrupt()
{
    QMutexLocker locker(&m_mutex);
    if (m_handler) {
        m_uart->onInterrupt();
        m_handler->onInterrupt();
    }
}

void PortRunner::clearInterrupt()
{
    run([this](HartHandler &handler) {
        handler.clearInterrupt();
        m_uart->clearInterrupt();
    });
}

void PortRunner::visit(const std::function<void(HartHandler *)> &visit)
{
    QMutexLocker locker(&m_mutex);
    if (m_handler)
        visit(m_handler);
}
