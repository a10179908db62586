/*
 * Checks the command layer of the three dual-input device models without a connected device: the
 * commands are registered in a fixed order, requests turn into exact bytes, and hand-made replies
 * decode into parameters. Tests get a freshly built device from make(), so values set by one data
 * row cannot leak into the next. Model-specific members are reached through dual() and variable(),
 * which recover the concrete type from the common base. In the table-driven tests for requests and
 * replies, the rows carry small functions that set parameters before a request is built or inspect
 * them after a reply is loaded. CommonTexts and Settings are created once, ahead of the first
 * device.
 */
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "Trel/devicetrelc.h"
#include "commontexts.h"
#include "hartcommand.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include <QtTest>
#include <cstring>
#include <functional>
#include <memory>

namespace {

// Picks the class by name. Any name other than TrelC or GaldV gives a DeviceFennB, so a new model
// needs its own branch here and in dual() and variable(). The caller owns the device, and command
// or parameter pointers taken from it must not be used after the unique_ptr is gone.
std::unique_ptr<HartDeviceCommon> make(const QString &model)
{
    std::unique_ptr<HartDeviceCommon> device;
    if (model == QLatin1String("TrelC"))
        device.reset(new DeviceTrelC);
    else if (model == QLatin1String("GaldV"))
        device.reset(new DeviceGaldV);
    else
        device.reset(new DeviceFennB);
    // The tests look up commands and set parameters straight after make() returns, so the device
    // has to be built here and not by each caller.
    device->build();
    return device;
}

// The three classes each hold their own dual member, so the concrete type has to be found first.
// The pointer casts give null on a mismatch and fall through; the last cast is to a reference and
// throws std::bad_cast if the device is none of the three.
DualInputParameters &dual(HartDeviceCommon &device)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(&device))
        return trel->dual;
    if (auto *gald = dynamic_cast<DeviceGaldV *>(&device))
        return gald->dual;
    return dynamic_cast<DeviceFennB &>(device).dual;
}

// Uses the same cast ladder as dual(), because findVariable() is called on the concrete class. The
// code is the device variable code, such as 9 or 246, and not a position in a list.
DeviceParameterVariable &variable(HartDeviceCommon &device, int code)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(&device))
        return trel->findVariable(code);
    if (auto *gald = dynamic_cast<DeviceGaldV *>(&device))
        return gald->findVariable(code);
    return dynamic_cast<DeviceFennB &>(device).findVariable(code);
}

// Returns only the data the command itself writes, with no frame around it. requests() goes one
// step further and passes the result through the protocol, which is where the number of an
// extended command is added.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Feeds raw reply data to a command as if it had arrived from a device. The reference rules are
// applied only after a successful decode, and the result is returned so that a test can also
// expect a failure.
bool load(HartDevice &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// The commands as "R9 R9 W51 ..." after the common ones.
QString table(const HartDevice &device)
{
    QStringList names;
    // The numeric kind of the command is an index into "RWC": 0 gives R, 1 gives W and 2 gives C.
    // A write command with number 51 becomes "W51". The order of the enum behind kind therefore
    // has to match these letters.
    for (const HartCommand *command : device.commands)
        names << QString("RWC").at(command->kind) + QString::number(command->number);
    return names.join(' ');
}

// Builds the expected run of per-variable commands in the same notation as table(). With codes 7
// and 8, and 8 listed as having no damping, the result is "R54 R160 W55 R54 R160": the write of
// damping is left out, the two reads stay.
QString variableCommands(const QList<int> &codes, const QList<int> &withoutDamping)
{
    QStringList names;
    for (int code : codes) {
        names << "R54" << "R160";
        if (!withoutDamping.contains(code))
            names << "W55";
    }
    return names.join(' ');
}

// Gives the four bytes of a float with the highest byte first, whatever the byte order of the
// host, since the shifts work on the value and not on memory. For 1.0 the bits are 3F800000, so
// the bytes are 3F 80 00 00.
QByteArray floatBytes(float value)
{
    // memcpy takes over the bit pattern; a cast to quint32 would convert the number instead and
    // turn 12.5 into 12.
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray bytes;
    for (int i = 3; i >= 0; --i)
        bytes.append(char(bits >> (8 * i)));
    return bytes;
}

using Setter = std::function<void(HartDeviceCommon &)>;
using Checker = std::function<bool(HartDeviceCommon &)>;

} // namespace

