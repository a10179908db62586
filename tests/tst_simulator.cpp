// The simulator checked on its own, over a plain descriptor on the slave side, so that the
// end-to-end tests of the program can trust what it says on the line.
#include "hartsimulator.h"
#include "simframe.h"
#include "simmodels.h"
#include "simostraa1.h"

#include <QElapsedTimer>
#include <QtTest>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

// One request and what the device must answer: the response code (-1 no reply at all) and, when
// given, the first bytes of the reply's data.
struct SimStep
{
    int command = 0;
    QByteArray data;
    // Compared with the first status byte of the reply. A status byte is 0 to 255, so -1 cannot be
    // mistaken for a code, and deviceAnswers() reads the sign alone as "heard or not".
    int code = 0;
    // Compared as a prefix, so an empty value accepts whatever data comes, and a step may check
    // just the head of it, such as the unit byte in front of a float.
    QByteArray reply;
};
using SimSteps = QVector<SimStep>;
// Test tables keep their cells in QVariant, so a type used as a column has to be known to the
// meta-type system; the steps column of deviceAnswers_data() relies on this.
Q_DECLARE_METATYPE(SimSteps)

class TestSimulator : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each row of its table, with
    // cleanup() after it, so a row starts with an empty line and its own simulator.
    void init();
    void cleanup();
    // A slot ending in _data fills a table, and the slot of the same name without the ending runs
    // once per row, fetching the cells by column name. The two names must stay paired, and QFETCH
    // must name the type given to addColumn.
    void programFrames_data();
    void programFrames();
    void identity_data();
    void identity();
    void longAddressPicksDevice();
    void ignoresBadRequests_data();
    void ignoresBadRequests();
    void extendedCommandAndOwnHandler();
    void writesChangeState();
    void pollingAddressByRevision_data();
    void pollingAddressByRevision();
    void unknownCommandNotImplemented();
    void answersWithoutRecords();
    void twoModelsOnOneLine();
    void handlerPrecedence_data();
    void handlerPrecedence();
    void deviceVariables_data();
    void deviceVariables();
    void failureModes_data();
    void failureModes();
    void failureCountUsesUp();
    void lineSpeedPacesReply();
    void splitReplyPauses();
    void pacedBurstsKeepLineTime_data();
    void pacedBurstsKeepLineTime();
    void deviceAnswers_data();
    void deviceAnswers();
    void ostraA1ParBlockIsWhatItReports();

private:
    struct Answer
    {
        // False for silence and for bytes that do not start as a short reply frame; code and data
        // then keep their defaults.
        bool heard = false;
        int code = -1;
        QByteArray data;
    };
    // A request to the device at polling address 0 and its reply taken apart.
    Answer ask(int command, const QByteArray &data = QByteArray());

    // Sends the bytes and collects what comes back until a quiet spell.
    QByteArray exchange(const QByteArray &request, int firstMs = 1000, int quietMs = 40);
    // Time from sending the request to the last byte of its reply; the reader's own delays
    // can only lengthen it.
    qint64 replySpan(const QByteArray &request, int expectedBytes);

    // Owned here and made anew by init(), so device indexes start at 0 in each test and no
    // failure, handler or record passes from one test to the next.
    std::unique_ptr<HartSimulator> m_sim;
    // The master's end of the line, -1 while closed. It belongs to the test and not to the
    // simulator, so cleanup() has to close it.
    int m_fd = -1;
};

void TestSimulator::init()
{
    m_sim = std::make_unique<HartSimulator>();
    QVERIFY2(m_sim->isOpen(), qPrintable(m_sim->errorString()));
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test, and
    // O_NONBLOCK keeps a read from hanging if poll() woke up with nothing to read. The waiting is
    // therefore done in poll(), where it has a limit.
    m_fd = ::open(qPrintable(m_sim->portName()), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(m_fd >= 0);
}

// Closes the master's end before the simulator goes away, and sets the descriptor back to -1 so
// that a number the system may have given to something else is not closed later.
void TestSimulator::cleanup()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_sim.reset();
}

// Writes the whole request, then gathers bytes until poll() times out. The first wait is firstMs,
// later ones quietMs, so silence costs firstMs and gives an empty array, while a reply costs
// quietMs after its last byte. A reply with a gap longer than quietMs would come back cut short,
// so the tests of paced and split replies read the line in other ways.
QByteArray TestSimulator::exchange(const QByteArray &request, int firstMs, int quietMs)
{
    // A short write gives a text instead of an empty array, so a test that expects silence fails
    // here too and does not take an unsent request for an unanswered one.
    if (::write(m_fd, request.constData(), size_t(request.size())) != request.size())
        return QByteArray("write failed");
    QByteArray reply;
    int wait = firstMs;
    for (;;) {
        pollfd p{m_fd, POLLIN, 0};
        // A timeout (0) and an error (-1) both end the collecting, and what has arrived so far is
        // the result.
        if (::poll(&p, 1, wait) <= 0)
            return reply;
        char buf[1024];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0)
            reply.append(buf, int(n));
        // The reply has begun, so from here the short limit counts, and it starts again after each
        // read.
        wait = quietMs;
    }
}

// Starts the clock before the write and stops it once expectedBytes have been read, so
// expectedBytes must be the exact length of the reply: a larger number ends in the timeout. A
// failed write or two seconds without a byte gives -1, which fails the callers' "at least so many
// ms" checks.
qint64 TestSimulator::replySpan(const QByteArray &request, int expectedBytes)
{
    QElapsedTimer timer;
    timer.start();
    if (::write(m_fd, request.constData(), size_t(request.size())) != request.size())
        return -1;
    int got = 0;
    while (got < expectedBytes) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 2000) <= 0)
            return -1;
        char buf[64];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        // A failed read returns -1, which must not be taken off the count.
        got += int(qMax<ssize_t>(n, 0));
    }
    return timer.elapsed();
}

// Requests shaped as the program writes them, answered byte for byte.
void TestSimulator::programFrames_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    SimulatedDevice d = SimulatedDevice::maker(2, 0xE50A, 0x123456);
    // In the request, 82 is polling address 2 with the top bit set, and the last byte is the XOR
    // of the frame: 02 ^ 82 = 80. In the reply the count 18 hex is 24, which is 2 status bytes and
    // 22 bytes of identity.
    QTest::newRow("command 0, 20 preambles, short")
        << d << QByteArray(20, char(0xFF)) + QByteArray::fromHex("0282000080")
        << QByteArray::fromHex("ffffffffff068200180000fee50a0507010108001234560504000000"
                               "6c3b000001a0");
    d = SimulatedDevice::maker(0, 0x0B01, 0x123456);
    d.values[0] = 2.0f;
    // The type 0x0B01 goes out as 8b 01, its first byte with the top bit set, followed by the
    // three bytes of the ID. The count 07 covers 2 status bytes, the unit 0c and the float 2.0,
    // which is 40000000.
    QTest::newRow("command 1, long") << d
                                     << QByteArray::fromHex("ffffffffff828b011234560100"
                                                            "79")
                                     << QByteArray::fromHex("ffffffffff868b01123456010700000c40000000"
                                                            "36");
}

