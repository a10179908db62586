#include "commontexts.h"
#include "graphlinestyle.h"
#include "graphsamplestore.h"
#include "largestnew.h"
#include "modelgraphic.h"
#include "modelgraphicconfigentry.h"
#include "modelgraphicitem.h"
#include "modelgraphicsettings.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstyle.h"
#include "settings.h"

#include <QFile>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace {
const double gap = std::numeric_limits<double>::quiet_NaN();
} // namespace

// The graph variable node, its stored drawing and the graph settings.
class TestModelGraphicItem : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryText_data();
    void entryText();
    void entryRoundTrip();
    void keys();
    void createParametersOnce();
    void trimming_data();
    void trimming();
    void trimmingEqualKeys();
    void fullBufferRoom_data();
    void fullBufferRoom();
    void fullBufferStaysResident_data();
    void fullBufferStaysResident();
    void nanSample();
    void mean_data();
    void mean();
    void storeSummaries_data();
    void storeSummaries();
    void storeLowerBound_data();
    void storeLowerBound();
    void storeExtremesFromKnown_data();
    void storeExtremesFromKnown();
    void clearKeepsLastValue();
    void lineStyle();
    void settingsDefaults();
    void maxPointClamped_data();
    void maxPointClamped();
    void feedSeesCommittedSettings();
};

void TestModelGraphicItem::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestModelGraphicItem::entryText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("graph");
    QTest::addColumn<int>("width");
    QTest::addColumn<uint>("color");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("read");

    QTest::newRow("default") << "010200ff00ff07" << 1 << 2 << uint(0xff00ff00) << 7 << true;
    QTest::newRow("first graph colour") << "01023c3cfaff05" << 1 << 2 << uint(qRgb(250, 60, 60)) << 5 << true;
    QTest::newRow("upper case") << "0305FF0000800A" << 3 << 5 << uint(0x800000ff) << 10 << true;
    // Not a drawing: nothing changes (missing bytes read as 0 would be a format of no decimals).
    QTest::newRow("empty") << "" << 1 << 2 << uint(0xff00ff00) << 7 << false;
    QTest::newRow("two bytes") << "0105" << 1 << 2 << uint(0xff00ff00) << 7 << false;
    QTest::newRow("one byte too many") << "010200ff00ff0700" << 1 << 2 << uint(0xff00ff00) << 7 << false;
    QTest::newRow("not hexadecimal") << "0102xxff00ff05" << 1 << 2 << uint(0xff00ff00) << 7 << false;
}

void TestModelGraphicItem::entryText()
{
    QFETCH(QString, text);
    QFETCH(int, graph);
    QFETCH(int, width);
    QFETCH(uint, color);
    QFETCH(int, format);
    QFETCH(bool, read);

    ModelGraphicConfigEntry entry;
    entry.description = QStringLiteral("kept");
    QCOMPARE(entry.fromText(text), read);
    QCOMPARE(int(entry.graph), graph);
    QCOMPARE(int(entry.width), width);
    QCOMPARE(uint(entry.color), color);
    QCOMPARE(int(entry.format), format);
    QCOMPARE(entry.description, QStringLiteral("kept"));
    if (read)
        QCOMPARE(entry.toText(), text.toLower());
}

void TestModelGraphicItem::entryRoundTrip()
{
    ModelGraphicConfigEntry entry;
    QCOMPARE(entry.toText(), QStringLiteral("010200ff00ff07"));
    ModelGraphicConfigEntry read;
    read.fromText(entry.toText());
    QVERIFY(read == entry);
}

void TestModelGraphicItem::keys()
{
    ModelGraphicItem item(nullptr);
    item.setSource(2, 15, 3);
    QCOMPARE(item.key(), 215003);
    item.setSource(2, 15, ModelGraphicItem::kindDevice);
    QCOMPARE(item.key(), 214999);
    QCOMPARE(item.port(), 2);
    QCOMPARE(item.address(), 15);
}

