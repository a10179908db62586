// A graph variable's sample store against a plain list of the same samples: whatever the chunks
// did (trims at and off a chunk's edge, the move to large chunks, a late sample put in its place,
// a clear), every index, every extreme and every summary is the plain walk's. And a full buffer,
// trimmed as the program trims it, takes from malloc at its first trim all it ever holds.

#include "graphsamplestore.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <deque>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

struct Plain
{
    std::deque<QCPGraphData> data;

    void append(double key, double value)
    {
        if (!data.empty() && key < data.back().key) {
            const auto place = std::upper_bound(data.begin(), data.end(), key,
                                                [](double k, const QCPGraphData &s) { return k < s.key; });
            data.insert(place, QCPGraphData(key, value));
            return;
        }
        data.emplace_back(key, value);
    }
    void removeOldest(int n)
    {
        n = std::min<int>(n, int(data.size()));
        data.erase(data.begin(), data.begin() + n);
    }
    GraphSampleStore::Summary summary(int begin, int end) const
    {
        GraphSampleStore::Summary s;
        for (int i = begin; i < end; ++i)
            s.add(data[size_t(i)].value);
        return s;
    }
};

// Compares the store with the plain list over the ranges a redraw asks for.
QString differ(const GraphSampleStore &store, const Plain &plain, QRandomGenerator &random)
{
    const int size = int(plain.data.size());
    if (store.size() != size)
        return QStringLiteral("size %1, plain %2").arg(store.size()).arg(size);
    for (int i = 0; i < size; ++i) {
        const QCPGraphData &a = store.at(i);
        const QCPGraphData &b = plain.data[size_t(i)];
        if (a.key != b.key || !(a.value == b.value || (std::isnan(a.value) && std::isnan(b.value))))
            return QStringLiteral("sample %1: %2/%3, plain %4/%5").arg(i).arg(a.key).arg(a.value).arg(b.key).arg(b.value);
    }
    if (size == 0)
        return QString();
    const auto check = [&](int begin, int end) -> QString {
        double low = 0;
        double high = 0;
        store.extremes(begin, end, &low, &high);
        const GraphSampleStore::Summary expected = plain.summary(begin, end);
        const GraphSampleStore::Summary got = store.summary(begin, end);
        if (expected.hasValue() && (low != expected.min || high != expected.max))
            return QStringLiteral("extremes [%1, %2): %3..%4, plain %5..%6")
                .arg(begin).arg(end).arg(low).arg(high).arg(expected.min).arg(expected.max);
        if (got.finite != expected.finite || got.count != expected.count ||
            (expected.hasValue() && (got.min != expected.min || got.max != expected.max)))
            return QStringLiteral("summary [%1, %2): %3 finite of %4, plain %5 of %6")
                .arg(begin).arg(end).arg(got.finite).arg(got.count).arg(expected.finite).arg(expected.count);
        if (expected.hasValue()) {
            const int lowest = store.indexOfMin(begin, end);
            const int highest = store.indexOfMax(begin, end);
            if (lowest < begin || lowest >= end || plain.data[size_t(lowest)].value != expected.min)
                return QStringLiteral("index of min [%1, %2): %3").arg(begin).arg(end).arg(lowest);
            if (highest < begin || highest >= end || plain.data[size_t(highest)].value != expected.max)
                return QStringLiteral("index of max [%1, %2): %3").arg(begin).arg(end).arg(highest);
        }
        QVector<GraphSampleStore::Run> runs;
        store.finiteRuns(begin, end, &runs);
        qint64 finite = 0;
        for (const GraphSampleStore::Run &run : runs) {
            for (int i = run.begin; i < run.end; ++i) {
                if (!std::isfinite(plain.data[size_t(i)].value))
                    return QStringLiteral("run [%1, %2) holds a gap at %3").arg(run.begin).arg(run.end).arg(i);
            }
            const GraphSampleStore::Summary part = plain.summary(run.begin, run.end);
            if (part.min != run.summary.min || part.max != run.summary.max)
                return QStringLiteral("run [%1, %2): %3..%4, plain %5..%6")
                    .arg(run.begin).arg(run.end).arg(run.summary.min).arg(run.summary.max).arg(part.min).arg(part.max);
            finite += run.end - run.begin;
        }
        if (finite != expected.finite)
            return QStringLiteral("runs [%1, %2) hold %3 finite, plain %4").arg(begin).arg(end).arg(finite).arg(expected.finite);
        return QString();
    };
    QString failure = check(0, size);
    for (int probe = 0; failure.isEmpty() && probe < 40; ++probe) {
        const int begin = int(random.bounded(size));
        const int end = begin + 1 + int(random.bounded(size - begin));
        failure = check(begin, end);
    }
    return failure;
}

} // namespace

