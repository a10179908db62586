#include "columnspanpainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {
// Columns are composed onto the painter in strips as tall as what they hold. A strip grows while
// its area stays within twice the pixels written plus this many, so a flat curve goes in a few
// wide strips and a steep one in narrow ones: the composing costs about the line's own pixels,
// and few calls.
constexpr qint64 stripSlack = 16384;

// The canvas is kept cleared between uses, so a redraw clears only what it wrote.
QImage &canvas(int width, int height)
{
    thread_local QImage image;
    if (image.width() < width || image.height() < height) {
        image = QImage(qMax(width, image.width()), qMax(height, image.height()),
                       QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
    }
    return image;
}

// A premultiplied colour scaled by a coverage of 0..255.
inline quint32 scaled(quint32 colour, quint32 coverage)
{
    quint32 redBlue = (colour & 0xff00ff) * coverage;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((colour >> 8) & 0xff00ff) * coverage;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// A bit for each of a tile row's 16 pixels that is not zero.
inline unsigned writtenPixels(const quint32 *row)
{
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i *in = reinterpret_cast<const __m128i *>(row);
    const __m128i low = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(in), zero),
                                        _mm_cmpeq_epi32(_mm_loadu_si128(in + 1), zero));
    const __m128i high = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_loadu_si128(in + 2), zero),
                                         _mm_cmpeq_epi32(_mm_loadu_si128(in + 3), zero));
    return ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(low, high))) & 0xffffu;
#else
    unsigned bits = 0;
    for (int i = 0; i < 16; ++i)
        bits |= (row[i] != 0 ? 1u : 0u) << i;
    return bits;
#endif
}

#ifdef __SSE2__
// Source over for four premultiplied pixels, as scaled() and the sum compute it for one: an
// unwritten (zero) source leaves the pixel as it is.
inline __m128i sourceOver(__m128i source, __m128i target)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(0x80);
    // 255 - alpha of each pixel, in all four 16-bit channels of it.
    __m128i inverse = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(source, 24));
    inverse = _mm_or_si128(inverse, _mm_slli_epi32(inverse, 16));
    const __m128i inverseLow = _mm_unpacklo_epi32(inverse, inverse);
    const __m128i inverseHigh = _mm_unpackhi_epi32(inverse, inverse);
    auto scale = [&](__m128i channels, __m128i by) {
        __m128i t = _mm_mullo_epi16(channels, by);
        t = _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half);
        return _mm_srli_epi16(t, 8);
    };
    const __m128i low = scale(_mm_unpacklo_epi8(target, zero), inverseLow);
    const __m128i high = scale(_mm_unpackhi_epi8(target, zero), inverseHigh);
    return _mm_add_epi32(source, _mm_packus_epi16(low, high));
}
#endif

// std::ceil to an int, for a value known to fit one: without SSE4.1 it takes some twenty
// instructions, and a redraw asks it for every segment and column of a line. (A value that is not
// negative is floored by the conversion alone.)
inline int ceilToInt(double value)
{
    const int truncated = int(value);
    return truncated + (double(truncated) < value ? 1 : 0);
}

inline quint32 coverage(double share)
{
    return quint32(qBound(0.0, share, 1.0) * 255.0 + 0.5);
}
} // namespace

QTransform ColumnSpanPainter::deviceTransform(const QPainter *painter)
{
    const QPaintDevice *device = painter->device();
    const double scale = device ? device->devicePixelRatioF() : 1.0;
    return painter->transform() * QTransform::fromScale(scale, scale);
}

ColumnSpanPainter::ColumnSpanPainter(QPainter *painter, double penWidth, const QRectF &clip)
{
    reset(painter, penWidth, clip);
}

ColumnSpanPainter::ColumnSpanPainter(QPainter *painter, double penWidth, const QRectF &clip, SettingsOnly)
{
    setUp(painter, penWidth, clip);
}

void ColumnSpanPainter::reset(QPainter *painter, double penWidth, const QRectF &clip)
{
    setUp(painter, penWidth, clip);
    // Filled in place: a painter made again for the next redraw keeps its memory.
    const float none = std::numeric_limits<float>::infinity();
    m_reach.fill(Span{none, -none}, m_width);
    m_side.fill(Span{none, -none}, m_width);
    m_crowded.fill(false, m_width);
}