void TestModelGraphicItem::createParametersOnce()
{
    ModelGraphicItem item(nullptr);
    QVERIFY(!item.samples());
    item.createParameters(0);
    QCOMPARE(item.graphParameter()->value(), qint16(1));
    QCOMPARE(item.formatParameter()->value(), qint16(5));
    QCOMPARE(int(item.styleParameter()->width()), 2);
    QCOMPARE(item.styleParameter()->color(), QColor(250, 60, 60));

    item.appendSample(1.0, 2.0, 100);
    ParameterEnum *graph = item.graphParameter();
    GraphSampleStore *samples = item.samples().data();
    item.createParameters(3);
    QCOMPARE(item.graphParameter(), graph);
    QCOMPARE(item.samples().data(), samples);
    QCOMPARE(item.sampleCount(), 1);
    QCOMPARE(item.styleParameter()->color(), QColor(250, 60, 60));
}

void TestModelGraphicItem::trimming_data()
{
    QTest::addColumn<int>("maxPoints");
    QTest::addColumn<int>("appends");
    QTest::addColumn<int>("expected");
    QTest::addColumn<double>("oldestKey");

    QTest::newRow("100 at the bound") << 100 << 100 << 100 << 0.0;
    QTest::newRow("100 one over") << 100 << 101 << 96 << 5.0;
    QTest::newRow("100 after a trim") << 100 << 105 << 100 << 5.0;
    QTest::newRow("10000 one over") << 10000 << 10001 << 9901 << 100.0;
    QTest::newRow("10000 bound after trim") << 10000 << 10100 << 10000 << 100.0;
    QTest::newRow("550 drops 5") << 550 << 551 << 546 << 5.0;
    QTest::newRow("1200 drops 12") << 1200 << 1201 << 1189 << 12.0;
}

void TestModelGraphicItem::trimming()
{
    QFETCH(int, maxPoints);
    QFETCH(int, appends);
    QFETCH(int, expected);
    QFETCH(double, oldestKey);

    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    for (int i = 0; i < appends; ++i)
        item.appendSample(double(i), double(i), maxPoints);
    QCOMPARE(item.sampleCount(), expected);
    QCOMPARE(item.samples()->constBegin()->key, oldestKey);
    QCOMPARE((item.samples()->constEnd() - 1)->key, double(appends - 1));
}

// Samples of one millisecond share their key: the trim still takes exactly the oldest ones.
void TestModelGraphicItem::trimmingEqualKeys()
{
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    for (int i = 0; i < 101; ++i)
        item.appendSample(7.0, double(i), 100);
    QCOMPARE(item.sampleCount(), 96);
    QCOMPARE(item.samples()->constBegin()->value, 5.0);
}

void TestModelGraphicItem::fullBufferRoom_data()
{
    QTest::addColumn<int>("maxPoints");
    // An export holds the trims over these tenths of the buffer's fill (none when equal).
    QTest::addColumn<int>("heldFrom");
    QTest::addColumn<int>("heldTo");
    QTest::newRow("the default buffer") << ModelGraphicSettings::defaultMaxPoint << 0 << 0;
    QTest::newRow("the largest buffer") << ModelGraphicSettings::maxMaxPoint << 0 << 0;
    QTest::newRow("an export across half the buffer") << ModelGraphicSettings::maxMaxPoint << 4 << 7;
}

// A variable is fed under the model's lock. Its first samples take memory for a few samples,
// whatever its buffer: one polled every few seconds takes hours to fill it. From its first trim
// on (or from the end of an export that held the trims), its store grows no block by copying it:
// the summaries took their room on the way, and a million samples' summaries are megabytes. The
// samples' own chunks are taken apart from operator new, and the chunks' list is a few pointers.
void TestModelGraphicItem::fullBufferRoom()
{
    QFETCH(int, maxPoints);
    QFETCH(int, heldFrom);
    QFETCH(int, heldTo);
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    const int holdFrom = maxPoints / 10 * heldFrom;
    const int holdTo = maxPoints / 10 * heldTo;
    const auto feed = [&](int from, int to) {
        for (int i = from; i < to; ++i) {
            const bool held = i >= holdFrom && i < holdTo;
            item.appendSample(i * 0.5, std::sin(i * 0.01), held ? std::numeric_limits<int>::max() : maxPoints,
                              maxPoints);
        }
    };
    // Once anew after a clear (a change of unit): the store starts again from nothing.
    for (int round = 0; round < 2; ++round) {
        if (round > 0)
            item.clearSamples();
        const size_t first = LargestNew::whileRunning([&] { feed(0, 500); });
        QVERIFY2(first <= 1024,
                 qPrintable(QStringLiteral("round %1, the first 500 samples: a block of %2 bytes").arg(round).arg(first)));
        const int watchFrom = holdTo > holdFrom ? holdTo : maxPoints;
        feed(500, watchFrom);
        // Then twice round the buffer: its summaries drop their front more than once.
        const size_t later = LargestNew::whileRunning([&] { feed(watchFrom, 2 * maxPoints + maxPoints / 2); });
        QVERIFY2(later <= 1024, qPrintable(QStringLiteral("round %1, from sample %2 on: a block of %3 bytes")
                                               .arg(round)
                                               .arg(watchFrom)
                                               .arg(later)));
        QVERIFY(item.sampleCount() <= maxPoints && item.sampleCount() >= maxPoints * 99 / 100);
    }
}

