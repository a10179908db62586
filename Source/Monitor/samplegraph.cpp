#include "samplegraph.h"

#include "columnspanpainter.h"
#include "graphdatalock.h"
#include "graphsamplestore.h"
#include "modelgraphic.h"
#include "paintworkers.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Lines painted together are written band by band on the paint workers when the columns they
// touch hold at least this many pixels in all (a plot's full height, some thousand columns), or
// number this many in all: each column of a line is a write of its own, however short the plot (a
// monitor page's plot of four lines, a few pixels high, has some 5,000).
constexpr qint64 minSharedArea = 1000000;
constexpr qint64 minSharedColumns = 4000;
// QCustomPlot marks a crowded pixel column with about one scatter symbol per this many pixels
// of the column's value span.
constexpr double scatterSpacing = 4.0;
// Below this many samples per pixel a line's samples are copied rather than thinned: copying them
// costs less than finding each column's figures, and the painting draws the same from both.
constexpr double lineCrowding = 4.0;
// How long the thinning holds the graph model's mutex at a time: a port thread appending meanwhile
// waits for one step at most, however many samples the graph holds. A step counted in columns
// instead would hand the mutex over hundreds of times per redraw of many graphs, each handover a
// wait for a woken thread.
constexpr qint64 stepNanoseconds = 1000000;
// The clock is read once per this many columns.
constexpr int columnsPerClockRead = 16;
// A crowded line is thinned in pieces of at least this many pixel columns, side by side: the
// monitor page's plots hold a few lines each, fewer than the paint workers.
constexpr int minPieceColumns = 256;
constexpr int maxPieces = 8;
// A layer of at most this many lines to gather has each gathered as soon as it is thinned, while
// the mutex is held for the thinning, rather than in a run of its own: a monitor page's plot saves
// a wake of the workers. With more lines the gathering outweighs the wake, and lengthens the hold.
constexpr int maxLinesCompletedInRound = 4;

// The time a hold of the mutex has lasted, read now and then.
class StepClock
{
public:
    StepClock() { m_timer.start(); }
    bool spent(int columns) const
    {
        return columns % columnsPerClockRead == 0 && m_timer.nsecsElapsed() >= stepNanoseconds;
    }

private:
    QElapsedTimer m_timer;
};
// How many pixel columns ahead the walk of crowded samples asks for a column's end.
constexpr int prefetchColumns = 4;
// How many samples the walk of crowded samples steps from a column's guessed end before it asks
// columnEnd.
constexpr int maxSteps = 8;
// A pixel column of at least minKnownSamples samples is kept for the next redraw, whose column
// takes its extremes from it where they lie at most maxMovedSamples samples apart (and a quarter of
// its own), read one by one. A column of fewer costs little more to find, and a plot of a small
// buffer keeps none.
constexpr qint64 minKnownSamples = 64;
constexpr qint64 maxMovedSamples = 64;
// After refusals in a row, a walk tries a known column once in this many columns and one.
constexpr int maxBackoff = 15;

// The device pixel column of a key as SampleGraph::columnOf computes it on a linear key axis, with
// a product by the axis's scale in place of its division. The two differ in the last bits only:
// where the position lies farther than `margin` from a whole pixel the column is the same, nearer
// (or far off the plot) the caller asks columnOf. A redraw finds its columns' ends by these.
class QuickColumns
{
public:
    QuickColumns(double lower, double span, double width, double left, const QTransform &toDevice, bool plain)
        : m_lower(lower), m_scale(width / span), m_left(left), m_m11(plain ? 1.0 : toDevice.m11()),
          m_dx(plain ? 0.0 : toDevice.dx()), m_plain(plain)
    {
        // Each of the few operations rounds by half a unit of the last place; a margin of 64 such
        // units of the largest term allowed covers all with room to spare.
        constexpr double unit = 1.0 / 9007199254740992.0; // 2^-53
        m_margin = 64.0 * unit * ((farthest + std::fabs(m_left) + 1.0) * (m_m11 + 1.0) + std::fabs(m_dx) + 1.0);
        m_usable = std::isfinite(m_scale) && m_scale > 0 && std::isfinite(m_lower) && std::isfinite(m_left) &&
                   std::isfinite(m_m11) && m_m11 > 0 && std::isfinite(m_dx) && m_margin < 1e-3;
    }

    bool usable() const { return m_usable; }
    // The key's unrounded position on the device; NaN far off the plot.
    double position(double key) const
    {
        const double x = (key - m_lower) * m_scale;
        if (!(std::fabs(x) <= farthest))
            return qQNaN();
        return m_plain ? x + m_left : m_m11 * (x + m_left) + m_dx;
    }
    // The column of a position, when it is sure to be columnOf's.
    bool columnOf(double position, double *column) const
    {
        const double whole = std::floor(position);
        *column = whole;
        return position - whole >= m_margin && whole + 1.0 - position > m_margin;
    }

private:
    // Positions farther off than this many pixels are left to columnOf.
    static constexpr double farthest = 1048576.0;
    double m_lower;
    double m_scale;
    double m_left;
    double m_m11;
    double m_dx;
    double m_margin = 0.0;
    bool m_plain;
    bool m_usable = false;
};

// What the line's spans are bounded by: the painter's clip, if any.
QRectF clipOf(const QPainter *painter)
{
    return painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
}

// Asked of every point of a line: the standard tests are inlined, Qt's own are calls.
bool breaksLine(const QPointF &point)
{
    return std::isnan(point.y()) || std::isnan(point.x()) || std::isinf(point.y());
}
} // namespace

// Walks the samples [begin, end) one pixel column of the key axis at a time, grouped as
// QCPGraph's adaptive sampling groups them: a column begins at a sample, spans one pixel from the
// whole pixel at or before that sample, and holds every following sample whose key lies below
// its end. Each column costs a binary search, however many samples it holds.
class SampleGraph::Columns
{
public:
    // A walk that goes on where another stopped keeps its column width (`width`), to the last bit.
    Columns(const GraphSampleStore &store, const QCPAxis *axis, int begin, int end, double width = qQNaN())
        : m_store(store), m_axis(axis), m_end(end), m_first(begin)
    {
        m_reversedFactor = axis->pixelOrientation();
        m_reversedRound = m_reversedFactor == -1 ? 1 : 0;
        m_variableWidth = axis->scaleType() == QCPAxis::stLogarithmic;
        m_start = startOf(m_first);
        m_width = std::isnan(width) || m_variableWidth ? widthAt(m_start) : width;
        m_next = nextColumn();
    }

    int first() const { return m_first; }
    // One past the column's last sample.
    int next() const { return m_next; }
    double start() const { return m_start; }
    double width() const { return m_width; }
    bool isLast() const { return m_next >= m_end; }

    void advance()
    {
        m_first = m_next;
        m_start = startOf(m_first);
        if (m_variableWidth)
            m_width = widthAt(m_start);
        m_next = nextColumn();
    }

private:
    double startOf(int index) const
    {
        return m_axis->pixelToCoord(int(m_axis->coordToPixel(m_store.at(index).key) + m_reversedRound));
    }
    double widthAt(double key) const
    {
        return qAbs(key - m_axis->pixelToCoord(m_axis->coordToPixel(key) + 1.0 * m_reversedFactor));
    }
    int nextColumn() const { return qMin(m_store.lowerBound(m_start + m_width, m_first + 1), m_end); }

