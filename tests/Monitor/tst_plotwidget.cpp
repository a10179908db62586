#include "appearancesetup.h"
#include "appstyle.h"
#include "graphfixture.h"
#include "graphlinestyle.h"
#include "graphsamplestore.h"
#include "hcustomplot.h"
#include "hmonitorvaluedisplay.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "qcpaxistickertextprint.h"
#include "samplegraph.h"
#include "settings.h"
#include "watchdog.h"

#include <QBackingStore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

Q_DECLARE_METATYPE(QCPRange)

namespace {

struct TickerProbe : QCPAxisTickerTextPrint
{
    using QCPAxisTickerTextPrint::getTickLabel;
};

struct TimeTickerProbe : QCPAxisTickerTime
{
    using QCPAxisTickerTime::getTickLabel;
};

// QCPGraph's own steps, for comparing a graph's points with what QCustomPlot makes of all samples.
struct GraphSteps : QCPGraph
{
    using QCPGraph::getLines;
    using QCPGraph::getOptimizedScatterData;
};

QVector<QPointF> linesOf(QCPGraph *graph)
{
    QVector<QPointF> lines;
    (graph->*(&GraphSteps::getLines))(&lines, QCPDataRange(0, graph->dataCount()));
    return lines;
}

// Whether the graph's points, as last drawn, hold the value.
bool drawn(const QCPGraph *graph, double value)
{
    const auto points = graph->data();
    return std::any_of(points->constBegin(), points->constEnd(),
                       [value](const QCPGraphData &point) { return point.value == value; });
}

// Records whether the drawing thread holds the model's mutex while the line is painted.
class LineProbe : public SampleGraph
{
public:
    LineProbe(QCustomPlot *plot, ModelGraphicItem *item, ModelGraphic *model, std::function<void()> painting)
        : SampleGraph(plot->xAxis, plot->yAxis, item->samples(), model), m_painting(std::move(painting))
    {
    }

protected:
    // A line may wait for the graphs after it on its layer; the last one's draw paints them all, so
    // a lone graph has painted its line when its draw returns.
    void draw(QCPPainter *painter) override
    {
        SampleGraph::draw(painter);
        m_painting();
    }

private:
    std::function<void()> m_painting;
};

// A deterministic value in 0..1 for sample i.
double scatter01(int i)
{
    quint32 x = quint32(i) * 2654435761u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    return double(x % 100003) / 100003.0;
}

QMouseEvent mouseEvent(QEvent::Type type, const QPoint &at)
{
    return QMouseEvent(type, at, Qt::LeftButton,
                       type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
}

// The plot painted on an image, as toPixmap paints it on a pixmap.
QImage paintedOnImage(QCustomPlot *plot, int width, int height, double scale)
{
    QImage image(qRound(width * scale), qRound(height * scale), QImage::Format_RGB32);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    if (!qFuzzyCompare(scale, 1.0)) {
        if (scale > 1.0)
            painter.setMode(QCPPainter::pmNonCosmetic);
        painter.scale(scale, scale);
    }
    plot->toPainter(&painter, width, height);
    painter.end();
    return image;
}

// Qt's own painting of a graph's line, for a pen that does not antialias: Qt's stroke of the
// points' polyline, or Qt's fill of the shape the program's line painting is defined as.
//
// That shape: each run of points (a point that breaks the line ends one) is cut into pixel
// columns of the paint device; a column's first and last points are joined to each other and to
// the next column's, and the heights between its lowest and its highest point are a vertical
// stroke through the column's centre, as wide as the pen. A segment covers what a pen of half
// width h, held square to the axes, sweeps along it: it reaches h |sin| sideways and h |cos| up and
// down (a straight line then has the pen's width at any slope), and a run's first and last segments
// reach on by half the pen (its square cap). A hairline is a pen of one pixel.
class ReferenceLine : public QCPGraph
{
public:
    // The shape may be moved by a fraction of a pixel (nudge).
    ReferenceLine(QCPAxis *keyAxis, QCPAxis *valueAxis, bool qtStroke, const QPointF &nudge = QPointF())
        : QCPGraph(keyAxis, valueAxis), m_qtStroke(qtStroke), m_nudge(nudge)
    {
    }

protected:
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override
    {
        applyDefaultAntialiasingHint(painter);
        QVector<QPolygonF> runs(1);
        for (const QPointF &point : lines) {
            if (std::isnan(point.y()))
                runs.append(QPolygonF());
            else
                runs.last() << point;
        }
        if (m_qtStroke) {
            for (const QPolygonF &run : qAsConst(runs))
                painter->drawPolyline(run);
            return;
        }
        // The shape is filled apart, each pixel column of it then closed from its highest to its
        // lowest pixel: the line is one stroke per column.
        QImage shape(painter->device()->width(), painter->device()->height(), QImage::Format_ARGB32_Premultiplied);
        shape.fill(0);
        QPainter shapePainter(&shape);
        shapePainter.setTransform(painter->transform());
        shapePainter.setClipRegion(painter->clipRegion());
        shapePainter.setPen(Qt::NoPen);
        shapePainter.setBrush(mPen.color());
        shapePainter.translate(m_nudge);
        for (const QPolygonF &run : qAsConst(runs))
            fillRun(&shapePainter, run);
        shapePainter.end();
        for (int x = 0; x < shape.width(); ++x) {
            int top = 0;
            while (top < shape.height() && shape.pixel(x, top) == 0)
                ++top;
            int bottom = shape.height() - 1;
            while (bottom > top && shape.pixel(x, bottom) == 0)
                --bottom;
            for (int y = top + 1; y < bottom; ++y)
                shape.setPixel(x, y, shape.pixel(x, top));
        }
        painter->save();
        painter->resetTransform();
        painter->drawImage(0, 0, shape);
        painter->restore();
    }

private:
    void fillRun(QPainter *painter, const QPolygonF &run) const
    {
        const double half = qMax(1.0, mPen.widthF()) / 2.0;
        QPolygonF path;
        QVector<QRectF> columns;
        for (int i = 0; i < run.size();) {
            const double column = std::floor(run.at(i).x());
            double low = run.at(i).y();
            double high = low;
            int last = i;
            for (; last + 1 < run.size() && std::floor(run.at(last + 1).x()) == column; ++last) {
                low = qMin(low, run.at(last + 1).y());
                high = qMax(high, run.at(last + 1).y());
            }
            for (const QPointF &point : {run.at(i), run.at(last)}) {
                if (path.isEmpty() || path.constLast() != point)
                    path << point;
            }
            if (low < high)
                columns << QRectF(column + 0.5 - half, low, 2 * half, high - low);
            i = last + 1;
        }
        for (int i = 1; i < path.size(); ++i) {
            QPointF from = path.at(i - 1);
            QPointF to = path.at(i);
            const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
            if (i == 1)
                from -= along * half;
            if (i == path.size() - 1)
                to += along * half;
            const QPointF corner(half * qAbs(along.y()), half * qAbs(along.x()));
            const QPointF other(corner.x(), -corner.y());
            painter->drawPolygon(convexHull({from - corner, from + corner, from - other, from + other, to - corner,
                                             to + corner, to - other, to + other}));
        }
        for (const QRectF &column : qAsConst(columns))
            painter->drawPolygon(QPolygonF(column));
    }
    static QPolygonF convexHull(QVector<QPointF> points)
    {
        std::sort(points.begin(), points.end(), [](const QPointF &a, const QPointF &b) {
            return a.x() < b.x() || (a.x() == b.x() && a.y() < b.y());
        });
        auto cross = [](const QPointF &o, const QPointF &a, const QPointF &b) {
            return (a.x() - o.x()) * (b.y() - o.y()) - (a.y() - o.y()) * (b.x() - o.x());
        };
        QPolygonF hull;
        for (int pass = 0; pass < 2; ++pass) {
            const int start = hull.size();
            for (const QPointF &point : qAsConst(points)) {
                while (hull.size() >= start + 2 && cross(hull.at(hull.size() - 2), hull.constLast(), point) <= 0)
                    hull.removeLast();
                hull << point;
            }
            hull.removeLast();
            std::reverse(points.begin(), points.end());
        }
        return hull;
    }

    bool m_qtStroke;
    QPointF m_nudge;
};

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x)
            differing += left.pixel(x, y) != right.pixel(x, y) ? 1 : 0;
    }
    return differing;
}

} // namespace

// The plot widget (axes, labels, palette, rescale rule, the model's lock around its own drawing)
// and the monitor's value tile.
class TestPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setupAppearance(); }
    void cleanup() { Settings::instance()->setValue(idFloatDec, 0); }

    void axesAfterSetup();
    void tickLabel_data();
    void tickLabel();
    void paletteColours();
    void opaquePlotShowsWhatABlendedOneShows();
    void gridShowsQCustomPlotsGrid_data();
    void gridShowsQCustomPlotsGrid();
    void rescaleRule_data();
    void rescaleRule();
    void rescaleKeepsRangeWithoutVisibleData();
    void screenPointsAreQCustomPlots_data();
    void screenPointsAreQCustomPlots();
    void thinnedLinePaintsEverySamplesPixels_data();
    void thinnedLinePaintsEverySamplesPixels();
    void linePaintsQtsStroke_data();
    void linePaintsQtsStroke();
    void lineInksEverySample_data();
    void lineInksEverySample();
    void scatterMarksShowEveryColumnsExtremes();
    void fullBufferExportKeepsTheCurve_data();
    void fullBufferExportKeepsTheCurve();
    void linesOfOneLayerDrawAsEachAlone_data();
    void linesOfOneLayerDrawAsEachAlone();
    void meanLineDrawsAsQCustomPlotsLine_data();
    void meanLineDrawsAsQCustomPlotsLine();
    void replotsLockOnlyToTakeTheirPoints();
    void drawingAndMouseWhilePortsAppend();
    void redrawWhileABufferWraps();
    void redrawThinsAsAWalkOfItsSamples();

    void displayText_data();
    void displayText();
    void displayFontAndHeight_data();
    void displayFontAndHeight();
    void displayClick();
    void displayRepaintsWhatChanged();
    void displayShowsAFullPaintsPixels();
};

