/*
 * Checks how ModelMenu shows a device's menus and how it keeps the user's own menu in step with
 * the list stored for the device type. A test builds a MenuDevice, may store a list, and calls
 * rebuild(), which resolves the stored entries into items of the shared user menu. Changes through
 * setUserItem() and moveUserItem() must then appear on both sides, so the tests compare
 * userParameters() with stored(). The two can differ in length, since a stored entry may name a
 * menu the device does not have.
 */
#include "appearancesetup.h"
#include "devicemenuconfig.h"
#include "hartdevice.h"
#include "hartmenu.h"
#include "modelmenu.h"
#include "parameters.h"

#include <QtTest>
#include <memory>

namespace {
// A device of its own type with the menus
//   0 "Информация": a, b, c          1 "Настройки": d   1/0 "Дисплей": e, f
// Each test uses another device type, so the stored arrangements do not meet.
struct MenuDevice
{
    explicit MenuDevice(quint16 type)
    {
        HartIdentity identity;
        // The type is split into two bytes, high one first: 0x7102 becomes 0x71 and 0x02.
        identity.bytes[1] = quint8(type >> 8);
        identity.bytes[2] = quint8(type & 0xFF);
        // These two bytes are the same for every MenuDevice, so the type alone keeps the stored
        // lists of the tests apart.
        identity.bytes[17] = 0x6C;
        identity.bytes[18] = 0x3B;
        device.setIdentity(identity);
        for (int i = 0; i < 6; ++i)
            values.emplace_back(new ParameterInt(&caption, 0, 10, 1));
        HartMenu *info = device.addMenu(QStringLiteral("Информация"));
        info->addParameter(p(0));
        info->addParameter(p(1));
        info->addParameter(p(2));
        HartMenu *setup = device.addMenu(QStringLiteral("Настройки"));
        setup->addParameter(p(3));
        // A submenu of the second menu, so its path is {1, 0}: menu 1, then child 0.
        HartMenu *display = setup->addMenu(QStringLiteral("Дисплей"));
        display->addParameter(p(4));
        display->addParameter(p(5));
    }
    ~MenuDevice()
    {
        // The user menu is shared; it must not keep pointers into a device of a finished test.
        ModelMenu::userMenu()->clearItems();
    }
    // Indexes 0 to 5 stand for the parameters a to f. at() throws for any other index.
    HParameter *p(int i) const { return values.at(size_t(i)).get(); }
    quint16 type() const { return device.expandedDeviceType(); }
    MenuRefList stored() const { return deviceMenuConfig(device.manufacturerId(), type()); }
    void store(const MenuRefList &list) { setDeviceMenuConfig(device.manufacturerId(), type(), list); }
    // Returns pointers, so comparisons go by identity. That is needed because all six parameters
    // have the same caption and limits.
    QList<HParameter *> userParameters() const
    {
        QList<HParameter *> list;
        for (const HartMenuItem &item : ModelMenu::userMenu()->items)
            list.append(item.parameter());
        return list;
    }

    // The parameters are given a pointer to this string and the menus pointers to the parameters.
    // Members are destroyed in reverse order, so device goes first, then values, then caption;
    // keep them declared in this order.
    QString caption = QStringLiteral("x");
    std::vector<std::unique_ptr<ParameterInt>> values;
    HartDevice device;
};

// Names a parameter by the way to its menu and its index there: {1, 0} with index 1 is the second
// parameter of "Дисплей", which is p(5).
MenuRef ref(QVector<int> path, int index)
{
    MenuRef r;
    r.path = std::move(path);
    r.index = index;
    return r;
}
} // namespace

class TestModelMenu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { setupAppearance(); }

    void noStoredMenu();
    void tickingAppendsAndStores();
    void addedTwiceRemovedOnce();
    void clearingInUserMenuRemovesItsEntry();
    void moveRotates();
    void unresolvedEntriesKeptAndNeverHit();
    void moveKeepsUnresolvedEntriesInPlace();
};

void TestModelMenu::noStoredMenu()
{
    MenuDevice d(0x7101);
    ModelMenu model;
    model.rebuild(&d.device);
    QVERIFY(!model.isUserMenuShown());
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Информация"));
    QCOMPARE(model.data(model.index(0, 0), ModelMenu::NumberRole).toInt(), 0);
    // The first child of the second top-level menu. Numbers run through the tree from the top, so
    // the menu before it is 0, its parent 1 and it is 2.
    const QModelIndex display = model.index(0, 0, model.index(1, 0));
    QCOMPARE(model.data(display).toString(), QStringLiteral("Дисплей"));
    QCOMPARE(model.data(display, ModelMenu::NumberRole).toInt(), 2);
    QCOMPARE(model.menuAt(display), d.device.menus.at(1)->children.at(0));
    QVERIFY(!model.menuAt(QModelIndex()));
}

void TestModelMenu::tickingAppendsAndStores()
{
    MenuDevice d(0x7102);
    ModelMenu model;
    model.rebuild(&d.device);
    QSignalSpy update(&model, &ModelMenu::signalUpdateRequest);
    // Ticks the second parameter of "Дисплей". The user menu, the stored list and isUserItem()
    // must agree at once, with a single update signal.
    model.setUserItem(&d.device, {1, 0}, 1, true, true);
    QCOMPARE(d.userParameters(), QList<HParameter *>{d.p(5)});
    QCOMPARE(d.stored(), MenuRefList{ref({1, 0}, 1)});
    QCOMPARE(update.count(), 1);
    QVERIFY(model.isUserItem(HartMenuItem(d.p(5))));

    // The user menu becomes a visible row with the rebuild. It takes number 0, so "Информация"
    // moves from 0 to 1.
    model.rebuild(&d.device);
    QVERIFY(model.isUserMenuShown());
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("Пользовательское"));
    QCOMPARE(model.data(model.index(1, 0), ModelMenu::NumberRole).toInt(), 1);

    // Out of range: nothing changes.
    model.setUserItem(&d.device, {1, 5}, 0, true, true);
    model.setUserItem(&d.device, {0}, 3, true, true);
    QCOMPARE(d.stored().size(), 1);
}

