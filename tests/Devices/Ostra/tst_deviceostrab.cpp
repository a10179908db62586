/*
 * Checks two device models against fixed expectations with no instrument attached. Each test
 * builds a fresh device, which fills its parameters, commands, actions and menus, and then works
 * on that object alone. Outgoing traffic is checked by setting parameters and comparing the bytes
 * a command builds; incoming traffic by feeding a payload to a command and reading the parameters
 * it changed. The texts and settings created in initTestCase are shared by the whole run, so a
 * test that alters a setting has to put it back before it can fail.
 */
#include "Ostra/deviceostrab2.h"
#include "Ostra/devicevexork.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>
#include <memory>

namespace {

// Feeds a bare payload to one command, as if the device had answered. A false result means the
// command refused the data, so callers wrap the call in QVERIFY.
bool load(HartDevice &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    // The rules belong to the device but are applied through the command just read. They run only
    // after an accepted payload, so a refused one cannot drive them.
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// Collects what buildRequest puts into an empty request. The result is the data part alone: for
// the unit write it is the single byte ED, with no command number or framing, so the expected
// bytes in the tables must leave those out too.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// A parameter some command carries, by its key.
HParameter *byKey(const HartDevice &device, const QByteArray &key)
{
    for (const HartCommand *command : device.commands) {
        // Request items are searched before response items, and commands in table order, so the
        // first carrier of the key wins. The braced list copies two QLists, which share their
        // data, so only pointers are handled.
        for (const QList<HartCommandData *> &items : {command->requestItems, command->responseItems}) {
            for (const HartCommandData *item : items) {
                // Some items carry no parameter, hence the null test before the key is read.
                if (item->parameter && item->parameter->key == key)
                    return item->parameter;
            }
        }
    }
    // A parameter that no command carries is not found, even if the device has it; callers must
    // test for null.
    return nullptr;
}

// The typed digits as a code procedure converts them before sending.
void typeCode(ParameterInt *code, int digits)
{
    // The order matters: the conversion works in place on the stored number, so it has to follow
    // setValue. It packs two decimal digits into a byte: 1234 is sent as 12 34, and 42 as 00 42
    // with the leading zeros kept.
    HartDeviceCommon::preparePasswordInput(code);
    code->setValue(digits);
    HartDeviceCommon::convertPasswordInput(code);
}

} // namespace

using Setter = std::function<void(DeviceOstraB &)>;
// QFETCH can only fetch types known to the meta-type system, and std::function is not one of them
// by itself. The macro must stand outside any namespace, so the alias does too.
Q_DECLARE_METATYPE(Setter)

class TestDeviceOstraB : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test finds these slots by name and runs them in declaration order. A slot ending in _data
    // fills the table for the slot of the same name, which then runs once for each row; renaming
    // one of a pair breaks the link.
    void twoModelsOneFamily();
    void parameters();
    void valueLimits_data();
    void valueLimits();
    void commandTable();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void pressureUnits_data();
    void pressureUnits();
    void pvUnitChangeConvertsTheRange();
    void procedures();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

// Runs once before the first test. Settings must exist before menus() reaches it through
// Settings::instance().
void TestDeviceOstraB::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

// The two models are one family: only their names differ.
void TestDeviceOstraB::twoModelsOneFamily()
{
    DeviceOstraB2 b2;
    DeviceVexorK k;
    // The names are compared before build(), so they have to be set by construction alone.
    QCOMPARE(b2.modelName, QString("ОСТРА-Б2"));
    QCOMPARE(k.modelName, QString("КВЕНТ-К"));
    QCOMPARE(b2.makerName, QString("КАВТОН"));
    QCOMPARE(k.makerName, QString("КАВТОН"));
    b2.build();
    k.build();
    QCOMPARE(b2.commands.size(), k.commands.size());
    QCOMPARE(b2.actions.size(), k.actions.size());
    // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end of
    // the shorter menu list.
    QCOMPARE(b2.menus.size(), k.menus.size());
    for (int i = 0; i < b2.menus.size(); ++i)
        QCOMPARE(menuLines(b2.menus[i]), menuLines(k.menus[i]));
}

// Looks at a device that has been built but has read nothing: the starting values, which fields
// may be edited, and which objects are shared between its parts.
void TestDeviceOstraB::parameters()
{
    DeviceOstraB2 device;
    device.build();
    const OstraPressureCommon &s = device.shared;

    QCOMPARE(device.displayTypeList.last().text, QString("Значение тока"));
    QCOMPARE(s.sensorCodeList[2].text, QString("DD - Дифференциальное давление "));
    // Code 3 has no record of its own. The lookup does not fail but returns the record of code 0,
    // so a caller cannot detect an unknown code from the result alone.
    QCOMPARE(int(device.variableByCode(3).code), 0);
    // Addresses are compared, so the lookup must return the stored record and not a copy. Index 7
    // fits codes 0 to 2 followed by 244 to 248: 3 + (248 - 244) = 7.
    QCOMPARE(&device.variableByCode(248), &device.variables[7]);
    QCOMPARE(*device.variableByCode(244).prValue->name(), QString("Проценты от диапазона"));
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
    QVERIFY(device.variableByCode(245).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(244).prPresicion->isWritable());
    // These selectors must all point at the one list held by the device. An equal copy would fail
    // here, since the pointers themselves are compared.
    for (ParameterEnum *units : {device.variableByCode(0).prUnits, device.variableByCode(246).prUnits,
                                 device.measCommon.prUnitsPV, device.infoCommon.info_pv_limit_units,
                                 device.infoCommon.info_pv_range_units, device.pressureTrim.prTrimPointUnits})
        QCOMPARE(units->items(), &device.pressureUnitList);
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());
    QVERIFY(device.infoCommon.info_pv_transf_func->isWritable());