void TestPlotWidget::axesAfterSetup()
{
    HCustomPlot plot;
    plot.setupAxes();
    QCOMPARE(plot.xAxis->range(), QCPRange(0, 5000));
    QCOMPARE(plot.yAxis->range(), QCPRange(4, 20));
    auto time = plot.xAxis->ticker().dynamicCast<QCPAxisTickerTime>();
    QVERIFY(time);
    QCOMPARE(time->timeFormat(), QStringLiteral("%h:%m:%s"));
    QVERIFY(plot.yAxis->ticker().dynamicCast<QCPAxisTickerTextPrint>());
    QCOMPARE(plot.yAxis->numberFormat(), QStringLiteral("f"));
    // The axis box: top and right shown, with the bottom and left axes' ranges.
    QVERIFY(plot.xAxis2->visible() && plot.yAxis2->visible());
    QCOMPARE(plot.xAxis2->range(), plot.xAxis->range());
    QVERIFY(!plot.legend->visible());
    QCOMPARE(plot.legend->font().pointSize(), 10);
    QCOMPARE(plot.legend->selectableParts(), QCPLegend::SelectableParts(QCPLegend::spItems));
    // Hours, minutes and seconds since the time base.
    QCOMPARE(static_cast<TimeTickerProbe *>(time.data())->getTickLabel(3723, QLocale::c(), 'f', 0),
             QStringLiteral("01:02:03"));
}

void TestPlotWidget::tickLabel_data()
{
    QTest::addColumn<int>("decimalSetting");
    QTest::addColumn<double>("tick");
    QTest::addColumn<QString>("label");
    QTest::newRow("point") << 1 << 12.5 << "12.5";
    QTest::newRow("comma") << 2 << 12.5 << "12,5";
    QTest::newRow("whole") << 1 << 20.0 << "20";
    QTest::newRow("negative") << 2 << -0.25 << "-0,25";
}

void TestPlotWidget::tickLabel()
{
    QFETCH(int, decimalSetting);
    QFETCH(double, tick);
    QFETCH(QString, label);
    Settings::instance()->setValue(idFloatDec, decimalSetting);
    TickerProbe ticker;
    // The locale and format QCustomPlot passes play no part.
    QCOMPARE(ticker.getTickLabel(tick, QLocale(QLocale::German), 'e', 6), label);
}

void TestPlotWidget::paletteColours()
{
    HCustomPlot plot;
    plot.setupAxes();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 200));
    plot.applyPalette(dark);
    for (QCPAxis *axis : {plot.xAxis, plot.yAxis, plot.xAxis2, plot.yAxis2}) {
        QCOMPARE(axis->basePen().color(), QColor(230, 230, 200));
        QCOMPARE(axis->tickPen().color(), QColor(230, 230, 200));
        QCOMPARE(axis->subTickPen().color(), QColor(230, 230, 200));
    }
    QCOMPARE(plot.xAxis->tickLabelColor(), QColor(230, 230, 200));
    QCOMPARE(plot.yAxis->tickLabelColor(), QColor(230, 230, 200));
    QCOMPARE(plot.axisRect()->backgroundBrush().color(), QColor(40, 40, 40));
    const QImage image = plot.toPixmap(100, 100).toImage();
    QCOMPARE(image.pixelColor(0, 0), QColor(20, 20, 20));
}

// The plot keeps its background in its paint buffer and paints opaquely: it shows what a plot
// that fills its background and then blends a transparent buffer over it shows, also after the
// colour scheme changes.
void TestPlotWidget::opaquePlotShowsWhatABlendedOneShows()
{
    auto store = QSharedPointer<GraphSampleStore>::create();
    for (int i = 0; i < 5000; ++i)
        store->append(i * 0.5, 12.0 + 6.0 * std::sin(i * 3e-3) + 4.0 * (scatter01(i) - 0.5));
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::Base, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 200));
    QPalette light;
    light.setColor(QPalette::Window, QColor(240, 230, 210));
    light.setColor(QPalette::Base, QColor(250, 250, 250));
    light.setColor(QPalette::Text, QColor(10, 10, 10));
    // The reference has a background picture as well (of the same colour): QCustomPlot then
    // paints as it does by itself.
    auto shown = [&](const QPalette &palette, bool reference) {
        HCustomPlot plot;
        plot.setupAxes();
        auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
        graph->setPen(QPen(QBrush(QColor(200, 40, 40)), 2.0));
        plot.xAxis->setRange(0, 2500);
        plot.yAxis->setRange(0, 24);
        plot.resize(400, 300);
        plot.applyPalette(reference ? light : dark);
        plot.replot();
        plot.applyPalette(palette);
        if (reference) {
            QPixmap background(400, 300);
            background.fill(palette.color(QPalette::Window));
            plot.setBackground(background, false);
        }
        plot.replot();
        return plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    for (const QPalette &palette : {dark, light}) {
        const QImage opaque = shown(palette, false);
        const QImage reference = shown(palette, true);
        QCOMPARE(opaque.size(), reference.size());
        QCOMPARE(opaque.pixelColor(0, 0), palette.color(QPalette::Window));
        int differing = 0;
        for (int y = 0; y < opaque.height(); ++y) {
            for (int x = 0; x < opaque.width(); ++x)
                differing += opaque.pixel(x, y) != reference.pixel(x, y) ? 1 : 0;
        }
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }
}

void TestPlotWidget::gridShowsQCustomPlotsGrid_data()
{
    QTest::addColumn<QCPRange>("time");
    QTest::addColumn<QCPRange>("value");
    QTest::addColumn<bool>("reversed");
    QTest::addColumn<QSize>("size");
    QTest::newRow("page") << QCPRange(-600, 0) << QCPRange(4, 20) << false << QSize(1266, 50);
    QTest::newRow("zero lines") << QCPRange(-3000, 1000) << QCPRange(-7, 13) << false << QSize(700, 500);
    QTest::newRow("reversed") << QCPRange(-35.5, 0.25) << QCPRange(0.001, 0.0013) << true << QSize(333, 777);
    QTest::newRow("tiny") << QCPRange(0, 5000) << QCPRange(4, 20) << false << QSize(40, 30);
}

// The plot writes its dotted grid lines itself; QCustomPlot's own grids on the same plot are the
// reference.
void TestPlotWidget::gridShowsQCustomPlotsGrid()
{
    QFETCH(QCPRange, time);
    QFETCH(QCPRange, value);
    QFETCH(bool, reversed);
    QFETCH(QSize, size);
    HCustomPlot plot;
    plot.setupAxes();
    plot.xAxis->setRange(time);
    plot.yAxis->setRange(value);
    plot.xAxis->setRangeReversed(reversed);
    plot.yAxis->setRangeReversed(reversed);
    plot.resize(size);
    plot.replot();
    const QImage own = plot.grab().toImage();
    QList<QCPGrid *> grids;
    for (QCPLayerable *layerable : plot.layer(QStringLiteral("grid"))->children()) {
        if (auto *grid = qobject_cast<QCPGrid *>(layerable))
            grids.append(grid);
    }
    QCOMPARE(grids.size(), 4);
    for (QCPGrid *grid : qAsConst(grids)) {
        auto *reference = new QCPGrid(qobject_cast<QCPAxis *>(grid->parentLayerable()));
        reference->setLayer(grid->layer());
        reference->setVisible(grid->visible());
        grid->setVisible(false);
    }
    plot.replot();
    QCOMPARE(own, plot.grab().toImage());
}

void TestPlotWidget::rescaleRule_data()
{
    QTest::addColumn<QVector<double>>("values");
    QTest::addColumn<bool>("margin");
    QTest::addColumn<double>("lower");
    QTest::addColumn<double>("upper");
    QTest::addColumn<QCPRange>("time");
    // The value axis starts at 4 .. 20; sample i is taken at i seconds.
    QTest::newRow("margin 2.5 %") << QVector<double>{10, 30, 20} << true << 9.5 << 30.5 << QCPRange(0, 2);
    QTest::newRow("no margin") << QVector<double>{10, 30, 20} << false << 10.0 << 30.0 << QCPRange(0, 2);
    QTest::newRow("equal samples keep the span")
        << QVector<double>{7, 7, 7} << true << -1.4 << 15.4 << QCPRange(0, 2);
    QTest::newRow("already fitting") << QVector<double>{4, 20} << true << 4.0 << 20.0 << QCPRange(0, 1);
    QTest::newRow("gaps are no data")
        << QVector<double>{qQNaN(), 10, qQNaN(), 30} << false << 10.0 << 30.0 << QCPRange(1, 3);
}

void TestPlotWidget::rescaleRule()
{
    QFETCH(QVector<double>, values);
    QFETCH(bool, margin);
    QFETCH(double, lower);
    QFETCH(double, upper);
    QFETCH(QCPRange, time);
    HCustomPlot plot;
    plot.setupAxes();
    QCPGraph *graph = plot.addGraph();
    for (int i = 0; i < values.size(); ++i)
        graph->addData(i, values.at(i));
    HCustomPlot::rescaleAxis(plot.yAxis, margin);
    QVERIFY2(qAbs(plot.yAxis->range().lower - lower) < 1e-9,
             qPrintable(QString::number(plot.yAxis->range().lower)));
    QVERIFY2(qAbs(plot.yAxis->range().upper - upper) < 1e-9,
             qPrintable(QString::number(plot.yAxis->range().upper)));
    HCustomPlot::rescaleAxis(plot.xAxis, false);
    QCOMPARE(plot.xAxis->range(), time);
}

void TestPlotWidget::rescaleKeepsRangeWithoutVisibleData()
{
    HCustomPlot plot;
    plot.setupAxes();
    QCPGraph *graph = plot.addGraph();
    graph->addData(1, 100);
    graph->setVisible(false);
    HCustomPlot::rescaleAxis(plot.yAxis, true);
    HCustomPlot::rescaleAxis(plot.xAxis, false);
    QCOMPARE(plot.yAxis->range(), QCPRange(4, 20));
    QCOMPARE(plot.xAxis->range(), QCPRange(0, 5000));
}

