#include "columnspanpainter.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {
// Columns composed onto the painter at a time, each strip only as tall as what it holds: a flat
// curve costs its own height, not the plot's.
constexpr int stripWidth = 32;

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

inline quint32 coverage(double share)
{
    return quint32(qBound(0.0, share, 1.0) * 255.0 + 0.5);
}
} // namespace

ColumnSpanPainter::ColumnSpanPainter(QPainter *painter, double penWidth, const QRectF &clip)
    : m_painter(painter)
{
    QPaintDevice *device = painter->device();
    m_scale = device ? device->devicePixelRatioF() : 1.0;
    m_toDevice = painter->transform() * QTransform::fromScale(m_scale, m_scale);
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
    const float none = std::numeric_limits<float>::infinity();
    m_reach.fill(Span{none, -none}, m_width);
    m_side = m_reach;
}

bool ColumnSpanPainter::isShort(const QPointF &from, const QPointF &to) const
{
    return qAbs(to.x() - from.x()) * m_toDevice.m11() <= maxSegmentColumns;
}

// The pen's reach around the centre line, as a square stroke would: along a segment of direction
// t the pen covers half * |sin t| to either side horizontally and half * |cos t| vertically, so a
// pixel column gets the centre line's heights within that horizontal reach, widened vertically.
// A straight line then has its pen's height in every column at any slope.
void ColumnSpanPainter::addSegment(const QPointF &from, const QPointF &to)
{
    const QPointF a = m_toDevice.map(from) - QPointF(m_left, m_top);
    const QPointF b = m_toDevice.map(to) - QPointF(m_left, m_top);
    const QPointF &left = a.x() <= b.x() ? a : b;
    const QPointF &right = a.x() <= b.x() ? b : a;
    const double dx = right.x() - left.x();
    const double dy = right.y() - left.y();
    const double length = std::hypot(dx, dy);
    const double sine = length > 0 ? qAbs(dy) / length : 0.0;
    const double cosine = length > 0 ? dx / length : 1.0;
    const double sideways = m_half * sine;
    const double upDown = m_half * cosine;
    auto heightAt = [&](double x) { return dx > 0 ? left.y() + dy * (x - left.x()) / dx : left.y(); };

    // A column is covered where its centre lies within the reach, and half covered (the
    // smoothed side of the line) where only some of it does.
    const int first = qMax(0, int(std::ceil(left.x() - sideways - 1.0)));
    const int last = qMin(m_width - 1, int(std::floor(right.x() + sideways)));
    for (int column = first; column <= last; ++column) {
        const double centre = column + 0.5;
        for (const double margin : {0.0, 0.5}) {
            double low = left.y();
            double high = right.y();
            if (dx > 0) {
                const double from = qMax(left.x(), centre - sideways - margin);
                const double to = qMin(right.x(), centre + sideways + margin);
                if (from > to)
                    continue;
                low = heightAt(from);
                high = heightAt(to);
            } else if (qAbs(left.x() - centre) > sideways + margin) {
                continue;
            }
            if (low > high)
                std::swap(low, high);
            reach(margin > 0 ? m_side : m_reach, column, low - upDown, high + upDown);
        }
    }
}

void ColumnSpanPainter::reach(QVector<Span> &spans, int column, double low, double high)
{
    // Only what lies in the clip, and a row beyond it for the smoothed edge.
    low = qMax(low, -1.0);
    high = qMin(high, double(m_height) + 1.0);
    if (low > high)
        return;
    Span &span = spans[column];
    span.low = qMin(span.low, float(low));
    span.high = qMax(span.high, float(high));
    if (m_firstTouched > m_lastTouched) {
        m_firstTouched = m_lastTouched = column;
    } else {
        m_firstTouched = qMin(m_firstTouched, column);
        m_lastTouched = qMax(m_lastTouched, column);
    }
}

void ColumnSpanPainter::writeRows(int column, const Span &span, quint32 colour, bool smooth, int *top, int *bottom)
{
    const double low = qMax(0.0, double(span.low));
    const double high = qMin(double(m_height), double(span.high));
    if (!(low < high))
        return;
    QImage &image = canvas(m_width, m_height);
    uchar *bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    auto pixel = [&](int row) -> quint32 & { return reinterpret_cast<quint32 *>(bits + stride * row)[column]; };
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
        lastRow = qMin(m_height - 1, int(std::ceil(high)) - 1);
        if (firstRow == lastRow) {
            blend(firstRow, high - low);
        } else {
            blend(firstRow, firstRow + 1 - low);
            for (int row = firstRow + 1; row < lastRow; ++row)
                pixel(row) = colour;
            blend(lastRow, high - lastRow);
        }
    } else {
        // Rows whose centres the span holds.
        firstRow = int(std::ceil(low - 0.5));
        lastRow = qMin(m_height - 1, int(std::ceil(high - 0.5)) - 1);
        if (firstRow > lastRow)
            return;
        for (int row = firstRow; row <= lastRow; ++row)
            pixel(row) = colour;
    }
    *top = qMin(*top, firstRow);
    *bottom = qMax(*bottom, lastRow);
}

void ColumnSpanPainter::paint()
{
    if (m_firstTouched > m_lastTouched || m_width <= 0 || m_height <= 0)
        return;
    const quint32 colour = qPremultiply(m_painter->pen().color().rgba());
    if (colour == 0)
        return;
    const bool smooth = m_painter->testRenderHint(QPainter::Antialiasing);
    const quint32 sideColour = scaled(colour, 128);
    QImage &image = canvas(m_width, m_height);
    image.setDevicePixelRatio(m_scale);
    m_painter->save();
    m_painter->resetTransform();
    for (int strip = m_firstTouched; strip <= m_lastTouched; strip += stripWidth) {
        const int end = qMin(strip + stripWidth, m_lastTouched + 1);
        int top = m_height;
        int bottom = -1;
        for (int column = strip; column < end; ++column) {
            const Span &full = m_reach.at(column);
            if (smooth) {
                // The half-covered rows above and below the covered ones.
                const Span &side = m_side.at(column);
                if (full.low < full.high) {
                    writeRows(column, Span{side.low, full.low + 1.0f}, sideColour, true, &top, &bottom);
                    writeRows(column, Span{full.high - 1.0f, side.high}, sideColour, true, &top, &bottom);
                } else {
                    writeRows(column, side, sideColour, true, &top, &bottom);
                }
            }
            writeRows(column, full, colour, smooth, &top, &bottom);
        }
        if (top > bottom)
            continue;
        const QRect written(strip, top, end - strip, bottom - top + 1);
        m_painter->drawImage(QPointF((m_left + written.left()) / m_scale, (m_top + written.top()) / m_scale), image,
                             QRectF(written));
        for (int row = written.top(); row <= written.bottom(); ++row)
            std::fill_n(reinterpret_cast<quint32 *>(image.scanLine(row)) + written.left(), written.width(), 0u);
    }
    m_painter->restore();
}
