/*
 * Runs HartHandler::search() against simulated devices and checks which addresses are probed,
 * which device objects are built, and what is logged and signalled. Each test fills a
 * HartSimulator, opens a PortRunner on its port name and hands it a job that searches. Results are
 * then read through the runner under the handler's lock, or from the simulator's request list. The
 * last two tests cover what a repeated search does to queued tasks and to listeners of the notice
 * that devices go away.
 */
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartprotocol.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "testhartdevice.h"

#include "commontexts.h"
#include "settings.h"

#include <QTest>

#include <atomic>
#include <memory>

namespace {

// Registered with the builder in initTestCase, so a device of this type becomes a TestHartDevice.
const quint16 makerType = 0xEB0C;
// A device of another maker, which no model serves.
const quint16 otherMaker = 0x26;
const quint16 otherType = 0xE0A;
const int busy = 32;

// Addresses in `busy` answer command 0 with an error code: they cost one short exchange and are
// not taken as devices, which keeps a search over 0 ... 15 quick.
void answerBusy(HartSimulator &sim, const QList<int> &addresses)
{
    for (int address : addresses) {
        // The address needs a device, or it would stay silent and cost a timeout. The id is
        // derived from the address to keep it unique: address 10 gets 0x50A.
        sim.addDevice(SimulatedDevice::other(address, 0x99, 0x9999, quint32(0x500 + address)));
        Failure failure = Failure::code(busy, 0);
        // Ties the failure to this one address, so the devices under test still answer normally.
        failure.pollingAddress = address;
        sim.addFailure(failure);
    }
}

// Both ends are included: range(0, 3) gives 0, 1, 2, 3. A start above the end gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> list;
    for (int i = from; i <= to; ++i)
        list << i;
    return list;
}

// The list is copied under the handler's lock, but the pointers in it outlive that lock. Callers
// should use them only until the next search on the port or the end of the port, since a search
// empties and refills the list.
QList<HartDevice *> devicesOf(PortRunner &port)
{
    QList<HartDevice *> list;
    port.visit([&](HartHandler *handler) {
        handler->lock();
        list = handler->devices();
        handler->unlock();
    });
    return list;
}

QList<int> probedAddresses(const HartSimulator &sim)
{
    QList<int> list;
    for (const SimRequest &request : sim.requests()) {
        // The low six bits of the first address byte hold the polling address in a short frame:
        // 0x89 & 0x3F is 9.
        const int address = quint8(request.address.at(0)) & 0x3F;
        // Repeats in a row collapse into one entry, so two attempts at address 15 count once. An
        // address visited again later would show up a second time and fail the comparison.
        if (list.isEmpty() || list.last() != address)
            list << address;
    }
    return list;
}

} // namespace

class TestHartSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void findsDevicesInAddressOrder();
    void singleDeviceStopsAtTheFirst();
    void onlyAddressZero();
    void interruptKeepsWhatWasFound();
    void discardsTasksOfEveryPort();
    void endNoticeComesOnceNoDeviceIsListed();

private:
    std::unique_ptr<LogRecorder> m_log;
};

void TestHartSearch::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    HartDeviceBuilder::clear();
    HartDeviceBuilder::registerDevice<TestHartDevice>(SimulatedDevice::makerCode, makerType);
    // Serves the types that have no registered model, such as otherType.
    HartDeviceBuilder::setFallbackCreator(
        [](quint16 type) -> HartDevice * { return new TestOtherHartDevice(type); });
    m_log = std::make_unique<LogRecorder>();
}

void TestHartSearch::init()
{
    m_log->clear();
    // With both values at 1 the search covers addresses 0 to 15 and goes on after the first
    // device. Tests below change them, so they are set again before each test.
    Settings::instance()->prSearchLimit.setValue(1);
    Settings::instance()->prSearchMode.setValue(1);
}

