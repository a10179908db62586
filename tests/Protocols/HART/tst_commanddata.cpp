/*
 * Checks how parameter values and constants are packed into a HART request and unpacked from a
 * reply. The namespace helpers hide the concrete parameter classes behind a type number and a
 * QVariant, so one table of rows can drive numbers, choices, texts, times and dates through the
 * same test body. Each body builds a parameter, wraps it in an item with a wire code, a bit offset
 * and a bit length, then writes it to a fresh request or reads it from a hand-made payload. The
 * read tests also check the parameter's bookkeeping: read state, command tag, pending user edit
 * and visibility. CommonTexts must be created before the tests run, which initTestCase does.
 */
#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"
#include "hartrequest.h"
#include "hartresponse.h"

#include "parameters.h"

#include <QtTest>
#include <cmath>
#include <memory>

namespace {

// The parameters are given the addresses of the caption and the choice list, so both live at
// namespace scope and outlast every parameter built in a test.
const QString caption = QStringLiteral("value");
QList<ListItem> enumItems{{QStringLiteral("one"), 1}, {QStringLiteral("two"), 2}};

// A parameter of the given type; limits (where the type has them) from lower to upper.
std::unique_ptr<HParameter> makeParameter(int type, const QVariant &lower = {}, const QVariant &upper = {})
{
    // A missing limit becomes NAN for the floating types, INT_MAX for integers and an invalid
    // QTime or QDate for the rest. Enum and string have no range, so both limits are ignored for
    // them.
    switch (type) {
    case HParameter::TypeDouble:
        return std::make_unique<ParameterDouble>(&caption, lower.isValid() ? lower.toDouble() : NAN,
                                                 upper.isValid() ? upper.toDouble() : NAN, 1);
    case HParameter::TypeFloat:
        return std::make_unique<ParameterFloat>(&caption, lower.isValid() ? lower.toFloat() : NAN,
                                                upper.isValid() ? upper.toFloat() : NAN, 1);
    case HParameter::TypeInt:
        return std::make_unique<ParameterInt>(&caption, lower.isValid() ? lower.toInt() : INT_MAX,
                                              upper.isValid() ? upper.toInt() : INT_MAX, 1);
    case HParameter::TypeEnum:
        return std::make_unique<ParameterEnum>(&caption, &enumItems, 1);
    case HParameter::TypeString:
        // Room for 32 characters is more than any text in the rows needs, so a cut seen in a test
        // comes from the wire field and not from the parameter.
        return std::make_unique<ParameterString>(&caption, 32, 1);
    case HParameter::TypeTime:
        return std::make_unique<ParameterTime>(&caption, lower.toTime(), upper.toTime(), 1);
    case HParameter::TypeDate:
        return std::make_unique<ParameterDate>(&caption, lower.toDate(), upper.toDate(), 1);
    }
    // Reached only for a type without a case above. The callers use the result unchecked, so a new
    // type in a row needs a case here, in setValue() and in valueOf().
    return nullptr;
}

// Picks the concrete class by type() because each has its own setter and argument type. The static
// casts hold only while type() matches the real class. A type without a case leaves the parameter
// unchanged.
void setValue(HParameter *p, const QVariant &v)
{
    switch (p->type()) {
    case HParameter::TypeDouble:
        static_cast<ParameterDouble *>(p)->setValue(v.toDouble());
        break;
    case HParameter::TypeFloat:
        static_cast<ParameterFloat *>(p)->setValue(v.toFloat());
        break;
    case HParameter::TypeInt:
        static_cast<ParameterInt *>(p)->setValue(v.toInt());
        break;
    case HParameter::TypeEnum:
        // The code is narrowed to 16 bits, so rows for choices must stay within -32768 to 32767.
        static_cast<ParameterEnum *>(p)->setValue(qint16(v.toInt()));
        break;
    case HParameter::TypeString:
        static_cast<ParameterString *>(p)->setText(v.toString());
        break;
    case HParameter::TypeTime:
        static_cast<ParameterTime *>(p)->setValue(v.toTime());
        break;
    case HParameter::TypeDate:
        static_cast<ParameterDate *>(p)->setValue(v.toDate());
        break;
    }
}

// The counterpart of setValue(): it brings the current value back as a QVariant that can be
// compared with a row's expected column. A type without a case gives an invalid QVariant, which
// would not match a row that expects a value.
QVariant valueOf(const HParameter *p)
{
    switch (p->type()) {
    case HParameter::TypeDouble:
        return static_cast<const ParameterDouble *>(p)->value();
    case HParameter::TypeFloat:
        // Widened to double because the rows hold double literals. The values used, such as 1.0,
        // 2.5 and 5.0, are exact in a float, so an exact comparison works.
        return double(static_cast<const ParameterFloat *>(p)->value);
    case HParameter::TypeInt:
        return static_cast<const ParameterInt *>(p)->value();
    case HParameter::TypeEnum:
        // Returned as int to match the type of the expected values in the rows.
        return int(static_cast<const ParameterEnum *>(p)->value());
    case HParameter::TypeString:
        return static_cast<const ParameterString *>(p)->value();
    case HParameter::TypeTime:
        return static_cast<const ParameterTime *>(p)->value();
    case HParameter::TypeDate:
        return static_cast<const ParameterDate *>(p)->value();
    }
    return {};
}

// Only the payload is filled in; the other members keep what the default constructor gives them.
// Offsets in the items count from the first byte of this payload.
HartResponse responseWith(const QByteArray &payload)
{
    HartResponse response;
    response.payload = payload;
    return response;
}

} // namespace

