#include "hcustomplot.h"

#include "graphlinestyle.h"
#include "modelgraphicitem.h"
#include "qcpaxistickertextprint.h"
#include "samplegraph.h"

namespace {
[[maybe_unused]] constexpr int multisampling = 16;
constexpr int legendPointSize = 10;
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
