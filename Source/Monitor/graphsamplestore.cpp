#include "graphsamplestore.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

void GraphSampleStore::Summary::add(double value)
{
    ++count;
    if (std::isnan(value))
        return;
    min = std::min(min, value);
    max = std::max(max, value);
    if (std::fabs(value) <= DBL_MAX) {
        sum += value;
        ++finite;
    }
}

void GraphSampleStore::Summary::add(const Summary &other)
{
    min = std::min(min, other.min);
    max = std::max(max, other.max);
    sum += other.sum;
    finite += other.finite;
    count += other.count;
}

void GraphSampleStore::Summaries::addToBack(double value)
{
    Totals &totals = m_totals.back();
    ++totals.count;
    if (std::isnan(value))
        return;
    Extremes &extremes = m_extremes.back();
    extremes.min = std::min(extremes.min, value);
    extremes.max = std::max(extremes.max, value);
    if (std::fabs(value) <= DBL_MAX) {
        totals.sum += value;
        ++totals.finite;
    }
}

GraphSampleStore::GraphSampleStore() = default;

void GraphSampleStore::append(double key, double value)
{
    if (!m_data.empty() && key < m_data.back().key) {
        const auto place =
            std::upper_bound(m_data.cbegin(), m_data.cend(), key,
                             [](double k, const QCPGraphData &sample) { return k < sample.key; });
        m_data.insert(size_t(place - m_data.cbegin()), QCPGraphData(key, value));
        ++m_reorders;
        summariseAll();
        return;
    }
    m_data.push_back(QCPGraphData(key, value));
    const qint64 number = sequence(size() - 1);
    summarise(number, value);
    if (!std::isnan(value)) {
        if (m_firstValue < 0)
            m_firstValue = number;
        m_lastValue = number;
    }
}

void GraphSampleStore::summarise(qint64 number, double value, bool reaches)
{
    for (int level = 0; level < levelCount; ++level) {
        Level &blocks = m_levels[level];
        Summaries &summaries = blocks.blocks;
        const qint64 index = number >> shiftOf(level);
        if (summaries.empty())
            blocks.first = index;
        const bool top = level + 1 == levelCount;
        if (index >= blocks.first + qint64(summaries.size())) {
            summaries.emplace_back();
            const size_t last = summaries.size() - 1;
            if (!top && last > 0 && roundDown(index) < index)
                summaries.reach(last).fromFirst = summaries.reach(last - 1).fromFirst;
        }
        summaries.addToBack(value);
        if (top || !reaches || std::isnan(value))
            continue;
        const size_t last = summaries.size() - 1;
        Summaries::Extremes &fromFirst = summaries.reach(last).fromFirst;
        fromFirst.min = std::min(fromFirst.min, value);
        fromFirst.max = std::max(fromFirst.max, value);
        // The blocks before it in its parent reach to it: back to the first one the value does not
        // widen, since each reaches over the ones after it.
        const size_t parentFirst = size_t(qMax(roundDown(index), blocks.first) - blocks.first);
        for (size_t i = last;; --i) {
            Summaries::Extremes &toLast = summaries.reach(i).toLast;
            if (!(value < toLast.min) && !(value > toLast.max))
                break;
            toLast.min = std::min(toLast.min, value);
            toLast.max = std::max(toLast.max, value);
            if (i == parentFirst)
                break;
        }
    }
}

void GraphSampleStore::summariseAll()
{
    // The numbering goes on from the first sample kept, for readers that hold their place by it.
    for (Level &level : m_levels)
        level = Level();
    m_room = 0;
    m_firstValue = m_lastValue = -1;
    for (int i = 0; i < size(); ++i) {
        const double value = m_data[size_t(i)].value;
        const qint64 number = sequence(i);
        summarise(number, value, false);
        if (!std::isnan(value)) {
            if (m_firstValue < 0)
                m_firstValue = number;
            m_lastValue = number;
        }
    }
    setReaches();
}

