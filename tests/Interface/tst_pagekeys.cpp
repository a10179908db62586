// The whole program, offscreen, against a simulated КИВА Б-H: keys typed on a row of the device
// page's table edit that row or nothing, whatever other row's text they begin.
#include "appmodelparameters.h"
#include "hartdevice.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hartaction.h"
#include "hparameter.h"
#include "htableview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "tabdevice.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "simmodels.h"
#include "simsingleinput.h"
#include "simtrelb.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QPointer>
#include <QtTest>
#include <mutex>

using namespace DevicePageSteps;

class TestPageKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void keysOnReadOnlyRowEditNothing_data();
    void keysOnReadOnlyRowEditNothing();
    void escapeCancelsTheEdit_data();
    void escapeCancelsTheEdit();
    void taskEndWhileTypingKeepsTheEditor();
    void procedureStartedWhileTyping();
    void editorCommitRefusedWhileBlocked();

private:
    // Once the page is idle, the editor of "Провод R1" opened with the keys in it: its row, or -1.
    int openWireEditor();

    DevicePageFixture m_program;
    QPointer<TabDevice> m_page;
};

namespace {
const QString readOnlyRow = QStringLiteral("Серийный номер сенсора");

QStringList pendingEdits(const TabDevice *page)
{
    const AppModelParameters *table = page->tableModel();
    QList<QPair<QString, const HParameter *>> rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        const auto *parameter = static_cast<const HParameter *>(
            table->data(table->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
        if (parameter)
            rows.append({table->data(table->index(row, 0)).toString(), parameter});
    }
    QStringList names;
    std::lock_guard<std::mutex> values(table->device()->valueMutex);
    for (const auto &row : qAsConst(rows)) {
        if (row.second->isChanged())
            names << row.first;
    }
    return names;
}
} // namespace

void TestPageKeys::initTestCase()
{
    // Every key is a search of its own, as for a user who types at a human pace.
    QApplication::setKeyboardInputInterval(0);
    SimulatedDevice device = SimModels::make(SimTrelB::deviceType, 0, 0x000612);
    // "Провод R1" shows 2.25 Ом: "2222" typed elsewhere begins it.
    QByteArray &sensor = device.memory[SimSingleInput::sensor];
    SimSingleInput::setBlockFloat(sensor, 5, 2.25f);
    QVERIFY(m_program.start(device));
    m_page = searchAndOpenFirst(m_program.window());
    QVERIFY(m_page);
    QVERIFY(openMenu(m_page, QStringLiteral("Конфигурация")));
    QVERIFY(findRow(m_page->tableModel(), readOnlyRow) >= 0);
}

void TestPageKeys::cleanupTestCase()
{
    m_program.stop();
}

void TestPageKeys::keysOnReadOnlyRowEditNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("keys");
    // Values that begin other rows: a wire resistance (2.25), the sensor limits (850, -200), the
    // range and the minimum span (0, 150, 10); and the first letters of other rows' names.
    QTest::newRow("value 2222") << 1 << QStringLiteral("2222");
    QTest::newRow("value 88") << 1 << QStringLiteral("88");
    QTest::newRow("value 0") << 1 << QStringLiteral("0");
    QTest::newRow("value 1") << 1 << QStringLiteral("1");
    QTest::newRow("value -2") << 1 << QStringLiteral("-2");
    QTest::newRow("name П") << 0 << QString::fromUtf8("П");
    QTest::newRow("name М") << 0 << QString::fromUtf8("М");
    QTest::newRow("name Д") << 0 << QString::fromUtf8("Д");
}