// Qt Test runs each private slot as a test and first calls the slot of the same name ending in
// _data, if there is one, to fill its table. Renaming a test therefore means renaming both.
class TestCommandData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { CommonTexts::create(); }
    void write_data();
    void write();
    void bitFieldsShareByte_data();
    void bitFieldsShareByte();
    void read_data();
    void read();
    void shortPayload_data();
    void shortPayload();
    void readKeepsUserEdit_data();
    void readKeepsUserEdit();
    void constantItem_data();
    void constantItem();
    void defaultBitLength();
    void bitsFromBytes();
};

void TestCommandData::write_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    // Wire codes stand as plain numbers. In these rows 2 is an integer high byte first, 3 low byte
    // first, 4 a signed one and 5 a bit field; 6 and 7 are floats in the two byte orders, 8 is a
    // time, 9 a date, 10 Latin-1 and 11 packed ASCII.
    QTest::addColumn<int>("wire");
    // Offset and length count bits, not bytes: offset 8 with length 16 fills bytes 1 and 2.
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("expected");

    // Expected bytes of a refused write: the request must stay empty, not hold a part of the value
    // or zero padding.
    const QByteArray nothing;
    // The byte before the field is created and filled with zero, so 0x1234 at bit 8 gives 00 12
    // 34.
    QTest::newRow("int 16 bits at byte 1") << int(HParameter::TypeInt) << QVariant(0x1234) << 2 << 8 << 16
                                           << true << QByteArray::fromHex("001234");
    // 1193046 is 0x123456, sent low byte first as 56 34 12.
    QTest::newRow("int 24 bits low byte first") << int(HParameter::TypeInt) << QVariant(1193046) << 3 << 0
                                                << 24 << true << QByteArray::fromHex("563412");
    // At 32 bits the whole int fits, so a negative value goes out in two's complement: -2 becomes
    // FF FF FF FE.
    QTest::newRow("int 32 bits") << int(HParameter::TypeInt) << QVariant(-2) << 4 << 0 << 32 << true
                                 << QByteArray::fromHex("FFFFFFFE");
    // A value its field cannot carry would reach the device as another number: refused.
    QTest::newRow("int too big for 8 bits")
        << int(HParameter::TypeInt) << QVariant(0x1FF) << 2 << 0 << 8 << false << nothing;
    // The largest value that 8 bits carry, the accepted neighbour of the refused 0x1FF (511)
    // above.
    QTest::newRow("int 255 in 8 bits") << int(HParameter::TypeInt) << QVariant(255) << 2 << 0 << 8 << true
                                       << QByteArray::fromHex("FF");
    QTest::newRow("negative int unsigned 16 bits")
        << int(HParameter::TypeInt) << QVariant(-1) << 2 << 0 << 16 << false << nothing;
    QTest::newRow("int too big for 24 bits")
        << int(HParameter::TypeInt) << QVariant(0x1000000) << 3 << 0 << 24 << false << nothing;
    QTest::newRow("int 24 bits full") << int(HParameter::TypeInt) << QVariant(0xFFFFFF) << 2 << 0 << 24 << true
                                      << QByteArray::fromHex("FFFFFF");
    // The signed 16-bit range ends at -32768, sent as 80 00; one less is refused in the next row.
    QTest::newRow("signed -32768 in 16 bits") << int(HParameter::TypeInt) << QVariant(-32768) << 4 << 0 << 16
                                              << true << QByteArray::fromHex("8000");
    QTest::newRow("signed -32769 in 16 bits")
        << int(HParameter::TypeInt) << QVariant(-32769) << 4 << 0 << 16 << false << nothing;
    // Two bits hold 0 to 3, so 4 is the first value refused. The range follows the field length,
    // not whole bytes.
    QTest::newRow("int 4 in a 2-bit field")
        << int(HParameter::TypeInt) << QVariant(4) << 5 << 0 << 2 << false << nothing;
    // Unlike the integer -1 above, the same wire code and length take a choice's -1 and send its
    // bit pattern FF FF.
    QTest::newRow("enum code 16 bits")
        << int(HParameter::TypeEnum) << QVariant(-1) << 2 << 0 << 16 << true << QByteArray::fromHex("FFFF");
    QTest::newRow("float high byte first") << int(HParameter::TypeFloat) << QVariant(1.0) << 6 << 0 << 32
                                           << true << QByteArray::fromHex("3F800000");
    QTest::newRow("float low byte first") << int(HParameter::TypeFloat) << QVariant(1.0) << 7 << 0 << 32
                                          << true << QByteArray::fromHex("0000803F");
    // A double is narrowed to the 4-byte float on the wire: -2.5 is C0 20 00 00, placed after two
    // zero bytes because the offset is 16 bits.
    QTest::newRow("double as float at byte 2") << int(HParameter::TypeDouble) << QVariant(-2.5) << 6 << 16
                                               << 32 << true << QByteArray::fromHex("0000C0200000");
    // The wire counts 1/32 ms since midnight: 12:00 is 43200000 ms, times 32 is 1382400000, or
    // 0x5265C000.
    QTest::newRow("time 12:00") << int(HParameter::TypeTime) << QVariant(QTime(12, 0)) << 8 << 0 << 32 << true
                                << QByteArray::fromHex("5265C000");
    // A time that is not set is still written, as zero, which is also what midnight gives; the
    // write is not refused.
    QTest::newRow("invalid time") << int(HParameter::TypeTime) << QVariant(QTime()) << 8 << 0 << 32 << true
                                  << QByteArray::fromHex("00000000");
    // One byte each for day, month and years since 1900: 15 is 0F, 3 is 03 and 2024 - 1900 = 124
    // is 7C.
    QTest::newRow("date 2024-03-15") << int(HParameter::TypeDate) << QVariant(QDate(2024, 3, 15)) << 9 << 0
                                     << 24 << true << QByteArray::fromHex("0F037C");
    // Each character takes one byte, and the rest of the field is filled with zeros: three
    // characters in a 5-byte field leave two zero bytes.
    QTest::newRow("latin-1 shorter text") << int(HParameter::TypeString) << QVariant("AB\u00C4") << 10 << 8
                                          << 40 << true << QByteArray::fromHex("004142C40000");
    // A text longer than its field is cut and the write still succeeds: 16 bits keep two of the
    // four characters.
    QTest::newRow("latin-1 cut to field") << int(HParameter::TypeString) << QVariant("ABCD") << 10 << 0 << 16
                                          << true << QByteArray::fromHex("4142");
    // A letter outside Latin-1 would reach the device as "?": the text is refused whole.
    QTest::newRow("latin-1 outside refused")
        << int(HParameter::TypeString) << QVariant("A\u0414") << 10 << 0 << 16 << false << nothing;
    // Four characters take three bytes, 6 bits each. T, A, G and 1 are 010100, 000001, 000111 and
    // 110001, which join to 50 11 F1. The 48-bit field holds eight characters, so four spaces
    // (100000 each) follow as 82 08 20.
    QTest::newRow("packed ascii") << int(HParameter::TypeString) << QVariant("TAG1") << 11 << 0 << 48 << true
                                  << QByteArray::fromHex("5011F1820820");
    QTest::newRow("packed ascii lower case")
        << int(HParameter::TypeString) << QVariant("tag") << 11 << 0 << 48 << false << nothing;
    // From here on the value itself would fit; the pairing of parameter type and wire code
    // decides. An integer is not converted to a float, a choice is not sent as text, and a text is
    // not parsed as a number.
    QTest::newRow("int as float refused")
        << int(HParameter::TypeInt) << QVariant(1) << 6 << 0 << 32 << false << nothing;
    QTest::newRow("enum as text refused")
        << int(HParameter::TypeEnum) << QVariant(1) << 10 << 0 << 8 << false << nothing;
    QTest::newRow("text as number refused")
        << int(HParameter::TypeString) << QVariant("A") << 2 << 0 << 8 << false << nothing;
    QTest::newRow("wire none refused")
        << int(HParameter::TypeFloat) << QVariant(1.0) << 1 << 0 << 32 << false << nothing;
}