void TestModelGraphicItem::fullBufferStaysResident_data()
{
    QTest::addColumn<int>("maxPoints");
    QTest::newRow("a sample past a chunk") << 1025;
    QTest::newRow("the default buffer") << ModelGraphicSettings::defaultMaxPoint;
    // The largest buffer whose summaries' room is written through at once.
    QTest::newRow("58,000") << 58000;
    // Past it: the room is made resident a page at a time as blocks arrive.
    QTest::newRow("100,000") << 100000;
}

// The memory a full buffer holds is resident from its first trim on: the process's memory does
// not go on growing for hours after the buffers filled, as the chunks and summaries taken ahead
// are written for the first time. The oracle is the system's count of the process's anonymous
// pages; a few dozen variables lift a variable's untouched pages well above the noise.
void TestModelGraphicItem::fullBufferStaysResident()
{
    QFETCH(int, maxPoints);
    const auto residentKiB = [] {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("RssAnon:"))
                return line.mid(8).trimmed().split(' ').value(0).toLongLong();
        }
        return qint64(-1);
    };
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    QSKIP("a sanitizer's allocator lays out and writes memory its own way");
#endif
    if (residentKiB() < 0)
        QSKIP("the system does not count the process's anonymous pages");
    constexpr int variables = 64;
    std::vector<std::unique_ptr<ModelGraphicItem>> items;
    for (int v = 0; v < variables; ++v) {
        items.push_back(std::make_unique<ModelGraphicItem>(nullptr));
        items.back()->createParameters(v);
    }
    int sample = 0;
    const auto feedAll = [&] {
        ++sample;
        for (auto &item : items)
            item->appendSample(sample * 0.5, std::sin(sample * 0.01), maxPoints, maxPoints);
    };
    while (sample <= maxPoints)
        feedAll();
    const qint64 full = residentKiB();
    // Twice round every buffer.
    while (sample <= 3 * maxPoints)
        feedAll();
    const qint64 growth = residentKiB() - full;
    QVERIFY2(growth < 64, qPrintable(QStringLiteral("%1 KiB more resident after the buffers were full").arg(growth)));
}

void TestModelGraphicItem::nanSample()
{
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    item.appendSample(1.0, 4.0, 100);
    item.appendSample(2.0, gap, 100);
    QCOMPARE(item.sampleCount(), 2);
    QVERIFY(std::isnan((item.samples()->constEnd() - 1)->value));
    QVERIFY(std::isnan(item.lastValue()));
}

void TestModelGraphicItem::mean_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<double>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("gap ignored") << QVector<double>{1.0, gap, 3.0} << 2.0;
    QTest::newRow("infinities ignored") << QVector<double>{inf, 4.0, -inf} << 4.0;
    QTest::newRow("only gaps") << QVector<double>{gap, gap} << gap;
    QTest::newRow("empty") << QVector<double>{} << gap;
}

void TestModelGraphicItem::mean()
{
    QFETCH(QVector<double>, values);
    QFETCH(double, expected);

    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    for (int i = 0; i < values.size(); ++i)
        item.appendSample(double(i), values[i], 100);
    if (std::isnan(expected))
        QVERIFY(std::isnan(item.meanValue()));
    else
        QCOMPARE(item.meanValue(), expected);
}

