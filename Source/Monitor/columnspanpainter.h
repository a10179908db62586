#pragma once

#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QVector>
#include <array>
#include <cmath>
#include <utility>

class QPainter;

// Paints a wide line whose segments are short (crowded samples, a few per pixel column) as one
// vertical span per pixel column, which is all the screen can show of them.
//
// Qt rasterises every stroked segment of a wide pen on its own; a column of noisy samples then
// costs its full height once per segment, a million-sample redraw about a second. Here each
// column's extent is gathered first (the centre line's reach within the column, widened by the
// pen to the columns and rows the pen covers) and written once into an image that is composed
// onto the painter in strips, or blended straight into the painter's image when it paints on one
// (the plot's paint buffer). The picture covers the pixels the stroked segments cover; when the
// painter antialiases, a line's edges are shaded by the share of each pixel they cover, and where
// many strokes crowd a column its sides are half-covered pixels. Without antialiasing a pixel is
// the line's when its centre lies in what the line covers, one on the right or lower edge of it
// too, one on the left or upper edge not: Qt's rule for an aliased fill.
//
// A segment costs the columns it crosses, whatever its length, so a redraw costs about the
// pixels of the line. Only for raster painters whose transform neither rotates nor shears.
class ColumnSpanPainter
{
public:
    // From the painter's coordinates to the paint device's pixels.
    static QTransform deviceTransform(const QPainter *painter);
    // The 32-bit image the painter paints on when pixels may be written into it in place as the
    // painter would blend them (source over, full opacity), else null.
    static QImage *writableImage(const QPainter *painter);

    // penWidth as the pen gives it (0 for a cosmetic pen of one pixel); the clip in the painter's
    // coordinates.
    ColumnSpanPainter(QPainter *painter, double penWidth, const QRectF &clip);
    // Only what sameAs compares, without the columns to gather into.
    struct SettingsOnly
    {
    };
    ColumnSpanPainter(QPainter *painter, double penWidth, const QRectF &clip, SettingsOnly);
    // As if made anew, keeping the memory of the columns.
    void reset(QPainter *painter, double penWidth, const QRectF &clip);

    // A point's x on the paint device.
    double deviceX(const QPointF &point) const
    {
        return m_plainX ? point.x() : m_toDevice.m11() * point.x() + m_toDevice.dx();
    }
    // The paint device's pixel column of a point in the painter's coordinates.
    double columnOf(const QPointF &point) const { return std::floor(deviceX(point)); }
    // The same for a transform that neither rotates nor shears: the x alone decides.
    static double columnOf(const QTransform &toDevice, double x)
    {
        return std::floor(toDevice.type() == QTransform::TxNone ? x : toDevice.m11() * x + toDevice.dx());
    }
    // A segment in the painter's coordinates.
    void addSegment(const QPointF &from, const QPointF &to);
    // A vertical stroke through the centre of a column of the device (as columnOf gives it) between
    // two heights in the painter's coordinates.
    void addColumnSpan(double column, double from, double to);
    // Composes the spans onto the painter with the colour of its pen.
    void paint();