void TestCommandData::write()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(int, wire);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(bool, ok);
    QFETCH(QByteArray, expected);

    auto parameter = makeParameter(type);
    setValue(parameter.get(), value);
    HartCommandDataParameter item(parameter.get(), quint8(wire), offset, length);
    HartRequest request;
    // A refusal is the return value false. The bytes are compared in that case too, which shows
    // that the request was not touched.
    QCOMPARE(item.write(request), ok);
    // Compared as hex so that a failure prints readable bytes.
    QCOMPARE(request.bytes.toHex(' '), expected.toHex(' '));
}

void TestCommandData::bitFieldsShareByte_data()
{
    QTest::addColumn<bool>("reversed");
    QTest::newRow("in order") << false;
    QTest::newRow("reversed") << true;
}

// Two flags in one byte must be merged, whichever is written first. Bits count from the lowest bit
// of each byte, so bits 8 and 9 are 0x01 and 0x02 of byte 1 and together give 00 03. A write that
// replaced the whole byte would leave only the later flag.
void TestCommandData::bitFieldsShareByte()
{
    QFETCH(bool, reversed);
    auto a = makeParameter(HParameter::TypeInt);
    auto b = makeParameter(HParameter::TypeInt);
    setValue(a.get(), 1);
    setValue(b.get(), 1);
    HartCommandDataParameter first(a.get(), WireBit, 8);
    HartCommandDataParameter second(b.get(), WireBit, 9);
    HartRequest request;
    if (reversed) {
        QVERIFY(second.write(request));
        QVERIFY(first.write(request));
    } else {
        QVERIFY(first.write(request));
        QVERIFY(second.write(request));
    }
    QCOMPARE(request.bytes.toHex(' '), QByteArray("00 03"));
}

