#include "paintworkers.h"

#include <QtTest>
#include <atomic>
#include <set>
#include <thread>
#include <vector>

class TestPaintWorkers : public QObject
{
    Q_OBJECT

private slots:
    void everyShareOnceThenReturn_data();
    void everyShareOnceThenReturn();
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

QTEST_GUILESS_MAIN(TestPaintWorkers)
#include "tst_paintworkers.moc"
