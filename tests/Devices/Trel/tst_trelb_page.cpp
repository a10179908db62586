// The whole program, offscreen, with a КИВА Б-H on a simulated line: its device page shows the
// transmitter's menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simtrelb.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// One fixture serves the whole class: the program starts before the first test slot and stops
// after the last, so open pages and menus would carry over between slots.
class TestTrelBPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestTrelBPage::initTestCase()
{
    // A failed start keeps QtTest from running the menu test at all.
    QVERIFY(m_program.start(SimModels::make(SimTrelB::deviceType, 0, 0x000321)));
}

void TestTrelBPage::cleanupTestCase()
{
    m_program.stop();
}

void TestTrelBPage::menusOfTheDevicePage()
{
    // The page belongs to the program's window, so it is held through a QPointer, which becomes
    // null if the page is deleted.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    // The menu has to be opened before its values are looked up, because the table model shows the
    // menu that is open.
    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    // Enumerations appear as their texts, while tst_trelb_e2e.cpp checks the codes.
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("R 3x проводка"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("НСХ")), QStringLiteral("Pt"));
    // The number is left open; only the unit and the space before it must be there.
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Pt R0")).endsWith(QStringLiteral(" Ом")));

    // A submenu, absent from the top-level list above.
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип токового выхода")), QStringLiteral("4...20 мА"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уровень тока ошибки")), QStringLiteral("Низкий"));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КИВА Б-H"));
}

QTEST_MAIN(TestTrelBPage)
#include "tst_trelb_page.moc"
