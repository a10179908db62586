/*
 * Tests the registry of tasks against two simulated ports with one device on each. A started task
 * is registered in HartTaskHandler and queued at the port that holds its device; the registry
 * reaches the ports through the walker installed in init(). Nothing queued runs until a test calls
 * setServicing(true), so a test can first look at the queues, interrupt tasks or clear the
 * registry, and then let the ports work. Results come back as signals, collected by TaskSignals,
 * and as log entries.
 */
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "testhartdevice.h"

#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QTest>

#include <memory>

namespace {

// The simulator reports this type and initTestCase() registers TestHartDevice for it. The two must
// agree, because Port casts the device it finds to TestHartDevice without a check.
const quint16 deviceType = 0xEB0C;

// The task signals as the GUI thread receives them: queued, delivered while a test waits.
class TaskSignals : public QObject
{
public:
    explicit TaskSignals(HartTaskHandler *tasks)
    {
        // With this as the context object, a signal sent from another thread waits for the test's
        // event loop, while one sent from the test's own thread arrives at once. Tests therefore
        // wait with QTRY macros after a port has worked.
        connect(tasks, &HartTaskHandler::signalTaskStart, this, [this](uchar kind) { started << kind; });
        connect(tasks, &HartTaskHandler::signalTaskFinish, this,
                [this](uchar kind, uchar result) { finished << qMakePair(int(kind), int(result)); });
    }
    QList<int> started;
    QList<QPair<int, int>> finished;
};

// One port with one simulated device at address 0, found by a search.
struct Port
{
    // The search has ended when visit() looks at the device list. The list is read under the
    // handler's lock, and an empty one leaves device null, which init() checks.
    explicit Port(quint32 deviceId, int index)
    {
        sim.addDevice(SimulatedDevice::maker(0, deviceType, deviceId));
        PortRunner::Options options;
        options.portIndex = index;
        runner = std::make_unique<PortRunner>(sim.portName(), options);
        runner->run([](HartHandler &handler) { handler.search(); });
        runner->visit([this](HartHandler *handler) {
            handler->lock();
            if (!handler->devices().isEmpty())
                device = static_cast<TestHartDevice *>(handler->devices().first());
            handler->unlock();
        });
    }

    // Members are destroyed in reverse order, so the runner goes before the simulator whose port
    // it has open.
    HartSimulator sim;
    std::unique_ptr<PortRunner> runner;
    TestHartDevice *device = nullptr;
};

} // namespace

class TestHartTaskHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void queuedAtThePortThatHoldsTheDevice();
    void limitOfFiftyOne();
    void deviceOnNoPortIsRefused();
    void functionRunningPerDevice();
    void noTaskOfKind();
    void interruptByKind();
    void interruptByDevice();
    void startAndFinishSignals();
    void finishOfUnregisteredRecord();
    void clearWhilePortsHoldRecords();

private:
    std::unique_ptr<LogRecorder> m_log;
    std::unique_ptr<HartTaskHandler> m_tasks;
    std::unique_ptr<Port> m_a;
    std::unique_ptr<Port> m_b;
};

void TestHartTaskHandler::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    // Both simulated devices sit at address 0, which a search with limit 0 covers.
    Settings::instance()->prSearchLimit.setValue(0);
    HartDeviceBuilder::clear();
    HartDeviceBuilder::registerDevice<TestHartDevice>(SimulatedDevice::makerCode, deviceType);
    m_log = std::make_unique<LogRecorder>();
}

void TestHartTaskHandler::init()
{
    m_tasks = std::make_unique<HartTaskHandler>();
    m_a = std::make_unique<Port>(0x111111, 0);
    m_b = std::make_unique<Port>(0x222222, 1);
    // When this check fails, Qt Test skips the test function, so the tests can use both device
    // pointers without checking them.
    QVERIFY(m_a->device && m_b->device);
    // The registry knows the ports through this function alone. It must visit both, or a device on
    // the port left out would count as being on no port.
    m_tasks->setPortWalker([this](const HartTaskHandler::PortVisitor &visit) {
        m_a->runner->visit(visit);
        m_b->runner->visit(visit);
    });
    // Cleared last, so that nothing logged by the two searches is counted by a test that expects
    // an empty log.
    m_log->clear();
}

void TestHartTaskHandler::cleanup()
{
    // The ports go before the registry, so neither outlives the object to which its task records
    // report.
    m_a.reset();
    m_b.reset();
    m_tasks.reset();
}

void TestHartTaskHandler::queuedAtThePortThatHoldsTheDevice()
{
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_b->device, m_b->device->tagMenu));
    // Starting at -1 tells a visitor that was not called from a queue that is empty.
    int queuedA = -1, queuedB = -1;
    m_a->runner->visit([&](HartHandler *handler) { queuedA = handler->queuedTaskCount(); });
    m_b->runner->visit([&](HartHandler *handler) { queuedB = handler->queuedTaskCount(); });
    QCOMPARE(queuedA, 0);
    QCOMPARE(queuedB, 1);
    QCOMPARE(m_tasks->taskCount(), 1);
}