void TestHartSearch::findsDevicesInAddressOrder()
{
    HartSimulator sim;
    sim.addDevice(SimulatedDevice::other(9, otherMaker, otherType, 0x000009));
    sim.addDevice(SimulatedDevice::maker(4, makerType, 0x000004));
    answerBusy(sim, range(0, 3) + range(5, 8) + range(10, 14));
    // Address 15 stays silent: two attempts, whatever the port's resend count.
    PortRunner::Options options;
    // Five resends would mean six attempts per address. The two probes counted below for address
    // 15 show that the search uses its own count.
    options.resend = 5;
    PortRunner port(sim.portName(), options);

    bool found = false;
    QList<int> listSizes;
    QList<int> progress;
    QVERIFY(port.run([&](HartHandler &handler) {
        // A direct connection runs the lambda inside the emit, so the size is read at the moment
        // of the update and not after later ones.
        connect(
            &handler, &HartHandler::signalDeviceListUpdate, &handler,
            [&] { listSizes << handler.devices().size(); }, Qt::DirectConnection);
        connect(
            &handler, &HartHandler::signalProgressChanged, &handler, [&](int p) { progress << p; },
            Qt::DirectConnection);
        found = handler.search();
        // The lambdas write to locals that are declared after port and therefore destroyed before
        // it. Dropping the connections here keeps signals sent while the port ends from reaching
        // them.
        handler.disconnect();
    }));
    QVERIFY(found);

    const QList<HartDevice *> devices = devicesOf(port);
    QCOMPARE(devices.size(), 2);
    auto *maker = dynamic_cast<TestHartDevice *>(devices[0]);
    // The second cast rules out the fallback class, so the registered model must have been chosen.
    QVERIFY(maker && !dynamic_cast<TestOtherHartDevice *>(maker));
    QCOMPARE(maker->pollingAddress(), quint8(4));
    QCOMPARE(maker->deviceId(), quint32(4));
    auto *generic = dynamic_cast<TestOtherHartDevice *>(devices[1]);
    QVERIFY(generic);
    QCOMPARE(generic->deviceType, otherType);
    QCOMPARE(generic->pollingAddress(), quint8(9));
    QCOMPARE(generic->manufacturerId(), otherMaker);
    for (HartDevice *device : devices) {
        QVERIFY(device->handler != nullptr);
        // Found devices are set to long addressing, although the search itself sends short frames
        // only, as checked below.
        QCOMPARE(device->protocol->addressMode, int(HartProtocol::LongAddress));
        QVERIFY(device->findCommand(3));
    }
    // Emptied first, then published after each answer.
    QCOMPARE(listSizes, (QList<int>{0, 1, 2}));

    QCOMPARE(probedAddresses(sim), range(0, 15));
    int silentProbes = 0;
    for (const SimRequest &request : sim.requests()) {
        QCOMPARE(request.command, 0);
        QVERIFY(!request.longFrame);
        if ((quint8(request.address.at(0)) & 0x3F) == 15)
            ++silentProbes;
    }
    QCOMPARE(silentProbes, 2);

    // The entry gives manufacturer and type in hex, and its device field carries the polling
    // address.
    const auto makerFound = m_log->withText(QStringLiteral("Найдено устройство: 0x6C3B 0xEB0C"));
    QCOMPARE(makerFound.size(), 1);
    QCOMPARE(makerFound.first().level, 3);
    QCOMPARE(makerFound.first().device, 4);
    QCOMPARE(m_log->withText(QStringLiteral("Найдено устройство: 0x26 0xE0A")).first().device, 9);
    // Silent and busy addresses write no resend or failure entries.
    for (const QString &text : m_log->texts())
        QVERIFY2(!text.contains(QStringLiteral("ошибка обмена")), qPrintable(text));

    QCOMPARE(progress.first(), 0);
    QVERIFY(progress.contains(6)); // the second of sixteen slices starts at 100 / 16
    QCOMPARE(progress.last(), 100);

    // After the search the port's own resend count holds again.
    int attempts = 0;
    port.visit([&](HartHandler *handler) { attempts = handler->attempts(); });
    // One first try plus the five resends from the options.
    QCOMPARE(attempts, 6);
}

