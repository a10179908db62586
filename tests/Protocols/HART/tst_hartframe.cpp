/*
 * Checks how HART frames are built, measured, parsed and logged, with no port or real device
 * behind them. Tests that need a device set up their own HartDevice and drive the protocol object
 * reached through it, with frames written as hex text. On the way out the data bytes of a request
 * are wrapped in place into a full frame. On the way in a reply is checked first and its payload
 * goes to the device afterwards, while a refusal leaves its reason in the protocol's rejection
 * text.
 */
#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartdevice.h"
#include "harthandler.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"

#include "commontexts.h"
#include "modellog.h"

#include <QtTest>

namespace {

// Counts what reaches the device after the frame checks.
class CountingDevice : public HartDevice
{
public:
    // Records the call and hands on to the base class, so the command and the device end up as
    // they would without the counter.
    bool handleResponse(HartCommand &command, const char *data, int length) override
    {
        ++handled;
        // This constructor makes a deep copy, so the bytes stay valid after the buffer behind data
        // changes.
        lastData = QByteArray(data, length);
        return HartDevice::handleResponse(command, data, length);
    }
    int handled = 0;
    QByteArray lastData;
};

// A reply frame from its hex text, with the checksum appended.
QByteArray withChecksum(const char *hex)
{
    // fromHex() skips the spaces. The text has to begin at the delimiter, because the sum covers
    // whatever is given here; callers put preambles in front of the result.
    QByteArray frame = QByteArray::fromHex(hex);
    // The checksum is the XOR of the bytes: for 06 83 03 03 00 00 2A the steps are 85, 86, 85, 85,
    // 85 and AF.
    char sum = 0;
    for (char c : frame)
        sum ^= c;
    return frame + sum;
}

// Gives the device a known identity without an exchange. The frames below depend on it: the long
// address appears in them as 8B 01 12 34 56, and polling address 3 as the byte 83, which is 3 with
// bit 7 set.
void setUpDevice(HartDevice &device, int preambles = 5)
{
    HartIdentity identity;
    identity.longAddress = {0x8B, 0x01, 0x12, 0x34, 0x56};
    // Byte 3 of the identity is the number of FF preambles writeFrame() puts before a request.
    identity.bytes[3] = quint8(preambles);
    identity.pollingAddress = 3;
    device.setIdentity(identity);
}

} // namespace

class TestHartFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommonTexts::create(); }
    void delimiter();
    // Qt Test pairs the two by name: it runs frameLength_data() first and then frameLength() once
    // per row. Renaming one of them alone cuts the test off from its rows.
    void frameLength_data();
    void frameLength();
    void writeFrame_data();
    void writeFrame();
    void readFrame_data();
    void readFrame();
    void keepsStatusOfRefusedByteCount();
    void verboseLogsRejections();
    void communicationErrorSkipsDevice();
    void communicationErrorText();
    void commandZeroReplyRebuildsAddress();
    void hexText();
    void logTextMasksSecretBytes();
};

void TestHartFrame::delimiter()
{
    // The low bits carry the frame type, 2 for a request, 6 for a reply and 1 for a burst. Bit 7
    // marks a long address, so a long reply is 06 | 80 = 86.
    QCOMPARE(HartProtocol::delimiter(0, 1), quint8(0x82));
    QCOMPARE(HartProtocol::delimiter(1, 1), quint8(0x86));
    QCOMPARE(HartProtocol::delimiter(2, 1), quint8(0x81));
    QCOMPARE(HartProtocol::delimiter(0, 0), quint8(0x02));
    QCOMPARE(HartProtocol::delimiter(1, 0), quint8(0x06));
    // An unknown frame type gives 0, without even the long-address bit.
    QCOMPARE(HartProtocol::delimiter(3, 1), quint8(0x00));
}

