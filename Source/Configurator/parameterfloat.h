#pragma once

#include "hparameter.h"

// A float value. The device models read the value and set the display options directly.
// NaN until the first value arrives; a NaN limit given to the constructor means no bound on that side.
class ParameterFloat : public HParameter
{
public:
    ParameterFloat(const QString *caption, float minimum, float maximum, quint16 access);

    QString toString() const override;
    // NaN on either side differs, so a value never received always differs from the committed one.
    bool differs() const override;
    void revertValue() override { value = m_storedValue; }

    // What the device holds (the last committed value), whatever the user typed since.
    float deviceValue() const { return m_storedValue; }
    // Clamped to the limits; NaN is stored unchanged.
    void setValue(float value);
    void commitValue() override { m_storedValue = value; }
    // Stores both limits as given, then clamps the current value.
    void setRange(float minimum, float maximum);

    float value;
    float minimum;
    float maximum;
    // Format kinds: 1 exponent, 2 fixed, 3 fixed trimmed, 4 by the number-format setting,
    // 5 general with 7 digits, others general with precision digits.
    quint8 format = 4;
    quint8 precision = 6;
    // Second name of format used by some device code.
    quint8 &formatKind = format;

private:
    float m_storedValue;
};