void TestHartSearch::singleDeviceStopsAtTheFirst()
{
    // With mode 0 the search ends at the first device found. The device at 7 must stay unprobed,
    // so the probed list stops at 3 and fillers are needed only for 0 to 2.
    Settings::instance()->prSearchMode.setValue(0);
    HartSimulator sim;
    sim.addDevice(SimulatedDevice::maker(3, makerType, 0x000003));
    sim.addDevice(SimulatedDevice::maker(7, makerType, 0x000007));
    answerBusy(sim, range(0, 2));
    PortRunner port(sim.portName());
    bool found = false;
    QVERIFY(port.run([&](HartHandler &handler) { found = handler.search(); }));
    QVERIFY(found);
    const QList<HartDevice *> devices = devicesOf(port);
    QCOMPARE(devices.size(), 1);
    QCOMPARE(devices.first()->pollingAddress(), quint8(3));
    QCOMPARE(probedAddresses(sim), range(0, 3));
}

void TestHartSearch::onlyAddressZero()
{
    // Limit 0 restricts the search to address 0. The device at address 1 is there to be found if
    // the search went further.
    Settings::instance()->prSearchLimit.setValue(0);
    HartSimulator sim;
    sim.addDevice(SimulatedDevice::maker(0, makerType, 0x000001));
    sim.addDevice(SimulatedDevice::maker(1, makerType, 0x000002));
    PortRunner port(sim.portName());
    bool found = false;
    QVERIFY(port.run([&](HartHandler &handler) { found = handler.search(); }));
    QVERIFY(found);
    QCOMPARE(devicesOf(port).size(), 1);
    QCOMPARE(probedAddresses(sim), QList<int>{0});

    // A port without any device: nothing found.
    HartSimulator empty;
    PortRunner emptyPort(empty.portName());
    // found is still true from the first port, so the false checked next must come from this
    // search.
    QVERIFY(emptyPort.run([&](HartHandler &handler) { found = handler.search(); }));
    QVERIFY(!found);
    // The silent address 0 gets the same two attempts as address 15 in the full search.
    QCOMPARE(empty.requestCount(), 2);
}

void TestHartSearch::interruptKeepsWhatWasFound()
{
    HartSimulator sim;
    // The other addresses have no device and stay silent, so their probes run into timeouts and
    // leave time for the interrupt to arrive during the search.
    sim.addDevice(SimulatedDevice::maker(0, makerType, 0x000001));
    PortRunner port(sim.portName());
    bool found = false;
    QList<int> progress;
    // Posted and not run, because this thread has to go on and interrupt the search while it is
    // under way.
    port.post([&](HartHandler &handler) {
        connect(
            &handler, &HartHandler::signalProgressChanged, &handler, [&](int p) { progress << p; },
            Qt::DirectConnection);
        found = handler.search();
        handler.disconnect();
    });
    QVERIFY(m_log->waitFor(QStringLiteral("Найдено устройство: 0x6C3B 0xEB0C"), 3000));
    // The device at 0 takes one request and a silent address at most two, which gives the limit of
    // three below.
    port.interrupt();
    // This empty job gets its turn after the posted search, so its return means that found and
    // progress are final.
    QVERIFY(port.run([](HartHandler &) {}, 3000));
    QVERIFY(found);
    QCOMPARE(devicesOf(port).size(), 1);
    QCOMPARE(progress.last(), 100);
    // At most the probe that was on the line when the interrupt came.
    QVERIFY2(sim.requestCount() <= 3, qPrintable(QString::number(sim.requestCount())));
}