void TestHartFrame::frameLength_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("length");
    // Delimiter, address, command, byte count: then data and checksum.
    QTest::newRow("short reply, header only") << QByteArray::fromHex("06800018") << 29;
    // The result is 0 when the length cannot be told, here because the bytes end before the byte
    // count.
    QTest::newRow("short reply, byte count missing") << QByteArray::fromHex("068000") << 0;
    // 1 delimiter + 5 address + 1 command + 1 byte count + 10 data + 1 checksum = 19. The header
    // alone is enough, so the length is known before the data arrives.
    QTest::newRow("long reply") << QByteArray::fromHex("86a60a123456030a") << 19;
    QTest::newRow("long reply, address cut") << QByteArray::fromHex("86a60a1234") << 0;
    QTest::newRow("master request, no data") << QByteArray::fromHex("0280000082") << 5;
    QTest::newRow("burst frame") << QByteArray::fromHex("81a60a123456010a") << 19;
    // Bits 5 and 6 put expansion bytes between the address and the command.
    QTest::newRow("one expansion byte") << QByteArray::fromHex("268000ee02") << 8;
    // 26 is 06 with bit 5 set, which announces one expansion byte: 00 is that byte and EE the
    // command. If the expansion were overlooked, EE would be taken for the byte count.
    QTest::newRow("expansion byte count missing") << QByteArray::fromHex("268000ee") << 0;
    // 8 header bytes + 255 + 1 = 264, which no longer fits one byte.
    QTest::newRow("largest byte count") << QByteArray::fromHex("86a60a12345603ff") << 264;
    // The bytes have to start at the delimiter: preambles in front are not skipped.
    QTest::newRow("no delimiter") << QByteArray::fromHex("ffff06800018") << 0;
    QTest::newRow("nothing") << QByteArray() << 0;
}

void TestHartFrame::frameLength()
{
    QFETCH(QByteArray, received);
    QFETCH(int, length);
    QCOMPARE(HartProtocol::frameLength(received.constData(), received.size()), length);
}

void TestHartFrame::writeFrame_data()
{
    QTest::addColumn<int>("addressMode");
    QTest::addColumn<int>("preambles");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("expected");

    // The sum 79 starts at the delimiter. Taking in the five preambles would turn it into 86.
    QTest::newRow("command 1, long address") << 1 << 5 << 1 << QByteArray()
                                             << QByteArray::fromHex("FFFFFFFFFF828B0112345601"
                                                                    "0079");
    QTest::newRow("command 0, short address 3") << 0 << 20 << 0 << QByteArray()
                                                << QByteArray(20, char(0xFF)) + QByteArray::fromHex("02830000"
                                                                                                    "81");
    // 515 is 0x0203 and does not fit the command byte, so 1F (31) goes there and the number leads
    // the data, high byte first. The byte count includes it: 2 + 1 = 3.
    QTest::newRow("command 515 through command 31")
        << 1 << 5 << 515 << QByteArray::fromHex("AA")
        << QByteArray::fromHex("FFFFFFFFFF") + withChecksum("82 8B 01 12 34 56 1F 03 02 03 AA");
    QTest::newRow("command 255 is not extended")
        << 1 << 5 << 255 << QByteArray::fromHex("0102")
        << QByteArray::fromHex("FFFFFFFFFF") + withChecksum("82 8B 01 12 34 56 FF 02 01 02");
    QTest::newRow("command 256 is extended")
        << 1 << 5 << 256 << QByteArray()
        << QByteArray::fromHex("FFFFFFFFFF") + withChecksum("82 8B 01 12 34 56 1F 02 01 00");
}

void TestHartFrame::writeFrame()
{
    QFETCH(int, addressMode);
    QFETCH(int, preambles);
    QFETCH(int, number);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, expected);

    HartDevice device;
    setUpDevice(device, preambles);
    device.protocol->addressMode = addressMode;
    HartCommand command{quint16(number)};
    HartRequest request;
    // The data goes in first: writeFrame() takes it from the request and leaves the whole frame in
    // request.bytes.
    request.setBytes(data);
    device.protocol->writeFrame(request, device, command);
    QCOMPARE(request.bytes.toHex(' '), expected.toHex(' '));
}