void TestPageKeys::keysOnReadOnlyRowEditNothing()
{
    QFETCH(int, column);
    QFETCH(QString, keys);
    QVERIFY(m_page);
    HTableView *view = m_page->tableView();
    const AppModelParameters *table = m_page->tableModel();
    const QByteArray sensorBefore = m_program.simulator()->device(0).memory.value(SimSingleInput::sensor);
    const float upperBefore = m_program.simulator()->device(0).upperTransducerLimit;

    // The refresh after the last row's write has reached the page.
    QVERIFY(waitForTasks());
    QCoreApplication::processEvents();
    const QStringList editsBefore = pendingEdits(m_page);
    QApplication::setActiveWindow(m_program.window());
    const int row = findRow(table, readOnlyRow);
    view->setFocus();
    view->setCurrentIndex(table->index(row, column));
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    for (const QChar key : keys) {
        QWidget *focus = QApplication::focusWidget();
        QWidget *to = focus ? focus : view;
        QTest::sendKeyEvent(QTest::KeyAction::Click, to, Qt::Key_unknown, QString(key), Qt::NoModifier);
        QTest::qWait(1);
    }
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : view, Qt::Key_Return);
    QTest::qWait(5);

    QCOMPARE(pendingEdits(m_page), editsBefore);
    const int rowAfterKeys = view->currentIndex().row();

    // "Записать" sends nothing nobody chose: the device keeps what it held.
    m_page->writeButton()->click();
    QVERIFY(waitForTasks());
    QCOMPARE(m_program.simulator()->device(0).memory.value(SimSingleInput::sensor), sensorBefore);
    QCOMPARE(m_program.simulator()->device(0).upperTransducerLimit, upperBefore);
    QCOMPARE(rowAfterKeys, row);
}

int TestPageKeys::openWireEditor()
{
    if (!m_page || !waitForTasks())
        return -1;
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(m_program.window());
    HTableView *view = m_page->tableView();
    const int row = findRow(m_page->tableModel(), QStringLiteral("Провод R1"));
    if (row < 0)
        return -1;
    view->setFocus();
    // From another row, as a click there first: the row's editor may still be open from before.
    view->setCurrentIndex(m_page->tableModel()->index(findRow(m_page->tableModel(), readOnlyRow), 1));
    view->setCurrentIndex(m_page->tableModel()->index(row, 1));
    const bool open = QTest::qWaitFor([view] {
        const QWidget *editor = view->indexWidget(view->currentIndex());
        return editor && editor->isAncestorOf(QApplication::focusWidget());
    });
    return open ? row : -1;
}

void TestPageKeys::escapeCancelsTheEdit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // Digits typed in the editor and left by Escape; digits typed at once after Escape.
    QTest::newRow("typed, Escape") << QStringLiteral("69") << QString();
    QTest::newRow("Escape, typed") << QString() << QStringLiteral("69");
    QTest::newRow("typed, Escape, typed") << QStringLiteral("7") << QStringLiteral("69");
}

void TestPageKeys::escapeCancelsTheEdit()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    const int row = openWireEditor();
    QVERIFY(row >= 0);
    HTableView *view = m_page->tableView();
    const AppModelParameters *table = m_page->tableModel();
    const QStringList editsBefore = pendingEdits(m_page);
    const QString shownBefore = table->index(row, 1).data().toString();

    // Keys of a quick typist: the event loop does not run between them.
    auto type = [view](const QString &keys) {
        for (const QChar key : keys) {
            QWidget *focus = QApplication::focusWidget();
            QTest::sendKeyEvent(QTest::KeyAction::Click, focus ? focus : view, Qt::Key_unknown, QString(key),
                                Qt::NoModifier);
            QCoreApplication::processEvents();
        }
    };
    type(before);
    QWidget *focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : view, Qt::Key_Escape);
    QCoreApplication::processEvents();
    QVERIFY(!view->indexWidget(view->currentIndex()));
    // The table has the keys again, not the closed editor.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(view));
    type(after);

    // Another row chosen, as by a click: nothing of what was typed is taken.
    view->setFocus(Qt::MouseFocusReason);
    view->setCurrentIndex(table->index(findRow(table, readOnlyRow), 1));
    QTest::qWait(5);
    QCOMPARE(pendingEdits(m_page), editsBefore);
    QCOMPARE(table->index(row, 1).data().toString(), shownBefore);
}

// Any task's end (another device's read too) shows the menu again: the cell being typed into keeps
// its editor, and what is typed after goes on into it.
void TestPageKeys::taskEndWhileTypingKeepsTheEditor()
{
    const int row = openWireEditor();
    QVERIFY(row >= 0);
    HTableView *view = m_page->tableView();
    const AppModelParameters *table = m_page->tableModel();
    const QStringList editsBefore = pendingEdits(m_page);

    // The editor's number field has the keys once the editor is on screen.
    QTRY_VERIFY(qobject_cast<QAbstractSpinBox *>(QApplication::focusWidget()));

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12"));
    emit HartTaskHandler::instance()->signalTaskFinish(0, 0);
    QCoreApplication::processEvents();
    // Half a number is nobody's edit.
    QCOMPARE(pendingEdits(m_page), editsBefore);
    QVERIFY(view->indexWidget(view->currentIndex()));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(".5"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(5);
    QCOMPARE(pendingEdits(m_page), editsBefore + QStringList{QStringLiteral("Провод R1")});
    QCOMPARE(table->index(row, 1).data().toString(), QStringLiteral("12.5 Ом"));
}

namespace {
MenuActionInput *shownProcedureWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        auto *input = qobject_cast<MenuActionInput *>(top);
        if (!input)
            input = top->findChild<MenuActionInput *>();
        if (input && input->isVisible())
            return input;
    }
    return nullptr;
}
} // namespace

