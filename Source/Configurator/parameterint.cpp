#include "parameterint.h"

#include <limits>

ParameterInt::ParameterInt(const QString *caption, int minimum, int maximum, quint16 access)
    : HParameter(caption, access),
      m_minimum(minimum == std::numeric_limits<int>::max() ? std::numeric_limits<int>::min() : minimum),
      m_maximum(maximum)
{
    m_type = TypeInt;
}

QString ParameterInt::toString() const
{
    switch (displayMode) {
    case 1:
        // The bit pattern, so a negative value shows as its 32-bit two's complement.
        return QStringLiteral("0x") + QString::number(quint32(m_value), 16).toUpper();
    case 2: {
        // Zeros go after the sign of a negative value, never in front of it.
        const QString digits = QString::number(qAbs(qint64(m_value)));
        if (m_value < 0)
            return QLatin1Char('-') + digits.rightJustified(3, QLatin1Char('0'));
        return digits.rightJustified(4, QLatin1Char('0'));
    }
    default:
        return QString::number(m_value);
    }
}

void ParameterInt::setValue(int value)
{
    if (m_minimum > value)
        m_value = m_minimum;
    else if (value > m_maximum)
        m_value = m_maximum;
    else
        m_value = value;
}

void ParameterInt::setRange(int minimum, int maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    setValue(m_value);
}
