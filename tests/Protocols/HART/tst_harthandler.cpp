/*
 * Runs the exchanges of HartHandler against a simulated device: sending, resending, interrupting,
 * progress and logging. A typical test gives a SimulatedDevice to a HartSimulator, makes a
 * TestHartDevice with the same identity and lets a PortRunner call the code under test with a
 * handler for the simulator's port. The outcome is then read from the return value, the requests
 * the simulator counted, the device's parameters and the log recorder. The tests share that
 * recorder, and it is emptied before each of them, so expected log counts start from zero.
 */
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "harthandler.h"
#include "hartmodehold.h"
#include "harttask.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "testhartdevice.h"

#include "commontexts.h"
#include "parameters.h"
#include "settings.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <climits>
#include <memory>

namespace {

const quint32 deviceId = 0x123456;
const quint16 deviceType = 0xEB0C;

// A built test device with the identity of the simulator's device.
std::unique_ptr<TestHartDevice> deviceFor(const SimulatedDevice &sim)
{
    // The parameters and commands come from build(), and the identity is then copied from the
    // simulated device so that both sides use the same address. Without that the simulator would
    // be asked for some other device.
    auto device = std::make_unique<TestHartDevice>();
    device->build();
    device->takeIdentity(sim.identity());
    device->setPollingAddress(quint8(sim.pollingAddress));
    // A short pause between commands keeps the list tests quick.
    device->interCommandDelay = 20;
    return device;
}

// One entry in a joint record of two signals. Keeping both in one list preserves their order,
// which runCommandListProgress() needs to tell a transfer from the wait after it.
struct Event
{
    enum Kind
    {
        Progress,
        Handled
    } kind;
    // The progress value for Progress, the command key for Handled.
    int value;
};

} // namespace

class TestHartHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void portSettingsAreBounded();
    void progressMapping();
    void executeCommandWithoutCommand();
    void command3IsDecoded();
    void silentDevice_data();
    void silentDevice();
    void repliesInBurstsNeedNoResend_data();
    void repliesInBurstsNeedNoResend();
    void responseCodes_data();
    void responseCodes();
    void interruptDuringResendWait();
    void interruptEndsDelay();
    void restoreCommandIgnoresInterrupt();
    void silenceClearsResponseCode();
    void failedWayBackFailsProcedure_data();
    void failedWayBackFailsProcedure();
    void runCommandListProgress();
    void runCommandListEmpty();
    void exchangeLogMasksSecrets();

private:
    // Made once in initTestCase() and used by the tests through withText(), count() and entries().
    std::unique_ptr<LogRecorder> m_log;
};

void TestHartHandler::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    m_log = std::make_unique<LogRecorder>();
}

// Qt Test calls init() before each test function and again before each data row, so the rows of
// one test do not see each other's entries.
void TestHartHandler::init()
{
    m_log->clear();
}

void TestHartHandler::portSettingsAreBounded()
{
    HartHandler handler(nullptr);
    // One resend is the default, and attempts() counts the first send as well: 1 + 1 = 2.
    QCOMPARE(handler.attempts(), 2);
    handler.setResend(0);
    QCOMPARE(handler.attempts(), 1);
    handler.setResend(9);
    // The resend count is limited to 0 through 5, so 9 becomes 5 and gives 6 attempts.
    QCOMPARE(handler.attempts(), 6);
    handler.setResend(-4);
    QCOMPARE(handler.attempts(), 1);
    // The limit has to be applied before the first send is added, since INT_MAX + 1 would
    // overflow.
    handler.setResend(INT_MAX);
    QCOMPARE(handler.attempts(), 6);
    // Timeouts are held between 300 and 10000 ms; a value inside that range passes unchanged.
    QCOMPARE(HartHandler::boundedTimeout(0), 300);
    QCOMPARE(HartHandler::boundedTimeout(2000), 2000);
    QCOMPARE(HartHandler::boundedTimeout(INT_MAX), 10000);
    QCOMPARE(HartHandler::boundedTimeout(INT_MIN), 300);
}

