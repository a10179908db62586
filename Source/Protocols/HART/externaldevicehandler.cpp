#include "externaldevicehandler.h"

#include "modellog.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>

ExternalDeviceHandler::ExternalDeviceHandler(QObject *parent) : QObject(parent) {}

ExternalDeviceHandler::~ExternalDeviceHandler()
{
    stop();
}

void ExternalDeviceHandler::start()
{
    stop();
    QMutexLocker lock(&m_mutex);
    if (m_thread)
        return;
    m_running.store(true);
    auto *thread = new QThread;
    m_thread = thread;
    connect(thread, &QThread::started, this, &ExternalDeviceHandler::handleDevice, Qt::DirectConnection);
    // The handler may delete the thread itself in stop(); the guard tells the late notice so.
    QPointer<QThread> guard(thread);
    connect(
        thread, &QThread::finished, this, [this, guard]() { onThreadFinish(guard.data()); },
        Qt::QueuedConnection);
    thread->start(QThread::NormalPriority);
}

void ExternalDeviceHandler::stop()
{
    QMutexLocker lock(&m_mutex);
    if (!m_running.load() && !m_thread)
        return;
    m_running.store(false);
    QThread *thread = m_thread;
    m_thread = nullptr;
    if (!thread)
        return;
    if (!thread->wait(slowStopLogMs)) {
        logInfo(tr("Ожидание завершения обмена по порту..."), logPortIndex());
        thread->wait();
    }
    // Finished: deleted here, so that no thread object outlives its handler; the thread-end
    // notice still queued for it finds its guard cleared.
    delete thread;
}

void ExternalDeviceHandler::handleDevice()
{
    process();
    QThread::currentThread()->quit();
}

void ExternalDeviceHandler::onThreadFinish(QThread *finished)
{
    if (finished) {
        QMutexLocker lock(&m_mutex);
        finished->deleteLater();
        if (finished == m_thread) {
            m_running.store(false);
            m_thread = nullptr;
        }
    }
    emit signalFinish();
}

void ExternalDeviceHandler::sleepWhileRunning(qint64 ms) const
{
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        if (timer.elapsed() >= ms)
            return;
        QThread::msleep(pauseStepMs);
        if (!m_running.load())
            return;
    }
}
