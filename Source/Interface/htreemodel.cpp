/*
 * Maps Qt's model indexes onto HTreeModelItem nodes: a valid index carries its node as internal
 * pointer, and an invalid one stands for the root, which is null until a derived model creates it.
 * A drag packs rows and columns into bytes; a drop unpacks them and passes each to moveItem, which
 * refuses unless a derived model overrides it. Keys, unlike indexes, outlive a rebuild, so a view
 * stores them before it, asks for them afterwards and then clears them.
 */
#include "htreemodel.h"

#include "htreemodelitem.h"

#include <QDataStream>
#include <QMimeData>
#include <QSize>

namespace {
// One drag record: row and column, each a signed 32-bit little-endian number. The parent is not
// recorded, so records address top-level rows.
constexpr int dragRecordSize = 8;

int keyOf(const QModelIndex &index)
{
    // An invalid index has no model and gives 0, the same result as a model that answers nothing
    // for the key role.
    if (!index.model())
        return 0;
    return index.model()->data(index, HTreeModel::KeyRole).toInt();
}
} // namespace

HTreeModel::HTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

HTreeModel::~HTreeModel() = default;

HTreeModelItem *HTreeModel::itemAt(const QModelIndex &index) const
{
    if (index.isValid())
        return static_cast<HTreeModelItem *>(index.internalPointer());
    return m_rootItem;
}

QModelIndex HTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex compares row and column with rowCount and columnCount, so an index outside the tree
    // comes back invalid.
    if (!hasIndex(row, column, parent))
        return QModelIndex();
    HTreeModelItem *parentItem = itemAt(parent);
    HTreeModelItem *child = parentItem ? parentItem->child(row) : nullptr;
    if (!child)
        return QModelIndex();
    return createIndex(row, column, child);
}

QModelIndex HTreeModel::parent(const QModelIndex &index) const
{
    if (!index.isValid())
        return QModelIndex();
    auto *item = static_cast<HTreeModelItem *>(index.internalPointer());
    HTreeModelItem *parentItem = item ? item->parentItem() : nullptr;
    // The root has no index of its own, so a top-level row reports an invalid parent; views rely
    // on this to end their climb.
    if (!parentItem || parentItem == m_rootItem)
        return QModelIndex();
    return createIndex(parentItem->row(), 0, parentItem);
}

int HTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children, as Qt's views expect of a tree.
    if (parent.column() > 0)
        return 0;
    HTreeModelItem *item = itemAt(parent);
    return item ? item->childCount() : 0;
}

int HTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant HTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !index.internalPointer())
        return QVariant();
    if (role == Qt::SizeHintRole)
        return QSize(0, RowHeight);
    if (role == KeyRole)
        return static_cast<HTreeModelItem *>(index.internalPointer())->key();
    return QVariant();
}

QVariant HTreeModel::headerData(int, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && m_rootItem)
        return m_rootItem->text();
    return QVariant();
}

void HTreeModel::setMimeType(const QString &type)
{
    m_mimeType = type;
    m_dragDrop = true;
}

Qt::DropActions HTreeModel::supportedDropActions() const
{
    if (m_dragDrop)
        return Qt::MoveAction;
    return QAbstractItemModel::supportedDropActions();
}

QStringList HTreeModel::mimeTypes() const
{
    if (m_dragDrop)
        return QStringList(m_mimeType);
    return QAbstractItemModel::mimeTypes();
}

QMimeData *HTreeModel::mimeData(const QModelIndexList &indexes) const
{
    if (!m_dragDrop)
        return QAbstractItemModel::mimeData(indexes);
    QByteArray records;
    QDataStream stream(&records, QIODevice::WriteOnly);
    stream.setByteOrder(QDataStream::LittleEndian);
    for (const QModelIndex &index : indexes) {
        // An accepted index adds 8 bytes: row 2, column 0 is written as 02 00 00 00 00 00 00 00.
        if (index.row() < 0 || index.column() < 0 || !index.model())
            continue;
        stream << qint32(index.row()) << qint32(index.column());
    }
    auto *mime = new QMimeData;
    mime->setData(m_mimeType, records);
    return mime;
}

bool HTreeModel::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                              const QModelIndex &parent)
{
    if (!m_dragDrop)
        return QAbstractItemModel::dropMimeData(data, action, row, column, parent);
    if (action == Qt::IgnoreAction)
        return true;
    // A drop onto a row arrives with column -1 and passes this test.
    if (column > 0 || !data || !data->hasFormat(m_mimeType))
        return false;

    const QByteArray records = data->data(m_mimeType);
    QDataStream stream(records);
    stream.setByteOrder(QDataStream::LittleEndian);
    QList<QModelIndex> sources;
    // Bytes short of a full record are ignored: 20 bytes give two records, and the last 4 are left
    // unread.
    for (int i = 0; i + dragRecordSize <= records.size(); i += dragRecordSize) {
        qint32 sourceRow = 0;
        qint32 sourceColumn = 0;
        stream >> sourceRow >> sourceColumn;
        sources.append(index(sourceRow, sourceColumn, QModelIndex()));
    }
    // The drop row is not used: a row dropped onto another row takes that row's place.
    for (const QModelIndex &source : sources) {
        // The first refusal ends the drop with false; rows moved before it stay moved.
        if (!moveItem(source, parent))
            return false;
    }
    return true;
}

bool HTreeModel::moveItem(const QModelIndex &, const QModelIndex &)
{
    return false;
}

void HTreeModel::storeExpanded(const QModelIndex &index)
{
    m_expandedKeys.append(keyOf(index));
}

void HTreeModel::storeCurrent(const QModelIndexList &indexes)
{
    // -1 means "none", but it is also the key of an item that was never given one, so such an item
    // matches an empty selection.
    m_currentKey = indexes.isEmpty() ? -1 : keyOf(indexes.first());
}

bool HTreeModel::isStoredExpanded(const QModelIndex &index) const
{
    return m_expandedKeys.contains(keyOf(index));
}

bool HTreeModel::isStoredCurrent(const QModelIndex &index) const
{
    return keyOf(index) == m_currentKey;
}

void HTreeModel::clearStoredState()
{
    m_expandedKeys.clear();
    m_currentKey = -1;
}

namespace {
void collectRows(QAbstractItemModel *model, const QModelIndex &parent, QList<QModelIndex> &out)
{
    // The row count is read once per parent, so the model must not change during the walk.
    const int rows = model->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model->index(row, 0, parent);
        out.append(child);
        collectRows(model, child, out);
    }
}
} // namespace

QList<QModelIndex> collectModelIndexes(QAbstractItemModel *model)
{
    QList<QModelIndex> indexes;
    if (model)
        collectRows(model, QModelIndex(), indexes);
    return indexes;
}