void ColumnSpanPainter::setUp(QPainter *painter, double penWidth, const QRectF &clip)
{
    m_painter = painter;
    m_firstTouched = 0;
    m_lastTouched = -1;
    QPaintDevice *device = painter->device();
    m_scale = device ? device->devicePixelRatioF() : 1.0;
    m_toDevice = deviceTransform(painter);
    m_plainX = m_toDevice.type() == QTransform::TxNone;
    m_smooth = painter->testRenderHint(QPainter::Antialiasing);
    const bool cosmetic = painter->pen().isCosmetic();
    const double zoom = std::sqrt(qAbs(m_toDevice.m11() * m_toDevice.m22()));
    m_half = qMax(1.0, cosmetic ? penWidth * m_scale : penWidth * zoom) / 2.0;

    QRect bounds = device ? QRect(0, 0, device->width(), device->height()) : QRect();
    if (!clip.isEmpty()) {
        const QRect inDevice = m_toDevice.mapRect(clip).toAlignedRect();
        bounds = bounds.isEmpty() ? inDevice : bounds & inDevice;
    }
    m_left = bounds.left();
    m_top = bounds.top();
    m_width = qMax(0, bounds.width());
    m_height = qMax(0, bounds.height());

    // A pen of width w through a column's centre covers the columns whose centres lie less than
    // w / 2 away and half covers those less than w / 2 + 1 / 2 away: a pen of one pixel stays in
    // its column. Unsmoothed, a pen of even width has a centre on either side's edge: the right one
    // is in. The same for every column, so found once: the offsets from a stroke's column.
    m_strokeColumns = int(std::ceil(m_half + 0.5)) - 1;
    m_sideFrom = m_coveredFrom = 1;
    m_sideTo = m_coveredTo = 0;
    for (int offset = -m_strokeColumns; offset <= m_strokeColumns; ++offset) {
        const double distance = qAbs(offset);
        if (distance < m_half + 0.5) {
            m_sideFrom = qMin(m_sideFrom, offset);
            m_sideTo = qMax(m_sideTo, offset);
        }
        if (m_smooth ? distance < m_half : offset > -m_half && offset <= m_half) {
            m_coveredFrom = qMin(m_coveredFrom, offset);
            m_coveredTo = qMax(m_coveredTo, offset);
        }
    }

    // The colour at each coverage, looked up for every shaded pixel.
    const quint32 colour = qPremultiply(painter->pen().color().rgba());
    for (quint32 coverage = 0; coverage < 256; ++coverage)
        m_shades[coverage] = scaled(colour, coverage);
    m_sideColour = scaled(colour, 128);
    m_direct = directTarget();
}

bool ColumnSpanPainter::sameAs(const ColumnSpanPainter &other) const
{
    return m_painter == other.m_painter && m_scale == other.m_scale && m_toDevice == other.m_toDevice &&
           m_smooth == other.m_smooth && m_half == other.m_half && m_left == other.m_left && m_top == other.m_top &&
           m_width == other.m_width && m_height == other.m_height && m_shades == other.m_shades &&
           m_direct == other.m_direct;
}

