/*
 * Tests PortHandler from two sides: as a converter between PortSettings and one entry of the PORTS
 * group in a settings file, and as the owner of a worker thread that talks to simulated HART
 * devices over a pseudo-terminal. The file tests write a temporary file, read it through a handler
 * whose thread is never started, and compare the fields. The thread tests build a handler on the
 * simulator's port, start it with updateThreadState, post work with setAction in either order, and
 * then wait in the test's event loop for the result. The search limit and mode live in the global
 * Settings object, so they are reset before each test.
 */
#include "configuratorbackenddirect.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartsimulator.h"
#include "porthandler.h"
#include "settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The least a found device needs: no parameters, command 3 for the poll.
class PlainDevice : public HartDevice
{
protected:
    void buildListItems() override {}
    void buildParameters() override {}
    void buildCommands() override { addReadCommand(3); }
    void buildActions() override {}
    void buildMenuList() override {}
};

// Results as the worker reports them, received queued in the test thread.
class ResultRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ResultRecorder(PortHandler *port)
    {
        // The worker emits from its own thread, so onResult runs in the test thread once its event
        // loop turns, as in a QTRY macro or qWait. The list therefore needs no lock, and it cannot
        // grow between two plain statements.
        connect(port, &PortHandler::signalActionResult, this, &ResultRecorder::onResult);
    }
    QList<QPair<int, int>> results;

public slots:
    void onResult(uchar action, uchar result) { results.append({action, result}); }
};

// How many descriptors of this process refer to the file; the simulator keeps one of the
// pseudo-terminal's slave side open itself.
int openCount(const QString &path)
{
    // The links under /proc/self/fd name the resolved file, so a port name that is itself a
    // symbolic link has to be resolved before the comparison.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // QDir::System is what makes the listing include links that lead to device files, such as a
    // pseudo-terminal's slave side.
    for (const QFileInfo &fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        if (fd.symLinkTarget() == target)
            ++count;
    }
    return count;
}

// With check set, updateThreadState starts the worker. No resends and a 300 ms timeout keep a
// silent address cheap: one attempt, then the search moves on.
PortSettings simulatorPort(const HartSimulator &simulator)
{
    PortSettings s;
    s.check = true;
    s.portName = simulator.portName();
    s.timeout = 300;
    s.resend = 0;
    return s;
}

// Writes a settings file holding just the given keys in entry 0 of array p, the same place
// readPort looks. Keys left out are really absent from the file, which the tests of missing keys
// rely on. The file lives as long as dir, and a second call with the same dir uses the same path.
QString portsFile(const QTemporaryDir &dir, const QList<QPair<QString, QString>> &keys)
{
    const QString path = dir.filePath(QStringLiteral("conf.ini"));
    ConfiguratorBackendDirect backend;
    backend.open(ConfiguratorBackend::ModeWrite, path);
    backend.readGroup(QStringLiteral("PORTS"));
    backend.beginGroup(QStringLiteral("p"), 0);
    backend.setArrayIndex(0);
    for (const auto &key : keys) {
        QString value = key.second;
        backend.string(key.first, value);
    }
    backend.endGroup();
    // The group has to be ended before it is written, and written before the backend closes.
    backend.writeGroup();
    backend.close();
    return path;
}

// Loads the file over the settings in before and returns the outcome, so a key that is absent or
// refused shows up as the value from before. The same serialize call serves for writing too; the
// mode the backend was opened in sets the direction.
PortSettings readPort(const QString &path, const PortSettings &before)
{
    PortHandler port(before);
    ConfiguratorBackendDirect backend;
    backend.open(ConfiguratorBackend::ModeRead, path);
    backend.readGroup(QStringLiteral("PORTS"));
    backend.beginGroup(QStringLiteral("p"), 0);
    backend.setArrayIndex(0);
    port.serialize(&backend);
    backend.endGroup();
    backend.close();
    return port.settings();
}

} // namespace