void GraphSampleStore::setReaches()
{
    // A pass each way per level: widening every block before a sample in its parent, as each
    // append does, would take a parent's width of steps per sample where values keep falling.
    auto widen = [](Summaries::Extremes &extremes, const Summaries::Extremes &by) {
        extremes.min = std::min(extremes.min, by.min);
        extremes.max = std::max(extremes.max, by.max);
    };
    for (int level = 0; level + 1 < levelCount; ++level) {
        Level &blocks = m_levels[level];
        Summaries &summaries = blocks.blocks;
        const size_t count = summaries.size();
        for (size_t i = 0; i < count; ++i) {
            Summaries::Reach &reach = summaries.reach(i);
            reach.fromFirst = summaries.extremes(i);
            if (i > 0 && roundDown(blocks.first + qint64(i)) < blocks.first + qint64(i))
                widen(reach.fromFirst, summaries.reach(i - 1).fromFirst);
        }
        for (size_t i = count; i-- > 0;) {
            Summaries::Reach &reach = summaries.reach(i);
            reach.toLast = summaries.extremes(i);
            if (i + 1 < count && roundDown(blocks.first + qint64(i + 1)) < blocks.first + qint64(i + 1))
                widen(reach.toLast, summaries.reach(i + 1).toLast);
        }
    }
}

void GraphSampleStore::removeOldest(int n)
{
    n = qBound(0, n, size());
    if (n == size()) {
        clear();
        return;
    }
    m_data.pop_front(size_t(n));
    m_base += n;
    forgetFront();
    // A store trimmed by n at a time holds up to this many samples: its summaries take the room
    // for them now, as its chunks do, so that a full buffer's memory stops growing at its first
    // trim and not hours later.
    reserve(size() + qMin(n, size()));
}

void GraphSampleStore::takeRoom(qint64 samples)
{
    for (int level = 0; level < levelCount; ++level)
        m_levels[level].blocks.reserveFor(size_t(samples >> shiftOf(level)) + 2);
    m_room = samples;
}

void GraphSampleStore::forgetFront()
{
    for (int level = 0; level < levelCount; ++level) {
        Level &blocks = m_levels[level];
        while (!blocks.blocks.empty() && ((blocks.first + 1) << shiftOf(level)) <= m_base) {
            blocks.blocks.pop_front();
            ++blocks.first;
        }
    }
    if (m_lastValue < m_base) {
        m_firstValue = m_lastValue = -1;
    } else if (m_firstValue < m_base) {
        // Each sample is passed here once at most: the next search starts behind this one.
        m_firstValue = m_base;
        while (std::isnan(valueAt(m_firstValue)))
            ++m_firstValue;
    }
}

void GraphSampleStore::clear()
{
    // The numbers go on: a reader that let go of the lock in the middle of the old samples finds
    // them gone rather than taking the new ones (after a change of unit, say) for theirs.
    m_base += qint64(m_data.size());
    m_data.clear();
    for (Level &level : m_levels)
        level = Level();
    m_room = 0;
    m_firstValue = m_lastValue = -1;
}

int GraphSampleStore::findBegin(double key) const
{
    int index = lowerBound(key, 0);
    return index > 0 ? index - 1 : index;
}

int GraphSampleStore::findEnd(double key) const
{
    const auto after = std::upper_bound(m_data.cbegin(), m_data.cend(), key,
                                        [](double k, const QCPGraphData &sample) { return k < sample.key; });
    const int index = int(after - m_data.cbegin());
    return index < size() ? index + 1 : index;
}

int GraphSampleStore::lowerBound(double key, int from, int ahead) const
{
    const int count = size();
    if (from >= count || !(m_data[size_t(from)].key < key))
        return qMin(from, count);
    // Polls come at a steady pace: the place is guessed from the caller's guess or the average
    // spacing and then found by galloping from the guess. A binary search over a million samples
    // would miss the cache on nearly every step, once per pixel column of every redraw.
    int guess = from + 1;
    if (ahead >= 0) {
        guess = int(qBound(qint64(from + 1), qint64(from) + ahead, qint64(count - 1)));
    } else {
        const double spacing = count > 1 ? (m_data.back().key - m_data.front().key) / (count - 1) : 0.0;
        if (spacing > 0) {
            const double pace = (key - m_data[size_t(from)].key) / spacing;
            guess = int(qBound(double(from + 1), from + pace, double(count - 1)));
        }
    }
    // Keys at `low` lie below the key; `high` is the end or a key at or above it.
    int low = from;
    int high = guess;
    if (guess < count && m_data[size_t(guess)].key < key) {
        low = guess;
        for (int step = 1;; step *= 2) {
            high = low + step < count ? low + step : count;
            if (high == count || !(m_data[size_t(high)].key < key))
                break;
            low = high;
        }
    } else {
        for (int step = 1;; step *= 2) {
            const int probe = high - step > from ? high - step : from;
            if (probe == from || m_data[size_t(probe)].key < key) {
                low = probe;
                break;
            }
            high = probe;
        }
    }
    const auto found = std::lower_bound(m_data.cbegin() + low + 1, m_data.cbegin() + high, key,
                                        [](const QCPGraphData &sample, double k) { return sample.key < k; });
    return int(found - m_data.cbegin());
}

