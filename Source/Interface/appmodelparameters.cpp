/*
 * Presents a list of heap-allocated rows as a two-column table for Qt views. The add methods build
 * a row and pass it to appendRow, which returns its index. Questions about the row itself are
 * answered directly in data, while those that need the parameter go on to valueData with the value
 * guard held. The row kind decides who owns the parameter, and clear and the destructor both
 * follow that rule through deleteRow. A drag writes row numbers into a mime payload; a drop turns
 * them into move signals and leaves the reordering to the receiver.
 */
#include "appmodelparameters.h"

#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "parameters.h"
#include "settings.h"
#include "valueguard.h"

#include <QDataStream>
#include <QMimeData>

namespace {
// Owned texts keep at most this many characters.
constexpr quint8 ownedTextLength = 255;
const char defaultDragFormat[] = "application/vnd.parameters.list";

QColor schemeColor(int index)
{
    return AppStyle::instance()->color(index);
}

// Also false while no Settings object exists, so a table can be drawn without one.
bool setting(int id)
{
    const Settings *settings = Settings::instance();
    return settings && settings->value(id).toBool();
}
} // namespace

AppModelParameters::AppModelParameters(QObject *parent) : QAbstractTableModel(parent) {}

AppModelParameters::~AppModelParameters()
{
    for (ParameterRow *row : qAsConst(m_rows))
        deleteRow(row);
}

// The kind decides ownership: an owning row takes its parameter with it, a borrowing row leaves
// the caller's object alone. A row's kind may therefore change only to one with the same
// ownership, or the parameter leaks or is deleted by the wrong side.
void AppModelParameters::deleteRow(ParameterRow *row)
{
    if (ParameterRow::ownsParameter(row->kind))
        delete row->parameter;
    delete row;
}

int AppModelParameters::appendRow(ParameterRow *row)
{
    // A key of -1 means that none is set. Otherwise the rows appended from here on share the key
    // until setRowKey changes it.
    if (m_rowKey != -1)
        row->key = m_rowKey;
    // Each append is a full reset, so attached views drop their selection and persistent indexes.
    // The count is renewed before the reset ends, because views ask for it again at that moment.
    beginResetModel();
    m_rows.append(row);
    m_rowCount = m_rows.size();
    endResetModel();
    return m_rowCount - 1;
}

// The parameter stays the caller's unless the kind is an owning one; a borrowed parameter must
// outlive the row.
int AppModelParameters::addParameter(HParameter *parameter, int kind)
{
    auto *row = new ParameterRow;
    row->kind = quint8(kind);
    row->parameter = parameter;
    return appendRow(row);
}

int AppModelParameters::addCaption(const QString &text)
{
    auto *row = new ParameterRow;
    row->kind = ParameterRow::KindCaption;
    row->parameter = new ParameterString(&text, ownedTextLength, HParameter::AccessReadOnly);
    return appendRow(row);
}

int AppModelParameters::addAction(const QString &name, QObject *receiver, const QString &slot,
                                  int actionIndex)
{
    auto *row = new ParameterRow;
    row->kind = ParameterRow::KindButton;
    // The name cell of an action stays empty: the borrowed caption is the shared empty text.
    auto *text = new ParameterString(CommonTexts::instance()->text(1), ownedTextLength, 2);
    text->setText(name);
    row->parameter = text;
    row->receiver = receiver;
    row->slot = slot.toLatin1();
    // The index is narrowed to one byte, so it must lie within 0 to 255; 256 would be stored as 0.
    row->mark = quint8(actionIndex);
    return appendRow(row);
}

int AppModelParameters::addButton(const QString &caption, const QString &text, QObject *receiver,
                                  const QString &slot, int key)
{
    auto *row = new ParameterRow;
    row->kind = ParameterRow::KindButton;
    auto *value = new ParameterString(&caption, ownedTextLength, HParameter::AccessReadOnly);
    value->setText(text);
    row->parameter = value;
    row->receiver = receiver;
    row->slot = slot.toLatin1();
    row->mark = quint8(key);
    return appendRow(row);
}

