#pragma once

#include "hparameter.h"

// A text of bounded length.
class ParameterString : public HParameter
{
public:
    // The characters the text can carry on its way to the device, from the widest to the
    // narrowest; the editor holds the user to them.
    enum Charset : quint8
    {
        CharsetAny = 0,
        CharsetLatin1 = 1,
        CharsetPackedAscii = 2 // upper-case letters, digits and some signs
    };

    ParameterString(const QString *caption, quint8 maxLength, quint16 access);

    QString toString() const override { return m_value; }
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }
    // The text cut to the maximum length becomes the value.
    virtual void setText(const QString &text);

    QString value() const { return m_value; }
    // What the device holds (the last committed text), whatever the user typed since.
    QString deviceValue() const { return m_storedValue; }
    quint8 maxLength() const { return m_maxLength; }
    // A shorter limit cuts the current value at once.
    void setMaxLength(quint8 maxLength);
    void commitValue() override { m_storedValue = m_value; }

    quint8 charset = CharsetAny;

protected:
    quint8 m_maxLength;
    QString m_value;
    QString m_storedValue;
};
