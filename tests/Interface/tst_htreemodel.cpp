/*
 * Checks the common behaviour of a tree model on a small fixed tree: navigation, roles, header,
 * row order, drag and drop, and the remembered expanded and current rows. TestTree supplies the
 * rows and, instead of moving anything, notes each requested move, so a drop can be judged by its
 * return value and by the list of moves. The helpers records() and mime() build the bytes and the
 * container that a drag would deliver. Each test that needs a model builds its own, so stored
 * state and moves never pass from one test to another.
 */
#include "htreemodel.h"
#include "htreemodelitem.h"

#include <QMimeData>
#include <QSize>
#include <QTest>
#include <QtEndian>

namespace {

const QString mimeType = QStringLiteral("application/x-test-rows");

// Two levels: rows "a" (key 10, children "a0" key 11, "a1" key 12), "b" (key 20), "c" (key -1).
class TestTree : public HTreeModel
{
public:
    // With acceptMoves false, moveItem() falls through to the base class, which lets a test see
    // what a model without its own move does.
    explicit TestTree(bool acceptMoves = true) : m_acceptMoves(acceptMoves)
    {
        m_rootItem = new HTreeModelItem(nullptr);
        // The root is not a row itself. Its text is what the horizontal header shows, for section
        // 0 as well as for section 5.
        m_rootItem->setText(QStringLiteral("Заголовок"));
        HTreeModelItem *a = add(m_rootItem, QStringLiteral("a"), 10);
        add(a, QStringLiteral("a0"), 11);
        add(a, QStringLiteral("a1"), 12);
        add(m_rootItem, QStringLiteral("b"), 20);
        // Key -1 is also the value stored for an empty selection, and storedState() relies on this
        // row to show the match.
        add(m_rootItem, QStringLiteral("c"), -1);
    }
    ~TestTree() override { delete m_rootItem; }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Only the display text is answered here; the size hint, the key and the other roles come
        // from the base class, which is what the tests are after.
        if (index.isValid() && role == Qt::DisplayRole)
            return itemAt(index)->text();
        return HTreeModel::data(index, role);
    }

    bool moveItem(const QModelIndex &source, const QModelIndex &destination) override
    {
        if (!m_acceptMoves)
            return HTreeModel::moveItem(source, destination);
        // Only row numbers are kept, so rows with the same number under different parents would
        // look alike. The drops in these tests use top-level rows.
        moves.append({source.row(), destination.row()});
        return true;
    }

    // An index in a column the model does not have, as a view might still hold one.
    QModelIndex secondColumn(int row) const { return createIndex(row, 1, m_rootItem->child(row)); }

    QList<QPair<int, int>> moves;

private:
    static HTreeModelItem *add(HTreeModelItem *parent, const QString &text, int key)
    {
        // Passing the parent to the constructor does not put the item into the parent's list;
        // until appendChild() its row() is -1, as itemRows() shows.
        auto *item = new HTreeModelItem(parent);
        item->setText(text);
        item->setKey(key);
        item->setType(0);
        parent->appendChild(item);
        return item;
    }
    bool m_acceptMoves;
};

// Each pair becomes 8 bytes, two little-endian 32-bit numbers, whatever the byte order of the
// machine. The pair (1, 0) gives 01 00 00 00 00 00 00 00.
QByteArray records(std::initializer_list<QPair<qint32, qint32>> list)
{
    QByteArray bytes;
    for (const auto &record : list) {
        char buffer[8];
        qToLittleEndian<qint32>(record.first, buffer);
        qToLittleEndian<qint32>(record.second, buffer + 4);
        // The length is passed because the buffer holds zero bytes, at which a plain C string
        // would end.
        bytes.append(buffer, 8);
    }
    return bytes;
}

// The caller owns the returned object; the tests hold it in a QScopedPointer.
QMimeData *mime(const QString &format, const QByteArray &bytes)
{
    auto *data = new QMimeData;
    data->setData(format, bytes);
    return data;
}

} // namespace