    const GraphSampleStore &m_store;
    const QCPAxis *m_axis;
    int m_end;
    int m_first;
    int m_next = 0;
    int m_reversedFactor = 1;
    int m_reversedRound = 0;
    bool m_variableWidth = false;
    double m_start = 0.0;
    double m_width = 0.0;
};

quint64 SampleGraph::s_preparedToken = 0;

SampleGraph::SampleGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QSharedPointer<GraphSampleStore> store,
                         ModelGraphic *model)
    : QCPGraph(keyAxis, valueAxis), m_store(std::move(store)), m_model(model)
{
}

QCPRange SampleGraph::getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const
{
    GraphDataLock lock(m_model.data());
    QCPRange range;
    foundRange = false;
    if (!m_store)
        return range;
    if (inSignDomain == QCP::sdBoth) {
        foundRange = m_store->keyRangeOfValues(range.lower, range.upper);
        return range;
    }
    // A logarithmic axis: only keys of one sign count.
    bool haveLower = false;
    bool haveUpper = false;
    for (auto it = m_store->constBegin(); it != m_store->constEnd(); ++it) {
        if (qIsNaN(it->value) || (inSignDomain == QCP::sdPositive ? it->key <= 0 : it->key >= 0))
            continue;
        if (!haveLower || it->key < range.lower)
            range.lower = it->key;
        if (!haveUpper || it->key > range.upper)
            range.upper = it->key;
        haveLower = haveUpper = true;
    }
    foundRange = haveLower && haveUpper;
    return range;
}

QCPRange SampleGraph::getValueRange(bool &foundRange, QCP::SignDomain inSignDomain, const QCPRange &inKeyRange) const
{
    GraphDataLock lock(m_model.data());
    QCPRange range;
    foundRange = false;
    if (!m_store || m_store->isEmpty())
        return range;
    if (inSignDomain == QCP::sdBoth && inKeyRange == QCPRange()) {
        const GraphSampleStore::Summary summary = m_store->summary();
        foundRange = summary.hasValue();
        if (foundRange)
            range = QCPRange(summary.min, summary.max);
        return range;
    }
    // Parts of the store, or one sign of a logarithmic axis: QCustomPlot's own walk.
    bool haveLower = false;
    bool haveUpper = false;
    for (auto it = m_store->constBegin(); it != m_store->constEnd(); ++it) {
        const double value = it->value;
        if (qIsNaN(value) || (inSignDomain == QCP::sdPositive && value <= 0) ||
            (inSignDomain == QCP::sdNegative && value >= 0))
            continue;
        if (inKeyRange != QCPRange() && (it->key < inKeyRange.lower || it->key > inKeyRange.upper))
            continue;
        if (!haveLower || value < range.lower)
            range.lower = value;
        if (!haveUpper || value > range.upper)
            range.upper = value;
        haveLower = haveUpper = true;
    }
    foundRange = haveLower && haveUpper;
    return range;
}

bool SampleGraph::plainLine() const
{
    // A plain line on linear axes, nothing selected, filled or marked: QCPGraph::draw would only
    // map the points and draw the line, the mapping a call to each axis per coordinate.
    return mKeyAxis && mValueAxis && mLineStyle == lsLine && mScatterStyle.isNone() && mBrush.style() == Qt::NoBrush &&
           selection().isEmpty() && mKeyAxis->orientation() == Qt::Horizontal &&
           mValueAxis->orientation() == Qt::Vertical && mKeyAxis->scaleType() == QCPAxis::stLinear &&
           mValueAxis->scaleType() == QCPAxis::stLinear && !mKeyAxis->rangeReversed() &&
           !mValueAxis->rangeReversed() && mKeyAxis->axisRect() && mValueAxis->axisRect();
}

SampleGraph::Mapping SampleGraph::mapping() const
{
    const QCPRange keys = mKeyAxis->range();
    const QCPRange values = mValueAxis->range();
    const QRect keyRect = mKeyAxis->axisRect()->rect();
    const QRect valueRect = mValueAxis->axisRect()->rect();
    return Mapping{keys.lower,        keys.size(),           values.lower,
                   values.size(),     double(keyRect.width()), double(keyRect.left()),
                   double(valueRect.height()), double(valueRect.bottom())};
}

bool SampleGraph::Mapping::operator==(const Mapping &other) const
{
    return keyLower == other.keyLower && keySpan == other.keySpan && valueLower == other.valueLower &&
           valueSpan == other.valueSpan && keyWidth == other.keyWidth && keyLeft == other.keyLeft &&
           valueHeight == other.valueHeight && valueBottom == other.valueBottom;
}

void SampleGraph::draw(QCPPainter *painter)
{
    if (firstOnLayer())
        prepareLayer(painter);
    Prepared prepared;
    std::swap(prepared, m_prepared);
    const QTransform toDevice = ColumnSpanPainter::deviceTransform(painter);
    // Prepared in this layer's drawing for this device, the screen data is taken.
    if (prepared.token != s_preparedToken || prepared.toDevice != toDevice) {
        prepared = Prepared();
        takeScreenData(toDevice);
    }
    if (!plainLine()) {
        paintPending();
        QCPGraph::draw(painter);
    } else if (mKeyAxis->range().size() > 0 && !m_lines.isEmpty()) {
        painter->setPen(mPen);
        painter->setBrush(Qt::NoBrush);
        const QPen pen = painter->pen();
        const Mapping axes = mapping();
        std::unique_ptr<ColumnSpanPainter> spans;
        if (prepared.spans && prepared.mapping == axes && paintsBySpans(painter, pen) &&
            pen.style() != Qt::NoPen && pen.color().alpha() != 0) {
            applyDefaultAntialiasingHint(painter);
            // What the line was gathered for is what this painter has (else it is gathered anew).
            const ColumnSpanPainter now(painter, pen.widthF(), clipOf(painter), ColumnSpanPainter::SettingsOnly{});
            if (now.sameAs(*prepared.spans))
                spans = std::move(prepared.spans);
        }
        if (!spans) {
            paintPending();
            mapPoints(axes, m_lines, &m_points);
            drawLinePlot(painter, m_points);
        } else if (spans->directImage() && deferPainting(painter, std::move(spans))) {
            // Painted with the lines that follow it.
        } else {
            paintPending();
            spans->paint();
        }
        if (spans)
            m_spareSpans = std::move(spans);
    }
    if (prepared.spans)
        m_spareSpans = std::move(prepared.spans);
    // The next thing drawn on this painter: another line joins these, anything else (an item, a
    // grid, a graph of another kind) paints over what they paint.
    if (!nextOnLayerJoins(this))
        paintPending();
}

