/*
 * Runs the main window against simulated field devices and checks both what the page shows and
 * which commands reached the device. For every data row init() builds a new window and a new
 * simulator; the test then adds a device, makes the simulator's port the only one listed,
 * searches, and opens the page of the device found. From there it works through the page's menus,
 * editors and buttons as a user would. Reading and writing go on while the event loop runs, so the
 * tests wait for the tasks to end before they judge the requests or the log.
 */
#include "appicons.h"
#include "appmodelparameters.h"
#include "configurator.h"
#include "devicemodels.h"
#include "hartmenu.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "modellog.h"
#include "modelmenu.h"
#include "modelports.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "devicepagesteps.h"
#include "hartsimulator.h"

#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace DevicePageSteps;

namespace {
// The placeholder takes the command number, so for command 14 the expected line begins with
// "Команда 14".
const QString notSupported =
    QStringLiteral("Команда %1 - в текущей версии прошивки устройства команда не поддерживается!");

// Returns the texts of one level in log order. The tests use level 0 for errors and level 4 for
// the notices about unsupported commands.
QStringList logLines(int level)
{
    QStringList lines;
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.level == level)
            lines << item.text;
    }
    return lines;
}

// Repeated commands stay in the list, so count() tells how often a command was sent over the whole
// session.
QList<int> sentCommands(const HartSimulator &sim)
{
    QList<int> commands;
    for (const SimRequest &request : sim.requests())
        commands << request.command;
    return commands;
}

// Whether the named row carries the icon of a value read well.
bool shownAsRead(const AppModelParameters *model, int row)
{
    // QIcon has no comparison operator, so cache keys are compared. Copies of one icon share a
    // key, but an icon loaded anew would not, so the model has to take its icon from AppIcons.
    const QIcon icon = model->data(model->index(row, 0), Qt::DecorationRole).value<QIcon>();
    return icon.cacheKey() == AppIcons::instance()->icon(AppIcons::iconSuccess).cacheKey();
}
} // namespace

// The whole program, offscreen, against field devices that leave commands out: a device whose
// firmware lacks commands 14 and 16, and an older HART 5 device. Their pages read, show and edit
// what they have.
class TestLimitedDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pageReadsAndEdits_data();
    void pageReadsAndEdits();
    void makerAndPollingAddress_data();
    void makerAndPollingAddress();

private:
    QTemporaryDir m_documents;
    std::unique_ptr<HartSimulator> m_simulator;
    // A QPointer becomes null when the window is destroyed, so cleanup() can delete it even if it
    // has already gone.
    QPointer<MainWindow> m_window;
};

void TestLimitedDevices::initTestCase()
{
    // Test mode and the temporary folder are set before the first window is made, so the program
    // does not read or write the user's own settings.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
}

void TestLimitedDevices::init()
{
    m_window = new MainWindow;
    m_window->resize(1000, 700);
    m_window->show();
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
}

void TestLimitedDevices::cleanup()
{
    // The window goes first, while the simulator's port is still there, so the program never loses
    // its line while it is shutting down.
    delete m_window;
    m_simulator.reset();
}

void TestLimitedDevices::pageReadsAndEdits_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    // Commands the device answers with "not supported" (once each) and commands never sent.
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<QList<int>>("neverSent");
    // Rows of values the device cannot give, per menu.
    QTest::addColumn<QStringList>("missingConfiguration");
    QTest::addColumn<QStringList>("missingInformation");

    SimulatedDevice lacking = SimulatedDevice::other(0, 0x26, 0x2601, 0x0ABCDE);
    lacking.lackingCommands = {14, 16};
    // This device refuses commands 14 and 16 itself, so each is sent once and answered with "not
    // supported", and the rows that depend on them are missing.
    QTest::newRow("firmware without 14 and 16")
        << lacking << QList<int>{14, 16} << QList<int>{}
        << QStringList{QStringLiteral("Серийный номер сенсора"), QStringLiteral("Верхняя граница сенсора")}
        << QStringList{QStringLiteral("Номер сборки")};
    // Nothing is refused here, because the program is expected not to send commands 7, 8, 20 and
    // 22 to a HART 5 device at all.
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x05, 0x0ABCDE) << QList<int>{}
                            << QList<int>{7, 8, 20, 22}
                            << QStringList{QStringLiteral("Режим токовой петли")}
                            << QStringList{QStringLiteral("Длинный Тег"), QStringLiteral("Класс"),
                                           QStringLiteral("Кол-во переменных"),
                                           QStringLiteral("Преамбул в ответе"),
                                           QStringLiteral("Профиль устройства")};
}

