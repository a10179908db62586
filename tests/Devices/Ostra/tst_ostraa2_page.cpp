// The whole program, offscreen, with an ОСТРА-А2 on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simostraa2.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// Walks the real user interface rather than calling the device class: a search finds the
// transmitter, its page is opened, and a menu is opened before its values are looked up by row
// name in the page's table model. The fixture is a member because the program is started before
// the test slot and stopped after it, so the window outlives the individual slots.
class TestOstraA2Page : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestOstraA2Page::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraA2::deviceType, 0, 0x000321);
    QVERIFY(m_program.start(transmitter));
}

void TestOstraA2Page::cleanupTestCase()
{
    m_program.stop();
}

void TestOstraA2Page::menusOfTheDevicePage()
{
    // A QPointer turns null if the page is deleted, so the check below never works on a dangling
    // page.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ОСТРА-А2"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Наличие дисплея")), QStringLiteral("дисплей есть"));

    // The compared text includes the unit, so a right number with a wrong unit fails too.
    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("P абсолютный максимум")), QStringLiteral("120 кПа"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т устройства абсолютный максимум")), QStringLiteral("45 °C"));
}

QTEST_MAIN(TestOstraA2Page)
#include "tst_ostraa2_page.moc"