void SampleGraph::prepareLayer(QCPPainter *painter)
{
    // The layer draws each child with the clip of its axis rect and its own antialiasing, as here;
    // should it not, each line finds so when it is drawn, and gathers itself.
    ++s_preparedToken;
    std::vector<SampleGraph *> graphs;
    std::vector<ScreenData> data;
    const QList<QCPLayerable *> children = layer()->children();
    for (int i = children.indexOf(this); i >= 0 && i < children.size(); ++i) {
        auto *graph = dynamic_cast<SampleGraph *>(children.at(i));
        if (graph && graph->realVisibility())
            graphs.push_back(graph);
    }
    data.resize(graphs.size());
    std::vector<int> thinned;
    for (size_t i = 0; i < graphs.size(); ++i) {
        SampleGraph *graph = graphs[i];
        graph->m_prepared = Prepared();
        painter->save();
        // The layer sets each child's clip before its antialiasing, whose half-pixel shift moves
        // what follows: this graph's shift is undone first.
        painter->setAntialiasing(false);
        painter->setClipRect(graph->clipRect().translated(0, -1));
        graph->applyDefaultAntialiasingHint(painter);
        graph->prepare(painter, &data[i]);
        painter->restore();
        // Crowded lines of this model's store are thinned together below; any other kind as
        // takeScreenData thins it.
        ScreenData &taken = data[i];
        if (taken.begin < taken.end && taken.thinning == 1 && graph->m_model == m_model) {
            thinned.push_back(int(i));
        } else {
            graph->thinScreenData(&taken);
        }
    }
    // The lines are thinned side by side, each in pieces that begin where a pixel column does, in
    // rounds that hold the model's mutex as long as one graph's step would: the workers read the
    // stores under this thread's hold, and none of them takes the mutex. A line's first piece
    // writes its points, the others theirs, into vectors the graph keeps between redraws: made
    // anew, each would grow by reallocations on a worker, hundreds of them a redraw.
    struct Piece
    {
        size_t graph;
        // The piece's place in its line: 0 writes the line's points.
        int part;
        PixelWalk walk;
        QVector<QCPGraphData> lines;
        QVector<GraphSampleStore::Run> runs;
        // The piece's pixel columns for the line's next redraw.
        std::vector<GraphSampleStore::KnownExtremes> columns;
        ColumnMemory memory;
    };
    std::vector<Piece> pieces;
    std::vector<size_t> walking;
    // A line is completed (the later pieces' points appended to the first's, its points mapped and
    // its spans gathered) after its thinning, with the mutex free. A layer of a few lines, such as a
    // monitor page's plot, has them completed in the thinning's run instead, as soon as each is
    // thinned: by the share that ends its last piece, or as a share of the first round for a line
    // not thinned here. A wake of the workers costs about as much as such a plot's thinning; the
    // completing reads no store, and a few lines' of it add a few tenths of a millisecond to the
    // hold.
    std::vector<size_t> firstPiece(graphs.size(), 0);
    std::vector<size_t> endPiece(graphs.size(), 0);
    std::unique_ptr<std::atomic<int>[]> piecesLeft(new std::atomic<int>[graphs.size()]);
    // Lines still to complete: each written by the share that completes it alone.
    std::vector<char> incomplete(graphs.size(), 0);
    auto complete = [&](size_t index) {
        QVector<QCPGraphData> &lines = data[index].lines;
        for (size_t p = firstPiece[index]; p < endPiece[index]; ++p) {
            if (pieces[p].part > 0)
                lines.append(pieces[p].lines);
        }
        SampleGraph *graph = graphs[index];
        if (graph->m_prepared.spans && !lines.isEmpty()) {
            mapPoints(graph->m_prepared.mapping, lines, &graph->m_points);
            gatherLine(graph->m_points, capReachOf(graph->mPen), graph->m_prepared.spans.get());
        }
        incomplete[index] = 0;
    };
    std::vector<size_t> alone;
    for (size_t i = 0, t = 0; i < graphs.size(); ++i) {
        piecesLeft[i].store(0, std::memory_order_relaxed);
        if (t < thinned.size() && size_t(thinned[t]) == i) {
            ++t;
            incomplete[i] = 1;
        } else if (graphs[i]->m_prepared.spans && !data[i].lines.isEmpty()) {
            alone.push_back(i);
            incomplete[i] = 1;
        }
    }
    const bool inRound = thinned.size() + alone.size() <= size_t(maxLinesCompletedInRound);
    auto step = [&](const StepClock &round, int share) {
        if (size_t(share) >= walking.size()) {
            complete(alone[size_t(share) - walking.size()]);
            return;
        }
        Piece &piece = pieces[walking[size_t(share)]];
        SampleGraph *graph = graphs[piece.graph];
        piece.memory.found = &piece.columns;
        graph->walkPixelStep(&piece.walk, round,
                             ThinnedColumns{*graph->m_store, &piece.runs,
                                            piece.part == 0 ? &data[piece.graph].lines : &piece.lines, &piece.memory});
        // The last piece done sees every other piece's points.
        if (inRound && piece.walk.done && piecesLeft[piece.graph].fetch_sub(1, std::memory_order_acq_rel) == 1)
            complete(piece.graph);
    };
    for (bool cut = false; !thinned.empty() && (!cut || !walking.empty()); cut = true) {
        GraphDataLock lock(m_model.data());
        if (!cut) {
            for (int index : thinned) {
                const std::vector<qint64> cuts =
                    graphs[size_t(index)]->pixelWalkCuts(data[size_t(index)].begin, data[size_t(index)].end);
                firstPiece[size_t(index)] = pieces.size();
                SampleGraph *graph = graphs[size_t(index)];
                std::vector<QVector<QCPGraphData>> &kept = graph->m_pieceLines;
                if (kept.size() + 2 < cuts.size())
                    kept.resize(cuts.size() - 2);
                std::vector<std::vector<GraphSampleStore::KnownExtremes>> &keptColumns = graph->m_pieceColumns;
                if (keptColumns.size() + 1 < cuts.size())
                    keptColumns.resize(cuts.size() - 1);
                for (size_t c = 0; c + 1 < cuts.size(); ++c) {
                    walking.push_back(pieces.size());
                    pieces.push_back(Piece{size_t(index), int(c), PixelWalk{cuts[c], cuts[c + 1]}, {}, {}, {}, {}});
                    Piece &piece = pieces.back();
                    if (c > 0) {
                        piece.lines.swap(kept[c - 1]);
                        piece.lines.resize(0);
                    }
                    piece.columns.swap(keptColumns[c]);
                    piece.columns.clear();
                    piece.memory.known = &graph->m_knownColumns;
                    piece.memory.reorders = graph->m_store->reorders();
                }
                endPiece[size_t(index)] = pieces.size();
                piecesLeft[size_t(index)].store(int(cuts.size() - 1), std::memory_order_relaxed);
            }
        }
        const StepClock round;
        const size_t shares = walking.size() + (inRound && !cut ? alone.size() : 0);
        PaintWorkers::run(int(shares), [&](int share) { step(round, share); });
        walking.erase(std::remove_if(walking.begin(), walking.end(),
                                     [&pieces](size_t piece) { return pieces[piece].walk.done; }),
                      walking.end());
    }
    // The columns found become the known ones, where the store's numbers held throughout (the
    // pieces were cut under one hold: they began with the same numbers); the pieces' vectors go
    // back to be filled next time. The first piece's columns are taken whole, not copied: the known
    // ones' room goes back in their place.
    for (int index : thinned) {
        SampleGraph *graph = graphs[size_t(index)];
        const size_t first = firstPiece[size_t(index)];
        const size_t end = endPiece[size_t(index)];
        KnownColumns &known = graph->m_knownColumns;
        known.columns.clear();
        bool valid = true;
        for (size_t p = first; p < end; ++p)
            valid = valid && pieces[p].memory.foundValid;
        for (size_t p = first; valid && p < end; ++p) {
            if (p == first)
                known.columns.swap(pieces[p].columns);
            else
                known.columns.insert(known.columns.end(), pieces[p].columns.begin(), pieces[p].columns.end());
            known.reorders = pieces[p].memory.reorders;
        }
        for (size_t p = first; p < end; ++p)
            graph->m_pieceColumns[p - first].swap(pieces[p].columns);
    }
    std::vector<size_t> rest;
    for (size_t i = 0; i < graphs.size(); ++i) {
        if (incomplete[i])
            rest.push_back(i);
    }
    PaintWorkers::run(int(rest.size()), [&](int share) { complete(rest[size_t(share)]); });
    for (Piece &piece : pieces) {
        if (piece.part > 0)
            graphs[piece.graph]->m_pieceLines[size_t(piece.part - 1)].swap(piece.lines);
    }
    for (size_t i = 0; i < graphs.size(); ++i)
        graphs[i]->finishScreenData(&data[i]);
}

