#include "hbutton.h"

#include "appicons.h"
#include "appstyle.h"

#include <QPaintEvent>
#include <QPainter>

HButton::HButton(QWidget *parent) : QPushButton(parent)
{
    init(0);
}

HButton::HButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
    init(0);
}

HButton::HButton(const QString &text, uchar key, QWidget *parent) : QPushButton(text, parent)
{
    init(key);
}

HButton::HButton(const QString &text, uchar key, const QIcon &icon, QWidget *parent)
    : QPushButton(icon, text, parent)
{
    init(key);
}

void HButton::init(uchar key)
{
    m_key = key;
    m_flags = 0;
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void HButton::setKeyAndText(uchar key, const QString &text)
{
    m_key = key;
    setText(text);
}

void HButton::setFlags(uchar mask, bool on)
{
    if (on)
        m_flags |= mask;
    else
        m_flags &= uchar(~mask);
}

void HButton::setHighlighted(bool on)
{
    if (testFlags(flagHighlighted) == on)
        return;
    setFlags(flagHighlighted, on);
    update();
}

void HButton::updateMinimumSize(int mode)
{
    if (mode < 0 || mode > 2)
        return;
    const AppStyle *style = AppStyle::instance();
    const int textWidth = style->fontMetrics()->horizontalAdvance(text());
    const int iconWidth = AppIcons::instance()->buttonIconSize().width();
    const int extra = mode == 1 ? 20 : mode == 2 ? iconWidth + 5 : iconWidth + 20;
    setMinimumSize(textWidth + extra, style->itemHeight());
}

void HButton::paintEvent(QPaintEvent *event)
{
    if (testFlags(flagHighlighted)) {
        QPainter painter(this);
        painter.fillRect(event->rect(), AppStyle::instance()->color(1));
    }
    QPushButton::paintEvent(event);
}