// QtTest keeps column values in QVariant, so both function types must be known to the meta-type
// system before addColumn and QFETCH can use them. The macro has to stand outside any namespace,
// which is why it follows the closing brace.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Checker)

class TestDualInputCommands : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this slot once before the others, by its reserved name.
    void initTestCase();

    // A slot ending in _data fills the table for the slot of the same name without the suffix,
    // which then runs once per row. Renaming one of a pair means renaming both.
    void registrationOrder_data();
    void registrationOrder();
    void variableGroups();
    void requests_data();
    void requests();
    void dateOutsideItsField_data();
    void dateOutsideItsField();
    void replies_data();
    void replies();
    void secretPasswords();
    void responseTexts_data();
    void responseTexts();
};

void TestDualInputCommands::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestDualInputCommands::registrationOrder_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("expected");
    const QString common = "R0 R3 W6 R7 R8 R12 R13 R14 R15 R16 W17 W18 W19 R20 W22 C38 W59 W35 C40 C42 C45 C46 W49";
    // Codes 0 to 11 are followed by 244 to 249. The second list stops at 9 before that jump, so
    // the model using it has two variables fewer and gets no R54 and R160 for codes 10 and 11.
    const QList<int> twelve{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 244, 245, 246, 247, 248, 249};
    const QList<int> ten{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 244, 245, 246, 247, 248, 249};
    // Variables 8, 9, 244 and 245 have no W55 in the two models that use this string. In the FennB
    // row only 244 and 245 lack it, so 8 and 9 do get a damping command there.
    const QString trelVariables = variableCommands(twelve, {8, 9, 244, 245});
    const QString output = "R128 R129 W130 W131 W132 W133 W134";
    QTest::newRow("ТРЕЛ В-H") << "TrelC"
                              << common + " R9 R9 R9 R50 W51 " + trelVariables + " R48 R95 " + output +
                                     " R146 W147 R1025 W1152 W1154 R1026 W1155 W1156 R1027 W1157 R148 W149 W150"
                                     " R152 W153 R154 C123 C124 C155 C156 C162 C163 C164 C125 C126";
    // Here R48 comes directly after the common commands and not after the variables. The row also
    // has no R1026, W1155, W1156 or W149, which the other two models register.
    QTest::newRow("ГАЛД В") << "GaldV"
                            << common + " R48 R9 R9 R9 R50 W51 " + trelVariables +
                                   " R95 R1025 W1152 W1154 R1027 W1157 " + output +
                                   " R146 W147 R148 W150 R152 W153 R154 C155 C156 C162 C163 C164 C123 C124 C125 C126";
    // Only this model has the block C135 to W145, and it has no R152, W153, R154, C155 or C156.
    // Since the whole string is compared, a command that moves, doubles or disappears fails the
    // row.
    QTest::newRow("ФЕНН Б") << "FennB"
                            << common + " R9 R9 R9 R50 W51 " + variableCommands(ten, {244, 245}) +
                                   " R48 R95 R1025 W1152 W1154 R1026 W1155 W1156 R1027 W1157 " + output +
                                   " C135 R136 W137 W138 W139 W140 W141 W142 W143 W144 W145 R146 W147 R148 W149 W150"
                                   " C123 C124 C162 C163 C164 C125 C126";
}

void TestDualInputCommands::registrationOrder()
{
    QFETCH(QString, model);
    QFETCH(QString, expected);
    auto device = make(model);
    QCOMPARE(table(*device), expected);
}