void TestSimulator::programFrames()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    m_sim->addDevice(device);
    // Compared as hex text, here and in the other tests, so that a failure prints readable bytes.
    QCOMPARE(exchange(request).toHex(), reply.toHex());
}

void TestSimulator::identity_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<QByteArray>("identity");
    // 254, expanded type, preambles, revisions, flags, ID, reply preambles, variables, counter,
    // extended status, manufacturer, distributor, profile.
    QTest::newRow("maker") << SimulatedDevice::maker(0, 0xE50A, 0x123456)
                           << QByteArray::fromHex("fee50a0507010108001234560504000000"
                                                  "6c3b000001");
    QTest::newRow("other maker") << SimulatedDevice::other(0, 0x0026, 0x2605, 0xABCDEF)
                                 << QByteArray::fromHex("fe26050507010108"
                                                        "00abcdef050400000000"
                                                        "26000001");
    // The HART 5 identity stops after the device ID, at 12 bytes, where the two HART 7 rows go on
    // to 22.
    QTest::newRow("hart 5") << SimulatedDevice::hart5(0, 0x26, 0x05, 0x010203)
                            << QByteArray::fromHex("fe2605050501010800010203");
    // Not a device: a search passes the address in one exchange.
    QTest::newRow("busy address") << SimulatedDevice::busy(0) << QByteArray();
}

void TestSimulator::identity()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(QByteArray, identity);
    // Replaces the address 0 given in the rows, so the reply also has to carry an address other
    // than zero.
    device.pollingAddress = 2;
    m_sim->addDevice(device);
    const QByteArray reply = exchange(SimFrame::request(5, SimFrame::shortAddress(2), 0));
    // An empty identity marks the busy row: the reply is then the busy code with no data behind
    // the status.
    const quint8 code = identity.isEmpty() ? SimCommands::busy : 0;
    QCOMPARE(reply.toHex(), SimFrame::reply(5, SimFrame::shortAddress(2), 0, code, 0, identity).toHex());
    // One exchange leaves one record, with the checksum found right on the receiving side as well.
    QCOMPARE(m_sim->requestCount(), 1);
    QVERIFY(m_sim->requests().first().checksumOk);
}

void TestSimulator::longAddressPicksDevice()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    // Both devices share the polling address and the type and differ just in the ID, so the long
    // address alone has to pick one. The second gets 2.5 as its value so that an answer from the
    // wrong device would show.
    const int second = m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000002));
    m_sim->updateDevice(second, [](SimulatedDevice &d) { d.values[0] = 2.5f; });
    // The top two bits of the first address byte are flags, not address.
    QByteArray address = SimFrame::longAddress(0xE50A, 0x000002);
    // Leaves 25 hex of the A5 that longAddress() builds for this type. The expected reply is made
    // from the same changed address, so the device must both recognise it and echo the bits as
    // they came.
    address[0] = char(quint8(address[0]) & 0x3F);
    const QByteArray reply = exchange(SimFrame::request(5, address, 1));
    QCOMPARE(reply.toHex(), SimFrame::reply(5, address, 1, 0, 0, QByteArray::fromHex("0c40200000")).toHex());
}

void TestSimulator::ignoresBadRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QByteArray good = SimFrame::request(5, SimFrame::shortAddress(0), 0);
    QByteArray badSum = good;
    // Flips one bit of the last byte, so the frame stays whole and is wrong in its checksum alone.
    badSum[badSum.size() - 1] = char(badSum.back() ^ 1);
    QTest::newRow("bad checksum") << badSum;
    // Drops four of the five preambles; the rest of the frame is correct, so the silence must come
    // from the missing preambles.
    QTest::newRow("one preamble") << good.mid(4);
    QTest::newRow("other polling address") << SimFrame::request(5, SimFrame::shortAddress(7), 0);
    QTest::newRow("other long address") << SimFrame::request(5, SimFrame::longAddress(0xE50A, 0x999999), 0);
}

void TestSimulator::ignoresBadRequests()
{
    QFETCH(QByteArray, request);
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    // Silence is the expected result and costs the full first wait, so that wait is cut to 200 ms.
    QCOMPARE(exchange(request, 200).toHex(), QByteArray());
    // A good request right behind still gets its answer.
    QVERIFY(!exchange(SimFrame::request(5, SimFrame::shortAddress(0), 0)).isEmpty());
}

void TestSimulator::extendedCommandAndOwnHandler()
{
    // The handlers below are set for the line and reached by long address; the polling address 3
    // plays no part in these exchanges.
    m_sim->addDevice(SimulatedDevice::maker(3, 0xE50A, 0x000001));
    // A number above 255 does not fit the command byte and travels as command 31 with the number
    // in the data. The handler is registered under the full number and gets the data without those
    // two bytes, as the stored "last" shows.
    m_sim->setHandler(0x0203, [](SimulatedDevice &d, const QByteArray &data) {
        d.memory.insert(QStringLiteral("last"), data);
        return SimReply{0, data + QByteArray::fromHex("aa"), false};
    });
    const QByteArray address = SimFrame::longAddress(0xE50A, 0x000001);
    const QByteArray reply = exchange(SimFrame::request(5, address, 0x0203, QByteArray::fromHex("0102")));
    // Status, then the number echoed high byte first, then the data.
    QCOMPARE(reply.toHex(), QByteArray("ffffffffff86a50a0000011f07000002030102aa98"));
    QCOMPARE(m_sim->device(0).memory.value(QStringLiteral("last")).toHex(), QByteArray("0102"));
    // The record keeps the difference between an extended request and a plain one.
    QVERIFY(m_sim->requests().first().extended);

    // Command 31 without a number is refused with "too few data bytes".
    const QByteArray bare = SimFrame::frame(5, SimFrame::masterLong, address, 31, QByteArray());
    QCOMPARE(exchange(bare).toHex(), SimFrame::reply(5, address, 31, 5, 0).toHex());
}