// The summaries a redraw reads instead of walking the samples agree with a walk of them: ranges
// of values and keys, the mean and the extremes of any run, across block edges, through trims,
// gaps, infinities, a clear, and a sample that arrives with an older key.
void TestModelGraphicItem::storeSummaries_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("trim");
    QTest::addColumn<int>("gapEvery"); // 0: no gaps, 1: only gaps
    QTest::addColumn<bool>("infinities");
    QTest::addColumn<bool>("olderKey");
    // A slow swing under the values: a long run's extremes lie somewhere inside it, not in every
    // block it holds.
    QTest::addColumn<bool>("swing");

    QTest::newRow("empty") << 0 << 0 << 0 << false << false << false;
    QTest::newRow("one block") << 32 << 0 << 0 << false << false << false;
    QTest::newRow("two levels, trimmed inside a block") << 1500 << 700 << 7 << false << false << false;
    QTest::newRow("three levels, trimmed across them") << 70000 << 33000 << 13 << true << false << false;
    QTest::newRow("only gaps") << 300 << 40 << 1 << false << false << false;
    QTest::newRow("trimmed to the last sample") << 100 << 99 << 0 << false << false << false;
    QTest::newRow("older key put in its place") << 3000 << 100 << 11 << true << true << false;
    // A store that grows past 131072 samples moves to large chunks; trims free and reuse them.
    QTest::newRow("moved to large chunks after a trim") << 131000 << 500 << 17 << true << false << false;
    QTest::newRow("large chunks trimmed and reused") << 200000 << 150000 << 29 << false << true << false;
    // Runs across the edge of a block of a million samples, whose parts' extremes the runs take
    // from the first and the last part.
    QTest::newRow("across a million-sample block") << 1100000 << 60000 << 31 << false << false << true;
    QTest::newRow("across a million-sample block, summarised anew")
        << 1100000 << 60000 << 0 << false << true << true;
}

void TestModelGraphicItem::storeSummaries()
{
    QFETCH(int, count);
    QFETCH(int, trim);
    QFETCH(int, gapEvery);
    QFETCH(bool, infinities);
    QFETCH(bool, olderKey);
    QFETCH(bool, swing);

    const double inf = std::numeric_limits<double>::infinity();
    GraphSampleStore store;
    std::vector<QCPGraphData> plain;
    // Whole numbers, so that every order of summing gives the same sum.
    auto value = [&](int i) {
        if (gapEvery && i % gapEvery == 0)
            return gap;
        if (infinities && i % 1009 == 5)
            return i % 2 ? inf : -inf;
        // In 64 bits: the million-sample rows go past where i * 7919 fits an int.
        return double((qint64(i) * 7919) % 1009 - 500) + (swing ? std::abs(i % 196613 - 98306) : 0);
    };
    auto add = [&](double key, double v) {
        store.append(key, v);
        plain.insert(std::upper_bound(plain.begin(), plain.end(), key,
                                      [](double k, const QCPGraphData &d) { return k < d.key; }),
                     QCPGraphData(key, v));
    };
    for (int i = 0; i < count; ++i)
        add(i, value(i));
    store.removeOldest(trim);
    plain.erase(plain.begin(), plain.begin() + qMin(trim, int(plain.size())));
    // Appends go on behind a trim.
    for (int i = count; i < count + count / 3; ++i)
        add(i, value(i));
    if (olderKey)
        add(count / 2 + 0.5, 4321.0);

    QCOMPARE(store.size(), int(plain.size()));
    for (int i = 0; i < store.size(); ++i)
        QVERIFY(store.at(i).key == plain[size_t(i)].key);

    auto walk = [&](int begin, int end) {
        GraphSampleStore::Summary summary;
        for (int i = begin; i < end; ++i)
            summary.add(plain[size_t(i)].value);
        return summary;
    };
    // The whole store, short runs, runs across block edges.
    QVector<QPair<int, int>> runs{{0, store.size()}};
    quint32 seed = 12345;
    for (int r = 0; r < 60 && store.size() > 0; ++r) {
        seed = seed * 1664525u + 1013904223u;
        const int begin = int(seed % quint32(store.size()));
        seed = seed * 1664525u + 1013904223u;
        const int length = int(seed % quint32(r % 2 ? 70 : store.size() - begin + 1));
        runs.append({begin, qMin(store.size(), begin + length)});
    }
    for (const auto &run : qAsConst(runs)) {
        const GraphSampleStore::Summary expected = walk(run.first, run.second);
        const GraphSampleStore::Summary actual = store.summary(run.first, run.second);
        const QByteArray where = QByteArray::number(run.first) + ".." + QByteArray::number(run.second);
        QVERIFY2(actual.hasValue() == expected.hasValue(), where.constData());
        if (expected.hasValue()) {
            QVERIFY2(actual.min == expected.min && actual.max == expected.max, where.constData());
            QCOMPARE(store.at(store.indexOfMin(run.first, run.second)).value, expected.min);
            QCOMPARE(store.at(store.indexOfMax(run.first, run.second)).value, expected.max);
            QVERIFY(store.indexOfMin(run.first, run.second) >= run.first);
            QVERIFY(store.indexOfMax(run.first, run.second) < run.second);
        } else {
            QCOMPARE(store.indexOfMin(run.first, run.second), -1);
        }
        QVERIFY2(actual.sum == expected.sum && actual.finite == expected.finite, where.constData());
        double low = 0.0;
        double high = 0.0;
        store.extremes(run.first, run.second, &low, &high);
        QVERIFY2(low == expected.min && high == expected.max, where.constData());
    }

    const GraphSampleStore::Summary all = walk(0, store.size());
    const double mean = store.mean();
    QVERIFY(all.finite ? mean == all.sum / double(all.finite) : std::isnan(mean));
    double lower = 0.0;
    double upper = 0.0;
    const auto firstValue = std::find_if(plain.begin(), plain.end(), [](const QCPGraphData &d) { return !std::isnan(d.value); });
    const auto lastValue = std::find_if(plain.rbegin(), plain.rend(), [](const QCPGraphData &d) { return !std::isnan(d.value); });
    QCOMPARE(store.keyRangeOfValues(lower, upper), firstValue != plain.end());
    if (firstValue != plain.end()) {
        QCOMPARE(lower, firstValue->key);
        QCOMPARE(upper, lastValue->key);
    }

    store.clear();
    QCOMPARE(store.size(), 0);
    QVERIFY(!store.summary().hasValue());
    QVERIFY(!store.keyRangeOfValues(lower, upper));
    store.append(1.0, 2.0);
    QCOMPARE(store.mean(), 2.0);
}