void TestCommandData::read_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("lower");
    QTest::addColumn<QVariant>("upper");
    QTest::addColumn<int>("wire");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariant>("expected");

    // An invalid QVariant makes makeParameter() build the parameter without limits.
    const QVariant none;
    const int i = HParameter::TypeInt;
    // The same two bytes, FF FE, read as -2 with wire code 4 and as 65534 with wire code 2 in the
    // next row.
    QTest::newRow("signed 16 bits") << i << none << none << 4 << 0 << 16 << QByteArray::fromHex("FFFE")
                                    << QVariant(-2);
    QTest::newRow("unsigned 16 bits")
        << i << none << none << 2 << 0 << 16 << QByteArray::fromHex("FFFE") << QVariant(65534);
    // The signed code does not extend the sign of a single byte: FE is 254, not -2.
    QTest::newRow("integer 8 bits unsigned")
        << i << none << none << 4 << 0 << 8 << QByteArray::fromHex("FE") << QVariant(254);
    QTest::newRow("integer 32 bits") << i << none << none << 4 << 8 << 32 << QByteArray::fromHex("00FFFFFFFE")
                                     << QVariant(-2);
    QTest::newRow("24 bits low byte first")
        << i << none << none << 3 << 0 << 24 << QByteArray::fromHex("563412") << QVariant(1193046);
    // Bits 6 and 7 are the top two of byte 0: C0 shifted right by 6 is 3. In the next row 7F gives
    // 1, since its bit 7 is clear and the six bits below are masked out.
    QTest::newRow("2-bit field at bit 6")
        << i << none << none << 2 << 6 << 2 << QByteArray::fromHex("C0") << QVariant(3);
    QTest::newRow("2-bit field at bit 6, low bit")
        << i << none << none << 2 << 6 << 2 << QByteArray::fromHex("7F") << QVariant(1);
    // Bit 9 is bit 1 of byte 1, set in 02. The same bit of byte 0 (FD) is clear, so reading the
    // wrong byte would give 0.
    QTest::newRow("flag bit 9") << i << none << none << 5 << 9 << 1 << QByteArray::fromHex("FD02")
                                << QVariant(1);
    // A reply is not clamped to the parameter's limits: C8 is 200 and stays 200 although the upper
    // limit is 100. The float, double, time and date rows below check the same rule.
    QTest::newRow("int kept beyond its limits")
        << i << QVariant(0) << QVariant(100) << 2 << 0 << 8 << QByteArray::fromHex("C8") << QVariant(200);
    QTest::newRow("enum code") << int(HParameter::TypeEnum) << none << none << 2 << 0 << 16
                               << QByteArray::fromHex("FFFF") << QVariant(-1);
    QTest::newRow("float high byte first") << int(HParameter::TypeFloat) << none << none << 6 << 0 << 32
                                           << QByteArray::fromHex("3F800000") << QVariant(1.0);
    QTest::newRow("float low byte first") << int(HParameter::TypeFloat) << none << none << 7 << 0 << 32
                                          << QByteArray::fromHex("0000803F") << QVariant(1.0);
    QTest::newRow("float kept beyond its limits")
        << int(HParameter::TypeFloat) << QVariant(0) << QVariant(1) << 6 << 0 << 32
        << QByteArray::fromHex("40A00000") << QVariant(5.0);
    QTest::newRow("double kept beyond its limits")
        << int(HParameter::TypeDouble) << QVariant(0) << QVariant(1) << 6 << 8 << 32
        << QByteArray::fromHex("00C0200000") << QVariant(-2.5);
    QTest::newRow("time 12:00") << int(HParameter::TypeTime) << none << none << 8 << 0 << 32
                                << QByteArray::fromHex("5265C000") << QVariant(QTime(12, 0));
    // 0x1F is 31 units of 1/32 ms, just short of a millisecond, and must round down to 0.
    QTest::newRow("time truncated to ms") << int(HParameter::TypeTime) << none << none << 8 << 0 << 32
                                          << QByteArray::fromHex("0000001F") << QVariant(QTime(0, 0));
    QTest::newRow("time kept beyond its limits")
        << int(HParameter::TypeTime) << QVariant(QTime(0, 0, 10)) << QVariant(QTime(1, 0)) << 8 << 0 << 32
        << QByteArray::fromHex("5265C000") << QVariant(QTime(12, 0));
    QTest::newRow("date") << int(HParameter::TypeDate) << none << none << 9 << 0 << 24
                          << QByteArray::fromHex("0F037C") << QVariant(QDate(2024, 3, 15));
    QTest::newRow("date kept beyond its limits")
        << int(HParameter::TypeDate) << QVariant(QDate(2000, 1, 1)) << QVariant(QDate(2020, 1, 1)) << 9 << 0
        << 24 << QByteArray::fromHex("0F037C") << QVariant(QDate(2024, 3, 15));
    // The text ends at the first zero byte, so the 44 ("D") after the zeros is not taken.
    QTest::newRow("latin-1 up to zero") << int(HParameter::TypeString) << none << none << 10 << 0 << 40
                                        << QByteArray::fromHex("414243000044") << QVariant("ABC");
    QTest::newRow("latin-1 zeros only") << int(HParameter::TypeString) << none << none << 10 << 0 << 24
                                        << QByteArray(3, '\0') << QVariant("");
    // Without a zero byte the text ends with the field: two bytes from byte 1 on give two
    // characters.
    QTest::newRow("latin-1 whole field") << int(HParameter::TypeString) << none << none << 10 << 8 << 16
                                         << QByteArray::fromHex("00C441") << QVariant("\u00C4A");
    // The four spaces that pad the field to eight characters are removed again.
    QTest::newRow("packed ascii") << int(HParameter::TypeString) << none << none << 11 << 0 << 48
                                  << QByteArray::fromHex("5011F1820820") << QVariant("TAG1");
}