    // The enumerations have a valid text before any reply is read. Write commands rely on such
    // starting values: the rows for commands 129 and 135 send bytes that the row itself never
    // sets.
    QCOMPARE(s.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(s.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(s.conf_sealed_contact->toString(), QString("выкл"));
    QCOMPARE(device.conf_button_zero->toString(), QString("выкл"));
    QCOMPARE(s.info_out_alarm_value_lo->format, quint8(0));
    QCOMPARE(*s.info_out_alarm_value_hi->unitText, QString("мА"));
    QCOMPARE(*s.peak_tdev_up->unitText, QString("°C"));
    QCOMPARE(s.action_squawk_count->value(), 5);
    QCOMPARE(*device.status_spec_t_device->name(), QString("Т устройства вышло за пределы"));
    QVERIFY(!device.status_deff_conf_lock->isWritable());

    // The codes never reach a configuration file, a copy to like devices or the exchange log.
    QCOMPARE(device.secretParameters(),
             (QSet<const HParameter *>{s.action_password, s.action_password_old, s.action_password_new}));
}

// Each row gives a number to enter and the number that must remain: an entry outside the range is
// moved to the nearest limit, not rejected. Both columns are double so that one table serves float
// and integer parameters.
void TestDeviceOstraB::valueLimits_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");
    // The parameter holds a float, and 3.7 has no exact binary form. The expected value goes
    // through 3.7f so that both sides carry the same rounding; 23.0 in the next row is exact and
    // needs no such step.
    QTest::newRow("low alarm below 3.7") << QByteArray("info_out_alarm_value_lo") << 3.6 << double(3.7f);
    QTest::newRow("high alarm above 23") << QByteArray("info_out_alarm_value_hi") << 24.0 << 23.0;
    QTest::newRow("negative hysteresis") << QByteArray("conf_root_hysteresis") << -0.5 << 0.0;
    // With the next row this fixes the range at 1 to 25: 0 becomes 1 and 26 becomes 25.
    QTest::newRow("indications 0") << QByteArray("action_squawk_count") << 0.0 << 1.0;
    QTest::newRow("indications 26") << QByteArray("action_squawk_count") << 26.0 << 25.0;
}

void TestDeviceOstraB::valueLimits()
{
    QFETCH(QByteArray, key);
    QFETCH(double, typed);
    QFETCH(double, stored);

    DeviceVexorK device;
    device.build();
    // This parameter is an integer, so the cast to ParameterFloat below would yield null. It is
    // taken directly from the shared part of the device instead.
    if (key == "action_squawk_count") {
        ParameterInt *count = device.shared.action_squawk_count;
        count->setValue(int(typed));
        QCOMPARE(double(count->value()), stored);
        return;
    }
    // dynamic_cast passes a null pointer through, so the one check below catches both a key that
    // was not found and a parameter of another type.
    auto *number = dynamic_cast<ParameterFloat *>(byKey(device, key));
    QVERIFY(number);
    number->setValue(float(typed));
    QCOMPARE(double(number->value), stored);
}

// Pins the order of the command table as well as its content. The order matters because several
// numbers occur more than once, and pressureUnits() picks a command by its position.
void TestDeviceOstraB::commandTable()
{
    DeviceOstraB2 device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        // The numeric value of the kind selects the letter: 0 gives R, 1 gives W, 2 gives C. A
        // further kind would index past this three-letter string.
        kinds += QString("RWC").at(command->kind);
    }
    // Commands 9 and 54 stand here two and three times, each entry with different request data.
    // The variable codes compared further down tell them apart.
    const QList<int> own{9, 9, 48, 43, 44, 47, 50, 54, 54, 54, 72};
    const QList<int> common{0,  3,  6,  7,  8,  12, 13, 14, 15, 16, 17, 18,
                            19, 20, 22, 38, 59, 34, 35, 40, 42, 45, 46};
    const QList<int> later{128, 129, 130, 131, 132, 133, 134, 135, 136, 145, 146, 147, 148, 162,
                           163, 174, 175, 176, 177, 178, 179, 180, 123, 124, 80,  81,  82,  83};
    QCOMPARE(numbers, own + common + later);
    QCOMPARE(kinds.left(own.size()), QString("RRRCWWRRRRC"));
    // The slice starts at 11 + 23 = 34 and takes 24 letters, one for each number from 128 to 124
    // in the order of the list above. The kinds of the common commands and of the closing 80 to 83
    // are not compared.
    QCOMPARE(kinds.mid(own.size() + common.size(), 24), QString("RWRWRWRWCRWRWCCRWRCCCRCC"));