void TestHartFrame::readFrame_data()
{
    QTest::addColumn<int>("addressMode");
    QTest::addColumn<int>("number");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("rejection");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray none;
    QTest::newRow("empty") << 1 << 1 << QByteArray() << false << "Нет ответа от устройства!" << none;
    // A long reply without data takes 8 header bytes + 2 status bytes + 1 checksum = 11, and this
    // one stops before the checksum. A short address saves 4 bytes, hence the minimum of 7 in the
    // next row.
    QTest::newRow("10 bytes long") << 1 << 1 << QByteArray::fromHex("868B0112345601020000") << false
                                   << "Размер принятой посылки меньше минимально допустимого '10' < '11'!"
                                   << none;
    QTest::newRow("6 bytes short") << 0 << 1 << QByteArray::fromHex("068301020000") << false
                                   << "Размер принятой посылки меньше минимально допустимого '6' < '7'!"
                                   << none;
    QTest::newRow("11 bytes accepted")
        << 1 << 1 << withChecksum("86 8B 01 12 34 56 01 02 00 00") << true << "" << QByteArray("");
    // The delimiter is the one thing wrong here; the checksum is valid. The address and command
    // rows below are built the same way, so the text shows which check refused the frame.
    QTest::newRow("short reply in long mode") << 1 << 1 << withChecksum("06 8B 01 12 34 56 01 02 00 00")
                                              << false << "Некорректный стартовый байт" << none;
    QTest::newRow("long reply in short mode")
        << 0 << 1 << withChecksum("86 83 01 02 00 00") << false << "Некорректный стартовый байт" << none;
    QTest::newRow("wrong long address")
        << 1 << 1 << withChecksum("86 8B 01 12 34 57 01 02 00 00") << false
        << "Некорректный адрес в ответе '0x8B 01 12 34 57 ' ≠ '0x8B 01 12 34 56 '" << none;
    QTest::newRow("wrong short address") << 0 << 1 << withChecksum("06 84 01 02 00 00") << false
                                         << "Некорректный адрес в ответе '0x84' ≠ '0x83'" << none;
    QTest::newRow("wrong command") << 1 << 1 << withChecksum("86 8B 01 12 34 56 2A 02 00 00") << false
                                   << "Некорректный номер команды в ответе '0x2a' ≠ '0x1'" << none;
    // Byte count 7 calls for 8 + 7 + 1 = 16 bytes, and 11 came.
    QTest::newRow("byte count promises more")
        << 1 << 1 << QByteArray::fromHex("868B0112345601070000AA") << false
        << "Размер принятой посылки меньше указанного в данных '11' < '16' (7)" << none;
    QTest::newRow("wrong checksum") << 1 << 1
                                    << QByteArray::fromHex("868B0112345601020000"
                                                           "00")
                                    << false << "Некорректная контрольная сумма в ответе '0x0' ≠ '0x7f'"
                                    << none;
    // The zeros after the checksum bring the reply to 13 bytes. Without them it would fall under
    // the minimum of 11 and be refused for its size, not for its byte count.
    QTest::newRow("byte count 0") << 1 << 1 << withChecksum("86 8B 01 12 34 56 01 00") + QByteArray(4, '\0')
                                  << false << "Ошибка в формате команды" << none;
    QTest::newRow("byte count 1") << 1 << 1
                                  << withChecksum("86 8B 01 12 34 56 01 01 00") + QByteArray(3, '\0') << false
                                  << "Ошибка в формате команды" << none;
    // Byte count 6 covers 2 status bytes and 4 data bytes. The payload leaves the status out, and
    // the bytes after the checksum are ignored.
    QTest::newRow("data and trailing bytes")
        << 1 << 3 << withChecksum("86 8B 01 12 34 56 03 06 00 40 01 02 03 04") + QByteArray::fromHex("FFFF")
        << true << "" << QByteArray::fromHex("01020304");
    QTest::newRow("short address data")
        << 0 << 3 << withChecksum("06 83 03 03 00 00 2A") << true << "" << QByteArray::fromHex("2A");
    // The reply repeats the extended number after the status bytes, so the byte count is 2 + 2 + 1
    // = 5 and the payload is 7E alone. A byte count of 4 is the least that holds status and
    // number.
    QTest::newRow("extended") << 1 << 515 << withChecksum("86 8B 01 12 34 56 1F 05 00 00 02 03 7E") << true
                              << "" << QByteArray::fromHex("7E");
    QTest::newRow("extended without data")
        << 1 << 515 << withChecksum("86 8B 01 12 34 56 1F 04 00 00 02 03") << true << "" << QByteArray("");
    QTest::newRow("extended byte count 3") << 1 << 515 << withChecksum("86 8B 01 12 34 56 1F 03 00 00 02")
                                           << false << "Ошибка в формате команды" << none;
    QTest::newRow("extended byte count 2") << 1 << 515 << withChecksum("86 8B 01 12 34 56 1F 02 00 00")
                                           << false << "Ошибка в формате команды" << none;
    QTest::newRow("wrong extended number")
        << 1 << 515 << withChecksum("86 8B 01 12 34 56 1F 04 00 00 02 04") << false
        << "Некорректный расширенный адрес в ответе '0x02 04 ' ≠ '0x02 03 '" << none;
}

void TestHartFrame::readFrame()
{
    QFETCH(int, addressMode);
    QFETCH(int, number);
    QFETCH(QByteArray, reply);
    QFETCH(bool, result);
    QFETCH(QString, rejection);
    QFETCH(QByteArray, payload);

    CountingDevice device;
    setUpDevice(device);
    device.protocol->addressMode = addressMode;
    HartCommand command{quint16(number)};
    HartResponse response;
    response.setBytes(reply);

    QCOMPARE(device.protocol->readFrame(response, device, command), result);
    QCOMPARE(device.protocol->rejection, rejection);
    // A refused frame must not reach the device, and an accepted one reaches it once.
    QCOMPARE(device.handled, result ? 1 : 0);
    QCOMPARE(response.payload, payload);
    if (result) {
        QCOMPARE(device.lastData, payload);
        QCOMPARE(command.responseCode, device.responseCode);
    }
}

