/*
 * Holds a date and time to optional limits and converts it to and from byte records. A record
 * coming in goes through fromFields, which turns impossible fields into an invalid value, and then
 * through setValue, which applies the limits. A record going out is built field by field, with
 * toBytes8 extending toBytes6 by the milliseconds.
 */
#include "parameterdatetime.h"

#include "commontexts.h"

#include <limits>

namespace {
// Milliseconds since the epoch; an invalid value comes before every valid one.
qint64 dateTimeKey(const QDateTime &dt)
{
    return dt.isValid() ? dt.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
}

quint8 yearByte(int year)
{
    // Bounded before the cast: 1999 gives 0, 2024 gives 24, and 2300 gives 255 where a bare cast
    // of 300 would wrap to 44.
    return quint8(qBound(0, year - 2000, 255));
}

// Fields of an invalid value (-1 or 0 from Qt) all become 0.
quint8 fieldByte(int field)
{
    // Without the floor, the -1 that Qt returns for the hour of an invalid time would become 255.
    return quint8(qMax(0, field));
}

// A record with an impossible date or time gives an invalid value, never midnight of a valid day.
QDateTime fromFields(int year, int month, int day, int hour, int minute, int second, int msec)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, msec);
    // QDateTime replaces an invalid time on a valid date with midnight, so both parts are tested
    // first. An all-zero record has month 0 and therefore gives an invalid value.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}
} // namespace

ParameterDateTime::ParameterDateTime(const QString *caption, quint16 access) : HParameter(caption, access)
{
    m_type = TypeDateTime;
}

ParameterDateTime::ParameterDateTime(const QString *caption, const QDateTime &minimum,
                                     const QDateTime &maximum, quint16 access)
    : HParameter(caption, access), m_minimum(minimum), m_maximum(maximum)
{
    m_type = TypeDateTime;
}

QString ParameterDateTime::toString() const
{
    return m_value.isValid() ? m_value.toString(CommonTexts::dateTimeFormat()) : QStringLiteral("-");
}

void ParameterDateTime::setValue(const QDateTime &value)
{
    if (m_minimum.isValid() && dateTimeKey(value) < dateTimeKey(m_minimum))
        m_value = m_minimum;
    else if (m_maximum.isValid() && dateTimeKey(value) > dateTimeKey(m_maximum))
        m_value = m_maximum;
    else
        m_value = value;
}

void ParameterDateTime::setRange(const QDateTime &minimum, const QDateTime &maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    // The present value must meet the new limits at once; the stored value is left alone.
    setValue(m_value);
}

ParameterDateTime::Bytes6 ParameterDateTime::toBytes6() const
{
    const QDate d = m_value.date();
    const QTime t = m_value.time();
    return Bytes6{yearByte(d.year()),  fieldByte(d.month()),  fieldByte(d.day()),
                  fieldByte(t.hour()), fieldByte(t.minute()), fieldByte(t.second())};
}

ParameterDateTime::Bytes8 ParameterDateTime::toBytes8() const
{
    const Bytes6 b = toBytes6();
    return Bytes8{
        b.year, b.month, b.day, b.hour, b.minute, b.second, quint16(qMax(0, m_value.time().msec()))};
}

void ParameterDateTime::fromBytes6(const Bytes6 &b)
{
    // The short record has no milliseconds, so a value sent through toBytes6 and back loses its
    // fraction of a second.
    setValue(fromFields(2000 + b.year, b.month, b.day, b.hour, b.minute, b.second, 0));
}

void ParameterDateTime::fromBytes8(const Bytes8 &b)
{
    setValue(fromFields(2000 + b.year, b.month, b.day, b.hour, b.minute, b.second, b.msec));
}