void TestCommandData::read()
{
    QFETCH(int, type);
    QFETCH(QVariant, lower);
    QFETCH(QVariant, upper);
    QFETCH(int, wire);
    QFETCH(int, offset);
    QFETCH(int, length);
    QFETCH(QByteArray, payload);
    QFETCH(QVariant, expected);

    auto parameter = makeParameter(type, lower, upper);
    HartCommand command(3);
    // The index is what the parameter must carry as its commandTag after the read, so it differs
    // from the 3 passed to the constructor.
    command.index = 7;
    command.addResponseData(HartCommandDataParameter(parameter.get(), quint8(wire), offset, length));

    HartResponse response = responseWith(payload);
    QVERIFY(command.responseItems.first()->read(response, command));
    QCOMPARE(valueOf(parameter.get()), expected);
    QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
    QCOMPARE(parameter->commandTag, quint16(7));
    // A successful read also commits the value: it counts as initialized and shows no pending
    // change.
    QVERIFY(parameter->isInitialized());
    QVERIFY(!parameter->isChanged());
}

void TestCommandData::readKeepsUserEdit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("wire");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("edit"); // invalid: the user changed nothing
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QVariant>("device"); // what the reply carries
    QTest::addColumn<QVariant>("shown");
    QTest::addColumn<bool>("changed");

    // The kind decides what a reply does to a pending edit. A read keeps the edit unless the
    // device returns that same value; the reply to a write replaces it with the value the device
    // reports.
    const int read = HartCommand::Read;
    const int write = HartCommand::Write;
    const QVariant none;
    QTest::newRow("read keeps an edit") << int(HParameter::TypeInt) << 2 << 16 << read << QVariant(7)
                                        << QByteArray::fromHex("0064") << QVariant(100) << QVariant(7) << true;
    QTest::newRow("read of the edited value settles it")
        << int(HParameter::TypeInt) << 2 << 16 << read << QVariant(7) << QByteArray::fromHex("0007")
        << QVariant(7) << QVariant(7) << false;
    QTest::newRow("read without an edit") << int(HParameter::TypeInt) << 2 << 16 << read << none
                                          << QByteArray::fromHex("0064") << QVariant(100) << QVariant(100)
                                          << false;
    QTest::newRow("write reply settles the edit")
        << int(HParameter::TypeInt) << 2 << 16 << write << QVariant(7) << QByteArray::fromHex("0064")
        << QVariant(100) << QVariant(100) << false;
    QTest::newRow("read keeps an edited float")
        << int(HParameter::TypeFloat) << 6 << 32 << read << QVariant(2.5) << QByteArray::fromHex("40400000")
        << QVariant(3.0) << QVariant(2.5) << true;
    QTest::newRow("read keeps an edited choice") << int(HParameter::TypeEnum) << 4 << 8 << read << QVariant(1)
                                                 << QByteArray::fromHex("02") << QVariant(2) << QVariant(1)
                                                 << true;
    QTest::newRow("read keeps an edited text")
        << int(HParameter::TypeString) << 10 << 32 << read << QVariant(QStringLiteral("WXYZ"))
        << QByteArray("ABCD") << QVariant(QStringLiteral("ABCD")) << QVariant(QStringLiteral("WXYZ")) << true;
}