void SampleGraph::prepare(QCPPainter *painter, ScreenData *data)
{
    Prepared &prepared = m_prepared;
    prepared.token = s_preparedToken;
    prepared.toDevice = ColumnSpanPainter::deviceTransform(painter);
    startScreenData(prepared.toDevice, data);
    if (!plainLine() || !(mKeyAxis->range().size() > 0))
        return;
    painter->setPen(mPen);
    const QPen pen = painter->pen();
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0 || !paintsBySpans(painter, pen))
        return;
    prepared.mapping = mapping();
    if (m_spareSpans) {
        m_spareSpans->reset(painter, pen.widthF(), clipOf(painter));
        prepared.spans = std::move(m_spareSpans);
    } else {
        prepared.spans = std::make_unique<ColumnSpanPainter>(painter, pen.widthF(), clipOf(painter));
    }
}

bool SampleGraph::firstOnLayer() const
{
    const QCPLayer *onLayer = layer();
    if (!onLayer)
        return false;
    for (QCPLayerable *child : onLayer->children()) {
        if (child == this)
            return true;
        if (child->realVisibility() && dynamic_cast<const SampleGraph *>(child))
            return false;
    }
    return false;
}

void SampleGraph::mapPoints(const Mapping &mapping, const QVector<QCPGraphData> &lines, QVector<QPointF> *points)
{
    points->resize(lines.size());
    QPointF *out = points->data();
    // QCPAxis::coordToPixel's operations in its order: the same bits.
#ifdef __SSE2__
    // Key and value side by side: one division for both, the same bits as two.
    static_assert(sizeof(QCPGraphData) == 2 * sizeof(double) && sizeof(QPointF) == 2 * sizeof(double),
                  "a point is its two coordinates");
    const __m128d lowers = _mm_set_pd(mapping.valueLower, mapping.keyLower);
    const __m128d spans = _mm_set_pd(mapping.valueSpan, mapping.keySpan);
    const __m128d sizes = _mm_set_pd(mapping.valueHeight, mapping.keyWidth);
    const __m128d left = _mm_set_sd(mapping.keyLeft);
    const __m128d bottom = _mm_set_sd(mapping.valueBottom);
    const double *in = reinterpret_cast<const double *>(lines.constData());
    double *const mapped = reinterpret_cast<double *>(out);
    for (int i = 0, count = lines.size(); i < count; ++i) {
        const __m128d shares = _mm_mul_pd(_mm_div_pd(_mm_sub_pd(_mm_loadu_pd(in + 2 * i), lowers), spans), sizes);
        const __m128d x = _mm_add_sd(shares, left);
        const __m128d y = _mm_sub_sd(bottom, _mm_unpackhi_pd(shares, shares));
        _mm_storeu_pd(mapped + 2 * i, _mm_unpacklo_pd(x, y));
    }
#else
    for (const QCPGraphData &point : lines) {
        *out++ = QPointF((point.key - mapping.keyLower) / mapping.keySpan * mapping.keyWidth + mapping.keyLeft,
                         mapping.valueBottom -
                             (point.value - mapping.valueLower) / mapping.valueSpan * mapping.valueHeight);
    }
#endif
}

void SampleGraph::takeScreenData(const QTransform &toDevice)
{
    ScreenData data;
    startScreenData(toDevice, &data);
    thinScreenData(&data);
    finishScreenData(&data);
}

void SampleGraph::thinScreenData(ScreenData *data)
{
    // Crowded samples are thinned a step of pixel columns at a time, the samples followed by their
    // numbers while the mutex is free.
    if (data->begin < data->end) {
        if (data->thinning & 1)
            thinLine(data->begin, data->end, &data->lines);
        if (data->thinning & 2)
            thinScatters(data->begin, data->end, &m_scatters);
    }
    data->begin = data->end;
}

void SampleGraph::startScreenData(const QTransform &toDevice, ScreenData *data)
{
    // The last picture's points lend their memory to this one when nothing else holds them: a
    // vector of a few thousand points made anew each redraw comes as fresh pages from the system.
    QVector<QCPGraphData> &lines = data->lines;
    qint64 &begin = data->begin;
    qint64 &end = data->end;
    int &thinning = data->thinning;
    mDataContainer->set(QVector<QCPGraphData>(), true);
    if (mLineStyle != lsNone && !m_lines.isSharedWith(m_scatters)) {
        lines.swap(m_lines);
        lines.resize(0);
    }
    m_lines = QVector<QCPGraphData>();
    m_scatters.clear();
    m_toDevice = toDevice;
    m_plainDevice = toDevice.type() == QTransform::TxNone;
    m_linearKeys = false;
    if (mKeyAxis && mKeyAxis->axisRect() && mKeyAxis->orientation() == Qt::Horizontal &&
        mKeyAxis->scaleType() == QCPAxis::stLinear && !mKeyAxis->rangeReversed()) {
        const QCPRange keys = mKeyAxis->range();
        const QRect rect = mKeyAxis->axisRect()->rect();
        m_keyLower = keys.lower;
        m_keySpan = keys.size();
        m_keyWidth = double(rect.width());
        m_keyLeft = double(rect.left());
        m_linearKeys = true;
    }
    {
        GraphDataLock lock(m_model.data());
        if (m_store && !m_store->isEmpty() && mKeyAxis && mValueAxis) {
            // QCPGraph's visible bounds: the samples in the key range and one beyond either end.
            const QCPRange keys = mKeyAxis->range();
            const int first = m_store->findBegin(keys.lower);
            const int last = m_store->findEnd(keys.upper);
            // Where there are few samples per pixel, every one is drawn: few enough to copy at
            // once, and the line's painting groups them by column itself.
            const bool thinLines = mLineStyle != lsNone && crowded(first, last, lineCrowding);
            const bool thinMarks = !mScatterStyle.isNone() && crowded(first, last, 2.0);
            if (mLineStyle != lsNone && !thinLines)
                copySamples(first, last, &lines);
            if (!mScatterStyle.isNone() && !thinMarks)
                copySamples(first, last, &m_scatters);
            if (thinLines || thinMarks) {
                begin = m_store->firstNumber() + first;
                end = m_store->firstNumber() + last;
                thinning = (thinLines ? 1 : 0) | (thinMarks ? 2 : 0);
            }
        }
    }
}

void SampleGraph::finishScreenData(ScreenData *data)
{
    m_lines = mLineStyle != lsNone ? data->lines : m_scatters;
    mDataContainer->set(m_lines, true);
}

double SampleGraph::columnOf(double key) const
{
    // The same operations in the same order as the axis's: the same bits.
    const double x = m_linearKeys ? (key - m_keyLower) / m_keySpan * m_keyWidth + m_keyLeft
                                  : mKeyAxis->coordToPixel(key);
    return std::floor(m_plainDevice ? x : m_toDevice.m11() * x + m_toDevice.dx());
}

