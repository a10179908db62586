/*
 * Tests a tree of HartMenu nodes and the items they hold, with no port or device involved. Each
 * test builds its own small tree on the stack through addMenu and then checks index paths, the
 * spread of the initState flag, or what clearItems removes. The items point at two parameters and
 * one action that belong to the fixture, so item equality and the typed accessors can be checked
 * against known addresses.
 */
#include "hartaction.h"
#include "hartmenu.h"
#include "parameterint.h"

#include <QtTest>

// QTest carries table columns in QVariant, which needs the item type to be known to the meta-type
// system.
Q_DECLARE_METATYPE(HartMenuItem)

namespace {
// p1 and p2 are constructed from the address of this string, so it has namespace scope and
// outlives the fixture.
const QString caption = QStringLiteral("p");
}

class TestHartMenu : public QObject
{
    Q_OBJECT

private slots:
    void childIndexesAndPath();
    void initStateReachesEveryDepth();
    void clearItemsKeepsChildren();
    void itemEquality_data();
    void itemEquality();
    void itemAccessors();

private:
    ParameterInt p1{&caption, 0, 1, HParameter::AccessReadWrite};
    ParameterInt p2{&caption, 0, 1, HParameter::AccessReadWrite};
    HartAction a1{0, QStringLiteral("a")};
};

void TestHartMenu::childIndexesAndPath()
{
    HartMenu top(QStringLiteral("Третье"), 2);
    HartMenu *first = top.addMenu(QStringLiteral("a"));
    top.addMenu(QStringLiteral("b"));
    HartMenu *third = top.addMenu(QStringLiteral("c"));
    QCOMPARE(third->index, 2);
    QCOMPARE(third->parent, &top);

    first->addMenu(QStringLiteral("x"));
    HartMenu *second = first->addMenu(QStringLiteral("y"));
    // The path starts with the root's own index: 2 for top, 0 for "a" within top, then 1 for "y"
    // within "a".
    QCOMPARE(second->indexPath(), (std::vector<int>{2, 0, 1}));
    QCOMPARE(top.indexPath(), std::vector<int>{2});
}

void TestHartMenu::initStateReachesEveryDepth()
{
    HartMenu top(QStringLiteral("top"), 0);
    HartMenu *middle = top.addMenu(QStringLiteral("a"));
    HartMenu *deep = middle->addMenu(QStringLiteral("b"))->addMenu(QStringLiteral("c"));
    HartMenu *sibling = top.addMenu(QStringLiteral("d"));

    top.setInitState(true);
    QVERIFY(deep->initState);
    QVERIFY(sibling->initState);

    deep->setInitState(false);
    QVERIFY(middle->initState); // a node does not reach up

    // middle and sibling are still true here, so the checks below show that false travels down
    // just as true did.
    top.setInitState(false);
    QVERIFY(!top.initState);
    QVERIFY(!middle->initState);
    QVERIFY(!sibling->initState);
}

void TestHartMenu::clearItemsKeepsChildren()
{
    HartMenu top(QStringLiteral("top"), 0);
    top.addMenu(QStringLiteral("child"));
    top.addGroup(QStringLiteral("Группа"));
    top.addParameter(&p1);
    top.addInitParameter(&p2);
    // Sets the field directly, which marks this node alone and leaves the child as it was.
    top.initState = true;

    top.clearItems();
    QVERIFY(top.items.isEmpty());
    QVERIFY(top.initItems.isEmpty());
    QVERIFY(!top.initState);
    QCOMPARE(top.children.size(), 1);
}

void TestHartMenu::itemEquality_data()
{
    QTest::addColumn<HartMenuItem>("a");
    QTest::addColumn<HartMenuItem>("b");
    QTest::addColumn<bool>("equal");
    QTest::newRow("same parameter") << HartMenuItem(&p1) << HartMenuItem(&p1) << true;
    QTest::newRow("other parameter") << HartMenuItem(&p1) << HartMenuItem(&p2) << false;
    QTest::newRow("same caption") << HartMenuItem(QStringLiteral("Т")) << HartMenuItem(QStringLiteral("Т"))
                                  << true;
    QTest::newRow("caption vs parameter") << HartMenuItem(QStringLiteral("x")) << HartMenuItem(&p1) << false;
    // One address seen as a parameter and as a procedure is still two different items.
    QTest::newRow("parameter vs action")
        << HartMenuItem(reinterpret_cast<HParameter *>(&a1)) << HartMenuItem(&a1) << false;
}

void TestHartMenu::itemEquality()
{
    QFETCH(HartMenuItem, a);
    QFETCH(HartMenuItem, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
}

void TestHartMenu::itemAccessors()
{
    HartMenu menu(QStringLiteral("m"), 0);
    menu.addGroup(QStringLiteral("Сенсор"));
    menu.addParameter(&p1);
    menu.addAction(&a1);

    // QCOMPARE needs the same type on both sides, hence the casts of the enumerators to quint8.
    QCOMPARE(menu.items.at(0).kind, quint8(HartMenuItem::Caption));
    QCOMPARE(menu.items.at(0).text(), QStringLiteral("Сенсор"));
    // Asking an item for a kind it does not hold gives null, so callers can test the pointer
    // instead of the kind.
    QCOMPARE(menu.items.at(0).parameter(), nullptr);
    QCOMPARE(menu.items.at(1).kind, quint8(HartMenuItem::Parameter));
    QCOMPARE(menu.items.at(1).parameter(), static_cast<HParameter *>(&p1));
    QCOMPARE(menu.items.at(2).kind, quint8(HartMenuItem::Action));
    QCOMPARE(menu.items.at(2).action(), &a1);
}

QTEST_GUILESS_MAIN(TestHartMenu)
#include "tst_hartmenu.moc"
