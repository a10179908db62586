#include "fairmutex.h"
#include "watchdog.h"

#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

// The drawing takes the graph model's mutex for many short steps in a row; a port thread that
// asks for it in between gets it after the step under way, not after the whole drawing.
class TestFairMutex : public QObject
{
    Q_OBJECT

private slots:
    void waiterGoesBeforeTheNextStep()
    {
        Watchdog watchdog(20);
        FairMutex mutex;
        std::atomic<bool> stop{false};
        std::atomic<int> steps{0};
        std::thread drawing([&] {
            while (!stop) {
                mutex.lock();
                // A step's work, done holding the mutex, then straight on to the next step.
                const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
                while (std::chrono::steady_clock::now() < until) {
                }
                ++steps;
                mutex.unlock();
            }
        });
        while (steps < 100)
            std::this_thread::yield();
        QVector<int> waited;
        for (int feed = 0; feed < 200; ++feed) {
            const int before = steps;
            mutex.lock();
            waited.append(steps - before);
            mutex.unlock();
            const int after = steps;
            while (steps < after + 3)
                std::this_thread::yield();
        }
        stop = true;
        drawing.join();
        // The step under way, and one that took its turn between the count and the request. The
        // median, so that this thread being descheduled now and then on a busy machine does not count.
        std::sort(waited.begin(), waited.end());
        const int median = waited.at(waited.size() / 2);
        QVERIFY2(median <= 2, qPrintable(QString::number(median)));
    }
};

QTEST_GUILESS_MAIN(TestFairMutex)
#include "tst_fairmutex.moc"
