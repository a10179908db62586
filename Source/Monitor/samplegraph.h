#pragma once

#include "graphsamplestore.h"

#include <qcustomplot.h>

#include <QPointer>
#include <QSharedPointer>
#include <QTransform>

#include <limits>
#include <memory>
#include <vector>

class ColumnSpanPainter;
class ModelGraphic;

// The plot graph of one graph variable, drawn from the variable's sample store.
//
// The store may hold a million samples that port threads keep appending to under the graph
// model's mutex. Each time the graph is drawn it first takes, with that mutex held for about a
// millisecond at a time, what the line can show of the store at the current axes: where
// samples crowd (many per pixel), per pixel column of the paint device its first and last finite
// sample and its smallest and largest value, and whether the line breaks at its ends; elsewhere
// every sample. They are found through the store's summaries in steps that follow the plot's
// width, not the samples held. The drawing, the hit tests of clicks and the tooltips then use that
// copy, with the mutex free.
//
// The line is painted from the same four figures of each pixel column (see drawLinePlot), so
// the thinned copy paints exactly the pixels that every sample would: no spike is lost.
class SampleGraph : public QCPGraph
{
public:
    // The model's mutex guards the store; without a model nothing is locked (a store no port
    // thread feeds).
    SampleGraph(QCPAxis *keyAxis, QCPAxis *valueAxis, QSharedPointer<GraphSampleStore> store,
                ModelGraphic *model);
    ~SampleGraph() override;

    const QSharedPointer<GraphSampleStore> &store() const { return m_store; }

    // The ranges of the whole store, as QCustomPlot's rescaling asks for them; they take the
    // model's mutex unless the caller holds it.
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

    // What the next drawing shows of the store at the current axes and layout, on a paint device
    // whose pixels `toDevice` maps the plot's to. Takes the model's mutex (unless the caller
    // holds it) for a short step at a time. Drawing calls it itself.
    void takeScreenData(const QTransform &toDevice = QTransform());

protected:
    void draw(QCPPainter *painter) override;
    void drawLinePlot(QCPPainter *painter, const QVector<QPointF> &lines) const override;
    // The points were thinned when they were taken; these hand them over as they are.
    void getOptimizedLineData(QVector<QCPGraphData> *lineData, const QCPGraphDataContainer::const_iterator &begin,
                              const QCPGraphDataContainer::const_iterator &end) const override;
    void getOptimizedScatterData(QVector<QCPGraphData> *scatterData, QCPGraphDataContainer::const_iterator begin,
                                 QCPGraphDataContainer::const_iterator end) const override;

private:
    // The axes' linear mapping from a sample to the plot's pixels, as QCPAxis::coordToPixel
    // computes it.
    struct Mapping
    {
        double keyLower;
        double keySpan;
        double valueLower;
        double valueSpan;
        double keyWidth;
        double keyLeft;
        double valueHeight;
        double valueBottom;
        bool operator==(const Mapping &other) const;
    };
    // What a layer's first line graph took and gathered for this one before any of them was
    // painted (see prepareLayer).
    struct Prepared
    {
        // The layer's drawing it belongs to.
        quint64 token = 0;
        // The screen data was taken for this paint device's pixels.
        QTransform toDevice;
        Mapping mapping{};
        // The line's spans, gathered; null: the line is drawn as it comes.
        std::unique_ptr<ColumnSpanPainter> spans;
    };
    struct PendingLine;
    struct PendingLines;
    struct ScreenData;
    static PendingLines &pending();

    // The plain line on linear axes that draw() maps and paints itself.
    bool plainLine() const;
    Mapping mapping() const;
    static void mapPoints(const Mapping &mapping, const QVector<QCPGraphData> &lines, QVector<QPointF> *points);
    // Whether a line in this pen goes by column spans on this painter (else by Qt's stroke).
    static bool paintsBySpans(const QCPPainter *painter, const QPen &pen);
    static double capReachOf(const QPen &pen);
    // The spans of a line through the points: each pixel column's first, last and range.
    static void gatherLine(const QVector<QPointF> &lines, double capReach, ColumnSpanPainter *spans);