int AppModelParameters::addRow(HParameter *parameter, uchar kind, QObject *receiver, const QString &slot)
{
    auto *row = new ParameterRow;
    row->kind = kind;
    row->parameter = parameter;
    row->receiver = receiver;
    row->slot = slot.toLatin1();
    return appendRow(row);
}

int AppModelParameters::addTextRow(const QString &caption, const QString &text)
{
    auto *row = new ParameterRow;
    row->kind = ParameterRow::KindText;
    auto *value = new ParameterString(&caption, ownedTextLength, HParameter::AccessReadOnly);
    value->setText(text);
    row->parameter = value;
    return appendRow(row);
}

// Built as a text row and then relabelled. This works because both kinds hold a parameter created
// here, so deleteRow must treat them alike.
int AppModelParameters::addNote(const QString &caption, const QString &text)
{
    const int index = addTextRow(caption, text);
    m_rows[index]->kind = ParameterRow::KindNote;
    return index;
}

// Empties the rows only: the row key, device, guard and the read and edit states survive, so a
// refill continues under the same key and the same gate.
void AppModelParameters::clear()
{
    beginResetModel();
    for (ParameterRow *row : qAsConst(m_rows))
        deleteRow(row);
    m_rows.clear();
    m_rowCount = 0;
    endResetModel();
}

void AppModelParameters::setCheckable(bool on)
{
    m_checkable = on;
    refresh();
}

// Announces column 0 alone, which holds the names, check boxes and state icons; updateAll covers
// the values too. An empty table has no last row to name, hence the test.
void AppModelParameters::refresh()
{
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 0));
}

void AppModelParameters::updateAll()
{
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 1));
}

// Reordering switches dragging with it, so turning it off also ends dragging that setMimeType had
// enabled. A format set earlier is kept; the default only fills an empty one.
void AppModelParameters::setReorderable(bool on)
{
    m_reorderMode = on;
    m_dragEnabled = on;
    if (on && m_dragFormat.isEmpty())
        m_dragFormat = QLatin1String(defaultDragFormat);
    emit dataChanged(QModelIndex(), QModelIndex());
}

// Source and target of a drag need the same format, since dropMimeData refuses others. The drag
// and drop flags of the cells still depend on setReorderable.
void AppModelParameters::setMimeType(const QString &type)
{
    m_dragFormat = type;
    m_dragEnabled = true;
}

// A string parameter receives the text itself. For another type, or a row without a parameter, the
// text is kept in the row and shown in place of the value, and an empty text lifts that override
// again.
void AppModelParameters::setValueText(int row, const QString &text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    ParameterRow *r = m_rows[row];
    if (r->parameter && r->parameter->type() == HParameter::TypeString) {
        {
            // The inner block releases the guard before dataChanged goes out, because receivers
            // may call data, which takes the guard again. If the lock is not granted, the text is
            // dropped and no change is announced.
            ValueGuard::Lock values(m_guard);
            if (!values)
                return;
            static_cast<ParameterString *>(r->parameter)->setText(text);
        }
        emit dataChanged(index(row, 1), index(row, 1));
    } else {
        r->valueText = text;
    }
}

// An empty text brings back the parameter's own name, as valueData prefers the override only while
// it has content.
void AppModelParameters::setCaptionText(int row, const QString &text)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row]->captionText = text;
    emit dataChanged(index(row, 0), index(row, 0));
}

void AppModelParameters::setRowMark(int row, uchar mark)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row]->mark = mark;
    // Bit 0 tells readers of MarkBitsRole that a mark was set, even a mark of 0. The other bits
    // keep their state.
    m_rows[row]->markBits |= 0x01;
    emit dataChanged(index(row, 0), index(row, 0));
}

