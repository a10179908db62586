// The whole program, offscreen, with a БРЕК-А on a simulated line: its device page shows the
// transmitter's four menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simbrek.h"
#include "simmodels.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// Starts the whole program with one simulated transmitter, opens its page through a search and
// compares the displayed text of chosen rows with the values the simulator holds. The fixture
// lives for the whole class: it is started before the test slot and stopped after it.
class TestBrekAPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestBrekAPage::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimBrek::deviceTypeA, 0, 0x000321);
    QVERIFY(m_program.start(transmitter));
}

void TestBrekAPage::cleanupTestCase()
{
    m_program.stop();
}

void TestBrekAPage::menusOfTheDevicePage()
{
    // QPointer turns null if the page is destroyed, so the check below also covers a page that was
    // already closed.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    // The menu must be opened before its rows are looked up in the page's table.
    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("БРЕК-А"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("Емкостный"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Максимальная температура")), QStringLiteral("125 °C"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Смещение уровня")), QStringLiteral("0 мм"));
    // This menu is not one of the four top ones; it is opened after Конфигурация.
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Высокий уровень тока ошибки")), QStringLiteral("22.5 мА"));
}

QTEST_MAIN(TestBrekAPage)
#include "tst_breka_page.moc"
