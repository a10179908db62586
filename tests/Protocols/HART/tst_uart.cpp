// The serial transfer over a pseudo-terminal, against the simulated devices.
#include "commontexts.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "hartsimulator.h"
#include "modellog.h"
#include "simframe.h"
#include "uart.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Records the RTS keying instead of touching the line or sleeping.
class RecordingUart : public UART
{
public:
    QStringList calls;

protected:
    void setRts(bool on) override { calls << (on ? QStringLiteral("rts on") : QStringLiteral("rts off")); }
    void sleepMs(int ms) override { calls << QStringLiteral("sleep %1").arg(ms); }
};

const QByteArray shortZero = SimFrame::shortAddress(0);

} // namespace

class TestUart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommonTexts::create(); }
    void init();
    void cleanup();
    void keyingSleep_data();
    void keyingSleep();
    void progressStep_data();
    void progressStep();
    void identityExchange();
    void firstByteTimeout();
    void splitReply_data();
    void splitReply();
    void stalledReplyEndsInLineTime();
    void tricklingReplyEndsWithinBound();
    void longestReplyThroughAdapter_data();
    void longestReplyThroughAdapter();
    void noiseBeforeReply();
    void atMost512Bytes();
    void interruptEndsWait();
    void interruptIgnoredForOneExchange();
    void openOnTransferCloses();
    void rtsKeying();
    void progressDuringWait();
    void openFailureGivesTheReason();
    void hangUpClosesTheLine();
    void programFramesRoundTrip_data();
    void programFramesRoundTrip();

private:
    void configure(UART &uart, int timeout = 1000);

    std::unique_ptr<HartSimulator> m_sim;
    std::unique_ptr<UART> m_uart;
};

void TestUart::init()
{
    m_sim = std::make_unique<HartSimulator>();
    QVERIFY2(m_sim->isOpen(), qPrintable(m_sim->errorString()));
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x123456));
    m_uart = std::make_unique<UART>();
    configure(*m_uart);
}

void TestUart::cleanup()
{
    m_uart.reset();
    m_sim.reset();
}

void TestUart::configure(UART &uart, int timeout)
{
    uart.setPortName(m_sim->portName());
    uart.setBaudRate(QSerialPort::Baud1200);
    uart.setDataBits(QSerialPort::Data8);
    uart.setParity(QSerialPort::OddParity);
    uart.setStopBits(QSerialPort::OneStop);
    uart.setFlowMode(0);
    uart.setTimeout(timeout);
}

void TestUart::keyingSleep_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("ms");
    // 9.166666 as a float times n, truncated: whole multiples of 12 fall just short.
    QTest::newRow("30-byte frame") << 30 << 274;
    QTest::newRow("12 bytes") << 12 << 109;
    QTest::newRow("1 byte") << 1 << 9;
    QTest::newRow("largest frame") << 284 << 2603;
    QTest::newRow("empty") << 0 << 0;
}

void TestUart::keyingSleep()
{
    QFETCH(int, bytes);
    QFETCH(int, ms);
    QCOMPARE(UART::keyingSleepMs(bytes), ms);
}

void TestUart::progressStep_data()
{
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("step");
    QTest::newRow("default") << 2000 << 1 << 2000;
    QTest::newRow("500 ms") << 500 << 1 << 2000;
    QTest::newRow("300 ms") << 300 << 1 << 3333;
    QTest::newRow("19 ms") << 19 << 1 << 100000;
    QTest::newRow("search, 2000 ms") << 2000 << 2 << 250;
    QTest::newRow("search, short timeout counts 500") << 100 << 2 << 1000;
    QTest::newRow("many attempts, at least 1") << 100000 << 200 << 1;
}

void TestUart::progressStep()
{
    QFETCH(int, timeout);
    QFETCH(int, attempts);
    QFETCH(int, step);
    QCOMPARE(UART::progressStep(timeout, attempts), step);
}

