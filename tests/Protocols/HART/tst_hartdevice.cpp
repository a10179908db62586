/*
 * Exercises HartDevice through its public calls, with no instrument attached: replies are built by
 * hand and either handed to the device directly or framed and decoded through its protocol object.
 * The tests follow a device from its state before any reply, through decoding of command 0 and
 * judging of response codes, to the registries of commands, rules, menus and actions and the order
 * in which edits are written. Each test builds its own device, so what they share is the
 * process-wide texts, settings and response code lists, which must be set up before the first test
 * runs.
 */
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"
#include "hartdevice.h"
#include "hartensureentry.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartprotocol.h"
#include "hartresponse.h"
#include "hartrule.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "settings.h"

#include "watchdog.h"

#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {
// Parameters take this caption by address, so it lives at namespace scope and outlasts the
// parameters the tests create on the stack.
const QString caption = QStringLiteral("Значение");

// A 22-byte command-0 reply: type E5 0A, 5 preambles, ID 12 34 56, maker 6C 3B in bytes 17-18.
const QByteArray fullIdentity = QByteArray::fromHex("FEE50A05050101000012345605000000006C3B000000");

// Renders the address as ten upper-case hex digits, so a mismatch prints as readable text. The
// length 5 must stay equal to the array's size, because the raw pointer carries no bound.
QString toHex(const std::array<quint8, 5> &bytes)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes.data()), 5).toHex().toUpper());
}

// Feeds a reply's data bytes, without frame, status or checksum, straight to the device's decoder
// and passes on its verdict. The command object is a throwaway that tells the decoder which
// command number the data answers.
bool answer(HartDevice &device, quint16 number, const QByteArray &data)
{
    HartCommand command(number);
    return device.handleResponse(command, data.constData(), data.size());
}

// A model with texts of its own for command 6.
class ModelWithOwnTexts : public HartDevice
{
public:
    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override
    {
        // Only command 6 gets texts from the model; the rows using this class therefore all send
        // command 6.
        if (command.number != 6)
            return {};
        // Code 32 is an error in the default lists but a warning here, so the "busy" and "model's
        // list first" rows differ both in text and in whether the check fails.
        return {{32, HartResponseCode::Warning, QStringLiteral("Своё занято")},
                {65, HartResponseCode::Error, QStringLiteral("Своя ошибка")}};
    }
};
} // namespace

// Qt Test runs the private slots as tests, in declaration order. A slot ending in _data is not a
// test itself: it fills the table from which the slot of the same name is run once per row.
class TestHartDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void beforeCommandZero();
    void identity_data();
    void identity();
    void preambleCount_data();
    void preambleCount();
    void otherCommandsLeaveIdentity();
    void copyIdentity();
    void commandZeroWhileRead();
    void measureFlagFollowsSetting();

    void responseCode_data();
    void responseCode();
    void notSupportedHidesParameters();

    void pollPeriodGate();

    void removeCommandKeepsIndexes();
    void findByParameter();
    void readRuleDerivesOnlyWhatTheDeviceHolds_data();
    void readRuleDerivesOnlyWhatTheDeviceHolds();
    void editWaitsForItsBasis();
    void registrationIndexes();
    void nullParametersWarnButRegister();
    void menuInitStateReopensOnce();
    void statusParameter();
};

// Runs once, ahead of all tests. The instances created here are fetched later through instance(),
// for example by measureFlagFollowsSetting() and statusParameter(), and the default code lists
// supply the texts that responseCode() expects from a plain device.
void TestHartDevice::initTestCase()
{
    CommonTexts::create();
    Settings::create();
    initDefaultResponseCodes();
}

void TestHartDevice::beforeCommandZero()
{
    // Fixes the starting values that hold until a reply arrives. The response code starts at 0xFF,
    // not 0, so an unanswered device does not look like one that reported success, and the
    // preamble count starts at the upper limit of 20.
    HartDevice device;
    QCOMPARE(device.preambleCount(), quint8(20));
    QCOMPARE(toHex(device.identity().longAddress), QStringLiteral("0000000000"));
    QCOMPARE(device.responseCode, quint8(0xFF));
    QCOMPARE(device.interCommandDelay, 150);
    QCOMPARE(device.pollPeriod(), qint64(1000));
}