// A procedure started elsewhere (the menu bar, a shortcut) while a cell is being typed into: the
// editor closes with nothing taken, the page takes no keys and shows the device's values, and the
// edits made before are pending again once the procedure ends.
void TestPageKeys::procedureStartedWhileTyping()
{
    const int row = openWireEditor();
    QVERIFY(row >= 0);
    HTableView *view = m_page->tableView();
    AppModelParameters *table = m_page->tableModel();
    const QStringList editsBefore = pendingEdits(m_page);
    const QString shownBefore = table->index(row, 1).data().toString();
    const QByteArray sensorBefore = m_program.simulator()->device(0).memory.value(SimSingleInput::sensor);
    const QString deviceWire =
        QString::number(double(SimSingleInput::blockFloat(sensorBefore, 5))) + QStringLiteral(" Ом");
    QTRY_VERIFY(qobject_cast<QAbstractSpinBox *>(QApplication::focusWidget()));
    const QPointer<QWidget> spin = QApplication::focusWidget();
    QTest::keyClicks(spin, QStringLiteral("7"));

    HartDevice *device = table->device();
    HartTaskHandler *tasks = HartTaskHandler::instance();
    HartAction *restore = nullptr;
    for (HartAction *action : qAsConst(device->actions)) {
        if (action->name == QStringLiteral("Восстановить заводскую конфигурацию"))
            restore = action;
    }
    QVERIFY(restore);
    QVERIFY(tasks->startFunction(device, restore->index));
    MenuActionInput *input = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((input = shownProcedureWindow()) != nullptr, 5000);
    QVERIFY(tasks->isFunctionRunning(device));
    QVERIFY(table->editsBlocked());
    QVERIFY(!view->indexWidget(table->index(row, 1)));
    QVERIFY(!spin || !spin->hasFocus());

    // More keys at the page, into the old field too should it still be there.
    QApplication::setActiveWindow(m_program.window());
    for (QWidget *to : {static_cast<QWidget *>(view), spin.data()}) {
        if (!to)
            continue;
        QTest::keyClicks(to, QStringLiteral("7"));
        QTest::keyClick(to, Qt::Key_Return);
    }
    QTest::qWait(20);
    QVERIFY(!pendingEdits(m_page).contains(QStringLiteral("Провод R1")));
    QCOMPARE(table->index(row, 1).data().toString(), deviceWire);

    input->window()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!tasks->isFunctionRunning(device), 10000);
    QVERIFY(waitForTasks());
    QTRY_VERIFY(!table->editsBlocked());
    QCOMPARE(m_program.simulator()->device(0).memory.value(SimSingleInput::sensor), sensorBefore);
    QCOMPARE(pendingEdits(m_page), editsBefore);
    QCOMPARE(table->index(row, 1).data().toString(), shownBefore);
}

// Whatever editor is still open while edits are blocked takes nothing into the value.
void TestPageKeys::editorCommitRefusedWhileBlocked()
{
    const int row = openWireEditor();
    QVERIFY(row >= 0);
    AppModelParameters *table = m_page->tableModel();
    const QStringList editsBefore = pendingEdits(m_page);
    const QString shownBefore = table->index(row, 1).data().toString();
    QTRY_VERIFY(qobject_cast<QAbstractSpinBox *>(QApplication::focusWidget()));
    QWidget *spin = QApplication::focusWidget();
    QTest::keyClicks(spin, QStringLiteral("33"));
    table->setEditsBlocked(true);
    QTest::keyClick(spin, Qt::Key_Return);
    QTest::qWait(5);
    table->setEditsBlocked(false);
    QCOMPARE(pendingEdits(m_page), editsBefore);
    QCOMPARE(table->index(row, 1).data().toString(), shownBefore);
}

QTEST_MAIN(TestPageKeys)
#include "tst_pagekeys.moc"
