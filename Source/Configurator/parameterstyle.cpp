/*
 * Keeps a graph's line and fill colours as two brushes of a palette, beside a width and a pen
 * style. Presets, copies and the constructor all set colours through setColor and setFillColor, so
 * the palette is the only place they are held.
 */
#include "parameterstyle.h"

ParameterStyle::ParameterStyle(const QString *caption, quint16 access) : HParameter(caption, access)
{
    m_type = TypeStyle;
    // Index -1 selects the black line.
    applyPreset(-1);
}

void ParameterStyle::setColor(const QColor &color)
{
    // All colour groups are written, so color() gives the same answer whichever group is current.
    m_palette.setBrush(QPalette::All, QPalette::WindowText, QBrush(color));
}

void ParameterStyle::setFillColor(const QColor &color)
{
    m_palette.setBrush(QPalette::All, QPalette::Window, QBrush(color));
}

void ParameterStyle::applyPreset(int index)
{
    m_width = 1;
    m_penStyle = 1;
    setColor(presetColor(index));
    setFillColor(QColor(Qt::transparent));
}

QColor ParameterStyle::presetColor(int index)
{
    static const QColor colors[12] = {QColor(250, 60, 60),  QColor(30, 60, 255), QColor(0, 128, 0),
                                      QColor(240, 130, 40), QColor(0, 210, 140), QColor(0, 255, 255),
                                      QColor(0, 200, 200),  QColor(0, 160, 255), QColor(110, 0, 220),
                                      QColor(160, 0, 200),  QColor(Qt::black),   QColor(Qt::darkGray)};
    // Colours repeat after twelve: index 14 reduces to 2, the green (0, 128, 0).
    const int reduced = index % 12; // keeps the sign: -1 stays -1
    if (reduced < 0)
        return QColor(Qt::black);
    return colors[reduced];
}

void ParameterStyle::copyStyle(const ParameterStyle &other)
{
    // The pen style is not copied, and isEqual does not compare it either. Palette roles other
    // than the two colours also stay as they were.
    m_width = other.m_width;
    setColor(other.color());
    setFillColor(other.fillColor());
}

bool ParameterStyle::isEqual(const ParameterStyle &other) const
{
    return m_width == other.m_width && color() == other.color() && fillColor() == other.fillColor();
}