void TestCommandData::readKeepsUserEdit()
{
    QFETCH(int, type);
    QFETCH(int, wire);
    QFETCH(int, bits);
    QFETCH(int, kind);
    QFETCH(QVariant, edit);
    QFETCH(QByteArray, payload);
    QFETCH(QVariant, device);
    QFETCH(QVariant, shown);
    QFETCH(bool, changed);

    std::unique_ptr<HParameter> parameter = makeParameter(type);
    // What an earlier read left: the device's value, committed.
    HartCommand earlier(3);
    earlier.addResponseData(HartCommandDataParameter(parameter.get(), quint8(wire), 0, bits));
    // Four bytes cover the widest item in the rows (32 bits); narrower items use only the leading
    // ones.
    HartResponse first = responseWith(type == HParameter::TypeString ? QByteArray("OLD!") : QByteArray(4, '\0'));
    QVERIFY(earlier.loadResponse(first));
    QVERIFY(!parameter->isChanged());
    // The edit comes after the first read, so the parameter holds two values: the committed one
    // and the user's.
    if (edit.isValid()) {
        setValue(parameter.get(), edit);
        parameter->markEdited(); // as the page's editor does
    }

    HartCommand command(13);
    command.kind = kind;
    command.addResponseData(HartCommandDataParameter(parameter.get(), quint8(wire), 0, bits));
    HartResponse response = responseWith(payload);
    QVERIFY(command.loadResponse(response));
    QCOMPARE(valueOf(parameter.get()), shown);
    QCOMPARE(parameter->isChanged(), changed);
    QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
    // Underneath lies what the device holds now.
    parameter->revert();
    QCOMPARE(valueOf(parameter.get()), device);
}