    // Command 54 serves the records of codes 0, 1 and 2, command 9 the output variables first.
    QStringList variableCodes;
    for (const HartCommand *command : device.commands) {
        // The loop gives const pointers while request() takes a mutable one, hence the cast.
        if (command->number == 54 || command->number == 9)
            variableCodes << QString::fromLatin1(request(const_cast<HartCommand *>(command)).toHex());
    }
    // The hex digits are the requested variable codes in table order: f4 to f8 are 244 to 248 for
    // the first command 9, then 0, 1 and 2 for the second, then one code for each of the three
    // commands 54.
    QCOMPARE(variableCodes, (QStringList{"f4f5f6f7f8", "000102", "00", "01", "02"}));

    QList<int> optional;
    for (const HartCommand *command : device.commands) {
        if (command->optional)
            optional << command->number;
    }
    // Number 54 appears three times because the flag belongs to each table entry, not to the
    // number. Commands 178 and 179, which lie between flagged ones, are not optional.
    QCOMPARE(optional, (QList<int>{54, 54, 54, 174, 175, 176, 177, 180}));
}

// Each row pairs a function that edits a freshly built device with the exact data bytes the
// command must then produce. The last column counts how many of those bytes must be marked secret.
void TestDeviceOstraB::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("secretBytes");

    using Set = Setter;
    // Writing the output direction sends the alarm levels with it.
    QTest::newRow("W129 output") << 129 << Set([](DeviceOstraB &d) {
        // Both levels lie inside the limits, so setValue leaves them alone, and both are exact in
        // binary: 3.75 is 40 70 00 00 and 22.5 is 41 B4 00 00, high byte first. The leading 01 01
        // is not set here and comes from the starting values.
        d.shared.info_out_alarm_value_lo->setValue(3.75f);
        d.shared.info_out_alarm_value_hi->setValue(22.5f);
    })
                                 << QByteArray::fromHex("0101"
                                                        "40700000"
                                                        "41B40000")
                                 << 0;
    // Only the second byte is set by the row. The first is the reed contact at its starting value,
    // off, because the command writes both settings together; changing one always resends the
    // other.
    QTest::newRow("W135 reed and button")
        << 135 << Set([](DeviceOstraB &d) { d.conf_button_zero->setValue(1); }) << QByteArray::fromHex("0001")
        << 0;
    QTest::newRow("W148 current shift")
        << 148 << Set([](DeviceOstraB &d) { d.conf_current_shift->setValue(-0.5f); })
        << QByteArray::fromHex("BF000000") << 0;
    // The unit is set on the selector of variable 246, which is the one command 44 sends: 237 is
    // ED in hexadecimal.
    QTest::newRow("W44 PV unit") << 44
                                 << Set([](DeviceOstraB &d) { d.variableByCode(246).prUnits->setValue(237); })
                                 << QByteArray::fromHex("ED") << 0;
    // Nothing is set, so the byte 02 is what a newly built device sends. The indication count,
    // which starts at 5, is not part of this request.
    QTest::newRow("C72 squawk") << 72 << Set([](DeviceOstraB &) {}) << QByteArray::fromHex("02") << 0;
    QTest::newRow("C162 protection") << 162 << Set([](DeviceOstraB &d) {
        d.infoCommon.info_write_protect_write->setValue(1);
        // The protection byte comes first and the code follows as two bytes. Only the code is
        // secret, so 2 of the 3 bytes are counted.
        typeCode(d.shared.action_password, 1234);
    }) << QByteArray::fromHex("011234")
                                     << 2;
    QTest::newRow("C163 code change") << 163 << Set([](DeviceOstraB &d) {
        // Two codes of two bytes each make 4 secret bytes. The old code goes first, and 42 must be
        // padded to 00 42 or the new code would start one byte too early.
        typeCode(d.shared.action_password_old, 42);
        typeCode(d.shared.action_password_new, 9876);
    }) << QByteArray::fromHex("00429876")
                                      << 4;
    QTest::newRow("C177 peak reset") << 177
                                     << Set([](DeviceOstraB &d) { typeCode(d.shared.action_password, 1234); })
                                     << QByteArray::fromHex("1234") << 2;
    QTest::newRow("C136 restore") << 136
                                  << Set([](DeviceOstraB &d) { typeCode(d.shared.action_password, 7); })
                                  << QByteArray::fromHex("0007") << 2;
    QTest::newRow("C123 save") << 123
                               << Set([](DeviceOstraB &d) { typeCode(d.shared.action_password, 9999); })
                               << QByteArray::fromHex("9999") << 2;
    QTest::newRow("C124 identifier") << 124 << Set([](DeviceOstraB &d) {
        // The number is sent in three bytes, high byte first, and unlike the codes it is not
        // marked secret.
        d.shared.action_info_serial_number_write->setValue(0x0A0B0C);
    }) << QByteArray::fromHex("0A0B0C")
                                     << 0;
    QTest::newRow("W175 hold") << 175 << Set([](DeviceOstraB &d) {
        // One byte for the type is followed directly by the duration as a float: 2.0 is 40 00 00
        // 00.
        d.shared.loop_alarm_hold_type->setValue(3);
        d.shared.loop_alarm_hold_duration->setValue(2.0f);
    }) << QByteArray::fromHex("0340000000")
                               << 0;
}