void TestHartDevice::identity_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("longAddress");
    QTest::addColumn<QString>("idText");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<quint16>("maker");

    // The first address byte is the high type byte with its top two bits replaced by binary 10:
    // 0xE5 & 0x3F = 0x25, and 0x25 | 0x80 = 0xA5. The low type byte 0A and the ID 12 34 56 follow
    // unchanged, and 0x123456 is 1193046 in decimal.
    QTest::newRow("HART 7, 22 bytes") << fullIdentity << "A50A123456"
                                      << "1193046" << quint16(0xE50A) << quint16(0x6C3B);
    // Extra bytes beyond the layout are ignored.
    QTest::newRow("longer than the layout") << fullIdentity + QByteArray::fromHex("AABBCC") << "A50A123456"
                                            << "1193046" << quint16(0xE50A) << quint16(0x6C3B);
    // HART 5: 12 bytes, one-byte maker and type read as one type, no maker code.
    QTest::newRow("HART 5, 12 bytes") << QByteArray::fromHex("FE11220505010100000ABCDE") << "91220ABCDE"
                                      << "703710" << quint16(0x1122) << quint16(0);
    // Cut off inside the device ID: the missing byte counts as zero, nothing is read past the end.
    QTest::newRow("cut inside the ID") << QByteArray::fromHex("FEE50A0505010100001234") << "A50A123400"
                                       << "1192960" << quint16(0xE50A) << quint16(0);
    // Even without data the decoder sets bit 7 of the first address byte, giving 80 00 00 00 00.
    // That differs from a device that has had no reply at all, whose address is all zeros.
    QTest::newRow("empty") << QByteArray() << "8000000000"
                           << "0" << quint16(0) << quint16(0);
}

// Decodes two replies in a row on one device, then checks both the derived values and the stored
// raw bytes.
void TestHartDevice::identity()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, longAddress);
    QFETCH(QString, idText);
    QFETCH(quint16, type);
    QFETCH(quint16, maker);

    HartDevice device;
    // Whatever an earlier reply left must not leak into a shorter one.
    QVERIFY(answer(device, 0, QByteArray(22, char(0x77))));
    // The filler reply left 0x77 in every position, so any byte the second reply fails to
    // overwrite or clear would show up in the comparisons below.
    QVERIFY(answer(device, 0, reply));
    QCOMPARE(toHex(device.identity().longAddress), longAddress);
    QCOMPARE(device.deviceIdText(), idText);
    QCOMPARE(device.expandedDeviceType(), type);
    QCOMPARE(device.manufacturerId(), maker);
    // Starts at the first byte the reply did not bring: for the 11-byte row that is index 11. Rows
    // as long as the layout or longer skip the loop, and index 3 is reached only by the empty
    // reply.
    for (int i = reply.size(); i < HartIdentity::size; ++i) {
        if (i != 3) // the preamble byte is kept within its limits
            QCOMPARE(device.identity().bytes[size_t(i)], quint8(0));
    }
}

// The device's preamble request is clamped to 5..20. The rows sit on both limits and one step
// outside each: 4 becomes 5 and 21 becomes 20, while 5 and 20 pass unchanged.
void TestHartDevice::preambleCount_data()
{
    QTest::addColumn<quint8>("sent");
    QTest::addColumn<quint8>("kept");
    QTest::newRow("0") << quint8(0) << quint8(5);
    QTest::newRow("4") << quint8(4) << quint8(5);
    QTest::newRow("5") << quint8(5) << quint8(5);
    QTest::newRow("20") << quint8(20) << quint8(20);
    QTest::newRow("21") << quint8(21) << quint8(20);
    // Stored in a plain char, 255 may be held as -1. Expecting 20 shows that the byte is read as
    // unsigned, since a signed reading would land on the lower limit, 5.
    QTest::newRow("255") << quint8(255) << quint8(20);
}

void TestHartDevice::preambleCount()
{
    QFETCH(quint8, sent);
    QFETCH(quint8, kept);
    QByteArray reply = fullIdentity;
    // Byte 3 of the command 0 data holds the preamble count; the rest of the reply stays valid, so
    // only this value varies between rows.
    reply[3] = char(sent);
    HartDevice device;
    answer(device, 0, reply);
    QCOMPARE(device.preambleCount(), kept);
}

