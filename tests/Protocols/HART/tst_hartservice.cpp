/*
 * Checks how a port's worker divides its passes between polling devices and running queued tasks,
 * using one simulator, one port and two devices that initTestCase sets up for the whole class.
 * Tests queue work through HartTaskHandler, then run service passes on the port and compare the
 * commands the simulator received, the log lines and the finish signals. Since the devices and the
 * port are shared, init clears the records and makes polls rare, and each test sets up the rest of
 * the state it needs. Some slots are connected directly to run in the port's thread; others go
 * through an object of the test's thread and need its event loop.
 */
#include "hartaction.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "testhartdevice.h"

#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QTest>

#include <memory>

namespace {

const quint16 makerType = 0xEB0C;

// Stands for the graph model's value feed.
struct FeedCall
{
    HartDevice *device;
    int port;
    int address;
    // Milliseconds since feedClock was started in initTestCase.
    qint64 at;
};
// Guards feedCalls, which the port's thread appends to while the test's thread takes from it.
QMutex feedMutex;
QList<FeedCall> feedCalls;
QElapsedTimer feedClock;

void recordFeed(HartDevice *device, int port, int address)
{
    QMutexLocker locker(&feedMutex);
    feedCalls.append({device, port, address, feedClock.elapsed()});
}

// Swapping under the lock hands over the calls so far and leaves the shared list empty, so the
// next call returns only newer ones. init uses this to drop what an earlier test left.
QList<FeedCall> takeFeedCalls()
{
    QMutexLocker locker(&feedMutex);
    QList<FeedCall> calls;
    calls.swap(feedCalls);
    return calls;
}

QList<int> commandsSent(const HartSimulator &sim, int address)
{
    QList<int> list;
    for (const SimRequest &request : sim.requests()) {
        // Matches on the device's long address, the form used once the search is over, so the two
        // devices' commands can be told apart. The order of sending is kept.
        if (sim.device(address).matchesLongAddress(request.address))
            list << request.command;
    }
    return list;
}

// The parameters that taskKinds puts into a known state before a row runs.
QList<HParameter *> writeParameters(TestHartDevice *device)
{
    return {device->tag, device->descriptor, device->date, device->message};
}

// State of the write parameters before a row of taskKinds. PrepNone leaves them as the previous
// row did, PrepNothingRead marks them as not read, and PrepAllRead marks them read with stored and
// current values equal. PrepTagChanged starts like PrepAllRead and then gives the tag a new text.
enum Prep
{
    PrepNone,
    PrepNothingRead,
    PrepAllRead,
    PrepTagChanged
};

using Lines = QList<QPair<QString, int>>;

} // namespace

// The alias is needed: the comma inside QPair<QString, int> would be taken by the macro as a
// separator between arguments.
Q_DECLARE_METATYPE(Lines)

class TestHartService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void portWithoutDevices();
    void pollsAtEachPeriod();
    void failedPollStillFeedsTheGraph();
    void queuedTaskWaitsForItsDeviceAndStopsPolls();
    void taskKinds_data();
    void taskKinds();
    void fullReadWhenRequested();
    void procedureAsksTheWindow();
    void unattendedProcedureRunsWithoutWindow();

private:
    // Runs service passes on the port until the current task finished, at most `passes`.
    bool serveUntilFinished(int passes = 6);

    std::unique_ptr<LogRecorder> m_log;
    std::unique_ptr<HartTaskHandler> m_tasks;
    std::unique_ptr<HartSimulator> m_sim;
    // Declared after the simulator and the task handler, so it is destroyed before them and its
    // worker never outlives what it uses.
    std::unique_ptr<PortRunner> m_port;
    // Both pointers come from the handler's device list and are not owned here. Another search on
    // m_port would replace the list and leave them dangling.
    TestHartDevice *m_first = nullptr;
    TestHartDevice *m_second = nullptr;
};

