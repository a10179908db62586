/*
 * Keeps a time between two optional limits: setValue() replaces a time outside them by the limit
 * it passed, and setRange() stores new limits and sends the current value through the same clamp.
 */
#include "parametertime.h"

#include "commontexts.h"

namespace {
// Milliseconds since midnight; an invalid time is -1, before every valid one.
int timeKey(const QTime &t)
{
    return t.isValid() ? t.msecsSinceStartOfDay() : -1;
}
} // namespace

ParameterTime::ParameterTime(const QString *caption, quint16 access) : HParameter(caption, access)
{
    m_type = TypeTime;
}

ParameterTime::ParameterTime(const QString *caption, const QTime &minimum, const QTime &maximum,
                             quint16 access)
    : HParameter(caption, access), m_minimum(minimum), m_maximum(maximum)
{
    m_type = TypeTime;
}

QString ParameterTime::toString() const
{
    return timeToDurationText(m_value);
}

void ParameterTime::setValue(const QTime &value)
{
    // The lower limit is tested first. With a minimum of 00:00:10 its key is 10000, so an invalid
    // time, key -1, becomes 00:00:10.
    if (m_minimum.isValid() && timeKey(value) < timeKey(m_minimum))
        m_value = m_minimum;
    else if (m_maximum.isValid() && timeKey(value) > timeKey(m_maximum))
        m_value = m_maximum;
    else
        m_value = value;
}

void ParameterTime::setRange(const QTime &minimum, const QTime &maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value);
}