// Command 9 found by number is the PV to QV group, in every model.
void TestDualInputCommands::variableGroups()
{
    for (const QString &model : {"TrelC", "GaldV", "FennB"}) {
        auto device = make(model);
        // Three command objects share the number 9, and findCommand() has to return the one that
        // asks for codes 244 to 249, written F4 to F9 in hex. Returning the first match in
        // registration order is not something to assume here.
        QCOMPARE(request(device->findCommand(9)), QByteArray::fromHex("F4F5F6F7F8F9"));
    }
    auto fenn = make("FennB");
    QList<HartCommand *> groups;
    for (HartCommand *command : fenn->commands) {
        if (command->number == 9)
            groups << command;
    }
    // The third object with number 9, index 2 in registration order, asks for variables 8 and 9.
    // It can be reached only by walking the command list, as a lookup by number gives another
    // group.
    QCOMPARE(request(groups.at(2)), QByteArray::fromHex("0809"));
    // Slot 1 of the answer: code 9, class, unit 33, value 12.5, status good.
    QByteArray answer = QByteArray::fromHex("00") + QByteArray::fromHex("0840") + QByteArray(1, char(32)) +
                        floatBytes(1.0f) + QByteArray::fromHex("C0") + QByteArray::fromHex("0940") +
                        QByteArray(1, char(33)) + floatBytes(12.5f) + QByteArray::fromHex("C0");
    // The answer has one leading byte and then eight bytes per variable: code, class, unit, four
    // bytes of value and status. Slot 0 fills bytes 1 to 8 and slot 1 bytes 9 to 16.
    QVERIFY(load(*fenn, groups.at(2), answer));
    QCOMPARE(variable(*fenn, 9).prValue->value(), 12.5);
    QCOMPARE(variable(*fenn, 9).prUnits->value(), qint16(33));
    // The quality sits in the top two bits of the status byte: 0xC0 is 11000000 in binary, which
    // gives 3.
    QCOMPARE(variable(*fenn, 9).prPdq->value(), qint16(3));
    // A slot cut short leaves that slot's values undecoded.
    QVERIFY(!load(*fenn, groups.at(2), answer.left(12)));
    // Twelve bytes hold the leading byte, the whole of slot 0 and only code, class and unit of
    // slot 1, so its float has no bytes left. Variable 9 is marked failed, while variable 8 keeps
    // the 1.0 decoded from the complete slot.
    QCOMPARE(variable(*fenn, 9).prValue->readState, quint8(HParameter::StateFailed));
    QCOMPARE(variable(*fenn, 8).prValue->value(), 1.0);
}

