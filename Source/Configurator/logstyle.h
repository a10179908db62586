#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

// Appearance of the log's message cells. The defaults are the light colour scheme without
// icons; the application style derives from this class and hands it to ModelLog, so that the
// log model needs nothing from the widget layer.
class LogStyle
{
public:
    virtual ~LogStyle() = default;

    // The icon of a log level (0 to 4); a null icon shows nothing.
    virtual QIcon levelIcon(quint8 level) const;
    virtual QColor errorColor() const;
    virtual QColor successColor() const;
    // The font the column widths are measured with.
    virtual QFont mainFont() const;
    // The font of the message cells of errors and successes.
    virtual QFont emphasisFont() const;
};