// The pen's reach around the centre line, as a square stroke would: along a segment of direction
// t the pen covers half * |sin t| to either side horizontally and half * |cos t| vertically, so a
// pixel column gets the centre line's heights within that horizontal reach, widened vertically.
// A straight line then has its pen's height in every column at any slope.
void ColumnSpanPainter::addSegment(const QPointF &from, const QPointF &to)
{
    const QPointF a = mapToDevice(from) - QPointF(m_left, m_top);
    const QPointF b = mapToDevice(to) - QPointF(m_left, m_top);
    const QPointF &left = a.x() <= b.x() ? a : b;
    const QPointF &right = a.x() <= b.x() ? b : a;
    const double dx = right.x() - left.x();
    const double dy = right.y() - left.y();
    // std::hypot only where the squares overflow (a sample far off the axis): it is much slower.
    double length = std::sqrt(dx * dx + dy * dy);
    if (!std::isfinite(length))
        length = std::hypot(dx, dy);
    const double sine = length > 0 ? qAbs(dy) / length : 0.0;
    const double cosine = length > 0 ? dx / length : 1.0;
    const double sideways = m_half * sine;
    const double upDown = m_half * cosine;
    const double slope = dx > 0 ? dy / dx : 0.0;

    // A column is covered where its centre lies within the reach, and half covered (the
    // smoothed side of the line) where only some of it does.
    // Bounded before the conversion: a sample far off the view lies beyond any int.
    const double firstReach = left.x() - sideways - 1.0;
    const double lastReach = right.x() + sideways;
    const int first = firstReach > 0.0 && firstReach < double(m_width)
                          ? ceilToInt(firstReach)
                          : int(qBound(0.0, std::ceil(firstReach), double(m_width)));
    const int last = lastReach >= 0.0 && lastReach < double(m_width - 1)
                         ? int(lastReach)
                         : int(qBound(-1.0, std::floor(lastReach), double(m_width - 1)));
    if (first > last)
        return;
    Span *const covered = m_reach.data();
    Span *const sides = m_side.data();
    if (dx > 0) {
        // A column's heights lie between those at the segment's ends, computed alike: when these,
        // grown by the pen, stay within the clip's rows and a row beyond, reach() neither bounds
        // nor drops any, and its sums alone remain. The common case: a plot keeps its line off the
        // axes.
        const double x0 = left.x();
        const double x1 = right.x();
        const double y0 = left.y();
        const double atLeft = y0 + slope * (x0 - x0);
        const double atRight = y0 + slope * (x1 - x0);
        if (qMin(atLeft, atRight) - upDown >= -1.0 && qMax(atLeft, atRight) + upDown <= double(m_height) + 1.0) {
            auto grow = [upDown](Span &span, double low, double high) {
                if (low > high)
                    std::swap(low, high);
                widen(span, float(low - upDown), float(high + upDown));
            };
            for (int column = first; column <= last; ++column) {
                const double centre = column + 0.5;
                const double sideStart = qMax(x0, centre - sideways - 0.5);
                const double sideEnd = qMin(x1, centre + sideways + 0.5);
                if (sideStart > sideEnd)
                    continue;
                grow(sides[column], y0 + slope * (sideStart - x0), y0 + slope * (sideEnd - x0));
                const double start = qMax(x0, centre - sideways);
                const double end = qMin(x1, centre + sideways);
                if (start <= end && (m_smooth || centre + sideways > x0))
                    grow(covered[column], y0 + slope * (start - x0), y0 + slope * (end - x0));
            }
            touch(first, last);
            return;
        }
    }
    for (int column = first; column <= last; ++column) {
        const double centre = column + 0.5;
        if (dx > 0) {
            // The side's reach holds the covered one: nothing for the side, nothing at all.
            const double sideStart = qMax(left.x(), centre - sideways - 0.5);
            const double sideEnd = qMin(right.x(), centre + sideways + 0.5);
            if (sideStart > sideEnd)
                continue;
            reach(sides[column], left.y() + slope * (sideStart - left.x()), left.y() + slope * (sideEnd - left.x()),
                  upDown);
            const double start = qMax(left.x(), centre - sideways);
            const double end = qMin(right.x(), centre + sideways);
            // Unsmoothed, a centre on the reach's left end is out (see writeRows).
            if (start <= end && (m_smooth || centre + sideways > left.x()))
                reach(covered[column], left.y() + slope * (start - left.x()), left.y() + slope * (end - left.x()),
                      upDown);
        } else {
            const double distance = qAbs(left.x() - centre);
            if (distance > sideways + 0.5)
                continue;
            reach(sides[column], left.y(), right.y(), upDown);
            if (distance <= sideways && (m_smooth || centre - left.x() > -sideways))
                reach(covered[column], left.y(), right.y(), upDown);
        }
    }
    touch(first, last);
}