void TestDualInputCommands::requests_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("command");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QByteArray>("expected");

    using Set = Setter;
    // The serial number takes three bytes, high byte first. The date follows as day, month and
    // year counted from 1900: 15, 3 and 2024 - 1900 = 124 give 0F 03 7C.
    QTest::newRow("124 serial and date") << "TrelC" << 124 << Set([](HartDeviceCommon &d) {
        dual(d).action_info_serial_number_write->setValue(0x0A0B0C);
        dual(d).action_profile_date_write->setValue(QDate(2024, 3, 15));
    }) << QByteArray::fromHex("0A0B0C0F037C");
    // The data starts with the command number, 1157 = 0x0485, and a zero byte. A, B and C follow,
    // and R0 closes the request even though it is the first of the four in the configuration menu.
    QTest::newRow("1157 coefficients, R0 last")
        << "TrelC" << 1157 << Set([](HartDeviceCommon &d) {
               dual(d).conf_cvd_a->setValue(1.0f);
               dual(d).conf_cvd_b->setValue(2.0f);
               dual(d).conf_cvd_c->setValue(-2.0f);
               dual(d).conf_cvd_r0->setValue(100.0f);
           })
        << QByteArray::fromHex("0485" "00" "3F800000" "40000000" "C0000000" "42C80000");
    QTest::newRow("1156 unit and temperature")
        << "FennB" << 1156 << Set([](HartDeviceCommon &d) {
               dual(d).conf_comp_units->setValue(33);
               dual(d).conf_comp_value->setValue(2.0f);
           })
        << QByteArray::fromHex("0484" "00" "21" "40000000");
    // An empty Setter leaves the device as build() made it. Even a read with a number above 255
    // sends data: 1025 = 0x0401 and the zero byte.
    QTest::newRow("1025 reads with a zero") << "GaldV" << 1025 << Set() << QByteArray::fromHex("0401" "00");
    QTest::newRow("162 state, password high first")
        << "GaldV" << 162 << Set([](HartDeviceCommon &d) {
               d.infoCommon.info_write_protect_write->setValue(1);
               dual(d).action_password->setValue(0x1234);
           })
        << QByteArray::fromHex("011234");
    QTest::newRow("155 service lock") << "TrelC" << 155 << Set([](HartDeviceCommon &d) {
        dual(d).info_write_protect_service_write->setValue(1);
        dual(d).action_password->setValue(0xBEEF);
    }) << QByteArray::fromHex("01BEEF");
    QTest::newRow("163 old, new") << "FennB" << 163 << Set([](HartDeviceCommon &d) {
        dual(d).action_password_old->setValue(0x0102);
        dual(d).action_password_new->setValue(0x0304);
    }) << QByteArray::fromHex("01020304");
    QTest::newRow("164 password") << "FennB" << 164 << Set([](HartDeviceCommon &d) {
        dual(d).action_password->setValue(0x4321);
    }) << QByteArray::fromHex("4321");
    QTest::newRow("123 mode, password") << "TrelC" << 123 << Set([](HartDeviceCommon &d) {
        dual(d).action_password->setValue(0x0001);
    }) << QByteArray::fromHex("000001");
    // The five masks share one byte. Only two are set here, so the rest of 0x0A comes from the
    // values the parameters have after build(); changing those defaults changes this expectation.
    QTest::newRow("133 mask bits") << "TrelC" << 133 << Set([](HartDeviceCommon &d) {
        dual(d).conf_mask_electronic_fail->setValue(0);
        dual(d).conf_mask_function_check->setValue(1);
    }) << QByteArray::fromHex("0A");
    QTest::newRow("147 four switches") << "FennB" << 147 << Set() << QByteArray::fromHex("55555555");
    // The same command is one byte longer on this model, because the ADC rate follows the four
    // switch bytes.
    QTest::newRow("147 and the ADC rate") << "TrelC" << 147 << Set() << QByteArray::fromHex("5555555500");
    QTest::newRow("150 two wires") << "GaldV" << 150 << Set([](HartDeviceCommon &d) {
        dual(d).conf_wire_r1->setValue(1.0f);
    }) << QByteArray::fromHex("3F800000" "00000000");
    QTest::newRow("137 one byte") << "FennB" << 137 << Set([](HartDeviceCommon &d) {
        dual(d).relay_lock_code->setValue(1);
    }) << QByteArray::fromHex("01");
    QTest::newRow("145 relay mask") << "FennB" << 145 << Set([](HartDeviceCommon &d) {
        dual(d).relay_mask_maintance_req->setValue(1);
    }) << QByteArray::fromHex("10");
    QTest::newRow("51 assignment") << "FennB" << 51 << Set() << QByteArray::fromHex("00010809");
    QTest::newRow("160 of variable 0") << "TrelC" << 160 << Set() << QByteArray::fromHex("00");
}