// One device goes through a chain of writes, and each step relies on the state the last one left:
// the changed flag, the counter and the polling address. Moving or dropping a step changes the
// status bytes expected further down.
void TestSimulator::writesChangeState()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    const QByteArray address = SimFrame::longAddress(0xE50A, 0x000001);
    // Packed ASCII puts 4 characters in 3 bytes, so the 8-character tag takes 6 bytes and the
    // 16-character descriptor 12; with the last three bytes command 18 gets 21.
    const QByteArray tagData = SimFrame::packAscii(QStringLiteral("PT-101"), 6) +
                               SimFrame::packAscii(QStringLiteral("BOILER"), 12) +
                               QByteArray::fromHex("0f077c");
    // The write echoes its data, and its own reply already carries the changed flag in the device
    // status.
    QCOMPARE(exchange(SimFrame::request(5, address, 18, tagData)).toHex(),
             SimFrame::reply(5, address, 18, 0, SimCommands::configChanged, tagData).toHex());
    // Command 13 reads back the very layout that 18 wrote, and reading does not clear the flag.
    QCOMPARE(exchange(SimFrame::request(5, address, 13)).toHex(),
             SimFrame::reply(5, address, 13, 0, SimCommands::configChanged, tagData).toHex());
    QCOMPARE(m_sim->device(0).tag, QStringLiteral("PT-101"));
    // One write, one count. Command 38 below has to name this value.
    QCOMPARE(m_sim->device(0).configChangeCounter, quint16(1));

    // Command 38 clears the flag when the master names the right counter.
    QCOMPARE(
        exchange(SimFrame::request(5, address, 38, QByteArray::fromHex("0005"))).toHex(),
        SimFrame::reply(5, address, 38, SimCommands::counterMismatch, SimCommands::configChanged).toHex());
    // With the right counter, 1, the reply echoes it and the device status is already clear in the
    // same reply.
    QCOMPARE(exchange(SimFrame::request(5, address, 38, QByteArray::fromHex("0001"))).toHex(),
             SimFrame::reply(5, address, 38, 0, 0, QByteArray::fromHex("0001")).toHex());

    // Command 6 moves the device to another polling address.
    QCOMPARE(
        exchange(SimFrame::request(5, address, 6, QByteArray::fromHex("0501"))).toHex(),
        SimFrame::reply(5, address, 6, 0, SimCommands::configChanged, QByteArray::fromHex("0501")).toHex());
    // The old polling address must fall silent and the new one answer. The long address does not
    // depend on the polling address, so it goes on working throughout.
    QVERIFY(exchange(SimFrame::request(5, SimFrame::shortAddress(0), 0), 200).isEmpty());
    QVERIFY(!exchange(SimFrame::request(5, SimFrame::shortAddress(5), 0)).isEmpty());

    // A write-protected device refuses writes and keeps its state.
    m_sim->updateDevice(0, [](SimulatedDevice &d) { d.writeProtect = 1; });
    // The flag is still up from command 6, so the refusal carries both the code and the changed
    // status.
    QCOMPARE(
        exchange(SimFrame::request(5, address, 19, QByteArray::fromHex("000102"))).toHex(),
        SimFrame::reply(5, address, 19, SimCommands::writeProtected, SimCommands::configChanged).toHex());
    // The refused write named 000102, and the value must still be its initial zero.
    QCOMPARE(m_sim->device(0).finalAssembly, 0u);
}

void TestSimulator::pollingAddressByRevision_data()
{
    QTest::addColumn<bool>("hart5");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("code"); // response code; 0 takes the address and echoes the data
    QTest::newRow("HART 5, address alone") << true << QByteArray::fromHex("05") << 0;
    // The same two bytes that a HART 7 device takes are refused here with code 5, as the older
    // device wants exactly one.
    QTest::newRow("HART 5, with a loop mode") << true << QByteArray::fromHex("0501") << 5;
    QTest::newRow("HART 5, nothing") << true << QByteArray() << 5;
    QTest::newRow("HART 7, with a loop mode") << false << QByteArray::fromHex("0500") << 0;
    // A HART 7 device accepts the short form as well and then leaves its loop current mode alone.
    QTest::newRow("HART 7, address alone") << false << QByteArray::fromHex("05") << 0;
    QTest::newRow("HART 7, nothing") << false << QByteArray() << 5;
}

// Command 6 carries the loop current mode from revision 6 on; an older device counts the bytes.
void TestSimulator::pollingAddressByRevision()
{
    QFETCH(bool, hart5);
    QFETCH(QByteArray, data);
    QFETCH(int, code);
    m_sim->addDevice(hart5 ? SimulatedDevice::hart5(0, 0x26, 0x05, 0x010203)
                           : SimulatedDevice::other(0, 0x26, 0x2605, 0x010203));
    // Both kinds of device are made to share this address: the HART 5 one joins 0x26 and 0x05 into
    // 0x2605, the other is given 0x2605 as its type.
    const QByteArray address = SimFrame::longAddress(0x2605, 0x010203);
    const QByteArray reply = exchange(SimFrame::request(5, address, 6, data));
    // A refusal has no data and no changed flag, and the device must still be at polling address
    // 0.
    if (code != 0) {
        QCOMPARE(reply.toHex(), SimFrame::reply(5, address, 6, quint8(code), 0).toHex());
        QCOMPARE(m_sim->device(0).pollingAddress, 0);
        return;
    }
    QCOMPARE(reply.toHex(), SimFrame::reply(5, address, 6, 0, SimCommands::configChanged, data).toHex());
    // The accepted rows all begin with 05, so one expected address serves them.
    QCOMPARE(m_sim->device(0).pollingAddress, 5);
    // The mode byte is taken where it came; the device starts with the loop current on.
    QCOMPARE(m_sim->device(0).loopCurrentMode, data.size() > 1 ? quint8(data[1]) : quint8(1));
}

void TestSimulator::unknownCommandNotImplemented()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    const QByteArray address = SimFrame::longAddress(0xE50A, 0x000001);
    // Code 64 means the command is not implemented; it comes with no data.
    QCOMPARE(exchange(SimFrame::request(5, address, 200)).toHex(),
             SimFrame::reply(5, address, 200, 64, 0).toHex());

    // A HART 5 device knows nothing of the long tag, but answers what HART 5 has.
    m_sim->addDevice(SimulatedDevice::hart5(1, 0x26, 0x05, 0x010203));
    const QByteArray old = SimFrame::longAddress(0x2605, 0x010203);
    // The same code 64 is the answer to a command that exists in HART 7 but not in this device's
    // revision.
    QCOMPARE(exchange(SimFrame::request(5, old, 20)).toHex(), SimFrame::reply(5, old, 20, 64, 0).toHex());
    // The final assembly number of a fresh device is zero, hence three zero bytes.
    QCOMPARE(exchange(SimFrame::request(5, old, 16)).toHex(),
             SimFrame::reply(5, old, 16, 0, 0, QByteArray(3, '\0')).toHex());
}