    // The painter's image when the spans go straight into it (see writableImage), as it was when
    // this was made; else null.
    QImage *directImage() const { return m_direct; }
    // Whether the two were made for the same painter, device, clip, pen and antialiasing: what
    // one gathered, the other would.
    bool sameAs(const ColumnSpanPainter &other) const;
    // The pixels of the columns the line touches, at the clip's height.
    qint64 area() const { return qint64(touchedColumns()) * m_height; }
    // The columns the line touches.
    int touchedColumns() const { return m_firstTouched > m_lastTouched ? 0 : m_lastTouched - m_firstTouched + 1; }
    // The device columns [first, last) this may write.
    int firstColumn() const { return m_left; }
    int lastColumn() const { return m_left + m_width; }
    // What paint() writes into directImage(), of the device columns [from, to) alone, given its
    // pixels (bits(), taken once by the caller: it counts a detach in the image) and their stride.
    // Asks nothing of the painter or the image: lines gathered apart are written band by band in
    // other threads, each band in their order, which gives each pixel the blends that paint()
    // gives it.
    void paintColumns(quint32 *pixels, qsizetype stride, int from, int to) const;
    // Blends a picture of premultiplied pixels, its top left at `at` on the device, into the
    // pixels (their stride) as the painter blends what it fills (source over), of the device
    // columns [from, to) alone. The picture lies within the pixels.
    static void blendPicture(quint32 *pixels, qsizetype stride, const QImage &picture, const QPoint &at, int from,
                             int to);

private:
    struct Span
    {
        float low;
        float high;
    };
    // Widens the span by the heights [low, high] (either order), each grown by upDown; only what
    // lies in the clip, and a row beyond it for the smoothed edge.
    void reach(Span &span, double low, double high, double upDown) const
    {
        float from = 0.0f;
        float to = 0.0f;
        if (bounded(low, high, upDown, &from, &to))
            widen(span, from, to);
    }
    // reach()'s heights: false when they miss the clip.
    bool bounded(double low, double high, double upDown, float *from, float *to) const
    {
        if (low > high)
            std::swap(low, high);
        low = qMax(low - upDown, -1.0);
        high = qMin(high + upDown, double(m_height) + 1.0);
        if (low > high)
            return false;
        *from = float(low);
        *to = float(high);
        return true;
    }
    static void widen(Span &span, float low, float high)
    {
        span.low = qMin(span.low, low);
        span.high = qMax(span.high, high);
    }
    // m_toDevice.map, inline: it neither rotates nor shears.
    QPointF mapToDevice(const QPointF &point) const
    {
        return QPointF(m_toDevice.m11() * point.x() + m_toDevice.dx(), m_toDevice.m22() * point.y() + m_toDevice.dy());
    }
    void setUp(QPainter *painter, double penWidth, const QRectF &clip);
    void touch(int first, int last);
    // The painter's own image when the spans may be written into it, else null.
    QImage *directTarget() const;
    // Writes what the line covers of one column (see writeRows); shades[c] is the colour at
    // coverage c of 255, shades[255] the colour itself.
    void writeColumn(int column, quint32 *pixels, qsizetype stride, const quint32 *shades, quint32 sideColour,
                     bool smooth, int *top, int *bottom) const;
    // Columns [first, last] of the clip, into the image whose pixels and stride are given.
    void paintInto(quint32 *pixels, qsizetype stride, int first, int last) const;
    // Antialiased: the rows the line covers in one column, its edges shaded by the share they hold.
    void writeEdges(quint32 *column, qsizetype stride, const Span &full, const Span &side, const quint32 *shades,
                    int *top, int *bottom) const;
    // Writes the rows that the span covers into one column of the canvas (its first pixel and the
    // stride in pixels), widening [top, bottom] to them.
    void writeRows(quint32 *column, qsizetype stride, const Span &span, quint32 colour, bool smooth, int *top,
                   int *bottom) const;

    QPainter *m_painter = nullptr;
    // The pen's colour at each coverage of 255, premultiplied; [255] is the colour itself.
    std::array<quint32, 256> m_shades{};
    // A pixel half covered where many strokes cross a column.
    quint32 m_sideColour = 0;
    QImage *m_direct = nullptr;
    // Device pixels per pixel of the paint device (high-resolution screens).
    double m_scale = 1.0;
    QTransform m_toDevice;
    // The transform is the identity (asked once: columnOf runs for every point).
    bool m_plainX = false;
    // The painter antialiases.
    bool m_smooth = false;
    // Device pixels the pen reaches to either side of the centre line.
    double m_half = 0.5;
    int m_sideColumns = 0;
    // The columns a stroke through a column reaches on either side, and the offsets from it of
    // those it half covers and of those it covers.
    int m_strokeColumns = 0;
    int m_sideFrom = 0;
    int m_sideTo = 0;
    int m_coveredFrom = 0;
    int m_coveredTo = 0;
    // The clip in device pixels.
    int m_left = 0;
    int m_top = 0;
    int m_width = 0;
    int m_height = 0;
    // The centre line's reach in each device column of the clip; low > high when it has none.
    QVector<Span> m_reach;
    // Where the line covers part of each column: its smoothed sides.
    QVector<Span> m_side;
    // Columns with a vertical span of their own (many points in them).
    QVector<bool> m_crowded;
    int m_firstTouched = 0;
    int m_lastTouched = -1;
};
