// The whole program, offscreen, with an ОСТРА-В on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "modelmenu.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simostrac.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestOstraCPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestOstraCPage::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraC::deviceType, 0, 0x000321);
    QVERIFY(m_program.start(transmitter));
}

void TestOstraCPage::cleanupTestCase()
{
    m_program.stop();
}

void TestOstraCPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    ModelMenu *menus = page->menuModel();
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ОСТРА-В"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Язык")), QStringLiteral("Английский"));

    // The relays' own submenus; the profile values in the units of their variables.
    QVERIFY(openMenu(page, QStringLiteral("Реле 2")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Уставка")), QStringLiteral("80"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип реле")),
             QStringLiteral("Оптоэлектронное реле"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Ошибка активна")), QStringLiteral("вкл"));
    QVERIFY(openMenu(page, QStringLiteral("Расчёт профиля")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Нижнее значение уровня")),
             QStringLiteral("100 мм"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Верхнее значение давления")),
             QStringLiteral("100 кПа"));

    QVERIFY(openMenu(page, QStringLiteral("Пиковые значения")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("PV пользовательский максимум")),
             QStringLiteral("98 кПа"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Т устройства абсолютный максимум")),
             QStringLiteral("45 °C"));
}

QTEST_MAIN(TestOstraCPage)
#include "tst_ostrac_page.moc"