// What a graph draws of its store is, point for point, what QCustomPlot draws of all the samples:
// where samples crowd, the first, smallest, largest and last value of each pixel column; where
// they do not, every sample; gaps where QCustomPlot leaves them.
void TestPlotWidget::screenPointsAreQCustomPlots_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perKey");   // samples sharing one key
    QTest::addColumn<int>("gapEvery"); // 0: no gaps
    QTest::addColumn<double>("noise"); // share of the value range
    QTest::addColumn<QCPRange>("view"); // empty: all keys

    QTest::newRow("crowded, a full large buffer") << 100000 << 1 << 997 << 0.05 << QCPRange();
    QTest::newRow("crowded noise with many gaps") << 20000 << 1 << 3 << 1.0 << QCPRange();
    QTest::newRow("sparse") << 500 << 1 << 7 << 0.05 << QCPRange();
    QTest::newRow("zoomed in, still crowded") << 100000 << 1 << 0 << 0.5 << QCPRange(20000, 22000);
    QTest::newRow("zoomed in to single samples") << 100000 << 1 << 0 << 0.5 << QCPRange(20000, 20100);
    QTest::newRow("view past the samples") << 1000 << 1 << 0 << 0.5 << QCPRange(600, 900);
    QTest::newRow("bursts sharing a key") << 30000 << 40 << 0 << 0.3 << QCPRange();
    QTest::newRow("one sample") << 1 << 1 << 0 << 0.0 << QCPRange(-1, 1);
    // count 0: samples on either side of each pixel column's edge as the axis places it, the
    // nearest keys to it (a column computed a bit off splits them elsewhere).
    QTest::newRow("samples at the columns' edges") << 0 << 1 << 0 << 0.5 << QCPRange(0.1, 1234.567);
    QTest::newRow("at the edges, a span of thirds") << 0 << 1 << 0 << 0.5 << QCPRange(-1.0 / 3.0, 7.0 / 3.0);
}

void TestPlotWidget::screenPointsAreQCustomPlots()
{
    QFETCH(int, count);
    QFETCH(int, perKey);
    QFETCH(int, gapEvery);
    QFETCH(double, noise);
    QFETCH(QCPRange, view);

    HCustomPlot plot;
    plot.setupAxes();
    auto store = QSharedPointer<GraphSampleStore>::create();
    QCPGraph *stock = plot.addGraph();
    // Every sample, as QCustomPlot would draw them without thinning.
    stock->setAdaptiveSampling(false);
    if (count == 0) {
        plot.xAxis->setRange(view);
        plot.yAxis->setRange(0, 24);
        plot.toPixmap(800, 400);
        const QCPAxis *axis = plot.xAxis;
        const QRect rect = plot.axisRect()->rect();
        int i = 0;
        for (int column = rect.left() + 1; column < rect.right(); ++column) {
            // The first key the axis puts in this column.
            double below = axis->pixelToCoord(column - 0.5);
            double above = axis->pixelToCoord(column + 0.5);
            while (std::nextafter(below, above) < above) {
                const double middle = below + (above - below) / 2.0;
                if (middle <= below || middle >= above)
                    break;
                (std::floor(axis->coordToPixel(middle)) >= column ? above : below) = middle;
            }
            QVERIFY(std::floor(axis->coordToPixel(above)) == column);
            double key = above;
            for (int step = 0; step < 3; ++step)
                key = std::nextafter(key, -qInf());
            for (int step = 0; step < 6; ++step, ++i) {
                const double value = 12.0 + 6.0 * std::sin(i * 6e-3) + 16.0 * noise * (scatter01(i) - 0.5);
                store->append(key, value);
                stock->addData(key, value);
                key = std::nextafter(key, qInf());
            }
        }
        count = i;
    }
    for (int i = 0; store->size() < count; ++i) {
        const double key = double(i / perKey) * 0.5;
        const double value = gapEvery && i % gapEvery == 0
                                 ? qQNaN()
                                 : 12.0 + 6.0 * std::sin(i * 6e-4) + 16.0 * noise * (scatter01(i) - 0.5);
        store->append(key, value);
        stock->addData(key, value);
    }
    auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
    plot.xAxis->setRange(view.size() > 0 ? view : QCPRange(0, double((count - 1) / perKey) * 0.5));
    plot.yAxis->setRange(0, 24);
    // Lays the plot out at this size.
    plot.toPixmap(800, 400);
    graph->takeScreenData();

    // What the line's painting uses: per pixel column, the first and the last point and the range
    // of heights; a break between two columns.
    auto figures = [](const QVector<QPointF> &lines) {
        QVector<QVector<double>> result;
        bool broken = false;
        for (const QPointF &point : lines) {
            if (qIsNaN(point.y()) || qIsInf(point.y())) {
                broken = true;
                continue;
            }
            const double column = std::floor(point.x());
            if (!result.isEmpty() && result.last().at(0) == column) {
                QVector<double> &last = result.last();
                last[3] = point.x();
                last[4] = point.y();
                last[5] = qMin(last[5], point.y());
                last[6] = qMax(last[6], point.y());
            } else {
                if (broken && !result.isEmpty())
                    result.append(QVector<double>{-1.0e308}); // a break
                result.append({column, point.x(), point.y(), point.x(), point.y(), point.y(), point.y()});
            }
            broken = false;
        }
        return result;
    };
    const QVector<QPointF> expected = linesOf(stock);
    const QVector<QPointF> actual = linesOf(graph);
    QVERIFY(!expected.isEmpty());
    const QVector<QVector<double>> expectedFigures = figures(expected);
    const QVector<QVector<double>> actualFigures = figures(actual);
    QCOMPARE(actualFigures.size(), expectedFigures.size());
    for (int i = 0; i < expectedFigures.size(); ++i) {
        QVERIFY2(actualFigures.at(i) == expectedFigures.at(i),
                 qPrintable(QStringLiteral("column figures %1 differ").arg(i)));
    }
    // Where samples do not crowd, every sample; else what the width can show.
    if (count < 2 * 800) {
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QPointF &a = actual.at(i);
            const QPointF &e = expected.at(i);
            QVERIFY((a.x() == e.x() || (qIsNaN(a.x()) && qIsNaN(e.x()))) &&
                    (a.y() == e.y() || (qIsNaN(a.y()) && qIsNaN(e.y()))));
        }
    }
    QVERIFY(actual.size() <= qMax(count, 4 * 800 + 8 + (gapEvery ? 2 * count / gapEvery : 0)));
}

void TestPlotWidget::thinnedLinePaintsEverySamplesPixels_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("perKey");    // samples sharing one key
    QTest::addColumn<int>("gapEvery");  // 0: no gaps
    QTest::addColumn<double>("noise");  // share of the value range
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<bool>("smooth");   // antialiased
    QTest::addColumn<double>("scale");  // device pixels per plot pixel
    QTest::addColumn<QCPRange>("view"); // empty: all keys
    QTest::addColumn<int>("trimmed");   // samples that arrived and left before the first one kept

    QTest::newRow("a transmitter's signal")
        << 20000 << 1 << 997 << 0.03 << 2.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("noise over the whole range")
        << 20000 << 1 << 0 << 1.0 << 2.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("noise, a hairline") << 20000 << 1 << 0 << 1.0 << 0.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("noise, a thin pen, no smoothing")
        << 20000 << 1 << 0 << 1.0 << 1.0 << false << 1.0 << QCPRange() << 0;
    QTest::newRow("noise, a wide pen") << 20000 << 1 << 0 << 0.4 << 5.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("noise with many gaps") << 20000 << 1 << 3 << 1.0 << 2.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("bursts sharing a key") << 30000 << 40 << 0 << 0.3 << 2.0 << true << 1.0 << QCPRange() << 0;
    QTest::newRow("zoomed in, still crowded")
        << 100000 << 1 << 0 << 0.5 << 2.0 << true << 1.0 << QCPRange(20000, 22000) << 0;
    QTest::newRow("twice the pixels") << 20000 << 1 << 997 << 0.3 << 2.0 << true << 2.0 << QCPRange() << 0;
    QTest::newRow("a million samples")
        << 1000000 << 1 << 997 << 0.05 << 2.0 << true << 1.0 << QCPRange() << 0;
    // A full buffer as it goes on: the oldest samples leave as new ones come, the store's memory
    // is reused from the front, and the samples kept no longer begin where it does.
    QTest::newRow("a full buffer that went on")
        << 300000 << 1 << 997 << 0.05 << 2.0 << true << 1.0 << QCPRange() << 500000;
    QTest::newRow("a short buffer that went on")
        << 20000 << 1 << 0 << 1.0 << 2.0 << true << 1.0 << QCPRange() << 70000;
}