void TestCommandData::shortPayload_data()
{
    QTest::addColumn<bool>("optional");
    QTest::addColumn<int>("wire");
    QTest::addColumn<QByteArray>("payload");
    // Three bytes are 24 bits, one byte short of the 32-bit item.
    QTest::newRow("mandatory") << false << 6 << QByteArray::fromHex("3F8000");
    QTest::newRow("optional") << true << 6 << QByteArray::fromHex("3F8000");
    // Here all four bytes are present, so the length is not what makes the read fail. The wire
    // code does, in this row and the next.
    QTest::newRow("mandatory, refused wire type") << false << 10 << QByteArray::fromHex("3F800000");
    QTest::newRow("mandatory, wire none") << false << 1 << QByteArray::fromHex("3F800000");
}

void TestCommandData::shortPayload()
{
    QFETCH(bool, optional);
    QFETCH(int, wire);
    QFETCH(QByteArray, payload);

    // The parameter starts with a committed 42, so a read that stored anything before failing
    // would show.
    ParameterInt parameter(&caption, INT_MAX, INT_MAX, 1);
    parameter.setValue(42);
    parameter.commit();
    HartCommand command(3);
    command.index = 2;
    HartCommandDataParameter item(&parameter, quint8(wire), 0, 32);
    item.optional = optional;
    command.addResponseData(item);

    HartResponse response = responseWith(payload);
    // An absent optional item counts as success and hides its parameter; a mandatory one fails the
    // read and leaves the parameter visible. In both cases the old value stays but no longer
    // counts as initialized.
    QCOMPARE(command.responseItems.first()->read(response, command), optional);
    QCOMPARE(parameter.value(), 42);
    QCOMPARE(parameter.isHidden(), optional);
    QCOMPARE(parameter.isInitialized(), false);
    // For an item without a wire type the read state and the command tag are not checked.
    if (wire != WireNone) {
        QCOMPARE(parameter.readState, quint8(HParameter::StateFailed));
        QCOMPARE(parameter.commandTag, quint16(2));
    }
}

