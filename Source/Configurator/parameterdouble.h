#pragma once

#include "hparameter.h"

// A double value. NaN until the first value arrives; a NaN limit means no bound on that side.
class ParameterDouble : public HParameter
{
public:
    ParameterDouble(const QString *caption, double minimum, double maximum, quint16 access);

    QString toString() const override;
    // NaN on either side differs, so a value never received always differs from the committed one.
    bool differs() const override;
    void revertValue() override { m_value = m_storedValue; }

    double value() const { return m_value; }
    // What the device holds (the last committed value), whatever the user typed since.
    double deviceValue() const { return m_storedValue; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // Clamped to the limits; NaN is stored unchanged.
    void setValue(double value);
    // Sets the present value as given, past the limits (a value the device sent, an edit put back):
    // the limits bound what a user enters, not what the device holds. Commits nothing.
    void setValueUnclamped(double value) { m_value = value; }
    void commitValue() override { m_storedValue = m_value; }
    // Stores both limits as given, then clamps the current value.
    void setRange(double minimum, double maximum);

    // Format kinds: 1 exponent, 2 fixed, 3 fixed trimmed, 4 by the number-format setting,
    // 5 general with 12 digits, others general with precision digits.
    quint8 format() const { return m_format; }
    void setFormat(quint8 format) { m_format = format; }
    quint8 precision() const { return m_precision; }
    void setPrecision(quint8 precision) { m_precision = precision; }

private:
    double m_value;
    double m_storedValue;
    double m_minimum;
    double m_maximum;
    quint8 m_format = 4;
    quint8 m_precision = 6;
};