void TestDeviceOstraB::requests()
{
    QFETCH(int, command);
    QFETCH(Setter, set);
    QFETCH(QByteArray, bytes);
    QFETCH(int, secretBytes);

    DeviceOstraB2 device;
    // The setter has to run after build(), because the parameters it writes to are created there.
    device.build();
    set(device);
    HartCommand *found = device.findCommand(quint16(command));
    QVERIFY(found);
    QCOMPARE(request(found), bytes);
    // The command gives one flag for each request byte; counting the true ones shows that the
    // whole code is hidden, and nothing beside it.
    QCOMPARE(found->secretRequestBytes().count(true), secretBytes);
}

// Keys and texts are parallel lists: texts[i] is what keys[i] must show after the reply. In the
// status row, bits count from the lowest bit of byte 0: byte 1 is 28, which sets 8 + 3 = 11 and 8
// + 5 = 13; byte 6 is 02, giving 48 + 1 = 49; byte 8 is 81, giving 64 and 71.
void TestDeviceOstraB::replies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QByteArrayList>("keys");
    QTest::addColumn<QStringList>("texts");

    // Bits 11 and 13 of byte 1, the variable alert (49) and bits 64 and 71 of byte 8.
    QTest::newRow("R48 status") << 48
                                << QByteArray::fromHex("0028000000000200"
                                                       "81")
                                << QByteArrayList{"status_spec_p_range",
                                                  "status_snr_not_ready",
                                                  "status_spec_p_limit",
                                                  "statusExpand.status_expand_var_alert",
                                                  "status_deff_simulation",
                                                  "status_deff_conf_lock",
                                                  "status_deff_elect_fail"}
                                << QStringList{"вкл", "вкл", "выкл", "вкл", "вкл", "вкл", "выкл"};
    QTest::newRow("R134 reed and button")
        << 134 << QByteArray::fromHex("0100") << QByteArrayList{"conf_sealed_contact", "conf_button_zero"}
        << QStringList{"вкл", "выкл"};
    QTest::newRow("R132 display") << 132 << QByteArray::fromHex("0302")
                                  << QByteArrayList{"display_precision", "display_type"}
                                  << QStringList{"#X.XXX", "Значение тока"};
    QTest::newRow("R147 current shift") << 147 << QByteArray::fromHex("3E800000")
                                        << QByteArrayList{"conf_current_shift"} << QStringList{"0.25"};
    // Seven floats in a row: -1, 100, 0, 10, -20, 50 and 60. The row checks the first, fourth,
    // fifth and seventh; as the values all differ, a swapped or skipped field would show up.
    QTest::newRow("R176 peaks") << 176
                                << QByteArray::fromHex("BF800000"
                                                       "42C80000"
                                                       "00000000"
                                                       "41200000"
                                                       "C1A00000"
                                                       "42480000"
                                                       "42700000")
                                << QByteArrayList{"peak_p_lo_abs", "peak_p_hi", "peak_tsens_low",
                                                  "peak_tdev_up"}
                                << QStringList{"-1", "10", "-20", "60"};
    // 63 bytes of material; the parameter keeps them all.
    const QByteArray material(63, 'M');
    // The material text fills bytes 3 to 65, so the temperatures -40 and 85 start at bytes 66 and
    // 70 and the accuracy class at 74. A wrong length for the material would shift these later
    // fields, and the checks on 85 and 0.1% would fail.
    QTest::newRow("R180 sensor") << 180
                                 << QByteArray::fromHex("020004") + material +
                                        QByteArray::fromHex("C2200000"
                                                            "42AA0000") +
                                        QByteArray("0.1%")
                                 << QByteArrayList{"info_sensor_type", "info_sensor_code",
                                                   "info_materials_assembly", "info_temperature_max",
                                                   "info_accuracy_class"}
                                 << QStringList{"Мультисенсорный", "DV - Вакуумметрическое",
                                                QString(material), "85", "0.1%"};
    QTest::newRow("C178 polarity") << 178 << QByteArray::fromHex("01")
                                   << QByteArrayList{"diff_pressure_polarity"} << QStringList{"Обратная"};
}