void TestCommandData::constantItem_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("same") << QByteArray::fromHex("0005") << true;
    QTest::newRow("different") << QByteArray::fromHex("0006") << false;
    // One byte ends where the constant at bit 8 begins, so a missing constant is refused like a
    // different one.
    QTest::newRow("missing") << QByteArray::fromHex("00") << false;
}

void TestCommandData::constantItem()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, accepted);

    HartCommand command(130);
    // The value 5 in the 8 bits from bit 8 on is written as 00 05. On reading, the same item
    // stores nothing and only compares the reply with its value.
    HartCommandDataConstant constant(0x05, 8, 8);
    HartRequest request;
    QVERIFY(constant.write(request));
    QCOMPARE(request.bytes, QByteArray::fromHex("0005"));
    QCOMPARE(constant.read(responseWith(payload), command), accepted);

    // With WireNone a constant takes no part in the exchange: writing succeeds and adds no bytes,
    // and reading accepts any payload. A parameter item with that wire type is refused instead.
    constant.wireType = WireNone;
    // The request still holds 00 05 from the first write, so it must be emptied before the check
    // for no bytes.
    request.clear();
    QVERIFY(constant.write(request));
    QVERIFY(request.bytes.isEmpty());
    QVERIFY(constant.read(responseWith(payload), command));
}

void TestCommandData::defaultBitLength()
{
    ParameterFloat parameter(&caption, NAN, NAN, 1);
    HartCommand command(3);
    // Without a length the wire type sets it: 32 bits for a float, 8 for an unsigned integer and 1
    // for a bit.
    command.addResponseData(HartCommandDataParameter(&parameter, WireFloat, 0));
    command.addResponseData(HartCommandDataParameter(&parameter, WireUnsigned, 0));
    command.addResponseData(HartCommandDataParameter(&parameter, WireBit, 0));
    command.addRequestData(HartCommandDataConstant(1, 0, 8));
    QCOMPARE(command.responseItems.size(), 3);
    QCOMPARE(command.responseItems.at(0)->bitLength, 32);
    QCOMPARE(command.responseItems.at(1)->bitLength, 8);
    QCOMPARE(command.responseItems.at(2)->bitLength, 1);
    // The items go in as temporaries and are reached later through base pointers. The casts check
    // that the stored items keep their derived class.
    QVERIFY(dynamic_cast<HartCommandDataParameter *>(command.responseItems.at(0)));
    QVERIFY(dynamic_cast<HartCommandDataConstant *>(command.requestItems.at(0)));
    QCOMPARE(command.responseItems.at(0)->parameter, &parameter);
}

void TestCommandData::bitsFromBytes()
{
    // Index 0 is the lowest bit of the first byte and index 15 the highest of the second. Counting
    // from the high bit would set 7 and 8 instead.
    const quint8 bytes[] = {0x01, 0x80};
    const QBitArray bits = HartCommandData::bitsFromBytes(bytes, 16);
    QCOMPARE(bits.count(true), 2);
    QVERIFY(bits.testBit(0));
    QVERIFY(bits.testBit(15));
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestCommandData)
#include "tst_commanddata.moc"
