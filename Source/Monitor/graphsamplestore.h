#pragma once

#include "residentroom.h"
#include "samplechunks.h"

#include <qcustomplot.h>

#include <QVector>
#include <limits>
#include <vector>

// The samples of one graph variable, ordered by key. Beside the samples it keeps summaries of
// aligned blocks of 32, 1024, 32768 and 1048576 samples (smallest and largest value, sum and
// count of the finite values), updated as samples arrive and leave. The value range, the mean
// and the extremes of any run of samples then cost a few hundred steps whatever the size, so a
// redraw of a full buffer walks what the screen can show, not every sample.
//
// Samples leave from the front only, without moving the others: a full buffer of a million
// samples is trimmed as quickly as a small one.
//
// Not locked itself: the port threads append and the GUI thread reads with the graph model's
// mutex held.
class GraphSampleStore
{
public:
    using const_iterator = SampleChunks::const_iterator;

    // What the summaries hold of a run of samples.
    struct Summary
    {
        // Smallest and largest value that is not NaN (infinities count, as in QCustomPlot's ranges).
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
        // Sum and count of the finite values, for the mean.
        double sum = 0.0;
        qint64 finite = 0;
        // Samples in all, NaN and infinities too: the line breaks at count - finite of them.
        qint64 count = 0;

        bool hasValue() const { return min <= max; }
        void add(double value);
        void add(const Summary &other);
    };

    GraphSampleStore();

    int size() const { return int(m_data.size()); }
    // Samples are numbered as they arrive, and a number is never given twice, not even after a
    // clear: the number of the sample at index 0. A reader that lets go of the lock finds its
    // place again by number.
    qint64 firstNumber() const { return m_base; }
    bool isEmpty() const { return m_data.empty(); }
    const QCPGraphData &at(int index) const { return m_data[size_t(index)]; }
    const_iterator constBegin() const { return m_data.cbegin(); }
    const_iterator constEnd() const { return m_data.cend(); }

    // Keys normally grow, and then this costs a few steps; an older key is put in its place, at
    // the cost of summarising the store anew.
    void append(double key, double value);
    // Drops the n oldest samples (all of them when n is larger than the store). Samples taken
    // within the same millisecond share a key, so this counts samples rather than keys.
    void removeOldest(int n);
    void clear();
    // The summaries' room for up to `samples` samples, taken at once. A buffer's first trim takes
    // it too; a store given it on the way to full (a graph variable, at half) leaves that trim
    // nothing to copy: a million-sample buffer's summaries are megabytes, copied under the lock.
    void reserve(qint64 samples)
    {
        // Asked on every sample of a buffer past half full: one compare when the room is there.
        if (samples > m_room)
            takeRoom(samples);
    }

    // QCustomPlot's visible bounds: the index of the last sample before the key (or the first
    // one), and one past the first sample after it (or the end).
    int findBegin(double key) const;
    int findEnd(double key) const;
    // Index of the first sample at or after `from` whose key is not below `key`. `ahead` is a
    // guess of how many samples lie before it (a neighbouring pixel column's count, say); without
    // one the polls' average pace gives it.
    int lowerBound(double key, int from, int ahead = -1) const;

    // Asks memory for the samples a summary of runs ending or beginning at `index` reads one by
    // one: those of the smallest aligned block around it, and the summaries it reads there; without
    // `summaries`, for the few samples on either side of `index` alone.
    void prefetchAround(int index, bool summaries = true) const;