void TestUart::identityExchange()
{
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    // From the delimiter on: the preambles are dropped.
    QCOMPARE(reply, QByteArray::fromHex("068000180000"
                                        "fee50a0507010108001234560504000000"
                                        "6c3b000001"
                                        "a2"));
    QCOMPARE(m_uart->received(), reply.size() + 5);
    // The default open mode keeps the port open, and the next transfer uses it again.
    QVERIFY(m_uart->isOpen());
    m_uart->setRequest(SimFrame::request(5, shortZero, 1));
    QVERIFY(m_uart->transfer(reply));
    QCOMPARE(quint8(reply.at(2)), quint8(1));
}

void TestUart::firstByteTimeout()
{
    m_sim->setFailure(FailureMode::Silence);
    m_uart->setTimeout(150);
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    QVERIFY(!m_uart->transfer(reply));
    QVERIFY(reply.isEmpty());
    QVERIFY2(timer.elapsed() >= 150, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(m_sim->waitForRequests(1, 1000));
}

void TestUart::splitReply_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<int>("length");
    // The identity reply: 5 preambles + 29 bytes from the delimiter; its header (delimiter,
    // address, command, byte count) ends at offset 9.
    QTest::newRow("20 ms gaps keep it open") << Failure::split({8, 20}, 20) << 29;
    // A USB serial adapter or a busy machine pauses longer: the byte count holds the reply open.
    QTest::newRow("40 ms gap after the header") << Failure::split({12}, 40) << 29;
    QTest::newRow("100 ms gaps after the header") << Failure::split({9, 20, 30}, 100) << 29;
    QTest::newRow("bursts of 16 bytes, 100 ms apart") << Failure::bursts(100) << 29;
    // Preambles and a delimiter are a reply on its way: its header is waited for too.
    QTest::newRow("40 ms gap inside the header") << Failure::split({7}, 40) << 29;
    QTest::newRow("100 ms gap inside the header") << Failure::split({7}, 100) << 29;
    QTest::newRow("100 ms gap after three preambles") << Failure::split({3}, 100) << 29;
    QTest::newRow("bursts of 4 bytes, 100 ms apart") << Failure::bursts(100, 4) << 29;
    QTest::newRow("bursts of 6 bytes, 100 ms apart") << Failure::bursts(100, 6) << 29;
    // An adapter may hand over the first byte alone: one preamble is a reply begun.
    QTest::newRow("100 ms gap after one preamble") << Failure::split({1}, 100) << 29;
}

void TestUart::splitReply()
{
    QFETCH(Failure, failure);
    QFETCH(int, length);
    // The margins are 10 ms either way, which a loaded machine can miss now and then on either
    // side of the line; a wrong gap limit misses every time.
    QList<int> seen;
    QByteArray reply;
    for (int attempt = 0; attempt < 3 && !seen.contains(length); ++attempt) {
        m_sim->clearRequests();
        m_sim->setFailure(failure);
        m_uart->setRequest(SimFrame::request(5, shortZero, 0));
        QVERIFY(m_uart->transfer(reply));
        QCOMPARE(quint8(reply.at(0)), quint8(0x06));
        seen << reply.size();
        // What came late is stale: the next transfer starts clean.
        QVERIFY(m_sim->waitForReplies(1, 1000));
        m_sim->clearFailures();
        m_uart->setRequest(SimFrame::request(5, shortZero, 0));
        QVERIFY(m_uart->transfer(reply));
        QCOMPARE(reply.size(), 29);
    }
    QString lengths;
    for (int n : seen)
        lengths += QStringLiteral(" %1").arg(n);
    QVERIFY2(seen.contains(length), qPrintable(QStringLiteral("reply lengths seen:") + lengths));
}

// A device that stops in the middle of its reply: the rest is waited for only as long as the line
// needs for it, plus the margin, not up to the timeout.
void TestUart::stalledReplyEndsInLineTime()
{
    m_uart->setTimeout(3000);
    m_sim->setFailure(Failure::split({20}, 2000));
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    const qint64 elapsed = timer.elapsed();
    QCOMPARE(reply.size(), 15);
    // 14 bytes still due: 128 ms of line time and the margin after the last byte.
    QVERIFY2(elapsed < 1500, qPrintable(QString::number(elapsed)));
    QCOMPARE(UART::replyWaitMs(reply.constData(), reply.size()), 128 + UART::replyMarginMs);
    // Before the byte count: the rest of the header, then the margin.
    QCOMPARE(UART::replyWaitMs(reply.constData(), 3), 9 + UART::replyMarginMs);
    QCOMPARE(UART::replyWaitMs("\x13\x34", 2), UART::replyGapMs);
    // Before the delimiter: preambles wait for up to 20 of them and a long header.
    QCOMPARE(UART::leadWaitMs("\xff\xff\xff", 3), int(25 * UART::byteTimeMs) + UART::replyMarginMs);
    QCOMPARE(UART::leadWaitMs("\xff\x12", 2), UART::replyGapMs);
    m_sim->clearFailures();
    QVERIFY(m_sim->waitForReplies(1, 3000));
}

