// The action input window: what it shows of a record, what its buttons and its title bar answer,
// and, end to end, a procedure on a port talking to the simulator while the real window answers.
#include "appearancesetup.h"
#include "appmodelparameters.h"
#include "devicemodels.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "hbutton.h"
#include "hmenubar.h"
#include "htableedititem.h"
#include "htableview.h"
#include "menuactioninput.h"
#include "modellog.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"

#include <QMainWindow>
#include <QPointer>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Sorted by x, so index 0 is the leftmost button. findChildren gives no screen order, and x means
// something only once the window has been laid out, so a caller that indexes the list shows the
// window first.
QList<HButton *> buttonsOf(const QWidget *window)
{
    QList<HButton *> list = window->findChildren<HButton *>();
    std::sort(list.begin(), list.end(), [](HButton *a, HButton *b) { return a->x() < b->x(); });
    return list;
}

// The caption must match exactly. Without a match the result is null, and callers pass it straight
// on to the mouse click.
HButton *buttonWithText(const QWidget *window, const QString &text)
{
    for (HButton *button : window->findChildren<HButton *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Takes the display text of column 0, so group captions and parameter names come out mixed, in
// table order.
QStringList rowsOf(const AppModelParameters *model)
{
    QStringList rows;
    for (int i = 0; i < model->rowCount(); ++i)
        rows << model->index(i, 0).data().toString();
    return rows;
}

} // namespace

// Qt Test calls initTestCase once, init before each test, and the remaining private slots as tests
// in the order they are declared.
class TestMenuActionInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void windowWithoutParameters();
    void closingButtonAnswers();
    void titleBarAnswersCancel();
    void continueButtonKeepsWindowOpen();
    void rowsCaptionsAndReportedChange();
    void closeRequestReachesOnlyItsWindow();
    void maskedPasswordIsNeverShown();

    void trimCurrentThroughTheWindow();

    void supportedDevices();
    void groupSerialNumbersWithoutDevices();

private:
    std::unique_ptr<LogRecorder> m_log;
};

void TestMenuActionInput::initTestCase()
{
    setupAppearance();
    initDefaultResponseCodes();
    // Cleared before the models are registered; supportedDevices later compares its row count with
    // the number of registered types.
    HartDeviceBuilder::clear();
    DeviceModels::registerAll();
    m_log = std::make_unique<LogRecorder>();
}

// Messages of an earlier test must not satisfy a wait for a log text in the next one.
void TestMenuActionInput::init()
{
    m_log->clear();
}

void TestMenuActionInput::windowWithoutParameters()
{
    // The number given to create picks the initial button set. Set 5 brings the two buttons
    // checked below.
    HartActionInputPtr record = HartActionInput::create(5);
    record->title = QStringLiteral("Сброс флага изменения настроек");
    auto *window = new MenuActionInput(record);
    window->show();
    // Sizes and button positions are compared below, so the window has to be really on screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QCOMPARE(window->windowTitle(), record->title);
    QVERIFY(window->width() >= 600 && window->height() >= 300);
    // Without parameters the window builds no table at all.
    QVERIFY(!window->tableView());
    const QList<HButton *> buttons = buttonsOf(window);
    QCOMPARE(buttons.size(), 2);
    QCOMPARE(buttons[0]->text(), QString("Сброс"));
    QCOMPARE(buttons[1]->text(), QString("Отмена"));
    // The buttons sit at the bottom, under the empty space.
    QVERIFY(buttons[0]->y() > window->height() / 2);
    delete window;

    // Button set 0 without buttons: only the title bar closes it.
    HartActionInputPtr bare = HartActionInput::create(0);
    MenuActionInput empty(bare);
    QVERIFY(buttonsOf(&empty).isEmpty());
}