void TestDualInputCommands::requests()
{
    QFETCH(QString, model);
    QFETCH(int, command);
    QFETCH(Setter, set);
    QFETCH(QByteArray, expected);
    auto device = make(model);
    // Rows that need no preparation pass an empty function, and calling an empty std::function
    // would throw.
    if (set)
        set(*device);
    HartCommand *found = device->findCommand(quint16(command));
    QVERIFY(found);
    // The data as it goes out in the frame, a 16-bit number in front for commands above 255.
    HartRequest frame;
    found->buildRequest(frame);
    device->protocol->writeFrame(frame, *device, *found);
    // The last byte of the frame is the check byte, so the data is cut out just before it. For
    // command 162 three bytes are expected: mid() starts four bytes from the end and takes 01 12
    // 34. Hex text makes a mismatch readable in the test output.
    QCOMPARE(frame.bytes.mid(frame.bytes.size() - 1 - expected.size(), expected.size()).toHex(), expected.toHex());
}

// A date the three bytes cannot hold is refused with the parameter named, never wrapped.
void TestDualInputCommands::dateOutsideItsField_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("sent");
    // One byte holds the year as an offset from 1900, so 0 to 255 covers 1900 to 2155. 2156 would
    // need 256 and 1899 would need -1; both sit one step outside the range.
    QTest::newRow("1900") << QDate(1900, 1, 1) << true;
    QTest::newRow("2155") << QDate(2155, 12, 31) << true;
    QTest::newRow("2156") << QDate(2156, 1, 1) << false;
    QTest::newRow("1899") << QDate(1899, 12, 31) << false;
}

void TestDualInputCommands::dateOutsideItsField()
{
    QFETCH(QDate, date);
    QFETCH(bool, sent);
    auto device = make("FennB");
    dual(*device).action_profile_date_write->setValue(date);
    HartCommand *command = device->findCommand(124);
    HartRequest request;
    // The return value and isRequestRefused() must agree, so that a caller can tell a refused
    // request from one that was built. The message is checked only for refused dates.
    QCOMPARE(command->buildRequest(request), sent);
    QCOMPARE(command->isRequestRefused(), !sent);
    if (!sent)
        QVERIFY(command->message.contains(QStringLiteral("«Дата производства»")));
}