void TestDeviceOstraB::replies()
{
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    QFETCH(QByteArrayList, keys);
    QFETCH(QStringList, texts);

    DeviceVexorK device;
    device.build();
    // The reply has to be accepted as a whole before its fields are looked at.
    QVERIFY(load(device, device.findCommand(quint16(command)), reply));
    for (int i = 0; i < keys.size(); ++i) {
        HParameter *parameter = byKey(device, keys[i]);
        // The key is given as the message, so a failure names the parameter that no command
        // carries.
        QVERIFY2(parameter, keys[i].constData());
        QCOMPARE(parameter->toString(), texts[i]);
        // The text alone is not proof that the reply arrived: a switch expected to read off also
        // starts as off. The read state shows that the parameter was really filled.
        QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
    }
}

void TestDeviceOstraB::pressureUnits_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("МПа") << 237 << "МПа";
    QTest::newRow("мм вод. ст.") << 239 << "мм вод. ст.";
    // A code that is no pressure unit: the first unit of the list.
    QTest::newRow("not a pressure unit") << 1 << "Па";
}

// The pressure peaks and the shift carry the unit of device variable 0, read with command 9.
void TestDeviceOstraB::pressureUnits()
{
    QFETCH(int, unit);
    QFETCH(QString, text);

    DeviceOstraB2 device;
    device.build();
    QByteArray reply = QByteArray::fromHex("00");
    // Builds three records of eight bytes: code, a zero byte, unit, then five fixed bytes that
    // begin with 1.0 as a float. With the leading byte the reply is 1 + 3 * 8 = 25 bytes. Only
    // record 0 carries the unit under test, so taking the unit from another record would fail. The
    // cast to char keeps the bit pattern, so 237 goes out as ED.
    for (int code = 0; code < 3; ++code)
        reply += QByteArray(1, char(code)) + QByteArray(1, '\0') +
                 QByteArray(1, char(code == 0 ? unit : 32)) + QByteArray::fromHex("3F800000C0");
    // Taken by position because two commands have number 9 and a lookup by number cannot choose
    // between them. Entry 1 is the one that asks for variables 0, 1 and 2, as commandTable()
    // confirms.
    QVERIFY(load(device, device.commands[1], reply));
    const OstraPressureCommon &s = device.shared;
    for (ParameterFloat *parameter :
         {s.peak_p_lo_abs, s.peak_p_hi_abs, s.peak_p_lo, s.peak_p_hi, s.conf_pressure_shift})
        QCOMPARE(*parameter->unitText, text);
    // The temperature peaks must keep their own unit when the pressure unit changes.
    QCOMPARE(*s.peak_tsens_low->unitText, QString("°C"));
}