void TestMenuActionInput::closingButtonAnswers()
{
    HartActionInputPtr record = HartActionInput::create(8);
    // The window destroys itself after its answer, hence the heap allocation. The QPointer turns
    // null at that moment, which the last check relies on.
    QPointer<MenuActionInput> window = new MenuActionInput(record);
    QSignalSpy pressed(window.data(), &MenuActionInput::signalButtonPressed);
    window->show();
    QTest::mouseClick(buttonWithText(window, "Перезагрузить"), Qt::LeftButton);
    QCOMPARE(pressed.size(), 1);
    // QCOMPARE needs the same type on both sides, so the enum key is cast to match the signal
    // argument, and below to match the value loaded from the record.
    QCOMPARE(pressed.first().first().value<uchar>(), uchar(HartActionInput::KeyReboot));
    QCOMPARE(record->resultKey.load(), quint8(HartActionInput::KeyReboot));
    QVERIFY(record->finished);
    // Destruction may need a turn of the event loop, so this polls instead of checking once.
    QTRY_VERIFY(!window);
}

void TestMenuActionInput::titleBarAnswersCancel()
{
    HartActionInputPtr record = HartActionInput::create(3);
    QPointer<MenuActionInput> window = new MenuActionInput(record);
    window->show();
    // close() sends the same close event as the title bar button. No button was pressed, yet the
    // record must end up finished, with the cancel key.
    window->close();
    QVERIFY(record->finished);
    QCOMPARE(record->resultKey.load(), quint8(HartActionInput::KeyCancel));
    QTRY_VERIFY(!window);
}

void TestMenuActionInput::continueButtonKeepsWindowOpen()
{
    // Set 0 starts empty, so the record has just the two buttons added here: one that leaves the
    // window open and one that closes it.
    HartActionInputPtr record = HartActionInput::create(0);
    record->addContinueButton(HartActionInput::KeySet);
    record->addButton(HartActionInput::KeyClose);
    // On the stack, unlike the windows that answer and destroy themselves; nothing in this test
    // may close it.
    MenuActionInput window(record);
    window.show();
    // The second pass shows that the button works again once the request flag has been taken back.
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(buttonWithText(&window, "Установить"), Qt::LeftButton);
        QVERIFY(record->continueRequested);
        QCOMPARE(record->continueKey.load(), quint8(HartActionInput::KeySet));
        QVERIFY(!record->finished);
        QVERIFY(window.isVisible());
        // The procedure takes it.
        record->continueRequested = false;
    }
}

void TestMenuActionInput::rowsCaptionsAndReportedChange()
{
    const QString a = "Первый", b = "Скрытый", c = "Сообщаемый";
    // The record gets the addresses of these parameters, so they are declared before the record
    // and the window and outlive both.
    ParameterInt first(&a, 0, 10, 1), hidden(&b, 0, 10, 1);
    ParameterFloat reported(&c, 0, 10, 1);
    hidden.setHidden(true);
    HartActionInputPtr record = HartActionInput::create(1);
    record->addGroup("Начало");
    record->addParameter(&first);
    record->addGroup("Перед скрытым");
    record->addParameter(&hidden);
    record->addReportedParameter(&reported);
    record->addGroup("После всех");
    MenuActionInput window(record);
    QVERIFY(window.tableModel());
    // A hidden value has no row, its caption still stands; a caption after the last value never shows.
    QCOMPARE(rowsOf(window.tableModel()), (QStringList{"Начало", "Первый", "Перед скрытым", "Сообщаемый"}));

    // Column 1 holds the values. Emitting the delegate's signal by hand replaces a real edit in
    // the cell.
    auto *delegate = qobject_cast<HTableEditItem *>(window.tableView()->itemDelegateForColumn(1));
    QVERIFY(delegate);
    emit delegate->signalChangePr(&reported);
    QVERIFY(record->parameterChanged);
    QCOMPARE(record->changedParameter.load(), static_cast<HParameter *>(&reported));
    // Row 3 is the reported parameter: 0 is the first caption, 1 the first value, 2 the caption
    // before the hidden value, and the hidden value itself takes no row.
    QCOMPARE(window.tableModel()->index(3, 0).data(AppModelParameters::KindRole).toInt(), 2);
}