void TestDualInputCommands::replies_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<Checker>("check");

    using Check = Checker;
    // The buffer serves two layouts. Byte 42 holds 7 and byte 50 holds 9, so a model reading the
    // ADC counter from the wrong place gets the other number. The first two bytes at 0xFF make a
    // 16-bit counter of 65535, which also shows that it is read as unsigned.
    QByteArray stats(51, '\0');
    stats[42] = char(7);
    stats[50] = char(9);
    stats[0] = char(0xFF);
    stats[1] = char(0xFF);
    QTest::newRow("128 ADC errors at byte 42") << "TrelC" << 128 << stats.left(43) << Check([](HartDeviceCommon &d) {
        return dual(d).chstat_count_adc->value() == 7 && dual(d).chstat_count_gap->value() == 65535;
    });
    QTest::newRow("128 ADC errors at byte 50") << "FennB" << 128 << stats << Check([](HartDeviceCommon &d) {
        return dual(d).chstat_count_adc->value() == 9;
    });
    // One reply has to fill two parameters with the same mode, the one shown as information and
    // the one used in the configuration.
    QTest::newRow("129 current mode twice")
        << "GaldV" << 129 << QByteArray::fromHex("0001FB") + QByteArray(21, '\0') + QByteArray::fromHex("00")
        << Check([](HartDeviceCommon &d) {
               return d.infoCommon.info_out_current_mode->value() == 1 &&
                      d.infoCommon.conf_out_current_mode->value() == 1 &&
                      dual(d).info_out_alarm_select->toString() == QStringLiteral("Нет");
           });
    // Date in three bytes, checksum AB12 in two, then four bytes of packed switches. What follows
    // depends on the model: TrelC has the ADC rate before the version text, FennB starts the text
    // at once, so a wrong layout would shift the string by one byte.
    const QByteArray profile = QByteArray::fromHex("0F037C" "AB12" "89555555");
    QTest::newRow("146 version after the ADC rate")
        << "TrelC" << 146 << profile + QByteArray::fromHex("01") + QByteArray("V1.2.3")
        << Check([](HartDeviceCommon &d) {
               return dual(d).profile_mversion->toString() == QStringLiteral("V1.2.3") &&
                      dual(d).profile_date->value() == QDate(2024, 3, 15) && dual(d).profile_crc->value() == 0xAB12 &&
                      dual(d).conf_adc_rate->value() == 1 &&
                      dual(d).conf_safety_profile->toString() == QStringLiteral("NAMUR");
           });
    QTest::newRow("146 version after the switches")
        << "FennB" << 146 << profile + QByteArray("V1.2.3") << Check([](HartDeviceCommon &d) {
               return dual(d).profile_mversion->toString() == QStringLiteral("V1.2.3");
           });
    QTest::newRow("148 without R0 and CJC")
        << "GaldV" << 148 << floatBytes(0.5f) + floatBytes(0.75f) << Check([](HartDeviceCommon &d) {
               return dual(d).conf_wire_r1->value == 0.5f && dual(d).conf_wire_r2->value == 0.75f;
           });
    // The 0xFF in byte 1 is a marker that must not reach a parameter. Type 3 is taken from byte 2
    // and unit 0x21 = 33 from byte 3, and the unit text of the value has to follow the unit to
    // "°F".
    QTest::newRow("1026 skips byte 1")
        << "TrelC" << 1026 << QByteArray::fromHex("00FF0321") + floatBytes(40.0f) << Check([](HartDeviceCommon &d) {
               return dual(d).conf_comp_type->value() == 3 && dual(d).conf_comp_units->value() == 33 &&
                      dual(d).conf_comp_value->value == 40.0f && *dual(d).conf_comp_value->unitText == "°F";
           });
    // State 1 and count 8 come first, then eight pairs of input and output. Point n carries n * 10
    // and n * 10 + 1, so each number is unique: the first input is 10 and the last output 81. The
    // reply is 2 + 8 * 8 = 66 bytes long.
    QByteArray trim = QByteArray::fromHex("0108");
    for (int n = 1; n <= 8; ++n)
        trim += floatBytes(float(n * 10)) + floatBytes(float(n * 10 + 1));
    QTest::newRow("152 eight points") << "GaldV" << 152 << trim << Check([](HartDeviceCommon &d) {
        const DualInputParameters &p = dual(d);
        return p.trim_state->value() == 1 && p.trim_count->value() == 8 && p.trim[0].input->value == 10.0f &&
               p.trim[7].output->value == 81.0f;
    });
    // Bits are counted from the lowest bit of byte 0. 0x40 in byte 1 is bit 8 + 6 = 14, 0x01 there
    // is bit 8, 0x04 in byte 6 is bit 48 + 2 = 50, and 0x01 in byte 9 is bit 72.
    QByteArray statuses(10, '\0');
    statuses[1] = char(0x40 | 0x01);
    statuses[6] = char(0x04);
    statuses[9] = char(0x01);
    // This model has no parameter for the cold junction break, so its pointer is null and must be
    // tested before use. The critical power status exists in the common part but stays unread
    // although its bit is set in the reply.
    QTest::newRow("48 on ГАЛД В skips bits 14 and 50") << "GaldV" << 48 << statuses << Check([](HartDeviceCommon &d) {
        return dual(d).status_break_k1k2->value() == 1 && !dual(d).status_break_cjc &&
               d.statusExpand.status_expand_critical_pow->readState == HParameter::StateNotRead &&
               dual(d).status_simulation_on->value() == 1;
    });
    QTest::newRow("48 on ТРЕЛ В-H") << "TrelC" << 48 << statuses << Check([](HartDeviceCommon &d) {
        return dual(d).status_break_cjc->value() == 1 && d.statusExpand.status_expand_critical_pow->value() == 1;
    });
}

