/*
 * Paints a port row as a check box, three text columns and a push button, and turns clicks on the
 * button into a signal with the row number. The constructor measures style and font once; paint
 * and editorEvent both take the button's place from buttonRect, so the drawn and the clickable
 * button agree. There is no button widget: its pressed look lives in m_pressedRow, which
 * editorEvent sets and paint reads, with dataChanged asking the view for the repaint in between.
 * Events not consumed here go on to QItemDelegate, which handles the check box.
 */
#include "modelportsitemdelegate.h"

#include "appfonts.h"
#include "appstyle.h"
#include "modelports.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

QStyle *windowStyle()
{
    QWidget *window = AppStyle::mainWindow();
    return window ? window->style() : QApplication::style();
}

QFontMetrics appMetrics()
{
    // Without an AppStyle or its metrics the application font is measured, so the delegate can be
    // built before the style exists.
    AppStyle *style = AppStyle::instance();
    if (style && style->fontMetrics())
        return *style->fontMetrics();
    return QFontMetrics(QApplication::font());
}

} // namespace

ModelPortsItemDelegate::ModelPortsItemDelegate(ModelPorts *model, QObject *parent)
    : QItemDelegate(parent), m_model(model), m_buttonText(tr("Параметры"))
{
    const QStyleOption option;
    const QRect indicator = windowStyle()->subElementRect(QStyle::SE_CheckBoxIndicator, &option);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: an indicator from 0 to
    // 12 is 13 pixels wide.
    m_indicatorWidth = indicator.right() - indicator.left() + 1;
    const QFontMetrics metrics = appMetrics();
    // Columns are counted in digits of the current font: a digit of 7 pixels gives 105 for the
    // name and 70 for the port.
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    m_nameWidth = 15 * digit;
    m_portWidth = 10 * digit;
    m_buttonWidth = metrics.horizontalAdvance(m_buttonText) + 20;
}

QRect ModelPortsItemDelegate::buttonRect(const QRect &row) const
{
    // Both corners are inside the rectangle: with row.right() at 299 and a button 80 wide, the
    // left edge is 220 and the button covers 220 to 299.
    return QRect(QPoint(row.right() + 1 - m_buttonWidth, row.top()), QPoint(row.right(), row.bottom()));
}

QSize ModelPortsItemDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The model decides the row size; if it gives none, toSize() returns an invalid QSize.
    return index.data(Qt::SizeHintRole).toSize();
}

void ModelPortsItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                   const QModelIndex &index) const
{
    // The base class goes first: it draws the background and the check box, and the texts and the
    // button are painted over them.
    QItemDelegate::paint(painter, option, index);

    const QString displayName = index.data(ModelPorts::DisplayNameRole).toString();
    const QString portName = index.data(ModelPorts::PortNameRole).toString();
    const QString details = index.data(ModelPorts::DetailsRole).toString();
    // Qt::Unchecked is 0, so a partly checked row counts as on too.
    const bool on = index.data(Qt::CheckStateRole).toInt() > 0;

    AppFonts *fonts = AppFonts::instance();
    const QFont mainFont = fonts ? fonts->mainFont() : QApplication::font();

    const QRect &row = option.rect;
    const int indent = m_indicatorWidth + m_margin + 5;
    const QRect nameRect(row.left() + indent, row.top(), m_nameWidth, row.height());
    const int portLeft = row.left() + indent + m_nameWidth + m_margin;
    // Linux device paths are longer than the column's usual width: the column grows to the whole
    // name while it takes at most half of what the row has left before the button.
    const int portRoom = (row.right() - portLeft - m_buttonWidth - m_margin) / 2;
    // With portLeft 130, row.right() 599, a button of 80 and a margin of 3, portRoom is 193: a
    // name 100 wide gets 103, one 250 wide gets 193, and a short one keeps m_portWidth. In a
    // narrow row portRoom may be negative, and qMax still keeps the usual width.
    const int portWidth =
        qMax(m_portWidth, qMin(QFontMetrics(mainFont).horizontalAdvance(portName) + m_margin, portRoom));
    const QRect portRect(portLeft, row.top(), portWidth, row.height());
    const int detailsLeft = portLeft + portWidth;
    const QRect detailsRect(QPoint(detailsLeft, row.top()), QPoint(row.right(), row.bottom()));

    QTextOption textOption(Qt::AlignLeft | Qt::AlignVCenter);
    textOption.setWrapMode(QTextOption::NoWrap);

    const bool selected = option.state & QStyle::State_Selected;
    // A selected row uses one text colour for all columns, because the column colours are chosen
    // for the normal background.
    auto pen = [&](QPalette::ColorRole role) {
        return option.palette.color(selected ? QPalette::HighlightedText : role);
    };

    QFont nameFont = mainFont;
    if (on) {
        nameFont = fonts ? fonts->boldFont() : mainFont;
        nameFont.setWeight(QFont::DemiBold);
    }

    // Device paths share long beginnings ("/dev/serial/by-id/usb-FTDI_..."): a name that does not
    // fit keeps its start and its end, so that two ports never look the same.
    const auto elided = [](const QFont &font, const QString &text, const QRect &rect,
                           Qt::TextElideMode mode) {
        return QFontMetrics(font).elidedText(text, mode, rect.width());
    };
    painter->save();
    painter->setFont(nameFont);
    painter->setPen(pen(QPalette::WindowText));
    painter->drawText(nameRect, elided(nameFont, displayName, nameRect, Qt::ElideMiddle), textOption);
    painter->setFont(mainFont);
    painter->setPen(pen(QPalette::Link));
    painter->drawText(portRect, elided(mainFont, portName, portRect, Qt::ElideMiddle), textOption);
    painter->setPen(pen(QPalette::Mid));
    // The button is drawn over the end of the details.
    const QRect detailsVisible = detailsRect.adjusted(0, 0, -m_buttonWidth - m_margin, 0);
    // The text is cut to detailsVisible, so its ellipsis ends a margin before the button although
    // the drawing rectangle runs to the row's end.
    painter->drawText(detailsRect, elided(mainFont, details, detailsVisible, Qt::ElideRight), textOption);
    painter->restore();

    QStyleOptionButton button;
    button.rect = buttonRect(row);
    button.text = m_buttonText;
    button.state = QStyle::State_Enabled;
    if (index.row() == m_pressedRow)
        button.state |= QStyle::State_Sunken;
    windowStyle()->drawControl(QStyle::CE_PushButton, &button, painter);
}

bool ModelPortsItemDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                         const QStyleOptionViewItem &option, const QModelIndex &index)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return QItemDelegate::editorEvent(event, model, option, index);

    // The event position and option.rect are both in viewport coordinates, so they compare without
    // mapping.
    const QPointF local = static_cast<QMouseEvent *>(event)->localPos();
    const bool onButton = buttonRect(option.rect).contains(QPoint(qRound(local.x()), qRound(local.y())));
    if (type == QEvent::MouseButtonPress && onButton) {
        m_pressedRow = index.row();
        emit model->dataChanged(index, index);
        return true;
    }
    if (type == QEvent::MouseButtonDblClick && onButton)
        return true;
    if (type == QEvent::MouseButtonRelease) {
        if (onButton)
            emit signalEditButton(index.row());
        if (m_pressedRow >= 0) {
            // The row pressed may not be the row under the release, so its index is fetched anew.
            // m_pressedRow is reset before dataChanged, so that the repaint finds -1 and draws the
            // button raised.
            const QModelIndex pressed = model->index(m_pressedRow, 0);
            m_pressedRow = -1;
            emit model->dataChanged(pressed, pressed);
        }
    }
    return QItemDelegate::editorEvent(event, model, option, index);
}
