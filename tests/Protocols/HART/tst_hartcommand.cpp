/*
 * Tests the command object that turns parameter values into request bytes and response bytes back
 * into values. Its items are constants or parameters, placed by bit offset and bit length.
 * buildRequest() writes the request items and loadResponse() reads the response items, and a hook
 * can add to the result or reject it. Both leave a read state and the command's index on the
 * parameters, and the tests check these next to the bytes. The rest covers unsupported commands,
 * state marks and the rules run after a load.
 */
#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "hartrule.h"

#include "parameters.h"

#include <QtTest>
#include <cmath>

namespace {

const QString caption = QStringLiteral("value");

// Two integers and a text for the commands under test. The integers start from a committed -1, so
// a load that must not change them can be told from one that did.
struct Values
{
    ParameterInt a{&caption, INT_MAX, INT_MAX, 1};
    ParameterInt b{&caption, INT_MAX, INT_MAX, 1};
    // Eight characters, which take 8 * 6 = 48 bits as packed ASCII.
    ParameterString tag{&caption, 8, 1};

    Values()
    {
        for (ParameterInt *p : {&a, &b}) {
            p->setValue(-1);
            p->commit();
        }
    }
};

} // namespace

class TestHartCommand : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommonTexts::create(); }
    void commandByte_data();
    void commandByte();
    void buildRequest();
    void refusedItemStopsRequest_data();
    void refusedItemStopsRequest();
    void valueOutsideFieldNamed();
    void falseHookKeepsRequest();
    void loadReadsEveryItem();
    void loadRefusedCommitsNothing_data();
    void loadRefusedCommitsNothing();
    void notSupported();
    void marks();
    void referenceRules();
    void hasResponseParameter();
};

void TestHartCommand::commandByte_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<int>("commandByte");
    QTest::newRow("0") << 0 << false << 0;
    QTest::newRow("255") << 255 << false << 255;
    // 256 is the first number that does not fit into one byte. From here on the command byte is 31
    // and the real number is carried separately.
    QTest::newRow("256") << 256 << true << 31;
    QTest::newRow("515") << 515 << true << 31;
}

void TestHartCommand::commandByte()
{
    QFETCH(int, number);
    QFETCH(bool, extended);
    QFETCH(int, commandByte);
    HartCommand command{quint16(number)};
    QCOMPARE(command.extended, extended);
    QCOMPARE(int(command.commandByte()), commandByte);
    // The value is laid out for copying straight into the frame, so its bytes in memory are
    // checked: 515 is 0x0203 and must lie there as 02 03, whatever the byte order of the host.
    const quint16 inMemory = command.extendedNumber();
    const auto *bytes = reinterpret_cast<const quint8 *>(&inMemory);
    QCOMPARE(int(bytes[0]), number >> 8);
    QCOMPARE(int(bytes[1]), number & 0xFF);
}

void TestHartCommand::buildRequest()
{
    Values v;
    v.a.setValue(0x1234);
    v.tag.setText("TAG1");
    HartCommand command(18);
    // Offsets and lengths are in bits: the constant fills bits 0 to 7, the number 8 to 23 and the
    // tag 24 to 71, which makes 9 bytes before the check byte.
    command.addRequestData(HartCommandDataConstant(0x07, 0, 8));
    command.addRequestData(HartCommandDataParameter(&v.a, WireUnsigned, 8, 16));
    command.addRequestData(HartCommandDataParameter(&v.tag, WirePackedAscii, 24, 48));
    // A check byte over the data so far, as some device models put at the end.
    command.requestHook = [](HartRequest &request, HartCommand &) {
        // The sum wraps at 256. The nine bytes add up to 0x249, which leaves 0x49, and its
        // complement is the final B6.
        quint8 sum = 0;
        for (char c : request.bytes)
            sum += quint8(c);
        request.bytes.append(char(~sum));
        return true;
    };

    HartRequest request;
    QVERIFY(command.buildRequest(request));
    QVERIFY(!command.isRequestRefused());
    // The tag is padded with spaces to eight characters. "TAG1" packs into 50 11 F1 and the four
    // spaces into 82 08 20.
    QCOMPARE(request.bytes.toHex(' '), QByteArray::fromHex("07 1234 5011F1820820 B6").toHex(' '));
}