void GraphSampleStore::prefetchAround(int index, bool summaries) const
{
    if (!summaries) {
        // The index is a guess a few columns ahead; the samples read there lie a few off it.
        const int from = qMax(0, index - 6);
        const int last = qMin(size() - 1, index + 5);
        for (int at = from; at < last; at += 4)
            __builtin_prefetch(&m_data[size_t(at)]);
        if (from <= last)
            __builtin_prefetch(&m_data[size_t(last)]);
        return;
    }
    const qint64 first = qMax(m_base, roundDown(sequence(index)));
    const qint64 end = qMin(roundDown(sequence(index)) + blockSize, m_base + size());
    // Four samples to a cache line; the block need not begin on one.
    for (qint64 number = first; number < end; number += 4)
        __builtin_prefetch(&m_data[size_t(number - m_base)]);
    if (first < end)
        __builtin_prefetch(&m_data[size_t(end - 1 - m_base)]);
    // And the block's extremes, and the reaches that the runs of blocks ending and beginning there
    // take their ends from.
    const Level &blocks = m_levels[0];
    const qint64 block = sequence(index) >> blockShift;
    const qint64 low = qMax(block - 1, blocks.first);
    const qint64 high = qMin(block + 1, blocks.first + qint64(blocks.blocks.size()) - 1);
    if (low <= high) {
        __builtin_prefetch(&blocks.blocks.extremes(size_t(qMin(block, high) - blocks.first)));
        __builtin_prefetch(&blocks.blocks.reach(size_t(low - blocks.first)));
        __builtin_prefetch(&blocks.blocks.reach(size_t(high - blocks.first)));
    }
}

template <typename Raw, typename Block>
void GraphSampleStore::decompose(qint64 from, qint64 to, Raw raw, Block block) const
{
    const qint64 head = roundUp(from);
    const qint64 tail = roundDown(to);
    if (head >= tail) {
        raw(from, to);
        return;
    }
    raw(from, head);
    decomposeBlocks(0, head / blockSize, tail / blockSize, block);
    raw(tail, to);
}

// Whole blocks of one level, the aligned middle handed to the level above.
template <typename Block>
void GraphSampleStore::decomposeBlocks(int level, qint64 low, qint64 high, Block &block) const
{
    const qint64 up = roundUp(low);
    const qint64 down = roundDown(high);
    if (level + 1 == levelCount || up >= down) {
        for (qint64 index = low; index < high; ++index)
            block(level, index);
        return;
    }
    for (qint64 index = low; index < up; ++index)
        block(level, index);
    decomposeBlocks(level + 1, up / blockSize, down / blockSize, block);
    for (qint64 index = down; index < high; ++index)
        block(level, index);
}

GraphSampleStore::Summary GraphSampleStore::summary(int begin, int end) const
{
    Summary result;
    if (begin >= end)
        return result;
    decompose(
        sequence(begin), sequence(end),
        [&](qint64 from, qint64 to) {
            m_data.forEach(size_t(from - m_base), size_t(to - m_base),
                           [&](const QCPGraphData &sample) { result.add(sample.value); });
        },
        [&](int level, qint64 index) {
            const Level &blocks = m_levels[level];
            result.add(blocks.blocks[size_t(index - blocks.first)]);
        });
    return result;
}

