/*
 * Paints and edits the cells of a parameter table, taking what each row needs from the roles of
 * AppModelParameters. createEditor opens a PrField and routes its change signal by the row's
 * receiver or kind; rows with buttons get no widget but are painted by paint and clicked through
 * editorEvent. Both take the button's area from buttonRect, so the drawn and the clickable area
 * agree, and share m_pressedRow for the pressed look. Parameter values belong to devices that can
 * disappear, so they are read under a ValueGuard lock.
 */
#include "htableedititem.h"

#include "appmodelparameters.h"
#include "editfield.h"
#include "parameters.h"
#include "prfield.h"
#include "valueguard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QStyle>
#include <QTableView>

namespace {
HParameter *rowParameter(const QModelIndex &index)
{
    // The role carries an untyped pointer, so the model has to store it as an HParameter *. An
    // index without one gives null, which the callers test first.
    return static_cast<HParameter *>(index.data(AppModelParameters::ParameterRole).value<void *>());
}

std::shared_ptr<ValueGuard> rowGuard(const QModelIndex &index)
{
    if (const auto *model = qobject_cast<const AppModelParameters *>(index.model()))
        return model->valueGuard();
    return nullptr;
}
} // namespace

HTableEditItem::HTableEditItem(QObject *parent) : QStyledItemDelegate(parent)
{
    // Queued signals store their arguments by registered type; without this, those that carry an
    // HParameter * could not be delivered.
    qRegisterMetaType<HParameter *>();
}

bool HTableEditItem::isNameButton(const QModelIndex &index)
{
    // Bit 0 of the marks turns the name cell into a button: marks of 3 do, marks of 2 do not.
    return index.column() == 0 && (index.data(AppModelParameters::MarkBitsRole).toInt() & 0x01);
}

// A null rectangle means that the cell has no button; paint and editorEvent both rely on that.
QRect HTableEditItem::buttonRect(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const bool button = index.data(AppModelParameters::KindRole).toInt() == ParameterRow::KindButton;
    if (index.column() == 1)
        return button ? option.rect : QRect();
    if (isNameButton(index))
        return option.rect;
    // A button row that the view spans over both columns (the device page's procedures): the
    // button takes the row, beside the check box when the row has one.
    const auto *view = qobject_cast<const QTableView *>(option.widget);
    // Without a span the button belongs to column 1 alone, and the name cell stays plain text.
    if (index.column() != 0 || !button || !view || view->columnSpan(index.row(), 0) < 2)
        return QRect();
    QRect rect = option.rect;
    if (index.flags() & Qt::ItemIsUserCheckable) {
        QStyleOptionViewItem check = option;
        initStyleOption(&check, index);
        const QStyle *style = view->style();
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &check, view);
        // QRect::right() is the last pixel inside the box, hence the + 1: a box ending at 20 with
        // a margin of 3 puts the button's left edge at 24.
        rect.setLeft(box.right() + 1 + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view));
    }
    return rect;
}

