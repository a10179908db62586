#include "paintworkers.h"

#include <QtTest>
#include <sched.h>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <vector>

class TestPaintWorkers : public QObject
{
    Q_OBJECT

private slots:
    void everyShareOnceThenReturn_data();
    void everyShareOnceThenReturn();
    void helpersKeepOffTheCallersCore();
};

void TestPaintWorkers::everyShareOnceThenReturn_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("two") << 2;
    QTest::newRow("more than the workers") << 37;
    QTest::newRow("many") << 5000;
}

// Each share is done once, and all of them before run returns: the caller reads what the shares
// wrote right after. Many runs in a row, as a redraw hands out work again and again.
void TestPaintWorkers::everyShareOnceThenReturn()
{
    QFETCH(int, count);
    std::set<std::thread::id> threads;
    for (int round = 0; round < 200; ++round) {
        std::vector<int> done(size_t(count), 0);
        std::vector<std::thread::id> by(static_cast<size_t>(count));
        PaintWorkers::run(count, [&](int i) {
            // Long enough for the workers to arrive.
            volatile double sink = 0;
            for (int k = 0; k < 2000; ++k)
                sink = sink + k;
            ++done[size_t(i)];
            by[size_t(i)] = std::this_thread::get_id();
        });
        for (int i = 0; i < count; ++i)
            QCOMPARE(done[size_t(i)], 1);
        threads.insert(by.begin(), by.end());
    }
    // The workers follow the cores this process may run on, not the machine's.
    if (count >= 37 && PaintWorkers::usableCores() > 1)
        QVERIFY2(threads.size() > 1, "the work was shared out");
}

// The helpers run beside the caller, never on its core: one woken there would take the core from
// the caller in turn, and the two would do on one core what two could. The caller is moved from
// core to core; a run lasts long enough for a helper queued on the caller's core to get it.
void TestPaintWorkers::helpersKeepOffTheCallersCore()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0 || CPU_COUNT(&allowed) < 2)
        QSKIP("one core: no helpers");
    // The helpers are made for the cores the process has, on first use.
    PaintWorkers::run(2, [](int) {});
    for (int core = 0; core < CPU_SETSIZE; ++core) {
        if (!CPU_ISSET(core, &allowed))
            continue;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(core, &one);
        if (sched_setaffinity(0, sizeof(one), &one) != 0)
            QSKIP("the system keeps threads from being kept to a core");
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<int> helped{0};
        std::atomic<int> besideCaller{0};
        for (int round = 0; round < 5; ++round) {
            PaintWorkers::run(40, [&](int) {
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
                while (std::chrono::steady_clock::now() < until) {
                    if (std::this_thread::get_id() != caller && sched_getcpu() == core)
                        ++besideCaller;
                }
                if (std::this_thread::get_id() != caller)
                    ++helped;
            });
        }
        sched_setaffinity(0, sizeof(allowed), &allowed);
        QCOMPARE(besideCaller.load(), 0);
        QVERIFY2(helped > 0, "the helpers took part");
    }
}

QTEST_GUILESS_MAIN(TestPaintWorkers)
#include "tst_paintworkers.moc"