class TestSampleChunks : public QObject
{
    Q_OBJECT

private slots:
    void storeIsThePlainWalk_data();
    void storeIsThePlainWalk();
    void fullBufferAllocatesNothing_data();
    void fullBufferAllocatesNothing();
};

void TestSampleChunks::storeIsThePlainWalk_data()
{
    QTest::addColumn<int>("keep"); // samples a full buffer keeps
    QTest::addColumn<int>("trim"); // samples it drops at a time
    QTest::addColumn<int>("total");
    // Chunks hold 1024 samples while small, 131072 once large.
    QTest::newRow("small, trims on the chunk's edge") << 4096 << 1024 << 40000;
    QTest::newRow("small, trims off the edge") << 3000 << 777 << 40000;
    QTest::newRow("one sample at a time") << 2048 << 1 << 20000;
    QTest::newRow("moves to large chunks, wraps") << 140000 << 9000 << 400000;
    QTest::newRow("large, trims on the chunk's edge") << 262144 << 131072 << 600000;
}

void TestSampleChunks::storeIsThePlainWalk()
{
    QFETCH(int, keep);
    QFETCH(int, trim);
    QFETCH(int, total);
    QRandomGenerator random(quint32(keep ^ trim ^ total));
    GraphSampleStore store;
    Plain plain;
    double key = 0;
    int checks = 0;
    for (int i = 0; i < total; ++i) {
        key += 1.0 + random.bounded(3);
        double value = random.bounded(2000.0) - 1000.0;
        const int kind = int(random.bounded(1000));
        if (kind < 5)
            value = std::numeric_limits<double>::quiet_NaN();
        else if (kind == 5)
            value = 1e300 * (random.bounded(2) ? 1 : -1);
        // Now and then a sample arrives late, before the last one.
        const double at = kind == 6 ? key - 1.5 : key;
        store.append(at, value);
        plain.append(at, value);
        if (int(plain.data.size()) > keep) {
            store.removeOldest(trim);
            plain.removeOldest(trim);
        }
        if (i % (total / 8) == 0 || (int(plain.data.size()) > keep - 2 && checks < 40)) {
            ++checks;
            const QString failure = differ(store, plain, random);
            QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("after sample %1: %2").arg(i).arg(failure)));
        }
    }
    const QString failure = differ(store, plain, random);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    store.clear();
    plain.data.clear();
    for (int i = 0; i < 3000; ++i) {
        store.append(key + i, i % 7);
        plain.append(key + i, i % 7);
    }
    const QString again = differ(store, plain, random);
    QVERIFY2(again.isEmpty(), qPrintable(again));
}

void TestSampleChunks::fullBufferAllocatesNothing_data()
{
    QTest::addColumn<int>("limit");
    QTest::newRow("a tenth of a chunk") << 100;
    QTest::newRow("a sample past a chunk") << 1025;
    QTest::newRow("the default buffer") << 10000;
    QTest::newRow("large chunks") << 200000;
}

void TestSampleChunks::fullBufferAllocatesNothing()
{
#ifndef __GLIBC__
    QSKIP("malloc's own count is glibc's");
#else
    QFETCH(int, limit);
    // What malloc has handed out, by its own count: this test runs on one thread.
    const auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
    };
    if (heap() == 0)
        QSKIP("a sanitizer's malloc leaves glibc's count at zero");
    GraphSampleStore store;
    qint64 full = -1;
    double key = 0;
    // Past the point where a chunk has gone round and every level of summaries below the
    // largest blocks has dropped a batch of them, whatever the buffer.
    const int total = std::max(15 * limit, 2500000);
    for (int i = 0; i < total; ++i) {
        store.append(key += 0.5, std::sin(i * 0.01) + (i % 1000 == 0 ? qQNaN() : 0.0));
        if (store.size() <= limit)
            continue;
        // As a graph variable trims itself: a hundredth of the buffer, at least 5 samples.
        store.removeOldest(std::max(limit / 100, 5));
        const qint64 now = heap();
        if (full < 0)
            full = now;
        QVERIFY2(now == full, qPrintable(QStringLiteral("%1 samples after the buffer was full: %2 bytes more")
                                              .arg(i - limit).arg(now - full)));
    }
#endif
}

QTEST_GUILESS_MAIN(TestSampleChunks)
#include "tst_samplechunks.moc"