QWidget *HTableEditItem::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    HParameter *p = rowParameter(index);
    if (!p || !(index.flags() & Qt::ItemIsEditable))
        return nullptr;
    std::shared_ptr<ValueGuard> guard = rowGuard(index);
    {
        // The lock covers just this check and ends with the block. If it is not obtained, the
        // parameter must not be touched, and no editor opens.
        ValueGuard::Lock values(guard);
        if (!values || !p->isWritable())
            return nullptr;
    }
    const int kind = index.data(AppModelParameters::KindRole).toInt();
    QObject *receiver = index.data(AppModelParameters::ReceiverRole).value<QObject *>();
    const int key = index.data(AppModelParameters::KeyRole).toInt();

    auto *editor = new PrField(p, key, guard, parent, 2);
    editor->setFixedSize(option.rect.size());
    // An editor opened before the page heard of a procedure takes nothing while it runs.
    const QPointer<const AppModelParameters> model = qobject_cast<const AppModelParameters *>(index.model());
    // Evaluated at each call, not once on opening, so a block that begins later also reaches an
    // open editor. The QPointer turns null when the model is deleted, and the answer is then
    // false.
    const auto blocked = [model] { return model && model->editsBlocked(); };
    QList<EditField *> fields = editor->fields();
    if (editor->field())
        fields.append(editor->field());
    for (EditField *field : qAsConst(fields)) {
        field->marksUserEdit = userEdits;
        field->refusesEdits = blocked;
    }

    auto *self = const_cast<HTableEditItem *>(this);
    // A receiver takes precedence over the row's kind. The slot text is used in a string-based
    // connect, so the role has to hold it in the form the SLOT macro produces. Queued delivery
    // lets the editor finish its own event before the page reacts, for instance by rebuilding the
    // rows.
    if (receiver) {
        const QByteArray slot = index.data(AppModelParameters::SlotRole).toByteArray();
        connect(editor, SIGNAL(changed()), receiver, slot.constData(), Qt::QueuedConnection);
    } else if (kind == ParameterRow::KindRebuild) {
        connect(editor, &PrField::changed, self, &HTableEditItem::signalRebuild, Qt::QueuedConnection);
    } else if (kind == ParameterRow::KindReported) {
        // Direct, because onChangePrSend has to reach its direct listeners while the editor is
        // still handling the change.
        connect(editor, &PrField::changed, self, &HTableEditItem::onChangePrSend, Qt::DirectConnection);
    } else {
        connect(editor, &PrField::changed, self, &HTableEditItem::signalChange, Qt::QueuedConnection);
    }
    // Selected once it is on screen, so typing replaces the old value.
    connect(editor, &PrField::signalShow, editor, &PrField::selectAll, Qt::QueuedConnection);
    return editor;
}

void HTableEditItem::onChangePrSend()
{
    // sender() is set only while a signal is calling this slot; a plain call finds no field and
    // returns.
    auto *field = qobject_cast<PrField *>(sender());
    if (!field)
        return;
    HParameter *parameter = field->parameter();
    // The direct listeners hear of it now; the page's rules run after the editor's event.
    const QMetaObject::Connection later = connect(this, &HTableEditItem::signalChangePrDirect, this,
                                                  &HTableEditItem::signalChangePr, Qt::QueuedConnection);
    emit signalChangePrDirect(parameter);
    // The call queued by the emission is still delivered after the disconnect. If the link stayed,
    // links would pile up, and the third change would send signalChangePr three times.
    disconnect(later);
}

void HTableEditItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                           const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, option, index);
    HParameter *p = rowParameter(index);
    // Rows not yet read get the base painting only: no border lines, button or sample.
    if (!p || !index.data(AppModelParameters::ReadStateRole).toBool())
        return;

    if (cellBorders) {
        painter->save();
        painter->setPen(QPen(option.palette.color(QPalette::Current, QPalette::Shadow), 1, Qt::SolidLine,
                             Qt::SquareCap, Qt::BevelJoin));
        const QRect &r = option.rect;
        // Only the left and bottom edges are drawn; the line on the right comes from the next
        // cell's left edge.
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

    const QRect buttonArea = buttonRect(option, index);
    if (!buttonArea.isNull()) {
        QStyleOptionButton button;
        button.rect = buttonArea;
        button.state = option.state;
        // The pressed look depends on the row number alone, which is why editorEvent reports
        // dataChanged after changing it.
        if (index.row() == m_pressedRow)
            button.state |= QStyle::State_On;
        button.features = QStyleOptionButton::AutoDefaultButton;
        // A spanned row's text is its value cell's.
        button.text =
            (isNameButton(index) ? index : index.sibling(index.row(), 1)).data(Qt::DisplayRole).toString();
        button.palette = option.palette;
        button.fontMetrics = option.fontMetrics;
        QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter, nullptr);
        return;
    }

    if (index.column() == 1) {
        // The value belongs to a device that may be gone by now.
        ValueGuard::Lock values(rowGuard(index));
        // The type is read only after the lock is obtained, and the lock lasts through the
        // sample's painting, which still reads the parameter. The cast relies on TypeStyle marking
        // a ParameterStyle.
        if (values && p->type() == HParameter::TypeStyle)
            paintStyleSample(*static_cast<const ParameterStyle *>(p), painter, option);
    }
}