// Buttons and rows without a parameter count as visible. A value not yet read is hidden only while
// the whole menu is unread; once m_readState is true it shows what it holds.
bool AppModelParameters::isValueHidden(const ParameterRow &row) const
{
    if (row.kind == ParameterRow::KindButton || !row.parameter)
        return false;
    const HParameter *p = row.parameter;
    // After a failed read a value that was once good stays visible beside the error icon.
    return (p->readState == HParameter::StateNotRead && !m_readState) ||
           (p->readState == HParameter::StateFailed && !p->isInitialized());
}

// Decides whether an enumeration is drawn as a lamp. The shared on/off list is recognised by its
// address, a separate copy by comparing codes and texts entry by entry. Order counts: the same two
// entries in reverse do not match, and a list of another length fails before the loop.
bool AppModelParameters::isOnOffList(const HParameter *parameter)
{
    if (!parameter || parameter->type() != HParameter::TypeEnum)
        return false;
    const QList<ListItem> *items = static_cast<const ParameterEnum *>(parameter)->itemList();
    const QList<ListItem> *onOff = CommonTexts::instance()->list(4);
    if (!items)
        return false;
    if (items == onOff)
        return true;
    if (items->size() != onOff->size())
        return false;
    for (int i = 0; i < items->size(); ++i) {
        if (items->at(i).code != onOff->at(i).code || items->at(i).text != onOff->at(i).text)
            return false;
    }
    return true;
}

// Only announces the wish to move; the rows stay in place until a receiver acts. An invalid
// target, such as the empty area of the view, is reported as row -1.
bool AppModelParameters::moveItem(const QModelIndex &from, const QModelIndex &to)
{
    emit signalMoveItems(from.row(), to.row());
    return true;
}

// Cells have no children, so a valid parent must give 0, or views could take the table for a tree.
int AppModelParameters::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rowCount;
}

int AppModelParameters::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant AppModelParameters::data(const QModelIndex &index, int role) const
{
    // While the model is blocked no role is answered, so views draw blank cells and touch no
    // parameter.
    if (!index.isValid() || m_blocked || index.row() >= m_rows.size())
        return QVariant();
    const ParameterRow &row = *m_rows.at(index.row());
    switch (role) {
    case ParameterRole:
        // Only the pointer is handed out here, without the guard. Following it falls under the
        // same guard rule as valueData.
        return QVariant::fromValue(static_cast<void *>(row.parameter));
    case KindRole:
        return QVariant::fromValue(row.kind);
    case MarkRole:
        return QVariant::fromValue(row.mark);
    case ReceiverRole:
        return QVariant::fromValue(row.receiver);
    case SlotRole:
        return row.slot;
    case MarkBitsRole:
        return QVariant::fromValue(row.markBits);
    case KeyRole:
        return row.key;
    case ReadStateRole:
        return m_readState;
    case MenuPositionRole:
        return row.menuPosition;
    case Qt::CheckStateRole:
        if (index.column() == 0 && m_checkable)
            return row.ticked ? Qt::Checked : Qt::Unchecked;
        // An invalid variant means no check box at all, whereas Qt::Unchecked would draw an empty
        // one.
        return QVariant();
    default:
        break;
    }
    // Has to precede valueData, which follows the pointer without testing it. Such a row stays
    // blank, its caption override included.
    if (!row.parameter)
        return QVariant();
    // The values belong to a device that its port thread updates, and may delete.
    ValueGuard::Lock values(m_guard);
    // Without access the cell is blank for this call, and the parameter, which may be gone, is not
    // touched.
    if (!values)
        return QVariant();
    return valueData(row, index.column(), role);
}