void TestLimitedDevices::pageReadsAndEdits()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(QList<int>, refused);
    QFETCH(QList<int>, neverSent);
    QFETCH(QStringList, missingConfiguration);
    QFETCH(QStringList, missingInformation);

    m_simulator->addDevice(device);
    listOnlyPort(m_simulator->portName());
    // With a single switched-on port, the first device found can only be the one added above.
    QCOMPARE(SystemHandler::instance()->modelPorts->switchedOnCount(), 1);
    QPointer<TabDevice> devicePage = searchAndOpenFirst(m_window);
    QVERIFY(devicePage);

    // Every menu reads, and its rows stay editable: the procedure rows are buttons again.
    for (const QString &menu : {QStringLiteral("Информация"), QStringLiteral("Статусы"),
                                QStringLiteral("Конфигурация")})
        QVERIFY2(openMenu(devicePage, menu), qPrintable(menu));
    // This pointer is used again after later openMenu() calls, so the page has to refill its model
    // and not replace it. At this point it holds the rows of the last menu opened, "Конфигурация".
    AppModelParameters *model = devicePage->tableModel();
    for (const QString &name : missingConfiguration)
        QVERIFY2(findRow(model, name) < 0, qPrintable(name));
    // The button's caption is in column 1, where other rows hold their value, so the row is
    // searched for by that text. The value stays -1 if no row matches.
    int trim = -1;
    for (int row = 0; row < model->rowCount() && trim < 0; ++row) {
        if (model->data(model->index(row, 1)).toString() == QStringLiteral("Подстройка тока"))
            trim = row;
    }
    QVERIFY(trim >= 0);
    QVERIFY(model->flags(model->index(trim, 1)) & Qt::ItemIsEditable);
    QVERIFY(devicePage->writeButton()->isEnabled());

    // A value edited and written as on any device.
    QVERIFY(editValue(m_window, devicePage, QStringLiteral("Демпфирование"), QStringLiteral("3")));
    QTest::mouseClick(devicePage->writeButton(), Qt::LeftButton);
    // The click only starts the write, so the simulator is polled until it holds the new value or
    // the time runs out.
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->device(0).damping, 3.0f, timeoutMs);
    // The device may hold the value before the program has dealt with the reply, so the task has
    // to end before another menu is opened.
    QVERIFY(waitForTasks());

    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    for (const QString &name : missingInformation)
        QVERIFY2(findRow(model, name) < 0, qPrintable(name));
    QVERIFY(findRow(model, QStringLiteral("Тег")) >= 0);

    // Read again: what the device lacks is asked once and said once, and nothing failed.
    QTest::mouseClick(devicePage->readButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    // Both the menu and the table have to report a finished read; only then are the log and the
    // list of requests complete.
    QTRY_VERIFY_WITH_TIMEOUT(devicePage->currentMenu()->initState && model->readState(), timeoutMs);
    QCOMPARE(logLines(0), QStringList());
    const QList<int> sent = sentCommands(*m_simulator);
    for (int command : refused) {
        // The requests cover the first read and the repeated one. A count of 1 therefore shows
        // that the refusal was remembered and the second read left the command out.
        QCOMPARE(sent.count(command), 1);
        QCOMPARE(logLines(4).count(notSupported.arg(command)), 1);
    }
    for (int command : neverSent)
        QVERIFY2(!sent.contains(command), qPrintable(QString::number(command)));
}

void TestLimitedDevices::makerAndPollingAddress_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    // The data bytes command 6 carries for the device's revision.
    QTest::addColumn<int>("addressBytes");
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x05, 0x0ABCDE) << 1;
    QTest::newRow("HART 7") << SimulatedDevice::other(0, 0x26, 0x2605, 0x0ABCDE) << 2;
}

// The maker's code comes from either layout of command 0, and the polling address is written in
// the form the device's revision knows.
void TestLimitedDevices::makerAndPollingAddress()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(int, addressBytes);

    m_simulator->addDevice(device);
    listOnlyPort(m_simulator->portName());
    QPointer<TabDevice> devicePage = searchAndOpenFirst(m_window);
    QVERIFY(devicePage);

    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    AppModelParameters *model = devicePage->tableModel();
    const int code = findRow(model, QStringLiteral("Код производителя"));
    QVERIFY(code >= 0);
    // The page shows the number as hexadecimal text, so 0x26 from the data row appears as "0x26".
    QCOMPARE(model->data(model->index(code, 1)).toString(), QStringLiteral("0x26"));
    // The right text alone does not show that the value was read well, so the row's icon is
    // checked too.
    QVERIFY(shownAsRead(model, code));
    const int maker = findRow(model, QStringLiteral("Производитель"));
    QVERIFY(maker >= 0);
    QVERIFY(shownAsRead(model, maker));

    QVERIFY(editValue(m_window, devicePage, QStringLiteral("Адрес опроса"), QStringLiteral("2")));
    QVERIFY(devicePage->writeButton()->isEnabled());
    QTest::mouseClick(devicePage->writeButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_simulator->device(0).pollingAddress, 2, timeoutMs);
    QVERIFY(waitForTasks());
    // Command 6 is counted over the whole session, search included. Exactly one is expected: a
    // repeated write would give 2, and with none the size check in the loop would never run.
    int writes = 0;
    for (const SimRequest &request : m_simulator->requests()) {
        if (request.command == 6) {
            ++writes;
            QCOMPARE(request.data.size(), addressBytes);
        }
    }
    QCOMPARE(writes, 1);
    QCOMPARE(logLines(0), QStringList());
    // The page shows the new address, and the device is served on.
    QVERIFY(openMenu(devicePage, QStringLiteral("Информация")));
    // The table was filled again by openMenu(), so the row is looked up anew instead of reusing an
    // earlier number.
    const int address = findRow(model, QStringLiteral("Адрес опроса"));
    QVERIFY(address >= 0);
    QCOMPARE(model->data(model->index(address, 1)).toString(), QStringLiteral("2"));
    // The menu was opened after the address had changed, so a program still calling the old
    // address would leave errors here.
    QCOMPARE(logLines(0), QStringList());
}

QTEST_MAIN(TestLimitedDevices)
#include "tst_limiteddevices.moc"