// A benchmark turns the records off: the device still answers as it would, and nothing is kept.
void TestSimulator::answersWithoutRecords()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    const QByteArray address = SimFrame::longAddress(0xE50A, 0x000001);
    const QByteArray recorded = exchange(SimFrame::request(5, address, 13));
    // The simulator's own note of the reply may come later than the bytes on the line, so the test
    // waits for it before reading the counts.
    QVERIFY(m_sim->waitForReplies(1, 1000));
    QCOMPARE(m_sim->requestCount(), 1);
    // The reply counts waited for below start here: 1 for the next exchange, then 2 and 3. They
    // are reached while no request is recorded, so replies are counted apart from the records.
    m_sim->clearRequests();
    m_sim->setRecordRequests(false);
    m_sim->setRecordLateReplies(true);
    QCOMPARE(exchange(SimFrame::request(5, address, 13)).toHex(), recorded.toHex());
    QVERIFY(m_sim->waitForReplies(1, 1000));
    QCOMPARE(m_sim->requestCount(), 0);
    QVERIFY(m_sim->requests().isEmpty());

    // Records turned on while a request is served begin with the next request.
    HartSimulator *sim = m_sim.get();
    m_sim->setRequestHook([sim](const SimRequest &) { sim->setRecordRequests(true); });
    // This request turns the records on from within its own hook and must itself stay out of them,
    // so the count is still 0 after it and 1 after the next.
    QCOMPARE(exchange(SimFrame::request(5, address, 13)).toHex(), recorded.toHex());
    QVERIFY(m_sim->waitForReplies(2, 1000));
    QCOMPARE(m_sim->requestCount(), 0);
    QCOMPARE(exchange(SimFrame::request(5, address, 13)).toHex(), recorded.toHex());
    QVERIFY(m_sim->waitForReplies(3, 1000));
    QCOMPARE(m_sim->requestCount(), 1);
    QVERIFY(m_sim->requests().constFirst().answered);

    // Turned off and cleared while a request is served, the records stay empty.
    m_sim->setRequestHook([sim](const SimRequest &) {
        sim->setRecordRequests(false);
        sim->clearRequests();
    });
    QCOMPARE(exchange(SimFrame::request(5, address, 13)).toHex(), recorded.toHex());
    // The clear inside the hook started the reply count again, so this exchange is number 1.
    QVERIFY(m_sim->waitForReplies(1, 1000));
    QCOMPARE(m_sim->requestCount(), 0);
}

namespace {

// Two models that both have a command 130, each with its own layout and state: a counter of its
// own, and a block that the write (131) of the first model keeps.
void setUpFirstModel(SimulatedDevice &d)
{
    d.handlers.insert(130, [](SimulatedDevice &device, const QByteArray &) {
        // The counter is kept as decimal text in the device's memory. A name not there yet gives
        // an empty array, which reads as 0, so the first read stores 1.
        const int reads = device.memory.value(QStringLiteral("reads")).toInt() + 1;
        device.memory.insert(QStringLiteral("reads"), QByteArray::number(reads));
        // The leading a1 tells this model's answer from the b2b2b2 of the other, and the block
        // behind it shows what 131 stored last.
        return SimReply::ok(QByteArray::fromHex("a1") + device.memory.value(QStringLiteral("block")));
    });
    d.handlers.insert(131, [](SimulatedDevice &device, const QByteArray &data) {
        device.memory.insert(QStringLiteral("block"), data);
        return SimReply::ok(data);
    });
    // Gives 130 something to return before the first 131.
    d.memory.insert(QStringLiteral("block"), QByteArray::fromHex("0000"));
}

void setUpSecondModel(SimulatedDevice &d)
{
    d.handlers.insert(130, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::ok(QByteArray::fromHex("b2b2b2"));
    });
    // Takes away a command the simulator would otherwise answer by itself, so it gets code 64 like
    // an unknown one.
    d.lackingCommands.insert(13);
}

} // namespace

void TestSimulator::twoModelsOnOneLine()
{
    // The list of models is shared by the whole test program, so the two test types are added,
    // used and removed again before the first check that could leave the function early.
    SimModels::add({0xE0F1, QStringLiteral("First"), setUpFirstModel});
    SimModels::add({0xE0F2, QStringLiteral("Second"), setUpSecondModel});
    // A made device carries its handlers with it, so it goes on working after its model has left
    // the list.
    const SimulatedDevice first = SimModels::make(0xE0F1, 1, 0x000011);
    const SimulatedDevice second = SimModels::make(0xE0F2, 2, 0x000022);
    SimModels::removeAdded();
    QVERIFY(!SimModels::find(0xE0F1));
    m_sim->addDevice(first);
    m_sim->addDevice(second);
    const QByteArray a = first.longAddress();
    const QByteArray b = second.longAddress();
    QCOMPARE(first.manufacturer, SimulatedDevice::makerCode);

    // The commands go out in an order that would show mixed state: the first model writes its
    // block and reads it, then the second is asked the same number 130.
    QCOMPARE(exchange(SimFrame::request(5, a, 131, QByteArray::fromHex("cafe"))).toHex(),
             SimFrame::reply(5, a, 131, 0, 0, QByteArray::fromHex("cafe")).toHex());
    QCOMPARE(exchange(SimFrame::request(5, a, 130)).toHex(),
             SimFrame::reply(5, a, 130, 0, 0, QByteArray::fromHex("a1cafe")).toHex());
    QCOMPARE(exchange(SimFrame::request(5, b, 130)).toHex(),
             SimFrame::reply(5, b, 130, 0, 0, QByteArray::fromHex("b2b2b2")).toHex());
    // The second model lacks command 13 and has no 131; the first answers 13 as every device does.
    QCOMPARE(exchange(SimFrame::request(5, b, 13)).toHex(), SimFrame::reply(5, b, 13, 64, 0).toHex());
    QCOMPARE(exchange(SimFrame::request(5, b, 131)).toHex(), SimFrame::reply(5, b, 131, 64, 0).toHex());
    // Skips 5 preambles, the delimiter, 5 address bytes, the command and the count, 13 bytes in
    // all, to look at the two status bytes.
    QCOMPARE(exchange(SimFrame::request(5, a, 13)).mid(13, 2).toHex(), QByteArray("0000"));

    // Each model's state is its own and the test reads it afterwards.
    QCOMPARE(m_sim->device(0).memory.value(QStringLiteral("reads")).toInt(), 1);
    QCOMPARE(m_sim->device(0).memory.value(QStringLiteral("block")).toHex(), QByteArray("cafe"));
    QVERIFY(m_sim->device(1).memory.isEmpty());
}

void TestSimulator::handlerPrecedence_data()
{
    // The four flags say where command 16 is overridden. Each row adds a stronger source on top of
    // the weaker ones, so the expected byte names the winner.
    QTest::addColumn<bool>("lacking");
    QTest::addColumn<bool>("own");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<bool>("line");
    QTest::addColumn<QByteArray>("reply"); // response code, then data
    QTest::newRow("built-in") << false << false << false << false << QByteArray::fromHex("00200000");
    QTest::newRow("line") << false << false << false << true << QByteArray::fromHex("00cc");
    QTest::newRow("type over line") << false << false << true << true << QByteArray::fromHex("00bb");
    QTest::newRow("own over type") << false << true << true << true << QByteArray::fromHex("00aa");
    // 40 hex is code 64: a command the device lacks stays unimplemented even with three handlers
    // set for it.
    QTest::newRow("lacking over all") << true << true << true << true << QByteArray::fromHex("40");
}