// The columns and the heights of the stroke as the constructor found them for the pen.
void ColumnSpanPainter::addColumnSpan(double column, double from, double to)
{
    const double top = m_toDevice.m22() * from + m_toDevice.dy() - m_top;
    const double bottom = m_toDevice.m22() * to + m_toDevice.dy() - m_top;
    const int reachColumns = m_strokeColumns;
    const double inClip = column - m_left;
    if (!(inClip >= -reachColumns && inClip < m_width + reachColumns))
        return;
    const int centre = int(inClip);
    const int first = qMax(0, centre - reachColumns);
    const int last = qMin(m_width - 1, centre + reachColumns);
    if (first > last)
        return;
    if (centre >= 0 && centre < m_width)
        m_crowded.data()[centre] = true;
    // Every column the stroke reaches gets the same heights: reach()'s bounds once.
    float low;
    float high;
    if (bounded(top, bottom, 0.0, &low, &high)) {
        Span *const sides = m_side.data();
        Span *const covered = m_reach.data();
        for (int index = qMax(first, centre + m_sideFrom), end = qMin(last, centre + m_sideTo); index <= end; ++index)
            widen(sides[index], low, high);
        for (int index = qMax(first, centre + m_coveredFrom), end = qMin(last, centre + m_coveredTo); index <= end;
             ++index)
            widen(covered[index], low, high);
    }
    touch(first, last);
}

void ColumnSpanPainter::touch(int first, int last)
{
    // Columns in this range that nothing reached are skipped when painting.
    if (m_firstTouched > m_lastTouched) {
        m_firstTouched = first;
        m_lastTouched = last;
    } else {
        m_firstTouched = qMin(m_firstTouched, first);
        m_lastTouched = qMax(m_lastTouched, last);
    }
}

void ColumnSpanPainter::writeRows(quint32 *column, qsizetype stride, const Span &span, quint32 colour, bool smooth,
                                  int *top, int *bottom) const
{
    const double low = qMax(0.0, double(span.low));
    const double high = qMin(double(m_height), double(span.high));
    if (!(low < high))
        return;
    auto pixel = [&](int row) -> quint32 & { return column[stride * row]; };
    // The ends may meet what the other span of the column wrote: the stronger stays.
    auto blend = [&](int row, double share) {
        const quint32 value = scaled(colour, coverage(share));
        quint32 &target = pixel(row);
        if (qAlpha(value) > qAlpha(target))
            target = value;
    };
    int firstRow;
    int lastRow;
    if (smooth) {
        firstRow = int(low);
        // Both ends lie within the canvas here.
        lastRow = qMin(m_height - 1, ceilToInt(high) - 1);
        if (firstRow == lastRow) {
            blend(firstRow, high - low);
        } else {
            blend(firstRow, firstRow + 1 - low);
            for (int row = firstRow + 1; row < lastRow; ++row)
                pixel(row) = colour;
            blend(lastRow, high - lastRow);
        }
    } else {
        // Rows whose centres the span holds; a centre on its top edge is out, one on its bottom
        // edge in, as Qt fills an aliased stroke: a line whose edges fall on pixel centres lies
        // where Qt's would, not a row above.
        firstRow = int(low + 0.5);
        lastRow = qMin(m_height - 1, int(std::floor(high - 0.5)));
        if (firstRow > lastRow)
            return;
        for (int row = firstRow; row <= lastRow; ++row)
            pixel(row) = colour;
    }
    *top = qMin(*top, firstRow);
    *bottom = qMax(*bottom, lastRow);
}

