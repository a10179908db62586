#pragma once

#include "hparameter.h"

#include <QTime>

// A time of day, mostly used as a duration. An invalid limit means no bound on that side.
class ParameterTime : public HParameter
{
public:
    ParameterTime(const QString *caption, quint16 access);
    ParameterTime(const QString *caption, const QTime &minimum, const QTime &maximum, quint16 access);

    // The duration text; "-" for an invalid time.
    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    const QTime &value() const { return m_value; }
    // What the device holds (the last committed value), whatever the user typed since.
    const QTime &deviceValue() const { return m_storedValue; }
    // Clamped to the valid limits; an invalid time counts as earlier than any valid one.
    void setValue(const QTime &value);
    // Sets the present value as given, past the limits (a value the device sent, an edit put back):
    // the limits bound what a user enters, not what the device holds. Commits nothing.
    void setValueUnclamped(const QTime &value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }
    void setRange(const QTime &minimum, const QTime &maximum);
    const QTime &minimum() const { return m_minimum; }
    const QTime &maximum() const { return m_maximum; }

private:
    QTime m_value;
    QTime m_storedValue;
    QTime m_minimum;
    QTime m_maximum;
};