// A crowded line is thinned to a few points per pixel column (a column's first and last sample
// and its extremes), and painted: exactly the pixels that painting every sample gives. A single
// spike among flat samples shows in full.
void TestPlotWidget::thinnedLinePaintsEverySamplesPixels()
{
    QFETCH(int, count);
    QFETCH(int, perKey);
    QFETCH(int, gapEvery);
    QFETCH(double, noise);
    QFETCH(double, penWidth);
    QFETCH(bool, smooth);
    QFETCH(double, scale);
    QFETCH(QCPRange, view);
    QFETCH(int, trimmed);

    auto store = QSharedPointer<GraphSampleStore>::create();
    const int spike = trimmed + count / 3 + 1;
    for (int i = 0; i < trimmed + count; ++i) {
        const double key = double(i / perKey) * 0.5;
        double value = 12.0 + 6.0 * std::sin(i * 6e-4) + 16.0 * noise * (scatter01(i) - 0.5);
        if (gapEvery && i % gapEvery == 0)
            value = qQNaN();
        if (i == spike)
            value = 23.0;
        store->append(key, value);
        // Trimmed by a hundredth at a time, as a full buffer is.
        if (store->size() > count)
            store->removeOldest(store->size() - count + count / 100);
    }
    const double firstKey = store->at(0).key;
    QPoint spikeAt;
    QImage direct;
    auto draw = [&](bool thinned, int *points) {
        HCustomPlot plot;
        plot.setupAxes();
        auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
        graph->setPen(QPen(QBrush(QColor(20, 90, 200)), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        graph->setAntialiased(smooth);
        graph->setAdaptiveSampling(thinned);
        plot.xAxis->setRange(
            view.size() > 0 ? view : QCPRange(firstKey, double((trimmed + count - 1) / perKey) * 0.5));
        plot.yAxis->setRange(0, 24);
        const QImage image = plot.toPixmap(800, 400, scale).toImage();
        // On an image, as into the plot's own paint buffer, the line is written into its pixels.
        direct = paintedOnImage(&plot, 800, 400, scale);
        // toPixmap lays the plot out: the axes' pixels are known now.
        spikeAt = (QPointF(plot.xAxis->coordToPixel(double(spike / perKey) * 0.5), plot.yAxis->coordToPixel(23.0)) *
                   scale)
                      .toPoint();
        *points = graph->dataCount();
        return image;
    };
    int thinnedPoints = 0;
    int allPoints = 0;
    const QImage thinned = draw(true, &thinnedPoints);
    const QImage thinnedDirect = direct;
    const QImage all = draw(false, &allPoints);
    const QImage allDirect = direct;
    QVERIFY(!all.isNull());
    // Written into the image's pixels or composed onto a pixmap: the same picture.
    QCOMPARE(differingPixels(thinnedDirect, thinned), 0);
    QCOMPARE(differingPixels(allDirect, all), 0);
    // Some samples per pixel are copied as they are; more are thinned to a column's figures.
    QVERIFY2(thinnedPoints <= qMin(count, int(16 * 800 * scale)) + 8 + (gapEvery ? count / gapEvery * 5 : 0),
             qPrintable(QString::number(thinnedPoints)));
    QVERIFY(allPoints >= thinnedPoints);
    int differing = 0;
    for (int y = 0; y < all.height(); ++y) {
        for (int x = 0; x < all.width(); ++x)
            differing += thinned.pixel(x, y) != all.pixel(x, y) ? 1 : 0;
    }
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    // The spike's tip is drawn, also where it stands alone above a flat line.
    if (noise < 0.1 && all.rect().adjusted(1, 1, -1, -2).contains(spikeAt)) {
        bool inked = false;
        for (int dy = -1; dy <= 2; ++dy) {
            for (int dx = -1; dx <= 1; ++dx) {
                const QRgb pixel = thinned.pixel(spikeAt + QPoint(dx, dy));
                inked = inked || qBlue(pixel) > qRed(pixel) + 80;
            }
        }
        QVERIFY2(inked, "the spike is not drawn");
    }
}

void TestPlotWidget::linePaintsQtsStroke_data()
{
    QTest::addColumn<QPolygonF>("samples"); // key, value; a NaN value breaks the line
    QTest::addColumn<int>("width");         // of the pen, as a variable's style gives it
    QTest::addColumn<bool>("thinned");      // adaptive sampling
    QTest::addColumn<bool>("qtsPixels");    // also exactly the pixels of Qt's stroke

    const double gap = qQNaN();
    QPolygonF flat;
    for (int i = 0; i <= 40; ++i)
        flat << QPointF(10 + i * 2, 50);
    QPolygonF upright; // runs of samples sharing a key, inside one pixel column
    for (int i = 0; i < 30; ++i) {
        const double key = 5 + i * 3.1;
        for (int j = 0; j < 5; ++j)
            upright << QPointF(key, 30 + 9 * std::sin(i * 0.7 + j * 1.3) + j * (i % 3));
    }
    QPolygonF spikes;
    for (int i = 0; i < 300; ++i)
        spikes << QPointF(2 + i * 0.31, i % 37 == 5 ? 95 : (i % 53 == 7 ? 3 : 40 + (i % 2)));
    QPolygonF steps;
    for (int i = 0; i < 12; ++i)
        steps << QPointF(4 + i * 8, 20 + 5 * (i % 4)) << QPointF(4 + i * 8 + 7.7, 20 + 5 * (i % 4));
    QPolygonF slopes; // segments that cross many columns, at every slope
    slopes << QPointF(1, 5) << QPointF(35, 90) << QPointF(40, 12) << QPointF(70, 18) << QPointF(71, 80)
          << QPointF(99, 60);
    QPolygonF gaps;
    for (int i = 0; i < 60; ++i)
        gaps << QPointF(3 + i * 1.6, i % 11 == 4 || i == 30 || i == 31 ? gap : 50 + 30 * std::sin(i * 0.4));
    QPolygonF crowded;
    for (int i = 0; i < 20000; ++i)
        crowded << QPointF(i * 0.005, i % 997 == 0 ? gap : 50 + 20 * std::sin(i * 3e-4) + 10 * (scatter01(i) - 0.5));

    const QVector<QPair<const char *, QPolygonF>> shapes = {
        {"flat", flat},         {"upright runs", upright}, {"spikes", spikes}, {"steps", steps},
        {"slopes", slopes},     {"gaps", gaps},            {"crowded", crowded},
    };
    // The line styles offered: a hairline and widths up to 5. Only the crowded samples are thinned.
    for (const auto &shape : shapes) {
        for (int width = 0; width <= 5; ++width) {
            for (bool thinned : {false, true}) {
                if (thinned && shape.second != crowded)
                    continue;
                QTest::addRow("%s, width %d%s", shape.first, width, thinned ? ", thinned" : "")
                    << shape.second << width << thinned << (shape.second == flat);
            }
        }
    }
}

// The line of a crowded graph is painted per pixel column, by the program's own rasteriser: here
// Qt paints the same line, with its own stroke of the samples' polyline and with its own fill of
// the shape the line is defined as (see ReferenceLine), without antialiasing, and the pixels are
// compared one by one.
void TestPlotWidget::linePaintsQtsStroke()
{
    QFETCH(QPolygonF, samples);
    QFETCH(int, width);
    QFETCH(bool, thinned);
    QFETCH(bool, qtsPixels);

    auto store = QSharedPointer<GraphSampleStore>::create();
    for (const QPointF &sample : qAsConst(samples))
        store->append(sample.x(), sample.y());
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    GraphLineStyle style;
    ModelGraphic::itemLineStyle(&item, style);
    style.pen.setColor(QColor(20, 90, 200));
    style.pen.setWidth(width);
    const QRgb ink = style.pen.color().rgb();

    enum Painting
    {
        graph,
        shape,
        stroke
    };
    bool composedMatches = true;
    auto painted = [&](Painting painting, const QPointF &nudge = QPointF()) {
        HCustomPlot plot;
        plot.setupAxes();
        QCPGraph *line = nullptr;
        if (painting == graph) {
            line = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
            line->setAdaptiveSampling(thinned);
        } else {
            line = new ReferenceLine(plot.xAxis, plot.yAxis, painting == stroke, nudge);
            line->setAdaptiveSampling(false);
            for (const QPointF &sample : qAsConst(samples))
                line->addData(sample.x(), sample.y());
        }
        line->setLineStyle(QCPGraph::LineStyle(style.lineStyle));
        line->setPen(style.pen);
        line->setAntialiased(false);
        plot.xAxis->setRange(0, 100);
        plot.yAxis->setRange(0, 100);
        const QImage image = paintedOnImage(&plot, 400, 300, 1.0);
        // Composed onto a pixmap rather than written into the image's pixels: the same.
        if (painting == graph)
            composedMatches = differingPixels(plot.toPixmap(400, 300, 1.0).toImage(), image) == 0;
        return image.convertToFormat(QImage::Format_RGB32);
    };
    const QImage actual = painted(graph);
    QVERIFY(composedMatches);
    const QImage defined = painted(shape);
    const QImage qtStroke = painted(stroke);
    // Where an edge of the shape passes within half a 64th of a pixel of a pixel's centre, the
    // pixel may fall either way: Qt rounds an outline's points to 64ths of a pixel before it fills.
    const double hair = 1.0 / 128;
    QVector<QImage> nudged;
    for (const QPointF &nudge : {QPointF(hair, 0), QPointF(-hair, 0), QPointF(0, hair), QPointF(0, -hair)})
        nudged << painted(shape, nudge);
    auto onEdge = [&](int x, int y) {
        return std::any_of(nudged.cbegin(), nudged.cend(),
                           [&](const QImage &image) { return image.pixel(x, y) != defined.pixel(x, y); });
    };
    auto inked = [ink](const QImage &image, int x, int y) {
        return image.rect().contains(x, y) && image.pixel(x, y) == ink;
    };
    int inkedPixels = 0;
    QString differing;
    int strokeDiffers = 0;
    QString strayFromStroke;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            inkedPixels += inked(actual, x, y) ? 1 : 0;
            const QString at = QStringLiteral(" (%1,%2)%3").arg(x).arg(y).arg(inked(actual, x, y) ? '+' : '-');
            if (actual.pixel(x, y) != defined.pixel(x, y) && !onEdge(x, y) && differing.size() < 200)
                differing += at;
            if (actual.pixel(x, y) == qtStroke.pixel(x, y))
                continue;
            ++strokeDiffers;
            // Where the two disagree (a join's or a cap's corners, a hairline's steps, a column's
            // heights put through its centre), the other has the line within two pixels.
            const QImage &other = inked(actual, x, y) ? qtStroke : actual;
            bool near = false;
            for (int dy = -2; dy <= 2; ++dy) {
                for (int dx = -2; dx <= 2; ++dx)
                    near = near || inked(other, x + dx, y + dy);
            }
            if (!near && strayFromStroke.size() < 200)
                strayFromStroke += at;
        }
    }
    QVERIFY(inkedPixels > 100);
    QVERIFY2(differing.isEmpty(), qPrintable(QStringLiteral("differs from the line's shape at") + differing));
    QVERIFY2(strayFromStroke.isEmpty(), qPrintable(QStringLiteral("away from Qt's stroke at") + strayFromStroke));
    // A flat line, its ends too: a row on the pen's edge goes as Qt's goes.
    if (qtsPixels)
        QCOMPARE(strokeDiffers, 0);
}