// A device that lets each byte out just before the wait for it ends: the attempt still ends
// within the line time of the longest frame plus the margin, counted from the first byte.
void TestUart::tricklingReplyEndsWithinBound()
{
    m_uart->setTimeout(300);
    // After the byte count (offset 9) every byte comes 450 ms late: 25 of them, 11 s.
    m_sim->setFailure(Failure::trickle(450, 9));
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < UART::replyBoundMs() + 300 + 400, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed >= UART::replyBoundMs() - 100, qPrintable(QString::number(elapsed)));
    QVERIFY(reply.size() < 29);
    QCOMPARE(quint8(reply.at(0)), quint8(0x06));
}

void TestUart::longestReplyThroughAdapter_data()
{
    QTest::addColumn<int>("burstBytes");
    QTest::addColumn<int>("pauseMs");
    QTest::newRow("4 bytes, 100 ms") << 4 << 100;
    QTest::newRow("1 byte, 255 ms") << 1 << 255;
    QTest::newRow("64 bytes, 255 ms") << 64 << 255;
}

// The longest frame a device may send (20 preambles, a long header, 255 bytes counted) on a
// 1200-baud line, through an adapter that holds the bytes back for as long as the longest latency
// timer (255 ms): the attempt's bound, counted from the first byte handed over, still takes it
// whole.
void TestUart::longestReplyThroughAdapter()
{
    QFETCH(int, burstBytes);
    QFETCH(int, pauseMs);
    m_sim->updateDevice(0, [](SimulatedDevice &d) { d.replyPreambles = UART::maxPreambles; });
    m_sim->setHandler(128, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::ok(QByteArray(253, '\x3C'));
    });
    m_sim->setFailure(FailureMode::LineSpeed);
    m_sim->addFailure(Failure::bursts(pauseMs, burstBytes));
    m_uart->setTimeout(300);
    m_uart->setRequest(SimFrame::request(5, SimFrame::longAddress(0xE50A, 0x123456), 128));
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    QCOMPARE(m_uart->received(), UART::longestFrameBytes);
    QCOMPARE(reply.size(), UART::longestFrameBytes - UART::maxPreambles);
    QCOMPARE(quint8(reply.at(0)), quint8(0x86));
}

void TestUart::noiseBeforeReply()
{
    Failure noise;
    noise.mode = FailureMode::Noise;
    noise.noise = QByteArray::fromHex("00ffff12f0");
    m_sim->setFailure(noise);
    m_uart->setRequest(SimFrame::request(5, shortZero, 1));
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    QCOMPARE(reply.toHex(),
             SimFrame::reply(0, shortZero, 1, 0, 0, QByteArray::fromHex("0c3fc00000")).toHex());
}

void TestUart::atMost512Bytes()
{
    Failure noise;
    noise.mode = FailureMode::Noise;
    noise.noise = QByteArray(700, '\x11');
    m_sim->setFailure(noise);
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    // No delimiter in the first 512 bytes: all of them are handed over for the reader to refuse.
    QVERIFY(m_uart->transfer(reply));
    QCOMPARE(m_uart->received(), 512);
    QCOMPARE(reply, QByteArray(512, '\x11'));
}