void TestHartFrame::keepsStatusOfRefusedByteCount()
{
    // A byte count without room for the status bytes must not have them read from the checksum.
    HartDevice device;
    setUpDevice(device);
    HartCommand command(1);
    HartResponse response;
    // The one counted byte is 40, and the checksum 3C stands where the device status would be.
    // Neither may end up in the device, so both fields still read 0xFF.
    response.setBytes(withChecksum("86 8B 01 12 34 56 01 01 40") + QByteArray(2, '\0'));
    QVERIFY(!device.protocol->readFrame(response, device, command));
    QCOMPARE(device.responseCode, quint8(0xFF));
    QCOMPARE(device.fieldDeviceStatus, quint8(0xFF));

    response.setBytes(withChecksum("86 8B 01 12 34 56 01 02 05 40"));
    // True although the response code is 5: the result says that the frame was good, not that the
    // device carried the command out.
    QVERIFY(device.protocol->readFrame(response, device, command));
    QCOMPARE(device.responseCode, quint8(0x05));
    QCOMPARE(device.fieldDeviceStatus, quint8(0x40));
}

void TestHartFrame::verboseLogsRejections()
{
    ModelLog log;
    QSignalSpy entries(&log, &ModelLog::signalAddItem);
    HartDevice device;
    setUpDevice(device);
    HartCommand command(1);
    HartResponse response;
    response.setBytes(QByteArray::fromHex("868B0112345601020000"
                                          "00"));

    // The frame is refused with or without verbose; the flag decides whether the refusal is
    // logged.
    QVERIFY(!device.protocol->readFrame(response, device, command));
    QCOMPARE(entries.count(), 0);

    device.protocol->verbose = true;
    QVERIFY(!device.protocol->readFrame(response, device, command));
    QCOMPARE(entries.count(), 1);
    // takeFirst() also removes the entry, so the next count starts from zero.
    const QList<QVariant> entry = entries.takeFirst();
    QCOMPARE(entry.at(0).value<uchar>(), uchar(4));
    QCOMPARE(entry.at(1).toString(), QString("Некорректная контрольная сумма в ответе '0x0' ≠ '0x7f'"));
    QCOMPARE(entry.at(2).toInt(), -1); // no port serves the device yet
    QCOMPARE(entry.at(3).toInt(), 3);

    // Once a port's exchange engine serves it, the entry names that port.
    HartHandler handler;
    handler.setPortIndex(2);
    device.handler = &handler;
    QVERIFY(!device.protocol->readFrame(response, device, command));
    QCOMPARE(entries.count(), 1);
    QCOMPARE(entries.takeFirst().at(2).toInt(), 2);
    // The handler was declared after the device and is destroyed before it, so the pointer is
    // cleared while both exist.
    device.handler = nullptr;

    response.setBytes(withChecksum("86 8B 01 12 34 56 01 02 00 00"));
    QVERIFY(device.protocol->readFrame(response, device, command));
    QCOMPARE(entries.count(), 0);
    // An accepted frame clears the text left by the refusals above.
    QVERIFY(device.protocol->rejection.isEmpty());
}

void TestHartFrame::communicationErrorSkipsDevice()
{
    CountingDevice device;
    setUpDevice(device);
    HartCommand command(1);
    HartResponse response;
    // A mark that shows whether the payload is written: the reply brings four data bytes, and they
    // must not replace it.
    response.payload = "kept";
    response.setBytes(withChecksum("86 8B 01 12 34 56 01 06 82 00 01 02 03 04"));

    // The frame itself is sound, so the result is true. The communication error shows in the
    // response code, its kind and the text, and a caller has to look there as well.
    QVERIFY(device.protocol->readFrame(response, device, command));
    QCOMPARE(device.handled, 0);
    QCOMPARE(response.payload, QByteArray("kept"));
    QCOMPARE(device.responseCode, quint8(0x82));
    QCOMPARE(device.responseCodeKind, quint8(HartResponseCode::Error));
    QCOMPARE(device.responseText,
             QString("Команда 1 - прибор сообщил об ошибке обмена 0x82 «Переполнение буфера»"));
    QCOMPARE(command.message, device.responseText);
}