class TestHTreeModel : public QObject
{
    Q_OBJECT

private slots:
    void navigation()
    {
        TestTree tree;
        QCOMPARE(tree.rowCount(), 3);
        const QModelIndex a = tree.index(0, 0);
        QCOMPARE(tree.rowCount(a), 2);
        QCOMPARE(tree.columnCount(), 1);
        QCOMPARE(tree.columnCount(a), 1);
        // Column 1 does not exist, and a parent in a later column has no rows.
        QVERIFY(!tree.index(0, 1).isValid());
        QCOMPARE(tree.rowCount(tree.secondColumn(0)), 0);
        // Rows run from 0 to 2, so 3 is the first row past the end and -1 the first before the
        // start.
        QVERIFY(!tree.index(3, 0).isValid());
        QVERIFY(!tree.index(-1, 0).isValid());
        QVERIFY(!tree.parent(a).isValid());
        const QModelIndex a1 = tree.index(1, 0, a);
        QCOMPARE(a1.data().toString(), QStringLiteral("a1"));
        // Equal indexes need the same row, column, internal pointer and model, so parent() has to
        // rebuild exactly the index that index(0, 0) gave.
        QCOMPARE(tree.parent(a1), a);
        QVERIFY(!tree.parent(QModelIndex()).isValid());
    }

