/*
 * Keeps the latest readings in a ring and computes figures over them. append() writes at m_tail,
 * and the readers walk positions 0 to m_count - 1 through at(), which counts from the oldest
 * reading and takes no lock. The methods that lock use a non-recursive mutex, so none of them may
 * call another, such as count(), while holding it.
 */
#include "samplebuffer.h"

#include <cmath>
#include <limits>

SampleBuffer::SampleBuffer(int capacity) : m_capacity(capacity < 1 ? 1 : capacity)
{
    // Sized in the body because m_samples is declared before m_capacity and so is initialized
    // before it.
    m_samples.resize(m_capacity);
}

void SampleBuffer::append(long double x)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // With capacity 3, a fourth reading moves m_head to 1 and overwrites slot 0, so at(0) is now
    // the second reading.
    if (m_count < m_capacity)
        ++m_count;
    else
        m_head = (m_head + 1) % m_capacity;
    m_samples[m_tail] = x;
    m_tail = (m_tail + 1) % m_capacity;
}

void SampleBuffer::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old values stay in storage; the zero count hides them.
    m_head = m_tail = m_count = 0;
}

int SampleBuffer::count() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_count;
}

QVector<long double> SampleBuffer::samples() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    QVector<long double> list;
    list.reserve(m_count);
    for (int i = 0; i < m_count; ++i)
        list.append(at(i));
    return list;
}

long double SampleBuffer::mean() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        return std::numeric_limits<long double>::quiet_NaN();
    long double sum = 0;
    for (int i = 0; i < m_count; ++i)
        sum += at(i);
    return sum / m_count;
}

double SampleBuffer::spread() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count == 0)
        return std::numeric_limits<double>::infinity();
    long double lowest = at(0);
    long double highest = at(0);
    for (int i = 1; i < m_count; ++i) {
        const long double x = at(i);
        if (x < lowest)
            lowest = x;
        if (x > highest)
            highest = x;
    }
    return double(highest - lowest);
}

bool SampleBuffer::isStable(long double maxStep) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_count != m_capacity)
        return false;
    // Only neighbours are compared, so a slow drift passes: 1.0, 1.5, 2.0 is stable for a maxStep
    // of 0.5, though spread() gives 1.0.
    for (int i = 1; i < m_count; ++i) {
        // Written so that a NaN reading is never stable.
        if (!(std::fabs(at(i) - at(i - 1)) <= maxStep))
            return false;
    }
    return true;
}

long double SampleBuffer::standardDeviation() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    long double sum = 0;
    int numbers = 0;
    for (int i = 0; i < m_count; ++i) {
        if (!std::isnan(at(i))) {
            sum += at(i);
            ++numbers;
        }
    }
    if (numbers == 0)
        return std::numeric_limits<long double>::quiet_NaN();
    const long double m = sum / numbers;
    long double squares = 0;
    for (int i = 0; i < m_count; ++i) {
        if (!std::isnan(at(i)))
            squares += (m - at(i)) * (m - at(i));
    }
    // Divided by the readings that are numbers, not by m_count: 2, NaN, 4 gives a mean of 3,
    // squares of 2 and a result of 1.
    return std::sqrt(squares / numbers);
}
