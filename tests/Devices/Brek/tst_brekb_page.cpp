// The whole program, offscreen, with a БРЕК-Б on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "modelmenu.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simbrek.h"
#include "simmodels.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// Starts the whole program with one simulated transmitter, opens its device page and compares the
// displayed menus and values with literal texts. The fixture is started once before the test and
// stopped once after it, so the running window is state the class shares. The test takes the page
// from that window, opens a menu by name and then reads single rows from the page's table model.
class TestBrekBPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestBrekBPage::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimBrek::deviceTypeB, 0, 0x000321);
    QVERIFY(m_program.start(transmitter));
}

void TestBrekBPage::cleanupTestCase()
{
    m_program.stop();
}

void TestBrekBPage::menusOfTheDevicePage()
{
    // A QPointer turns null if the page object is destroyed, and a null page ends the test at the
    // check below.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    ModelMenu *menus = page->menuModel();
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения",
                                    "Переменные"}));
    QVERIFY(findMenu(menus, QStringLiteral("Дополнительные")).isValid());

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("БРЕК-Б"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип")), QStringLiteral("Проценты от диапазона"));

    // valueText searches the page's table model, so the menu with the wanted row is opened first.
    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("P абсолютный максимум")), QStringLiteral("2450 мм"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т устройства абсолютный максимум")),
             QStringLiteral("48.5 °C"));
}

QTEST_MAIN(TestBrekBPage)
#include "tst_brekb_page.moc"