void TestHartSearch::discardsTasksOfEveryPort()
{
    Settings::instance()->prSearchLimit.setValue(0);
    HartTaskHandler tasks;
    HartSimulator simA, simB;
    simA.addDevice(SimulatedDevice::maker(0, makerType, 0x00000A));
    simB.addDevice(SimulatedDevice::maker(0, makerType, 0x00000B));
    PortRunner portA(simA.portName());
    PortRunner::Options options;
    options.portIndex = 1;
    PortRunner portB(simB.portName(), options);
    // Gives the task handler access to both ports, so that discarding tasks can reach each port's
    // queue.
    tasks.setPortWalker([&](const HartTaskHandler::PortVisitor &visit) {
        portA.visit(visit);
        portB.visit(visit);
    });
    QVERIFY(portA.run([](HartHandler &handler) { handler.search(); }));
    QVERIFY(portB.run([](HartHandler &handler) { handler.search(); }));
    auto *deviceA = static_cast<TestHartDevice *>(devicesOf(portA).first());
    auto *deviceB = static_cast<TestHartDevice *>(devicesOf(portB).first());
    // One task waits on port A and two on port B.
    QVERIFY(tasks.startTask(HartTask::ReadMenu, deviceA, deviceA->tagMenu));
    QVERIFY(tasks.startTask(HartTask::ReadMenu, deviceB, deviceB->tagMenu));
    QVERIFY(tasks.startTask(HartTask::ReadMenu, deviceB, deviceB->messageMenu));

    // Port B serves its queue while port A searches again and every registration goes.
    int finishedB = 0;
    // This object lives in the test's thread, so finish signals sent from a port's thread are
    // queued and counted here while QTRY runs the event loop.
    QObject gui;
    connect(&tasks, &HartTaskHandler::signalTaskFinish, &gui, [&] { ++finishedB; });
    // Servicing starts before the search on A, so that both ports are busy with tasks at the same
    // time.
    portB.setServicing(true);
    QVERIFY(portA.run([](HartHandler &handler) { handler.search(); }));
    QCOMPARE(tasks.taskCount(), 0);
    int queuedA = -1;
    portA.visit([&](HartHandler *handler) { queuedA = handler->queuedTaskCount(); });
    QCOMPARE(queuedA, 0);
    // Both of port B's tasks report their end, whether they ran before A's search dropped the
    // registrations or after.
    QTRY_COMPARE_WITH_TIMEOUT(finishedB, 2, 5000);
    portB.setServicing(false);
    // A task that ends after its registration is gone must leave the count at 0.
    QCOMPARE(tasks.taskCount(), 0);
}

void TestHartSearch::endNoticeComesOnceNoDeviceIsListed()
{
    // A page is opened for a listed device with the list locked and registers for the notice
    // before the lock goes: a notice sent while the device is still listed could miss it.
    Settings::instance()->prSearchLimit.setValue(0);
    HartSimulator sim;
    sim.addDevice(SimulatedDevice::maker(0, makerType, 0x00000A));
    // Written in the port's thread and read here, hence atomic. Both counters are declared outside
    // the block below because the port still sends a notice while it is destroyed.
    std::atomic<int> notices{0};
    std::atomic<int> listedAtNotice{0};
    {
        PortRunner port(sim.portName());
        QVERIFY(port.run([](HartHandler &handler) { handler.search(); }));
        QCOMPARE(devicesOf(port).size(), 1);
        port.visit([&](HartHandler *handler) {
            // The slot runs inside the emit and adds the number of devices listed at that moment.
            // The sum stays 0 only if the list was emptied before each notice.
            connect(
                handler, &HartHandler::signalDestroyDeviceAction, handler,
                [&, handler] {
                    handler->lock();
                    listedAtNotice += handler->devices().size();
                    handler->unlock();
                    ++notices;
                },
                Qt::DirectConnection);
        });
        // A new search, then the end of the worker.
        QVERIFY(port.run([](HartHandler &handler) { handler.search(); }));
        // The first search is not counted because the connection was made after it.
        QCOMPARE(notices.load(), 1);
        QCOMPARE(devicesOf(port).size(), 1);
    }
    // Leaving the block destroyed the port, and the end of its worker sent the second notice.
    QCOMPARE(notices.load(), 2);
    QCOMPARE(listedAtNotice.load(), 0);
}

QTEST_GUILESS_MAIN(TestHartSearch)
#include "tst_hartsearch.moc"