void TestHartService::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    // These settings hold for the whole class. init does not restore them, so a test that changes
    // one affects the tests after it.
    Settings::instance()->setValue(idIsReadMenuAfterWrite, true);
    Settings::instance()->setValue(idMeasureAfterSearch, true);
    Settings::instance()->prSearchLimit.setValue(1);
    Settings::instance()->prSearchMode.setValue(1);
    HartDeviceBuilder::clear();
    HartDeviceBuilder::registerDevice<TestHartDevice>(SimulatedDevice::makerCode, makerType);
    HartDeviceBuilder::setFallbackCreator(
        [](quint16 type) -> HartDevice * { return new TestOtherHartDevice(type); });
    feedClock.start();
    // The feed is set for the class and not for one handler, so cleanupTestCase has to take it out
    // again.
    HartHandler::setValueFeed(recordFeed);
    m_log = std::make_unique<LogRecorder>();
    m_tasks = std::make_unique<HartTaskHandler>();

    m_sim = std::make_unique<HartSimulator>();
    m_sim->addDevice(SimulatedDevice::maker(0, makerType, 0x000100));
    m_sim->addDevice(SimulatedDevice::other(1, 0x26, 0xE0A, 0x000101));
    // The other addresses answer busy, so the search over 0 ... 15 is quick.
    for (int address = 2; address <= 15; ++address) {
        m_sim->addDevice(SimulatedDevice::other(address, 0x99, 0x9999, quint32(0x200 + address)));
        Failure failure = Failure::code(32, 0);
        failure.pollingAddress = address;
        m_sim->addFailure(failure);
    }
    PortRunner::Options options;
    // Without resends a failed command costs exactly one request, which
    // failedPollStillFeedsTheGraph counts on.
    options.resend = 0;
    m_port = std::make_unique<PortRunner>(m_sim->portName(), options);
    m_tasks->setPortWalker([this](const HartTaskHandler::PortVisitor &visit) { m_port->visit(visit); });
    QVERIFY(m_port->run([this](HartHandler &handler) {
        QVERIFY(handler.search());
        // Devices are listed in address order, so index 0 is the one at address 0.
        m_first = static_cast<TestHartDevice *>(handler.devices().at(0));
        m_second = static_cast<TestHartDevice *>(handler.devices().at(1));
        for (TestHartDevice *device : {m_first, m_second})
            device->interCommandDelay = 20;
    }));
    // A failed QVERIFY inside the job only returns from the lambda, so the pointers are checked
    // again here before tests use them.
    QVERIFY(m_first && m_second);
}

void TestHartService::init()
{
    m_log->clear();
    m_sim->clearRequests();
    takeFeedCalls();
    // Periods are in milliseconds, so this is more than sixteen minutes. Polls stay out of the
    // expected command lists unless a test sets a shorter period.
    m_first->period = m_second->period = 1000000;
}

void TestHartService::cleanupTestCase()
{
    // The port goes first, so its worker can no longer be calling the feed when the feed is
    // removed.
    m_port.reset();
    HartHandler::setValueFeed(nullptr);
}

bool TestHartService::serveUntilFinished(int passes)
{
    bool finished = false;
    const bool ran = m_port->run([&](HartHandler &handler) {
        // The direct connection sets the flag in the port's thread, inside the pass that ends the
        // task, so the loop below sees it at once.
        QMetaObject::Connection connection = connect(
            m_tasks.get(), &HartTaskHandler::signalTaskFinish, &handler, [&] { finished = true; },
            Qt::DirectConnection);
        // Stopping right after the finish keeps further passes from adding requests to the ones
        // the caller compares.
        for (int i = 0; i < passes && !finished; ++i)
            handler.serviceStep();
        disconnect(connection);
    });
    // False if the job did not run through, or if the task was still unfinished after the given
    // passes.
    return ran && finished;
}

void TestHartService::portWithoutDevices()
{
    HartSimulator sim;
    PortRunner port(sim.portName());
    // Starts as true, so the false checked below must come from serviceStep.
    bool result = true;
    QElapsedTimer timer;
    QVERIFY(port.run([&](HartHandler &handler) {
        timer.start();
        result = handler.serviceStep();
    }));
    QVERIFY(!result);
    // A pass with nothing to serve has to pause, or a worker calling it in a loop would spin.
    QVERIFY(timer.elapsed() >= 45);
    QCOMPARE(sim.requestCount(), 0);
}