void TestDualInputCommands::replies()
{
    QFETCH(QString, model);
    QFETCH(int, command);
    QFETCH(QByteArray, answer);
    QFETCH(Checker, check);
    auto device = make(model);
    HartCommand *found = device->findCommand(quint16(command));
    QVERIFY(found);
    // The decode has to succeed before the checker runs, so a checker sees values from the reply
    // and not leftovers of a failed load.
    QVERIFY(load(*device, found, answer));
    QVERIFY(check(*device));
}

// Passwords never show in the exchange log.
void TestDualInputCommands::secretPasswords()
{
    auto device = make("TrelC");
    for (quint16 number : {123, 155, 156, 162, 163, 164}) {
        HartCommand *command = device->findCommand(number);
        const QBitArray secret = command->secretRequestBytes();
        // 156 and 163 carry two passwords in bytes 0 to 3, and 164 carries one in bytes 0 and 1.
        // In 123, 155 and 162 a mode or state byte comes first, so the password is in bytes 1 and
        // 2 and byte 0 stays readable in the log.
        const int first = number == 156 || number == 163 || number == 164 ? 0 : 1;
        const int count = number == 156 || number == 163 ? 4 : 2;
        for (int i = 0; i < secret.size(); ++i)
            QCOMPARE(secret.testBit(i), i >= first && i < first + count);
    }
}

void TestDualInputCommands::responseTexts_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    // Kind 1 stands for an error and 2 for a warning, while -1 means that the model must have no
    // entry for the code. Texts are compared exactly, including letter case and the blank at the
    // end of the 125/6 text.
    QTest::newRow("126/8 warning") << "TrelC" << 126 << 8 << 2 << "Ошибка обновления";
    QTest::newRow("130/14 warning") << "GaldV" << 130 << 14 << 2 << "Span Too Small (Device Accuracy May Be Impaired)";
    QTest::newRow("130/13 error") << "GaldV" << 130 << 13 << 1 << "Upper and Lower Range Values Out Of Limits";
    QTest::newRow("147/13 ТРЕЛ") << "TrelC" << 147 << 13 << 1 << "Invalid selection ADC Rate";
    QTest::newRow("147/13 ФЕНН") << "FennB" << 147 << 13 << -1 << "";
    QTest::newRow("164/33 error") << "FennB" << 164 << 33 << 1 << "Инициирован отложенный ответ";
    QTest::newRow("125/6 trailing blank") << "FennB" << 125 << 6 << 1 << "Device-Specific Command Error ";
    QTest::newRow("155/5 lower case") << "TrelC" << 155 << 5 << 1 << "Too few data bytes received";
    QTest::newRow("131/5") << "TrelC" << 131 << 5 << 1 << "Too Few Data Bytes Received";
    QTest::newRow("141/8 nearest") << "FennB" << 141 << 8 << 2
                                   << "Set To Nearest Possible Value (Upper or Lower Range Pushed)";
    QTest::newRow("1152 none") << "TrelC" << 1152 << 6 << -1 << "";
    QTest::newRow("137 on ТРЕЛ none") << "TrelC" << 137 << 2 << -1 << "";
    QTest::newRow("154 on ФЕНН none") << "FennB" << 154 << 6 << -1 << "";
}

void TestDualInputCommands::responseTexts()
{
    QFETCH(QString, model);
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);
    auto device = make(model);
    // The lookup needs only the number, so a bare HartCommand is enough and rows can ask about
    // commands the model does not register. The list is kept in a local so that both iterators
    // come from the same object.
    const QList<HartResponseCode> codes = device->deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // A code with no entry must return here, because the end iterator must not be dereferenced
    // below.
    if (kind < 0) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
}

// Generates a main() with a QCoreApplication, so no display is needed. The .moc file is included
// after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDualInputCommands)
#include "tst_dualinputcommands.moc"