// Qt Test calls the private slots by itself: initTestCase once, init ahead of each test and each
// data row, and every function ending in _data to fill the table for its namesake.
class TestPortHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The Settings object has to exist before anything asks for its instance, including the
        // handlers the tests create.
        Settings::create();
        Settings::instance()->setValue(idMeasureAfterSearch, true);
        // The creator ignores the type number it is given, so whatever type the simulator reports,
        // the search ends up with a PlainDevice.
        HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new PlainDevice; });
    }

    // Several tests raise these values in the shared Settings object. Left at limit 2, a later
    // search would go through 64 addresses at 300 ms each for the silent ones, about 19 s, and
    // overrun the 10 s its test waits.
    void init()
    {
        Settings::instance()->prSearchLimit.setValue(0);
        Settings::instance()->prSearchMode.setValue(0);
    }

    // Action numbers without a name, among them 0 and the out-of-table 200, still count as logged
    // and locking. In this table the search, action 1, is the one exception.
    void actionTable_data()
    {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("logged");
        QTest::newRow("0") << 0 << QString() << true;
        QTest::newRow("1") << 1 << QStringLiteral("Поиск устройств") << false;
        QTest::newRow("2") << 2 << QStringLiteral("Запись выбранных настроек") << true;
        QTest::newRow("3") << 3 << QStringLiteral("Чтение всех данных") << true;
        QTest::newRow("4") << 4 << QStringLiteral("Перезапись всех данных") << true;
        QTest::newRow("5") << 5 << QStringLiteral("Чтение и сохранение настроек") << true;
        QTest::newRow("6") << 6 << QStringLiteral("Чтение и загрузка настроек") << true;
        QTest::newRow("7") << 7 << QString() << true;
        QTest::newRow("8") << 8 << QStringLiteral("Запись заводских номеров...") << true;
        QTest::newRow("9") << 9 << QString() << true;
        QTest::newRow("200") << 200 << QString() << true;
    }

    void actionTable()
    {
        QFETCH(int, action);
        QFETCH(QString, name);
        QFETCH(bool, logged);
        QCOMPARE(PortHandler::actionName(uchar(action)), name);
        QCOMPARE(PortHandler::isLoggedAction(uchar(action)), logged);
        // Compared with the logged column on purpose: for all these actions, locking and logging
        // go together.
        QCOMPARE(PortHandler::isLockingAction(uchar(action)), logged);
    }

    // The adapter type depends on an exact, case-sensitive match of the manufacturer: "FTDI" gives
    // 1, while "ftdi" and "FTDI Ltd" both give 0.
    void listedPortType_data()
    {
        QTest::addColumn<QString>("manufacturer");
        QTest::addColumn<int>("type");
        QTest::newRow("FTDI") << QStringLiteral("FTDI") << 1;
        QTest::newRow("lower case") << QStringLiteral("ftdi") << 0;
        QTest::newRow("longer") << QStringLiteral("FTDI Ltd") << 0;
        QTest::newRow("other") << QStringLiteral("Prolific") << 0;
        QTest::newRow("empty") << QString() << 0;
    }

    void listedPortType()
    {
        QFETCH(QString, manufacturer);
        QFETCH(int, type);
        const PortSettings s = PortHandler::listedPort(QStringLiteral("ttyUSB0"), QStringLiteral("A1"),
                                                       QStringLiteral("Adapter"), manufacturer);
        QCOMPARE(int(s.type), type);
        QCOMPARE(s.portName, QStringLiteral("ttyUSB0"));
        QCOMPARE(s.serialNumber, QStringLiteral("A1"));
        QCOMPARE(s.description, QStringLiteral("Adapter"));
        // A port that was merely listed has no user-given name and is not checked, so listing it
        // does not by itself mark it for use.
        QVERIFY(s.name.isEmpty());
        QVERIFY(!s.check);
        // Literal numbers rather than the PortSettings constants, so a change of the defaults for
        // listed ports shows up here.
        QCOMPARE(s.timeout, 2000);
        QCOMPARE(s.resend, 1);
    }

    // Pins the text form of the file as well as the round trip. The form is not uniform: check is
    // written as 1, while dynamicOpen and logPortData are written as true or false. Files already
    // stored depend on these spellings.
    void writtenTexts()
    {
        QTemporaryDir dir;
        PortSettings s;
        s.name = QStringLiteral("Линия 1");
        s.portName = QStringLiteral("ttyS0");
        s.check = true;
        s.type = 1;
        s.flow = 3;
        s.timeout = 1500;
        s.resend = 2;
        s.dynamicOpen = true;
        const QString path = dir.filePath(QStringLiteral("w.ini"));
        {
            // The inner block ends the life of the handler and the backend before the file is
            // opened for reading.
            PortHandler port(s);
            ConfiguratorBackendDirect backend;
            backend.open(ConfiguratorBackend::ModeWrite, path);
            backend.readGroup(QStringLiteral("PORTS"));
            backend.beginGroup(QStringLiteral("p"), 0);
            backend.setArrayIndex(0);
            port.serialize(&backend);
            backend.endGroup();
            backend.writeGroup();
            QVERIFY(backend.close());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        for (const char *line : {"name=Линия 1", "portName=ttyS0", "check=1", "type=1", "timeout=1500",
                                 "resend=2", "flow=3", "dynamicOpen=true", "logPortData=false"})
            QVERIFY2(text.contains(QString::fromUtf8(line)), line);
        // The keys go out in the order of the table.
        QVERIFY(text.indexOf(QStringLiteral("description=")) < text.indexOf(QStringLiteral("check=")));
        QVERIFY(text.indexOf(QStringLiteral("flow=")) < text.indexOf(QStringLiteral("dynamicOpen=")));

        // Reading starts from default settings, so values such as the name, flow 3 and 1500 ms can
        // come from nowhere but the file.
        const PortSettings back = readPort(path, PortSettings());
        QCOMPARE(back.name, s.name);
        QCOMPARE(back.check, true);
        QCOMPARE(int(back.type), 1);
        QCOMPARE(int(back.flow), 3);
        QCOMPARE(back.timeout, 1500);
        QCOMPARE(back.resend, 2);
        QCOMPARE(back.dynamicOpen, true);
        QCOMPARE(back.logPortData, false);
    }

    // In rows with taken false, on does not give the expected result but its opposite, because the
    // test starts from !on. For "yes", on is true, so the fields start as false and must still be
    // false after reading.
    void booleanTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("taken");
        QTest::newRow("true") << QStringLiteral("true") << true << true;
        QTest::newRow("TRUE") << QStringLiteral("TRUE") << true << true;
        QTest::newRow("1") << QStringLiteral("1") << true << true;
        QTest::newRow("0") << QStringLiteral("0") << false << true;
        QTest::newRow("false") << QStringLiteral("false") << false << true;
        QTest::newRow("False") << QStringLiteral("False") << false << true;
        QTest::newRow("FALSE") << QStringLiteral("FALSE") << false << true;
        // Not a value the program writes: the value before reading stays, and the store notes it.
        QTest::newRow("yes") << QStringLiteral("yes") << true << false;
        QTest::newRow("empty") << QString() << false << false;
    }

    void booleanTexts()
    {
        QFETCH(QString, text);
        QFETCH(bool, on);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        const QString path =
            portsFile(dir, {{QStringLiteral("dynamicOpen"), text}, {QStringLiteral("logPortData"), text}});
        PortSettings before;
        // Starting from the opposite value makes an accepted text flip the field: "FALSE" has to
        // turn true into false. A reader that ignored the key would fail.
        before.dynamicOpen = !on;
        before.logPortData = !on;
        const PortSettings s = readPort(path, before);
        QCOMPARE(s.dynamicOpen, taken ? on : !on);
        QCOMPARE(s.logPortData, taken ? on : !on);
    }

    void numberRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        // Only values the port settings can hold are taken; any other keeps the value before
        // reading (a new port's default).
        QTest::newRow("check 1") << "check"
                                 << "1" << 1;
        // A number other than 0 or 1 does not count as switched on; the port stays unchecked as in
        // the defaults.
        QTest::newRow("check 2") << "check"
                                 << "2" << 0;
        QTest::newRow("check -1") << "check"
                                  << "-1" << 0;
        QTest::newRow("check text") << "check"
                                    << "on" << 0;
        QTest::newRow("type 1") << "type"
                                << "1" << 1;
        QTest::newRow("type 5") << "type"
                                << "5" << 0;
        QTest::newRow("flow 2") << "flow"
                                << "2" << 2;
        QTest::newRow("flow 3") << "flow"
                                << "3" << 3;
        // Flow 2 and 3 are accepted above, so 7 is refused for its range and not because flow is
        // ignored.
        QTest::newRow("flow 7") << "flow"
                                << "7" << 0;
        QTest::newRow("flow -1") << "flow"
                                 << "-1" << 0;
        // timeout and resend: within the bounds the exchange works with.
        QTest::newRow("timeout 300") << "timeout"
                                     << "300" << 300;
        QTest::newRow("timeout 10000") << "timeout"
                                       << "10000" << 10000;
        // A value outside the bounds is refused, not moved to the nearest bound: 50 gives the
        // default timeout and not the smallest allowed one. The same holds for 99999 at the upper
        // end.
        QTest::newRow("timeout 50") << "timeout"
                                    << "50" << PortSettings::defaultTimeout;
        QTest::newRow("timeout 99999") << "timeout"
                                       << "99999" << PortSettings::defaultTimeout;
        QTest::newRow("timeout text") << "timeout"
                                      << "abc" << PortSettings::defaultTimeout;
        QTest::newRow("resend 5") << "resend"
                                  << "5" << 5;
        QTest::newRow("resend -3") << "resend"
                                   << "-3" << PortSettings::defaultResend;
        // Resend 5 is taken and 9 is not, so the upper bound lies somewhere from 5 to 8.
        QTest::newRow("resend 9") << "resend"
                                  << "9" << PortSettings::defaultResend;
    }

    void numberRules()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(int, value);
        QTemporaryDir dir;
        const PortSettings s = readPort(portsFile(dir, {{key, text}}), PortSettings());
        // Maps the key under test to its field, so one body serves all rows. An unknown key would
        // yield 0 from value(), so a row with a new key needs an entry here as well.
        const QHash<QString, int> fields = {{"check", s.check ? 1 : 0},
                                            {"type", s.type},
                                            {"flow", s.flow},
                                            {"timeout", s.timeout},
                                            {"resend", s.resend}};
        QCOMPARE(fields.value(key), value);
    }

    // In numberRules the refused type and flow end at 0, which could be either the old value or a
    // reset. Starting from 1 and 3 tells the two apart: both must survive the refused 5 and 7.
    void outOfRangeKeepsThePreviousValue()
    {
        QTemporaryDir dir;
        PortSettings before;
        before.type = 1;
        before.flow = 3;
        const PortSettings s = readPort(portsFile(dir, {{QStringLiteral("type"), QStringLiteral("5")},
                                                        {QStringLiteral("flow"), QStringLiteral("7")}}),
                                        before);
        QCOMPARE(int(s.type), 1);
        QCOMPARE(int(s.flow), 3);
    }

    // The file holds resend alone. Its 4 proves that the entry was read, while the other fields,
    // all set before reading, must come through unchanged.
    void missingKeysLeaveFieldsAsTheyWere()
    {
        QTemporaryDir dir;
        PortSettings before;
        before.name = QStringLiteral("keep");
        before.timeout = 1234;
        before.logPortData = true;
        before.check = true;
        const PortSettings s =
            readPort(portsFile(dir, {{QStringLiteral("resend"), QStringLiteral("4")}}), before);
        QCOMPARE(s.name, QStringLiteral("keep"));
        QCOMPARE(s.timeout, 1234);
        QCOMPARE(s.logPortData, true);
        QCOMPARE(s.check, true);
        QCOMPARE(s.resend, 4);
    }

    void idlePortSendsNothingUntilTheFirstRequest()
    {
        HartSimulator simulator;
        QVERIFY2(simulator.isOpen(), qPrintable(simulator.errorString()));
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 0x10203));
        // Taken before the handler exists, so it counts the descriptor held by the simulator
        // itself. Later checks are relative to it: equal means the handler has the port closed,
        // one more means it has it open.
        const int closed = openCount(simulator.portName());

        PortHandler port(simulatorPort(simulator));
        ResultRecorder recorder(&port);
        port.updateThreadState();
        QVERIFY(port.isRunning());
        // The thread counts as running as soon as it is started, but the worker inside it comes up
        // a little later, hence the separate wait.
        QTRY_VERIFY_WITH_TIMEOUT(port.isWorkerAlive(), 5000);
        // Several passes of the worker: nothing may go out, the serial port stays closed.
        QTest::qWait(4 * PortHandler::passPauseMs);
        QCOMPARE(simulator.requestCount(), 0);
        QCOMPARE(openCount(simulator.portName()), closed);
        QCOMPARE(port.currentAction(), 0);

        port.setAction(PortHandler::ActionSearch);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        // The pair is action and result: 1 is the search, and 0 means it ran to its end. An
        // interrupted search reports 2 instead.
        QCOMPARE(recorder.results.first(), qMakePair(1, 0));
        QCOMPARE(port.currentAction(), int(PortHandler::ActionService));
        QVERIFY(simulator.requestCount() > 0);
        // Held open between exchanges: the probe above does see an open port.
        QCOMPARE(openCount(simulator.portName()), closed + 1);
        // From now on the service step polls the device found without a request.
        const int afterSearch = simulator.requestCount();
        // The argument is a total and not an increment, so one more than the count so far waits
        // for a single new request.
        QVERIFY(simulator.waitForRequests(afterSearch + 1, 5000));
        // Polling by the service step reports no results, so the search result remains the only
        // one.
        QCOMPARE(recorder.results.size(), 1);
    }

    // There is room for one waiting request, and a newer one replaces it. Both are posted before
    // the thread starts, so the worker cannot pick up the first in between.
    void onlyTheLastOfTwoRequestsRuns()
    {
        HartSimulator simulator;
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 0x10203));
        PortHandler port(simulatorPort(simulator));
        ResultRecorder recorder(&port);
        port.setAction(PortHandler::ActionReadAll);
        port.setAction(PortHandler::ActionSearch);
        port.updateThreadState();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(recorder.results.first().first, int(PortHandler::ActionSearch));
        // Gives a wrongly kept first request two passes of the worker to run and report before the
        // count is checked again.
        QTest::qWait(2 * PortHandler::passPauseMs);
        QCOMPARE(recorder.results.size(), 1);
        QCOMPARE(port.requestedAction(), 0);
    }

    // The port thread searches with the settings chosen when the search was asked for: the GUI
    // thread may change them meanwhile, and reading them there would be a race.
    void searchKeepsTheSettingsItWasAskedWith()
    {
        Settings::instance()->prSearchMode.setValue(1); // every device within the limit
        HartSimulator simulator;
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 0x10203));
        simulator.addDevice(SimulatedDevice::maker(1, 0x1234, 0x10204));
        PortHandler port(simulatorPort(simulator));
        ResultRecorder recorder(&port);
        port.setAction(PortHandler::ActionSearch);
        Settings::instance()->prSearchLimit.setValue(1); // 0 ... 15, too late for this search
        port.updateThreadState();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(recorder.results.first(), qMakePair(1, 0));
        int found = -1;
        // Returns false without calling the function when there is no worker, which is why the
        // result is verified too.
        QVERIFY(port.withHartHandler([&](HartHandler *h) {
            // The device list belongs to the handler that the worker uses from its own thread, so
            // it is read under the handler's lock.
            h->lock();
            found = h->devices().size();
            h->unlock();
        }));
        // Limit 0 covers address 0 alone. Had the search picked up limit 1, it would have found
        // the device at address 1 as well and the count would be 2.
        QCOMPARE(found, 1);
    }

    void interruptedSearchReportsTwoAndClearsTheFlags()
    {
        Settings::instance()->prSearchLimit.setValue(2); // 0 ... 63, all silent: a long search
        // No devices are added, so each address costs the full 300 ms. The whole search would take
        // about 19 s, and a result within 3 s can come only from the interruption.
        HartSimulator simulator;
        PortHandler port(simulatorPort(simulator));
        ResultRecorder recorder(&port);
        port.updateThreadState();
        port.setAction(PortHandler::ActionSearch);
        // Two requests prove the search is under way. Interrupting earlier could hit the worker
        // before it has begun.
        QVERIFY(simulator.waitForRequests(2, 5000));
        port.interrupt();
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 3000);
        QCOMPARE(recorder.results.first(), qMakePair(1, 2));
        // The flag may be cleared shortly after the result is sent, so this has to wait rather
        // than compare at once. A flag left set would carry over to the next action.
        QTRY_VERIFY_WITH_TIMEOUT(!port.isInterruptRequested(), 3000);
        bool handlerInterrupted = true;
        QVERIFY(port.withHartHandler([&](HartHandler *h) { handlerInterrupted = h->isInterrupted(); }));
        QVERIFY(!handlerInterrupted);
    }

    // The thread is never started here, so there is no worker to receive anything. The interrupt
    // must not be remembered either, or it would hit the first action after a later start.
    void interruptWithoutWorkerDoesNothing()
    {
        PortSettings s;
        s.portName = QStringLiteral("/dev/null-port");
        PortHandler port(s);
        port.interrupt();
        port.applySettings();
        QVERIFY(!port.isInterruptRequested());
        QVERIFY(!port.withHartHandler([](HartHandler *) {}));
    }

    void switchingOffDuringASearchReturnsPromptly()
    {
        Settings::instance()->prSearchLimit.setValue(2);
        HartSimulator simulator;
        PortHandler port(simulatorPort(simulator));
        port.updateThreadState();
        port.setAction(PortHandler::ActionSearch);
        QVERIFY(simulator.waitForRequests(2, 5000));

        QElapsedTimer timer;
        timer.start();
        // Changes the setting only; it is updateThreadState that stops the thread, and it returns
        // after the thread has ended, as the checks without any waiting below require.
        port.setCheck(false);
        port.updateThreadState();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!port.isRunning());
        QVERIFY(!port.isWorkerAlive());
    }

    void aRequestLeftBehindDoesNotRunAfterARestart()
    {
        Settings::instance()->prSearchLimit.setValue(2);
        HartSimulator simulator;
        PortHandler port(simulatorPort(simulator));
        ResultRecorder recorder(&port);
        port.updateThreadState();
        port.setAction(PortHandler::ActionSearch);
        QVERIFY(simulator.waitForRequests(2, 5000));
        port.setAction(PortHandler::ActionReadAll); // waits behind the search
        port.setCheck(false);
        port.updateThreadState();
        // Stopping the worker also drops the request still waiting, so the next start finds
        // nothing to do.
        QCOMPARE(port.requestedAction(), 0);

        Settings::instance()->prSearchLimit.setValue(0);
        port.setCheck(true);
        port.updateThreadState();
        QTRY_VERIFY_WITH_TIMEOUT(port.isWorkerAlive(), 5000);
        QCOMPARE(port.currentAction(), 0);
        QTest::qWait(3 * PortHandler::passPauseMs);
        // The one result is the search cut short by the stop, reported as 2. A second entry would
        // mean the waiting ReadAll ran after the restart.
        QCOMPARE(recorder.results.size(), 1);
        QCOMPARE(recorder.results.first(), qMakePair(1, 2));
    }

    void destructionDuringASearchReturnsPromptly()
    {
        Settings::instance()->prSearchLimit.setValue(2);
        HartSimulator simulator;
        // Created on the heap so that the destructor can be timed on its own. It has to end the
        // running search and the thread, without setCheck or updateThreadState being called first.
        auto *port = new PortHandler(simulatorPort(simulator));
        port->updateThreadState();
        port->setAction(PortHandler::ActionSearch);
        QVERIFY(simulator.waitForRequests(2, 5000));
        QElapsedTimer timer;
        timer.start();
        delete port;
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
    }

    void newSettingsReachTheRunningWorker()
    {
        HartSimulator simulator;
        PortSettings s = simulatorPort(simulator);
        s.resend = 0;
        PortHandler port(s);
        port.updateThreadState();
        QTRY_VERIFY_WITH_TIMEOUT(port.isWorkerAlive(), 5000);
        // Yields -1 while there is no handler to ask, so the waiting macro simply tries again.
        auto attempts = [&port]() {
            int value = -1;
            port.withHartHandler([&value](HartHandler *h) { value = h->attempts(); });
            return value;
        };
        QTRY_COMPARE_WITH_TIMEOUT(attempts(), 1, 3000);
        s.resend = 3;
        port.setSettings(s);
        // Attempts are the first try plus the resends: resend 0 gives 1, resend 3 gives 4. The new
        // value reaches the worker with some delay, hence the wait.
        QTRY_COMPARE_WITH_TIMEOUT(attempts(), 4, 3000);
        // Still the same worker: settings never restart it.
        QVERIFY(port.isRunning());
    }
};

// Runs the tests with an event loop but no GUI, which the queued results need. The moc file is
// included below because classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_GUILESS_MAIN(TestPortHandler)
#include "tst_porthandler.moc"