void TestHartService::pollsAtEachPeriod()
{
    // Two different periods show that each device is timed on its own.
    m_first->period = 200;
    m_second->period = 500;
    m_port->setServicing(true);
    QTest::qWait(2000);
    m_port->setServicing(false);
    // The empty job runs after any pass still under way, so the request list no longer changes
    // while it is counted.
    QVERIFY(m_port->run([](HartHandler &) {}));

    // Never more often than the period; a loaded machine may make the passes slower.
    const QList<int> first = commandsSent(*m_sim, 0);
    const QList<int> second = commandsSent(*m_sim, 1);
    QVERIFY(!first.isEmpty() && first.count(3) == first.size());
    QVERIFY(!second.isEmpty() && second.count(3) == second.size());
    // In 2000 ms a period of 200 ms allows ten polls plus one at the very start, so eleven. For
    // the second device, 500 ms gives four plus one, so five. The lower limits are loose for the
    // sake of slow machines.
    QVERIFY2(first.size() >= 3 && first.size() <= 11, qPrintable(QString::number(first.size())));
    QVERIFY2(second.size() >= 2 && second.size() <= 5, qPrintable(QString::number(second.size())));
    QVERIFY(first.size() > second.size());

    // Every poll feeds the graph; the first device's polls lie a period apart. The feed comes
    // after the exchange, whose length varies, on a loaded machine by up to a hundred
    // milliseconds, so a single gap is checked loosely and the mean closely.
    const QList<FeedCall> calls = takeFeedCalls();
    QCOMPARE(calls.size(), first.size() + second.size());
    QList<qint64> times;
    for (const FeedCall &call : calls) {
        QCOMPARE(call.port, 0);
        QCOMPARE(call.address, int(call.device->pollingAddress()));
        if (call.device == m_first)
            times << call.at;
    }
    for (int i = 1; i < times.size(); ++i)
        QVERIFY2(times[i] - times[i - 1] >= 100, qPrintable(QString::number(times[i] - times[i - 1])));
    // n polls have n - 1 gaps between them. The check for at least three polls above keeps the
    // divisor from being zero.
    const double mean = double(times.last() - times.first()) / (times.size() - 1);
    QVERIFY2(mean >= 190, qPrintable(QString::number(mean)));
    QCOMPARE(m_first->values[0]->readState, quint8(HParameter::StateRead));
    // Polls are silent.
    QVERIFY2(m_log->entries().isEmpty(), qPrintable(m_log->texts().join('\n')));
}

void TestHartService::failedPollStillFeedsTheGraph()
{
    Failure silent;
    silent.mode = FailureMode::Silence;
    // Only the first device's poll command goes unanswered; other commands and the second device
    // are not affected.
    silent.command = 3;
    silent.pollingAddress = 0;
    m_sim->addFailure(silent);
    // With a period of 0 the device is due at once, so poll does not skip it.
    m_first->period = 0;
    bool result = true;
    QVERIFY(m_port->run([&](HartHandler &handler) { result = handler.poll(m_first); }));
    // The silence has to go before the later tests, which read command 3 from this same device.
    m_sim->clearFailures();
    QVERIFY(!result);
    QCOMPARE(m_sim->requestCount(), 1);
    // The graph gets a call for the failed poll too, with the value marked as failed, so the
    // missing reading can be seen there.
    const QList<FeedCall> calls = takeFeedCalls();
    QCOMPARE(calls.size(), 1);
    QCOMPARE(calls.first().device, m_first);
    QCOMPARE(m_first->values[0]->readState, quint8(HParameter::StateFailed));
    QVERIFY2(m_log->entries().isEmpty(), qPrintable(m_log->texts().join('\n')));
}

void TestHartService::queuedTaskWaitsForItsDeviceAndStopsPolls()
{
    m_first->period = m_second->period = 0;
    // No command carries this menu, so its task sends nothing. Any request counted below would
    // therefore be a poll.
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_second, m_second->orphanMenu));
    bool polled = true;
    // The task belongs to the second device, yet the first one is due and still not polled: a
    // queued task holds back polls on the whole port.
    QVERIFY(m_port->run([&](HartHandler &handler) { polled = handler.poll(m_first); }));
    QVERIFY(!polled);
    QCOMPARE(m_sim->requestCount(), 0);

    // Within two passes the second device is served and its task runs; no device is polled.
    QVERIFY(serveUntilFinished(2));
    QCOMPARE(m_sim->requestCount(), 0);
    // The menu counts as read even though there was nothing to send for it.
    QVERIFY(m_second->orphanMenu->initState);

    // With the queue empty the polls resume.
    QVERIFY(m_port->run([&](HartHandler &handler) { polled = handler.poll(m_first); }));
    QVERIFY(polled);
    QCOMPARE(commandsSent(*m_sim, 0), QList<int>{3});
}