// Changing the unit of the primary variable must also recalculate the range limits, but only once
// the range has been read; until then there is nothing meaningful to convert.
void TestDeviceOstraB::pvUnitChangeConvertsTheRange()
{
    DeviceOstraB2 device;
    device.build();
    ParameterEnum *pvUnit = device.variableByCode(246).prUnits;
    DeviceParameterInfoCommon &info = device.infoCommon;

    // Before command 15 answered only the unit changes.
    pvUnit->setValue(237);
    // The rules for a user's edit are started explicitly after the value is set, as an editing
    // screen would have to do.
    device.runUserChangeRules(pvUnit);
    // The range keeps the unit and limit it had before any reply, although the selector already
    // shows 237.
    QCOMPARE(info.info_pv_range_units->value(), quint16(11));
    QCOMPARE(info.info_pv_range_val_hi->value, -200.0f);

    // Range 0..100 кПа; the user picks МПа.
    QVERIFY(load(device, device.findCommand(15),
                 QByteArray::fromHex("0000"
                                     "0C"
                                     "42C80000"
                                     "00000000"
                                     "3F000000"
                                     "00"
                                     "FA"
                                     "00")));
    // The selector still holds 237 from the first part. Setting and committing 12, the unit byte
    // 0C of the reply, gives a settled starting point, so that the next setValue(237) counts as a
    // fresh edit.
    pvUnit->setValue(12);
    pvUnit->commit();
    pvUnit->setValue(237);
    device.runUserChangeRules(pvUnit);
    QCOMPARE(info.info_pv_range_units->value(), quint16(237));
    // 100 kPa is 0.1 MPa, so the stored number changes while the pressure it describes stays the
    // same. The lower limit is 0 in either unit.
    QCOMPARE(info.info_pv_range_val_hi->value, 0.1f);
    QCOMPARE(info.info_pv_range_val_lo->value, 0.0f);
    // The conversion must not commit the selector: the new unit is still an edit waiting to be
    // written.
    QVERIFY(pvUnit->isChanged());
}

void TestDeviceOstraB::procedures()
{
    DeviceVexorK device;
    device.build();
    QStringList names;
    for (const HartAction *action : device.actions)
        names << action->name;
    // The common actions come first in the list, so skipping CommonActionCount entries leaves the
    // ones this family adds, in order.
    QCOMPARE(names.mid(HartDeviceCommon::CommonActionCount),
             (QStringList{"Установка нуля", "Сбросить пользовательские пиковые значения",
                          "Восстановить заводскую конфигурацию", "Запись серийного номера",
                          "Сохранить заводскую конфигурацию",
                          "Задать полярность датчика дифференциального давления", "Визуальный поиск",
                          "Подстройка переменной «Давление»", "Установка защиты от записи", "Смена пароля"}));
    // These are pointer comparisons: the general fields of the device must refer to the very
    // action and parameter of the shared pressure part.
    QCOMPARE(device.serialNumberAction, device.shared.actionSerialNumber);
    QCOMPARE(device.serialNumberParameter, device.shared.action_info_serial_number_write);
    QCOMPARE(int(device.pressureTrim.code), 0);
}

