/*
 * Cuts texts to a maximum length.
 */
#include "parameterstring.h"

ParameterString::ParameterString(const QString *caption, quint8 maxLength, quint16 access)
    : HParameter(caption, access), m_maxLength(maxLength)
{
    m_type = TypeString;
}

void ParameterString::setText(const QString &text)
{
    m_value = text.left(m_maxLength);
}

void ParameterString::setMaxLength(quint8 maxLength)
{
    m_maxLength = maxLength;
    // The call is virtual, so in ParameterStringEnum this also moves the text to the front of the
    // proposals.
    setText(m_value);
}