void TestPlotWidget::lineInksEverySample_data()
{
    QTest::addColumn<QPolygonF>("samples"); // key, value
    QTest::addColumn<QCPRange>("keys");
    QTest::addColumn<QCPRange>("values");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("penWidth");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<bool>("thinned");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("lineStyle");

    const double nan = qQNaN();
    const double inf = qInf();
    QPolygonF two;
    two << QPointF(10, 20) << QPointF(90, 80);
    QPolygonF oneColumn; // every sample in one pixel column
    for (int i = 0; i < 2000; ++i)
        oneColumn << QPointF(50 + i * 1e-6, i == 700 ? 97 : (i == 1300 ? 3 : 50 + 10 * scatter01(i)));
    QPolygonF offBoth; // zoomed in: neighbours off the view on both sides
    offBoth << QPointF(-500, 10) << QPointF(50, 90) << QPointF(700, 10);
    QPolygonF offBothCrowded;
    for (int i = 0; i < 40000; ++i)
        offBothCrowded << QPointF(-1000 + i * 0.05, i == 21003 ? 95 : 40 + 20 * scatter01(i));
    QPolygonF infinities;
    for (int i = 0; i < 20000; ++i)
        infinities << QPointF(i * 0.005, i % 501 == 3   ? inf
                                         : i % 777 == 5 ? -inf
                                         : i % 997 == 0 ? nan
                                                        : 50 + 40 * (scatter01(i) - 0.5));
    QPolygonF huge;
    for (int i = 0; i < 20000; ++i)
        huge << QPointF(i * 0.005, i % 501 == 3 ? 1e300 : i % 777 == 5 ? -1e300 : 50 + 40 * (scatter01(i) - 0.5));
    QPolygonF sparse;
    for (int i = 0; i < 60; ++i)
        sparse << QPointF(1 + i * 1.65, i % 13 == 4 ? nan : 50 + 45 * std::sin(i * 0.9));
    QPolygonF crowded;
    for (int i = 0; i < 20000; ++i)
        crowded << QPointF(i * 0.005, i % 997 == 0 ? nan : 50 + 20 * std::sin(i * 3e-4) + 30 * (scatter01(i) - 0.5));

    const QVector<QPair<const char *, QPolygonF>> shapes = {
        {"two samples", two}, {"one column", oneColumn}, {"off both sides", offBoth},
        {"off both sides, crowded", offBothCrowded}, {"infinities", infinities}, {"huge values", huge},
        {"sparse with gaps", sparse}, {"crowded", crowded},
    };
    const QVector<QPair<const char *, QSize>> sizes = {
        {"400x300", QSize(400, 300)}, {"narrow", QSize(90, 300)}, {"flat", QSize(400, 70)},
        {"wide", QSize(5000, 300)},
    };
    for (const auto &shape : shapes) {
        for (const auto &size : sizes) {
            for (double width : {0.0, 1.0, 5.0}) {
                for (bool smooth : {false, true}) {
                    for (bool thinned : {false, true}) {
                        QTest::addRow("%s, %s, pen %g%s%s", shape.first, size.first, width, smooth ? ", smooth" : "",
                                      thinned ? ", thinned" : "")
                            << shape.second << QCPRange(0, 100) << QCPRange(0, 100) << size.second << width << smooth
                            << thinned << 1.0 << int(QCPGraph::lsLine);
                    }
                }
            }
        }
    }
    for (const auto &shape : shapes) {
        for (double scale : {1.5, 2.0}) {
            for (int style : {QCPGraph::lsLine, QCPGraph::lsStepLeft, QCPGraph::lsImpulse}) {
                for (bool smooth : {false, true}) {
                    QTest::addRow("%s, scale %g, style %d%s", shape.first, scale, style, smooth ? ", smooth" : "")
                        << shape.second << QCPRange(0, 100) << QCPRange(0, 100) << QSize(300, 200) << 1.0 << smooth
                        << true << scale << style;
                }
            }
        }
    }
}

// Whatever the data and the window, every finite sample on the view that has a finite neighbour
// (a line through it) has ink at its pixel: a plain walk of the samples against the picture.
void TestPlotWidget::lineInksEverySample()
{
    QFETCH(QPolygonF, samples);
    QFETCH(QCPRange, keys);
    QFETCH(QCPRange, values);
    QFETCH(QSize, size);
    QFETCH(double, penWidth);
    QFETCH(bool, smooth);
    QFETCH(bool, thinned);
    QFETCH(double, scale);
    QFETCH(int, lineStyle);

    auto store = QSharedPointer<GraphSampleStore>::create();
    for (const QPointF &sample : qAsConst(samples))
        store->append(sample.x(), sample.y());
    HCustomPlot plot;
    plot.setupAxes();
    // Nothing else inks the plot: no axis line, tick or grid over the line.
    for (QCPAxis *axis : plot.axisRect()->axes()) {
        axis->setBasePen(Qt::NoPen);
        axis->setTickPen(Qt::NoPen);
        axis->setSubTickPen(Qt::NoPen);
        axis->grid()->setVisible(false);
        axis->grid()->setZeroLinePen(Qt::NoPen);
    }
    auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
    graph->setPen(QPen(QBrush(QColor(20, 90, 200)), penWidth, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    graph->setAntialiased(smooth);
    graph->setAdaptiveSampling(thinned);
    graph->setLineStyle(QCPGraph::LineStyle(lineStyle));
    plot.xAxis->setRange(keys);
    plot.yAxis->setRange(values);
    const QImage image = paintedOnImage(&plot, size.width(), size.height(), scale).convertToFormat(QImage::Format_RGB32);
    const QRect inside = plot.axisRect()->rect().adjusted(1, 1, -1, -1);
    auto finite = [](double v) { return std::isfinite(v); };
    const int near = int(std::ceil(scale));
    auto inked = [&](int x, int y) {
        for (int dy = -near; dy <= near; ++dy)
            for (int dx = -near; dx <= near; ++dx) {
                if (!image.rect().contains(x + dx, y + dy))
                    continue;
                const QRgb pixel = image.pixel(x + dx, y + dy);
                if (qBlue(pixel) > qRed(pixel) + 40)
                    return true;
            }
        return false;
    };
    QString missing;
    int checkedSamples = 0;
    for (int i = 0; i < samples.size(); ++i) {
        const QPointF &s = samples.at(i);
        if (!finite(s.y()))
            continue;
        const bool before = i > 0 && finite(samples.at(i - 1).y());
        const bool after = i + 1 < samples.size() && finite(samples.at(i + 1).y());
        if (!before && !after)
            continue;
        const QPointF at(plot.xAxis->coordToPixel(s.x()), plot.yAxis->coordToPixel(s.y()));
        if (!inside.contains(at.toPoint()))
            continue;
        ++checkedSamples;
        if (!inked(int(std::floor(at.x() * scale)), int(std::floor(at.y() * scale))) && missing.size() < 300)
            missing += QStringLiteral(" #%1 (%2,%3)").arg(i).arg(at.x()).arg(at.y());
    }
    QVERIFY(checkedSamples > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no ink at samples") + missing));
}

// Scatter marks on crowded samples: real samples, far fewer than the samples, and in every pixel
// column the smallest and the largest sample are marked.
void TestPlotWidget::scatterMarksShowEveryColumnsExtremes()
{
    HCustomPlot plot;
    plot.setupAxes();
    auto store = QSharedPointer<GraphSampleStore>::create();
    const int count = 50000;
    for (int i = 0; i < count; ++i)
        store->append(i * 0.5, 12.0 + scatter01(i) - 0.5);
    auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 3));
    plot.xAxis->setRange(0, (count - 1) * 0.5);
    plot.yAxis->setRange(0, 24);
    plot.toPixmap(800, 400);
    graph->takeScreenData();
    QVector<QCPGraphData> marks;
    (graph->*(&GraphSteps::getOptimizedScatterData))(&marks, graph->data()->constBegin(), graph->data()->constEnd());
    QVERIFY(!marks.isEmpty());
    QVERIFY2(marks.size() < count / 4, qPrintable(QString::number(marks.size())));

    QMap<int, QPair<double, double>> samples;
    for (auto it = store->constBegin(); it != store->constEnd(); ++it) {
        const int column = int(plot.xAxis->coordToPixel(it->key));
        auto found = samples.find(column);
        if (found == samples.end())
            samples.insert(column, {it->value, it->value});
        else
            *found = {qMin(found->first, it->value), qMax(found->second, it->value)};
    }
    QMultiMap<int, double> marked;
    for (const QCPGraphData &mark : qAsConst(marks)) {
        const QCPGraphData &sample = store->at(store->lowerBound(mark.key, 0));
        QVERIFY2(sample.key == mark.key && sample.value == mark.value, "a mark that is no sample");
        marked.insert(int(plot.xAxis->coordToPixel(mark.key)), mark.value);
    }
    for (auto it = samples.cbegin(); it != samples.cend(); ++it) {
        // A sample on a column's border may be grouped with its neighbour.
        const QList<double> near = marked.values(it.key() - 1) + marked.values(it.key()) + marked.values(it.key() + 1);
        QVERIFY2(near.contains(it->first) && near.contains(it->second),
                 qPrintable(QStringLiteral("column %1").arg(it.key())));
    }
}

void TestPlotWidget::fullBufferExportKeepsTheCurve_data()
{
    QTest::addColumn<double>("noise"); // share of the value range
    QTest::addColumn<int>("width");    // of the pen
    QTest::addColumn<int>("count");
    QTest::newRow("a transmitter's signal") << 0.03 << 2 << 10000;
    QTest::newRow("noise over the whole range") << 1.0 << 2 << 10000;
    QTest::newRow("noise, a thin pen") << 1.0 << 1 << 10000;
    QTest::newRow("noise, a wide pen") << 1.0 << 5 << 10000;
    QTest::newRow("a short buffer: segments of several columns") << 0.03 << 2 << 150;
}

// A full buffer (the default 10,000 samples) exported as PNG shows the curve that QCustomPlot
// draws from all the samples: the line's pixels lie where QCustomPlot's do, give or take the
// corners of the line and the shades of its edges, also where noise makes each pixel column one
// tall stroke, and where a short buffer's segments span several columns.
void TestPlotWidget::fullBufferExportKeepsTheCurve()
{
    QFETCH(double, noise);
    QFETCH(int, width);
    QFETCH(int, count);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    // The same curve however many samples draw it.
    const double step = 10000.0 / count;
    for (int i = 0; i < count; ++i) {
        const double value = i % 997 == 0
                                 ? qQNaN()
                                 : 12.0 + 6.0 * std::sin(i * step * 1e-3) + 13.0 * noise * (scatter01(i) - 0.5);
        item.appendSample(i * step * 0.5, value, count);
    }
    GraphLineStyle style;
    ModelGraphic::itemLineStyle(&item, style);
    style.pen.setWidth(width);
    enum Graph
    {
        none,
        allSamples,
        sampleGraph
    };
    auto exported = [&](Graph kind) {
        HCustomPlot plot;
        plot.setupAxes();
        if (kind == allSamples) {
            QCPGraph *graph = plot.addGraph();
            for (auto it = item.samples()->constBegin(); it != item.samples()->constEnd(); ++it)
                graph->addData(it->key, it->value);
            graph->setPen(style.pen);
        } else if (kind == sampleGraph) {
            plot.addItemGraph(&item, style);
        }
        plot.xAxis->setRange(0, (count - 1) * step * 0.5);
        plot.yAxis->setRange(5, 19);
        const QString path = folder.filePath(QStringLiteral("graph%1.png").arg(int(kind)));
        return plot.savePng(path, 640, 360) ? QImage(path).convertToFormat(QImage::Format_ARGB32) : QImage();
    };
    const QImage background = exported(none);
    const QImage expected = exported(allSamples);
    const QImage actual = exported(sampleGraph);
    QVERIFY(!background.isNull() && expected.size() == background.size() && actual.size() == background.size());

    // The pixels the curve visibly changed (light edge shading aside), and whether each has curve
    // pixels of the other picture next to it.
    auto change = [&background](const QImage &image, int x, int y) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
            return 0;
        const QRgb a = image.pixel(x, y);
        const QRgb b = background.pixel(x, y);
        return qMax(qMax(qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b))), qAbs(qBlue(a) - qBlue(b)));
    };
    auto ink = [&change](const QImage &image, int x, int y) { return change(image, x, y) > 96; };
    // Next to a curve pixel of one picture the other has at least the faint shade of an edge:
    // the two differ by anti-aliasing at most.
    auto inkNear = [&change](const QImage &image, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (change(image, x + dx, y + dy) > 24)
                    return true;
        return false;
    };
    int expectedInk = 0;
    int actualInk = 0;
    int strayExpected = 0;
    int strayActual = 0;
    for (int y = 0; y < background.height(); ++y) {
        for (int x = 0; x < background.width(); ++x) {
            if (ink(expected, x, y)) {
                ++expectedInk;
                strayExpected += inkNear(actual, x, y) ? 0 : 1;
            }
            if (ink(actual, x, y)) {
                ++actualInk;
                strayActual += inkNear(expected, x, y) ? 0 : 1;
            }
        }
    }
    QVERIFY(expectedInk > 500);
    // The cap where a run of a crowded line begins after a gap points along the first of its
    // samples' segments in one picture and along the column's in the other: a pixel or two.
    QVERIFY2(strayExpected <= 2 && strayActual <= 2,
             qPrintable(QStringLiteral("%1 and %2 curve pixels without a match").arg(strayExpected).arg(strayActual)));
    QVERIFY2(qAbs(actualInk - expectedInk) < expectedInk / 20,
             qPrintable(QStringLiteral("%1 curve pixels instead of %2").arg(actualInk).arg(expectedInk)));
}