void TestHartCommand::refusedItemStopsRequest_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("wire");
    // Three ways to be refused: packed ASCII has no lower-case letters, a text cannot be sent as a
    // float, and Latin-1 has no Cyrillic letters.
    QTest::newRow("text outside packed ascii") << "tag1" << int(WirePackedAscii);
    QTest::newRow("refused wire type") << "TAG1" << int(WireFloat);
    QTest::newRow("text outside latin-1") << QString("Тег1") << int(WireLatin1);
}

void TestHartCommand::refusedItemStopsRequest()
{
    QFETCH(QString, tag);
    QFETCH(int, wire);

    Values v;
    v.a.setValue(1);
    v.b.setValue(2);
    v.tag.setText(tag);
    const QString tagCaption = QStringLiteral("Тег");
    v.tag.setName(&tagCaption);
    HartCommand command(18);
    command.index = 4;
    command.addRequestData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    // The refused item stands between two good ones, so the checks below also cover values written
    // before and after it.
    command.addRequestData(HartCommandDataParameter(&v.tag, quint8(wire), 8, 48));
    command.addRequestData(HartCommandDataParameter(&v.b, WireUnsigned, 56, 8));
    command.addResponseData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    bool hookRan = false;
    command.requestHook = [&](HartRequest &, HartCommand &) {
        hookRan = true;
        return true;
    };

    HartRequest request;
    QVERIFY(!command.buildRequest(request));
    // The hook runs even though an item was refused, and its true does not turn the result into a
    // success.
    QVERIFY(hookRan);
    QVERIFY(command.isRequestRefused());
    // Nothing of a half-written request (a tag of "@@@@") may reach the device.
    QVERIFY(request.bytes.isEmpty());
    // The log names the value the user has to correct.
    QCOMPARE(
        command.message,
        QString(
            "Команда 18 - ошибка формирования запроса: значение параметра «Тег» не может быть передано!"));
    for (HParameter *p : {static_cast<HParameter *>(&v.a), static_cast<HParameter *>(&v.tag),
                          static_cast<HParameter *>(&v.b)}) {
        // The whole request failed, so the two good values are marked as well. The tag is the
        // command's index, 4, and not its number, 18.
        QCOMPARE(p->readState, quint8(HParameter::StateFailed));
        QCOMPARE(p->commandTag, quint16(4));
    }

    // The next build starts afresh.
    v.tag.setText("TAG1");
    // The data rows use different wire types, so this sets the one that fits "TAG1" in all of
    // them.
    command.requestItems.at(1)->wireType = WirePackedAscii;
    QVERIFY(command.buildRequest(request));
    QVERIFY(!command.isRequestRefused());
    // 8 + 48 + 8 bits are 8 bytes. Nothing is left over from the refused build.
    QCOMPARE(request.bytes.size(), 8);
}

void TestHartCommand::valueOutsideFieldNamed()
{
    // The whole int range of the parameter, but a 24-bit field: cut, 0x1000000 would go out as 0.
    const QString name = QStringLiteral("Номер сборки");
    ParameterInt assembly(&name, INT_MAX, INT_MAX, 1);
    // One more than the field can hold: 24 bits end at 2^24 - 1 = 16777215.
    assembly.setValue(0x1000000);
    HartCommand command(19);
    command.addRequestData(HartCommandDataParameter(&assembly, WireUnsigned, 0, 24));

    HartRequest request;
    QVERIFY(!command.buildRequest(request));
    QVERIFY(command.isRequestRefused());
    QVERIFY(request.bytes.isEmpty());
    QCOMPARE(command.message, QStringLiteral("Команда 19 - значение 16777216 параметра «Номер сборки» не "
                                             "помещается в поле запроса (0..16777215)!"));
    QCOMPARE(assembly.readState, quint8(HParameter::StateFailed));

    // The largest value of the field is still accepted, which fixes the limit from the other side.
    assembly.setValue(0xFFFFFF);
    QVERIFY(command.buildRequest(request));
    QCOMPARE(request.bytes, QByteArray::fromHex("FFFFFF"));
}

