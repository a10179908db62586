/*
 * Shows a path whole or shortened to its last part.
 */
#include "parameterpath.h"

ParameterPath::ParameterPath(const QString *caption, quint16 access) : HParameter(caption, access)
{
    m_type = TypePath;
}

QString ParameterPath::toString() const
{
    if (showFullPath)
        return m_value;
    const int slash = m_value.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return m_value;
    // The slash is kept: "a/b/c.txt" becomes ".../c.txt".
    return QStringLiteral("...") + m_value.mid(slash);
}