void TestMenuActionInput::closeRequestReachesOnlyItsWindow()
{
    HartActionInputPtr mine = HartActionInput::create(1);
    HartActionInputPtr other = HartActionInput::create(1);
    // Both records carry the same serial on purpose, so the number alone cannot tell the windows
    // apart. Each window has to look at the closedSerial of its own record.
    mine->openSerial = 1;
    other->openSerial = 1;
    QPointer<MenuActionInput> window = new MenuActionInput(mine);
    QPointer<MenuActionInput> otherWindow = new MenuActionInput(other);
    window->show();
    otherWindow->show();

    // Another port's procedure asked for its window to close.
    other->closedSerial = 1;
    window->onCloseRequest();
    otherWindow->onCloseRequest();
    QVERIFY(!mine->finished);
    QVERIFY(other->finished);
    QVERIFY(window->isVisible());
    // Now closedSerial matches openSerial, 1 and 1, and the call that was ignored a moment ago
    // closes the window.
    mine->closedSerial = 1;
    window->onCloseRequest();
    QVERIFY(mine->finished);
    QTRY_VERIFY(!window && !otherWindow);

    // A window of the menu bar is never a port's.
    HartActionInputPtr menu = HartActionInput::create(1);
    // Neither serial is touched here: with both at their initial values a close request must be
    // ignored.
    MenuActionInput menuWindow(menu);
    menuWindow.show();
    menuWindow.onCloseRequest();
    QVERIFY(!menu->finished);
}

void TestMenuActionInput::maskedPasswordIsNeverShown()
{
    const QString caption = "Пароль";
    ParameterInt storage(&caption, 0, 0, 1);
    ParameterInt *password = &storage;
    HartDeviceCommon::preparePasswordInput(password);
    password->setValue(1234);
    HartActionInputPtr record = HartActionInput::create(3);
    record->addParameter(password);
    MenuActionInput window(record);
    // Column 1 is the value as the table displays it.
    const QString shown = window.tableModel()->index(0, 1).data().toString();
    QVERIFY(!shown.contains("1234"));
    QCOMPARE(shown, QString("••••"));
}