void TestDeviceOstraB::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceOstraB::menus()
{
    QFETCH(bool, extended);
    // The mode is read while build() creates the menus, so it has to be set first.
    Settings::instance()->extendedMode = extended;
    DeviceOstraB2 device;
    device.build();
    // Put back before the first comparison. A failed QCOMPARE returns at once, and a reset placed
    // later would be skipped, leaving extended mode on for the tests that follow. The finished
    // menus keep what they were built with.
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы",
                                 "Пиковые значения", "Переменные"}));
    const QString info = "infoCommon.";

    // In these lines # marks a heading, ! an action and > a submenu; the rest are parameter keys.
    // A submenu shows only its title here, so its content is fetched with submenu() and compared
    // separately.
    const QStringList configuration =
        QStringList{"#Общие параметры",
                    "infoCommon.info_write_protect",
                    "measure_pv_mode",
                    "infoCommon.info_pv_damping",
                    "246varData.prUnits",
                    "infoCommon.info_pv_range_val_hi",
                    "infoCommon.info_pv_range_val_lo",
                    "#Сенсор",
                    "infoCommon.conf_pv_serial_num",
                    "conf_pressure_shift",
                    "conf_sealed_contact",
                    "conf_button_zero"} +
        prefixed(info, {"info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
        QStringList{"info_sensor_type",     "info_sensor_code",     "info_materials_assembly",
                    "info_temperature_min", "info_temperature_max", "info_accuracy_class",
                    ">Токовый выход"};
    QCOMPARE(menuLines(device.menus[0]), configuration);
    const QStringList output =
        QStringList{"#Токовый выход"} +
        prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units"}) +
        QStringList{"iout_type",
                    "loop_alarm_code",
                    "info_out_alarm_value_lo",
                    "info_out_alarm_value_hi",
                    "loop_alarm_hold_type",
                    "loop_alarm_hold_duration",
                    "conf_current_shift",
                    "#Передаточная функция",
                    "infoCommon.info_pv_transf_func",
                    "conf_root_linearization",
                    "conf_root_cutoff",
                    "conf_root_hysteresis",
                    "!Подстройка тока",
                    "!Восстановить заводскую конфигурацию",
                    "#Фиксированный ток",
                    "!Меню режима фиксированного тока",
                    "dataCommonActions.prFixedCurrentMode",
                    "dataCommonActions.prFixedCurrentValue"};
    QCOMPARE(menuLines(submenu(device.menus[0], "Токовый выход")), output);

    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство",
                                      "!Восстановить заводскую конфигурацию",
                                      "!Подстройка переменной «Давление»",
                                      "!Задать полярность датчика дифференциального давления",
                                      "!Визуальный поиск",
                                      "!Установка защиты от записи",
                                      "!Смена пароля"};
    // Extended mode only appends this calibration group; the lines before it are the same in both
    // modes.
    if (extended)
        service << "#Калибровка"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "!Запись серийного номера";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information = menuLines(device.menus[2]);
    // One addend for each group, heading included, 39 lines in total. The last two groups have 6
    // and 3 lines, which is why the next check takes the final 9.
    QCOMPARE(information.size(), 10 + 7 + 6 + 7 + 6 + 3);
    QCOMPARE(information.mid(information.size() - 9),
             (QStringList{"#Токовый выход", "infoCommon.info_out_profile", "infoCommon.info_phys_signal",
                          "infoCommon.info_out_current_mode", "infoCommon.info_pv_transf_func",
                          "infoCommon.info_pv_alarm_code", "#Дисплей", "display_precision", "display_type"}));

    const QStringList statuses = menuLines(device.menus[3]);
    // Taken without a length, so the slice runs to the end and an extra line after the last action
    // would fail too.
    QCOMPARE(statuses.mid(18),
             (QStringList{"#Специфичные статусы", "status_i_output_not_stable", "status_snr_adc_failure",
                          "status_snr_break", "status_snr_not_ready", "status_spec_p_range",
                          "status_spec_p_limit", "status_spec_t_sensor", "status_spec_t_device",
                          "#Расширенный статус", "statusExpand.status_expand_var_alert", "#Статистика",
                          "infoCommon.info_config_change", "!Сброс флага изменения настроек"}));
    QCOMPARE(statuses.mid(9, 2), (QStringList{"#Стандартные статусы", "status_deff_simulation"}));

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Пиковые значения", "peak_p_lo_abs", "peak_p_hi_abs", "peak_p_lo", "peak_p_hi",
                          "peak_tsens_low", "peak_tsens_up", "peak_tdev_up",
                          "!Сбросить пользовательские пиковые значения"}));

    const QStringList variables = menuLines(device.menus[5]);
    QCOMPARE(variables.mid(0, 10),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "measCommon.prValueQV", "!Установка нуля",
                          "246varData.prPresicion", "247varData.prPresicion", "248varData.prPresicion"}));
    const QStringList basic = menuLines(submenu(device.menus[5], "Основные"));
    // The second group starts after the 7 lines of the first and is itself 7 lines long, heading
    // included.
    QCOMPARE(basic.mid(7, 7),
             (QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue",
                          "infoCommon.info_pv_range_val_hi", "infoCommon.info_pv_range_val_lo",
                          "infoCommon.info_pv_range_units", "infoCommon.info_pv_transf_func"}));
    QCOMPARE(basic.size(), 7 + 7 + 6 + 6);
    const QStringList more = menuLines(submenu(device.menus[5], "Дополнительные"));
    // Three variables with one heading and 11 fields each, so the headings fall at 0, 12 and 24.
    QCOMPARE(more.size(), 3 * 12);
    QCOMPARE((QStringList{more[0], more[12], more[24]}),
             (QStringList{"#Давление", "#Температура сенсора", "#Температура устройства"}));
    QCOMPARE(more.mid(1, 11),
             prefixed("0varData.", {"prValue", "prUnits", "prPdq", "prLs", "prClass", "prDamping", "prLtl",
                                    "prUtl", "prMinSpan", "prFamily", "prPeriod"}));
}