void TestHartDevice::otherCommandsLeaveIdentity()
{
    HartDevice device;
    answer(device, 0, fullIdentity);
    const HartIdentity identity = device.identity();
    // The data has the same length as a full identity, so only the command number tells them
    // apart. If it were decoded as one, the preamble byte 0x33 (51) would give a count of 20
    // instead of the 5 checked below.
    QVERIFY(answer(device, 13, QByteArray(22, char(0x33))));
    QVERIFY(device.identity().bytes == identity.bytes);
    QVERIFY(device.identity().longAddress == identity.longAddress);
    QCOMPARE(device.preambleCount(), quint8(5));
}

// Moves what a probing device learned into another one. Besides the decoded reply, the copy has to
// bring the polling address and the last response code and status, which are set separately here
// so that each shows up if left out.
void TestHartDevice::copyIdentity()
{
    HartDevice probe;
    answer(probe, 0, fullIdentity);
    probe.setPollingAddress(7);
    probe.responseCode = 0;
    probe.fieldDeviceStatus = 0x10;

    HartDevice device;
    device.copyIdentity(probe);
    QVERIFY(device.identity().bytes == probe.identity().bytes);
    QVERIFY(device.identity().longAddress == probe.identity().longAddress);
    QCOMPARE(device.pollingAddress(), quint8(7));
    // The short address byte is the polling address with bit 7 set: 7 | 0x80 = 0x87.
    QCOMPARE(device.identity().shortAddressByte(), quint8(0x87));
    QCOMPARE(device.responseCode, quint8(0));
    QCOMPARE(device.fieldDeviceStatus, quint8(0x10));
}

// The port thread decodes command-0 replies while the window reads the identity for its device
// tree, graph tree and the key of the selected device: every read is one whole identity.
void TestHartDevice::commandZeroWhileRead()
{
    // Differ in every byte, so a read half of one and half of the other, or zeroed, shows.
    const QByteArray a = fullIdentity;
    const QByteArray b = QByteArray::fromHex("8111220F090A0B0C0D6543211112131415A1B2171819");
    const auto replyFrame = [](quint8 address, const QByteArray &data) {
        // Builds a short-address reply: delimiter 06, address with bit 7 set, command 00, byte
        // count 0x18, then two zero status bytes and the data. The count 24 covers the 2 status
        // bytes plus the 22 data bytes, so it holds only for data of exactly that length.
        QByteArray frame = QByteArray::fromHex("06") + char(address | 0x80) + QByteArray::fromHex("0018 0000") + data;
        // The check byte is the XOR of all the bytes before it, delimiter included.
        char sum = 0;
        for (char c : frame)
            sum ^= c;
        return frame + sum;
    };
    const QByteArray frames[2] = {replyFrame(3, a), replyFrame(5, b)};
    HartIdentity expected[2];
    // Decodes the expected values through the same function the device type offers, giving the
    // reader two complete identities to compare against. Each one also carries its polling
    // address, 3 or 5.
    expected[0] = HartIdentity::fromCommandZero(a.constData(), a.size(), 3);
    expected[1] = HartIdentity::fromCommandZero(b.constData(), b.size(), 5);

    HartDevice device;
    device.protocol->addressMode = HartProtocol::ShortAddress;
    // The reader may run before the first frame is decoded. Without this start value it would see
    // the blank identity of a new device and count it as torn.
    device.setIdentity(expected[0]);
    std::atomic<bool> done{false};
    std::atomic<int> rejected{0};
    Watchdog watchdog(20);
    std::thread port([&] {
        HartCommand command(0);
        for (int i = 0; i < 4000; ++i) {
            // The device must have the address of the frame it is about to decode. Between this
            // call and the end of readFrame() the new address may stand beside the old reply's
            // bytes, which is why the reader checks the address separately from the bytes.
            device.setPollingAddress(expected[i & 1].pollingAddress);
            HartResponse response;
            response.setBytes(frames[i & 1]);
            if (!device.protocol->readFrame(response, device, command))
                ++rejected;
        }
        done = true;
    });

    int reads = 0;
    int torn = 0;
    // The second condition guarantees at least one read even when the port thread finishes before
    // this loop starts.
    while (!done || reads == 0) {
        const HartIdentity seen = device.identity();
        // Compares the raw bytes together with the long address derived from them, so a mix of one
        // identity's bytes with the other's address counts as torn too.
        const bool whole = (seen.bytes == expected[0].bytes && seen.longAddress == expected[0].longAddress) ||
                           (seen.bytes == expected[1].bytes && seen.longAddress == expected[1].longAddress);
        const quint8 address = device.pollingAddress();
        // Each getter here is a separate read and may already return the other identity than the
        // one in seen. So the checks accept either address and only require a nonzero ID and maker
        // code, which both replies have.
        if (!whole || (address != 3 && address != 5) || device.deviceIdText().toUInt() == 0 ||
            device.manufacturerId() == 0)
            ++torn;
        ++reads;
    }
    // Joining comes before the comparisons because a failing QCOMPARE returns from the function,
    // and destroying a std::thread that is still joinable ends the process.
    port.join();
    QCOMPARE(torn, 0);
    QCOMPARE(rejected.load(), 0);
    QVERIFY(reads > 0);
}