int SampleGraph::columnEnd(int from, int to, double column, int guess, double *nextColumn) const
{
    const GraphSampleStore &store = *m_store;
    // Columns follow the keys in order, so the column ends where a sample in it is followed by one
    // out of it. The count of the column before is tried first, and one more or one less: the
    // polls' pace changes slowly, and each try costs two samples' columns.
    auto inColumn = [&](int index) { return columnOf(store.at(index).key) == column; };
    if (guess >= 0) {
        const int tried = qMin(from + 1 + guess, to);
        const double at = tried < to ? columnOf(store.at(tried).key) : qQNaN();
        if (tried == to || at != column) {
            if (tried == from + 1 || inColumn(tried - 1)) {
                *nextColumn = at;
                return tried;
            }
            if (tried - 1 == from + 1 || inColumn(tried - 2)) {
                *nextColumn = columnOf(store.at(tried - 1).key);
                return tried - 1;
            }
        } else if (tried + 1 == to) {
            *nextColumn = qQNaN();
            return to;
        } else {
            const double after = columnOf(store.at(tried + 1).key);
            if (after != column) {
                *nextColumn = after;
                return tried + 1;
            }
        }
    }
    // The key at the column's far edge, found through the axis; rounding is mended below by the
    // columns of the samples themselves.
    const bool rising = mKeyAxis->pixelOrientation() * m_toDevice.m11() > 0;
    const double edge = ((rising ? column + 1.0 : column) - m_toDevice.dx()) / m_toDevice.m11();
    int next = qBound(from + 1, store.lowerBound(mKeyAxis->pixelToCoord(edge), from + 1, guess), to);
    while (next > from + 1 && !inColumn(next - 1))
        --next;
    *nextColumn = qQNaN();
    while (next < to) {
        const double at = columnOf(store.at(next).key);
        if (at != column) {
            *nextColumn = at;
            break;
        }
        ++next;
    }
    return next;
}

std::vector<qint64> SampleGraph::pixelWalkCuts(qint64 begin, qint64 end) const
{
    std::vector<qint64> cuts{begin};
    const GraphSampleStore &store = *m_store;
    const qint64 base = store.firstNumber();
    const int from = int(qBound<qint64>(0, begin - base, store.size()));
    const int to = int(qBound<qint64>(0, end - base, store.size()));
    if (to - from > 1) {
        const double first = columnOf(store.at(from).key);
        const double last = columnOf(store.at(to - 1).key);
        const double columns = std::isfinite(first) && std::isfinite(last) ? qAbs(last - first) + 1.0 : 1.0;
        const int count = int(qBound(1.0, std::floor(columns / minPieceColumns), double(maxPieces)));
        for (int piece = 1; piece < count; ++piece) {
            // The piece's nominal start (before `to`: piece < count) moves on to the first sample of
            // the next column.
            const int at = from + int(qint64(to - from) * piece / count);
            if (at <= from || base + at < cuts.back())
                continue;
            double next = qQNaN();
            const int cut = columnEnd(at, to, columnOf(store.at(at).key), -1, &next);
            if (cut >= to)
                break;
            cuts.push_back(base + cut);
        }
    }
    cuts.push_back(end);
    return cuts;
}

template <typename Visit> void SampleGraph::walkPixelColumns(qint64 begin, qint64 end, Visit visit) const
{
    PixelWalk walk{begin, end};
    while (!walk.done) {
        GraphDataLock lock(m_model.data());
        walkPixelStep(&walk, StepClock(), visit);
    }
}

template <typename Visit, typename Clock>
void SampleGraph::walkPixelStep(PixelWalk *walk, const Clock &clock, Visit visit) const
{
    // Keys come at a steady pace: the end of the next column is guessed from the pace, one column's
    // samples on from the last guess, and proven by the quick columns of the two samples around it.
    // The guesses then follow each other without waiting for the samples read. Where the quick
    // columns cannot tell (a change of pace, a sample on a pixel's edge) columnEnd looks.
    const QuickColumns quick(m_keyLower, m_keySpan, m_keyWidth, m_keyLeft, m_toDevice, m_plainDevice);
    const bool estimate = m_linearKeys && quick.usable();
    int &guess = walk->guess;
    double &perPixel = walk->perPixel;
    // Samples trimmed meanwhile are gone from the picture; those appended come next time.
    const GraphSampleStore &store = *m_store;
    const qint64 base = store.firstNumber();
    int from = int(qBound<qint64>(0, walk->next - base, store.size()));
    const int to = int(qBound<qint64>(0, walk->end - base, store.size()));
    // The column of the walk's next sample, found with the end of the column before.
    double column = from < to ? columnOf(store.at(from).key) : 0.0;
    // The fractional index where the pace puts the column's end; NaN: none.
    double guessedEnd = qQNaN();
    auto anchor = [&](int index, double indexColumn, double position) {
        guessedEnd = index + (indexColumn + 1.0 - position) * perPixel;
    };
    if (estimate && from < to) {
        const double position = quick.position(store.at(from).key);
        if (perPixel == 0.0 && to - from > 1) {
            const double span = quick.position(store.at(to - 1).key) - position;
            if (span > 0)
                perPixel = double(to - 1 - from) / span;
        }
        anchor(from, column, position);
    }
    for (int step = 1; from < to; ++step) {
        double nextColumn = qQNaN();
        int after = -1;
        bool inside = false;
        if (guessedEnd >= from && guessedEnd < double(to)) {
            const int paced = qMax(from + 1, int(guessedEnd) + (double(int(guessedEnd)) < guessedEnd ? 1 : 0));
            double before = column;
            inside = paced - 1 == from ||
                     (quick.columnOf(quick.position(store.at(paced - 1).key), &before) && before == column);
            double pacedPosition = qQNaN();
            double pacedColumn = 0.0;
            if (inside && paced < to)
                pacedPosition = quick.position(store.at(paced).key);
            if (inside && paced == to) {
                after = to;
            } else if (inside && quick.columnOf(pacedPosition, &pacedColumn) && pacedColumn == column + 1.0) {
                after = paced;
                nextColumn = pacedColumn;
                guessedEnd += perPixel;
            }
        }
        if (after < 0 && guessedEnd >= from && guessedEnd < double(to)) {
            // Where a key came early or late the guess is a sample or two off: it moves back
            // while the sample before it lies past the column, on while it lies in the column.
            int tried = qMax(from + 1, int(guessedEnd) + (double(int(guessedEnd)) < guessedEnd ? 1 : 0));
            int steps = 0;
            bool sure = true;
            double at = 0.0;
            // The sample before the guess was found in the column just now, or not.
            while (!inside && tried - 1 > from) {
                if (!quick.columnOf(quick.position(store.at(tried - 1).key), &at) || ++steps > maxSteps) {
                    sure = false;
                    break;
                }
                if (at == column)
                    break;
                --tried;
            }
            double position = qQNaN();
            at = qQNaN();
            while (sure && tried < to) {
                position = quick.position(store.at(tried).key);
                double atTried = 0.0;
                if (!quick.columnOf(position, &atTried) || ++steps > maxSteps) {
                    sure = false;
                    break;
                }
                if (atTried != column) {
                    at = atTried;
                    break;
                }
                ++tried;
            }
            if (sure) {
                after = tried;
                nextColumn = at;
                if (tried < to)
                    anchor(tried, at, position);
            }
        }
        if (after < 0) {
            // A column holds about as many samples as the one before it: the polls' pace
            // changes slowly.
            after = columnEnd(from, to, column, guess, &nextColumn);
            if (estimate && after < to) {
                const double position = quick.position(store.at(after).key);
                const double last = quick.position(store.at(from).key);
                if (position > last)
                    perPixel = double(after - from) / (position - last);
                anchor(after, nextColumn, position);
            }
        }
        guess = after - from - 1;
        // The samples around the end of a column a few ahead, read from memory while these
        // are walked: the columns of a million samples lie far apart, and each would wait for
        // its end and for the samples its extremes take one by one there.
        const int prefetch = after + prefetchColumns * (guess + 1);
        if (guess > 16 && prefetch < to)
            visit.prefetch(prefetch);
        visit(from, after);
        from = after;
        column = nextColumn;
        if (clock.spent(step))
            break;
    }
    walk->done = from >= to;
    walk->next = base + from;
}

