#pragma once

#include "hparameter.h"

#include <QDateTime>

// A date and time. An invalid limit means no bound on that side.
class ParameterDateTime : public HParameter
{
public:
    // Byte records of the value: the year counted from 2000 (0 for earlier years).
    struct Bytes6
    {
        quint8 year, month, day, hour, minute, second;
    };
    struct Bytes8
    {
        quint8 year, month, day, hour, minute, second;
        quint16 msec;
    };

    ParameterDateTime(const QString *caption, quint16 access);
    ParameterDateTime(const QString *caption, const QDateTime &minimum, const QDateTime &maximum,
                      quint16 access);

    // "yyyy.MM.dd hh:mm:ss"; "-" for an invalid value.
    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    const QDateTime &value() const { return m_value; }
    // What the device holds (the last committed value), whatever the user typed since.
    const QDateTime &deviceValue() const { return m_storedValue; }
    // Clamped to the valid limits; an invalid value counts as earlier than any valid one.
    void setValue(const QDateTime &value);
    void commitValue() override { m_storedValue = m_value; }
    void setRange(const QDateTime &minimum, const QDateTime &maximum);
    const QDateTime &minimum() const { return m_minimum; }
    const QDateTime &maximum() const { return m_maximum; }

    Bytes6 toBytes6() const;
    Bytes8 toBytes8() const;
    // Through setValue, so the limits apply.
    void fromBytes6(const Bytes6 &bytes);
    void fromBytes8(const Bytes8 &bytes);

private:
    QDateTime m_value;
    QDateTime m_storedValue;
    QDateTime m_minimum;
    QDateTime m_maximum;
};