// The real window answers a procedure on a port: "Установить ток 4 мА", then the title bar. The
// device must drive its measured current again.
void TestMenuActionInput::trimCurrentThroughTheWindow()
{
    // Settings are one shared instance, so this value stays in force for the tests that follow.
    Settings::instance()->prSearchLimit.setValue(0);
    // Declared before the port, which takes its name from here; locals die in reverse order, so
    // the port goes first.
    HartSimulator sim;
    QVERIFY2(sim.isOpen(), qPrintable(sim.errorString()));
    sim.addDevice(SimulatedDevice::other(0, 0x26, 0x2618, 0x010203));
    PortRunner port(sim.portName());
    HartDeviceCommon *device = nullptr;
    // device is read right after this call, so the job must have ended when run returns. An empty
    // device list gives a null pointer, and the check below stops the test.
    QVERIFY(port.run([&](HartHandler &handler) {
        handler.search();
        device = dynamic_cast<HartDeviceCommon *>(handler.devices().value(0));
        if (device)
            device->interCommandDelay = 10;
    }));
    QVERIFY(device);

    QPointer<MenuActionInput> window;
    QMainWindow host;
    host.resize(900, 700);
    host.show();
    port.visit([&](HartHandler *handler) {
        // As the port model and the port worker wire them.
        connect(handler, &HartHandler::signalOpenActionMenu, this, [&, handler](HartActionInputPtr input) {
            window = new MenuActionInput(input, &host);
            connect(handler, &HartHandler::signalCloseActionMenu, window, &MenuActionInput::onCloseRequest);
            window->showOver(&host);
        });
        // Direct, so the interrupt is raised inside the emit itself. A queued call to the handler
        // would have to wait until the running action gives its thread back.
        connect(
            handler, &HartHandler::signalInterruptActionMenu, handler, [&port] { port.interrupt(); },
            Qt::DirectConnection);
    });

    // Written by the posted job and polled here. The job sets result before done, so once done is
    // seen, result is final.
    std::atomic<bool> done{false};
    std::atomic<bool> result{false};
    sim.clearRequests();
    // Posted rather than run: the action waits for answers that this thread gives, so waiting for
    // its end here would block both.
    port.post([&](HartHandler &handler) {
        result = handler.runAction(device, device->commonActions[HartDeviceCommon::ActionTrimCurrent]);
        done = true;
    });
    // Polling runs the event loop, which delivers the queued signal and lets the window be
    // created.
    QTRY_VERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Подстройка тока"));
    // Centred over the main window.
    // (within the width of a window frame)
    QVERIFY(qAbs(window->geometry().center().x() - host.geometry().center().x()) <= 8);
    // geometry() leaves out the frame, and a title bar shifts the centre vertically more than the
    // borders do sideways, hence the wider limit.
    QVERIFY(qAbs(window->geometry().center().y() - host.geometry().center().y()) <= 40);
    QCOMPARE(rowsOf(window->tableModel()).size(), 2);
    // The window can exist before the procedure is waiting for a key, so the click comes after
    // this flag.
    QTRY_VERIFY(window->record()->waiting);
    QTest::mouseClick(buttonWithText(window, "Установить ток 4 мА"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(sim.device(0).fixedCurrent, 4.0f, 5000);
    // Setting the current must not close the window; the procedure returns to waiting for the next
    // key.
    QVERIFY(window);
    QTRY_VERIFY(window->record()->waiting);
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
    // Leaving by the title bar still counts as success, and a fixed current of 0 means the device
    // has left fixed current mode.
    QVERIFY(result);
    QCOMPARE(sim.device(0).fixedCurrent, 0.0f);
    QTRY_VERIFY(!window);
    // Takes back the interrupt that the connection above may have raised.
    port.clearInterrupt();
}

void TestMenuActionInput::supportedDevices()
{
    HMenuBar bar;
    bar.showSupportedDevices();
    const HartActionInputPtr record = bar.supportedDevicesRecord();
    QVERIFY(record);
    QCOMPARE(record->title, QString("Список поддерживаемых устройств"));
    QCOMPARE(record->parameters.size(), int(HartDeviceBuilder::registeredTypes().size()));
    QCOMPARE(record->buttons.size(), 1);
    QCOMPARE(record->buttons[0].text, QString("Закрыть"));
    QVERIFY(record->fitColumns);
    const HParameter *row = nullptr;
    for (const HParameter *p : record->parameters) {
        // name() returns a pointer, so it is dereferenced to compare the text and not the address.
        if (*p->name() == "КАВТОН ОСТРА-Б2")
            row = p;
    }
    QVERIFY(row);
    QCOMPARE(row->toString(), QString("ID устройства [0xEB02] \t ID производителя [0x6C3B]"));
    QVERIFY(!row->isWritable());

    // Built once per run.
    const QList<HParameter *> rows = record->parameters;
    bar.showSupportedDevices();
    QCOMPARE(bar.supportedDevicesRecord(), record);
    // The lists hold pointers, so rows rebuilt with equal contents would fail this check.
    QCOMPARE(bar.supportedDevicesRecord()->parameters, rows);

    MenuActionInput window(record);
    // One table row per parameter: this record adds no captions and hides nothing.
    QCOMPARE(window.tableModel()->rowCount(), rows.size());
}

void TestMenuActionInput::groupSerialNumbersWithoutDevices()
{
    HMenuBar bar;
    // Outside extended mode the call leaves neither a record nor a start object.
    bar.startGroupSerialNumbers();
    QVERIFY(!bar.serialNumberRecord());
    QVERIFY(!bar.serialNumberStart());

    Settings::instance()->extendedMode = true;
    bar.startGroupSerialNumbers();
    // Switched back before the checks: a failing check returns from the test at once, and the
    // shared setting would leak into whatever runs next.
    Settings::instance()->extendedMode = false;
    QVERIFY(!bar.serialNumberRecord());
    // The start object exists but the record does not: with no devices the procedure is refused
    // before there is anything to show.
    QVERIFY(bar.serialNumberStart());
    const QString text = "Ошибка запуска процедуры записи заводского номера - нет подключенных устройств!";
    QVERIFY(m_log->waitFor(text, 1000));
    // first() needs a non-empty list, so the wait for the message comes before it.
    QCOMPARE(m_log->withText(text).first().level, 0);
}

// The Q_OBJECT class is defined in this source file, so the moc output has to be included here,
// after the class.
QTEST_MAIN(TestMenuActionInput)
#include "tst_menuactioninput.moc"