void TestHartDevice::measureFlagFollowsSetting()
{
    Settings *settings = Settings::instance();
    // The settings object is shared by the whole process, so the earlier value is kept and put
    // back at the end.
    const QVariant before = settings->value(idMeasureAfterSearch);
    settings->setValue(idMeasureAfterSearch, false);
    // A temporary device is built after each change because the flag is taken from the setting at
    // construction.
    QVERIFY(!HartDevice().measureEnabled);
    settings->setValue(idMeasureAfterSearch, true);
    QVERIFY(HartDevice().measureEnabled);
    settings->setValue(idMeasureAfterSearch, before);
}

// Each row pairs a code with the verdict it must give. Kind 0 is success, 1 an error and 2 a
// warning; only kind 1 makes the check fail. An empty text means the exact wording is not
// compared.
void TestHartDevice::responseCode_data()
{
    QTest::addColumn<bool>("ownTexts");
    QTest::addColumn<quint16>("number");
    QTest::addColumn<bool>("optional");
    QTest::addColumn<quint8>("code");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<QString>("text");

    QTest::newRow("success") << false << quint16(6) << false << quint8(0) << false << quint8(0) << QString();
    QTest::newRow("busy") << false << quint16(6) << false << quint8(32) << true << quint8(1)
                          << QStringLiteral("Команда 6 - ошибка 32 «Устройство занято»!");
    QTest::newRow("in no list") << false << quint16(6) << false << quint8(99) << true << quint8(1)
                                << QStringLiteral("Команда 6 - устройство ответило ошибкой 99!");
    // A warning still lets the reply's data be read.
    QTest::newRow("warning") << false << quint16(9) << false << quint8(8) << false << quint8(2)
                             << QStringLiteral("Команда 9 - ошибка 8 «Ошибка обновления»!");
    QTest::newRow("64 not optional goes through the lists")
        << false << quint16(6) << false << quint8(64) << true << quint8(1)
        << QStringLiteral("Команда 6 - ошибка 64 «Команда не поддерживается»!");
    // The same code 64 as in the row above, but on an optional command: it drops from an error to
    // a warning, with a text of its own instead of the one from the lists.
    QTest::newRow("64 optional") << false << quint16(140) << true << quint8(64) << false << quint8(2)
                                 << QStringLiteral(
                                        "Команда 140 - в текущей версии прошивки устройства команда не "
                                        "поддерживается!");
    QTest::newRow("model's list first") << true << quint16(6) << false << quint8(32) << false << quint8(2)
                                        << QStringLiteral("Команда 6 - ошибка 32 «Своё занято»!");
    QTest::newRow("model's own code") << true << quint16(6) << false << quint8(65) << true << quint8(1)
                                      << QStringLiteral("Команда 6 - ошибка 65 «Своя ошибка»!");
    // Bit 7 is a communication error even when a list has an entry for the value.
    QTest::newRow("communication error")
        << true << quint16(6) << true << quint8(0xC0) << true << quint8(1) << QString();
}

