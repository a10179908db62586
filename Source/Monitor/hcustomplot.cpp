#include "hcustomplot.h"

#include "columnspanpainter.h"
#include "graphlinestyle.h"
#include "modelgraphicitem.h"
#include "qcpaxistickertextprint.h"
#include "samplegraph.h"

namespace {
[[maybe_unused]] constexpr int multisampling = 16;
constexpr int legendPointSize = 10;

// QCustomPlot's grid lines are dotted, and Qt's stroker takes a division per pixel of a dotted
// line, dot or gap. A dotted grid line that runs along a row or a column of the plot's paint
// buffer gets its dots written instead: the pixels Qt sets for such a line are its start and
// every third pixel from there towards its end, the end included.
class DotGrid : public QCPGrid
{
public:
    using QCPGrid::QCPGrid;

    // The axis's grid replaced by one of these with the same settings, at its place on its layer.
    static void install(QCPAxis *axis);

protected:
    void draw(QCPPainter *painter) override;

private:
    struct AxisAccess : QCPAxis
    {
        static QCPGrid *QCPAxis::*grid() { return &AxisAccess::mGrid; }
    };

    // The image the line's dots can be written to and the clip they are kept in, in pixels.
    static QImage *dotTarget(const QCPPainter *painter, QRect *clip);
    void drawLine(QCPPainter *painter, const QLineF &line) const;
};

void DotGrid::install(QCPAxis *axis)
{
    QCPGrid *old = axis->grid();
    auto *grid = new DotGrid(axis);
    grid->setVisible(old->visible());
    grid->setAntialiased(old->antialiased());
    grid->setAntialiasedSubGrid(old->antialiasedSubGrid());
    grid->setAntialiasedZeroLine(old->antialiasedZeroLine());
    grid->setSubGridVisible(old->subGridVisible());
    grid->setPen(old->pen());
    grid->setSubGridPen(old->subGridPen());
    grid->setZeroLinePen(old->zeroLinePen());
    grid->setLayer(old->layer());
    axis->*AxisAccess::grid() = grid;
    delete old;
}

void DotGrid::draw(QCPPainter *painter)
{
    if (!mParentAxis || (mParentAxis->subTicks() && mSubGridVisible)) {
        QCPGrid::draw(painter);
        return;
    }
    // QCPGrid::drawGridLines with the lines drawn by drawLine().
    const QVector<double> ticks = mParentAxis->tickVector();
    const QCPRange range = mParentAxis->range();
    const QCPAxisRect *rect = mParentAxis->axisRect();
    const bool horizontal = mParentAxis->orientation() == Qt::Horizontal;
    const auto lineAt = [&](double tick) {
        const double t = mParentAxis->coordToPixel(tick);
        return horizontal ? QLineF(t, rect->bottom(), t, rect->top())
                          : QLineF(rect->left(), t, rect->right(), t);
    };
    int zeroLineIndex = -1;
    if (mZeroLinePen.style() != Qt::NoPen && range.lower < 0 && range.upper > 0) {
        applyAntialiasingHint(painter, mAntialiasedZeroLine, QCP::aeZeroLine);
        painter->setPen(mZeroLinePen);
        const double epsilon = range.size() * 1E-6;
        for (int i = 0; i < ticks.size(); ++i) {
            if (qAbs(ticks.at(i)) < epsilon) {
                zeroLineIndex = i;
                drawLine(painter, lineAt(ticks.at(i)));
                break;
            }
        }
    }
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    for (int i = 0; i < ticks.size(); ++i) {
        if (i != zeroLineIndex)
            drawLine(painter, lineAt(ticks.at(i)));
    }
}

QImage *DotGrid::dotTarget(const QCPPainter *painter, QRect *clip)
{
    QImage *image = ColumnSpanPainter::writableImage(painter);
    if (!image)
        return nullptr;
    const QPen pen = painter->pen();
    // A thin cosmetic dotted pen of an opaque colour sets whole pixels to its colour.
    if (pen.style() != Qt::DotLine || pen.widthF() != 0.0 || pen.capStyle() != Qt::SquareCap ||
        pen.dashOffset() != 0.0 || pen.brush().style() != Qt::SolidPattern || pen.color().alpha() != 255 ||
        !pen.brush().transform().isIdentity())
        return nullptr;
    if (painter->antialiasing() || painter->modes() != QCPPainter::pmDefault || image->devicePixelRatioF() != 1.0 ||
        painter->deviceTransform().type() != QTransform::TxNone)
        return nullptr;
    *clip = image->rect();
    if (painter->hasClipping()) {
        const QRegion region = painter->clipRegion();
        if (region.rectCount() > 1)
            return nullptr;
        *clip &= region.boundingRect();
    }
    return image;
}

void DotGrid::drawLine(QCPPainter *painter, const QLineF &line) const
{
    QRect clip;
    QImage *image = dotTarget(painter, &clip);
    // Without antialiasing QCPPainter draws the line between whole pixels.
    const QLine whole = line.toLine();
    const bool alongRow = whole.y1() == whole.y2();
    const bool alongColumn = whole.x1() == whole.x2();
    // Qt's stroker clips a line that leaves the image and starts its dots anew where it enters.
    if (!image || !(alongRow || alongColumn) || !image->rect().contains(whole.p1()) ||
        !image->rect().contains(whole.p2())) {
        painter->drawLine(line);
        return;
    }
    const QRgb colour = painter->pen().color().rgb() | 0xff000000u;
    const int from = alongRow ? whole.x1() : whole.y1();
    const int to = alongRow ? whole.x2() : whole.y2();
    const int step = to >= from ? 3 : -3;
    const int count = (to - from) / step + 1;
    if (alongRow) {
        const int y = whole.y1();
        if (y < clip.top() || y > clip.bottom())
            return;
        auto *row = reinterpret_cast<QRgb *>(image->scanLine(y));
        for (int i = 0, x = from; i < count; ++i, x += step) {
            if (x >= clip.left() && x <= clip.right())
                row[x] = colour;
        }
    } else {
        const int x = whole.x1();
        if (x < clip.left() || x > clip.right())
            return;
        for (int i = 0, y = from; i < count; ++i, y += step) {
            if (y >= clip.top() && y <= clip.bottom())
                reinterpret_cast<QRgb *>(image->scanLine(y))[x] = colour;
        }
    }
}

} // namespace