void TestHartHandler::progressMapping()
{
    HartHandler handler(nullptr);
    QSignalSpy spy(&handler, &HartHandler::signalProgressChanged);
    handler.setProgressRange(40, 50);
    handler.onUartProgressUpdate(55);
    // One signal came from setProgressRange() and one from the update. 55 percent of the span from
    // 40 to 50 is 5.5, so the bar stands at 45; 56 percent gives 45 again.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toInt(), 45);
    // The same value again is not reported twice.
    handler.onUartProgressUpdate(56);
    QCOMPARE(spy.count(), 2);

    handler.setProgressRange(0, 0);
    // Setting a range can send a signal by itself, so the spy is cleared after it and counts just
    // the update.
    spy.clear();
    handler.onUartProgressUpdate(80);
    QCOMPARE(spy.count(), 0);

    // An end of -1 keeps the bar at its start.
    handler.setProgressRange(30, -1);
    spy.clear();
    handler.onUartProgressUpdate(90);
    // Taken as a plain span, 90 percent of the way from 30 to -1 would throw the bar back to about
    // 2.
    QCOMPARE(spy.count(), 0);
}

void TestHartHandler::executeCommandWithoutCommand()
{
    HartHandler handler(nullptr);
    TestHartDevice device;
    QSignalSpy progress(&handler, &HartHandler::signalProgressChanged);
    QSignalSpy handled(&handler, &HartHandler::hartCommandHandled);
    int p = 10;
    // A null command fails before anything is reported: the caller's progress variable keeps its
    // 10 and neither signal is sent.
    QVERIFY(!handler.executeCommand(&device, nullptr, &p, 50));
    QCOMPARE(p, 10);
    QCOMPARE(progress.count(), 0);
    QCOMPARE(handled.count(), 0);
}

void TestHartHandler::command3IsDecoded()
{
    HartSimulator sim;
    QVERIFY2(sim.isOpen(), qPrintable(sim.errorString()));
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    simDevice.loopCurrent = 12.5f;
    // Four different values, so that a mix-up of two slots in the reply shows.
    simDevice.values[0] = 1.5f;
    simDevice.values[1] = 21.25f;
    simDevice.values[2] = -3.0f;
    simDevice.values[3] = 12.5f;
    sim.addDevice(simDevice);
    auto device = deviceFor(simDevice);

    PortRunner port(sim.portName());
    bool result = false;
    QList<int> handledKeys;
    QVERIFY(port.run([&](HartHandler &handler) {
        // With a direct connection the lambda runs inside the emitting call, so the list is
        // complete when exchange() returns. A failed command is stored with a minus sign, which
        // lets one list hold both key and outcome.
        connect(
            &handler, &HartHandler::hartCommandHandled, &handler,
            [&](int key, bool ok) { handledKeys << (ok ? key : -key); }, Qt::DirectConnection);
        result = handler.exchange(device->findCommand(3), device.get());
        // Drops the connections made to this handler's signals, because the lambda refers to local
        // variables of the test.
        handler.disconnect();
    }));
    QVERIFY(result);
    QCOMPARE(handledKeys, QList<int>{3});
    // One request is enough: the identity was set beforehand, so nothing has to be asked for the
    // address first.
    QCOMPARE(sim.requestCount(), 1);
    QVERIFY(sim.requests().first().longFrame);
    QCOMPARE(device->loopCurrent->value, 12.5f);
    const float expected[4] = {1.5f, 21.25f, -3.0f, 12.5f};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(device->values[i]->value, expected[i]);
        QCOMPARE(device->unitCodes[i]->value(), int(simDevice.units[i]));
        QCOMPARE(device->values[i]->readState, quint8(HParameter::StateRead));
    }
    const auto done = m_log->withText(QStringLiteral("Команда 3 успешно выполнена!"));
    QCOMPARE(done.size(), 1);
    QCOMPARE(done.first().level, 3);
    QCOMPARE(done.first().port, 0);
    QCOMPARE(done.first().device, 0);
}

void TestHartHandler::silentDevice_data()
{
    QTest::addColumn<int>("resend");
    QTest::newRow("resend 1") << 1;
    QTest::newRow("resend 0") << 0;
}