void TestHartDevice::responseCode()
{
    QFETCH(bool, ownTexts);
    QFETCH(quint16, number);
    QFETCH(bool, optional);
    QFETCH(quint8, code);
    QFETCH(bool, failed);
    QFETCH(quint8, kind);
    QFETCH(QString, text);

    std::unique_ptr<HartDevice> device(ownTexts ? new ModelWithOwnTexts : new HartDevice);
    HartCommand command(number);
    // A write: code 64 on a read means a command the device leaves out (the handler's tests).
    command.kind = HartCommand::Write;
    command.optional = optional;
    device->responseCode = code;

    // The check returns true for failure. It also leaves its result in two places that must agree:
    // kind and text on the device, code and message on the command.
    QCOMPARE(device->checkResponseCode(command), failed);
    QCOMPARE(device->responseCodeKind, kind);
    QCOMPARE(command.responseCode, code);
    QCOMPARE(command.message, device->responseText);
    // The text must be empty for code 0 and filled for each other code, including one that is in
    // no list.
    QCOMPARE(device->responseText.isEmpty(), code == 0);
    if (!text.isEmpty())
        QCOMPARE(device->responseText, text);
    // The row for a communication error leaves its text empty, so only the common prefix with the
    // command number is checked here.
    if (code & 0x80)
        QVERIFY(device->responseText.startsWith(QStringLiteral("Команда 6 - ")));
}

void TestHartDevice::notSupportedHidesParameters()
{
    ParameterFloat value(&caption, 0, 100, HParameter::AccessReadWrite);
    HartDevice device;
    // An optional read refused with code 64 is handled in two steps: the check of the code takes
    // away write access, and loading the reply then hides the parameter. The test follows that
    // order.
    HartCommand *command = device.addReadCommand(140);
    command->optional = true;
    command->addResponseData(HartCommandDataParameter(&value, WireFloat, 0));

    device.responseCode = 64;
    QVERIFY(!device.checkResponseCode(*command));
    QVERIFY(!value.isWritable());

    // The reply of an unsupported command carries no data: its parameters are hidden, not failed loads.
    HartResponse response;
    // An empty reply would normally lack the float this command expects. Loading still succeeds
    // because the command was marked as unsupported by the check above.
    QVERIFY(command->loadResponse(response));
    QVERIFY(value.isHidden());
    QVERIFY(!value.isWritable());
}

void TestHartDevice::pollPeriodGate()
{
    HartDevice device;
    QVERIFY(device.pollDue()); // the first call is due and starts the period
    QVERIFY(!device.pollDue());
    // The limit is inclusive: with the default period of 1000, 999 is not yet due and 1000 is.
    QVERIFY(!device.pollDueAfter(999));
    QVERIFY(device.pollDueAfter(1000));
    QVERIFY(!device.pollDue()); // a due answer restarted the period
}

void TestHartDevice::removeCommandKeepsIndexes()
{
    HartDevice device;
    // The five registrations take indexes 0 to 4, with the three commands numbered 48 on 1, 2 and
    // 3.
    HartCommand *zero = device.addReadCommand(0);
    device.addReadCommand(48);
    device.addWriteCommand(48);
    device.addActionCommand(48);
    HartCommand *three = device.addReadCommand(3);

    // Removal goes by command number and takes the read, the write and the action together, which
    // leaves commands 0 and 3.
    device.removeCommand(48);
    device.removeCommand(77); // never registered: nothing changes
    QCOMPARE(device.commands.size(), 2);
    QCOMPARE(device.findCommand(48), nullptr);

    // A later registration does not reuse a removed index.
    HartCommand *late = device.addReadCommand(15);
    QCOMPARE(zero->index, quint16(0));
    QCOMPARE(three->index, quint16(4));
    // Taking the index from the list's size would give 2 here; the expected 5 shows that numbering
    // continues after the highest index ever given out.
    QCOMPARE(late->index, quint16(5));

    // A parameter's command tag finds its command by index, whatever removals happened.
    QCOMPARE(device.commandByIndex(4), three);
    QCOMPARE(device.commandByIndex(5), late);
    QCOMPARE(device.commandByIndex(2), nullptr);
    QCOMPARE(device.commandByIndex(0xFFFF), nullptr);
}