void TestSimulator::handlerPrecedence()
{
    QFETCH(bool, lacking);
    QFETCH(bool, own);
    QFETCH(bool, typed);
    QFETCH(bool, line);
    QFETCH(QByteArray, reply);
    // Makes a handler that answers with fixed bytes. It keeps just the pointer to the text, which
    // holds because the callers pass string literals, and those live as long as the program.
    const auto answer = [](const char *hex) {
        return
            [hex](SimulatedDevice &, const QByteArray &) { return SimReply::ok(QByteArray::fromHex(hex)); };
    };
    SimulatedDevice d = SimulatedDevice::maker(0, 0xE50A, 0x000001);
    // Put into the device before it is added, unlike the handlers, which are set through the
    // simulator by index, by type or for the whole line.
    if (lacking)
        d.lackingCommands.insert(16);
    m_sim->addDevice(d);
    // A device of another type on the line keeps the built-in answer whatever its neighbour has.
    const int neighbour = m_sim->addDevice(SimulatedDevice::maker(1, 0xE50B, 0x000002));
    if (own)
        m_sim->setDeviceHandler(0, 16, answer("aa"));
    if (typed)
        m_sim->setTypeHandler(0xE50A, 16, answer("bb"));
    if (line)
        m_sim->setHandler(16, answer("cc"));
    // Gives the built-in answer a value of its own, 20 00 00, so it differs from the neighbour's
    // zeros and from the handlers' single bytes.
    m_sim->updateDevice(0, [](SimulatedDevice &device) { device.finalAssembly = 0x200000; });

    const QByteArray address = d.longAddress();
    const QByteArray got = exchange(SimFrame::request(5, address, 16));
    QCOMPARE(got.toHex(), SimFrame::reply(5, address, 16, quint8(reply[0]), 0, reply.mid(1)).toHex());
    const QByteArray other = m_sim->device(neighbour).longAddress();
    // The neighbour has another type and index, so the line handler is the one setting that may
    // reach it. In the rows with "line" it answers cc, otherwise its own three zeros.
    QCOMPARE(
        exchange(SimFrame::request(5, other, 16)).toHex(),
        SimFrame::reply(5, other, 16, 0, 0, line ? QByteArray::fromHex("cc") : QByteArray(3, '\0')).toHex());
}

void TestSimulator::deviceVariables_data()
{
    QTest::addColumn<QByteArray>("codes");
    QTest::addColumn<QByteArray>("varSlots"); // 8 bytes a slot: code, class, unit, value, status
    // Variable 0: class 41 hex, unit 0c, the value 1.5 as 3fc00000, status c0. Code f6 in the next
    // row gives the same slot under another code.
    const QByteArray pv = QByteArray::fromHex("00410c3fc00000c0");
    QTest::newRow("variable 0") << QByteArray::fromHex("00") << pv;
    QTest::newRow("PV by its code") << QByteArray::fromHex("f6") << QByteArray::fromHex("f6410c3fc00000c0");
    // Values set by the test come back as floats: 12.0 is 41400000 and 50.0 is 42480000. The slots
    // follow the order of the codes asked for, f5 before f4.
    QTest::newRow("loop current and percent")
        << QByteArray::fromHex("f5f4") << QByteArray::fromHex("f5542741400000c0f4513942480000c0");
    QTest::newRow("a model's own variable")
        << QByteArray::fromHex("0700") << QByteArray::fromHex("07402041a8000080") + pv;
    // Code 00 is known and 08 is not. One unknown code refuses the whole request, so no slot is
    // expected; the empty cell stands for that refusal.
    QTest::newRow("undeclared code") << QByteArray::fromHex("0008") << QByteArray();
}

void TestSimulator::deviceVariables()
{
    QFETCH(QByteArray, codes);
    QFETCH(QByteArray, varSlots);
    SimulatedDevice d = SimulatedDevice::maker(0, 0xE50A, 0x000001);
    d.loopCurrent = 12.0f;
    d.percentOfRange = 50.0f;
    // Class 64, unit 32, value 21.0 and status 80 hex appear in the expected slot as 40 20
    // 41a80000 80.
    d.variables.insert(7, SimVariable{64, 32, 21.0f, 0x80});
    m_sim->addDevice(d);
    const QByteArray address = d.longAddress();
    const QByteArray got = exchange(SimFrame::request(5, address, 9, codes));
    // The slots sit between one zero byte in front and four zero bytes behind. Two codes thus give
    // 1 + 16 + 4 = 21 bytes of data.
    const QByteArray expected =
        varSlots.isEmpty()
            ? SimFrame::reply(5, address, 9, SimCommands::invalidSelection, 0)
            : SimFrame::reply(5, address, 9, 0, 0, QByteArray(1, '\0') + varSlots + QByteArray(4, '\0'));
    QCOMPARE(got.toHex(), expected.toHex());
}

void TestSimulator::failureModes_data()
{
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray a = SimFrame::shortAddress(1);
    const QByteArray pv = QByteArray::fromHex("0c3fc00000");
    const QByteArray good = SimFrame::reply(5, a, 1, 0, 0, pv);
    // One object is changed from row to row; streaming it into a row stores a copy, so later
    // changes do not reach earlier rows.
    Failure f;

    f.mode = FailureMode::Silence;
    QTest::newRow("silence") << f << QByteArray();
    f.mode = FailureMode::BadChecksum;
    QByteArray badSum = good;
    // The test expects this exact damage, the checksum XORed with 5A, and everything in front of
    // it untouched.
    badSum[badSum.size() - 1] = char(badSum.back() ^ 0x5A);
    QTest::newRow("bad checksum") << f << badSum;
    f.mode = FailureMode::WrongAddress;
    // The request goes to address 1 and the reply names 2, with a checksum right for that frame,
    // so a master can notice it by the address alone.
    QTest::newRow("wrong address") << f << SimFrame::reply(5, SimFrame::shortAddress(2), 1, 0, 0, pv);
    f.mode = FailureMode::Noise;
    // The noise comes in front of a whole and correct reply; it does not replace it.
    QTest::newRow("noise") << f << f.noise + good;
    QTest::newRow("busy") << Failure::code(32) << SimFrame::reply(5, a, 1, 32, 0);
    QTest::newRow("delayed response") << Failure::code(33) << SimFrame::reply(5, a, 1, 33, 0);
    QTest::newRow("not supported") << Failure::code(64) << SimFrame::reply(5, a, 1, 64, 0);
    // Code 8 is a warning and keeps the data behind the status, while 32, 33 and 64 in the rows
    // around it come without any.
    QTest::newRow("warning keeps data") << Failure::code(8) << SimFrame::reply(5, a, 1, 8, 0, pv);
    // The top bit is set in 82 hex, which marks a communication error instead of a response code;
    // there is no data here either.
    QTest::newRow("communication error") << Failure::code(0x82) << SimFrame::reply(5, a, 1, 0x82, 0);
    // The failure is bound to command 2, while the test sends command 1, so the plain reply is
    // expected.
    QTest::newRow("other command untouched") << Failure::code(32, 2) << good;
}