void TestHartCommand::falseHookKeepsRequest()
{
    Values v;
    v.a.setValue(5);
    HartCommand command(40);
    command.addRequestData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    command.requestHook = [](HartRequest &, HartCommand &) { return false; };
    HartRequest request;
    QVERIFY(!command.buildRequest(request));
    // buildRequest() returns false in both cases, so a caller has to ask isRequestRefused() to
    // tell them apart. A false from the hook keeps the bytes, while a refused item empties the
    // request.
    QVERIFY(!command.isRequestRefused());
    QCOMPARE(request.bytes, QByteArray::fromHex("05"));
}

void TestHartCommand::loadReadsEveryItem()
{
    Values v;
    HartCommand command(3);
    command.index = 9;
    command.addResponseData(HartCommandDataParameter(&v.a, WireFloat, 0)); // an int cannot be a float
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 8, 8));
    HartResponse response;
    response.payload = QByteArray::fromHex("002A");
    // An item that cannot be read makes the result false but does not stop the load: the second
    // item still takes 0x2A = 42 from bit 8 and is committed.
    QVERIFY(!command.loadResponse(response));
    QCOMPARE(v.a.readState, quint8(HParameter::StateFailed));
    QCOMPARE(v.a.value(), -1);
    QCOMPARE(v.b.readState, quint8(HParameter::StateRead));
    QCOMPARE(v.b.value(), 42);
    QCOMPARE(v.b.commandTag, quint16(9));
}

void TestHartCommand::loadRefusedCommitsNothing_data()
{
    QTest::addColumn<bool>("hookAccepts");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("result");
    QTest::newRow("accepted") << true << QByteArray::fromHex("012A2B") << true;
    QTest::newRow("constant differs") << true << QByteArray::fromHex("022A2B") << false;
    // The payload is 01 2A 2B 09, while the item added for it expects 08 at bit 24. Both values
    // have been passed by then, so they may not be committed until the constants behind them are
    // checked too.
    QTest::newRow("constant behind the values differs")
        << true << QByteArray::fromHex("012A2B") + '\x09' << false;
    QTest::newRow("hook refuses") << false << QByteArray::fromHex("012A2B") << false;
}

void TestHartCommand::loadRefusedCommitsNothing()
{
    QFETCH(bool, hookAccepts);
    QFETCH(QByteArray, payload);
    QFETCH(bool, result);

    Values v;
    HartCommand command(130);
    command.index = 3;
    command.addResponseData(HartCommandDataConstant(0x01, 0, 8));
    command.addResponseData(HartCommandDataParameter(&v.a, WireUnsigned, 8, 8));
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 16, 8));
    // The fourth byte is present in one row, and the extra constant is added for that row.
    if (payload.size() > 3)
        command.addResponseData(HartCommandDataConstant(0x08, 24, 8));
    command.responseHook = [hookAccepts](HartResponse &, HartCommand &) { return hookAccepts; };

    HartResponse response;
    response.payload = payload;
    QCOMPARE(command.loadResponse(response), result);
    // A refused response leaves both values at the -1 set by Values, even where their own bytes
    // were readable.
    QCOMPARE(v.a.value(), result ? 0x2A : -1);
    QCOMPARE(v.b.value(), result ? 0x2B : -1);
    // The -1 committed by Values does not count as initialized, so this turns true with the first
    // accepted load.
    QCOMPARE(v.a.isInitialized(), result);
    QCOMPARE(v.a.readState, quint8(result ? HParameter::StateRead : HParameter::StateFailed));
    // The command's index is left on the parameter whether the load was accepted or refused.
    QCOMPARE(v.b.commandTag, quint16(3));
}