// Rows with a text expect the model to supply its own entry for that command and code. Rows with
// -1 pin the opposite, for example 129 with code 8, where the same command does have a text for
// 29.
void TestDeviceOstraB::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind"); // -1: the model has no text, the common lists decide
    QTest::addColumn<QString>("text");

    QTest::newRow("123/9") << 123 << 9 << 1 << "Write Error";
    QTest::newRow("136/33") << 136 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("136/36") << 136 << 36 << 1 << "Delayed Response Conflict";
    QTest::newRow("124/6") << 124 << 6 << 1 << "Device-Specific Command Error";
    QTest::newRow("129/29") << 129 << 29 << 1 << "Low and High Level Alarm Currents Out of Range";
    QTest::newRow("129/8") << 129 << 8 << -1 << "";
    QTest::newRow("131/65") << 131 << 65 << 1 << "Cutoff and Hysteresis Out of Range";
    QTest::newRow("133/11") << 133 << 11 << 1 << "Invalid Display Mode and Precision";
    QTest::newRow("135/11") << 135 << 11 << 1 << "Invalid Sealed Contact Function and Fast Zero Set State";
    QTest::newRow("148/4") << 148 << 4 << 1 << "Passed Parameter Too Small";
    QTest::newRow("162/9") << 162 << 9 << 1 << "Invalid Password";
    QTest::newRow("162/7") << 162 << 7 << -1 << "";
    QTest::newRow("163/9") << 163 << 9 << 1 << "Invalid Current Password";
    // The one row of kind 2, a warning: the text speaks of a value that was set to the nearest
    // possible one, while the other texts here are of kind 1.
    QTest::newRow("175/8 warning") << 175 << 8 << 2 << "Set to Nearest Possible Value";
    QTest::newRow("177/9") << 177 << 9 << 1 << "Invalid Password";
    QTest::newRow("179/9")
        << 179 << 9 << 1
        << "This Parameter Valid Only With Specially Manufactured Differential Pressure Device";
    QTest::newRow("176 none") << 176 << 6 << -1 << "";
}

void TestDeviceOstraB::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);

    DeviceVexorK device;
    device.build();
    // The lookup gets a temporary command made from the number alone, so the answer cannot depend
    // on the items in the command table. The list is kept in a local variable because the iterator
    // found below points into it.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // For these rows success means that nothing was found, and the test ends before the iterator
    // is dereferenced.
    if (kind < 0) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestDeviceOstraB)
#include "tst_deviceostrab.moc"
