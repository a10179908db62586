// The whole program, offscreen, with a БОЛК-А on a simulated line: its device page shows the
// meter's menus, reads them and shows the values the meter holds.
#include "appmodelparameters.h"
#include "modelmenu.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simbolka.h"
#include "simmodels.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

// One program instance, held by m_program, serves the whole class: QtTest calls initTestCase
// before the tests and cleanupTestCase after them.
class TestBolkAPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestBolkAPage::initTestCase()
{
    // When the program does not start, QVERIFY fails here and QtTest skips the menu test instead
    // of running it without a window.
    QVERIFY(m_program.start(SimModels::make(SimBolkA::deviceType, 0, 0x000518)));
}

void TestBolkAPage::cleanupTestCase()
{
    m_program.stop();
}

void TestBolkAPage::menusOfTheDevicePage()
{
    // The QPointer turns null if the page is destroyed, so the check after it catches both a
    // search that opened nothing and a page already gone.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    ModelMenu *menus = page->menuModel();
    for (const QString &name : {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));
    // These three are nested menus, so they are looked up in the menu model and not among the
    // top-level names.
    for (const QString &name : {"Токовый выход", "Основные", "Дополнительные"})
        QVERIFY2(findMenu(menus, name).isValid(), qPrintable(name));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    const AppModelParameters *table = page->tableModel();
    QCOMPARE(valueText(table, QStringLiteral("Модель")), QStringLiteral("БОЛК-А"));
    QCOMPARE(valueText(table, QStringLiteral("Производитель")), QStringLiteral("КАВТОН"));
    QCOMPARE(valueText(table, QStringLiteral("Тип сенсора")), QStringLiteral("ЗЕКТ10"));
    QCOMPARE(valueText(table, QStringLiteral("Код сенсора")), QStringLiteral("Два датчика уровня"));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    // The table model is asked for again after the second menu opens, so the checks below do not
    // depend on the page keeping one model object.
    table = page->tableModel();
    QCOMPARE(valueText(table, QStringLiteral("Полярность сенсора")), QStringLiteral("Обратная"));
    QCOMPARE(valueText(table, QStringLiteral("Наличие дисплея")), QStringLiteral("дисплей есть"));
    QCOMPARE(valueText(table, QStringLiteral("Режим")), QStringLiteral("Уровень"));
    QCOMPARE(valueText(table, QStringLiteral("Ошибка сенсора")), QStringLiteral("выкл"));
    QCOMPARE(valueText(table, QStringLiteral("Ошибка конфигурации")), QStringLiteral("вкл"));
}

QTEST_MAIN(TestBolkAPage)
#include "tst_bolka_page.moc"