// Two reads share number 150 and differ in the constant they carry and the parameter they return.
// The parameter is therefore what selects between them, while a search by number alone gives the
// one registered first.
void TestHartDevice::findByParameter()
{
    ParameterFloat a(&caption, 0, 1, HParameter::AccessReadWrite);
    ParameterFloat b(&caption, 0, 1, HParameter::AccessReadWrite);
    HartDevice device;
    HartCommand *first = device.addReadCommand(150);
    first->addResponseData(HartCommandDataConstant(0, 0, 8));
    first->addResponseData(HartCommandDataParameter(&a, WireFloat, 8));
    HartCommand *second = device.addReadCommand(150);
    second->addRequestData(HartCommandDataConstant(1, 0, 8));
    second->addResponseData(HartCommandDataParameter(&b, WireFloat, 8));
    HartCommand *write = device.addWriteCommand(151);
    write->addRequestData(HartCommandDataParameter(&a, WireFloat, 0));

    QCOMPARE(device.findCommand(150), first);
    QCOMPARE(device.findReadCommand(150, &a), first);
    QCOMPARE(device.findReadCommand(150, &b), second);
    // A null parameter matches nothing; it does not fall back to the first command with that
    // number.
    QCOMPARE(device.findReadCommand(150, nullptr), nullptr);
    QCOMPARE(device.findWriteCommand(151, &a), write);
    // Carried in the reply only: not a write command for it.
    QCOMPARE(device.findWriteCommand(150, &a), nullptr);
    // Command 151 does carry the parameter, but as a write, so a search among reads must pass it
    // over.
    QCOMPARE(device.findReadCommand(151, &a), nullptr);
}

void TestHartDevice::readRuleDerivesOnlyWhatTheDeviceHolds_data()
{
    QTest::addColumn<QString>("target"); // what the derived value is besides: nothing, an edit, reported
    QTest::addColumn<bool>("commits");   // the rule commits on its own (as assign does)
    for (const bool commits : {false, true}) {
        const char *how = commits ? ", rule commits" : ", rule sets";
        QTest::newRow(qPrintable(QStringLiteral("derived%1").arg(how))) << "derived" << commits;
        QTest::newRow(qPrintable(QStringLiteral("under an edit%1").arg(how))) << "edit" << commits;
        QTest::newRow(qPrintable(QStringLiteral("reported%1").arg(how))) << "reported" << commits;
        QTest::newRow(qPrintable(QStringLiteral("missing from the reply%1").arg(how))) << "missing" << commits;
    }
}

// A read rule copies the source the reply brought into the target: the target becomes what the
// device holds, with a pending edit of the user's still on top of it, unless the same reply
// reported the target itself (the device's own word stands). A target the reply
// carries but did not bring (an optional item it lacked) the rule fills in.
void TestHartDevice::readRuleDerivesOnlyWhatTheDeviceHolds()
{
    QFETCH(QString, target);
    QFETCH(bool, commits);
    // Parameters are declared before the device throughout these tests. Locals are destroyed in
    // reverse order, so the device and the rules that refer to the parameters go first.
    ParameterFloat source(&caption, -100, 100, HParameter::AccessReadWrite);
    ParameterFloat derived(&caption, -100, 100, HParameter::AccessReadWrite);
    derived.value = 1.0f;
    derived.commit();
    HartDevice device;
    HartCommand *read = device.addReadCommand(150);
    read->addResponseData(HartCommandDataParameter(&source, WireFloat, 0));
    if (target == QLatin1String("reported") || target == QLatin1String("missing"))
        read->addResponseData(HartCommandDataParameter(&derived, WireFloat, 32));
    device.addWriteCommand(151)->addRequestData(HartCommandDataParameter(&derived, WireFloat, 0));
    // In half of the rows the rule only sets the value. The expected device value of 5 in those
    // rows means that applyReadRules() itself has to commit what the rule derived.
    device.addReferenceRule(&source, [&source, &derived, commits] {
        derived.value = source.value;
        if (commits)
            derived.commit();
    });

    // What the reply decoded.
    source.value = 5.0f;
    source.commit();
    if (target == QLatin1String("reported")) {
        derived.value = 2.0f;
        derived.commit();
        derived.readState = HParameter::StateRead;
    } else if (target == QLatin1String("missing")) {
        derived.readState = HParameter::StateFailed;
    } else if (target == QLatin1String("edit")) {
        derived.value = 9.0f;
        derived.markEdited();
    }
    // With the source at 5, a plain or missing target goes from 1 to 5. An edit of 9 stays as the
    // value while the device value beneath it becomes 5, and a reported 2 is kept although the
    // rule computed 5.
    device.applyReadRules(*read);

    if (target == QLatin1String("derived") || target == QLatin1String("missing")) {
        QCOMPARE(derived.deviceValue(), 5.0f);
        QVERIFY(!derived.differs());
    } else if (target == QLatin1String("edit")) {
        QCOMPARE(derived.deviceValue(), 5.0f);
        QCOMPARE(derived.value, 9.0f);
        QVERIFY(derived.isChanged());
    } else {
        QCOMPARE(derived.deviceValue(), 2.0f);
        QVERIFY(!derived.differs());
    }
}