void TestHartTaskHandler::limitOfFiftyOne()
{
    // The same menu of the same device is queued 51 times: equal tasks are not merged, and each
    // takes a place in the limit.
    for (int i = 0; i < HartTaskHandler::maxTasks; ++i)
        QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_a->device, m_a->device->tagMenu));
    QCOMPARE(m_tasks->taskCount(), 51);
    // Both refused calls are of kinds not yet registered, so the limit counts all kinds together.
    // Each refusal is logged with the name of its kind, with -1 for port and device because it
    // came before any port was involved.
    QVERIFY(!m_tasks->startFunction(m_a->device, 0));
    QVERIFY(!m_tasks->startTask(HartTask::WriteChanged, m_a->device, nullptr));
    QCOMPARE(m_tasks->taskCount(), 51);
    const QString text = QStringLiteral("Ошибка запуска задачи «%1»! Превышено Максимальное количество "
                                        "одновременно запущенных задач.");
    const auto refused = m_log->withText(text.arg(QStringLiteral("Выполнение функции устройства")));
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused.first().level, 0);
    QCOMPARE(refused.first().port, -1);
    QCOMPARE(refused.first().device, -1);
    QCOMPARE(m_log->count(text.arg(QStringLiteral("Запись параметров устройства"))), 1);
    int queued = -1;
    m_a->runner->visit([&](HartHandler *handler) { queued = handler->queuedTaskCount(); });
    // The refused tasks did not reach the port's queue either.
    QCOMPARE(queued, 51);
}

void TestHartTaskHandler::deviceOnNoPortIsRefused()
{
    // This device was not found by a search, so the walker leads to no port that holds it. It is
    // refused without a log entry, unlike a task over the limit, and so is a null device.
    TestHartDevice stray;
    QVERIFY(!m_tasks->startFunction(&stray, 0));
    QVERIFY(!m_tasks->startTask(HartTask::ReadMenu, nullptr, nullptr));
    QCOMPARE(m_tasks->taskCount(), 0);
    // A refused procedure does not count as running.
    QVERIFY(!m_tasks->isFunctionRunning(&stray));
    QVERIFY(m_log->entries().isEmpty());
}

void TestHartTaskHandler::functionRunningPerDevice()
{
    QVERIFY(!m_tasks->isFunctionRunning(m_a->device));
    // A menu read is registered for device B but is no procedure, so B still does not count as
    // running a function.
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_b->device, m_b->device->tagMenu));
    QVERIFY(!m_tasks->isFunctionRunning(m_b->device));
    QVERIFY(m_tasks->startFunction(m_a->device, TestHartDevice::ProcedureSucceeds));
    QVERIFY(m_tasks->isFunctionRunning(m_a->device));
    QVERIFY(!m_tasks->isFunctionRunning(m_b->device));

    // Once it has run, it is no longer registered.
    m_a->runner->setServicing(true);
    // The flag holds from startFunction() on, while the task is merely queued, and drops after the
    // port has executed it. The waiting macro also runs the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(!m_tasks->isFunctionRunning(m_a->device), 3000);
    m_a->runner->setServicing(false);
}

void TestHartTaskHandler::noTaskOfKind()
{
    QVERIFY(m_tasks->hasNoTaskOfKind(HartTask::ReadForWrite));
    QVERIFY(m_tasks->startTask(HartTask::ReadForWrite, m_a->device, nullptr));
    QVERIFY(!m_tasks->hasNoTaskOfKind(HartTask::ReadForWrite));
    QVERIFY(m_tasks->hasNoTaskOfKind(HartTask::ReadMenu));
}

void TestHartTaskHandler::interruptByKind()
{
    // The edit gives WriteChanged something to write. The new tag in the simulator then proves
    // that interrupting the menu read left the other task alone.
    m_a->device->tag->setText(QStringLiteral("NEWTAG"));
    m_a->device->tag->markEdited(); // as the page's editor does
    m_a->device->tag->setInitialized(true);
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_a->device, m_a->device->messageMenu));
    QVERIFY(m_tasks->startTask(HartTask::WriteChanged, m_a->device, nullptr));
    // Interrupting a queued task does not remove it: the record stays in the queue, and its finish
    // is reported when the port gets to it. That is why a collector created after this call still
    // sees two finishes, in the order of starting.
    m_tasks->interruptTasks(HartTask::ReadMenu);
    TaskSignals seen(m_tasks.get());
    m_a->runner->setServicing(true);
    QTRY_COMPARE_WITH_TIMEOUT(seen.finished.size(), 2, 5000);
    m_a->runner->setServicing(false);
    QCOMPARE(seen.finished.at(0), qMakePair(int(HartTask::ReadMenu), int(HartTask::Interrupted)));
    QCOMPARE(seen.finished.at(1), qMakePair(int(HartTask::WriteChanged), int(HartTask::Done)));
    QCOMPARE(m_a->sim.device(0).tag, QStringLiteral("NEWTAG"));
    QCOMPARE(m_tasks->taskCount(), 0);
}