void TestUart::interruptEndsWait()
{
    m_sim->setFailure(FailureMode::Silence);
    m_uart->setTimeout(5000);
    UART *uart = m_uart.get();
    m_sim->setRequestHook([uart](const SimRequest &) { uart->onInterrupt(); });
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    QVERIFY(!m_uart->transfer(reply));
    QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
    QVERIFY(!m_uart->isOpen());

    // A device that does answer changes nothing: the transfer was interrupted.
    m_uart->clearInterrupt();
    m_sim->clearFailures();
    QVERIFY(!m_uart->transfer(reply));
    QVERIFY(!m_uart->isOpen());

    // Until the worker clears the flag, transfers end at once and send nothing.
    m_sim->setRequestHook({});
    const int sent = m_sim->requestCount();
    QVERIFY(!m_uart->transfer(reply));
    QCOMPARE(m_sim->requestCount(), sent);
    m_uart->clearInterrupt();
    QVERIFY(m_uart->transfer(reply));
}

void TestUart::interruptIgnoredForOneExchange()
{
    m_uart->onInterrupt();
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply, UART::InterruptMode::Ignore));
    QCOMPARE(reply.size(), 29);
    QVERIFY(m_uart->isInterrupted());
    QVERIFY(!m_uart->transfer(reply));
}

void TestUart::openOnTransferCloses()
{
    m_uart->setCloseAfterTransfer(true);
    QByteArray reply;
    for (int i = 0; i < 2; ++i) {
        m_uart->setRequest(SimFrame::request(5, shortZero, 0));
        QVERIFY(m_uart->transfer(reply));
        QVERIFY(!m_uart->isOpen());
    }
    // The view stays readable after the port has closed.
    QCOMPARE(reply.size(), 29);
}

void TestUart::rtsKeying()
{
    RecordingUart uart;
    configure(uart);
    uart.setFlowMode(UART::flowRtsKeying);
    QCOMPARE(uart.flowControl(), QSerialPort::NoFlowControl);
    // 20 preambles + 9 bytes of a long frame + 1 data byte.
    const QByteArray frame = SimFrame::request(20, SimFrame::longAddress(0xE50A, 0x123456), 1, "\x01");
    QCOMPARE(frame.size(), 30);
    uart.setRequest(frame);
    QByteArray reply;
    QVERIFY(uart.transfer(reply));
    QCOMPARE(uart.calls, QStringList({"rts on", "sleep 274", "rts off"}));

    uart.calls.clear();
    uart.setFlowMode(0);
    QVERIFY(!uart.rtsKeying());
    QVERIFY(uart.transfer(reply));
    QVERIFY(uart.calls.isEmpty());
}

void TestUart::progressDuringWait()
{
    m_sim->setFailure(FailureMode::Silence);
    m_uart->setTimeout(300);
    QSignalSpy spy(m_uart.get(), &UART::signalProgress);
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    QVERIFY(!m_uart->transfer(reply));
    // Steps of 3333: 3, 6, 9, 13, ..., 99, then at most one 103; nothing after passing 100.
    QVERIFY(spy.size() >= 3);
    for (int i = 0; i < spy.size(); ++i) {
        const int value = spy.at(i).at(0).toInt();
        QCOMPARE(value, 3333 * (i + 1) / 1000);
    }
    QVERIFY(spy.size() <= 31);
}

void TestUart::openFailureGivesTheReason()
{
    ModelLog log;
    m_uart->setPortName(QStringLiteral("/nonexistent/ttyHART"));
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    QVERIFY(!m_uart->transfer(reply));
    QVERIFY(!m_uart->isOpen());
    QCOMPARE(m_uart->outcome(), UART::Outcome::OpenFailed);
    QCOMPARE(m_uart->lineError(), QString::fromLocal8Bit(std::strerror(ENOENT)));
    QCOMPARE(m_uart->systemLocation(), QStringLiteral("/nonexistent/ttyHART"));
    // The port's exchange engine reports it, in the port's column.
    QVERIFY(log.items().isEmpty());

    m_uart->setPortName(QStringLiteral("ttyHART"));
    QCOMPARE(m_uart->systemLocation(), QStringLiteral("/dev/ttyHART"));
}