// A range in the PV's unit: the write carrying the unit goes first whatever the registration
// order, and the range's edit is held back while the unit's edit is not taken.
void TestHartDevice::editWaitsForItsBasis()
{
    ParameterFloat range(&caption, -100, 100, HParameter::AccessReadWrite);
    ParameterFloat unit(&caption, 0, 255, HParameter::AccessReadWrite);
    ParameterFloat other(&caption, 0, 255, HParameter::AccessReadWrite);
    for (ParameterFloat *p : {&range, &unit, &other}) {
        p->value = 1.0f;
        p->commit();
    }
    HartDevice device;
    HartCommand *read = device.addReadCommand(15);
    read->addResponseData(HartCommandDataParameter(&range, WireFloat, 0));
    HartCommand *rangeWrite = device.addWriteCommand(35);
    rangeWrite->addRequestData(HartCommandDataParameter(&range, WireFloat, 0));
    HartCommand *otherWrite = device.addWriteCommand(34);
    otherWrite->addRequestData(HartCommandDataParameter(&other, WireFloat, 0));
    HartCommand *unitWrite = device.addWriteCommand(44);
    unitWrite->addRequestData(HartCommandDataParameter(&unit, WireFloat, 0));
    // The dependent parameter comes first and the one it rests on second: the range depends on the
    // unit.
    device.addEditDependency(&range, &unit);

    // Only the unit's write moves, to just before the range's write; the remaining commands keep
    // their relative order.
    QCOMPARE(device.inDependencyOrder({rangeWrite, otherWrite, unitWrite, read}),
             (QList<HartCommand *>{unitWrite, rangeWrite, otherWrite, read}));
    QCOMPARE(device.inDependencyOrder({otherWrite, read}), (QList<HartCommand *>{otherWrite, read}));

    range.value = 2.0f;
    range.markEdited();
    // An empty reason means the command may be sent. The dependency alone does not block the
    // range; it takes a pending edit of the unit.
    QVERIFY(device.heldBackReason(*rangeWrite).isEmpty());
    unit.value = 3.0f;
    unit.markEdited();
    // The caption appears twice because all the parameters here share it: first the held back one,
    // then the one it waits for.
    QCOMPARE(device.heldBackReason(*rangeWrite), QStringLiteral("Команда 35 не отправлена: изменение «Значение» "
                                                                "зависит от изменения «Значение», которое "
                                                                "устройство не приняло; оно остаётся незаписанным"));
    QVERIFY(device.heldBackReason(*otherWrite).isEmpty());
    // The device took the unit.
    unit.commit();
    QVERIFY(device.heldBackReason(*rangeWrite).isEmpty());
}

// Reads, writes and actions draw indexes from one common sequence, so the action command gets 2.
// Menus and the device's action entries each count from 0 on their own.
void TestHartDevice::registrationIndexes()
{
    HartDevice device;
    HartCommand *read = device.addReadCommand(1);
    HartCommand *write = device.addWriteCommand(300);
    HartCommand *action = device.addActionCommand(42);
    QCOMPARE(read->kind, int(HartCommand::Read));
    QCOMPARE(write->kind, int(HartCommand::Write));
    QCOMPARE(action->kind, int(HartCommand::Action));
    QCOMPARE(action->index, quint16(2));

    HartMenu *first = device.addMenu(QStringLiteral("Конфигурация"));
    HartMenu *second = device.addMenu(QStringLiteral("Информация"));
    QCOMPARE(first->index, 0);
    QCOMPARE(second->index, 1);
    QCOMPARE(second->parent, nullptr);

    int calls = 0;
    device.addAction(QStringLiteral("Установка нуля"), [](HartAction &) { return true; });
    HartAction *reset = device.addAction(QStringLiteral("Сброс"), [&calls](HartAction &action) {
        ++calls;
        // Returns true only if the callback is handed the entry it was registered for, which has
        // index 1. The single call counted below also shows that registration does not run the
        // function.
        return action.index == 1;
    });
    QCOMPARE(reset->index, 1);
    QCOMPARE(reset->name, QStringLiteral("Сброс"));
    QVERIFY(reset->function(*reset));
    QCOMPARE(calls, 1);
}

