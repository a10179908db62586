/*
 * Paints a tile with a captioned header above a number in large type. The value setters store
 * their input and go through showText(), which asks for a repaint only when the visible text
 * differs. Header and box come from a pixmap that frame() keeps until the size, pixel ratio or
 * style state differs, or until setColor() or changeEvent() empties it. paintEvent() copies that
 * pixmap first and writes the text over it.
 */
#include "hmonitorvaluedisplay.h"

#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"
#include "commontexts.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <cmath>
#include <limits>

namespace {
constexpr int valueFontScale = 3;
constexpr int minimumValueFontPoints = 20;
constexpr int valueLineSpacing = 5;
} // namespace

// The value starts as NaN, so the tile shows a dash until a number is set. Without an AppStyle
// instance the header height is 30 - 1 = 29.
HMonitorValueDisplay::HMonitorValueDisplay(const QString &caption, int key, QWidget *parent)
    : QWidget(parent), m_key(key), m_value(std::numeric_limits<double>::quiet_NaN()),
      m_headerHeight((AppStyle::instance() ? AppStyle::instance()->fixedSize() : 30) - 1), m_caption(caption)
{
    m_valueFont = font();
    // A 9 point font gives 27; a 6 point font would give 18 and is raised to 20, as is a font
    // sized in pixels, whose pointSize() is -1.
    m_valueFont.setPointSize(qMax(m_valueFont.pointSize() * valueFontScale, minimumValueFontPoints));
    // The value line is never clipped; the width follows the page's grid.
    const int height = m_headerHeight + QFontMetrics(m_valueFont).height() + valueLineSpacing;
    m_sizeHint = QSize(-1, height);
    setMinimumHeight(height);
}

void HMonitorValueDisplay::setValue(double value)
{
    m_value = value;
    showText();
}

void HMonitorValueDisplay::setUnit(const QString &units)
{
    m_units = units;
    showText();
}

void HMonitorValueDisplay::setDecimals(int decimals)
{
    m_decimals = decimals;
    showText();
}

void HMonitorValueDisplay::setAbsence(const QString &text)
{
    m_absence = text;
    showText();
}

void HMonitorValueDisplay::showText()
{
    // The page sets every tile on each refresh; most show what they showed.
    const QString shown = valueText() + QChar(0) + m_absence;
    // While an absence text is set, valueText() is a dash whatever the number, so new values are
    // stored without a repaint and appear once the absence is cleared.
    if (shown == m_shown)
        return;
    m_shown = shown;
    // The header above keeps its pixels: the parent's background under it and the frame's blend
    // are the larger part of a repaint.
    update(0, m_headerHeight, width(), height() - m_headerHeight);
}

void HMonitorValueDisplay::setColor(const QColor &color)
{
    m_color = color;
    colorBoxIcon(m_icon, color, QSize(m_headerHeight, m_headerHeight));
    // The icon is painted into the cached frame, so the pixmap has to go and the header must be
    // repainted too.
    m_frame = QPixmap();
    update();
}

QSize HMonitorValueDisplay::sizeHint() const
{
    return m_sizeHint;
}

QString HMonitorValueDisplay::valueText() const
{
    if (std::isnan(m_value) || !m_absence.isEmpty())
        return QStringLiteral("-");
    return formatFixed(m_value, m_decimals) + QLatin1Char(' ') + m_units;
}

void HMonitorValueDisplay::onValueChanged(double value)
{
    setValue(value);
    emit signalValueChanged(value);
}

void HMonitorValueDisplay::mouseReleaseEvent(QMouseEvent *event)
{
    if (rect().contains(event->pos()))
        emit signalClicked();
    QWidget::mouseReleaseEvent(event);
}

const QPixmap &HMonitorValueDisplay::frame()
{
    const int w = width();
    const int h = height();
    QStyleOptionFrame frame;
    frame.initFrom(this);
    const double ratio = devicePixelRatioF();
    // Sizes are compared in device pixels: a 200 x 80 tile at ratio 1.5 needs a 300 x 120 pixmap.
    // A resize therefore rebuilds the frame here.
    if (!m_frame.isNull() && m_frameState == int(frame.state) && m_frame.devicePixelRatio() == ratio &&
        m_frame.size() == (QSizeF(w, h) * ratio).toSize())
        return m_frame;
    m_frameState = int(frame.state);
    m_frame = QPixmap((QSizeF(w, h) * ratio).toSize());
    m_frame.setDevicePixelRatio(ratio);
    // A new pixmap's content is undefined; transparent pixels let the parent's background show
    // through.
    m_frame.fill(Qt::transparent);
    QPainter painter(&m_frame);
    if (const AppFonts *fonts = AppFonts::instance())
        painter.setFont(fonts->headerFont());
    // Both corners belong to the rectangle: a height of 80 covers rows 0 to 78.
    frame.rect = QRect(QPoint(0, 0), QPoint(w - 1, h - 2));
    frame.lineWidth = 1;
    frame.midLineWidth = 0;
    frame.features = QStyleOptionFrame::None;
    frame.frameShape = QFrame::Box;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter);

    QStyleOptionHeader header;
    header.initFrom(this);
    header.rect = QRect(QPoint(0, 0), QPoint(w - 1, m_headerHeight));
    header.text = m_caption;
    header.icon = m_icon;
    header.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    header.iconAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    style()->drawControl(QStyle::CE_Header, &header, &painter);
    // A clip left behind by the style would cut the header's outline.
    painter.setClipping(false);
    frame.rect = header.rect;
    style()->drawPrimitive(QStyle::PE_Frame, &frame, &painter);
    return m_frame;
}

void HMonitorValueDisplay::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, frame());
    if (const AppFonts *fonts = AppFonts::instance())
        painter.setFont(fonts->headerFont());
    // Ends on the frame's last row: height 80 and header 29 give rows 29 to 78.
    const QRect valueRect(1, m_headerHeight, width() - 1, height() - 1 - m_headerHeight);
    if (!m_absence.isEmpty()) {
        // In the header's type beside the dash: the large type would not hold the word.
        painter.drawText(valueRect.adjusted(0, 0, -valueLineSpacing, 0), Qt::AlignRight | Qt::AlignVCenter,
                         m_absence);
    }
    painter.setFont(m_valueFont);
    painter.drawText(valueRect, Qt::AlignLeft | Qt::AlignVCenter, valueText());
    painter.end();
    QWidget::paintEvent(event);
}

void HMonitorValueDisplay::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
}

void HMonitorValueDisplay::changeEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
    case QEvent::EnabledChange:
        // frame() cannot detect a new palette, font or style by its own checks. The base handler
        // called below schedules the repaint.
        m_frame = QPixmap();
        break;
    default:
        break;
    }
    QWidget::changeEvent(event);
}