    void rolesAndHeader()
    {
        TestTree tree;
        const QModelIndex b = tree.index(1, 0);
        QCOMPARE(b.data(Qt::SizeHintRole).toSize(), QSize(0, 25));
        QCOMPARE(tree.index(0, 0, tree.index(0, 0)).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
        QCOMPARE(b.data(HTreeModel::KeyRole).toInt(), 20);
        // Fixes the number behind KeyRole, so code that uses Qt::UserRole + 10 directly keeps
        // getting the key.
        QCOMPARE(b.data(Qt::UserRole + 10).toInt(), 20);
        QVERIFY(!b.data(Qt::DecorationRole).isValid());
        QVERIFY(!tree.data(QModelIndex(), Qt::SizeHintRole).isValid());
        QCOMPARE(tree.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Заголовок"));
        QCOMPARE(tree.headerData(5, Qt::Horizontal).toString(), QStringLiteral("Заголовок"));
        QVERIFY(!tree.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!tree.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());
    }

    void itemRows()
    {
        HTreeModelItem root(nullptr);
        auto *orphan = new HTreeModelItem(&root); // not appended
        // An item without a parent reports row 0, while one that has a parent but is not in its
        // list reports -1.
        QCOMPARE(root.row(), 0);
        QCOMPARE(orphan->row(), -1);
        QVERIFY(!root.child(0));
        root.appendChild(orphan);
        QCOMPARE(orphan->row(), 0);
        QVERIFY(!root.child(1));
        QVERIFY(!root.child(-1));
        root.clearChildren();
        QCOMPARE(root.childCount(), 0);
    }

    // A row comes before its children, and they come before its next sibling, so a0 and a1 have to
    // stand between a and b.
    void collectIsPreOrder()
    {
        TestTree tree;
        QStringList order;
        for (const QModelIndex &index : collectModelIndexes(&tree))
            order << index.data().toString();
        QCOMPARE(order, QStringList({"a", "a0", "a1", "b", "c"}));
    }

    void dragDataWithoutMimeTypeIsQts()
    {
        TestTree tree;
        QVERIFY(!tree.mimeTypes().contains(mimeType));
        // Copy is the default of QAbstractItemModel; the model changes to move only after
        // setMimeType(), as the next test checks.
        QCOMPARE(tree.supportedDropActions(), Qt::DropActions(Qt::CopyAction));
    }

    void dragRecords()
    {
        TestTree tree;
        tree.setMimeType(mimeType);
        QCOMPARE(tree.mimeTypes(), QStringList(mimeType));
        QCOMPARE(tree.supportedDropActions(), Qt::DropActions(Qt::MoveAction));
        // The invalid index is left out of the data instead of being written as a record, so only
        // row 2 remains. The caller has to delete the returned object.
        QScopedPointer<QMimeData> data(tree.mimeData({QModelIndex(), tree.index(2, 0)}));
        QCOMPARE(data->data(mimeType), records({{2, 0}}));
    }

    void drop_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("moves");

        const QByteArray one = records({{1, 0}});
        // Qt passes column -1 when something is dropped directly on an item, so -1 has to be
        // accepted just like column 0.
        QTest::newRow("one record") << mimeType << one << int(Qt::MoveAction) << -1 << true << 1;
        // The data is 12 bytes: one whole record of 8 and a rest of 4, too short for a second
        // record, so one move is made.
        QTest::newRow("trailing 4 bytes ignored")
            << mimeType << one + QByteArray::fromHex("01000000") << int(Qt::MoveAction) << 0 << true << 1;
        QTest::newRow("two records") << mimeType << records({{0, 0}, {2, 0}}) << int(Qt::MoveAction) << 0
                                     << true << 2;
        QTest::newRow("column 1 refused") << mimeType << one << int(Qt::MoveAction) << 1 << false << 0;
        QTest::newRow("foreign format refused")
            << QStringLiteral("text/plain") << one << int(Qt::MoveAction) << 0 << false << 0;
        // Column 1 would be refused for a move, yet the result is true, so the ignore action has
        // to be handled before the column is checked.
        QTest::newRow("ignore action") << mimeType << one << int(Qt::IgnoreAction) << 1 << true << 0;
        QTest::newRow("empty data") << mimeType << QByteArray() << int(Qt::MoveAction) << 0 << true << 0;
    }

    void drop()
    {
        QFETCH(QString, format);
        QFETCH(QByteArray, bytes);
        QFETCH(int, action);
        QFETCH(int, column);
        QFETCH(bool, result);
        QFETCH(int, moves);

        TestTree tree;
        tree.setMimeType(mimeType);
        QScopedPointer<QMimeData> data(mime(format, bytes));
        const QModelIndex target = tree.index(2, 0);
        // The row argument is 0 while the target is row 2, so a destination taken from the wrong
        // argument would show up in the loop below.
        QCOMPARE(tree.dropMimeData(data.data(), Qt::DropAction(action), 0, column, target), result);
        QCOMPARE(tree.moves.size(), moves);
        for (const auto &move : tree.moves)
            QCOMPARE(move.second, 2); // the drop's own parent is the destination
    }

    void dropOnBaseMoveIsRefused()
    {
        // The record and the target are both good here; the drop fails only because the base
        // moveItem() refuses, and dropMimeData() has to pass that on.
        TestTree tree(false);
        tree.setMimeType(mimeType);
        QScopedPointer<QMimeData> data(mime(mimeType, records({{0, 0}})));
        QVERIFY(!tree.dropMimeData(data.data(), Qt::MoveAction, -1, 0, tree.index(1, 0)));
    }

    void storedState()
    {
        TestTree tree;
        const QModelIndex a = tree.index(0, 0);
        const QModelIndex b = tree.index(1, 0);
        const QModelIndex c = tree.index(2, 0);
        tree.storeExpanded(a);
        // With several selected rows the first one counts: b becomes the current row and a does
        // not.
        tree.storeCurrent({b, a});
        QVERIFY(tree.isStoredExpanded(a));
        QVERIFY(!tree.isStoredExpanded(b));
        QVERIFY(tree.isStoredCurrent(b));
        QVERIFY(!tree.isStoredCurrent(a));

        // An empty selection stores -1, which matches exactly the items whose key is -1.
        tree.storeCurrent({});
        QVERIFY(tree.isStoredCurrent(c));
        QVERIFY(!tree.isStoredCurrent(b));

        // Clearing forgets the expanded rows and leaves the current key at -1, so row c, whose key
        // is -1, still matches.
        tree.clearStoredState();
        QVERIFY(!tree.isStoredExpanded(a));
        QVERIFY(tree.isStoredCurrent(c));
    }
};

QTEST_GUILESS_MAIN(TestHTreeModel)
#include "tst_htreemodel.moc"