template <typename Visit> void SampleGraph::walkColumns(qint64 begin, qint64 end, Visit visit) const
{
    qint64 next = begin;
    double width = qQNaN();
    for (;;) {
        GraphDataLock lock(m_model.data());
        // Samples trimmed meanwhile are gone from the picture; those appended come next time.
        const qint64 base = m_store->firstNumber();
        const int from = int(qBound<qint64>(0, next - base, m_store->size()));
        const int to = int(qBound<qint64>(0, end - base, m_store->size()));
        if (from >= to)
            return;
        Columns column(*m_store, mKeyAxis.data(), from, to, width);
        const StepClock clock;
        for (int step = 1;; ++step) {
            visit(column);
            if (column.isLast())
                return;
            if (clock.spent(step))
                break;
            column.advance();
        }
        next = base + column.next();
        width = column.width();
    }
}

bool SampleGraph::crowded(int begin, int end, double perPixel) const
{
    if (!mAdaptiveSampling || begin >= end)
        return false;
    const double span = qAbs(mKeyAxis->coordToPixel(m_store->at(begin).key) -
                             mKeyAxis->coordToPixel(m_store->at(end - 1).key));
    int maxCount = std::numeric_limits<int>::max();
    if (perPixel * span + 2 < double(std::numeric_limits<int>::max()))
        maxCount = int(perPixel * span + 2);
    return end - begin >= maxCount;
}

void SampleGraph::copySamples(int begin, int end, QVector<QCPGraphData> *out) const
{
    out->reserve(end - begin);
    for (int i = begin; i < end; ++i)
        out->append(m_store->at(i));
}

// Each pixel column gives its first and its last finite sample and its smallest and largest
// finite value where those two samples do not hold it (at the key halfway between them: only the
// column matters), led by a sample that breaks the line when the column begins with one and
// closed by one when it ends with one. That is all the painting of the line uses of a column
// (drawLinePlot), so the picture is the one of every sample.
void SampleGraph::ThinnedColumns::operator()(int first, int next) const
{
    QVector<GraphSampleStore::Run> &runs = *scratch;
    GraphSampleStore::Summary summary;
    if (memory)
        memory->extremes(store, first, next, &summary.min, &summary.max);
    else
        store.extremes(first, next, &summary.min, &summary.max);
    int from = first;
    int to = next;
    if (!std::isfinite(store.at(first).value) || !std::isfinite(store.at(next - 1).value) ||
        !std::isfinite(summary.min) || !std::isfinite(summary.max)) {
        // Breaks at the column's ends, or infinite values: the finite runs tell where the
        // finite samples lie and what they hold.
        store.finiteRuns(first, next, &runs);
        if (runs.isEmpty()) {
            out->append(store.at(first));
            return;
        }
        from = runs.constFirst().begin;
        to = runs.constLast().end;
        summary = GraphSampleStore::Summary();
        for (const GraphSampleStore::Run &run : qAsConst(runs))
            summary.add(run.summary);
    }
    if (from > first)
        out->append(store.at(first));
    if (to - from <= 4) {
        for (int i = from; i < to; ++i)
            out->append(store.at(i));
    } else {
        const QCPGraphData &firstSample = store.at(from);
        const QCPGraphData &lastSample = store.at(to - 1);
        const double middle = firstSample.key + (lastSample.key - firstSample.key) / 2.0;
        out->append(firstSample);
        // An extreme that the first or the last sample already holds needs no point of its own.
        if (summary.min < qMin(firstSample.value, lastSample.value))
            out->append(QCPGraphData(middle, summary.min));
        if (summary.max > qMax(firstSample.value, lastSample.value))
            out->append(QCPGraphData(middle, summary.max));
        out->append(lastSample);
    }
    if (to < next)
        out->append(store.at(to));
}

void SampleGraph::ThinnedColumns::prefetch(int index) const
{
    // A column taken from a known one reads the samples around its ends, which the walk reads
    // anyway; one found in the store reads its blocks' summaries too.
    if (memory && memory->reused)
        store.prefetchAround(index, false);
    else
        store.prefetchAround(index);
}

void SampleGraph::ColumnMemory::extremes(const GraphSampleStore &store, int first, int next, double *min, double *max)
{
    const qint64 begin = store.firstNumber() + first;
    const qint64 end = store.firstNumber() + next;
    reused = false;
    if (end - begin < minKnownSamples) {
        store.extremes(first, next, min, max);
        return;
    }
    // Where moving costs more than a few blocks' summaries the store finds them anew.
    const qint64 most = qMin<qint64>(maxMovedSamples, (end - begin) / 4);
    if (skip > 0) {
        --skip;
    } else if (known && known->reorders == store.reorders()) {
        const std::vector<GraphSampleStore::KnownExtremes> &columns = known->columns;
        auto endsAfter = [](const GraphSampleStore::KnownExtremes &column, qint64 number) {
            return column.end <= number;
        };
        if (place > columns.size())
            place = size_t(std::lower_bound(columns.begin(), columns.end(), begin, endsAfter) - columns.begin());
        while (place < columns.size() && columns[place].end <= begin)
            ++place;
        // The column this one begins in, or the next: whichever lies nearer.
        const GraphSampleStore::KnownExtremes *nearest = nullptr;
        qint64 cost = most + 1;
        for (size_t at = place; at < columns.size() && at < place + 2; ++at) {
            const qint64 moved = qAbs(columns[at].begin - begin) + qAbs(columns[at].end - end);
            if (moved < cost) {
                cost = moved;
                nearest = &columns[at];
            }
        }
        reused = nearest && store.extremesFrom(*nearest, first, next, min, max);
        if (reused) {
            backoff = 0;
        } else if (nearest) {
            backoff = qMin(2 * backoff + 1, maxBackoff);
            skip = backoff;
        }
    }
    if (!reused)
        store.extremes(first, next, min, max);
    if (found) {
        foundValid = foundValid && store.reorders() == reorders;
        found->push_back(GraphSampleStore::KnownExtremes{begin, end, *min, *max});
    }
}

void SampleGraph::thinLine(qint64 begin, qint64 end, QVector<QCPGraphData> *out) const
{
    QVector<GraphSampleStore::Run> runs;
    walkPixelColumns(begin, end, ThinnedColumns{*m_store, &runs, out});
}

