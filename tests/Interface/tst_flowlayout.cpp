/*
 * Checks the geometry HFlowLayout gives its items: they run left to right and wrap to a new line
 * under the tallest item of the line before. Widgets with fixed size hints make the rectangles
 * predictable, and a proxy style with chosen spacing answers the queries made when a gap of -1 is
 * passed. Positions are read after a direct setGeometry call, so no window has to be shown.
 */
#include "hflowlayout.h"

#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>
#include <QtTest>

namespace {

// Both hints return the same size, so neither a font nor a style can move the expected rectangles.
class HintWidget : public QWidget
{
public:
    HintWidget(const QSize &hint, QWidget *parent) : QWidget(parent), m_hint(hint) {}
    QSize sizeHint() const override { return m_hint; }
    QSize minimumSizeHint() const override { return m_hint; }

private:
    QSize m_hint;
};

// A style whose layout metrics the test chooses.
class SpacingStyle : public QProxyStyle
{
public:
    SpacingStyle(int metricGap, int layoutGap)
        : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))), m_metricGap(metricGap),
          m_layoutGap(layoutGap)
    {
    }
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_LayoutHorizontalSpacing || metric == PM_LayoutVerticalSpacing)
            return m_metricGap;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int layoutSpacing(QSizePolicy::ControlType, QSizePolicy::ControlType, Qt::Orientation,
                      const QStyleOption *, const QWidget *) const override
    {
        return m_layoutGap;
    }

private:
    int m_metricGap;
    int m_layoutGap;
};

QList<QRect> rects(const QList<QWidget *> &widgets)
{
    QList<QRect> list;
    for (QWidget *w : widgets)
        list << w->geometry();
    return list;
}

} // namespace

class TestFlowLayout : public QObject
{
    Q_OBJECT

private slots:
    void emptyLayout_data();
    void emptyLayout();
    void arrangement_data();
    void arrangement();
    void heightForWidthOfOneLine();
    void derivedGaps_data();
    void derivedGaps();
    void outOfRangeIndexes();
};

void TestFlowLayout::emptyLayout_data()
{
    QTest::addColumn<int>("margin");
    QTest::newRow("no margin") << 0;
    QTest::newRow("margin 5") << 5;
}

void TestFlowLayout::emptyLayout()
{
    QFETCH(int, margin);
    HFlowLayout layout(margin, 3, 4);
    QCOMPARE(layout.count(), 0);
    QVERIFY(layout.hasHeightForWidth());
    QCOMPARE(layout.heightForWidth(10), 2 * margin);
    QCOMPARE(layout.heightForWidth(500), 2 * margin);
    // This is what a default QSize of (-1, -1) plus both margins gives: 9 by 9 for margin 5, and
    // the invalid (-1, -1) for margin 0.
    QCOMPARE(layout.minimumSize(), QSize(2 * margin - 1, 2 * margin - 1));
    QCOMPARE(layout.sizeHint(), layout.minimumSize());
    QCOMPARE(layout.expandingDirections(), Qt::Orientations());
}

void TestFlowLayout::arrangement_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<QSize>>("hints");
    QTest::addColumn<QList<QRect>>("expected");
    QTest::addColumn<int>("height");

    // Margin 2, horizontal gap 3, vertical gap 4.
    const QList<QSize> three{{40, 10}, {30, 20}, {50, 15}};
    // Each x is the previous right end plus the gap: 2 + 40 + 3 = 45, then 45 + 30 + 3 = 78. The
    // height takes the tallest item, 20, between the two margins.
    QTest::newRow("all on one line") << 200 << three
                                     << QList<QRect>{{2, 2, 40, 10}, {45, 2, 30, 20}, {78, 2, 50, 15}}
                                     << 2 + 20 + 2;
    // The third item ends at 127, past the usable right edge 100 - 1 - 2.
    QTest::newRow("third wraps under the taller line")
        << 100 << three << QList<QRect>{{2, 2, 40, 10}, {45, 2, 30, 20}, {2, 26, 50, 15}}
        << 2 + 20 + 4 + 15 + 2;
    // An item wraps when its right end reaches past the last usable pixel column.
    QTest::newRow("one pixel to spare stays on the line")
        << 2 + 40 + 3 + 30 + 2 + 1 << QList<QSize>{{40, 10}, {30, 20}}
        << QList<QRect>{{2, 2, 40, 10}, {45, 2, 30, 20}} << 24;
    // The width is 77, so the last usable column is 77 - 1 - 2 = 74, while 45 + 30 gives 75 and
    // the item wraps. With 78 the limit is 75 and it stays.
    QTest::newRow("exact width wraps")
        << 2 + 40 + 3 + 30 + 2 << QList<QSize>{{40, 10}, {30, 20}}
        << QList<QRect>{{2, 2, 40, 10}, {2, 16, 30, 20}} << 2 + 10 + 4 + 20 + 2;
    // The first item must not wrap, however wide it is, or it would leave an empty line above
    // itself.
    QTest::newRow("too wide first item overflows, next starts a line")
        << 50 << QList<QSize>{{120, 10}, {20, 10}} << QList<QRect>{{2, 2, 120, 10}, {2, 16, 20, 10}} << 28;
}