    // The samples with index in [begin, end).
    Summary summary(int begin, int end) const;
    Summary summary() const { return summary(0, size()); }
    // The summary's smallest and largest value of [begin, end) alone, at less cost: a redraw asks
    // it of every pixel column.
    void extremes(int begin, int end, double *min, double *max) const
    {
        // A column of a few samples holds no whole block: its samples are scanned here, as
        // extremesOfBlocks would scan them, without the call.
        const qint64 from = sequence(begin);
        const qint64 to = sequence(end);
        if (from < to && roundUp(from) >= roundDown(to)) {
            double low = std::numeric_limits<double>::infinity();
            double high = -low;
            widenBySamples(size_t(begin), size_t(end), low, high);
            *min = low;
            *max = high;
            return;
        }
        extremesOfBlocks(begin, end, min, max);
    }
    // The extremes of the samples numbered [begin, end), as extremes() gives them, kept by a
    // reader; valid while reorders() is what it was when they were found.
    struct KnownExtremes
    {
        qint64 begin;
        qint64 end;
        double min;
        double max;
    };
    // Counts the samples put in before others (an older key): the numbers after them changed.
    quint64 reorders() const { return m_reorders; }
    // extremes() of [begin, end) from those of an overlapping run found before, at the cost of the
    // samples of one that the other lacks: a redraw's pixel columns move a few samples at a time
    // as samples arrive. False (nothing set) where a sample left holds one of the extremes, so
    // that those of what is left are not known, or where a sample to read is no longer held.
    bool extremesFrom(const KnownExtremes &known, int begin, int end, double *min, double *max) const;
    // Index of a sample in [begin, end) that holds the summary's smallest (or largest) value.
    int indexOfMin(int begin, int end) const;
    int indexOfMax(int begin, int end) const;
    // A run of samples with finite values, [begin, end), and its summary.
    struct Run
    {
        int begin;
        int end;
        Summary summary;
    };
    // The runs of finite samples in [begin, end), in order; the samples between them are NaN or
    // infinite (where a drawn line breaks). Costs the summaries' steps and a few more per break.
    void finiteRuns(int begin, int end, QVector<Run> *out) const;
    // Keys of the first and the last sample whose value is not NaN; false when there is none.
    bool keyRangeOfValues(double &lower, double &upper) const;
    // The mean of the finite values; NaN when there is none.
    double mean() const;

private:
    static constexpr int levelCount = 4;
    static constexpr int blockShift = 5;
    static constexpr qint64 blockSize = qint64(1) << blockShift;

    // The summaries of one level, oldest first. Those that leave from the front are dropped in
    // batches. The extremes lie apart from the rest: a redraw reads the extremes of every pixel
    // column's blocks and nothing else of them, so it streams 16 bytes a block instead of 40.
    class Summaries
    {
    public:
        struct Extremes
        {
            double min;
            double max;
        };

        bool empty() const { return m_head == m_extremes.size(); }
        size_t size() const { return m_extremes.size() - m_head; }
        Summary operator[](size_t index) const
        {
            const Extremes &extremes = m_extremes[m_head + index];
            const Totals &totals = m_totals[m_head + index];
            Summary summary;
            summary.min = extremes.min;
            summary.max = extremes.max;
            summary.sum = totals.sum;
            summary.finite = totals.finite;
            summary.count = totals.count;
            return summary;
        }
        // The extremes of the blocks that share this one's parent (the block of the level above
        // that holds it), from the parent's first block to this one and from this one to the
        // parent's last one kept. A run of blocks across a parent's edge takes the ends of its
        // extremes from two of these instead of a read per block: a pixel column of a million
        // samples holds some thirty blocks.
        struct Reach
        {
            Extremes fromFirst;
            Extremes toLast;
        };

        const Extremes &extremes(size_t index) const { return m_extremes[m_head + index]; }
        const Reach &reach(size_t index) const { return m_reaches[m_head + index]; }
        Reach &reach(size_t index) { return m_reaches[m_head + index]; }
        // Summary::add on the last one.
        void addToBack(double value);
        void emplace_back()
        {
            m_extremes.push_back(Extremes{Summary().min, Summary().max});
            m_totals.push_back(Totals());
            m_reaches.push_back(Reach{m_extremes.back(), m_extremes.back()});
            if (m_populating)
                populate();
        }
        // Room for the most a level of `blocks` kept ever holds between two of pop_front's
        // batches, so that a full buffer's summaries do not grow by doubling for days.
        //
        // A room of up to writtenRoom bytes is written through at once (a tenth of a millisecond
        // for a buffer of 10,000, half a millisecond at the limit, a buffer of about 58,000): its
        // later part would otherwise become resident only as the summaries reach it, and the
        // process's memory grow for a buffer's round after it filled. A larger one would hold the
        // lock for milliseconds of page faults (some ten at a million samples): its room past the
        // summaries becomes resident a page of each vector for each block that arrives, a buffer of
        // a million samples' within some 16,000 samples of its half.
        void reserveFor(size_t blocks)
        {
            const size_t most = std::max<size_t>(batch, blocks) + blocks + 1;
            if (m_extremes.capacity() < most) {
                if (most * (sizeof(Extremes) + sizeof(Totals) + sizeof(Reach)) <= writtenRoom) {
                    writeThrough(m_extremes, most);
                    writeThrough(m_totals, most);
                    writeThrough(m_reaches, most);
                    m_populating = false;
                } else {
                    m_extremes.reserve(most);
                    m_totals.reserve(most);
                    m_reaches.reserve(most);
                    m_rooms[0].start(m_extremes);
                    m_rooms[1].start(m_totals);
                    m_rooms[2].start(m_reaches);
                    m_roomOf = m_extremes.data();
                    m_populating = true;
                }
            }
        }
        void pop_front()
        {
            ++m_head;
            if (m_head >= batch && m_head * 2 >= m_extremes.size()) {
                m_extremes.erase(m_extremes.begin(), m_extremes.begin() + std::ptrdiff_t(m_head));
                m_totals.erase(m_totals.begin(), m_totals.begin() + std::ptrdiff_t(m_head));
                m_reaches.erase(m_reaches.begin(), m_reaches.begin() + std::ptrdiff_t(m_head));
                m_head = 0;
            }
        }