// Where samples crowd, each pixel column keeps its smallest and largest value and an even share
// of its samples, about one per few pixels of the column's height, as QCustomPlot thins
// scatters; every mark is a real sample. Marks outside the value range are left out.
void SampleGraph::thinScatters(qint64 begin, qint64 end, QVector<QCPGraphData> *out) const
{
    const GraphSampleStore &store = *m_store;
    const QCPRange values = mValueAxis->range();
    auto shown = [&values](double value) { return value > values.lower && value < values.upper; };
    QVector<int> picked;
    walkColumns(begin, end, [&](const Columns &column) {
        const int first = column.first();
        const int next = column.next();
        const int count = next - first;
        if (count < 2) {
            if (shown(store.at(first).value))
                out->append(store.at(first));
            return;
        }
        const GraphSampleStore::Summary summary = store.summary(first, next);
        if (!summary.hasValue())
            return;
        const double height = qAbs(mValueAxis->coordToPixel(summary.min) - mValueAxis->coordToPixel(summary.max));
        const int step = height >= scatterSpacing ? qMax(1, qRound(count / (height / scatterSpacing))) : count;
        picked.clear();
        for (int i = first; i < next; i += step)
            picked.append(i);
        picked.append(store.indexOfMin(first, next));
        picked.append(store.indexOfMax(first, next));
        std::sort(picked.begin(), picked.end());
        picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
        for (int i : qAsConst(picked)) {
            if (shown(store.at(i).value))
                out->append(store.at(i));
        }
    });
}

void SampleGraph::getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &,
                                       const QCPGraphDataContainer::const_iterator &) const
{
    if (!lineData)
        return;
    // The container shares the points taken: handed over without a copy, unless it changed since.
    if (mDataContainer->size() == m_lines.size() && mDataContainer->constBegin() == m_lines.constBegin()) {
        *lineData = m_lines;
        return;
    }
    lineData->resize(mDataContainer->size());
    std::copy(mDataContainer->constBegin(), mDataContainer->constEnd(), lineData->begin());
}

void SampleGraph::getOptimizedScatterData(QVector<QCPGraphData> *scatterData, QCPGraphDataContainer::const_iterator,
                                          QCPGraphDataContainer::const_iterator) const
{
    if (!scatterData)
        return;
    if (mLineStyle != lsNone) {
        *scatterData = m_scatters;
        return;
    }
    scatterData->resize(mDataContainer->size());
    std::copy(mDataContainer->constBegin(), mDataContainer->constEnd(), scatterData->begin());
}

namespace {
// The points of a run of the line that fall into one pixel column of the paint device.
struct ColumnPoints
{
    QPointF first;
    QPointF last;
    double low;
    double high;
    double column;
};
} // namespace

// QCPGraph's line. On raster painters (the screen, PNG and BMP) the line is painted per pixel
// column of the device, at a cost that follows its pixels rather than its points: Qt would stroke
// each segment of a wide pen on its own, a cost that follows the segments' height, or fill one
// polyline's outline at a cost that grows faster than its points. A vector painter (PDF) and
// patterned pens keep QCustomPlot's polylines.
//
// Of the points that fall into one column, the painting uses only the first, the last and the range
// of heights: the segment from the first to the last, a vertical stroke over the range through the
// column's centre, and the segments that join the columns (the last point of one to the first of
// the next) unless a point that breaks the line comes between them. A break between two points of
// one column does not show, as in QCustomPlot's own thinning: it is narrower than a pixel. Every
// sample or a column's four figures then paint the same pixels, and a spike still shows in full.
void SampleGraph::drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const
{
    const QPen pen = painter->pen();
    if (pen.style() == Qt::NoPen || pen.color().alpha() == 0)
        return;
    if (!paintsBySpans(painter, pen)) {
        QCPGraph::drawLinePlot(painter, lines);
        return;
    }
    applyDefaultAntialiasingHint(painter);
    ColumnSpanPainter spans(painter, pen.widthF(), clipOf(painter));
    gatherLine(lines, capReachOf(pen), &spans);
    spans.paint();
}

bool SampleGraph::paintsBySpans(const QCPPainter *painter, const QPen &pen)
{
    return !painter->modes().testFlag(QCPPainter::pmVectorized) && pen.style() == Qt::SolidLine &&
           painter->transform().type() <= QTransform::TxScale;
}

double SampleGraph::capReachOf(const QPen &pen)
{
    // A run's two ends keep the pen's caps: past a gap the line reaches on by half its width.
    return pen.capStyle() == Qt::FlatCap ? 0.0 : qMax(pen.widthF(), 1.0) / 2.0;
}

void SampleGraph::gatherLine(const QVector<QPointF> &lines, double capReach, ColumnSpanPainter *target)
{
    ColumnSpanPainter &spans = *target;
    auto extended = [capReach](const QPointF &end, const QPointF &inner) {
        const QPointF along = end - inner;
        const double length = std::hypot(along.x(), along.y());
        return length > 0 ? end + along * (capReach / length) : end;
    };
    // The path of a run through its columns' first and last points, handed to the spans as it
    // goes: a segment waits for the next one, since the run's last gets the cap.
    struct Path
    {
        int points = 0;
        QPointF last;
        QPointF from;
        QPointF to;
        QPointF inner;
        bool waiting = false;
    } path;
    auto addPoint = [&](const QPointF &point) {
        if (path.points > 0 && path.last == point)
            return;
        if (path.points > 0) {
            if (path.waiting)
                spans.addSegment(path.from, path.to);
            path.from = path.points == 1 ? extended(path.last, point) : path.last;
            path.to = point;
            path.inner = path.last;
            path.waiting = true;
        }
        path.last = point;
        ++path.points;
    };
    auto endRun = [&] {
        if (path.waiting)
            spans.addSegment(path.from, extended(path.to, path.inner));
        path = Path();
    };
    ColumnPoints column{};
    bool inColumn = false;
    auto endColumn = [&] {
        addPoint(column.last);
        if (column.low < column.high)
            spans.addColumnSpan(column.column, column.low, column.high);
    };
    bool broken = false;
    for (const QPointF &point : lines) {
        if (breaksLine(point)) {
            broken = true;
            continue;
        }
        // A point within the column's pixel has its column (std::floor is long without SSE4.1, and
        // most points of a crowded line stay in the column); huge and infinite ones compare equal.
        const double x = spans.deviceX(point);
        if (inColumn && ((x >= column.column && x < column.column + 1.0) || x == column.column)) {
            column.last = point;
            column.low = qMin(column.low, point.y());
            column.high = qMax(column.high, point.y());
        } else {
            if (inColumn) {
                endColumn();
                if (broken)
                    endRun();
            }
            column = ColumnPoints{point, point, point.y(), point.y(), std::floor(x)};
            inColumn = true;
            addPoint(point);
        }
        broken = false;
    }
    if (inColumn) {
        endColumn();
        endRun();
    }
}

// The gathered lines that wait to be painted together, in the order they were drawn. The GUI
// thread's alone: replots run there.
struct SampleGraph::PendingLine
{
    // A line's spans, or a picture (an item drawn between the lines) and where it goes.
    const SampleGraph *graph;
    std::unique_ptr<ColumnSpanPainter> spans;
    QImage picture;
    QPoint at;

    int firstColumn() const { return spans ? spans->firstColumn() : at.x(); }
    int lastColumn() const { return spans ? spans->lastColumn() : at.x() + picture.width(); }
    qint64 area() const { return spans ? spans->area() : qint64(picture.width()) * picture.height(); }
    int columns() const { return spans ? spans->touchedColumns() : picture.width(); }
    void paintColumns(quint32 *pixels, qsizetype stride, int from, int to) const
    {
        if (spans)
            spans->paintColumns(pixels, stride, from, to);
        else
            ColumnSpanPainter::blendPicture(pixels, stride, picture, at, from, to);
    }
};

