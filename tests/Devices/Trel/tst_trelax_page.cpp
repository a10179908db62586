// The whole program, offscreen, with a ТРЕЛ А-H on a simulated line: its device page shows the
// transducer's menus, reads them, and shows the values the transducer holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simtrelax.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// The program is started once for the whole class and kept in the fixture, so a further test slot
// would find it as the previous one left it.
class TestTrelAXPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestTrelAXPage::initTestCase()
{
    // If the start fails, QtTest runs none of the test slots, so the menu test can count on a
    // running program.
    QVERIFY(m_program.start(SimModels::make(SimTrelAX::deviceTypeA, 0, 0x000321)));
}

void TestTrelAXPage::cleanupTestCase()
{
    m_program.stop();
}

void TestTrelAXPage::menusOfTheDevicePage()
{
    // QPointer turns null if the page is destroyed, for instance when its tab closes, where a
    // plain pointer would dangle.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    // The comparison covers the order of the menus as well as their names.
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    // The table shows the texts of the enumerations, not their codes.
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("ТС Pt100"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Соединение сенсора")), QStringLiteral("3 провода"));
    // Only the unit is checked, with the space that parts it from the number.
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Сопротивление линии")).endsWith(QStringLiteral(" Ом")));

    // This menu is not among the four top-level ones; it is opened from the configuration.
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип токового выхода")), QStringLiteral("4...20 мА"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уровень тока ошибки")), QStringLiteral("Низкий"));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ТРЕЛ А-H"));
}

QTEST_MAIN(TestTrelAXPage)
#include "tst_trelax_page.moc"