void TestHartHandler::silentDevice()
{
    QFETCH(int, resend);
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    sim.setFailure(FailureMode::Silence);
    auto device = deviceFor(simDevice);

    PortRunner::Options options;
    options.resend = resend;
    PortRunner port(sim.portName(), options);
    // Starts as true, so the false expected below has to come from exchange().
    bool result = true;
    int updates = 0;
    QList<int> handledKeys;
    QElapsedTimer timer;
    QVERIFY(port.run([&](HartHandler &handler) {
        connect(
            &handler, &HartHandler::hartCommandHandled, &handler,
            [&](int key, bool ok) { handledKeys << (ok ? key : -key); }, Qt::DirectConnection);
        connect(
            &handler, &HartHandler::signalUpdateParameterState, &handler, [&] { ++updates; },
            Qt::DirectConnection);
        timer.start();
        result = handler.exchange(device->findCommand(3), device.get());
        handler.disconnect();
    }));
    const qint64 elapsed = timer.elapsed();
    // The first send plus the resends: 2 requests for resend 1, and 1 for resend 0.
    const int attempts = resend + 1;
    QVERIFY(!result);
    QCOMPARE(sim.requestCount(), attempts);
    // Said only when the request really goes again: not after the last attempt.
    const auto notices = m_log->withText(QStringLiteral("Команда 3 - ошибка обмена, отправлен перезапрос!"));
    QCOMPARE(notices.size(), attempts - 1);
    for (const auto &entry : notices)
        QCOMPARE(entry.level, 4);
    const auto failures = m_log->withText(QStringLiteral("Команда 3 - ошибка обмена!"));
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().level, 0);
    // The failure is the last thing logged, after the resend notices.
    QCOMPARE(m_log->entries().last().text, failures.first().text);
    // Each attempt waits the 300 ms timeout, then 500 ms.
    QVERIFY2(elapsed >= attempts * 800 - 20, qPrintable(QString::number(elapsed)));
    // The upper bound leaves 1.5 s for a slow machine: two attempts have to take between 1580 and
    // 3100 ms.
    QVERIFY2(elapsed < attempts * 800 + 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(device->loopCurrent->readState, quint8(HParameter::StateFailed));
    QCOMPARE(device->values[3]->readState, quint8(HParameter::StateFailed));
    // One outcome is reported for the whole exchange, not one per attempt.
    QCOMPARE(handledKeys, QList<int>{-3});
    QCOMPARE(updates, 1);
}

void TestHartHandler::repliesInBurstsNeedNoResend_data()
{
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("burstBytes");
    QTest::newRow("40 ms") << 40 << 16;
    QTest::newRow("100 ms") << 100 << 16;
    // The pause falls among the preambles, or between the delimiter and the byte count.
    QTest::newRow("100 ms after 4 bytes") << 100 << 4;
    QTest::newRow("100 ms after 6 bytes") << 100 << 6;
}

// A healthy line at 1200 baud whose adapter hands the replies over in bursts: a whole read of the
// device goes without a single resend.
void TestHartHandler::repliesInBurstsNeedNoResend()
{
    QFETCH(int, pauseMs);
    QFETCH(int, burstBytes);
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    simDevice.tag = QStringLiteral("BURSTS");
    sim.addDevice(simDevice);
    // setFailure() chooses the line speed mode, and addFailure() puts the bursts on top of it.
    sim.setFailure(FailureMode::LineSpeed);
    sim.addFailure(Failure::bursts(pauseMs, burstBytes));
    auto device = deviceFor(simDevice);
    const QList<HartCommand *> reads = HartHandler::commandsOfKind(*device, HartCommand::Read);
    // Guards against an empty or nearly empty list, with which the request count below would prove
    // little.
    QVERIFY(reads.size() >= 3);

    PortRunner port(sim.portName());
    bool result = false;
    QVERIFY(port.run(
        [&](HartHandler &handler) { result = handler.runCommandList(device.get(), nullptr, reads); }));
    QVERIFY(result);
    // As many requests as commands means that no command was sent twice.
    QCOMPARE(sim.requestCount(), reads.size());
    for (const LogRecorder::Entry &entry : m_log->entries())
        QVERIFY2(!entry.text.contains(QStringLiteral("ошибка обмена")), qPrintable(entry.text));
    // The tag made it through the split replies undamaged.
    QCOMPARE(device->tag->value(), QStringLiteral("BURSTS"));
}

