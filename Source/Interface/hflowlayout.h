#pragma once

#include <QLayout>
#include <QList>
#include <QStyle>

// Places its widgets left to right in their preferred sizes and wraps to a new line at the
// right edge, like words in a paragraph; its height follows its width.
class HFlowLayout : public QLayout
{
    Q_OBJECT

public:
    // A negative margin means the style's default margins, a negative gap a derived gap.
    explicit HFlowLayout(QWidget *parent, int margin = -1, int horizontalGap = -1, int verticalGap = -1);
    explicit HFlowLayout(int margin = -1, int horizontalGap = -1, int verticalGap = -1);
    ~HFlowLayout() override;

    void addItem(QLayoutItem *item) override;
    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    int horizontalGap() const { return m_horizontalGap; }
    int verticalGap() const { return m_verticalGap; }
    int effectiveHorizontalGap() const;
    int effectiveVerticalGap() const;

private:
    int arrangeItems(const QRect &rect, bool testOnly) const;
    int parentSpacing(QStyle::PixelMetric metric) const;

    QList<QLayoutItem *> m_items;
    int m_horizontalGap;
    int m_verticalGap;
};