void TestHartCommand::notSupported()
{
    Values v;
    HartCommand plain(48);
    plain.kind = HartCommand::Write;
    QString text = "untouched";
    // 64 is the HART response code for a command that is not implemented. A write that is not
    // marked optional does not get this excuse, and the text stays as it was.
    QVERIFY(!plain.checkNotSupported(64, text));
    QCOMPARE(text, QString("untouched"));
    // Any read may be left out, but command 0: without it there is no device.
    HartCommand identity(0);
    QVERIFY(!identity.checkNotSupported(64, text));
    QVERIFY(!identity.isUnsupported());
    HartCommand read(48);
    QVERIFY(read.checkNotSupported(64, text));
    QVERIFY(read.isUnsupported());

    HartCommand command(521);
    command.optional = true;
    command.addResponseData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 8, 8));
    // Set to read beforehand, to show below that the state is taken back once the command turns
    // out to be unsupported.
    v.a.readState = HParameter::StateRead;
    // Another response code does not mark the command, even though it is optional.
    QVERIFY(!command.checkNotSupported(65, text));
    QVERIFY(command.checkNotSupported(64, text));
    QCOMPARE(text, QString("Команда 521 - в текущей версии прошивки устройства команда не поддерживается!"));
    // Values of an unsupported command can no longer be edited, as the device could not take them.
    QVERIFY(!v.a.isWritable());
    QVERIFY(!v.b.isWritable());
    QCOMPARE(v.a.readState, quint8(HParameter::StateNotRead));

    // The reply of an unimplemented command has no data: its values are hidden, not a failed load.
    HartResponse response;
    // Returns true for an empty payload because the command was marked above. The values are
    // hidden although their state says failed.
    QVERIFY(command.loadResponse(response));
    QVERIFY(v.a.isHidden());
    QVERIFY(v.b.isHidden());
    QCOMPARE(v.b.readState, quint8(HParameter::StateFailed));
}

void TestHartCommand::marks()
{
    Values v;
    HartCommand command(35);
    command.index = 11;
    command.addRequestData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    // A constant has no parameter behind it, so marking has to pass over it.
    command.addRequestData(HartCommandDataConstant(0x01, 8, 8));
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 0, 8));
    command.markParametersRetrying();
    // Marks reach the parameters of the request and of the response alike.
    QCOMPARE(v.a.readState, quint8(HParameter::StateRepeating));
    QCOMPARE(v.b.readState, quint8(HParameter::StateRepeating));
    QCOMPARE(v.a.commandTag, quint16(11));
    command.markParametersFailed();
    QCOMPARE(v.a.readState, quint8(HParameter::StateFailed));
    QCOMPARE(v.b.readState, quint8(HParameter::StateFailed));
}

void TestHartCommand::referenceRules()
{
    Values v;
    HartCommand command(3);
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 0, 8));
    // An item without a parameter. It must not be matched with the rule below whose parameter is
    // null.
    command.addResponseData(HartCommandDataConstant(0x01, 8, 8));
    command.addResponseData(HartCommandDataParameter(&v.a, WireUnsigned, 16, 8));

    QStringList calls;
    HartRule ruleA1{&v.a, [&] { calls << "a1"; }};
    HartRule ruleB{&v.b, [&] { calls << "b"; }};
    HartRule ruleA2{&v.a, [&] { calls << "a2"; }};
    HartRule empty{&v.a, {}};
    HartRule other{&v.tag, [&] { calls << "tag"; }};
    HartRule orphan{nullptr, [&] { calls << "null"; }};
    command.applyReferenceRules({&ruleA1, &ruleB, &empty, &ruleA2, &other, &orphan});
    // The response items give the order, so b comes before a although a1 stands first in the list.
    // Rules for the same parameter keep their list order. A rule without a function, for a
    // parameter outside the response or with a null parameter is skipped.
    QCOMPARE(calls, QStringList({"b", "a1", "a2"}));
}

void TestHartCommand::hasResponseParameter()
{
    Values v;
    HartCommand command(3);
    command.addRequestData(HartCommandDataParameter(&v.a, WireUnsigned, 0, 8));
    command.addResponseData(HartCommandDataParameter(&v.b, WireUnsigned, 0, 8));
    // One match in the list is enough. Request items do not count, so a list with just the request
    // parameter gives false, as does an empty one.
    QVERIFY(command.hasResponseParameter({&v.tag, &v.b}));
    QVERIFY(!command.hasResponseParameter({&v.a}));
    QVERIFY(!command.hasResponseParameter({}));
}

QTEST_GUILESS_MAIN(TestHartCommand)
#include "tst_hartcommand.moc"
