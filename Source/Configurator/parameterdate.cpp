/*
 * Holds a date to optional limits and turns it into display text. New values and new limits both
 * end in setValue, which compares day numbers, so an invalid date has a fixed place in the order.
 */
#include "parameterdate.h"

#include "commontexts.h"

#include <limits>

namespace {
// Day number; an invalid date comes before every valid one.
qint64 dateKey(const QDate &d)
{
    return d.isValid() ? d.toJulianDay() : std::numeric_limits<qint64>::min();
}
} // namespace

ParameterDate::ParameterDate(const QString *caption, quint16 access) : HParameter(caption, access)
{
    m_type = TypeDate;
}

ParameterDate::ParameterDate(const QString *caption, const QDate &minimum, const QDate &maximum,
                             quint16 access)
    : HParameter(caption, access), m_minimum(minimum), m_maximum(maximum)
{
    m_type = TypeDate;
}

QString ParameterDate::toString() const
{
    return m_value.isValid() ? m_value.toString(CommonTexts::dateFormat()) : QStringLiteral("-");
}

void ParameterDate::setValue(const QDate &value)
{
    // With a valid minimum, an invalid date becomes that minimum; with only a maximum it stays
    // invalid.
    if (m_minimum.isValid() && dateKey(value) < dateKey(m_minimum))
        m_value = m_minimum;
    else if (m_maximum.isValid() && dateKey(value) > dateKey(m_maximum))
        m_value = m_maximum;
    else
        m_value = value;
}

void ParameterDate::setRange(const QDate &minimum, const QDate &maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // Only the present value is clamped again; the stored one stays, so differs() can turn true
    // here.
    setValue(m_value);
}