    // The graphs of a layer are drawn one after another, each in its own clip, and a graph's
    // painting reads nothing of another's. So the layer's first graph of this kind takes the screen
    // data of every one of them (the model's mutex a graph at a time, as each would), then gathers
    // their lines' spans side by side on the paint workers. Each graph's draw then paints its
    // spans, when its painter is the one they were gathered for.
    bool firstOnLayer() const;
    void prepareLayer(QCPPainter *painter);
    // Starts taking the screen data for the painter as it is set for this graph, and readies its
    // spans when it has a line to gather.
    void prepare(QCPPainter *painter, ScreenData *data);
    // Lines drawn one after another on the paint buffer's image are written together when the
    // last of them is drawn, band by band of the image's columns on the paint workers. False when
    // the line cannot join those waiting (another painter or image).
    bool deferPainting(const QCPPainter *painter, std::unique_ptr<ColumnSpanPainter> spans);
    static void paintPending();
    // Whether the layer's next visible child after this one joins the lines waiting to be
    // written together: a graph of this kind or a mean line.
    static bool nextOnLayerJoins(const QCPLayerable *child);
    // A picture painted among the waiting lines, in its turn: its premultiplied pixels are
    // blended onto the paint device's with their top left at `at`. The caller found lines waiting
    // on the image it was drawn for.
    static void deferPicture(QImage picture, const QPoint &at);

    friend class MeanLineItem;

    // The screen data being taken: the line's points, and the samples numbered [begin, end) that
    // are still to be thinned (1: for the line, 2: for the marks).
    struct ScreenData
    {
        QVector<QCPGraphData> lines;
        qint64 begin = 0;
        qint64 end = 0;
        int thinning = 0;
    };
    // takeScreenData's part before the thinning (with the model's mutex, for the bounds and the
    // samples copied) and after it.
    void startScreenData(const QTransform &toDevice, ScreenData *data);
    // Thins what is left to thin, here and now (the mutex a step at a time).
    void thinScreenData(ScreenData *data);
    void finishScreenData(ScreenData *data);
    // Where a walk of pixel columns stands between its steps.
    struct PixelWalk
    {
        qint64 next = 0;
        qint64 end = 0;
        int guess = -1;
        double perPixel = 0.0;
        bool done = false;
    };
    // Where the walk of the samples numbered [begin, end) may be cut into pieces that begin where a
    // pixel column does, each of about minPieceColumns columns or more: begin, the cuts and end, in
    // order. The pieces walked one by one give what the whole walk gives. The caller holds the
    // model's mutex.
    std::vector<qint64> pixelWalkCuts(qint64 begin, qint64 end) const;
    // One step of walkPixelColumns, until the clock says the step is spent; the caller holds the
    // model's mutex.
    template <typename Visit, typename Clock> void walkPixelStep(PixelWalk *walk, const Clock &clock, Visit visit) const;
    // The extremes of the last redraw's pixel columns of the line, in order, with the store's
    // reorders() when they were found: a column of the next redraw takes its own from the one it
    // moved from by the few samples between them (GraphSampleStore::extremesFrom).
    struct KnownColumns
    {
        std::vector<GraphSampleStore::KnownExtremes> columns;
        quint64 reorders = 0;
    };
    // A walk of pixel columns with the columns known before, and the ones it finds for the next.
    struct ColumnMemory
    {
        const KnownColumns *known = nullptr;
        // The first known column that ends past the walk's place; npos: not looked for yet.
        size_t place = std::numeric_limits<size_t>::max();
        std::vector<GraphSampleStore::KnownExtremes> *found = nullptr;
        // The store's reorders() when the walk began; the columns found stand for nothing once
        // they change.
        quint64 reorders = 0;
        bool foundValid = true;
        // Whether the last column's extremes came from a known one.
        bool reused = false;
        // Columns to find in the store before a known one is tried again, and how many the last
        // refusal set: a line whose columns' extremes leave with their first samples (a rising
        // total) tries seldom.
        int skip = 0;
        int backoff = 0;
        void extremes(const GraphSampleStore &store, int first, int next, double *min, double *max);
    };
    // thinLine's figures of one pixel column, appended to out.
    struct ThinnedColumns
    {
        const GraphSampleStore &store;
        QVector<GraphSampleStore::Run> *scratch;
        QVector<QCPGraphData> *out;
        // Null: every column's extremes are found in the store.
        ColumnMemory *memory = nullptr;
        void operator()(int first, int next) const;
        // Asks memory for what the column ending at `index` will read.
        void prefetch(int index) const;
    };