void TestFlowLayout::arrangement()
{
    QFETCH(int, width);
    QFETCH(QList<QSize>, hints);
    QFETCH(QList<QRect>, expected);
    QFETCH(int, height);

    QWidget host;
    auto *layout = new HFlowLayout(&host, 2, 3, 4);
    QList<QWidget *> widgets;
    for (const QSize &hint : hints) {
        widgets << new HintWidget(hint, &host);
        layout->addWidget(widgets.last());
    }
    QCOMPARE(layout->heightForWidth(width), height);
    layout->setGeometry(QRect(0, 0, width, height));
    QCOMPARE(rects(widgets), expected);

    // The layout is placed where its rectangle starts.
    layout->setGeometry(QRect(10, 20, width, height));
    QCOMPARE(widgets.first()->geometry().topLeft(), QPoint(12, 22));
}

// The three fit on one line, so the height follows the tallest, 33. The minimum size takes the
// widest and the tallest item plus both margins of 6, giving 22 by 45.
void TestFlowLayout::heightForWidthOfOneLine()
{
    QWidget host;
    auto *layout = new HFlowLayout(&host, 6, 1, 1);
    layout->addWidget(new HintWidget({10, 12}, &host));
    layout->addWidget(new HintWidget({10, 33}, &host));
    layout->addWidget(new HintWidget({10, 7}, &host));
    QCOMPARE(layout->heightForWidth(400), 6 + 33 + 6);
    QCOMPARE(layout->minimumSize(), QSize(10 + 12, 33 + 12));
}

void TestFlowLayout::derivedGaps_data()
{
    QTest::addColumn<int>("metricGap");
    QTest::addColumn<int>("layoutGap");
    QTest::addColumn<int>("gap");
    QTest::newRow("style metric") << 7 << 11 << 7;
    QTest::newRow("push-button spacing when the metric is -1") << -1 << 11 << 11;
}

void TestFlowLayout::derivedGaps()
{
    QFETCH(int, metricGap);
    QFETCH(int, layoutGap);
    QFETCH(int, gap);

    // Setting a style does not pass ownership, so it is declared before the host and outlives the
    // widgets using it. Child widgets do not inherit it either, which is why it is set on each
    // item.
    SpacingStyle style(metricGap, layoutGap);
    QWidget host;
    host.setStyle(&style);
    auto *layout = new HFlowLayout(&host, 0, -1, -1);
    auto *first = new HintWidget({30, 10}, &host);
    auto *second = new HintWidget({30, 10}, &host);
    auto *third = new HintWidget({30, 10}, &host);
    for (QWidget *w : {first, second, third}) {
        w->setStyle(&style);
        layout->addWidget(w);
    }
    // The accessor reports the plain metric, -1 included; the fallback to 11 shows in the
    // positions below.
    QCOMPARE(layout->effectiveHorizontalGap(), metricGap);
    // Leaves one pixel to spare for two items: with a gap of 7 the width is 68, the second item
    // starts at 37 and the third wraps to y 17.
    layout->setGeometry(QRect(0, 0, 30 + gap + 30 + 1, 100));
    QCOMPARE(second->geometry().topLeft(), QPoint(30 + gap, 0));
    QCOMPARE(third->geometry().topLeft(), QPoint(0, 10 + gap));
}

void TestFlowLayout::outOfRangeIndexes()
{
    QWidget host;
    auto *layout = new HFlowLayout(&host, 0, 0, 0);
    layout->addWidget(new QWidget(&host));
    // An index outside the list must give null and leave the layout as it was; Qt walks a layout
    // by asking for items until it gets null.
    QVERIFY(!layout->takeAt(-1));
    QVERIFY(!layout->itemAt(1));
    QVERIFY(!layout->takeAt(1));
    QCOMPARE(layout->count(), 1);
    QVERIFY(layout->itemAt(0));
}

QTEST_MAIN(TestFlowLayout)
#include "tst_flowlayout.moc"