void HTableEditItem::paintStyleSample(const ParameterStyle &style, QPainter *painter,
                                      const QStyleOptionViewItem &option)
{
    painter->save();
    const QRect &cell = option.rect;
    const QString text = *CommonTexts::instance()->text(9);
    QRect textRect = option.fontMetrics.boundingRect(text);
    // The filled box starts 3 pixels inside the cell and is 6 wider than the text. With the cell's
    // left at 100 and text 20 wide, it covers 103 to 128.
    textRect.moveLeft(cell.left() + 3);
    textRect.setWidth(textRect.width() + 6);
    textRect.moveTop(cell.top() + (cell.height() - textRect.height()) / 2);
    painter->fillRect(textRect, style.fillColor());

    painter->setPen(style.color());
    painter->drawText(QRect(QPoint(cell.left() + 3, cell.top()), QPoint(cell.right(), cell.bottom())),
                      Qt::AlignLeft | Qt::AlignVCenter, text);

    const int y = cell.top() + (cell.height() + 1) / 2;
    const int limit = cell.right() + 1;
    // The line sample is 50 pixels long, cut at the cell's edge. A box ending at 128 gives 132 to
    // 182; with the limit at 150 it stops there, and with the limit at 120 both ends meet and
    // nothing is drawn.
    const int x1 = qMin(textRect.right() + 4, limit);
    const int x2 = qMin(textRect.right() + 54, limit);
    if (x1 != x2) {
        painter->setPen(QPen(style.color(), style.penWidth(), Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setRenderHint(QPainter::Antialiasing, true);
        painter->drawLine(QPointF(x1, y), QPointF(x2, y));
    }
    painter->restore();
}

bool HTableEditItem::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        if (auto *editor = qobject_cast<PrField *>(object)) {
            // The fields cancel first, because the base filter called below reacts to Escape by
            // closing the editor.
            if (editor->field())
                editor->field()->cancelEdit();
            for (EditField *field : editor->fields())
                field->cancelEdit();
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

bool HTableEditItem::editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                                 const QModelIndex &index)
{
    const QRect buttonArea = buttonRect(option, index);
    // Rows without a parameter, unread rows and cells without a button skip the button handling
    // and go straight to the base class.
    if (rowParameter(index) && index.data(AppModelParameters::ReadStateRole).toBool() &&
        !buttonArea.isNull()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Beside the button of a spanned row is its check box.
            if (!buttonArea.contains(static_cast<QMouseEvent *>(event)->pos()))
                break;
            m_pressedRow = index.row();
            // Makes the view repaint the cell, now with the pressed look.
            emit model->dataChanged(index, index);
            break;
        case QEvent::MouseMove:
            if (buttonArea.contains(static_cast<QMouseEvent *>(event)->pos())) {
                m_pressedRow = -1;
                emit model->dataChanged(index, index);
            }
            break;
        case QEvent::MouseButtonRelease: {
            if (buttonArea.contains(static_cast<QMouseEvent *>(event)->pos())) {
                const int key = index.data(AppModelParameters::MarkRole).toInt();
                QObject *receiver = index.data(AppModelParameters::ReceiverRole).value<QObject *>();
                // A name button reports through signalButtonPressed even when its row has a
                // receiver; the receiver is meant for the row's own button.
                if (receiver && !isNameButton(index)) {
                    // The receiver's slot runs once, from the event loop, with the key.
                    const QByteArray slot = index.data(AppModelParameters::SlotRole).toByteArray();
                    const QMetaObject::Connection once =
                        connect(this, SIGNAL(signalButtonPressedSpec(int)), receiver, slot.constData(),
                                Qt::QueuedConnection);
                    emit signalButtonPressedSpec(key);
                    // The queued call is already posted and still arrives; disconnecting keeps the
                    // next button's key from reaching this receiver as well.
                    disconnect(once);
                } else {
                    emit signalButtonPressed(key);
                }
            }
            // Also done when the mouse is released outside the button, which then ends the press
            // without reporting a key.
            m_pressedRow = -1;
            emit model->dataChanged(index, index);
            break;
        }
        default:
            break;
        }
    }
    // The base class gets the event in every case, since it is what toggles the check box beside a
    // spanned button.
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