void TestHartFrame::communicationErrorText()
{
    HartCommand command(48);
    QString text = "untouched";
    // Without bit 7 the code is no communication error, and the text passed in is left alone.
    QVERIFY(!HartProtocol::communicationErrorText(0x40, command, text));
    QCOMPARE(text, QString("untouched"));

    QVERIFY(HartProtocol::communicationErrorText(0xFF, command, text));
    QCOMPARE(text, QString("Команда 48 - прибор сообщил об ошибке обмена 0xFF «Ошибка четности» «Ошибка "
                           "переполнения» «Ошибка кадрирования» «Ошибка контрольной суммы» «Ошибка обмена» "
                           "«Переполнение буфера»"));
    // Bit 0 has no name of its own, so 0x81 gives the code with no list after it.
    QVERIFY(HartProtocol::communicationErrorText(0x81, command, text));
    QCOMPARE(text, QString("Команда 48 - прибор сообщил об ошибке обмена 0x81"));
}

void TestHartFrame::commandZeroReplyRebuildsAddress()
{
    // A reply to command 0 in short-address mode gives the long address the next frames use.
    HartDevice device;
    // The device gets just a polling address here, as the long address has to come from the reply.
    device.setPollingAddress(3);
    device.protocol->addressMode = HartProtocol::ShortAddress;
    HartCommand command(0);
    HartResponse response;
    response.setBytes(withChecksum("06 83 00 18 00 00 FE E5 0A 07 05 07 01 00 00 12 34 56 00 00 00 00 00 "
                                   "6C 3B 00 00 00"));
    QVERIFY(device.protocol->readFrame(response, device, command));
    QCOMPARE(device.expandedDeviceType(), quint16(0xE50A));
    QCOMPARE(device.manufacturerId(), quint16(0x6C3B));
    QCOMPARE(device.preambleCount(), quint8(7));
    // The first byte is the high byte of the device type with its top two bits replaced by 10: E5
    // & 3F = 25, and 25 | 80 = A5. The other four are taken over unchanged.
    const std::array<quint8, 5> expected{0xA5, 0x0A, 0x12, 0x34, 0x56};
    QVERIFY(device.identity().longAddress == expected);
    QCOMPARE(device.pollingAddress(), quint8(3));

    HartRequest request;
    device.protocol->addressMode = HartProtocol::LongAddress;
    HartCommand command1(1);
    device.protocol->writeFrame(request, device, command1);
    QCOMPARE(request.bytes.toHex(' '),
             (QByteArray(7, char(0xFF)) + withChecksum("82 A5 0A 12 34 56 01 00")).toHex(' '));
}

void TestHartFrame::hexText()
{
    HartRequest request;
    QCOMPARE(request.hexText(), QString());
    request.setBytes(QByteArray::fromHex("01AB"));
    // A space follows the last byte too, which is why the addresses in the rejection texts end
    // with one.
    QCOMPARE(request.hexText(), QString("01 AB "));
    request.clear();
    QVERIFY(request.bytes.isEmpty());
}

void TestHartFrame::logTextMasksSecretBytes()
{
    HartDevice device;
    setUpDevice(device, 5);
    HartCommand command(520);
    command.addRequestData(HartCommandDataConstant(0x01, 0, 8));
    HartCommandDataConstant secret(0xAB, 8, 8);
    secret.setSecret(true);
    command.addRequestData(secret);
    // The same object is changed and added again. The frame below holds both AB and CD, so the
    // command works with a copy made at the first call.
    secret.value = 0xCD;
    secret.bitOffset = 16;
    command.addRequestData(secret);

    HartRequest request;
    // buildRequest() places the items by their bit offsets, and writeFrame() then wraps the
    // result, so the two go in this order.
    QVERIFY(command.buildRequest(request));
    device.protocol->writeFrame(request, device, command);
    QCOMPARE(request.bytes.toHex(' '),
             (QByteArray(5, char(0xFF)) + withChecksum("82 8B 01 12 34 56 1F 05 02 08 01 AB CD")).toHex(' '));
    // AB, CD and the checksum are masked. With the other bytes in view, the checksum would give
    // away the XOR of the hidden ones.
    QCOMPARE(device.protocol->requestLogText(request, device, command),
             QString("FF FF FF FF FF 82 8B 01 12 34 56 1F 05 02 08 01 ** ** ** "));

    HartCommand plain(1);
    HartRequest plainRequest;
    device.protocol->writeFrame(plainRequest, device, plain);
    // Without a secret item the log text is the plain hex text, checksum included.
    QCOMPARE(device.protocol->requestLogText(plainRequest, device, plain), plainRequest.hexText());
}

QTEST_GUILESS_MAIN(TestHartFrame)
#include "tst_hartframe.moc"