void TestHartHandler::responseCodes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    const int read = HartCommand::Read;
    const int write = HartCommand::Write;
    const QString notSupported =
        QStringLiteral("Команда 3 - в текущей версии прошивки устройства команда не поддерживается!");
    // An empty text means that the expected log entry is the device's own response text, known
    // after the exchange. Level 0 goes with a failed exchange and level 4 with one that succeeds
    // with a warning.
    QTest::newRow("busy") << 32 << read << false << false << 0 << QString();
    QTest::newRow("not implemented, write") << 64 << write << false << false << 0 << QString();
    // The command's reply items become optional, so the empty reply loads.
    QTest::newRow("not supported, optional") << 64 << write << true << true << 4 << notSupported;
    // A device may leave any read out.
    QTest::newRow("not supported, read") << 64 << read << false << true << 4 << notSupported;
    // 0x88 has bit 7 set, which makes it a communication error reported by the device. It is still
    // an answer, so it is not followed by a resend.
    QTest::newRow("communication error") << 0x88 << read << false << false << 0 << QString();
    QTest::newRow("unknown code") << 50 << read << false << false << 0
                                  << QStringLiteral("Команда 3 - устройство ответило ошибкой 50!");
    QTest::newRow("warning, data loaded") << 8 << read << false << true << 4 << QString();
}

void TestHartHandler::responseCodes()
{
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(bool, optional);
    QFETCH(bool, expected);
    QFETCH(int, level);
    QFETCH(QString, text);

    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    simDevice.loopCurrent = 7.0f;
    sim.addDevice(simDevice);
    sim.setFailure(Failure::code(quint8(code), 3));
    auto device = deviceFor(simDevice);
    device->findCommand(3)->optional = optional;
    // Command 3 is turned into a write for some rows, so that code 64 can be tried on both kinds
    // with the same reply.
    device->findCommand(3)->kind = kind;

    PortRunner port(sim.portName());
    // Starts as the opposite of the expected value, so a lambda that sets nothing fails the test.
    bool result = !expected;
    QString responseText;
    QVERIFY(port.run([&](HartHandler &handler) {
        result = handler.exchange(device->findCommand(3), device.get());
        // Copied inside the run, right after the exchange it belongs to.
        responseText = device->responseText;
    }));
    QCOMPARE(result, expected);
    // A reply with a response code is an answer: it is never repeated.
    QCOMPARE(sim.requestCount(), 1);
    if (text.isEmpty())
        text = responseText;
    QVERIFY(!text.isEmpty());
    const auto entries = m_log->withText(text);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first().level, level);
    QCOMPARE(m_log->count(QStringLiteral("Команда 3 - ошибка обмена, отправлен перезапрос!")), 0);
    if (code == 64 && expected) {
        // Not available from now on, and never asked again.
        QVERIFY(device->findCommand(3)->isUnsupported());
        QVERIFY(device->loopCurrent->isHidden());
        QVERIFY(!device->loopCurrent->isWritable());
        QVERIFY(port.run(
            [&](HartHandler &handler) { result = handler.exchange(device->findCommand(3), device.get()); }));
        // The second exchange succeeds without a send: the request count stays at 1 and the
        // warning is not logged again.
        QVERIFY(result);
        QCOMPARE(sim.requestCount(), 1);
        QCOMPARE(m_log->withText(text).size(), 1);
    } else if (expected) {
        // Code 8 is a warning, so the data that came with it is used.
        QCOMPARE(device->loopCurrent->value, 7.0f);
        QCOMPARE(device->loopCurrent->readState, quint8(HParameter::StateRead));
    } else {
        // After a refusal the parameter is marked as failed, so an older value does not pass for a
        // fresh one.
        QCOMPARE(device->loopCurrent->readState, quint8(HParameter::StateFailed));
    }
}