// Expects a non-null parameter and the guard held by the caller; data ensures both.
QVariant AppModelParameters::valueData(const ParameterRow &row, int column, int role) const
{
    const HParameter *p = row.parameter;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == 0)
            return !row.captionText.isEmpty() ? row.captionText : (p->name() ? *p->name() : QString());
        // The order of these tests matters. An override text wins even over a hidden value, hiding
        // comes before masking, and the mask comes before the value is turned into text.
        if (!row.valueText.isEmpty())
            return row.valueText;
        if (isValueHidden(row))
            return QVariant();
        // A password typed for a procedure never shows, not even its length.
        if (p->isMasked())
            return QStringLiteral("••••");
        if (p->unitText)
            return p->toString() + QLatin1Char(' ') + *p->unitText;
        return p->toString();
    case Qt::DecorationRole:
        if (column == 0) {
            const AppIcons *icons = AppIcons::instance();
            switch (p->readState) {
            case HParameter::StateRepeating:
                return icons->icon(AppIcons::iconWarning);
            case HParameter::StateFailed:
                return icons->icon(AppIcons::iconError);
            case HParameter::StateRead:
                return icons->icon(p->isMeasured() ? AppIcons::iconMeasured : AppIcons::iconSuccess);
            default:
                return QVariant();
            }
        }
        // A hidden value gets no lamp, because an unread 0 would look like a real off.
        if ((row.kind == ParameterRow::KindParameter || row.kind == ParameterRow::KindReported) &&
            !isValueHidden(row) && isOnOffList(p)) {
            // The cast is valid because isOnOffList has already checked for the enum type.
            const bool on = static_cast<const ParameterEnum *>(p)->value() != 0;
            return AppIcons::instance()->icon(on ? AppIcons::iconLampOn : AppIcons::iconLampOff);
        }
        return QVariant();
    case Qt::ToolTipRole:
        if (column == 0 && m_device &&
            (p->readState == HParameter::StateRepeating || p->readState == HParameter::StateFailed)) {
            if (const HartCommand *command = m_device->commandByIndex(p->commandTag)) {
                // A request refused before sending (a text the wire cannot carry) has no response
                // code but as much need of its reason.
                if (command->responseCode != 0 || command->isRequestRefused())
                    return command->message;
            }
        }
        return QVariant();
    case Qt::FontRole: {
        const Settings *settings = Settings::instance();
        if (settings && settings->value(idHeaderFontMode).toInt() != 0 &&
            (row.kind == ParameterRow::KindCaption || p->isMeasured()))
            return AppFonts::instance()->boldFont();
        return QVariant();
    }
    case Qt::TextAlignmentRole:
        if (column == 0 && row.kind != ParameterRow::KindCaption && setting(idParNameRightAlign))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (column == 1 && row.kind == ParameterRow::KindButton)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::BackgroundRole:
        // The first match decides. An unread menu colours the row alike whatever its kind, then
        // the kind counts, then measured, then writable. A measured value that is also changed
        // thus gets colour 9, not colour 4. A writable, unchanged value returns nothing and keeps
        // the view's own background.
        if (!m_readState)
            return schemeColor(8);
        switch (row.kind) {
        case ParameterRow::KindNote:
            return schemeColor(6);
        case ParameterRow::KindHighlighted:
            return schemeColor(7);
        case ParameterRow::KindCaption:
            return schemeColor(3);
        default:
            break;
        }
        if (p->isMeasured())
            return schemeColor(9);
        if (p->isWritable())
            return p->isChanged() ? QVariant(schemeColor(4)) : QVariant();
        return schemeColor(5);
    case Qt::ForegroundRole:
        // Colour 2 belongs with the yellow of colour 4 behind a changed value; AppStyle makes it
        // black in schemes 1 and 2, where the usual text is light.
        if (m_readState && row.kind != ParameterRow::KindCaption && row.kind != ParameterRow::KindNote &&
            row.kind != ParameterRow::KindHighlighted && p->isChanged())
            return schemeColor(2);
        return QVariant();
    default:
        return QVariant();
    }
}

