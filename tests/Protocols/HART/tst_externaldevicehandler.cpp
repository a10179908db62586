/*
 * Tests a handler that runs its process() body in a separate thread between start() and stop(). A
 * small subclass counts when its body begins and ends, and the tests read these counters from the
 * main thread. They cover stopping, a body that returns by itself, restarting and destruction. The
 * end of a thread is reported through signalFinish, which needs the main thread to process events.
 */
#include "externaldevicehandler.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>

namespace {

// A worker body that records where it ran and then pauses as the port worker does.
class Worker : public ExternalDeviceHandler
{
public:
    explicit Worker(qint64 pauseMs, bool loop = true) : m_pauseMs(pauseMs), m_loop(loop) {}
    // The body uses members of this class, so the thread has to end here, before they are
    // destroyed and the base destructor runs.
    ~Worker() override { stop(); }

    std::atomic<int> runs{0};
    std::atomic<int> finishedRuns{0};
    std::atomic<QThread *> bodyThread{nullptr};

protected:
    void process() override
    {
        // Stored before runs is raised, so a test that has seen runs reach 1 can read the pointer.
        bodyThread = QThread::currentThread();
        ++runs;
        do
            sleepWhileRunning(m_pauseMs);
        while (m_loop && isRunning());
        ++finishedRuns;
    }

private:
    qint64 m_pauseMs;
    bool m_loop;
};

} // namespace

class TestExternalDeviceHandler : public QObject
{
    Q_OBJECT

private slots:
    void bodyRunsInItsOwnThreadUntilStopped()
    {
        Worker worker(100);
        worker.start();
        QVERIFY(worker.isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(worker.runs.load(), 1, 5000);
        QVERIFY(worker.bodyThread.load() != QThread::currentThread());

        worker.stop();
        QVERIFY(!worker.isRunning());
        // Compared without a retry: stop() must not return before the body has ended.
        QCOMPARE(worker.finishedRuns.load(), 1);
        // The late thread-end notice of the deleted thread changes nothing.
        QSignalSpy finish(&worker, &ExternalDeviceHandler::signalFinish);
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 5000);
        QVERIFY(!worker.isRunning());
    }

    void stopEndsALongPauseWithinAStep()
    {
        Worker worker(60 * 1000);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(worker.runs.load(), 1, 5000);
        QElapsedTimer timer;
        timer.start();
        worker.stop();
        // The limit of one second is far below the pause of 60, so stop() has to cut the pause
        // short.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void bodyThatReturnsClearsRunningThroughTheNotice()
    {
        Worker worker(0, false);
        // Attached before start(), as this body ends almost at once.
        QSignalSpy finish(&worker, &ExternalDeviceHandler::signalFinish);
        worker.start();
        QVERIFY(finish.wait(5000));
        QVERIFY(!worker.isRunning());
        // A new start after a natural end runs the body again.
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(worker.runs.load(), 2, 5000);
    }

    void startWhileRunningReplacesTheWorker()
    {
        Worker worker(50);
        worker.start();
        QTRY_COMPARE_WITH_TIMEOUT(worker.runs.load(), 1, 5000);
        worker.start();
        // The second start() has to wait for the first body to end, so the count is already 1 when
        // it returns.
        QCOMPARE(worker.finishedRuns.load(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(worker.runs.load(), 2, 5000);
        QVERIFY(worker.isRunning());
    }

    void destructionStopsTheWorker()
    {
        auto *worker = new Worker(60 * 1000);
        worker->start();
        QTRY_COMPARE_WITH_TIMEOUT(worker->runs.load(), 1, 5000);
        QElapsedTimer timer;
        timer.start();
        delete worker;
        QVERIFY(timer.elapsed() < 1000);
        // Nothing is left to deliver to the deleted handler.
        QCoreApplication::processEvents();
    }

    void stopWithoutWorkerDoesNothing()
    {
        Worker worker(10);
        // Called once here and again by the destructor, both times without a thread.
        worker.stop();
        QVERIFY(!worker.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestExternalDeviceHandler)
#include "tst_externaldevicehandler.moc"
