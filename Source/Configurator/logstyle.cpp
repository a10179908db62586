/*
 * Supplies the log's default look: fixed colours, no icons and the application's font.
 */
#include "logstyle.h"

#include <QGuiApplication>

QIcon LogStyle::levelIcon(quint8) const
{
    return QIcon();
}

QColor LogStyle::errorColor() const
{
    return QColor(158, 42, 16);
}

QColor LogStyle::successColor() const
{
    return QColor(42, 130, 29);
}

QFont LogStyle::mainFont() const
{
    return QGuiApplication::font();
}

QFont LogStyle::emphasisFont() const
{
    // Starts from the virtual mainFont(), so an override there carries over.
    QFont font = mainFont();
    font.setWeight(63);
    return font;
}