void TestHartHandler::interruptDuringResendWait()
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    sim.setFailure(FailureMode::Silence);
    auto device = deviceFor(simDevice);

    PortRunner port(sim.portName());
    bool result = true;
    int updates = 0;
    QElapsedTimer sinceNotice;
    // post() returns without waiting for the exchange, which lets the test interrupt it half way.
    // The lambda refers to local variables, so they must live until the run below has finished.
    port.post([&](HartHandler &handler) {
        connect(
            &handler, &HartHandler::signalUpdateParameterState, &handler, [&] { ++updates; },
            Qt::DirectConnection);
        result = handler.exchange(device->findCommand(3), device.get());
        handler.disconnect();
    });
    // The notice is written right before the 500 ms wait.
    QVERIFY(m_log->waitFor(QStringLiteral("Команда 3 - ошибка обмена, отправлен перезапрос!"), 3000));
    sinceNotice.start();
    port.interrupt();
    // An empty job that waits its turn: when run() returns, the posted exchange has ended and its
    // results can be read.
    QVERIFY(port.run([](HartHandler &) {}));
    // Less than the 500 ms wait, so the interrupt must have cut it short.
    QVERIFY2(sinceNotice.elapsed() < 450, qPrintable(QString::number(sinceNotice.elapsed())));
    QVERIFY(!result);
    QCOMPARE(sim.requestCount(), 1);
    // An interrupted exchange is no exchange error: it writes no failure entry and sends no update
    // signal, though the parameter is still marked as failed.
    QCOMPARE(m_log->count(QStringLiteral("Команда 3 - ошибка обмена!")), 0);
    QCOMPARE(updates, 0);
    QCOMPARE(device->loopCurrent->readState, quint8(HParameter::StateFailed));

    // While the flag stays set every exchange ends at once, without a send or a log entry.
    m_log->clear();
    QVERIFY(port.run(
        [&](HartHandler &handler) { result = handler.exchange(device->findCommand(3), device.get()); }));
    QVERIFY(!result);
    QCOMPARE(sim.requestCount(), 1);
    QVERIFY(m_log->entries().isEmpty());
}

void TestHartHandler::interruptEndsDelay()
{
    HartSimulator sim;
    // The simulator has no device here, as it just provides a port to run on.
    PortRunner port(sim.portName());
    bool result = true;
    QElapsedTimer timer;
    timer.start();
    port.post([&](HartHandler &handler) { result = handler.delay(10000); });
    // The flag may be set before the delay starts or while it runs. Both have to end it with false
    // long before the 10 seconds are over.
    port.interrupt();
    QVERIFY(port.run([](HartHandler &) {}, 2000));
    QVERIFY(!result);
    QVERIFY(timer.elapsed() < 1000);

    // A wait of 0 ms is over before the flag is looked at.
    QVERIFY(port.run([&](HartHandler &handler) { result = handler.delay(0); }));
    QVERIFY(result);
    int progress = 0;
    QVERIFY(port.run([&](HartHandler &handler) { result = handler.delayWithProgress(10000, &progress, 50); },
                     2000));
    QVERIFY(!result);
    // The progress variable is not moved towards 50 when the wait is interrupted.
    QCOMPARE(progress, 0);
}

void TestHartHandler::restoreCommandIgnoresInterrupt()
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    simDevice.loopCurrent = 4.0f;
    sim.addDevice(simDevice);
    auto device = deviceFor(simDevice);
    PortRunner port(sim.portName());
    // Set before the run, so both calls below meet the flag.
    port.interrupt();
    bool plain = true;
    bool restored = false;
    QVERIFY(port.run([&](HartHandler &handler) {
        plain = handler.exchange(device->findCommand(3), device.get());
        restored = handler.restoreCommand(device.get(), device->findCommand(3));
    }));
    QVERIFY(!plain);
    QVERIFY(restored);
    // The one request belongs to restoreCommand(); the plain exchange ended without sending. A
    // device can thus be put back into its earlier state after the user has stopped a procedure.
    QCOMPARE(sim.requestCount(), 1);
    QCOMPARE(device->loopCurrent->value, 4.0f);
}

void TestHartHandler::silenceClearsResponseCode()
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    Failure delayed = Failure::code(33, 3);
    // The code is given once. Silence takes over inside the run, between the two exchanges.
    delayed.count = 1;
    sim.setFailure(delayed);
    auto device = deviceFor(simDevice);
    HartCommand *command = device->findCommand(3);
    PortRunner::Options options;
    options.resend = 0;
    PortRunner port(sim.portName(), options);
    int first = -1;
    int second = -1;
    QVERIFY(port.run([&](HartHandler &handler) {
        handler.exchange(command, device.get());
        // Read at once, because the next exchange writes to the same field.
        first = command->responseCode;
        sim.setFailure(FailureMode::Silence);
        handler.exchange(command, device.get());
        second = command->responseCode;
    }));
    QCOMPARE(first, 33);
    // A procedure waiting for 33 must not take the silence for a delayed response.
    QCOMPARE(second, 0);
}

