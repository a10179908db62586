#pragma once

#include "hparameter.h"

#include <QColor>
#include <QPalette>

// The line style of a graph: line colour (WindowText), fill colour (Window) and width.
// Keeps the base text (empty) and the base changed test (false).
class ParameterStyle : public HParameter
{
public:
    // Black line, transparent fill, width 1.
    ParameterStyle(const QString *caption, quint16 access);

    quint8 width() const { return m_width; }
    void setWidth(quint8 width) { m_width = width; }
    // A width of 0 draws as a hairline of 0.5.
    double penWidth() const { return m_width == 0 ? 0.5 : double(m_width); }

    QColor color() const { return m_palette.color(QPalette::WindowText); }
    void setColor(const QColor &color);
    QColor fillColor() const { return m_palette.color(QPalette::Window); }
    void setFillColor(const QColor &color);

    const QPalette &palette() const { return m_palette; }
    void setPalette(const QPalette &palette) { m_palette = palette; }

    // Qt pen style byte; a preset sets it to 1 (solid line).
    quint8 penStyle() const { return m_penStyle; }
    void setPenStyle(quint8 penStyle) { m_penStyle = penStyle; }

    // Width 1, solid, the preset's line colour, transparent fill.
    void applyPreset(int index);
    // One of 12 colours by index modulo 12; a negative index gives black.
    static QColor presetColor(int index);

    // Width, line colour and fill colour.
    void copyStyle(const ParameterStyle &other);
    bool isEqual(const ParameterStyle &other) const;
    bool operator==(const ParameterStyle &other) const { return isEqual(other); }
    bool operator!=(const ParameterStyle &other) const { return !isEqual(other); }

private:
    QPalette m_palette;
    quint8 m_width = 1;
    quint8 m_penStyle = 1;
};