void TestHartService::taskKinds_data()
{
    // kind is the task number 0 to 5, menu an index into the menus array of taskKinds, and action
    // an index into the device's procedures. commands lists what the first device must receive, in
    // order, and lines holds the closing log entries with their levels.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("menu");
    QTest::addColumn<int>("action");
    QTest::addColumn<int>("prep");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<int>("result");
    QTest::addColumn<Lines>("lines");

    const QString done = QStringLiteral("Выполнение задачи «%1» успешно завершено!");
    const QString interrupted = QStringLiteral("Выполнение задачи «%1» прервано!");
    const QString failed = QStringLiteral("Ошибка выполнения задачи «%1»!");
    const QString readMenu = HartTask::kindName(0);
    const QString readDevice = HartTask::kindName(1);
    const QString readForWrite = HartTask::kindName(2);
    const QString write = HartTask::kindName(3);
    const QString writeAll = HartTask::kindName(4);
    const QString function = HartTask::kindName(5);
    // The order has to match the menus array in taskKinds, which is indexed by these values: 0 is
    // null, 1 the tag menu, 2 the orphan menu.
    enum Menu
    {
        NoMenu,
        TagMenu,
        OrphanMenu
    };

    // Results in this table are 0 for done, 1 for interrupted and 2 for failed.
    QTest::newRow("read menu") << 0 << int(TagMenu) << -1 << int(PrepNone) << QList<int>{13} << 0
                               << Lines{{done.arg(readMenu), 2}};
    QTest::newRow("read menu, no command carries it")
        << 0 << int(OrphanMenu) << -1 << int(PrepNone) << QList<int>{} << 0 << Lines{{done.arg(readMenu), 2}};
    QTest::newRow("read menu, no menu") << 0 << int(NoMenu) << -1 << int(PrepNone) << QList<int>{} << 2
                                        << Lines{{QStringLiteral("Ошибка выбора меню!"), 0}};
    QTest::newRow("read device") << 1 << int(NoMenu) << -1 << int(PrepNone) << QList<int>{3, 12, 13} << 0
                                 << Lines{{done.arg(readDevice), 2}};
    // Reads only what the write parameters need, so 3 is left out compared with the full read
    // above. With all of them already read, the next row sends nothing.
    QTest::newRow("read for writing") << 2 << int(NoMenu) << -1 << int(PrepNothingRead) << QList<int>{12, 13}
                                      << 0 << Lines{{done.arg(readForWrite), 2}};
    QTest::newRow("read for writing, all read") << 2 << int(NoMenu) << -1 << int(PrepAllRead) << QList<int>{}
                                                << 0 << Lines{{done.arg(readForWrite), 2}};
    // Ends as interrupted and not as failed, and logs the reason before the closing line.
    QTest::newRow("write, nothing changed")
        << 3 << int(NoMenu) << -1 << int(PrepAllRead) << QList<int>{} << 1
        << Lines{{QStringLiteral("Нет изменённых параметров, запись отменена"), 0},
                 {interrupted.arg(write), 4}};
    QTest::newRow("write changed, read back") << 3 << int(NoMenu) << -1 << int(PrepTagChanged)
                                              << QList<int>{18, 12} << 0 << Lines{{done.arg(write), 1}};
    // Writing everything needs values that were read before. Without them the task fails before
    // anything is sent.
    QTest::newRow("write all, nothing read") << 4 << int(NoMenu) << -1 << int(PrepNothingRead) << QList<int>{}
                                             << 2 << Lines{{failed.arg(writeAll), 0}};
    // The tag's write (18) moves the message (17): it goes first, and the message is read back
    // before its own write carries it as the device holds it, and after.
    QTest::newRow("write all") << 4 << int(NoMenu) << -1 << int(PrepAllRead) << QList<int>{18, 12, 17, 12} << 0
                               << Lines{{done.arg(writeAll), 1}};
    QTest::newRow("procedure") << 5 << int(NoMenu) << int(TestHartDevice::ProcedureSucceeds) << int(PrepNone)
                               << QList<int>{} << 0 << Lines{{done.arg(function), 1}};
    QTest::newRow("procedure fails") << 5 << int(NoMenu) << int(TestHartDevice::ProcedureFails)
                                     << int(PrepNone) << QList<int>{} << 2
                                     << Lines{{failed.arg(function), 0}};
    QTest::newRow("procedure without function")
        << 5 << int(NoMenu) << int(TestHartDevice::ProcedureEmpty) << int(PrepNone) << QList<int>{} << 0
        << Lines{{done.arg(function), 1}};
    // An index past the end is still accepted into the queue and fails when the task runs. A
    // negative index ends with the same result but a different message.
    QTest::newRow("no such procedure")
        << 5 << int(NoMenu) << 99 << int(PrepNone) << QList<int>{} << 2 << Lines{{failed.arg(function), 0}};
    QTest::newRow("negative procedure index") << 5 << int(NoMenu) << -1 << int(PrepNone) << QList<int>{} << 2
                                              << Lines{{QStringLiteral("Ошибка выбора дейтсвия!"), 0}};
}

