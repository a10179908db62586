/*
 * Checks a ring of readings with a fixed capacity and the figures it derives: mean, spread,
 * standard deviation and stability. Each test fills its own buffer through append and compares the
 * figures with values worked out by hand, so the tests can run in any order. The edge cases are an
 * empty or partly filled ring, a NaN reading, a capacity below one, and reading while another
 * thread appends.
 */
#include "samplebuffer.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <thread>

namespace {
const long double notANumber = std::numeric_limits<long double>::quiet_NaN();

// The call's parentheses keep the commas of a braced list from splitting QCOMPARE's arguments.
QVector<long double> list(std::initializer_list<long double> values)
{
    return QVector<long double>(values);
}
} // namespace

// A test data column needs a metatype; stability_data stores whole lists in one.
Q_DECLARE_METATYPE(QVector<long double>)

class TestSampleBuffer : public QObject
{
    Q_OBJECT

private slots:
    void newestReplacesOldest();
    void emptyBuffer();
    void clearKeepsCapacity();
    void capacityBelowOneIsRefused_data();
    void capacityBelowOneIsRefused();
    void stability_data();
    void stability();
    void standardDeviationSkipsNaN();
    void fillWhileReading();
};

void TestSampleBuffer::newestReplacesOldest()
{
    SampleBuffer buffer(3);
    for (long double x : {1.0L, 2.0L, 3.0L, 4.0L})
        buffer.append(x);
    QCOMPARE(buffer.samples(), list({2, 3, 4}));
    QCOMPARE(buffer.count(), 3);
    // The fourth reading pushed out 1: (2 + 3 + 4) / 3 = 3, and the spread is 4 - 2 = 2.
    QCOMPARE(double(buffer.mean()), 3.0);
    QCOMPARE(buffer.spread(), 2.0);
}

void TestSampleBuffer::emptyBuffer()
{
    SampleBuffer buffer(4);
    QCOMPARE(buffer.count(), 0);
    QVERIFY(std::isnan(buffer.mean()));
    // Infinity, not 0: an empty buffer must not look perfectly steady.
    QVERIFY(std::isinf(buffer.spread()) && buffer.spread() > 0);
    QVERIFY(std::isnan(buffer.standardDeviation()));
    QVERIFY(!buffer.isStable(100));
}

void TestSampleBuffer::clearKeepsCapacity()
{
    SampleBuffer buffer(2);
    buffer.append(5);
    buffer.append(6);
    buffer.clear();
    QCOMPARE(buffer.count(), 0);
    buffer.append(7);
    buffer.append(8);
    // The third reading after clear pushes out 7, so the capacity is still 2.
    buffer.append(9);
    QCOMPARE(buffer.samples(), list({8, 9}));
}

void TestSampleBuffer::capacityBelowOneIsRefused_data()
{
    QTest::addColumn<int>("capacity");
    QTest::newRow("0") << 0;
    QTest::newRow("-3") << -3;
}

// A ring without room would divide by zero at the first reading.
void TestSampleBuffer::capacityBelowOneIsRefused()
{
    QFETCH(int, capacity);
    SampleBuffer buffer(capacity);
    QCOMPARE(buffer.capacity(), 1);
    buffer.append(1.5);
    buffer.append(2.5);
    QCOMPARE(buffer.samples(), list({2.5}));
    // One reading fills this ring and has no neighbour to differ from, so even a tolerance of 0
    // holds.
    QVERIFY(buffer.isStable(0));
}

void TestSampleBuffer::stability_data()
{
    QTest::addColumn<QVector<long double>>("samples");
    QTest::addColumn<bool>("stable");
    // Stable at 0.5 although the spread is 0.8: neighbouring readings are compared, not the
    // extremes.
    QTest::newRow("steps of 0.4") << list({1.0, 1.4, 1.8}) << true;
    QTest::newRow("a step of 0.6") << list({1.0, 1.6, 1.7}) << false;
    QTest::newRow("not full") << list({1.0, 1.0}) << false;
    QTest::newRow("a NaN reading") << list({1.0, notANumber, 1.0}) << false;
    QTest::newRow("falling") << list({1.8, 1.4, 1.0}) << true;
}

void TestSampleBuffer::stability()
{
    QFETCH(QVector<long double>, samples);
    QFETCH(bool, stable);
    SampleBuffer buffer(3);
    for (long double x : samples)
        buffer.append(x);
    QCOMPARE(buffer.isStable(0.5), stable);
}

void TestSampleBuffer::standardDeviationSkipsNaN()
{
    SampleBuffer buffer(3);
    for (long double x : {1.0L, notANumber, 3.0L})
        buffer.append(x);
    // Over 1 and 3 the mean is 2 and the divisor is the count: sqrt((1 + 1) / 2) = 1; dividing by
    // count - 1 would give 1.41.
    QCOMPARE(double(buffer.standardDeviation()), 1.0);
    QVERIFY(std::isnan(buffer.mean()));
}

// One thread fills while another reads the figures (run under the thread sanitizer).
void TestSampleBuffer::fillWhileReading()
{
    SampleBuffer buffer(10);
    std::thread writer([&buffer] {
        for (int i = 0; i < 20000; ++i)
            buffer.append(i % 7);
    });
    for (int i = 0; i < 2000; ++i) {
        const long double mean = buffer.mean();
        // NaN is allowed because the reader may come before the first append; i % 7 keeps later
        // means within 0 to 6.
        QVERIFY(std::isnan(mean) || (mean >= 0 && mean <= 6));
        QVERIFY(buffer.count() <= 10);
    }
    writer.join();
    QCOMPARE(buffer.count(), 10);
}

QTEST_GUILESS_MAIN(TestSampleBuffer)
#include "tst_samplebuffer.moc"