void GraphSampleStore::extremesOfBlocks(int begin, int end, double *min, double *max) const
{
    // Comparisons with NaN are false: NaN is passed over, as Summary::add passes it. The extremes
    // are gathered in locals, not through the pointers: a store through them each step would wait
    // for the one before.
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    auto take = [&low, &high](double lower, double upper) {
        low = lower < low ? lower : low;
        high = upper > high ? upper : high;
    };
    auto takeSamples = [&](qint64 from, qint64 to) {
        widenBySamples(size_t(from - m_base), size_t(to - m_base), low, high);
    };
    if (begin < end) {
        const qint64 from = sequence(begin);
        const qint64 to = sequence(end);
        const qint64 head = roundUp(from);
        const qint64 tail = roundDown(to);
        if (head >= tail) {
            takeSamples(from, to);
        } else {
            // Whole blocks [lower, upper) of one level after the other: across a parent's edge the
            // ends come from the reaches and the parents between from the level above.
            qint64 lower = head / blockSize;
            qint64 upper = tail / blockSize;
            for (int level = 0; lower < upper; ++level) {
                const Level &blocks = m_levels[level];
                const bool top = level + 1 == levelCount;
                const qint64 firstParent = lower >> blockShift;
                const qint64 lastParent = (upper - 1) >> blockShift;
                if (!top && firstParent < lastParent) {
                    const Summaries::Extremes &toLast =
                        blocks.blocks.reach(size_t(lower - blocks.first)).toLast;
                    const Summaries::Extremes &fromFirst =
                        blocks.blocks.reach(size_t(upper - 1 - blocks.first)).fromFirst;
                    take(toLast.min, toLast.max);
                    take(fromFirst.min, fromFirst.max);
                    lower = firstParent + 1;
                    upper = lastParent;
                } else if (!top && upper - lower == blockSize) {
                    // One whole parent.
                    lower = firstParent;
                    upper = firstParent + 1;
                } else {
                    const Summaries::Extremes *block = &blocks.blocks.extremes(size_t(lower - blocks.first));
                    for (const Summaries::Extremes *stop = block + (upper - lower); block != stop; ++block)
                        take(block->min, block->max);
                    break;
                }
            }
            // The samples before and after the whole blocks lie in one block each; where that
            // block's extremes lie within those found, its samples cannot widen them and are not
            // walked.
            const Summaries::Extremes *const extremes = &m_levels[0].blocks.extremes(0);
            const qint64 firstBlock = m_levels[0].first;
            auto within = [&](qint64 block) {
                const Summaries::Extremes &own = extremes[block - firstBlock];
                return !(own.min < low) && !(own.max > high);
            };
            if (from < head && !within(from / blockSize))
                takeSamples(from, head);
            if (tail < to && !within(tail / blockSize))
                takeSamples(tail, to);
        }
    }
    *min = low;
    *max = high;
}

bool GraphSampleStore::extremesFrom(const KnownExtremes &known, int begin, int end, double *min, double *max) const
{
    const qint64 from = sequence(begin);
    const qint64 to = sequence(end);
    // What both share holds the known extremes unless a sample only the known run has holds one.
    if (from >= to || known.begin >= known.end || known.end <= from || to <= known.begin ||
        qMin(known.begin, from) < m_base || qMax(known.end, to) > m_base + qint64(m_data.size()))
        return false;
    const double knownMin = known.min;
    const double knownMax = known.max;
    auto left = [&](qint64 first, qint64 last) {
        bool holds = false;
        m_data.forEach(size_t(first - m_base), size_t(last - m_base), [&](const QCPGraphData &sample) {
            holds = holds || sample.value == knownMin || sample.value == knownMax;
        });
        return holds;
    };
    if ((known.begin < from && left(known.begin, from)) || (to < known.end && left(to, known.end)))
        return false;
    double low = knownMin;
    double high = knownMax;
    if (from < known.begin)
        widenBySamples(size_t(from - m_base), size_t(known.begin - m_base), low, high);
    if (known.end < to)
        widenBySamples(size_t(known.end - m_base), size_t(to - m_base), low, high);
    *min = low;
    *max = high;
    return true;
}

int GraphSampleStore::indexOfMin(int begin, int end) const
{
    return indexOfExtreme(begin, end, true);
}

int GraphSampleStore::indexOfMax(int begin, int end) const
{
    return indexOfExtreme(begin, end, false);
}