void TestSimulator::failureModes()
{
    QFETCH(Failure, failure);
    QFETCH(QByteArray, expected);
    m_sim->addDevice(SimulatedDevice::maker(1, 0xE50A, 0x000001));
    m_sim->setFailure(failure);
    QCOMPARE(exchange(SimFrame::request(5, SimFrame::shortAddress(1), 1), 200).toHex(), expected.toHex());
}

void TestSimulator::failureCountUsesUp()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    Failure f;
    f.mode = FailureMode::Silence;
    // The failure serves one request and is then spent: the first request gets silence and the
    // second, the same bytes, an answer.
    f.count = 1;
    m_sim->setFailure(f);
    QVERIFY(exchange(SimFrame::request(5, SimFrame::shortAddress(0), 0), 200).isEmpty());
    QVERIFY(!exchange(SimFrame::request(5, SimFrame::shortAddress(0), 0)).isEmpty());
}

void TestSimulator::lineSpeedPacesReply()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    m_sim->setFailure(FailureMode::LineSpeed);
    // Command 1 in a short frame: 5 preambles + 4 header + 2 status + 5 data + checksum = 17 bytes,
    // the last one there 17 character times (156 ms) after the request.
    const qint64 span = replySpan(SimFrame::request(5, SimFrame::shortAddress(0), 1), 17);
    // At 1200 baud a character of 11 bits takes 9.17 ms, so 17 of them take 155.8 ms; elapsed()
    // gives whole milliseconds, hence 155.
    QVERIFY2(span >= 155, qPrintable(QString::number(span)));
}

void TestSimulator::splitReplyPauses()
{
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    // The pause of 80 ms falls inside the reply. It is longer than the 40 ms quiet spell of
    // exchange(), which would return the first piece alone, so replySpan() is used.
    m_sim->setFailure(Failure::split({6}, 80));
    const qint64 span = replySpan(SimFrame::request(5, SimFrame::shortAddress(0), 1), 17);
    QVERIFY2(span >= 79, qPrintable(QString::number(span)));
    QVERIFY(m_sim->waitForReplies(1, 1000));
}

void TestSimulator::pacedBurstsKeepLineTime_data()
{
    QTest::addColumn<int>("burstBytes");
    QTest::addColumn<int>("pauseMs");
    // The rows cover both ways a chunk can end: small bursts fill up before the pause is over,
    // while 64 bytes need about 587 ms on the line and the 100 ms pause comes first.
    QTest::newRow("4 bytes, 100 ms") << 4 << 100;
    QTest::newRow("6 bytes, 100 ms") << 6 << 100;
    QTest::newRow("16 bytes, 40 ms") << 16 << 40;
    QTest::newRow("64 bytes, 100 ms") << 64 << 100;
    QTest::newRow("1 byte, 255 ms") << 1 << 255;
}

// An adapter on a 1200-baud line hands the bytes over in chunks: its pauses are time in which
// the next bytes were crossing the line, so a long reply still ends within its line time and
// one pause.
void TestSimulator::pacedBurstsKeepLineTime()
{
    QFETCH(int, burstBytes);
    QFETCH(int, pauseMs);
    m_sim->addDevice(SimulatedDevice::maker(0, 0xE50A, 0x000001));
    // Makes a long reply, so that many chunks are needed. Its count byte is 172, the 170 bytes of
    // data and 2 of status.
    m_sim->setHandler(128, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::ok(QByteArray(170, '\x5A'));
    });
    // Two failures act together here: setFailure() puts the line speed in place and addFailure()
    // adds the chunking to it.
    m_sim->setFailure(FailureMode::LineSpeed);
    m_sim->addFailure(Failure::bursts(pauseMs, burstBytes));
    // 5 preambles + 4 header + 2 status + 170 data + checksum.
    const int bytes = 182;
    // 182 characters of 11 bits at 1200 baud take 1668 ms.
    const double lineMs = bytes * 11 * 1000.0 / 1200;
    QElapsedTimer timer;
    const QByteArray request = SimFrame::request(5, SimFrame::shortAddress(0), 128);
    QCOMPARE(::write(m_fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
    // Started after the write, unlike in replySpan(), so the time spent writing is not in the
    // figures.
    timer.start();
    QList<QPair<qint64, int>> chunks; // when, how many bytes
    int got = 0;
    while (got < bytes) {
        pollfd p{m_fd, POLLIN, 0};
        QVERIFY(::poll(&p, 1, 3000) > 0);
        char buf[512];
        const ssize_t n = ::read(m_fd, buf, sizeof buf);
        if (n > 0) {
            chunks.append({timer.elapsed(), int(n)});
            got += int(n);
        }
    }
    // The time of the last chunk stands for the whole reply. With pauses of 100 ms it must lie
    // between 1658 and 1828 ms; pauses simply added to the line time would go far past the upper
    // bound.
    const qint64 span = chunks.last().first;
    QVERIFY2(span >= lineMs - 10, qPrintable(QString::number(span)));
    QVERIFY2(span <= lineMs + pauseMs + 60, qPrintable(QString::number(span)));
    // The first chunk waits for its bytes, or for a pause after its first byte.
    QVERIFY2(chunks.first().first >= qMin(burstBytes * 9, pauseMs + 9) - 2,
             qPrintable(QString::number(chunks.first().first)));
    QCOMPARE(got, bytes);
    // The adapter did hold bytes back: pauses of about its own between the chunks.
    int pauses = 0;
    // Gaps are measured between reads, so one up to 10 ms short of the pause still counts. Three
    // are enough to show chunking; bytes passed on one by one at line speed would leave gaps of
    // about 9 ms.
    for (int i = 1; i < chunks.size(); ++i)
        if (chunks.at(i).first - chunks.at(i - 1).first >= pauseMs - 10)
            ++pauses;
    QVERIFY2(pauses >= 3, qPrintable(QString::number(pauses)));
}

// Works over exchange() with a 300 ms first wait and skips the preambles, however many there are.
// Silence, a cut frame or another delimiter gives an Answer that was not heard.
TestSimulator::Answer TestSimulator::ask(int command, const QByteArray &data)
{
    const QByteArray bytes = exchange(SimFrame::request(5, SimFrame::shortAddress(0), command, data), 300);
    Answer answer;
    int at = 0;
    while (at < bytes.size() && quint8(bytes[at]) == SimFrame::preamble)
        ++at;
    // Delimiter, one address byte, command, byte count, response code, device status.
    if (bytes.size() < at + 7 || quint8(bytes[at]) != SimFrame::slaveShort)
        return answer;
    const int count = quint8(bytes[at + 3]);
    answer.heard = true;
    answer.code = quint8(bytes[at + 4]);
    // The count includes the two status bytes, so they are taken off: a count of 7 leaves 5 bytes
    // of data, and the checksum stays out.
    answer.data = bytes.mid(at + 6, count - 2);
    return answer;
}

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// The four bytes of a float as they stand in a frame, high byte first, so that the tables below
// can show values as numbers.
QByteArray f(float value)
{
    return SimFrame::floatBytes(value);
}

} // namespace

