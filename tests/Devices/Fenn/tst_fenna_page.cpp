// The whole program, offscreen, with a КАВТОН-ФЕНН А-Ex on a simulated line: its device page shows
// the transmitter's menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simfenna.h"
#include "simmodels.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// One running program and one simulated device serve the whole class: initTestCase starts them,
// the menu test finds the page through a search, and cleanupTestCase stops them. The checks go
// through the page's table model, so they see what the user would see.
class TestFennAPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestFennAPage::initTestCase()
{
    QVERIFY(m_program.start(SimModels::make(SimFennA::deviceType, 0, 0x000321)));
}

void TestFennAPage::cleanupTestCase()
{
    m_program.stop();
}

void TestFennAPage::menusOfTheDevicePage()
{
    // QPointer turns null if the page is destroyed, so a lost page is not left as a dangling
    // address.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип сенсора")), QStringLiteral("R 3x проводка"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("НСХ")), QStringLiteral("Pt"));
    // Just the unit is checked, with its leading space, so the number may differ without failing
    // the test.
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Pt R0")).endsWith(QStringLiteral(" Ом")));

    // This menu is not among the four top ones; it is opened after Конфигурация, and the table
    // then shows its rows.
    QVERIFY(openMenu(page, QStringLiteral("Реле")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип уставки")), QStringLiteral("Выше уставки"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Срабатывание от флага ошибки")),
             QStringLiteral("Выключить при ошибке"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Задержка срабатывания реле")).endsWith(QStringLiteral(" с")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КАВТОН-ФЕНН А-Ex"));
}

QTEST_MAIN(TestFennAPage)
#include "tst_fenna_page.moc"
