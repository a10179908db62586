// The whole program, offscreen, with a КАВТОН-ДАЛМ on a simulated line: its device page shows the
// flowmeter's menus, reads them, and shows the values the flowmeter holds.
#include "appmodelparameters.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simmoldr.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestMoldRPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();

private:
    DevicePageFixture m_program;
};

void TestMoldRPage::initTestCase()
{
    QVERIFY(m_program.start(SimModels::make(SimMoldR::dalmType, 0, 0x000321)));
}

void TestMoldRPage::cleanupTestCase()
{
    m_program.stop();
}

void TestMoldRPage::menusOfTheDevicePage()
{
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    QCOMPARE(topLevel, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    QVERIFY(openMenu(page, QStringLiteral("Конфигурация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип расходомера")),
             QStringLiteral("Магнитный поток"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип фланца")),
             QStringLiteral("Врезной по типу «сэндвич»"));
    QVERIFY(valueText(page->tableModel(), QStringLiteral("Внутренний диметр трубы"))
                .endsWith(QStringLiteral(" мм")));

    QVERIFY(openMenu(page, QStringLiteral("Дискретный выход 2")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Тип")), QStringLiteral("Импульсный"));

    QVERIFY(openMenu(page, QStringLiteral("Очистка электродов")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Режим очистки")),
             QStringLiteral("Автоматический"));

    // The variables with their names, and PV to QV with the names of the variables mapped to them.
    QVERIFY(openMenu(page, QStringLiteral("Основные")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Выбор SV")),
             QStringLiteral("Объем прямого потока"));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Выбор QV")),
             QStringLiteral("Температура электронного блока МОЛД"));
    QVERIFY(openMenu(page, QStringLiteral("Дополнительные")));
    // Each variable's group carries its name, and so does the value's row right under it; three
    // decimals are the precision the flowmeter reports.
    const auto value = [&page](const QString &name) {
        const AppModelParameters *table = page->tableModel();
        const int row = findRow(table, name) + 1;
        return table->data(table->index(row, 0)).toString() == name
                   ? table->data(table->index(row, 1)).toString()
                   : QStringLiteral("<missing>");
    };
    QCOMPARE(value(QStringLiteral("Скорость потока")), QStringLiteral("16.500 м/с"));
    QCOMPARE(value(QStringLiteral("Температура электронного блока БИ")), QStringLiteral("15.000 ºC"));

    QVERIFY(openMenu(page, QStringLiteral("Информация")));
    QCOMPARE(valueText(page->tableModel(), QStringLiteral("Модель")), QStringLiteral("КАВТОН-ДАЛМ"));
}

QTEST_MAIN(TestMoldRPage)
#include "tst_moldr_page.moc"