// A line's edge crosses a column from where the side's reach ends to as far beyond the covered
// reach (the edge at the column's centre): a pixel row is covered by the share of the column the
// line holds at its height, which grows evenly across that ramp. Each row gets the area the two
// edges leave of it.
void ColumnSpanPainter::writeEdges(quint32 *column, qsizetype stride, const Span &full, const Span &side,
                                   const quint32 *shades, int *top, int *bottom) const
{
    const double upper = qMin(side.low, full.low);
    const double lower = qMax(side.high, full.high);
    const double upperRamp = qMax(2.0 * (double(full.low) - upper), 1e-6);
    const double lowerRamp = qMax(2.0 * (lower - double(full.high)), 1e-6);
    // The area of a ramp's coverage from its start to `depth` into it.
    auto area = [](double depth, double ramp) {
        if (depth <= 0.0)
            return 0.0;
        return depth < ramp ? depth * depth / (2.0 * ramp) : depth - ramp / 2.0;
    };
    const int firstRow = qMax(0, int(std::floor(upper)));
    const int lastRow = qMin(m_height - 1, int(std::ceil(lower)) - 1);
    if (firstRow > lastRow)
        return;
    const int solidFrom = int(std::ceil(upper + upperRamp));
    const int solidTo = int(std::floor(lower - lowerRamp)) - 1;
    // A row's area below is the one above of the next row: row + 1.0 - upper and (row + 1) - upper
    // are the same double. Of the lower ramp, the depth lower - row - 1.0 of a row is the next
    // row's lower - (row + 1) where both are exact: the area is kept for the depth it was taken at.
    double upperArea = area(firstRow - upper, upperRamp);
    double lowerDepth = std::numeric_limits<double>::quiet_NaN();
    double lowerArea = 0.0;
    for (int row = firstRow; row <= lastRow; ++row) {
        if (row >= solidFrom && row <= solidTo) {
            const quint32 colour = shades[255];
            for (; row <= solidTo && row <= lastRow; ++row)
                column[stride * row] = colour;
            if (row > lastRow)
                break;
            upperArea = area(row - upper, upperRamp);
        }
        const double nextUpperArea = area(row + 1.0 - upper, upperRamp);
        const double below = nextUpperArea - upperArea;
        upperArea = nextUpperArea;
        const double depth = lower - row;
        const double depthArea = depth == lowerDepth ? lowerArea : area(depth, lowerRamp);
        lowerDepth = depth - 1.0;
        lowerArea = area(lowerDepth, lowerRamp);
        const double above = depthArea - lowerArea;
        // The column's pixels are clear and written once; a shade of no alpha is all zero.
        column[stride * row] = shades[coverage(below + above - 1.0)];
    }
    *top = qMin(*top, firstRow);
    *bottom = qMax(*bottom, lastRow);
}

// The image the painter paints on, when the spans can be blended into it directly as drawImage
// would blend them (the plot's paint buffer): a plain image in a 32-bit format, painted over with
// full opacity, within a clip that is the rectangle of whole pixels the spans were bounded by.
QImage *ColumnSpanPainter::writableImage(const QPainter *painter)
{
    QPaintDevice *device = painter->device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    if (image->format() != QImage::Format_RGB32 && image->format() != QImage::Format_ARGB32_Premultiplied)
        return nullptr;
    // Written in place: an image shared with a copy would change the copy too.
    if (!image->isDetached() || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter->opacity() != 1.0)
        return nullptr;
    return image;
}

QImage *ColumnSpanPainter::directTarget() const
{
    QImage *image = writableImage(m_painter);
    if (!image)
        return nullptr;
    if (m_painter->hasClipping()) {
        // The region is whole pixels of the painter's coordinates, which may lie half a pixel off
        // the device's (QCPPainter's smoothing shift): its shape only, the bounds come exactly.
        if (m_painter->clipRegion().rectCount() != 1)
            return nullptr;
        const QRectF inDevice = m_toDevice.mapRect(m_painter->clipBoundingRect());
        if (inDevice != QRectF(inDevice.toAlignedRect()) ||
            inDevice.toAlignedRect() != QRect(m_left, m_top, m_width, m_height))
            return nullptr;
    }
    return image;
}

void ColumnSpanPainter::writeColumn(int column, quint32 *pixels, qsizetype stride, const quint32 *shades,
                                    quint32 sideColour, bool smooth, int *top, int *bottom) const
{
    const quint32 colour = shades[255];
    const Span &full = m_reach.at(column);
    if (!smooth) {
        writeRows(pixels, stride, full, colour, false, top, bottom);
        return;
    }
    // The half-covered rows above and below the covered ones.
    const Span &side = m_side.at(column);
    if (full.low < full.high && !m_crowded.at(column)) {
        writeEdges(pixels, stride, full, side, shades, top, bottom);
    } else if (full.low < full.high) {
        // Many strokes cross the column: no single edge, the covered rows are the column's.
        writeRows(pixels, stride, Span{side.low, full.low + 1.0f}, sideColour, true, top, bottom);
        writeRows(pixels, stride, Span{full.high - 1.0f, side.high}, sideColour, true, top, bottom);
        writeRows(pixels, stride, full, colour, true, top, bottom);
    } else {
        writeRows(pixels, stride, side, sideColour, true, top, bottom);
    }
}

