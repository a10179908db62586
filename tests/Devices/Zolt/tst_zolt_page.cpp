// The whole program, offscreen, with a ЗОЛТ-А on a simulated line: its device page shows the
// gauge's menus, reads them, and shows the values the gauge holds, the password masked.
#include "appmodelparameters.h"
#include "modelmenu.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simzolt.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// Starts the whole program once for the class, opens the page of the first device a search finds,
// and checks it in two stages: the menu tree first, then the parameter table as one menu after
// another is opened. The fixture is shared by the class and stopped only in cleanupTestCase, so a
// further test here would meet the program in the state this one leaves.
class TestZoltPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestZoltPage::initTestCase()
{
    QVERIFY(m_program.start(SimModels::make(SimZolt::deviceTypeA, 0, 0x000321)));
}

void TestZoltPage::cleanupTestCase()
{
    m_program.stop();
}

void TestZoltPage::menusOfTheDevicePage()
{
    // QPointer turns null when the page is destroyed, so the check below also catches a page that
    // opened and went away again.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    ModelMenu *menus = page->menuModel();
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    QVERIFY(findMenu(menus, QStringLiteral("Дополнительные")).isValid());

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("ЗОЛТ-А"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Производитель")), QStringLiteral("КАВТОН"));

    // Values are looked up by caption in the page's table, so the menu that holds them is opened
    // first.
    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    const AppModelParameters *table = page->tableModel();
    QCOMPARE(valueText(table, QStringLiteral("Чувствительность")), QStringLiteral("80%"));
    QCOMPARE(valueText(table, QStringLiteral("Мощность")), QStringLiteral("средняя"));
    QCOMPARE(valueText(table, QStringLiteral("Блок-дистанция")), QStringLiteral("300 мм"));
    QCOMPARE(valueText(table, QStringLiteral("Ток ошибок группы 1")), QStringLiteral("3600 мкА"));
    QCOMPARE(valueText(table, QStringLiteral("Режим токового выхода")), QStringLiteral("уровень, дистанция"));
    // Exactly four bullets are expected, so a password shown in clear text fails here.
    QCOMPARE(valueText(table, QStringLiteral("Пароль доступа к меню пользователя")), QStringLiteral("••••"));
}

QTEST_MAIN(TestZoltPage)
#include "tst_zolt_page.moc"