void TestPlotWidget::linesOfOneLayerDrawAsEachAlone_data()
{
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<double>("scale");
    // Lines added at the end, and how many of the scene's lines are shown (-1: all). A layer of a
    // few lines to gather (here four: three thinned, one not) has them gathered as each is thinned,
    // in the thinning's run; the scene's eight, or many more, after it.
    QTest::addColumn<int>("more");
    QTest::addColumn<int>("shown");
    // The plot's height: a short one of many columns (a monitor page's) is written in bands for
    // its columns, not its pixels.
    QTest::addColumn<int>("height");
    QTest::newRow("smoothed") << true << 1.0 << 0 << -1 << 800;
    QTest::newRow("aliased") << false << 1.0 << 0 << -1 << 800;
    QTest::newRow("high resolution") << true << 1.5 << 0 << -1 << 800;
    QTest::newRow("crowded layer") << true << 1.0 << 64 << -1 << 800;
    QTest::newRow("few lines") << true << 1.0 << 0 << 4 << 800;
    QTest::newRow("few lines, high resolution") << true << 1.5 << 0 << 4 << 800;
    QTest::newRow("short plot") << true << 1.0 << 0 << -1 << 90;
    QTest::newRow("short plot, aliased") << false << 1.0 << 0 << -1 << 90;
}

// The line graphs of a layer are thinned and gathered together and, one after another, written
// together; an item, a hidden graph, a dashed line or marks between them keep their place. Each
// child alone on a layer of its own, in the same order, is the reference: the same pixels and the
// same points. (On one painter: the widget's paint buffer gets a painter per layer, and Qt's own
// strokes on a fresh painter differ in the last bit now and then.)
void TestPlotWidget::linesOfOneLayerDrawAsEachAlone()
{
    QFETCH(bool, smooth);
    QFETCH(double, scale);
    QFETCH(int, more);
    QFETCH(int, shown);
    QFETCH(int, height);
    // Crowded stores: thinned, in more than one step.
    QVector<QSharedPointer<GraphSampleStore>> stores;
    for (int g = 0; g < 9; ++g) {
        auto store = QSharedPointer<GraphSampleStore>::create();
        for (int i = 0; i < 120000; ++i) {
            const double value = 12.0 + 7.0 * std::sin(i * (2e-4 + g * 3e-5) + g) + 3.0 * (scatter01(i + g) - 0.5);
            // Keys a little off the pace, as polls come.
            store->append(i * 0.01 + 0.004 * scatter01(7 * i + g), i % 4099 == g ? qQNaN() : value);
        }
        stores.append(store);
    }
    // A line of a few samples per pixel among them: copied, not thinned.
    auto sparse = QSharedPointer<GraphSampleStore>::create();
    for (int i = 0; i < 900; ++i)
        sparse->append(i * 1.3 + 0.5 * scatter01(3 * i), 12.0 + 8.0 * std::sin(i * 0.05));
    stores.append(sparse);
    // Points a graph drew other than those of its own walk, in one piece, at the same axes.
    QStringList mismatches;
    auto scene = [&](bool ownLayers, QVector<int> *points) {
        HCustomPlot plot;
        plot.setupAxes();
        plot.xAxis->setRange(0, 1200);
        plot.yAxis->setRange(0, 24);
        QList<QCPLayerable *> children;
        QList<SampleGraph *> graphs;
        auto line = [&](int g, const QPen &pen) {
            auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, stores.at(g), nullptr);
            graph->setPen(pen);
            graph->setAntialiased(smooth);
            graph->setVisible(shown < 0 || graphs.size() < shown);
            children.append(graph);
            graphs.append(graph);
            return graph;
        };
        auto colour = [](int g) { return QColor::fromHsv(g * 40 % 360, 220, 200, g == 3 ? 160 : 255); };
        // The graph window's mean lines, dashed as there, take their turn among the lines.
        auto meanLine = [&](double value, const QPen &pen) {
            auto *item = new MeanLineItem(&plot);
            item->point1->setCoords(0, value);
            item->point2->setCoords(1, value);
            item->setPen(pen);
            children.append(item);
        };
        auto dashed = [](QPen pen) {
            pen.setStyle(Qt::DashDotDotLine);
            pen.setCapStyle(Qt::SquareCap);
            pen.setJoinStyle(Qt::BevelJoin);
            return pen;
        };
        line(0, QPen(colour(0), 2));
        meanLine(12.3, dashed(QPen(colour(0), 2)));
        line(9, QPen(colour(9), 2));
        meanLine(11.87, dashed(QPen(colour(9), 0)));
        line(1, QPen(colour(1), 3));
        auto *mean = new QCPItemStraightLine(&plot);
        mean->point1->setCoords(0, 12);
        mean->point2->setCoords(1, 12.5);
        mean->setPen(QPen(Qt::black, 2));
        children.append(mean);
        line(2, QPen(colour(2), 1));
        line(3, QPen(colour(3), 4))->setVisible(false);
        line(4, QPen(colour(4), 2));
        line(5, QPen(colour(5), 2, Qt::DashLine));
        line(6, QPen(colour(6), 0));
        line(7, QPen(colour(7), 1))->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 3));
        line(8, QPen(colour(8), 2));
        meanLine(13.5, dashed(QPen(colour(8), 3)));
        for (int i = 0; i < more; ++i) {
            line(i % 9, QPen(colour(i % 9), 1 + i % 3));
            meanLine(8.0 + i * 0.13, dashed(QPen(colour(i % 9), 1 + i % 3)));
        }
        if (ownLayers) {
            QCPLayer *below = plot.layer(QStringLiteral("main"));
            for (int i = 0; i < children.size(); ++i) {
                const QString name = QStringLiteral("own %1").arg(i);
                plot.addLayer(name, below, QCustomPlot::limAbove);
                below = plot.layer(name);
                children.at(i)->setLayer(below);
            }
        }
        const QImage image = paintedOnImage(&plot, 1000, height, scale);
        // The device pixels the graphs drew on: the scale, and the smoothing painter's half-pixel shift.
        QTransform toDevice = QTransform::fromScale(scale, scale);
        if (smooth)
            toDevice.translate(0.5, 0.5);
        for (SampleGraph *graph : qAsConst(graphs)) {
            const QVector<QCPGraphData> drawn(graph->data()->constBegin(), graph->data()->constEnd());
            points->append(drawn.size());
            if (!graph->visible())
                continue;
            // The graph's own walk of its columns, in one piece, is the reference for the points.
            graph->takeScreenData(toDevice);
            const QVector<QCPGraphData> own(graph->data()->constBegin(), graph->data()->constEnd());
            const bool same = drawn.size() == own.size() &&
                              std::equal(drawn.begin(), drawn.end(), own.begin(), [](const QCPGraphData &a, const QCPGraphData &b) {
                                  return a.key == b.key && (a.value == b.value || (std::isnan(a.value) && std::isnan(b.value)));
                              });
            if (!same)
                mismatches.append(QStringLiteral("graph %1: %2 points drawn, %3 of its own walk")
                                       .arg(points->size() - 1).arg(drawn.size()).arg(own.size()));
        }
        return image;
    };
    QVector<int> pointsTogether;
    QVector<int> pointsAlone;
    const QImage onImageTogether = scene(false, &pointsTogether);
    const QImage onImageAlone = scene(true, &pointsAlone);
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.join(QStringLiteral("; "))));
    QCOMPARE(pointsTogether, pointsAlone);
    QCOMPARE(differingPixels(onImageTogether, onImageAlone), 0);
    // The scene shows its lines.
    HCustomPlot empty;
    empty.setupAxes();
    empty.xAxis->setRange(0, 1200);
    empty.yAxis->setRange(0, 24);
    QVERIFY(differingPixels(onImageTogether, paintedOnImage(&empty, 1000, height, scale)) > 20 * height);
}

