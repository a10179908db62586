#pragma once

#include <QProxyStyle>

// The program's style: the base style with a thin extra frame around check boxes, so that
// they stay visible on the dark schemes.
class StylePelmix : public QProxyStyle
{
    Q_OBJECT

public:
    explicit StylePelmix(QStyle *base);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
};