// Columns are gathered a tile at a time, then blended into the image row by row: the image's rows
// lie far apart, and a walk down a column would touch a cache line and a memory page per pixel.
// The tile keeps a row's pixels together and is cleared outside what the columns wrote, so a row
// is one short run of the tile whatever the columns' heights, with nothing to check but the pixels.
//
// The image's rows a tile meets are rarely in the cache (the plot's other lines passed elsewhere),
// and a blend of a half-covered pixel waits for its row. So a tile is blended only after the next
// one is gathered, its rows asked for from memory meanwhile.
void ColumnSpanPainter::paintInto(quint32 *pixels, qsizetype targetStride, int firstColumn, int lastColumn) const
{
    const quint32 *const shades = m_shades.data();
    const quint32 sideColour = m_sideColour;
    const bool smooth = m_smooth;
    // As many as writtenPixels looks at.
    constexpr int tileColumns = 16;
    quint32 *const origin = pixels + qsizetype(m_top) * targetStride + m_left;
    const int height = m_height;
    const qsizetype tileSize = qsizetype(tileColumns) * height;
    thread_local QVector<quint32> gathered;
    if (gathered.size() < 2 * tileSize)
        gathered.fill(0u, int(2 * tileSize));
    struct Tile
    {
        quint32 *pixels;
        int first;
        int top;
        int bottom;
    };
    Tile tiles[2] = {{gathered.data(), 0, height, -1}, {gathered.data() + tileSize, 0, height, -1}};
    auto blend = [&](Tile &tile) {
        for (int row = tile.top; row <= tile.bottom; ++row) {
            quint32 *out = origin + targetStride * row + tile.first;
            quint32 *const in = tile.pixels + qsizetype(row) * tileColumns;
            unsigned written = writtenPixels(in);
#ifdef __SSE2__
            // Four pixels at a time where the tile's columns lie all in the clip.
            for (int group = 0; group < 4 && written != 0; ++group) {
                const unsigned bits = (written >> (4 * group)) & 0xfu;
                if (bits == 0 || tile.first + 4 * group + 4 > lastColumn + 1)
                    continue;
                __m128i *const source = reinterpret_cast<__m128i *>(in + 4 * group);
                __m128i *const pixels = reinterpret_cast<__m128i *>(out + 4 * group);
                _mm_storeu_si128(pixels, sourceOver(_mm_loadu_si128(source), _mm_loadu_si128(pixels)));
                _mm_storeu_si128(source, _mm_setzero_si128());
                written &= ~(0xfu << (4 * group));
            }
#endif
            // Most of a tile's row is empty where the line is steep: only the written pixels.
            for (; written != 0; written &= written - 1) {
                const int i = __builtin_ctz(written);
                const quint32 source = in[i];
                in[i] = 0;
                // Source over, as drawImage blends premultiplied pixels.
                if (source >= 0xff000000u)
                    out[i] = source;
                else
                    out[i] = source + scaled(out[i], 255 - qAlpha(source));
            }
        }
        tile.top = height;
        tile.bottom = -1;
    };
    int current = 0;
    for (int first = firstColumn; first <= lastColumn; first += tileColumns) {
        Tile &tile = tiles[current];
        const int count = qMin(tileColumns, lastColumn + 1 - first);
        tile.first = first;
        for (int i = 0; i < count; ++i)
            writeColumn(first + i, tile.pixels + i, tileColumns, shades, sideColour, smooth, &tile.top, &tile.bottom);
        // A tile's row is one cache line of the image when the columns begin on one, else two.
        for (int row = tile.top; row <= tile.bottom; ++row) {
            quint32 *out = origin + targetStride * row + first;
            __builtin_prefetch(out, 1);
            __builtin_prefetch(out + count - 1, 1);
        }
        current ^= 1;
        blend(tiles[current]);
    }
    blend(tiles[current ^ 1]);
}

