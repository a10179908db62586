// The whole program, offscreen: the user's pending edit on the device page lives through a
// procedure run from the same menu. While the procedure waits in its window the page takes no
// edits, says why, and shows what the device holds; afterwards the edit is back, still pending,
// and the device holds what it held.
#include "appmodelparameters.h"
#include "hartmenu.h"
#include "hbutton.h"
#include "htableview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "settings.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simtrelb.h"

#include <QLabel>
#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestPageEdits : public QObject
{
    Q_OBJECT

private slots:
    void editSurvivesProcedure_data();
    void editSurvivesProcedure();
};

namespace {

bool press(MenuActionInput *input, const QString &button)
{
    for (HButton *candidate : input->findChildren<HButton *>()) {
        if (candidate->text() == button) {
            QPointer<MenuActionInput> closing(input);
            QTest::mouseClick(candidate, Qt::LeftButton);
            return QTest::qWaitFor([&] { return closing.isNull(); }, timeoutMs) && waitForTasks();
        }
    }
    return false;
}

bool pending(const AppModelParameters *table, int row)
{
    return table->data(table->index(row, 1), Qt::ForegroundRole).isValid();
}

} // namespace

void TestPageEdits::editSurvivesProcedure_data()
{
    QTest::addColumn<QString>("button"); // the way out of the window
    QTest::newRow("done") << "Восстановить";
    QTest::newRow("cancelled") << "Отмена";
}

// КИВА Б-H: damping 2 typed in "Конфигурация", "Восстановить заводскую конфигурацию" run from the
// same menu.
void TestPageEdits::editSurvivesProcedure()
{
    QFETCH(QString, button);
    DevicePageFixture program;
    QVERIFY(program.start(SimModels::make(SimTrelB::deviceType, 0, 0x000518)));
    QPointer<TabDevice> page = searchAndOpenFirst(program.window());
    QVERIFY(page);
    const QString menu = QStringLiteral("Конфигурация");
    const QString damping = QStringLiteral("Демпфирование");
    QVERIFY(openMenu(page, menu));
    const QString held = valueText(page->tableModel(), damping);
    QVERIFY(held != QLatin1String("<missing>"));
    const float deviceDamping = program.simulator()->device(0).damping;

    QVERIFY(editValue(program.window(), page, damping, QStringLiteral("2")));
    const int row = findRow(page->tableModel(), damping);
    QVERIFY(QTest::qWaitFor([&] { return pending(page->tableModel(), row); }, timeoutMs));
    const QString typed = valueText(page->tableModel(), damping);
    QVERIFY(typed != held);

    MenuActionInput *input =
        startFromPage(program.window(), page, QStringLiteral("Восстановить заводскую конфигурацию"));
    QVERIFY(input);
    // While it waits: no editor opens, the page says why and shows the device's value.
    const QModelIndex cell = page->tableModel()->index(findRow(page->tableModel(), damping), 1);
    QVERIFY(!(page->tableModel()->flags(cell) & Qt::ItemIsEditable));
    QVERIFY(!openEditor(page->tableView(), cell));
    QVERIFY(page->procedureLabel()->isVisibleTo(page));
    QVERIFY(QTest::qWaitFor([&] { return valueText(page->tableModel(), damping) == held; }, timeoutMs));

    QVERIFY(press(input, button));
    QVERIFY(QTest::qWaitFor([&] { return page->currentMenu() && page->currentMenu()->initState; }, timeoutMs));
    QVERIFY(waitForTasks());
    QCOMPARE(valueText(page->tableModel(), damping), typed);
    QVERIFY(QTest::qWaitFor(
        [&] { return page->tableModel()->readState() && pending(page->tableModel(), findRow(page->tableModel(), damping)); },
        timeoutMs));
    QVERIFY(QTest::qWaitFor([&] { return !page->procedureLabel()->isVisibleTo(page); }, timeoutMs));
    QVERIFY(page->tableModel()->flags(cell) & Qt::ItemIsEditable);
    QCOMPARE(program.simulator()->device(0).damping, deviceDamping);
}

QTEST_MAIN(TestPageEdits)
#include "tst_pageedits.moc"