// A run's extremes taken from those of a run it overlaps, found before, are the extremes of a walk
// of its samples; where they cannot be (a sample left holds one, a sample to read was trimmed, the
// runs do not meet) none are given.
void TestModelGraphicItem::storeExtremesFromKnown_data()
{
    // 0: few values, many ties; 1: infinities, signed zeros and NaN among few values; 2: a slow
    // swing with noise, the extremes rarely at a run's ends.
    QTest::addColumn<int>("values");
    QTest::addColumn<int>("trim");
    QTest::newRow("ties") << 0 << 0;
    QTest::newRow("infinities and zeros") << 1 << 0;
    QTest::newRow("swing") << 2 << 0;
    QTest::newRow("ties, known runs partly trimmed") << 0 << 3000;
    QTest::newRow("swing, known runs partly trimmed") << 2 << 3000;
}

void TestModelGraphicItem::storeExtremesFromKnown()
{
    QFETCH(int, values);
    QFETCH(int, trim);

    const double inf = std::numeric_limits<double>::infinity();
    auto value = [&](int i) {
        const int tie = int((qint64(i) * 7919) % 13);
        switch (values) {
        case 0:
            return i % 97 == 0 ? gap : double(tie);
        case 1: {
            const double few[] = {-inf, inf, -0.0, 0.0, 1.0, gap, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
            // The special ones now and then, among the plain ones.
            return i % 29 == 0 ? few[tie % 6] : few[6 + tie % 7];
        }
        default:
            return 100.0 * std::sin(i * 1e-3) + double(tie);
        }
    };
    GraphSampleStore store;
    std::vector<double> plain;
    const int count = 20000;
    for (int i = 0; i < count; ++i) {
        store.append(i, value(i));
        plain.push_back(value(i));
    }
    auto walk = [&](qint64 begin, qint64 end) {
        GraphSampleStore::Summary summary;
        for (qint64 n = begin; n < end; ++n)
            summary.add(plain[size_t(n)]);
        return summary;
    };
    // Known runs of the untrimmed store, by number.
    quint32 seed = 777u + quint32(values);
    auto next = [&](quint32 range) {
        seed = seed * 1664525u + 1013904223u;
        return int((seed >> 8) % range);
    };
    struct Case
    {
        GraphSampleStore::KnownExtremes known;
        qint64 begin;
        qint64 end;
    };
    std::vector<Case> cases;
    for (int c = 0; c < 3000; ++c) {
        const qint64 begin = 100 + next(count - 1400);
        const qint64 end = begin + 1 + next(c % 3 == 0 ? 40 : 1000);
        const GraphSampleStore::Summary known = walk(begin, end);
        // Moved by a few samples at either end, now and then not meeting the known run at all.
        const qint64 newBegin = qMax<qint64>(0, begin + next(81) - 40);
        const qint64 newEnd = c % 50 == 0 ? newBegin + 1 + next(30) : qMax(newBegin + 1, end + next(81) - 40);
        cases.push_back(Case{GraphSampleStore::KnownExtremes{begin, end, known.min, known.max}, newBegin,
                             qMin<qint64>(count, newEnd)});
    }
    store.removeOldest(trim);
    int given = 0;
    int refused = 0;
    for (const Case &c : cases) {
        const int begin = int(c.begin - store.firstNumber());
        const int end = int(c.end - store.firstNumber());
        if (begin < 0)
            continue;
        double low = 12345.0;
        double high = 12345.0;
        const bool done = store.extremesFrom(c.known, begin, end, &low, &high);
        const QByteArray where = QByteArray::number(c.known.begin) + ".." + QByteArray::number(c.known.end) +
                                 " to " + QByteArray::number(c.begin) + ".." + QByteArray::number(c.end);
        if (qMin(c.known.begin, c.begin) < store.firstNumber() || c.known.end <= c.begin || c.end <= c.known.begin)
            QVERIFY2(!done, where.constData());
        if (!done) {
            QVERIFY2(low == 12345.0 && high == 12345.0, where.constData());
            ++refused;
            continue;
        }
        ++given;
        const GraphSampleStore::Summary expected = walk(c.begin, c.end);
        QVERIFY2(low == expected.min && high == expected.max, where.constData());
    }
    // Both ways were taken, many times.
    QVERIFY2(given > 500 && refused > 50, (QByteArray::number(given) + " given, " + QByteArray::number(refused) +
                                           " refused").constData());
    // A sample put in before others renumbers them: a reader's known runs stand for nothing then.
    const quint64 reorders = store.reorders();
    store.append(count + 5, 1.0);
    QCOMPARE(store.reorders(), reorders);
    store.append(count / 2 + 0.5, 1.0);
    QVERIFY(store.reorders() != reorders);
}

// The place of a key, guessed from the average spacing of the keys: the same as a binary search
// whatever the spacing, from any starting sample.
void TestModelGraphicItem::storeLowerBound_data()
{
    QTest::addColumn<int>("pattern");
    QTest::newRow("steady polls") << 0;
    QTest::newRow("a long pause in the middle") << 1;
    QTest::newRow("bursts within one millisecond") << 2;
    QTest::newRow("uneven spacing") << 3;
    QTest::newRow("one key") << 4;
}

void TestModelGraphicItem::storeLowerBound()
{
    QFETCH(int, pattern);
    GraphSampleStore store;
    std::vector<double> keys;
    double key = -100.0;
    for (int i = 0; i < 5000; ++i) {
        if (pattern == 0 || (pattern == 1 && i != 2500))
            key += 0.5;
        else if (pattern == 1)
            key += 100000.0;
        else if (pattern == 2)
            key += i % 40 == 0 ? 1.0 : 0.0;
        else if (pattern == 3)
            key += (i * 7919) % 13 * 0.1;
        store.append(key, 1.0);
        keys.push_back(key);
    }
    store.removeOldest(70);
    keys.erase(keys.begin(), keys.begin() + 70);
    quint32 seed = 99;
    for (int probe = 0; probe < 4000; ++probe) {
        seed = seed * 1664525u + 1013904223u;
        const int from = int(seed % quint32(keys.size() + 1));
        seed = seed * 1664525u + 1013904223u;
        // Keys of the store, between them and beyond either end.
        const double wanted = keys[seed % keys.size()] + (probe % 3 - 1) * (probe % 7 == 0 ? 1e6 : 0.25);
        const int expected = int(std::lower_bound(keys.begin() + from, keys.end(), wanted) - keys.begin());
        QCOMPARE(store.lowerBound(wanted, from), expected);
        // A guess of the distance, near or far off, finds the same place.
        seed = seed * 1664525u + 1013904223u;
        QCOMPARE(store.lowerBound(wanted, from, int(seed % 3000u)), expected);
        QCOMPARE(store.lowerBound(wanted, from, qMax(0, expected - from + probe % 5 - 2)), expected);
    }
}

void TestModelGraphicItem::clearKeepsLastValue()
{
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    item.setUnitsText(QStringLiteral("мА"));
    item.appendSample(1.0, 12.5, 100);
    item.clearSamples();
    QCOMPARE(item.sampleCount(), 0);
    QCOMPARE(item.lastValue(), 12.5);
    QCOMPARE(item.unitsText(), QStringLiteral("мА"));
}

void TestModelGraphicItem::lineStyle()
{
    ModelGraphicItem item(nullptr);
    item.createParameters(1);
    GraphLineStyle style;
    ModelGraphic::itemLineStyle(&item, style);
    QCOMPARE(style.pen.color(), QColor(30, 60, 255));
    QCOMPARE(style.pen.widthF(), 2.0);
    QCOMPARE(style.pen.capStyle(), Qt::SquareCap);
    QCOMPARE(style.pen.joinStyle(), Qt::BevelJoin);
    QCOMPARE(style.meanPen.style(), Qt::DashDotDotLine);
    QCOMPARE(style.meanPen.color(), QColor(30, 60, 255));
    QCOMPARE(style.lineStyle, 1);
    QCOMPARE(style.scatterShape, 0);
    QCOMPARE(style.scatterSize, 3.0);

    item.styleParameter()->setWidth(0);
    ModelGraphic::itemLineStyle(&item, style);
    QCOMPARE(style.pen.widthF(), 0.0);
}

void TestModelGraphicItem::settingsDefaults()
{
    ModelGraphicSettings settings;
    QCOMPARE(settings.prMaxPoint->value(), 10000);
    QCOMPARE(settings.prDrawErrors->value(), qint16(1));
    QCOMPARE(settings.prDrawErrors->toString(), QStringLiteral("да"));
    QCOMPARE(settings.prHeaderFormat->value(), qint16(0));
    QCOMPARE(settings.prHeaderFormat->toString(), QStringLiteral("Переменные"));
    for (HParameter *parameter : settings.parameters())
        QVERIFY(!parameter->isChanged());
    QCOMPARE(settings.parameters().size(), 3);
    QCOMPARE(*settings.prMaxPoint->name(), QStringLiteral("Размер буфера переменных"));
}

void TestModelGraphicItem::maxPointClamped_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("stored");
    QTest::newRow("below") << 50 << 100;
    QTest::newRow("above") << 2000000 << 1000000;
    QTest::newRow("inside") << 12345 << 12345;
}

void TestModelGraphicItem::maxPointClamped()
{
    QFETCH(int, value);
    QFETCH(int, stored);
    ModelGraphicSettings settings;
    settings.prMaxPoint->setValue(value);
    QCOMPARE(settings.prMaxPoint->value(), stored);
}

// Port threads see the buffer size and error drawing as of the last commit, which the monitor
// page makes after every edit.
void TestModelGraphicItem::feedSeesCommittedSettings()
{
    ModelGraphic model;
    ModelGraphicSettings *settings = model.settings();
    settings->prMaxPoint->setValue(500);
    QCOMPARE(model.maxPoints(), 10000);
    QVERIFY(settings->prMaxPoint->differs());
    settings->commit();
    QCOMPARE(model.maxPoints(), 500);
    QVERIFY(!settings->prMaxPoint->isChanged());
    settings->reset();
    QCOMPARE(model.maxPoints(), 10000);
}

QTEST_MAIN(TestModelGraphicItem)
#include "tst_modelgraphicitem.moc"