// A line that hangs up (the modem unplugged) ends the transfer at once and is closed; it is
// opened again only after a pause, not by every transfer.
void TestUart::hangUpClosesTheLine()
{
    m_uart->setRequest(SimFrame::request(5, shortZero, 0));
    QByteArray reply;
    QVERIFY(m_uart->transfer(reply));
    const quint64 opens = m_uart->openAttempts();
    // Holding the line's name keeps a test running beside this one from being given the same
    // pseudo-terminal number, which the reopen below would reach.
    const int hold = ::open(qPrintable(m_sim->portName()), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(hold >= 0);
    const auto release = qScopeGuard([hold] { ::close(hold); });
    m_sim.reset();

    const quint64 waits = m_uart->inputWaits();
    QVERIFY(!m_uart->transfer(reply));
    QCOMPARE(m_uart->outcome(), UART::Outcome::LineLost);
    QCOMPARE(m_uart->lineError(), QString::fromLocal8Bit(std::strerror(EIO)));
    QVERIFY(!m_uart->isOpen());
    QVERIFY2(m_uart->inputWaits() - waits <= 1, qPrintable(QString::number(m_uart->inputWaits() - waits)));
    // The line under the port's name was tried once at once: a modem plugged in again meanwhile
    // would have been taken.
    QCOMPARE(m_uart->openAttempts(), opens + 1);

    QVERIFY(!m_uart->transfer(reply));
    QCOMPARE(m_uart->outcome(), UART::Outcome::Resting);
    QCOMPARE(m_uart->openAttempts(), opens + 1);

    m_uart->retryNow();
    QVERIFY(!m_uart->transfer(reply));
    QCOMPARE(m_uart->outcome(), UART::Outcome::OpenFailed);
    QCOMPARE(m_uart->openAttempts(), opens + 2);
}

void TestUart::programFramesRoundTrip_data()
{
    QTest::addColumn<SimulatedDevice>("simulated");
    QTest::addColumn<int>("identityLength");
    QTest::newRow("maker") << SimulatedDevice::maker(4, 0xE50A, 0x123456) << 22;
    QTest::newRow("other maker") << SimulatedDevice::other(4, 0x0026, 0x2605, 0xABCDEF) << 22;
    QTest::newRow("hart 5") << SimulatedDevice::hart5(4, 0x26, 0x05, 0x010203) << 12;
}

// The program's frame codec against the simulator's own: command 0 in a short frame, then a
// long-frame read and an extended command to the address that command 0 gave.
void TestUart::programFramesRoundTrip()
{
    QFETCH(SimulatedDevice, simulated);
    QFETCH(int, identityLength);
    simulated.tag = QStringLiteral("TT-7");
    m_sim->removeDevices();
    m_sim->addDevice(simulated);
    m_sim->setHandler(0x0203, [](SimulatedDevice &, const QByteArray &data) {
        return SimReply{0, data + QByteArray::fromHex("5a"), false};
    });

    HartDevice device;
    device.protocol->addressMode = HartProtocol::ShortAddress;
    device.setPollingAddress(4);
    HartRequest request;
    HartResponse response;
    QByteArray reply;
    const auto exchange = [&](HartCommand &command, const QByteArray &data) {
        request.setBytes(data);
        device.protocol->writeFrame(request, device, command);
        m_uart->setRequest(request.bytes);
        if (!m_uart->transfer(reply))
            return false;
        response.setBytes(reply);
        return device.protocol->readFrame(response, device, command);
    };

    HartCommand identity(0);
    QVERIFY(exchange(identity, QByteArray()));
    QCOMPARE(
        QByteArray(reinterpret_cast<const char *>(device.identity().bytes.data()), identityLength).toHex(),
        simulated.identity().toHex());
    QCOMPARE(device.preambleCount(), simulated.preambles);

    device.protocol->addressMode = HartProtocol::LongAddress;
    HartCommand tag(13);
    QVERIFY2(exchange(tag, QByteArray()), qPrintable(device.protocol->rejection));
    QCOMPARE(response.payload.left(6).toHex(), SimFrame::packAscii(QStringLiteral("TT-7"), 6).toHex());

    HartCommand extended(0x0203);
    QVERIFY2(exchange(extended, QByteArray::fromHex("0a0b")), qPrintable(device.protocol->rejection));
    QCOMPARE(response.payload.toHex(), QByteArray("0a0b5a"));
    const SimRequest last = m_sim->requests().last();
    QVERIFY(last.extended);
    QCOMPARE(last.command, 0x0203);
    QCOMPARE(last.preambles, int(simulated.preambles));
}

QTEST_GUILESS_MAIN(TestUart)
#include "tst_uart.moc"