    // Runs of samples that share one pixel column of the key axis, as QCustomPlot groups them.
    class Columns;
    // Whether the samples [begin, end) hold at least perPixel samples per pixel on average
    // (QCustomPlot thins scatters from two).
    bool crowded(int begin, int end, double perPixel) const;
    void copySamples(int begin, int end, QVector<QCPGraphData> *out) const;
    // Calls visit for each pixel column of the samples numbered [begin, end), holding the
    // model's mutex for a step of columns at a time.
    template <typename Visit> void walkColumns(qint64 begin, qint64 end, Visit visit) const;
    // The paint device's pixel column of a key, as the line's painting groups the points.
    double columnOf(double key) const;
    // One past the last sample in [from, to) in the pixel column of sample `from` (`column`);
    // `guess` is about how many samples follow `from` in it (-1: none known). Gives the column of
    // the sample it returns (NaN at `to`).
    int columnEnd(int from, int to, double column, int guess, double *nextColumn) const;
    // Calls visit(first, next) for each pixel column of the paint device with the samples
    // numbered [begin, end), holding the model's mutex for a step of columns at a time.
    template <typename Visit> void walkPixelColumns(qint64 begin, qint64 end, Visit visit) const;
    // The samples numbered [begin, end), crowded.
    void thinLine(qint64 begin, qint64 end, QVector<QCPGraphData> *out) const;
    void thinScatters(qint64 begin, qint64 end, QVector<QCPGraphData> *out) const;

    QSharedPointer<GraphSampleStore> m_store;
    QPointer<ModelGraphic> m_model;
    // The scatter points when the graph also draws a line (the data container then holds the line).
    QVector<QCPGraphData> m_scatters;
    // What the data container holds, shared with it: the points of the line (or of the marks).
    QVector<QCPGraphData> m_lines;
    // The line's points in the plot's pixels, kept for their memory between redraws.
    QVector<QPointF> m_points;
    // The points of the line's later pieces when it is thinned in pieces (see prepareLayer), kept
    // for their memory between redraws.
    std::vector<QVector<QCPGraphData>> m_pieceLines;
    // The line's pixel columns of the last redraw that thinned it in the layer, and the room of
    // its pieces' for the next one, kept between redraws.
    KnownColumns m_knownColumns;
    std::vector<std::vector<GraphSampleStore::KnownExtremes>> m_pieceColumns;
    // The last redraw's spans, painted or not, made again for the next one (GUI thread): so a
    // redraw allocates no columns, here or on the paint workers.
    mutable std::unique_ptr<ColumnSpanPainter> m_spareSpans;
    Prepared m_prepared;
    // Counts the layers' drawings: a graph's prepared line is for the drawing that made it.
    static quint64 s_preparedToken;
    // From the plot's pixels to the paint device's, for the screen data taken.
    QTransform m_toDevice;
    // m_toDevice is the identity (asked once: columnOf runs for every column's end).
    bool m_plainDevice = true;
    // The key axis's linear mapping, as QCPAxis::coordToPixel computes it (to the last bit), for
    // the screen data taken: columnOf runs two or three times per pixel column, and the call
    // through the axis costs more than the arithmetic. Unset: the axis is asked.
    bool m_linearKeys = false;
    double m_keyLower = 0.0;
    double m_keySpan = 1.0;
    double m_keyWidth = 0.0;
    double m_keyLeft = 0.0;
};

// The graph window's mean line of a graph: a horizontal straight line across the plot. Drawn
// between a layer's sample graphs, it is painted in its turn among their lines that wait to be
// written together: otherwise each of them would have to be written before it, one by one, on
// the GUI thread alone.
class MeanLineItem : public QCPItemStraightLine
{
public:
    using QCPItemStraightLine::QCPItemStraightLine;

protected:
    void draw(QCPPainter *painter) override;

private:
    // Paints the line into a picture of the rows it covers and hands it to the waiting lines;
    // false when it must be drawn on the painter as it is.
    bool drawInTurn(QCPPainter *painter);
};