void TestHartTaskHandler::interruptByDevice()
{
    // Both tasks are of the same kind, so only the device tells them apart. The port number in the
    // log then shows which was interrupted (0) and which was done (1).
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_a->device, m_a->device->messageMenu));
    QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_b->device, m_b->device->messageMenu));
    m_tasks->interruptDeviceTasks(m_a->device);
    TaskSignals seen(m_tasks.get());
    m_a->runner->setServicing(true);
    m_b->runner->setServicing(true);
    QTRY_COMPARE_WITH_TIMEOUT(seen.finished.size(), 2, 5000);
    m_a->runner->setServicing(false);
    m_b->runner->setServicing(false);
    QCOMPARE(
        m_log->withText(QStringLiteral("Выполнение задачи «Чтение параметов меню» прервано!")).first().port,
        0);
    const auto done =
        m_log->withText(QStringLiteral("Выполнение задачи «Чтение параметов меню» успешно завершено!"));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().port, 1);
}

void TestHartTaskHandler::startAndFinishSignals()
{
    TaskSignals seen(m_tasks.get());
    QVERIFY(m_tasks->startFunction(m_a->device, TestHartDevice::ProcedureFails));
    m_a->runner->setServicing(true);
    QTRY_COMPARE_WITH_TIMEOUT(seen.finished.size(), 1, 3000);
    m_a->runner->setServicing(false);
    QCOMPARE(seen.started, QList<int>{HartTask::RunAction});
    QCOMPARE(seen.finished.first(), qMakePair(int(HartTask::RunAction), int(HartTask::Failed)));
    QCOMPARE(m_tasks->taskCount(), 0);
}

void TestHartTaskHandler::finishOfUnregisteredRecord()
{
    // A registered task of the same kind as the record below. It has to stay in the registry,
    // which shows that a finish is matched to the record itself and not to its kind.
    QVERIFY(m_tasks->startTask(HartTask::WriteAll, m_a->device, nullptr));
    TaskSignals seen(m_tasks.get());
    // A port action's own record of the same kind.
    HartTask own(HartTask::WriteAll);
    own.result = HartTask::Done;
    own.state = HartTask::Finished;
    own.notify();
    // No waiting is needed, since notify() was called on the test's own thread.
    QCOMPARE(seen.finished.size(), 1);
    QCOMPARE(seen.finished.first(), qMakePair(int(HartTask::WriteAll), int(HartTask::Done)));
    QCOMPARE(m_tasks->taskCount(), 1);
}

void TestHartTaskHandler::clearWhilePortsHoldRecords()
{
    // Port B runs a procedure that waits for its window while port A still has tasks queued.
    HartActionInputPtr window;
    // Context object in the test's thread: the window request from the port is delivered here, so
    // window is assigned and read on one thread.
    QObject gui;
    m_b->runner->visit([&](HartHandler *handler) {
        connect(handler, &HartHandler::signalOpenActionMenu, &gui,
                [&](HartActionInputPtr input) { window = input; });
    });
    QVERIFY(m_tasks->startFunction(m_b->device, TestHartDevice::ProcedureAsks));
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_tasks->startTask(HartTask::ReadMenu, m_a->device, m_a->device->messageMenu));
    TaskSignals seen(m_tasks.get());
    m_b->runner->setServicing(true);
    QTRY_VERIFY_WITH_TIMEOUT(window, 3000);

    // At this moment one record is in use by port B and three are queued at port A. Clearing
    // empties the registry at once but must leave those records alive for their ports.
    m_tasks->clearTasks();
    QCOMPARE(m_tasks->taskCount(), 0);

    // The ports go on with the records they hold: each ends interrupted, nothing freed is used.
    m_a->runner->setServicing(true);
    // The key is set before finished, so that a procedure that sees the flag finds the answer in
    // place. Even a positive answer must end as interrupted after clearTasks().
    window->resultKey = HartActionInput::KeyWrite;
    window->finished = true;
    // One procedure at port B and three menu reads at port A make four finishes.
    QTRY_COMPARE_WITH_TIMEOUT(seen.finished.size(), 4, 5000);
    m_a->runner->setServicing(false);
    m_b->runner->setServicing(false);
    for (const auto &finish : qAsConst(seen.finished))
        QCOMPARE(finish.second, int(HartTask::Interrupted));
    QCOMPARE(m_tasks->taskCount(), 0);
}

QTEST_GUILESS_MAIN(TestHartTaskHandler)
#include "tst_harttaskhandler.moc"