void TestHartDevice::nullParametersWarnButRegister()
{
    ParameterFloat p(&caption, 0, 1, HParameter::AccessReadWrite);
    HartDevice device;

    // The expected message must be announced before the call that prints it, and Qt Test fails the
    // test if it never appears.
    QTest::ignoreMessage(QtWarningMsg, "addReferenceRule ERROR");
    device.addReferenceRule(nullptr, [] {});
    QTest::ignoreMessage(QtWarningMsg, "addUserChangeRule ERROR");
    device.addUserChangeRule(nullptr, {});
    QTest::ignoreMessage(QtWarningMsg, "addEnsureInitList ERROR");
    HartEnsureEntry *init = device.addEnsureInitList(&p, nullptr);
    QTest::ignoreMessage(QtWarningMsg, "addEnsureReadOnWrite ERROR");
    device.addEnsureReadOnWrite(nullptr);

    QCOMPARE(device.referenceRules.size(), 1);
    QCOMPARE(device.userChangeRules.size(), 1);
    QCOMPARE(init->parameter, &p);
    // The null stays in the list as an element, unlike the later call without further arguments,
    // which leaves the list empty. Code that walks these lists has to expect null entries.
    QCOMPARE(init->parameters, QList<HParameter *>{nullptr});
    QCOMPARE(device.ensureReadOnWriteEntries.size(), 1);

    // Good registrations stay silent.
    HartEnsureEntry *plain = device.addEnsureInitList(&p);
    QVERIFY(plain->parameters.isEmpty());
    device.addEnsureReadOnWrite(&p, &p);
    QCOMPARE(device.ensureInitEntries.size(), 2);
    QCOMPARE(device.ensureReadOnWriteEntries.size(), 2);
}

void TestHartDevice::menuInitStateReopensOnce()
{
    HartHandler handler;
    // Counts the reopen requests. The device has three top-level menus and a nested one, so a
    // signal sent per menu would show as more than one.
    QSignalSpy reopen(&handler, &HartHandler::signalReopenMenu);
    HartDevice device;
    device.handler = &handler;
    HartMenu *deep = device.addMenu(QStringLiteral("a"))->addMenu(QStringLiteral("b"));
    device.addMenu(QStringLiteral("c"));
    device.addMenu(QStringLiteral("d"));

    // Setting the state reaches nested menus and asks for no reopening; clearing it reaches them
    // as well and sends one request for the whole device.
    device.setMenuInitState(true);
    QVERIFY(deep->initState);
    QCOMPARE(reopen.count(), 0);

    device.setMenuInitState(false);
    QVERIFY(!deep->initState);
    QCOMPARE(reopen.count(), 1);

    device.handler = nullptr; // a device not yet on a port only resets its menus
    device.setMenuInitState(false);
    QCOMPARE(reopen.count(), 1);
}

void TestHartDevice::statusParameter()
{
    // The device owns both: the first is deleted when the second takes its slot, the second with
    // the device.
    HartDevice device;
    // Starts as null because the call fills the slot by reference, and an occupant found there on
    // a later call is replaced.
    ParameterEnum *slot = nullptr;
    device.createStatusParameter(slot, "status_lock", QStringLiteral("Блокировка"));
    QVERIFY(slot);
    device.createStatusParameter(slot, "status_lock", QStringLiteral("Геркон"));
    QCOMPARE(slot->key, QByteArray("status_lock"));
    QCOMPARE(*slot->name(), QStringLiteral("Геркон"));
    QVERIFY(!slot->isWritable());
    // The items come from the shared text list 4, in which value 1 reads «вкл». The parameter is
    // for display only, so it is not writable, yet code can still set its value.
    QCOMPARE(slot->itemList(), CommonTexts::instance()->list(4));
    slot->setValue(1);
    QCOMPARE(slot->toString(), QStringLiteral("вкл"));
}

// Provides main() with a core application and no GUI, so the tests run without a display. The moc
// output is included after it because the Q_OBJECT class is defined in a source file, not a
// header.
QTEST_GUILESS_MAIN(TestHartDevice)
#include "tst_hartdevice.moc"
