/*
 * Holds a double to its limits and formats it, with NaN standing for a value not yet received. NaN
 * passes through setValue and setRange untouched.
 */
#include "parameterdouble.h"

#include <limits>

// Only NaN is unequal to itself, so that test finds a missing limit and puts the largest finite
// double of the right sign in its place.
ParameterDouble::ParameterDouble(const QString *caption, double minimum, double maximum, quint16 access)
    : HParameter(caption, access), m_value(std::numeric_limits<double>::quiet_NaN()), m_storedValue(m_value),
      m_minimum(minimum == minimum ? minimum : -std::numeric_limits<double>::max()),
      m_maximum(maximum == maximum ? maximum : std::numeric_limits<double>::max())
{
    m_type = TypeDouble;
}

QString ParameterDouble::toString() const
{
    return formatReal(m_value, m_format, m_precision, 12);
}

bool ParameterDouble::differs() const
{
    return !(m_value == m_storedValue);
}

void ParameterDouble::setValue(double value)
{
    // Ordered comparisons: a NaN fails both and is kept.
    if (m_minimum > value)
        m_value = m_minimum;
    else if (value > m_maximum)
        m_value = m_maximum;
    else
        m_value = value;
}

void ParameterDouble::setRange(double minimum, double maximum)
{
    // A NaN limit is not replaced here, but comparisons with it fail in setValue, so that side is
    // unbounded.
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value);
}