int GraphSampleStore::indexOfExtreme(int begin, int end, bool smallest) const
{
    const Summary total = summary(begin, end);
    if (!total.hasValue())
        return -1;
    const double target = smallest ? total.min : total.max;
    auto holds = [&](const Summaries::Extremes &block) { return (smallest ? block.min : block.max) == target; };
    qint64 found = -1;
    int foundLevel = -1;
    decompose(
        sequence(begin), sequence(end),
        [&](qint64 from, qint64 to) {
            for (qint64 number = from; found < 0 && number < to; ++number) {
                if (valueAt(number) == target) {
                    found = number;
                    foundLevel = -1;
                }
            }
        },
        [&](int level, qint64 index) {
            const Level &blocks = m_levels[level];
            if (found < 0 && holds(blocks.blocks.extremes(size_t(index - blocks.first)))) {
                found = index;
                foundLevel = level;
            }
        });
    // Down through the block that holds it: one of its parts holds it too.
    for (int level = foundLevel; level >= 0; --level) {
        const qint64 first = found * blockSize;
        if (level == 0) {
            found = first;
            while (valueAt(found) != target)
                ++found;
            break;
        }
        const Level &parts = m_levels[level - 1];
        found = first;
        while (!holds(parts.blocks.extremes(size_t(found - parts.first))))
            ++found;
    }
    return int(found - m_base);
}

// Gathers the runs of finite samples: whole blocks whose values are all finite join a run at once,
// blocks with a break in them are taken apart.
class GraphSampleStore::RunWalk
{
public:
    RunWalk(const GraphSampleStore &store, QVector<Run> *out) : m_store(store), m_out(out) {}

    void sample(qint64 number, double value)
    {
        if (!std::isfinite(value)) {
            close();
            return;
        }
        open(number);
        m_run.end = int(number + 1 - m_store.m_base);
        Summary &summary = m_run.summary;
        summary.min = std::min(summary.min, value);
        summary.max = std::max(summary.max, value);
        summary.sum += value;
        ++summary.finite;
        ++summary.count;
    }
    void block(int level, qint64 index)
    {
        const Level &blocks = m_store.m_levels[level];
        const Summary summary = blocks.blocks[size_t(index - blocks.first)];
        const qint64 first = index << shiftOf(level);
        const qint64 end = (index + 1) << shiftOf(level);
        if (summary.finite == summary.count) {
            extend(first, end, summary);
        } else if (summary.finite == 0) {
            close();
        } else if (level == 0) {
            qint64 number = first;
            m_store.m_data.forEach(size_t(first - m_store.m_base), size_t(end - m_store.m_base),
                                   [&](const QCPGraphData &data) { sample(number++, data.value); });
        } else {
            for (qint64 part = index * blockSize; part < (index + 1) * blockSize; ++part)
                block(level - 1, part);
        }
    }
    void close()
    {
        if (m_open)
            m_out->append(m_run);
        m_open = false;
    }

private:
    void open(qint64 from)
    {
        if (!m_open) {
            m_run = Run{int(from - m_store.m_base), int(from - m_store.m_base), Summary()};
            m_open = true;
        }
    }
    void extend(qint64 from, qint64 to, const Summary &summary)
    {
        open(from);
        m_run.end = int(to - m_store.m_base);
        m_run.summary.add(summary);
    }

    const GraphSampleStore &m_store;
    QVector<Run> *m_out;
    Run m_run{0, 0, Summary()};
    bool m_open = false;
};

void GraphSampleStore::finiteRuns(int begin, int end, QVector<Run> *out) const
{
    out->clear();
    if (begin >= end)
        return;
    RunWalk walk(*this, out);
    decompose(
        sequence(begin), sequence(end),
        [&](qint64 from, qint64 to) {
            qint64 number = from;
            m_data.forEach(size_t(from - m_base), size_t(to - m_base),
                           [&](const QCPGraphData &data) { walk.sample(number++, data.value); });
        },
        [&](int level, qint64 index) { walk.block(level, index); });
    walk.close();
}

bool GraphSampleStore::keyRangeOfValues(double &lower, double &upper) const
{
    if (m_firstValue < 0)
        return false;
    lower = m_data[size_t(m_firstValue - m_base)].key;
    upper = m_data[size_t(m_lastValue - m_base)].key;
    return true;
}

double GraphSampleStore::mean() const
{
    const Summary all = summary();
    return all.finite ? all.sum / double(all.finite) : std::numeric_limits<double>::quiet_NaN();
}