void TestHartService::taskKinds()
{
    QFETCH(int, kind);
    QFETCH(int, menu);
    QFETCH(int, action);
    QFETCH(int, prep);
    QFETCH(QList<int>, commands);
    QFETCH(int, result);
    QFETCH(Lines, lines);

    TestHartDevice *device = m_first;
    // The rows share one device, so its parameters are prepared again for each row.
    for (HParameter *parameter : writeParameters(device)) {
        if (prep == PrepNothingRead) {
            parameter->setInitialized(false);
        } else if (prep == PrepAllRead || prep == PrepTagChanged) {
            parameter->setInitialized(true);
            // Equal stored and current values: nothing counts as changed.
            if (auto *text = dynamic_cast<ParameterString *>(parameter))
                text->commit();
            else if (auto *date = dynamic_cast<ParameterDate *>(parameter))
                date->commit();
        }
    }
    if (prep == PrepTagChanged)
        device->tag->setText(QStringLiteral("CHANGED"));
        device->tag->markEdited(); // as the page's editor does
    // The flags start as set, so the cleared one expected after a WriteChanged task must be the
    // work of that task.
    device->setMenuInitState(true);
    HartMenu *menus[] = {nullptr, device->tagMenu, device->orphanMenu};

    QList<QPair<int, int>> finished;
    QObject gui;
    // The receiver lives in this thread, so the signal is queued. serveUntilFinished can return
    // before it is delivered, which is why the size is awaited with QTRY_COMPARE.
    connect(m_tasks.get(), &HartTaskHandler::signalTaskFinish, &gui,
            [&](uchar k, uchar r) { finished << qMakePair(int(k), int(r)); });
    // A procedure is queued by its index, the other kinds by kind and menu. A null menu is
    // accepted here as well and is reported only when the task runs.
    const bool queued = kind == HartTask::RunAction ? m_tasks->startFunction(device, action)
                                                    : m_tasks->startTask(uchar(kind), device, menus[menu]);
    QVERIFY(queued);
    QVERIFY(serveUntilFinished());
    QTRY_COMPARE(finished.size(), 1);
    QCOMPARE(finished.first(), qMakePair(kind, result));
    QCOMPARE(commandsSent(*m_sim, 0), commands);
    QCOMPARE(m_tasks->taskCount(), 0);

    // The start line, the exchanges' own entries, then the lines of the kind.
    const QList<LogRecorder::Entry> entries = m_log->entries();
    QVERIFY(!entries.isEmpty());
    QCOMPARE(entries.first().text,
             QStringLiteral("Запуск задачи «%1» устройства...").arg(HartTask::kindName(kind)));
    QCOMPARE(entries.first().level, 3);
    QCOMPARE(entries.first().device, 0);
    Lines tail;
    for (const LogRecorder::Entry &entry : entries.mid(1)) {
        QCOMPARE(entry.port, 0);
        QCOMPARE(entry.device, 0);
        if (!entry.text.startsWith(QStringLiteral("Команда ")))
            tail << qMakePair(entry.text, entry.level);
    }
    QCOMPARE(tail, lines);

    if (kind == HartTask::ReadMenu && result == HartTask::Done)
        QVERIFY(menus[menu]->initState);
    if (kind == HartTask::WriteChanged)
        QVERIFY(!device->tagMenu->initState);
    // Looks into the simulated device itself, so the new text must really have travelled over the
    // line.
    if (prep == PrepTagChanged)
        QCOMPARE(m_sim->device(0).tag, QStringLiteral("CHANGED"));
}