// Takes ticks and menu positions only; an edited value sent with EditRole is refused. The menu
// position must be set before a signalled tick, because the signal identifies the entry by it.
bool AppModelParameters::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    ParameterRow &row = *m_rows[index.row()];
    switch (role) {
    case Qt::CheckStateRole:
    case SilentCheckRole:
        if (index.column() != 0)
            return false;
        // Only Qt::Checked, which is 2, ticks the row; a partial check, 1, counts as unticked.
        row.ticked = value.toInt() == Qt::Checked;
        if (role == Qt::CheckStateRole) {
            emit dataChanged(index, index, {Qt::CheckStateRole});
            emit signalCheckStateChanged(row.menuPosition, row.ticked);
        }
        return true;
    case MenuPositionRole:
        row.menuPosition = value.toInt();
        return true;
    default:
        return false;
    }
}

QVariant AppModelParameters::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        if (section == 0)
            return *CommonTexts::instance()->text(2);
        if (section == 1)
            return *CommonTexts::instance()->text(3);
        return QVariant();
    }
    // Row headers count from 1, so section 0 shows "1".
    return QString::number(section + 1);
}

void AppModelParameters::setEditsBlocked(bool on)
{
    if (m_editsBlocked == on)
        return;
    m_editsBlocked = on;
    // Qt has no signal of its own for changed item flags, so the whole table is announced to make
    // views look again.
    if (m_rowCount > 0)
        emit dataChanged(index(0, 0), index(m_rowCount - 1, 1));
}

Qt::ItemFlags AppModelParameters::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // Drops between rows or on the empty area address the invalid index, so it needs the drop flag
    // as well.
    if (!index.isValid())
        return m_reorderMode ? result | Qt::ItemIsDropEnabled : result;
    if (index.column() == 0 && m_checkable)
        result |= Qt::ItemIsUserCheckable;
    if (index.column() == 1 && m_readState && !m_editsBlocked)
        result |= Qt::ItemIsEditable;
    if (m_reorderMode)
        result |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    return result;
}

QStringList AppModelParameters::mimeTypes() const
{
    if (!m_dragEnabled)
        return QAbstractTableModel::mimeTypes();
    return {m_dragFormat};
}

// Writes two little-endian 32-bit numbers per row, the row and a column of 0; dropMimeData must
// read the same layout. Rows 2 and 5 give 2, 0, 5, 0, which is 16 bytes.
QMimeData *AppModelParameters::mimeData(const QModelIndexList &indexes) const
{
    if (!m_dragEnabled)
        return QAbstractTableModel::mimeData(indexes);
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    for (const QModelIndex &index : indexes) {
        // A selected row arrives as two cells; taking column 0 alone keeps it from being written
        // twice.
        if (index.isValid() && index.column() == 0)
            stream << qint32(index.row()) << qint32(0);
    }
    auto *mime = new QMimeData;
    mime->setData(m_dragFormat, bytes);
    return mime;
}

bool AppModelParameters::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                                      const QModelIndex &parent)
{
    if (!m_dragEnabled)
        return QAbstractTableModel::dropMimeData(data, action, row, column, parent);
    if (action == Qt::IgnoreAction)
        return true;
    // Column -1, which Qt passes for a drop directly on a cell, is accepted along with column 0.
    if (!data || !data->hasFormat(m_dragFormat) || column > 0)
        return false;
    QByteArray bytes = data->data(m_dragFormat);
    QDataStream stream(&bytes, QIODevice::ReadOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    while (!stream.atEnd()) {
        qint32 sourceRow = 0;
        qint32 sourceColumn = 0;
        stream >> sourceRow >> sourceColumn;
        // A payload cut off within a pair ends the loop without a move for that pair. Moves
        // already announced stand, and the drop still counts as accepted.
        if (stream.status() != QDataStream::Ok)
            break;
        // The target comes from parent, not from the row argument. A source number outside the
        // table becomes an invalid index and is reported as row -1.
        if (!moveItem(index(sourceRow, sourceColumn), parent))
            return false;
    }
    return true;
}

Qt::DropActions AppModelParameters::supportedDropActions() const
{
    if (!m_dragEnabled)
        return QAbstractTableModel::supportedDropActions();
    // After a move the view asks the model to remove the source rows. The inherited removeRows
    // declines, so no row is lost.
    return Qt::MoveAction;
}
