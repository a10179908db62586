/*
 * Holds a float to its limits and formats it, with NaN standing for a value not yet received. The
 * value is a public field, so the clamp applies only to what comes through setValue or setRange.
 */
#include "parameterfloat.h"

#include <limits>

// The stored value copies the member declared before it, so both start as NaN; moving the
// declarations would break this.
ParameterFloat::ParameterFloat(const QString *caption, float minimum, float maximum, quint16 access)
    : HParameter(caption, access), value(std::numeric_limits<float>::quiet_NaN()),
      minimum(minimum == minimum ? minimum : -std::numeric_limits<float>::max()),
      maximum(maximum == maximum ? maximum : std::numeric_limits<float>::max()), m_storedValue(value)
{
    m_type = TypeFloat;
}

QString ParameterFloat::toString() const
{
    return formatReal(double(value), format, precision, 7);
}

bool ParameterFloat::differs() const
{
    return !(value == m_storedValue);
}

void ParameterFloat::setValue(float x)
{
    // Ordered comparisons: a NaN fails both and is kept.
    if (minimum > x)
        value = minimum;
    else if (x > maximum)
        value = maximum;
    else
        value = x;
}

void ParameterFloat::setRange(float min, float max)
{
    minimum = min;
    maximum = max;
    setValue(value);
}