void TestHartHandler::failedWayBackFailsProcedure_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("device put back") << false;
    QTest::newRow("device silent on the way back") << true;
}

void TestHartHandler::failedWayBackFailsProcedure()
{
    QFETCH(bool, silent);
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    if (silent)
        sim.setFailure(FailureMode::Silence);
    auto device = deviceFor(simDevice);
    // The procedure reports success; its hold sends the way back only in its destructor, after the
    // result is made.
    HartAction action(0, QStringLiteral("Режим"));
    // The handler is available just inside port.run(), while the action is made before it. The
    // lambda captures this pointer by reference and so sees the value set there.
    HartHandler *running = nullptr;
    action.function = [&](HartAction &) {
        HartModeHold hold(running, device.get(), device->findCommand(3), {}, {},
                          QStringLiteral("Ошибка возврата режима"));
        // An armed hold sends its way back when it goes out of scope. That happens after the
        // return value is made, so the true returned here cannot reflect a failure, and
        // runAction() has to take it into account itself.
        hold.arm();
        return true;
    };
    PortRunner::Options options;
    options.resend = 0;
    PortRunner port(sim.portName(), options);
    bool result = !silent;
    bool after = false;
    QVERIFY(port.run([&](HartHandler &handler) {
        running = &handler;
        result = handler.runAction(device.get(), &action);
        // The next procedure starts clean.
        action.function = [](HartAction &) { return true; };
        // The same action object runs again, now without a hold. It has to succeed even after a
        // failed way back, so the earlier failure must not carry over.
        after = handler.runAction(device.get(), &action);
    }));
    QCOMPARE(result, !silent);
    QVERIFY(after);
    QCOMPARE(m_log->withText(QStringLiteral("Ошибка возврата режима")).size(), silent ? 1 : 0);
}

void TestHartHandler::runCommandListProgress()
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    // The second command gets no answer; the list goes on.
    Failure silent;
    silent.mode = FailureMode::Silence;
    silent.command = 12;
    sim.setFailure(silent);
    auto device = deviceFor(simDevice);
    const QList<HartCommand *> commands{device->findCommand(3), device->findCommand(12),
                                        device->findCommand(13)};

    PortRunner::Options options;
    // Without resends three commands make three requests, the silent one included.
    options.resend = 0;
    PortRunner port(sim.portName(), options);
    QList<Event> events;
    bool result = true;
    QVERIFY(port.run([&](HartHandler &handler) {
        connect(
            &handler, &HartHandler::signalProgressChanged, &handler,
            [&](int p) {
                events.append({Event::Progress, p});
            },
            Qt::DirectConnection);
        // The outcome is left out, as the loop below just needs to know where the transfer of a
        // command ends.
        connect(
            &handler, &HartHandler::hartCommandHandled, &handler,
            [&](int key, bool) {
                events.append({Event::Handled, key});
            },
            Qt::DirectConnection);
        result = handler.runCommandList(device.get(), nullptr, commands);
        handler.disconnect();
    }));
    // One failed command makes the whole list fail, yet command 13 after it is still sent.
    QVERIFY(!result);
    QCOMPARE(sim.requestCount(), 3);
    QCOMPARE(sim.requests().last().command, 13);

    // Slices: the transfer moves within [start, mid], the wait after it within [mid, end].
    const int starts[3] = {0, 33, 66};
    const int mids[3] = {23, 56, 90};
    const int ends[3] = {33, 66, 100};
    int slice = -1;
    // False during a transfer; it becomes true at the Handled event, which comes for the silent
    // command too.
    bool inWait = false;
    int last = -1;
    for (const Event &event : qAsConst(events)) {
        if (event.kind == Event::Handled) {
            QVERIFY(slice >= 0);
            inWait = true;
            continue;
        }
        // A slice ends on the value the next one starts with, so 33 has to come twice. The first
        // 33 follows a smaller value and counts as the end of the wait; the second finds last ==
        // 33 and opens slice 1. In the middle of a transfer no new slice can open.
        if (slice < 2 && (slice < 0 || inWait) && event.value == starts[slice + 1] &&
            (slice < 0 || last == ends[slice])) {
            ++slice;
            inWait = false;
        } else if (!inWait) {
            QVERIFY2(event.value >= starts[slice] && event.value <= mids[slice],
                     qPrintable(QStringLiteral("transfer %1: %2").arg(slice).arg(event.value)));
        } else {
            QVERIFY2(event.value >= mids[slice] && event.value <= ends[slice],
                     qPrintable(QStringLiteral("wait %1: %2").arg(slice).arg(event.value)));
        }
        last = event.value;
    }
    // All three slices were opened, and the bar finished at its end.
    QCOMPARE(slice, 2);
    QCOMPARE(last, 100);
}