void TestHartService::fullReadWhenRequested()
{
    // Cleared first, so the flags found set at the end must come from the full read.
    m_first->setMenuInitState(false);
    m_first->fullReadRequested = true;
    QVERIFY(m_port->run([](HartHandler &handler) {
        // There are two devices on the port, so two passes are allowed for the first one to get
        // its turn.
        handler.serviceStep();
        handler.serviceStep();
    }));
    QVERIFY(!m_first->fullReadRequested);
    // The same commands as a "read device" task, here without any task being queued.
    QCOMPARE(commandsSent(*m_sim, 0), (QList<int>{3, 12, 13}));
    QVERIFY(m_first->tagMenu->initState);
    QVERIFY(m_first->messageMenu->initState);
    QCOMPARE(m_first->tag->value(), m_sim->device(0).tag);
}

void TestHartService::procedureAsksTheWindow()
{
    // The window opens in the GUI thread and answers "Записать".
    QObject gui;
    QString title;
    QMetaObject::Connection connection;
    m_port->visit([&](HartHandler *handler) {
        // The slot runs in this thread, through its event loop, while the procedure runs in the
        // port's thread.
        connection =
            connect(handler, &HartHandler::signalOpenActionMenu, &gui, [&](HartActionInputPtr input) {
                title = input->title;
                // The answer is stored before finished is set, so the key is in place when the
                // request is marked as over.
                input->resultKey = HartActionInput::KeyWrite;
                input->finished = true;
            });
    });
    QVERIFY(m_tasks->startFunction(m_first, TestHartDevice::ProcedureAsks));
    bool finished = false;
    // Posted because this thread must stay free to run its event loop. Waiting in run() would keep
    // the slot above from ever answering.
    m_port->post([&](HartHandler &handler) {
        QMetaObject::Connection done = connect(
            m_tasks.get(), &HartTaskHandler::signalTaskFinish, &handler, [&] { finished = true; },
            Qt::DirectConnection);
        for (int i = 0; i < 6 && !finished; ++i)
            handler.serviceStep();
        disconnect(done);
    });
    // Waiting here also delivers the queued request: the title is filled by the slot, which runs
    // while events are processed.
    QTRY_VERIFY_WITH_TIMEOUT(!title.isEmpty(), 3000);
    // Returns after the posted job is over, so finished can be read and the connection dropped.
    QVERIFY(m_port->run([](HartHandler &) {}));
    disconnect(connection);
    QVERIFY(finished);
    QCOMPARE(title, QStringLiteral("Запрос"));
    QCOMPARE(commandsSent(*m_sim, 0), QList<int>{3});
    QCOMPARE(
        m_log->count(QStringLiteral("Выполнение задачи «Выполнение функции устройства» успешно завершено!")),
        1);
}

void TestHartService::unattendedProcedureRunsWithoutWindow()
{
    int opened = 0;
    bool result = false;
    // Calls the procedure directly in the port's thread, without a task, so its return value can
    // be checked.
    QVERIFY(m_port->run([&](HartHandler &handler) {
        QMetaObject::Connection connection = connect(
            &handler, &HartHandler::signalOpenActionMenu, &handler, [&] { ++opened; }, Qt::DirectConnection);
        HartAction *action = m_first->actions.at(TestHartDevice::ProcedureAsks);
        // This switch is not tied to one request, so it is turned off right after the call;
        // otherwise later procedures would also run without asking.
        HartActionInput::setUnattended(true);
        result = action->function(*action);
        HartActionInput::setUnattended(false);
        disconnect(connection);
    }));
    QVERIFY(result);
    QCOMPARE(opened, 0);
    // The same command goes out as when the window answers KeyWrite, so an unattended run carries
    // on as if it had been confirmed.
    QCOMPARE(commandsSent(*m_sim, 0), QList<int>{3});
}

QTEST_GUILESS_MAIN(TestHartService)
#include "tst_hartservice.moc"