// The simulated models do what their devices do, and every model can be made to fail by name.
void TestSimulator::deviceAnswers_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<Failure>("failure");
    // The steps run in order on one device, so a later step can check what an earlier one left
    // behind.
    QTest::addColumn<SimSteps>("steps");
    // Names an entry of the device's memory to compare after the last step; an empty name skips
    // that check.
    QTest::addColumn<QString>("memoryName");
    QTest::addColumn<QByteArray>("memoryValue");
    const Failure none;
    const quint16 plain = 0xE50A, a1 = 0xEB1C, a2 = 0xEB09, b2 = 0xEB02, k = 0xEB04, c = 0xEB0F,
                  zildA = 0xEB06, zildB = 0xEB0E;

    // Command 82 takes its point in the unit it names.
    QTest::newRow("82 in МПа kept in кПа")
        << a1 << none
        << SimSteps{{82, hex("0001ed") + f(0.005f), 0, {}}, {80, hex("00"), 0, hex("000c") + f(5.0f)}}
        << QString() << QByteArray();
    // The refused point must not be stored, which is why 80 is asked afterwards and still has to
    // give 0.0. In the row above, 0.005 МПа is read back as 5.0 кПа, unit 0c.
    QTest::newRow("82 in inH2O refused")
        << a1 << none
        << SimSteps{{82, hex("000101") + f(1.0f), 12, {}}, {80, hex("00"), 0, hex("000c") + f(0.0f)}}
        << QString() << QByteArray();
    // The first byte, 01, picks the flow. Its own unit is 39 hex, so the pressure unit 0c gets
    // code 12 and the same value in unit 39 is accepted.
    QTest::newRow("82 of the flow in its own unit")
        << c << none << SimSteps{{82, hex("01010c") + f(5.0f), 12, {}}, {82, hex("010139") + f(5.0f), 0, {}}}
        << QString() << QByteArray();
    // Command 162 with 01 in front switches the protection on, and 82 then gets code 7.
    QTest::newRow("82 refused while protected")
        << a2 << none << SimSteps{{162, hex("011234"), 0, {}}, {82, hex("00010c") + f(5.0f), 7, {}}}
        << QString() << QByteArray();

    // ОСТРА-В: what PV reports follows the quantity chosen by 51.
    QTest::newRow("ОСТРА-В PV is the flow") << c << none
                                            << SimSteps{{1, {}, 0, hex("0c")},
                                                        {51, hex("01030401"), 0, hex("01030401")},
                                                        {1, {}, 0, hex("39") + f(42.5f)},
                                                        {15, {}, 0, hex("000039")},
                                                        {44, hex("11"), 0, hex("11")},
                                                        {3, {}, 0, f(4.0f) + hex("11") + f(42.5f)},
                                                        {51, hex("00030401"), 0, {}},
                                                        {1, {}, 0, hex("0c") + f(1.5f)}}
                                            << QString() << QByteArray();
    // The first byte of 51 chooses the quantity: 01 is the flow and 00 the pressure in the row
    // above. 03 is refused with code 2, and PV goes on reporting in unit 0c.
    QTest::newRow("ОСТРА-В PV never a temperature")
        << c << none << SimSteps{{51, hex("03000000"), 2, {}}, {1, {}, 0, hex("0c")}} << QString()
        << QByteArray();

    // The write-protected pressure transmitters refuse these with code 7 and take them again after.
    const QList<QPair<int, QByteArray>> guarded{
        {124, hex("000102")}, {136, hex("1234")}, {177, hex("1234")}, {179, hex("01")}};
    // Four types by four commands give 16 rows; the type and the number in each name tell them
    // apart.
    for (quint16 type : {a2, b2, k, c}) {
        for (const auto &command : guarded) {
            // The third step lifts the protection with 00 in front, so the same bytes can be sent
            // again. Command 136 then answers 33, a delayed response, and the other three 0.
            QTest::addRow("0x%04X protected refuses %d", type, command.first)
                << type << none
                << SimSteps{{162, hex("011234"), 0, {}},
                            {command.first, command.second, 7, {}},
                            {162, hex("001234"), 0, {}},
                            {command.first, command.second, command.first == 136 ? 33 : 0, {}}}
                << QString() << QByteArray();
        }
    }

    // ЗИЛД: factory save and restore work on index 1 right after index 0, never on the first.
    QTest::newRow("ЗИЛД А-H save on the second request")
        << zildA << none
        << SimSteps{{137, hex("01"), 9, {}},
                    {137, hex("00"), 0, hex("00")},
                    {137, hex("01"), 0, hex("01")},
                    {137, hex("01"), 9, {}}}
        << QStringLiteral("t1.factorySaves") << QByteArray("1");
    // Index 0 only opens the sequence, so no save may be counted yet. The missing memory entry
    // reads as an empty array, which equals the expected value.
    QTest::newRow("ЗИЛД А-H first save request alone") << zildA << none << SimSteps{{137, hex("00"), 0, {}}}
                                                       << QStringLiteral("t1.factorySaves") << QByteArray();
    // On this device restoring is command 136 with the same two indexes, and the finished pair is
    // counted once.
    QTest::newRow("ЗИЛД Б-H restore on the second request")
        << zildB << none << SimSteps{{136, hex("00"), 0, {}}, {136, hex("01"), 0, {}}}
        << QStringLiteral("t1.factoryRestores") << QByteArray("1");
    // The opening 137 belongs to the save and must not open the restore: 136 with index 1 gets
    // code 9 and no restore is counted.
    QTest::newRow("ЗИЛД Б-H restore after a save start")
        << zildB << none << SimSteps{{137, hex("00"), 0, {}}, {136, hex("01"), 9, {}}}
        << QStringLiteral("t1.factoryRestores") << QByteArray();

    // Faults by name.
    QTest::newRow("every write refused") << plain << Failure::refuseWrites(7)
                                         << SimSteps{{34, f(2.0f), 7, {}},
                                                     {15, {}, 0, {}},
                                                     {18, QByteArray(21, '\0'), 7, {}},
                                                     {38, {}, 0, {}},
                                                     {1, {}, 0, hex("0c")}}
                                         << QString() << QByteArray();
    // The reads between the refused writes still answer with the initial values, 0201 and 02, and
    // the pending entry stays empty, so the refusal comes before the model's handler could change
    // anything.
    QTest::newRow("every write refused, a model's too") << a2 << Failure::refuseWrites(16)
                                                        << SimSteps{{133, hex("0102"), 16, {}},
                                                                    {132, {}, 0, hex("0201")},
                                                                    {123, hex("1234"), 16, {}},
                                                                    {179, hex("01"), 16, {}},
                                                                    {178, {}, 0, hex("02")}}
                                                        << QStringLiteral("a2.pending") << QByteArray();
    // The lost request must not have taken effect: 132 still reads 0201 after the silence, and
    // 0102 only after 133 is sent again.
    QTest::newRow("silent once") << a2 << Failure::silentOnce(133)
                                 << SimSteps{{133, hex("0102"), -1, {}},
                                             {132, {}, 0, hex("0201")},
                                             {133, hex("0102"), 0, {}},
                                             {132, {}, 0, hex("0102")}}
                                 << QString() << QByteArray();
    // A master repeats a delayed command until it gets a final code. Here the repeat is put off as
    // well, and the factory entry must still be empty after it.
    QTest::newRow("33 again to the repeated 123")
        << a2 << Failure::delayedAgain(123)
        << SimSteps{{123, hex("1234"), 33, {}}, {123, hex("1234"), 33, {}}} << QStringLiteral("a2.factory")
        << QByteArray();
    // The same bytes go out four times, and the delay ends with the fourth.
    QTest::newRow("33 again to the repeated 136") << b2 << Failure::delayedAgain(136)
                                                  << SimSteps{{136, hex("1234"), 33, {}},
                                                              {136, hex("1234"), 33, {}},
                                                              {136, hex("1234"), 33, {}},
                                                              {136, hex("1234"), 0, {}}}
                                                  << QString() << QByteArray();
}