void TestHartHandler::runCommandListEmpty()
{
    HartHandler handler(nullptr);
    TestHartDevice device;
    // An empty list counts as a failure, not as a success with nothing to do.
    QVERIFY(!handler.runCommandList(&device, nullptr, {}));
}

void TestHartHandler::exchangeLogMasksSecrets()
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, deviceType, deviceId);
    sim.addDevice(simDevice);
    // A password command that echoes what it got, as HART write commands do.
    sim.setHandler(130, [](SimulatedDevice &, const QByteArray &data) {
        SimReply reply;
        reply.data = data;
        return reply;
    });
    auto device = deviceFor(simDevice);
    const QString caption = QStringLiteral("Пароль");
    // The parameter is given the address of the caption, which is therefore declared first and
    // lives longer.
    ParameterInt password(&caption, INT_MAX, INT_MAX, HParameter::AccessReadWrite);
    password.setValue(0x5EC7E7);
    HartCommand command(130);
    HartCommandDataParameter item(&password, WireUnsigned, 0, 24);
    // Marked before it is added to the request and the response, so the bytes are hidden in both
    // directions.
    item.setSecret(true);
    command.addRequestData(item);
    command.addResponseData(item);

    PortRunner::Options options;
    options.exchangeLogging = true;
    PortRunner port(sim.portName(), options);
    bool result = false;
    QVERIFY(port.run([&](HartHandler &handler) { result = handler.exchange(&command, device.get()); }));
    QVERIFY(result);
    // The device got the bytes in the clear.
    QCOMPARE(sim.requests().first().data, QByteArray::fromHex("5EC7E7"));

    QStringList frames;
    for (const LogRecorder::Entry &entry : m_log->entries()) {
        // Checked for each entry, not just for the frames, so the secret cannot slip out through
        // some other message.
        QVERIFY2(!entry.text.contains(QStringLiteral("5E C7 E7")), qPrintable(entry.text));
        if (entry.text.startsWith(QStringLiteral("Запись: ")) ||
            entry.text.startsWith(QStringLiteral("Чтение: "))) {
            QCOMPARE(entry.level, 3);
            QCOMPARE(entry.device, -1);
            frames << entry.text;
        }
    }
    // One frame was written and one read.
    QCOMPARE(frames.size(), 2);
    QVERIFY(frames[0].startsWith(QStringLiteral("Запись: FF FF")));
    // 03 is the byte count. The four masked bytes after it are the three of the password and the
    // checksum, which depends on them.
    QVERIFY2(frames[0].endsWith(QStringLiteral("03 ** ** ** ** ")), qPrintable(frames[0]));
    QVERIFY2(frames[1].startsWith(QStringLiteral("Чтение: 86 ")), qPrintable(frames[1]));
    // The echoed password and the checksum of the reply are hidden in the same way.
    QVERIFY2(frames[1].endsWith(QStringLiteral("** ** ** ** ")), qPrintable(frames[1]));
    QCOMPARE(m_log->count(QStringLiteral("➔ Команда 130 ")), 1);
}

// Makes a main() with a QCoreApplication, which the signals and timers need, and without a GUI.
// The moc output is included below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(TestHartHandler)
#include "tst_harthandler.moc"
