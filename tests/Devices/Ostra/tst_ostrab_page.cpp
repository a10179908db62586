// The whole program, offscreen, with a КВЕНТ-К on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simostrab.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// Drives the page as a user would: the search finds the transmitter, the page opens, and a menu is
// opened before the table model is asked for a row by its name. The checks cover texts of several
// kinds: a list choice, a plain number and numbers with units. The program runs from initTestCase
// to cleanupTestCase, which is why the fixture is a member and not a local of the test.
class TestOstraBPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestOstraBPage::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraB::deviceTypeK, 0, 0x000321);
    QVERIFY(m_program.start(transmitter));
}

void TestOstraBPage::cleanupTestCase()
{
    m_program.stop();
}

void TestOstraBPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КВЕНТ-К"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип")), QStringLiteral("Проценты от диапазона"));

    // This menu is not among the six top names, so openMenu has to reach a nested one by its name.
    QVERIFY(openMenu(page, QStringLiteral("Токовый выход")));
    // The current shift is expected as a bare number, while the alarm level below carries its
    // unit.
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Смещение тока")), QStringLiteral("0.25"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Высокий уровень сигнала ошибки")),
             QStringLiteral("22.5 мА"));

    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("P абсолютный максимум")),
             QStringLiteral("120 кПа"));
    // A negative peak, so the sign is checked on its way from the transmitter to the text.
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т сенсора абсолютный минимум")),
             QStringLiteral("-20 °C"));
}

QTEST_MAIN(TestOstraBPage)
#include "tst_ostrab_page.moc"