void TestPlotWidget::meanLineDrawsAsQCustomPlotsLine_data()
{
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("style");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("plotWidth");
    QTest::addColumn<double>("scale");
    QTest::newRow("the window's dashed pen") << true << 2.0 << int(Qt::DashDotDotLine) << 12.3 << 620 << 1.0;
    QTest::newRow("dashed hairline") << true << 0.0 << int(Qt::DashDotDotLine) << 12.0 << 607 << 1.0;
    QTest::newRow("wide dashed, aliased, on a pixel's edge") << false << 7.0 << int(Qt::DashDotDotLine) << 15.0 << 600 << 1.0;
    QTest::newRow("dashed, scaled painter") << true << 3.0 << int(Qt::DashLine) << 12.3 << 620 << 1.5;
    // Qt's shortcut for solid wide lines settles these edges by where the line lies.
    QTest::newRow("wide solid, aliased, on a pixel's edge") << false << 7.0 << int(Qt::SolidLine) << 15.0 << 620 << 1.0;
    QTest::newRow("wide solid, smoothed, on a pixel's edge") << true << 6.0 << int(Qt::SolidLine) << 15.0 << 607 << 1.0;
}

// A mean line drawn between lines that wait to be written together paints what QCustomPlot's own
// straight line paints there.
void TestPlotWidget::meanLineDrawsAsQCustomPlotsLine()
{
    QFETCH(bool, smooth);
    QFETCH(double, width);
    QFETCH(int, style);
    QFETCH(double, value);
    QFETCH(int, plotWidth);
    QFETCH(double, scale);
    auto store = QSharedPointer<GraphSampleStore>::create();
    for (int i = 0; i < 20000; ++i)
        store->append(i * 0.06, 12.0 + 7.0 * std::sin(i * 5e-4) + 3.0 * (scatter01(i) - 0.5));
    auto paint = [&](bool meanItem) {
        HCustomPlot plot;
        plot.setupAxes();
        plot.xAxis->setRange(0, 1200);
        plot.yAxis->setRange(0, 24);
        plot.axisRect()->setAutoMargins(QCP::msNone);
        plot.axisRect()->setMargins(QMargins(50, 20, 650 - plotWidth, 40));
        auto line = [&](const QColor &colour) {
            auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
            graph->setPen(QPen(colour, 2));
            graph->setAntialiased(smooth);
        };
        line(Qt::blue);
        QCPItemStraightLine *mean = meanItem ? new MeanLineItem(&plot) : new QCPItemStraightLine(&plot);
        mean->setAntialiased(smooth);
        mean->setPen(QPen(QColor(200, 30, 30, 220), width, Qt::PenStyle(style), Qt::SquareCap, Qt::BevelJoin));
        mean->point1->setCoords(0, value);
        mean->point2->setCoords(1, value);
        line(QColor(20, 160, 60, 200));
        return paintedOnImage(&plot, 700, 400, scale);
    };
    const QImage asItem = paint(true);
    const QImage asQCustomPlots = paint(false);
    QCOMPARE(differingPixels(asItem, asQCustomPlots), 0);
}

// A replot takes the model's mutex per graph only while it copies what it draws, never while it
// paints: the port threads wait for that copy at most. A caller that holds the mutex (a rebuild)
// replots without taking it again.
void TestPlotWidget::replotsLockOnlyToTakeTheirPoints()
{
    Watchdog watchdog(20);
    ModelGraphic model;
    GraphFixture devices(1);
    devices.attach(&model);
    devices.feed(&model, 0, 4.0, 1.5);
    devices.feed(&model, 0, 5.0, 2.5);
    HCustomPlot plot(nullptr, &model);
    plot.setupAxes();
    plot.resize(300, 200);
    QList<bool> lockedWhilePainting;
    auto *graph = new LineProbe(&plot, model.findItem(ModelGraphicItem::sourceKey(0, 0, 1)), &model,
                                [&] { lockedWhilePainting.append(model.isLockedByCaller()); });
    HCustomPlot::rescaleAxis(plot.xAxis, false);
    HCustomPlot::rescaleAxis(plot.yAxis, true);

    plot.replot();
    QCOMPARE(lockedWhilePainting, QList<bool>{false});
    QVERIFY(drawn(graph, 2.5));
    QVERIFY(!model.isLockedByCaller());

    model.lock();
    plot.replot();
    QVERIFY(model.isLockedByCaller());
    model.unlock();
    QCOMPARE(lockedWhilePainting, (QList<bool>{false, true}));

    // What dragging, zooming and resizing start: a queued replot, run from the event loop.
    devices.feed(&model, 0, 6.0, 3.5);
    plot.replot(QCustomPlot::rpQueuedReplot);
    QTRY_VERIFY(lockedWhilePainting.size() >= 3);
    QVERIFY(drawn(graph, 3.5));
    const int beforeResize = lockedWhilePainting.size();
    plot.show();
    plot.resize(320, 220);
    QTRY_VERIFY2(lockedWhilePainting.size() > beforeResize, qPrintable(QString::number(lockedWhilePainting.size())));
    QCOMPARE(lockedWhilePainting.count(true), 1);
    QVERIFY(!model.isLockedByCaller());
}

// A port thread appends while the user drags, zooms, clicks and resizes. QCustomPlot is not built
// for the sanitizers; it only ever reads the graphs' own copies, and neither a replot nor a mouse
// handler holds the model's mutex while it runs (the graphs take it for their copies alone).
void TestPlotWidget::drawingAndMouseWhilePortsAppend()
{
    Watchdog watchdog(30);
    ModelGraphic model;
    GraphFixture devices(2);
    devices.attach(&model);
    HCustomPlot plot(nullptr, &model);
    plot.setupAxes();
    plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    for (ModelGraphicItem *item : model.items()) {
        if (item->type() != ModelGraphicItem::TypeVariable)
            continue;
        GraphLineStyle style;
        ModelGraphic::itemLineStyle(item, style);
        plot.addItemGraph(item, style)->setVisible(true);
    }
    plot.resize(400, 300);
    plot.show();
    int checked = 0;
    bool locked = false;
    auto expectFree = [&] {
        ++checked;
        locked = locked || model.isLockedByCaller();
    };
    connect(&plot, &QCustomPlot::beforeReplot, this, expectFree);
    connect(&plot, &QCustomPlot::afterReplot, this, expectFree);
    connect(&plot, &QCustomPlot::mousePress, this, expectFree);
    connect(&plot, &QCustomPlot::mouseRelease, this, expectFree);
    connect(&plot, &QCustomPlot::mouseWheel, this, expectFree);
    connect(&plot, &QCustomPlot::mouseDoubleClick, this, expectFree);

    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread port([&] {
        for (int i = 0; !stop; ++i) {
            ModelGraphic::DeviceReadings readings;
            for (auto &reading : readings) {
                reading.present = true;
                reading.value = i % 50;
                reading.readState = 3;
            }
            model.appendReadings(readings, 0, i % 2);
            ++fed;
        }
    });
    QTRY_VERIFY(fed > 100);
    for (int round = 0; round < 40; ++round) {
        const QPoint centre(200 + round % 7, 150 - round % 5);
        QMouseEvent press = mouseEvent(QEvent::MouseButtonPress, centre);
        QCoreApplication::sendEvent(&plot, &press);
        QMouseEvent move(QEvent::MouseMove, centre + QPoint(15, 5), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &move);
        QMouseEvent release = mouseEvent(QEvent::MouseButtonRelease, centre + QPoint(15, 5));
        QCoreApplication::sendEvent(&plot, &release);
        QMouseEvent twice(QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&plot, &twice);
        QWheelEvent wheel(QPointF(centre), plot.mapToGlobal(centre), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&plot, &wheel);
        plot.resize(400 + round % 3, 300);
        QCoreApplication::processEvents();
        plot.repaint();
    }
    stop = true;
    port.join();
    QVERIFY(checked > 160);
    QVERIFY(!locked);
    QVERIFY(!model.isLockedByCaller());
    QVERIFY(plot.graph(0)->dataCount() > 0);
}

// A port thread appends to a short buffer that wraps all the time, with failed reads and
// infinities among the values, while the window redraws, zooms, resizes, changes the line and
// exports: nothing the redraw hands over may point into samples trimmed meanwhile.
void TestPlotWidget::redrawWhileABufferWraps()
{
    Watchdog watchdog(60);
    ModelGraphic model;
    ModelGraphicItem item(nullptr);
    item.createParameters(0);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    HCustomPlot plot(nullptr, &model);
    plot.setupAxes();
    GraphLineStyle style;
    ModelGraphic::itemLineStyle(&item, style);
    auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, item.samples(), &model);
    graph->setPen(style.pen);
    plot.resize(400, 300);
    plot.show();
    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};
    std::thread port([&] {
        for (int i = 0; !stop; ++i) {
            const double value = i % 13 == 0 ? qQNaN() : (i % 29 == 0 ? qInf() : 50 + 40 * (scatter01(i) - 0.5));
            model.lock();
            item.appendSample(i * 0.01, value, 3000 + (i / 5000) % 3 * 1000);
            model.unlock();
            ++fed;
        }
    });
    QTRY_VERIFY(fed > 5000);
    for (int round = 0; round < 300; ++round) {
        model.lock();
        const double last = item.samples()->isEmpty() ? 0.0 : item.samples()->at(item.samples()->size() - 1).key;
        model.unlock();
        const double span = round % 5 == 0 ? 0.05 : (round % 5 == 1 ? 40.0 : 5.0);
        plot.xAxis->setRange(last - span * (round % 3 == 0 ? 0.5 : 1.5), last - span * (round % 3 == 0 ? 0.4 : 0.2));
        plot.yAxis->setRange(0, 100);
        graph->setAdaptiveSampling(round % 2 == 0);
        graph->setAntialiased(round % 4 < 2);
        graph->setLineStyle(round % 7 == 3 ? QCPGraph::lsStepLeft : QCPGraph::lsLine);
        graph->setScatterStyle(round % 6 == 5 ? QCPScatterStyle(QCPScatterStyle::ssCircle, 3) : QCPScatterStyle());
        graph->setVisible(round % 9 != 4);
        plot.resize(round % 10 == 7 ? 20 : (round % 10 == 8 ? 3000 : 400), round % 11 == 3 ? 15 : 300);
        plot.replot();
        if (round % 25 == 0)
            QVERIFY(plot.savePng(folder.filePath(QStringLiteral("p%1.png").arg(round)), 0, 0));
        if (round % 50 == 10)
            QVERIFY(plot.savePdf(folder.filePath(QStringLiteral("p%1.pdf").arg(round)), 0, 0));
        QCoreApplication::processEvents();
    }
    stop = true;
    port.join();
    QVERIFY(fed > 10000);
}

