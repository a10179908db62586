#pragma once

#include <QVector>
#include <mutex>

// The readings of a timed measurement: a ring of fixed capacity in which the newest reading replaces
// the oldest, with the figures a calibration checks before it trusts the mean. Extended precision,
// so that the mean of many close readings keeps their last digits.
//
// Every operation locks the buffer, so one thread may fill it while another reads its figures.
class SampleBuffer
{
public:
    // A capacity below 1 is refused: the buffer then holds one reading.
    explicit SampleBuffer(int capacity = 1);

    SampleBuffer(const SampleBuffer &) = delete;
    SampleBuffer &operator=(const SampleBuffer &) = delete;

    void append(long double x);
    void clear();
    int count() const;
    int capacity() const { return m_capacity; }
    // The readings from the oldest to the newest.
    QVector<long double> samples() const;

    // NaN for an empty buffer; a NaN reading makes it NaN.
    long double mean() const;
    // The largest minus the smallest reading; +infinity for an empty buffer.
    double spread() const;
    // Only a full buffer can be stable: every two neighbouring readings differ by at most maxStep.
    bool isStable(long double maxStep) const;
    // Population standard deviation of the readings that are numbers; NaN when there are none.
    long double standardDeviation() const;

private:
    long double at(int i) const { return m_samples[(m_head + i) % m_capacity]; }

    mutable std::mutex m_mutex;
    QVector<long double> m_samples;
    int m_head = 0;
    int m_tail = 0;
    const int m_capacity;
    int m_count = 0;
};