    private:
        // The fewest summaries dropped at a time.
        static constexpr size_t batch = 64;
        static constexpr size_t writtenRoom = 256 * 1024;

        template <typename T> static void writeThrough(std::vector<T> &vector, size_t room)
        {
            const size_t size = vector.size();
            vector.reserve(room);
            vector.resize(room);
            vector.resize(size);
        }

        struct Totals
        {
            double sum = 0.0;
            qint64 finite = 0;
            qint64 count = 0;
        };

        // A page of each vector's room made resident.
        void populate()
        {
            // The room is gone if the vectors outgrew it (they grow together).
            if (m_extremes.data() != m_roomOf) {
                m_populating = false;
                return;
            }
            bool more = false;
            for (ResidentRoom &room : m_rooms)
                more = room.step() || more;
            m_populating = more;
        }

        std::vector<Extremes> m_extremes;
        std::vector<Totals> m_totals;
        std::vector<Reach> m_reaches;
        size_t m_head = 0;
        // The rooms of the three vectors, while a reserved one is being made resident.
        ResidentRoom m_rooms[3];
        const Extremes *m_roomOf = nullptr;
        bool m_populating = false;
    };

    struct Level
    {
        Summaries blocks;
        // Number of the first block kept.
        qint64 first = 0;
    };

    // Widens low and high by the values of the samples with index in [begin, end). Comparisons with
    // NaN are false: NaN is passed over, as Summary::add passes it. Inline, so that the caller's
    // extremes stay in registers: a store through memory each step would wait for the one before.
    void widenBySamples(size_t begin, size_t end, double &low, double &high) const
    {
        m_data.forEach(begin, end, [&low, &high](const QCPGraphData &sample) {
            low = sample.value < low ? sample.value : low;
            high = sample.value > high ? sample.value : high;
        });
    }
    // A sample's number, and back.
    qint64 sequence(int index) const { return m_base + index; }
    double valueAt(qint64 sequence) const { return m_data[size_t(sequence - m_base)].value; }
    static int shiftOf(int level) { return blockShift * (level + 1); }
    static qint64 roundUp(qint64 value) { return (value + blockSize - 1) / blockSize * blockSize; }
    static qint64 roundDown(qint64 value) { return value / blockSize * blockSize; }

    // Without reaches, the caller sets them afterwards (setReaches).
    void summarise(qint64 sequence, double value, bool reaches = true);
    void summariseAll();
    void setReaches();
    void forgetFront();
    // Calls raw(from, to) for runs of samples and block(level, index) for whole blocks that
    // together make up the samples with numbers in [from, to), in order.
    template <typename Raw, typename Block>
    void decompose(qint64 from, qint64 to, Raw raw, Block block) const;
    template <typename Block> void decomposeBlocks(int level, qint64 low, qint64 high, Block &block) const;
    int indexOfExtreme(int begin, int end, bool smallest) const;
    void extremesOfBlocks(int begin, int end, double *min, double *max) const;
    class RunWalk;
    void takeRoom(qint64 samples);

    SampleChunks m_data;
    Level m_levels[levelCount];
    // The samples the summaries have room for (their vectors lose it only in a clear).
    qint64 m_room = 0;
    // Number of the sample at index 0.
    qint64 m_base = 0;
    // Numbers of the first and the last sample whose value is not NaN, -1 when there is none.
    qint64 m_firstValue = -1;
    qint64 m_lastValue = -1;
    quint64 m_reorders = 0;
};
