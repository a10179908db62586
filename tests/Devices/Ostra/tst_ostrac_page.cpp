// The whole program, offscreen, with an ОСТРА-В on a simulated line: its device page shows the
// transmitter's six menus, reads them, and shows the values the transmitter holds.
#include "appmodelparameters.h"
#include "htableview.h"
#include "mainwindow.h"
#include "modelmenu.h"
#include "parameterrow.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "simmodels.h"
#include "simostrac.h"

#include <QPointer>
#include <QStyleOptionButton>
#include <QtTest>

using namespace DevicePageSteps;

// The program and the simulated transmitter start once for both tests. Each test searches the line
// and opens the device page itself, so neither needs the other to have run first.
class TestOstraCPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void menusOfTheDevicePage();
    void procedureNamesReadWholeAtTheStartSize();

private:
    DevicePageFixture m_program;
};

void TestOstraCPage::initTestCase()
{
    SimulatedDevice transmitter = SimModels::make(SimOstraC::deviceType, 0, 0x000321);
    // A failure here makes Qt Test skip the test functions, so they can count on a running
    // program.
    QVERIFY(m_program.start(transmitter));
}

void TestOstraCPage::cleanupTestCase()
{
    m_program.stop();
}

void TestOstraCPage::menusOfTheDevicePage()
{
    // QPointer turns null if the page is destroyed while events are being processed, so no
    // dangling pointer is left behind.
    QPointer<TabDevice> page = searchAndOpenFirst(m_program.window());
    QVERIFY(page);

    const QStringList topLevel = topMenuNames(page);
    ModelMenu *menus = page->menuModel();
    // Only the presence of each name is checked: further menus or another order would pass. A
    // failure prints the names that were found.
    for (const QString &name :
         {"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения", "Переменные"})
        QVERIFY2(topLevel.contains(name), qPrintable(topLevel.join(", ")));

    // The table model is read for the menu opened last, so openMenu has to succeed before the
    // values under it are compared.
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
    // The expected text holds number and unit together, so a right number with the wrong unit
    // fails too.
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

// At the size the window starts with on a laptop's screen, every procedure's button shows its whole
// name, the longest one included.
void TestOstraCPage::procedureNamesReadWholeAtTheStartSize()
{
    MainWindow *window = m_program.window();
    // The start size is worked out from a given 1366 by 740 rectangle, not from the real screen,
    // so the result is the same on every machine.
    window->resize(MainWindow::startSize(QRect(0, 0, 1366, 740)));
    QPointer<TabDevice> page = searchAndOpenFirst(window);
    QVERIFY(page);
    // Checked again once the page is open: content that forced the window wider would give the
    // buttons more room than they have at the start. The macro keeps processing events until the
    // sizes agree or its timeout ends.
    QTRY_COMPARE(window->size(), MainWindow::startSize(QRect(0, 0, 1366, 740)));
    QVERIFY(openMenu(page, QStringLiteral("Сервисные функции")));
    // Pending layout events have to be handled before visualRect is asked for widths.
    QCoreApplication::processEvents();
    HTableView *view = page->tableView();
    const AppModelParameters *model = page->tableModel();
    int buttons = 0;
    bool longest = false;
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), AppModelParameters::KindRole).toInt() !=
            ParameterRow::KindButton)
            continue;
        QStyleOptionButton option;
        option.initFrom(view);
        option.text = model->index(row, 1).data().toString();
        const QFontMetrics metrics = view->fontMetrics();
        // The style adds its own margins and frame to the bare text size, so the needed width is
        // that of a whole button and not just of its name.
        const int needed =
            view->style()
                ->sizeFromContents(QStyle::CT_PushButton, &option,
                                   QSize(metrics.horizontalAdvance(option.text), metrics.height()))
                .width();
        const int shown = view->visualRect(model->index(row, 0)).width();
        QVERIFY2(shown >= needed,
                 qPrintable(QStringLiteral("%1: %2 of %3 pixels").arg(option.text).arg(shown).arg(needed)));
        // Stays true once the name has been met. Without it the test would still pass if the
        // longest name were missing from the menu.
        longest =
            longest || option.text == QStringLiteral("Задать полярность датчика дифференциального давления");
        ++buttons;
    }
    QVERIFY(longest);
    // Guards against a loop that passes because it found few or no buttons to measure.
    QVERIFY(buttons >= 5);
}

QTEST_MAIN(TestOstraCPage)
#include "tst_ostrac_page.moc"
