#include "hflowlayout.h"

#include <QApplication>
#include <QWidget>

HFlowLayout::HFlowLayout(QWidget *parent, int margin, int horizontalGap, int verticalGap)
    : QLayout(parent), m_horizontalGap(horizontalGap), m_verticalGap(verticalGap)
{
    setContentsMargins(margin, margin, margin, margin);
}

HFlowLayout::HFlowLayout(int margin, int horizontalGap, int verticalGap)
    : m_horizontalGap(horizontalGap), m_verticalGap(verticalGap)
{
    setContentsMargins(margin, margin, margin, margin);
}

HFlowLayout::~HFlowLayout()
{
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void HFlowLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

int HFlowLayout::count() const
{
    return m_items.size();
}

QLayoutItem *HFlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem *HFlowLayout::takeAt(int index)
{
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

Qt::Orientations HFlowLayout::expandingDirections() const
{
    return {};
}

bool HFlowLayout::hasHeightForWidth() const
{
    return true;
}

int HFlowLayout::heightForWidth(int width) const
{
    return arrangeItems(QRect(0, 0, width, 0), true);
}

void HFlowLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    arrangeItems(rect, false);
}

QSize HFlowLayout::sizeHint() const
{
    return minimumSize();
}

QSize HFlowLayout::minimumSize() const
{
    QSize size(-1, -1);
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    // One margin for all four sides; -1 when they differ, as QLayout::margin() reports.
    const QMargins m = contentsMargins();
    const int margin = m.left() == m.top() && m.top() == m.right() && m.right() == m.bottom() ? m.left() : -1;
    return size + QSize(2 * margin, 2 * margin);
}

int HFlowLayout::effectiveHorizontalGap() const
{
    return m_horizontalGap >= 0 ? m_horizontalGap : parentSpacing(QStyle::PM_LayoutHorizontalSpacing);
}

int HFlowLayout::effectiveVerticalGap() const
{
    return m_verticalGap >= 0 ? m_verticalGap : parentSpacing(QStyle::PM_LayoutVerticalSpacing);
}

int HFlowLayout::parentSpacing(QStyle::PixelMetric metric) const
{
    QObject *owner = parent();
    if (!owner)
        return -1;
    if (owner->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(owner);
        return widget->style()->pixelMetric(metric, nullptr, widget);
    }
    return static_cast<QLayout *>(owner)->spacing();
}

int HFlowLayout::arrangeItems(const QRect &rect, bool testOnly) const
{
    const QMargins margins = contentsMargins();
    const int right = rect.right() - margins.right();
    const int lineStart = rect.x() + margins.left();
    int x = lineStart;
    int y = rect.y() + margins.top();
    int lineHeight = 0;

    for (QLayoutItem *item : m_items) {
        // The program fills this layout with widgets; anything else takes the application's style.
        const QWidget *widget = item->widget();
        QStyle *style = widget ? widget->style() : QApplication::style();
        int gapX = effectiveHorizontalGap();
        if (gapX == -1)
            gapX = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Horizontal);
        int gapY = effectiveVerticalGap();
        if (gapY == -1)
            gapY = style->layoutSpacing(QSizePolicy::PushButton, QSizePolicy::PushButton, Qt::Vertical);

        const QSize hint = item->sizeHint();
        int nextX = x + hint.width() + gapX;
        // The first item of a line stays there however wide it is.
        if (x + hint.width() > right && lineHeight != 0) {
            y += lineHeight + gapY;
            x = lineStart;
            nextX = x + hint.width() + gapX;
            lineHeight = 0;
        }
        if (!testOnly)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x = nextX;
        lineHeight = qMax(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y() + margins.bottom();
}
