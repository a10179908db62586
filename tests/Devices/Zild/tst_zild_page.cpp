// The whole program, offscreen, with a ЗИЛД Б-H on a simulated line: its device page shows the
// transducer's menus, reads them, and shows the values the transducer holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simzild.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// One program serves the whole class: it is started before the first test and stopped after the
// last, so tests added here would share its state.
class TestZildPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestZildPage::initTestCase()
{
    QVERIFY(m_program.start(SimModels::make(SimZild::deviceTypeB, 0, 0x000321)));
}

void TestZildPage::cleanupTestCase()
{
    m_program.stop();
}

void TestZildPage::menusOfTheDevicePage()
{
    // A QPointer becomes null if the program deletes the page, so the check below does not see a
    // dangling pointer.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    // Values are looked up by caption in the table of the menu that is open, so openMenu() has to
    // come before each group.
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("R 3x проводка"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("НСХ")), QStringLiteral("Pt"));
    // Only the unit is checked, not the number.
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Pt R0")).endsWith(QStringLiteral(" Ом")));

    // This menu lies inside the configuration menu opened above, so the order of the two steps
    // matters.
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип токового выхода")), QStringLiteral("4...20 мА"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уровень тока ошибки")), QStringLiteral("Низкий"));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ЗИЛД Б-H"));
}

QTEST_MAIN(TestZildPage)
#include "tst_zild_page.moc"