void TestModelMenu::addedTwiceRemovedOnce()
{
    MenuDevice d(0x7103);
    ModelMenu model;
    model.rebuild(&d.device);
    model.setUserItem(&d.device, {0}, 2, true, true);
    model.setUserItem(&d.device, {0}, 2, true, true);
    QCOMPARE(d.userParameters().size(), 2);
    QCOMPARE(d.stored().size(), 2);
    // Unticking the parameter in its own menu removes both stored entries but one item of the user
    // menu, so a single copy stays visible.
    model.setUserItem(&d.device, {0}, 2, false, true);
    QCOMPARE(d.stored().size(), 0);
    QCOMPARE(d.userParameters(), QList<HParameter *>{d.p(2)});
    // The copy left over has no entry: clearing it changes nothing stored.
    model.setUserItem(&d.device, {-1}, 0, false, true);
    QVERIFY(d.userParameters().isEmpty());
    QCOMPARE(d.stored().size(), 0);
}

void TestModelMenu::clearingInUserMenuRemovesItsEntry()
{
    MenuDevice d(0x7104);
    d.store({ref({0}, 0), ref({1}, 0), ref({1, 0}, 0)});
    ModelMenu model;
    model.rebuild(&d.device);
    QCOMPARE(d.userParameters(), (QList<HParameter *>{d.p(0), d.p(3), d.p(4)}));
    // Position 1 of the user menu holds p(3), stored as {1}, 0. The entry removed must be that
    // one, and the other two keep their order.
    model.setUserItem(&d.device, {-1}, 1, false, true);
    QCOMPARE(d.userParameters(), (QList<HParameter *>{d.p(0), d.p(4)}));
    QCOMPARE(d.stored(), (MenuRefList{ref({0}, 0), ref({1, 0}, 0)}));
}

void TestModelMenu::moveRotates()
{
    MenuDevice d(0x7105);
    d.store({ref({0}, 0), ref({0}, 1), ref({0}, 2)});
    ModelMenu model;
    model.rebuild(&d.device);
    // A move takes the item out and puts it back at the target, so a, b, c becomes b, c, a.
    // Swapping the two ends would give c, b, a.
    model.moveUserItem(0, 2, &d.device);
    QCOMPARE(d.userParameters(), (QList<HParameter *>{d.p(1), d.p(2), d.p(0)}));
    QCOMPARE(d.stored(), (MenuRefList{ref({0}, 1), ref({0}, 2), ref({0}, 0)}));
    // Positions outside the three items, below or above, leave the stored order as it was.
    model.moveUserItem(-1, 0, &d.device);
    model.moveUserItem(0, 3, &d.device);
    QCOMPARE(d.stored(), (MenuRefList{ref({0}, 1), ref({0}, 2), ref({0}, 0)}));
}

void TestModelMenu::unresolvedEntriesKeptAndNeverHit()
{
    // Stored with menus this device does not show (another mode): they stay stored, and the
    // items behind them are changed through their own entries.
    MenuDevice d(0x7106);
    // The device has no menu 5, and menu 0 has no item 9, so neither entry resolves. The visible
    // items 0 and 1 therefore belong to the stored positions 1 and 3.
    const MenuRef hidden1 = ref({5}, 0);
    const MenuRef hidden2 = ref({0}, 9);
    d.store({hidden1, ref({0}, 0), hidden2, ref({0}, 1)});
    ModelMenu model;
    model.rebuild(&d.device);
    QCOMPARE(d.userParameters(), (QList<HParameter *>{d.p(0), d.p(1)}));

    // Clearing the second item of the user menu removes entry {[0], 1}, not the one at
    // position 1 of the stored list.
    model.setUserItem(&d.device, {-1}, 1, false, true);
    QCOMPARE(d.userParameters(), QList<HParameter *>{d.p(0)});
    QCOMPARE(d.stored(), (MenuRefList{hidden1, ref({0}, 0), hidden2}));

    model.setUserItem(&d.device, {-1}, 0, false, true);
    QCOMPARE(d.stored(), (MenuRefList{hidden1, hidden2}));
}

void TestModelMenu::moveKeepsUnresolvedEntriesInPlace()
{
    MenuDevice d(0x7107);
    const MenuRef hidden = ref({7, 1}, 0);
    d.store({ref({0}, 0), hidden, ref({0}, 1), ref({0}, 2)});
    ModelMenu model;
    model.rebuild(&d.device);
    // The resolved entries a, b, c sit at stored positions 0, 2 and 3. The move turns them into c,
    // a, b in those same positions, and the hidden entry stays at position 1.
    model.moveUserItem(2, 0, &d.device);
    QCOMPARE(d.userParameters(), (QList<HParameter *>{d.p(2), d.p(0), d.p(1)}));
    QCOMPARE(d.stored(), (MenuRefList{ref({0}, 2), hidden, ref({0}, 0), ref({0}, 1)}));

    // The next change still finds each item's own entry.
    model.setUserItem(&d.device, {-1}, 1, false, true);
    QCOMPARE(d.stored(), (MenuRefList{ref({0}, 2), hidden, ref({0}, 1)}));
}

QTEST_MAIN(TestModelMenu)
#include "tst_modelmenu.moc"