void TestSimulator::deviceAnswers()
{
    QFETCH(quint16, type);
    QFETCH(Failure, failure);
    QFETCH(SimSteps, steps);
    QFETCH(QString, memoryName);
    QFETCH(QByteArray, memoryValue);
    // Polling address 0 is the one that ask() writes to.
    m_sim->addDevice(SimModels::make(type, 0, 0x000101));
    m_sim->setFailure(failure);
    for (int i = 0; i < steps.size(); ++i) {
        const SimStep &step = steps.at(i);
        const Answer answer = ask(step.command, step.data);
        // All the steps of a row share the same checks, so the message has to name the step,
        // counted from 0, and its command.
        const QString where = QStringLiteral("step %1, command %2").arg(i).arg(step.command);
        // The sign of the expected code says whether a reply is due, so an answer where silence
        // was wanted fails as much as a missing one.
        QVERIFY2(answer.heard == (step.code >= 0), qPrintable(where));
        QVERIFY2(answer.code == step.code || !answer.heard,
                 qPrintable(where + QStringLiteral(": code %1").arg(answer.code)));
        QVERIFY2(answer.data.startsWith(step.reply),
                 qPrintable(where + QStringLiteral(": ") + QString::fromLatin1(answer.data.toHex())));
    }
    if (!memoryName.isEmpty())
        QCOMPARE(m_sim->device(0).memory.value(memoryName), memoryValue);
}

// ОСТРА-А1 keeps its range, limits, damping, unit and reed lock in the PAR block: what the block
// holds is what 3, 14, 15 and 192 report, and what 34, 35, 44 and 193 write lands in the block.
void TestSimulator::ostraA1ParBlockIsWhatItReports()
{
    m_sim->addDevice(SimModels::make(0xEB1C, 0, 0x000101));
    // A copy of the block. The edits below reach the device only when command 126 writes them.
    QByteArray par = m_sim->device(0).memory.value(QStringLiteral("a1.par"));
    SimOstraA1::setBlockFloat(par, 9, -5.0f); // lower range
    SimOstraA1::setBlockFloat(par, 13, 0.4f); // upper range
    SimOstraA1::setBlockFloat(par, 41, 2.5f); // damping
    // The number comes out of command 14 high byte first, as 00 00 22, so this byte of the block
    // is its lowest.
    par[47] = char(0x22);                     // sensor serial 0x000022
    par[50] = char(2);                        // МПа
    par[51] = char(1);                        // reed lock on
    // The checksum covers bytes 0 to 51 and is stored at 52, so it has to be worked out after the
    // edits above.
    par[52] = char(SimOstraA1::inverseSum(par, 0, 52));
    // A leading 00 and then the 53 bytes from 0 to 52, the checksum being the last of them.
    QCOMPARE(ask(126, hex("00") + par.left(53)).code, 0);
    // The first four bytes of command 3 are the loop current, so the unit of PV is the byte at 4.
    // The 2 written at block byte 50 comes out as ed.
    QCOMPARE(ask(3).data.mid(4, 1).toHex(), QByteArray("ed"));
    // The reply gives the upper limit before the lower one, the other way round from the block,
    // and the damping after them.
    QCOMPARE(ask(15).data.toHex(), (hex("0000ed") + f(0.4f) + f(-5.0f) + f(2.5f)).toHex() + "00fa00");
    QCOMPARE(ask(14).data.left(4).toHex(), QByteArray("000022ed"));
    QCOMPARE(ask(192).data.toHex(), QByteArray("01"));

    // Writes go into the block, its checksum renewed; 44 keeps the same pressures in another unit.
    QCOMPARE(ask(34, f(1.0f)).code, 0);
    QCOMPARE(ask(193, hex("00")).code, 0);
    QCOMPARE(ask(44, hex("0c")).code, 0);
    // The refused unit must leave the block alone; byte 50 is checked below to be 1, the number
    // for 0c.
    QCOMPARE(ask(44, hex("01")).code, int(SimCommands::invalidSelection));
    // The limits come in МПа while the block is now in кПа. They must be converted on the way in,
    // so 0.2 is stored as 200.0, and the unit chosen by 44 stays.
    QCOMPARE(ask(35, hex("ed") + f(0.2f) + f(0.0f)).code, 0);
    // Fetched again, because the earlier copy does not follow the device.
    par = m_sim->device(0).memory.value(QStringLiteral("a1.par"));
    QCOMPARE(SimOstraA1::blockFloat(par, 41), 1.0f);
    QCOMPARE(int(par[50]), 1);
    QCOMPARE(int(par[51]), 0);
    QCOMPARE(SimOstraA1::blockFloat(par, 13), 200.0f);
    QCOMPARE(SimOstraA1::blockFloat(par, 9), 0.0f);
    // Recomputed over the block as it now stands, so a write that left the old checksum behind
    // would fail here.
    QCOMPARE(quint8(par[52]), SimOstraA1::inverseSum(par, 0, 52));
    // Read once more over the line, to show that the report follows the block: the unit is at byte
    // 2 and the upper limit starts at byte 3.
    const Answer range = ask(15);
    QCOMPARE(range.data.mid(2, 1).toHex(), QByteArray("0c"));
    QCOMPARE(SimFrame::toFloat(range.data, 3), 200.0f);
}

// Runs the tests with a core application and no GUI, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestSimulator)
#include "tst_simulator.moc"