struct SampleGraph::PendingLines
{
    const QPainter *painter = nullptr;
    QImage *image = nullptr;
    std::vector<PendingLine> lines;
};

SampleGraph::PendingLines &SampleGraph::pending()
{
    // Never destroyed: a graph may go after the statics do.
    static PendingLines *lines = new PendingLines;
    return *lines;
}

bool SampleGraph::deferPainting(const QCPPainter *painter, std::unique_ptr<ColumnSpanPainter> spans)
{
    PendingLines &batch = pending();
    if (!batch.lines.empty() && (batch.painter != painter || batch.image != spans->directImage()))
        return false;
    batch.painter = painter;
    batch.image = spans->directImage();
    batch.lines.push_back(PendingLine{this, std::move(spans), QImage(), QPoint()});
    return true;
}

void SampleGraph::deferPicture(QImage picture, const QPoint &at)
{
    pending().lines.push_back(PendingLine{nullptr, nullptr, std::move(picture), at});
}

void SampleGraph::paintPending()
{
    PendingLines &batch = pending();
    if (batch.lines.empty())
        return;
    std::vector<PendingLine> lines;
    lines.swap(batch.lines);
    QImage *image = batch.image;
    batch.painter = nullptr;
    batch.image = nullptr;
    // A pixel is blended by the lines in their order whichever band it lies in; bands share no
    // pixel, so they are written side by side.
    int first = std::numeric_limits<int>::max();
    int last = std::numeric_limits<int>::min();
    for (const PendingLine &line : lines) {
        first = qMin(first, line.firstColumn());
        last = qMax(last, line.lastColumn());
    }
    constexpr int bandColumns = 32;
    const int bands = first < last ? (last - first + bandColumns - 1) / bandColumns : 0;
    // A lone line, or lines of few pixels and few columns, cost less than handing them out.
    qint64 area = 0;
    qint64 columns = 0;
    for (const PendingLine &line : lines) {
        area += line.area();
        columns += line.columns();
    }
    if (lines.size() < 2 || (area < minSharedArea && columns < minSharedColumns)) {
        for (const PendingLine &line : lines) {
            if (line.spans)
                line.spans->paint();
            else
                ColumnSpanPainter::blendPicture(reinterpret_cast<quint32 *>(image->bits()), image->bytesPerLine() / 4,
                                                line.picture, line.at, line.firstColumn(), line.lastColumn());
        }
    } else {
        // Asked here, once: bits() counts a detach in the image, which the workers must not race on.
        quint32 *const pixels = reinterpret_cast<quint32 *>(image->bits());
        const qsizetype stride = image->bytesPerLine() / 4;
        PaintWorkers::run(bands, [&lines, first, last, pixels, stride](int band) {
            const int from = first + band * bandColumns;
            const int to = qMin(last, from + bandColumns);
            for (const PendingLine &line : lines)
                line.paintColumns(pixels, stride, from, to);
        });
    }
    for (PendingLine &line : lines) {
        if (line.graph)
            line.graph->m_spareSpans = std::move(line.spans);
    }
}

bool SampleGraph::nextOnLayerJoins(const QCPLayerable *child)
{
    // The layer draws its visible children in its list's order.
    const QCPLayer *onLayer = child->layer();
    if (!onLayer)
        return false;
    const QList<QCPLayerable *> children = onLayer->children();
    const int at = children.indexOf(const_cast<QCPLayerable *>(child));
    for (int i = at + 1; at >= 0 && i < children.size(); ++i) {
        const QCPLayerable *next = children.at(i);
        if (next->realVisibility())
            return dynamic_cast<const SampleGraph *>(next) || dynamic_cast<const MeanLineItem *>(next);
    }
    return false;
}

SampleGraph::~SampleGraph()
{
    // A graph removed while its line waits is not painted.
    std::vector<PendingLine> &lines = pending().lines;
    lines.erase(std::remove_if(lines.begin(), lines.end(), [this](const PendingLine &line) { return line.graph == this; }),
                lines.end());
}

void MeanLineItem::draw(QCPPainter *painter)
{
    if (drawInTurn(painter)) {
        if (!SampleGraph::nextOnLayerJoins(this))
            SampleGraph::paintPending();
        return;
    }
    // Over the lines drawn before it.
    SampleGraph::paintPending();
    QCPItemStraightLine::draw(painter);
}

bool MeanLineItem::drawInTurn(QCPPainter *painter)
{
    const SampleGraph::PendingLines &batch = SampleGraph::pending();
    if (batch.lines.empty() || batch.painter != painter)
        return false;
    QImage *const image = ColumnSpanPainter::writableImage(painter);
    const QPointF from = point1->pixelPosition();
    const QPointF to = point2->pixelPosition();
    // A picture on a device of other pixels, or of a slanted line, would be as wide as the plot
    // and as tall: drawn as it is. So is a solid or an aliased line: Qt strokes them by a shortcut
    // that settles a pixel on the line's edge or a dash's end otherwise on a small picture than on
    // the plot. The window's mean lines, smoothed and dashed, come out the same on both.
    if (!image || image != batch.image || image->devicePixelRatioF() != 1.0 || from.y() != to.y() ||
        !std::isfinite(from.y()) || painter->transform().type() > QTransform::TxScale ||
        painter->viewTransformEnabled() || !painter->antialiasing() || mainPen().style() == Qt::SolidLine)
        return false;
    // The painter as the layer set it for this item: its clip came before the smoothing's
    // half-pixel shift.
    const bool shifted = !painter->modes().testFlag(QCPPainter::pmVectorized);
    const QTransform current = painter->transform();
    const QTransform layerTransform = shifted ? QTransform::fromTranslate(-0.5, -0.5) * current : current;
    const QRect clip = clipRect().translated(0, -1);
    // The device pixels the line may cover: the clip's columns, and its rows with the pen's
    // reach and a pixel's smoothing to either side.
    const QRectF clipOnDevice = layerTransform.mapRect(QRectF(clip));
    const double y = current.map(from).y();
    const double reach = qMax(1.0, mainPen().widthF()) * qMax(1.0, qAbs(current.m22())) / 2.0 + 2.0;
    const QRect area = QRect(QPoint(int(std::floor(clipOnDevice.left())) - 1, int(std::floor(y - reach))),
                             QPoint(int(std::ceil(clipOnDevice.right())) + 1, int(std::ceil(y + reach))))
                           .intersected(image->rect());
    // Nothing of it lies on the device.
    if (area.isEmpty())
        return true;
    QImage picture(area.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(0);
    {
        // Drawn as on the painter, moved by whole pixels: the same pixels, blended onto clear ones.
        QCPPainter onPicture(&picture);
        onPicture.setModes(painter->modes());
        onPicture.setRenderHints(painter->renderHints() & ~QPainter::Antialiasing);
        onPicture.setTransform(layerTransform * QTransform::fromTranslate(-area.left(), -area.top()));
        onPicture.setClipRect(clip);
        onPicture.setAntialiasing(true);
        QCPItemStraightLine::draw(&onPicture);
    }
    SampleGraph::deferPicture(std::move(picture), area.topLeft());
    return true;
}