// A redraw takes a pixel column's extremes from the last redraw's column it moved from. Whatever
// happened between (samples arrived and left, the axis moved or zoomed, samples came with older
// keys, the store was cleared), it thins the points of a redraw that knows no columns.
void TestPlotWidget::redrawThinsAsAWalkOfItsSamples()
{
    HCustomPlot plot;
    plot.setupAxes();
    auto store = QSharedPointer<GraphSampleStore>::create();
    auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
    plot.resize(800, 400);
    // Whole values under a slow swing: each column's extremes its own, now and then among the
    // samples a move leaves behind; a gap now and then.
    int next = 0;
    auto add = [&](int n) {
        for (int stop = next + n; next < stop; ++next) {
            const double swing = std::floor(300.0 * std::sin(next * 3e-5));
            store->append(next * 0.5, next % 997 == 0 ? qQNaN() : swing + double(int(scatter01(next) * 100.0)));
        }
    };
    auto showAll = [&] { plot.xAxis->setRange(store->at(0).key, store->at(store->size() - 1).key); };
    add(200000);
    showAll();
    plot.yAxis->setRange(-400, 500);
    auto points = [](const SampleGraph *of) {
        std::vector<std::pair<double, double>> taken;
        for (const QCPGraphData &point : *of->data())
            taken.emplace_back(point.key, point.value);
        return taken;
    };
    auto same = [](const std::vector<std::pair<double, double>> &a, const std::vector<std::pair<double, double>> &b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
            return x.first == y.first && (x.second == y.second || (std::isnan(x.second) && std::isnan(y.second)));
        });
    };
    for (int round = 0; round < 36; ++round) {
        switch (round % 9) {
        case 0: // polled on: a few samples in, as many out, the axis following
            add(7);
            store->removeOldest(7);
            showAll();
            break;
        case 1: // more than a column's samples leave
            add(40);
            store->removeOldest(900);
            showAll();
            break;
        case 2: // samples with older keys, columns' extremes, the axis as it was
            for (int at = 1; at < 8; ++at)
                store->append(store->at(store->size() * at / 8 + at * 37).key - 0.25, at % 2 ? 1000.0 : -1000.0);
            break;
        case 3: // zoomed in and out again
            plot.xAxis->setRange(store->at(1000).key, store->at(60000).key);
            break;
        case 4:
            add(3);
            showAll();
            break;
        case 5: // appended only, the axis as it was
            add(30);
            break;
        case 6: // cleared and filled anew: the numbers go on
            store->clear();
            add(150000 + round * 1000);
            showAll();
            break;
        default: // the same again
            break;
        }
        plot.replot();
        // The same redraw by a graph that knows no columns.
        HCustomPlot fresh;
        fresh.setupAxes();
        auto *walked = new SampleGraph(fresh.xAxis, fresh.yAxis, store, nullptr);
        fresh.resize(plot.size());
        fresh.xAxis->setRange(plot.xAxis->range());
        fresh.yAxis->setRange(plot.yAxis->range());
        fresh.replot();
        const auto drawn = points(graph);
        QVERIFY(drawn.size() > 1000);
        QVERIFY2(same(drawn, points(walked)), QByteArray::number(round).constData());
    }
}

void TestPlotWidget::displayText_data()
{
    QTest::addColumn<int>("decimalSetting");
    QTest::addColumn<bool>("hasValue");
    QTest::addColumn<QString>("units");
    QTest::addColumn<QString>("text");
    QTest::newRow("no value") << 1 << false << QString() << "-";
    QTest::newRow("point") << 1 << true << QStringLiteral("мА") << QStringLiteral("4.500 мА");
    QTest::newRow("comma") << 2 << true << QStringLiteral("мА") << QStringLiteral("4,500 мА");
    QTest::newRow("no units keep the blank") << 1 << true << QString() << "4.500 ";
}

void TestPlotWidget::displayText()
{
    QFETCH(int, decimalSetting);
    QFETCH(bool, hasValue);
    QFETCH(QString, units);
    QFETCH(QString, text);
    Settings::instance()->setValue(idFloatDec, decimalSetting);
    HMonitorValueDisplay display(QStringLiteral(" PV"), 1, nullptr);
    display.setUnit(units);
    display.setDecimals(3);
    if (hasValue)
        display.setValue(4.5);
    QCOMPARE(display.valueText(), text);
    display.resize(260, display.sizeHint().height());
    // Painting goes through the application style in every state.
    QVERIFY(!display.grab().isNull());
}

void TestPlotWidget::displayFontAndHeight_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("valuePoints");
    QTest::newRow("8 points") << 8 << 24;
    QTest::newRow("5 points") << 5 << 20;
}

void TestPlotWidget::displayFontAndHeight()
{
    QFETCH(int, points);
    QFETCH(int, valuePoints);
    QWidget page;
    QFont font = page.font();
    font.setPointSize(points);
    page.setFont(font);
    HMonitorValueDisplay display(QStringLiteral("Ток"), 7, &page);
    QCOMPARE(display.valueFont().pointSize(), valuePoints);
    QCOMPARE(display.headerHeight(), AppStyle::instance()->fixedSize() - 1);
    const int height = display.headerHeight() + QFontMetrics(display.valueFont()).height() + 5;
    QCOMPARE(display.minimumHeight(), height);
    QCOMPARE(display.sizeHint(), QSize(-1, height));
    QCOMPARE(display.key(), 7);
}

void TestPlotWidget::displayClick()
{
    HMonitorValueDisplay display(QStringLiteral("PV"), 1, nullptr);
    display.resize(200, display.sizeHint().height());
    display.show();
    QSignalSpy clicked(&display, &HMonitorValueDisplay::signalClicked);
    QTest::mouseClick(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
    QTest::mousePress(&display, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(&display, Qt::LeftButton, Qt::NoModifier, QPoint(250, 10));
    QCOMPARE(clicked.count(), 1);

    QSignalSpy changed(&display, &HMonitorValueDisplay::signalValueChanged);
    display.onValueChanged(2.25);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toDouble(), 2.25);
}

// The page sets every tile on each refresh: a tile repaints when what it shows changes, and only
// then. Its frame and header, kept painted, follow a change of colour.
void TestPlotWidget::displayRepaintsWhatChanged()
{
    HMonitorValueDisplay display(QStringLiteral("PV"), 1, nullptr);
    display.resize(240, display.sizeHint().height());
    display.setColor(QColor(200, 30, 30));
    display.setUnit(QStringLiteral("мА"));
    display.setDecimals(2);
    display.setValue(4.5);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    struct PaintCounter : QObject
    {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            paints += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
    } counter;
    display.installEventFilter(&counter);
    auto paintsAfter = [&](const std::function<void()> &change) {
        counter.paints = 0;
        change();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return counter.paints;
    };
    QCOMPARE(paintsAfter([] {}), 0);
    QCOMPARE(paintsAfter([&] {
                 display.setUnit(QStringLiteral("мА"));
                 display.setDecimals(2);
                 display.setValue(4.5);
                 display.setAbsence(QString());
             }),
             0);
    QCOMPARE(paintsAfter([&] { display.setValue(4.75); }), 1);
    QCOMPARE(display.valueText(), QStringLiteral("4.75 мА"));
    QCOMPARE(paintsAfter([&] { display.setUnit(QStringLiteral("кПа")); }), 1);
    QCOMPARE(paintsAfter([&] { display.setDecimals(3); }), 1);
    QCOMPARE(paintsAfter([&] { display.setAbsence(QStringLiteral("нет")); }), 1);
    QCOMPARE(paintsAfter([&] { display.setAbsence(QStringLiteral("нет")); }), 0);

    const QImage red = display.grab().toImage();
    display.setColor(QColor(30, 30, 200));
    const QImage blue = display.grab().toImage();
    QVERIFY(red != blue);
    display.setColor(QColor(200, 30, 30));
    QCOMPARE(display.grab().toImage(), red);
}

// A change of the value repaints the value's line only; what the window shows is still what a
// paint of the whole tile gives.
void TestPlotWidget::displayShowsAFullPaintsPixels()
{
    HMonitorValueDisplay display(QStringLiteral("PV"), 1, nullptr);
    display.resize(260, display.sizeHint().height());
    display.setColor(QColor(30, 160, 30));
    display.setDecimals(3);
    display.setValue(12.0);
    display.show();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    const auto change = std::vector<std::function<void()>>{
        [&] { display.setValue(-1987.654); },
        [&] { display.setUnit(QStringLiteral("ЙÅ°C")); },
        [&] { display.setAbsence(QStringLiteral("нет")); },
        [&] { display.setAbsence(QString()); },
        [&] { display.setDecimals(0); },
    };
    for (const auto &step : change) {
        step();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QPaintDevice *device = display.backingStore()->paintDevice();
        QVERIFY(device && device->devType() == QInternal::Image);
        // In device pixels: the backing store is scaled on a high-resolution screen.
        const QImage full = display.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage shown = static_cast<QImage *>(device)
                                 ->copy(QRect(QPoint(0, 0), full.size()))
                                 .convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown, full);
    }
}

QTEST_MAIN(TestPlotWidget)
#include "tst_plotwidget.moc"
