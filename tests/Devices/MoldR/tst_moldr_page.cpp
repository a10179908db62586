// The whole program, offscreen, with a КАВТОН-ДАЛМ on a simulated line: its device page shows the
// flowmeter's menus, reads them, and shows the values the flowmeter holds; an output's check runs in
// its real window.
#include "appmodelparameters.h"
#include "hartactioninput.h"
#include "htableview.h"
#include "menuactioninput.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simmoldr.h"

#include <QComboBox>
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
    void outputCheckClosedByTitleBar();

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

// The user starts the check of output 1 (a relay on the volume flow) from its menu, makes it a
// pulse output in the window and closes the window by its title bar: the flowmeter's output is a
// relay on the volume flow again.
void TestMoldRPage::outputCheckClosedByTitleBar()
{
    QPointer<TabDevice> page = lastPage(m_program.window());
    QVERIFY(page);
    const auto output = [this] { return m_program.simulator()->device(0).memory.value(SimMoldR::output(0)); };
    const QByteArray before = output();
    QCOMPARE(before.mid(SimMoldR::OutputType, 2), QByteArray::fromHex("0000"));

    QVERIFY(openMenu(page, QStringLiteral("Дискретный выход 1")));
    const AppModelParameters *table = page->tableModel();
    QModelIndex button;
    for (int row = 0; row < table->rowCount() && !button.isValid(); ++row) {
        if (table->index(row, 1).data().toString() == QStringLiteral("Проверка дискретного выхода 1"))
            button = table->index(row, 1);
    }
    QVERIFY(button.isValid());
    page->tableView()->scrollTo(button);
    const QPoint at = page->tableView()->visualRect(button).center();
    QTest::mouseClick(page->tableView()->viewport(), Qt::LeftButton, {}, at);

    QPointer<MenuActionInput> window;
    QTRY_VERIFY_WITH_TIMEOUT(window = m_program.window()->findChild<MenuActionInput *>(), timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->record()->waiting, timeoutMs);
    const int typeRow = findRow(window->tableModel(), QStringLiteral("Тип"));
    QVERIFY(typeRow >= 0);
    QWidget *editor = openEditor(window->tableView(), window->tableModel()->index(typeRow, 1));
    auto *box = editor ? editor->findChild<QComboBox *>() : nullptr;
    QVERIFY(box);
    box->setCurrentIndex(box->findText(QStringLiteral("Импульсный")));
    // The pulse output follows forward volume now.
    QTRY_COMPARE_WITH_TIMEOUT(output().mid(SimMoldR::OutputType, 2), QByteArray::fromHex("0102"), timeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(window && window->record()->waiting, timeoutMs);

    window->close();
    QVERIFY(waitForTasks());
    QTRY_VERIFY_WITH_TIMEOUT(!window, timeoutMs);
    QCOMPARE(output(), before);
}

QTEST_MAIN(TestMoldRPage)
#include "tst_moldr_page.moc"
