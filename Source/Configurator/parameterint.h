#pragma once

#include "hparameter.h"

// A signed 32-bit value.
class ParameterInt : public HParameter
{
public:
    // A minimum of 2147483647 means no lower bound.
    ParameterInt(const QString *caption, int minimum, int maximum, quint16 access);

    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    int value() const { return m_value; }
    // What the device holds (the last committed value), whatever the user typed since.
    int deviceValue() const { return m_storedValue; }
    int minimum() const { return m_minimum; }
    int maximum() const { return m_maximum; }
    void setValue(int value);
    // Sets the present value as given, past the limits (a value the device sent, an edit put back):
    // the limits bound what a user enters, not what the device holds. Commits nothing.
    void setValueUnclamped(int value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }
    void setRange(int minimum, int maximum);

    // 0 decimal, 1 "0x" and upper-case hexadecimal, 2 decimal with at least 4 digits.
    quint8 displayMode = 0;

private:
    int m_value = 0;
    int m_storedValue = 0;
    int m_minimum;
    int m_maximum;
};