void ColumnSpanPainter::paintColumns(quint32 *pixels, qsizetype stride, int from, int to) const
{
    if (!m_direct || m_shades[255] == 0 || m_height <= 0)
        return;
    const int first = qMax(m_firstTouched, from - m_left);
    const int last = qMin(m_lastTouched, to - 1 - m_left);
    if (first <= last)
        paintInto(pixels, stride, first, last);
}

void ColumnSpanPainter::blendPicture(quint32 *pixels, qsizetype stride, const QImage &picture, const QPoint &at,
                                     int from, int to)
{
    const int first = qMax(from, at.x());
    const int count = qMin(to, at.x() + picture.width()) - first;
    for (int row = 0; count > 0 && row < picture.height(); ++row) {
        const quint32 *in = reinterpret_cast<const quint32 *>(picture.constScanLine(row)) + (first - at.x());
        quint32 *out = pixels + stride * (at.y() + row) + first;
        int i = 0;
#ifdef __SSE2__
        // Most of a line's picture is clear.
        const __m128i zero = _mm_setzero_si128();
        for (; i + 4 <= count; i += 4) {
            const __m128i source = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + i));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(source, zero)) == 0xffff)
                continue;
            __m128i *const target = reinterpret_cast<__m128i *>(out + i);
            _mm_storeu_si128(target, sourceOver(source, _mm_loadu_si128(target)));
        }
#endif
        for (; i < count; ++i) {
            const quint32 source = in[i];
            if (source >= 0xff000000u)
                out[i] = source;
            else if (source != 0)
                out[i] = source + scaled(out[i], 255 - qAlpha(source));
        }
    }
}

void ColumnSpanPainter::paint()
{
    if (m_firstTouched > m_lastTouched || m_width <= 0 || m_height <= 0)
        return;
    if (m_shades[255] == 0)
        return;
    const bool smooth = m_smooth;
    const quint32 *const shades = m_shades.data();
    const quint32 sideColour = m_sideColour;
    if (m_direct) {
        paintInto(reinterpret_cast<quint32 *>(m_direct->bits()), m_direct->bytesPerLine() / 4, m_firstTouched,
                  m_lastTouched);
        return;
    }
    QImage &image = canvas(m_width, m_height);
    image.setDevicePixelRatio(m_scale);
    // 32-bit pixels: the stride in pixels.
    const qsizetype stride = image.bytesPerLine() / 4;
    quint32 *const bits = reinterpret_cast<quint32 *>(image.bits());
    m_painter->save();
    m_painter->resetTransform();
    // The strip being gathered: columns [strip, column), rows [top, bottom], `written` pixels.
    int strip = m_firstTouched;
    int top = m_height;
    int bottom = -1;
    qint64 written = 0;
    auto compose = [&](int end) {
        if (top > bottom)
            return;
        const QRect area(strip, top, end - strip, bottom - top + 1);
        m_painter->drawImage(QPointF((m_left + area.left()) / m_scale, (m_top + area.top()) / m_scale), image,
                             QRectF(area));
        for (int row = area.top(); row <= area.bottom(); ++row)
            std::fill_n(bits + stride * row + area.left(), area.width(), 0u);
    };
    for (int column = m_firstTouched; column <= m_lastTouched; ++column) {
        int columnTop = m_height;
        int columnBottom = -1;
        writeColumn(column, bits + column, stride, shades, sideColour, smooth, &columnTop, &columnBottom);
        if (columnTop > columnBottom)
            continue;
        const int height = columnBottom - columnTop + 1;
        const int newTop = qMin(top, columnTop);
        const int newBottom = qMax(bottom, columnBottom);
        const qint64 area = qint64(column + 1 - strip) * (newBottom - newTop + 1);
        if (top <= bottom && area > 2 * (written + height) + stripSlack) {
            compose(column);
            strip = column;
            top = columnTop;
            bottom = columnBottom;
            written = height;
        } else {
            if (top > bottom)
                strip = column;
            top = newTop;
            bottom = newBottom;
            written += height;
        }
    }
    compose(m_lastTouched + 1);
    m_painter->restore();
}
