#include "stylepelmix.h"

#include <QPainter>
#include <QStyleOption>

StylePelmix::StylePelmix(QStyle *base) : QProxyStyle(base) {}

void StylePelmix::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                const QWidget *widget) const
{
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox)
        return;
    const QRect r = option->rect;
    painter->save();
    painter->setPen(QPen(QBrush(option->palette.color(QPalette::BrightText)), 0.5));
    // Only the outline: a brush left on the caller's painter would cover the check mark.
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(QRect(QPoint(r.left() + 1, r.top() + 1), QPoint(r.right(), r.bottom())));
    painter->restore();
}
