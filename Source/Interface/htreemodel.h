#pragma once

#include <QAbstractItemModel>
#include <QList>

class HTreeModelItem;

// Base of every tree model of the program: a one-column tree over HTreeModelItem nodes, a fixed
// row height, the item key role, an optional drag and drop of top-level rows, and the keys of the
// expanded and current items that a view stores around a rebuild.
//
// Contract for a derived model: its constructor creates the root item (the root's text is the
// column header); it rebuilds inside beginResetModel/endResetModel after clearing the root's
// children; it answers its own roles in data() and passes the others here; it deletes the root in
// its destructor. GUI thread only: the base has no lock.
class HTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    static constexpr int KeyRole = Qt::UserRole + 10;
    static constexpr int RowHeight = 25;

    explicit HTreeModel(QObject *parent = nullptr);
    ~HTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;
    Qt::DropActions supportedDropActions() const override;

    // Called for every dragged row by a drop; the base refuses.
    virtual bool moveItem(const QModelIndex &source, const QModelIndex &destinationParent);

    // Switches drag and drop of top-level rows on, with this format name for the drag data.
    void setMimeType(const QString &type);

    QModelIndexList persistentIndexes() const { return persistentIndexList(); }
    void storeExpanded(const QModelIndex &index);
    void storeCurrent(const QModelIndexList &indexes);
    bool isStoredExpanded(const QModelIndex &index) const;
    bool isStoredCurrent(const QModelIndex &index) const;
    void clearStoredState();

protected:
    HTreeModelItem *itemAt(const QModelIndex &index) const;

    HTreeModelItem *m_rootItem = nullptr;

private:
    QList<int> m_expandedKeys;
    int m_currentKey = -1;
    QString m_mimeType;
    bool m_dragDrop = false;
};

// Every column-0 index of the model, depth first: a row, then its children, then the next row.
QList<QModelIndex> collectModelIndexes(QAbstractItemModel *model);
