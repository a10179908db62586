#pragma once

#include "hparameter.h"

#include <QDate>

// A date. An invalid limit means no bound on that side.
class ParameterDate : public HParameter
{
public:
    ParameterDate(const QString *caption, quint16 access);
    ParameterDate(const QString *caption, const QDate &minimum, const QDate &maximum, quint16 access);

    // "yyyy.MM.dd"; "-" for an invalid date.
    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    const QDate &value() const { return m_value; }
    // What the device holds (the last committed value), whatever the user typed since.
    const QDate &deviceValue() const { return m_storedValue; }
    // Clamped to the valid limits; an invalid date counts as earlier than any valid one.
    void setValue(const QDate &value);
    // Sets the present value as given, past the limits (a value the device sent, an edit put back):
    // the limits bound what a user enters, not what the device holds. Commits nothing.
    void setValueUnclamped(const QDate &value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }
    void setRange(const QDate &minimum, const QDate &maximum);
    const QDate &minimum() const { return m_minimum; }
    const QDate &maximum() const { return m_maximum; }

private:
    QDate m_value;
    QDate m_storedValue;
    QDate m_minimum;
    QDate m_maximum;
};