// An image rather than a pixmap: the lines of crowded graphs are blended straight into its pixels
// (ColumnSpanPainter), not composed onto it in strips.
class HCustomPlot::OpaqueBuffer : public QCPAbstractPaintBuffer
{
public:
    OpaqueBuffer(const HCustomPlot *plot, const QSize &size, double devicePixelRatio)
        : QCPAbstractPaintBuffer(size, devicePixelRatio), m_plot(plot)
    {
        OpaqueBuffer::reallocateBuffer();
    }

    // Whether the last clear filled it with the plot's background.
    bool isOpaque() const { return m_opaque; }

    QCPPainter *startPainting() override
    {
        return new QCPPainter(&m_image);
    }

    void draw(QCPPainter *painter) const override
    {
        if (!painter || !painter->isActive())
            return;
        if (m_opaque) {
            // Nothing to blend: a copy.
            const QPainter::CompositionMode mode = painter->compositionMode();
            painter->setCompositionMode(QPainter::CompositionMode_Source);
            painter->drawImage(QPointF(0, 0), m_image);
            painter->setCompositionMode(mode);
        } else {
            painter->drawImage(QPointF(0, 0), m_image);
        }
    }

    void clear(const QColor &colour) override
    {
        // An image filled with an opaque colour stays opaque: painting on it and copying it onto
        // the widget need no blending.
        m_opaque = colour.alpha() == 0 && m_plot->backgroundIsOpaque();
        const QImage::Format format = m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        if (m_image.format() != format) {
            m_image = QImage(m_image.size(), format);
            m_image.setDevicePixelRatio(mDevicePixelRatio);
        }
        m_image.fill(m_opaque ? m_plot->mBackgroundBrush.color() : colour);
    }

protected:
    void reallocateBuffer() override
    {
        setInvalidated();
        const QImage::Format format = m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        if (!qFuzzyCompare(1.0, mDevicePixelRatio)) {
            m_image = QImage(mSize * mDevicePixelRatio, format);
            m_image.setDevicePixelRatio(mDevicePixelRatio);
        } else {
            m_image = QImage(mSize, format);
        }
    }

private:
    const HCustomPlot *m_plot;
    QImage m_image;
    bool m_opaque = false;
};

HCustomPlot::HCustomPlot(QWidget *parent, ModelGraphic *dataModel)
    : QCustomPlot(parent), m_dataModel(dataModel)
{
    // One paint buffer for all layers: the overlay layer has a buffer of its own only for a
    // selection rectangle, which these plots do not offer, and every further buffer is cleared
    // and composed over the whole plot on each replot.
    layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
#ifdef QCUSTOMPLOT_USE_OPENGL
    // QCustomPlot draws in software when OpenGL cannot be enabled. A library built without
    // OpenGL only says so on every plot.
    setOpenGl(true, multisampling);
#endif
    updateOpacity();
    // QCustomPlot makes its buffers when it has none, before it draws into them.
    connect(this, &QCustomPlot::beforeReplot, this, &HCustomPlot::provideBottomBuffer);
}

bool HCustomPlot::backgroundIsOpaque() const
{
    return mBackgroundBrush.style() == Qt::SolidPattern && mBackgroundBrush.color().alpha() == 255 &&
           mBackgroundPixmap.isNull();
}

void HCustomPlot::updateOpacity()
{
    // QCustomPlot fills the whole widget with its background brush before it draws its buffers.
    setAttribute(Qt::WA_OpaquePaintEvent, backgroundIsOpaque());
}

void HCustomPlot::provideBottomBuffer()
{
    if (mPaintBuffers.isEmpty() && !openGl())
        mPaintBuffers.append(QSharedPointer<QCPAbstractPaintBuffer>(
            new OpaqueBuffer(this, viewport().size(), mBufferDevicePixelRatio)));
}

void HCustomPlot::paintEvent(QPaintEvent *event)
{
    const auto *bottom = mPaintBuffers.isEmpty() ? nullptr : dynamic_cast<const OpaqueBuffer *>(mPaintBuffers.first().data());
    if (!bottom || !bottom->isOpaque() || !backgroundIsOpaque() || mViewport != rect()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    // The bottom buffer holds the background already.
    QCPPainter painter(this);
    if (!painter.isActive())
        return;
    for (const QSharedPointer<QCPAbstractPaintBuffer> &buffer : qAsConst(mPaintBuffers))
        buffer->draw(&painter);
}

HCustomPlot::~HCustomPlot() = default;

void HCustomPlot::setupAxes()
{
    QSharedPointer<QCPAxisTickerTime> timeTicker(new QCPAxisTickerTime);
    timeTicker->setTimeFormat(QStringLiteral("%h:%m:%s"));
    xAxis->setTicker(timeTicker);
    xAxis->setRange(0, 5000);
    yAxis->setRange(4, 20);
    yAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTickerTextPrint));
    yAxis->setNumberFormat(QStringLiteral("f"));
    axisRect(0)->setupFullAxesBox(false);
    // In the order the grids lie on their layer, which each keeps.
    QList<QCPAxis *> gridAxes;
    if (QCPLayer *gridLayer = layer(QStringLiteral("grid"))) {
        for (QCPLayerable *layerable : gridLayer->children()) {
            if (auto *grid = qobject_cast<QCPGrid *>(layerable))
                gridAxes.append(qobject_cast<QCPAxis *>(grid->parentLayerable()));
        }
    }
    for (QCPAxis *axis : qAsConst(gridAxes)) {
        if (axis)
            DotGrid::install(axis);
    }

    QFont legendFont = font();
    legendFont.setPointSize(legendPointSize);
    legend->setVisible(false);
    legend->setFont(legendFont);
    legend->setSelectedFont(legendFont);
    legend->setSelectableParts(QCPLegend::spItems);
}

void HCustomPlot::applyPalette(const QPalette &palette)
{
    setBackground(QBrush(palette.color(QPalette::Current, QPalette::Window), Qt::SolidPattern));
    updateOpacity();
    axisRect(0)->setBackground(QBrush(palette.color(QPalette::Current, QPalette::Base), Qt::SolidPattern));
    const QColor text = palette.color(QPalette::Current, QPalette::Text);
    const QPen pen(QBrush(text), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    for (QCPAxis *axis : {xAxis, yAxis, xAxis2, yAxis2}) {
        axis->setBasePen(pen);
        axis->setTickPen(pen);
        axis->setSubTickPen(pen);
    }
    xAxis->setTickLabelColor(text);
    yAxis->setTickLabelColor(text);
}

QCPGraph *HCustomPlot::addItemGraph(ModelGraphicItem *item, const GraphLineStyle &style)
{
    // Registers itself with the plot, as addGraph() does.
    auto *graph = new SampleGraph(xAxis, yAxis, item->samples(), m_dataModel);
    graph->setName(item->text());
    graph->setLineStyle(QCPGraph::LineStyle(style.lineStyle));
    graph->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ScatterShape(style.scatterShape), style.scatterSize));
    graph->setPen(style.pen);
    graph->setVisible(item->isChecked());
    return graph;
}

void HCustomPlot::rescaleAxis(QCPAxis *axis, bool margin)
{
    QCPRange range;
    bool haveRange = false;
    for (QCPAbstractPlottable *plottable : axis->plottables()) {
        if (!plottable->visible())
            continue;
        bool found = false;
        const QCPRange part = plottable->keyAxis() == axis ? plottable->getKeyRange(found, QCP::sdBoth)
                                                           : plottable->getValueRange(found, QCP::sdBoth);
        if (!found)
            continue;
        if (haveRange)
            range.expand(part);
        else
            range = part;
        haveRange = true;
    }
    if (!haveRange)
        return;
    const QCPRange current = axis->range();
    if (!QCPRange::validRange(range)) {
        // All samples equal (or a single one): keep the span, centred on them.
        const double centre = (range.lower + range.upper) / 2.0;
        range = QCPRange(centre - current.size() / 2.0, centre + current.size() / 2.0);
    }
    if (margin && range != current) {
        if (range.lower == range.upper) {
            range.lower -= 0.1;
            range.upper += 0.1;
        } else {
            const double m = qAbs(range.upper - range.lower) * 0.025;
            range.lower -= m;
            range.upper += m;
        }
    }
    axis->setRange(range);
}
