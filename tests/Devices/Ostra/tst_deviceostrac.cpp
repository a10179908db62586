/*
 * Exercises a DeviceOstraC model without any hardware. A test builds a fresh device, then either
 * hands a raw reply payload to one of its commands and looks at the parameters, or fills in
 * parameters and compares the request bytes. The helpers at the top do the routing: load() decodes
 * a reply and runs the reference rules, request() encodes, and byKey() and carrying() find a
 * parameter or its command by key. Settings is shared by the whole run, so the one test that
 * changes it puts it back.
 */
#include "Ostra/deviceostrac.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>

namespace {

// Plays a device reply: the payload goes through the command's own decoder, then the device's
// reference rules run on the result. Those rules are what move unit lists and unit texts after a
// reply, so a test that called loadResponse() alone would not see them change. False means the
// command refused the payload.
bool load(DeviceOstraC &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    // A refused reply must not trigger any rule, otherwise lists and unit texts could move
    // although no value was accepted.
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// A parameter some command carries, by its key.
HParameter *byKey(const DeviceOstraC &device, const QByteArray &key)
{
    // Commands are walked in registration order, request items before response items, and the
    // first match wins. This is why keys have to be unique across relays and variables: a clash
    // would hide the later parameter. A key that no command carries gives null.
    for (const HartCommand *command : device.commands) {
        for (const QList<HartCommandData *> &items : {command->requestItems, command->responseItems}) {
            for (const HartCommandData *item : items) {
                // Items without a parameter are skipped before the key is read.
                if (item->parameter && item->parameter->key == key)
                    return item->parameter;
            }
        }
    }
    return nullptr;
}

QByteArray request(HartCommand *command)
{
    // A new request is filled for every call, so two calls on the same command can be compared
    // byte by byte after a parameter has changed in between.
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// The command of that number whose items carry the parameter.
HartCommand *carrying(const DeviceOstraC &device, int number, const QByteArray &key)
{
    // The number alone is ambiguous for the relay, block and trim commands, so the parameter
    // decides. With 164 and "1relay.setpoint_func" the result is the second of the two commands
    // numbered 164.
    HParameter *parameter = byKey(device, key);
    // A write command is preferred and a read command is the fallback, so the same helper serves
    // rows that send values and rows that decode them.
    HartCommand *command = device.findWriteCommand(quint16(number), parameter);
    return command ? command : device.findReadCommand(quint16(number), parameter);
}

} // namespace

using Setter = std::function<void(DeviceOstraC &)>;
// QTest stores column values by meta type, so a std::function can be a data column only once it is
// declared here.
Q_DECLARE_METATYPE(Setter)

class TestDeviceOstraC : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the others. A slot ending in _data fills the table for
    // the slot of the same name, which then runs once per row.
    void initTestCase();

    void parametersAndLists();
    void commandTable();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void answerForAnotherChannelCommitsNothing_data();
    void answerForAnotherChannelCommitsNothing();
    void unitListsFollowQuantity_data();
    void unitListsFollowQuantity();
    void unitTexts();
    void rangeConversionOnlyForPressure_data();
    void rangeConversionOnlyForPressure();
    void rangeEditInPvUnit_data();
    void rangeEditInPvUnit();
    void calibrationChecksums();
    void procedures();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceOstraC::initTestCase()
{
    // Both singletons are created before any device is built; menus() later reaches Settings
    // through its instance().
    CommonTexts::create();
    Settings::create();
}

void TestDeviceOstraC::parametersAndLists()
{
    DeviceOstraC device;
    // The names are checked ahead of build(), so they have to be there from construction on.
    QCOMPARE(device.modelName, QString("ОСТРА-В"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();
    const OstraPressureCommon &s = device.shared;

    // The trailing space belongs to the expected text. Tests that compare displayed values trim
    // it, this one compares the raw list entry.
    QCOMPARE(s.sensorCodeList[2].text, QString("DD - Дифференциальное давление "));
    QCOMPARE(device.outputTypeList.size(), 8);
    QCOMPARE(device.outputTypeList.last().text, QString("4,5...0,5 В"));
    QCOMPARE(device.displayValueList[3].text, QString("Проценты от диапазона"));
    QCOMPARE(device.levelUnitList.first().code, quint16(45));

    // A code with no variable of its own does not fail: 5 gives back the variable with code 0.
    QCOMPARE(int(device.variableByCode(5).code), 0);
    // Addresses are compared, so the lookup has to return the stored element and not an equal
    // copy. Index 10 fits codes 0 to 4 followed by 244 to 249, eleven entries with 249 last.
    QCOMPARE(&device.variableByCode(249), &device.variables[10]);
    QCOMPARE(*device.variableByCode(1).prValue->name(), QString("Поток"));
    // Writability differs by variable: the unit of 246 and the precision of 249 can be set, while
    // the same kind of field on codes 4 and 0 is read-only.
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
    QVERIFY(device.variableByCode(249).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(4).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(0).prDamping->isWritable());
    // items() is compared as a pointer. The parameter must refer to the device's own list, because
    // later tests tell by that same pointer which list is active.
    QCOMPARE(device.variableByCode(1).prUnits->items(), &device.flowUnitList);
    QCOMPARE(device.variableByCode(2).prUnits->items(), &device.levelUnitList);
    QCOMPARE(device.variableByCode(3).prUnits->items(), &device.listUnits);
    // Until a reply names another quantity, every place listed here that shows a PV or pressure
    // unit starts on the pressure list. unitListsFollowQuantity() starts from this state.
    for (ParameterEnum *units : {device.variableByCode(0).prUnits, device.variableByCode(246).prUnits,
                                 device.measCommon.prUnitsPV, device.infoCommon.info_pv_limit_units,
                                 device.infoCommon.info_pv_range_units, device.trims[0].prInfoUnits})
        QCOMPARE(units->items(), &device.pressureUnitList);
    QCOMPARE(device.trims[1].prTrimPointUnits->items(), &device.flowUnitList);
    QCOMPARE(device.trims[2].prArchUnitsPoint->items(), &device.levelUnitList);
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());

    // These are the values straight after build(), with no reply loaded, so they pin the defaults
    // a user sees before the first exchange.
    QCOMPARE(s.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(s.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(s.conf_sealed_contact->toString(), QString("Запрещена"));
    QCOMPARE(*s.conf_sealed_contact->name(), QString("Установка нуля герконом/кнопкой"));
    QCOMPARE(*s.peak_tdev_up->unitText, QString("°C"));
    QCOMPARE(*device.cmp_float_cutoff->unitText, QString("%"));
    QCOMPARE(*device.cmp_level_lo->unitText, QString("%"));
    QCOMPARE(*device.cmp_level_lo->name(), QString("Верхнее значение уровня"));
    QCOMPARE(*device.cmp_level_hi->name(), QString("Нижнее значение уровня"));
    QVERIFY(!device.conf_connection_scheme->isWritable());
    QVERIFY(!device.iout_units->isWritable());
    QVERIFY(device.measure_qv_mode->isWritable());
    QCOMPARE(s.action_squawk_count->value(), 5);
    QCOMPARE(*device.status_snr_wrong_output->name(), QString("Некорректный режим аналогового выхода"));
    QCOMPARE(device.blocks.calib_b1_bAmpCOEF0->toString(), QString("8"));
    // Again an identity check: both calibration fields have to use the lists held by the device.
    QCOMPARE(device.blocks.calib_par_flHrkLock->items(), &device.enableList);
    QCOMPARE(device.blocks.calib_par_bUnit->items(), &device.pressureUnitIndexList);

    // Two relays whose keys never clash.
    for (int channel = 0; channel < 2; ++channel) {
        // The two relays have the same fields, so the channel digit in front of the key is all
        // that separates them: "0relay.set_point_value" and "1relay.set_point_value". byKey()
        // depends on it.
        const DeviceOstraCRelay &relay = device.relays[channel];
        const QByteArray prefix = QByteArray::number(channel);
        QCOMPARE(int(relay.channel), channel);
        QCOMPARE(relay.setpointFunc->key, prefix + "relay.setpoint_func");
        QCOMPARE(relay.statusDelay->key, prefix + "relay.status_delay");
        QCOMPARE(*relay.delayRelay->unitText, QString("с"));
        QVERIFY(relay.powerupState->isWritable());
        QVERIFY(!relay.relayType->isWritable());
        QVERIFY(!relay.statusActive->isWritable());
        QCOMPARE(*relay.statusActive->name(), QString("Состояние реле"));
    }
    // The prefix has to be empty again after build(), since keys outside the relays, such as
    // "measure_qv_mode", carry no digit.
    QCOMPARE(device.keyPrefix, QByteArray());
}

void TestDeviceOstraC::commandTable()
{
    DeviceOstraC device;
    device.build();
    // The order is part of the check, because other tests take commands by index and a lookup by
    // number alone depends on which one comes first. Repeated numbers are separate commands: 9
    // occurs twice, 54 five times, 125 and 126 three times each, 164 to 167 once per relay and 80
    // to 83 once per trim.
    const QList<int> numbers{9,   9,   48,  43,  44,  50,  51,  54,  54,  54,  54,  54,  72,  0,   3,
                             6,   7,   8,   12,  13,  14,  15,  16,  17,  18,  19,  20,  22,  38,  59,
                             34,  35,  40,  42,  45,  46,  128, 129, 132, 133, 134, 135, 136, 145, 146,
                             162, 163, 164, 165, 166, 167, 164, 165, 166, 167, 168, 169, 170, 171, 172,
                             173, 174, 175, 176, 177, 178, 179, 180, 182, 123, 124, 125, 125, 125, 126,
                             126, 126, 80,  81,  82,  83,  80,  81,  82,  83,  80,  81,  82,  83};
    QList<int> registered;
    for (const HartCommand *command : device.commands)
        registered << command->number;
    // Comparing whole lists catches a missing, an extra and a misplaced command in one step.
    QCOMPARE(registered, numbers);

    // Both commands numbered 9 ask for variables by code, and the lookup returns the first. F4 to
    // F9 are codes 244 to 249; the second command, reached by index, asks for codes 0 to 4.
    QCOMPARE(request(device.findCommand(9)), QByteArray::fromHex("F4F5F6F7F8F9"));
    QCOMPARE(request(device.commands[1]), QByteArray::fromHex("0001020304"));
    // A number the model does not support has to give null, not some other command.
    QVERIFY(!device.findCommand(49));
    QVERIFY(!device.findCommand(53));
    QVERIFY(!device.findCommand(55));
    // Three commands share number 125, and the plain lookup has to land on the one that reads the
    // parameter block.
    QCOMPARE(device.findCommand(125), device.blocks.parRead(device));
    // The last four commands are 80, 81, 82 and 83 of the third trim, so its command 80 sits four
    // places from the end. Registering anything after the trims would break this index.
    QCOMPARE(device.trims[2].command80, device.commands[device.commands.size() - 4]);
    // The kind separates procedures from plain writes. A number moved from one group to the other
    // still sends the same bytes, so only this check would notice.
    for (quint16 number : {43, 72, 123, 124, 136, 162, 163, 177, 178, 179})
        QCOMPARE(device.findCommand(number)->kind, int(HartCommand::Action));
    for (quint16 number : {44, 51, 129, 133, 135, 146, 165, 166, 167, 169, 171, 173, 175})
        QCOMPARE(device.findCommand(number)->kind, int(HartCommand::Write));
}

void TestDeviceOstraC::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("key"); // the command of that number carrying it
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QByteArray>("bytes");
    // True when at least one byte of the request has to be marked as secret.
    QTest::addColumn<bool>("secret");

    using Set = Setter;
    // The bytes follow the command's item order PV, SV, TV, QV and not the order of the setters.
    // Values 1, 3, 4 and 2 give 01 03 04 02.
    QTest::newRow("W51 pv sv tv qv") << 51 << QByteArray("measure_qv_mode") << Set([](DeviceOstraC &d) {
        d.shared.measure_pv_mode->setValue(1);
        d.shared.measure_sv_mode->setValue(3);
        d.shared.measure_tv_mode->setValue(4);
        d.measure_qv_mode->setValue(2);
    }) << QByteArray::fromHex("01030402")
                                     << false;
    // Unit code 237 is ED in hexadecimal and travels as a single byte.
    QTest::newRow("W44 PV unit") << 44 << QByteArray("246varData.prUnits")
                                 << Set([](DeviceOstraC &d) { d.variableByCode(246).prUnits->setValue(237); })
                                 << QByteArray::fromHex("ED") << false;
    QTest::newRow("W129 output type")
        << 129 << QByteArray("iout_type") << Set([](DeviceOstraC &d) { d.shared.iout_type->setValue(12); })
        << QByteArray::fromHex("0C") << false;
    // Language, precision and type go out in that order, one byte each: 1, 3, 4 becomes 01 03 04.
    QTest::newRow("W133 display") << 133 << QByteArray("display_lang") << Set([](DeviceOstraC &d) {
        d.display_lang->setValue(1);
        d.shared.display_precision->setValue(3);
        d.shared.display_type->setValue(4);
    }) << QByteArray::fromHex("010304")
                                  << false;
    // Nothing is set here, so the 01 has to come from the command itself. Relay 2 is channel 1 on
    // the wire, counted from zero.
    QTest::newRow("R164 relay 2 asks with its channel")
        << 164 << QByteArray("1relay.setpoint_func") << Set([](DeviceOstraC &) {})
        << QByteArray::fromHex("01") << false;
    // Channel 01, function 02, then 50.0 as a big-endian IEEE 754 single: 42 48 00 00.
    QTest::newRow("W165 relay 2 set point")
        << 165 << QByteArray("1relay.set_point_value") << Set([](DeviceOstraC &d) {
               d.relays[1].setpointFunc->setValue(2);
               d.relays[1].setPointValue->setValue(50.0f);
           })
        << QByteArray::fromHex("010242480000") << false;
    // The delay is typed as 120 but goes out as 42C7CCCD, which is 99.9. The hysteresis in front
    // of it is within range and stays 2.0, or 40000000.
    QTest::newRow("W166 delay 120 clamped")
        << 166 << QByteArray("0relay.delay_relay") << Set([](DeviceOstraC &d) {
               d.relays[0].hysteresisValue->setValue(2.0f);
               d.relays[0].delayRelay->setValue(120.0f);
           })
        << QByteArray::fromHex("00"
                               "40000000"
                               "42C7CCCD")
        << false;
    // The channel byte comes first here too, then alarm function 2 and power-up state 1.
    QTest::newRow("W167 relay 2 alarm") << 167 << QByteArray("1relay.alarm_func") << Set([](DeviceOstraC &d) {
        d.relays[1].alarmFunc->setValue(2);
        d.relays[1].powerupState->setValue(1);
    }) << QByteArray::fromHex("010201") << false;
    // Five floats in a fixed order: 100, 0, 1, -2 and 10. All five values differ, so a swap of any
    // two items changes the bytes and fails the row.
    QTest::newRow("W169 profile") << 169 << QByteArray("cmp_level_hi") << Set([](DeviceOstraC &d) {
        d.cmp_pressure_hi->setValue(100.0f);
        d.cmp_pressure_lo->setValue(0.0f);
        d.cmp_float_hi->setValue(1.0f);
        d.cmp_level_lo->setValue(-2.0f);
        d.cmp_level_hi->setValue(10.0f);
    })
                                  << QByteArray::fromHex("42C80000"
                                                         "00000000"
                                                         "3F800000"
                                                         "C0000000"
                                                         "41200000")
                                  << false;
    // Code 241 is F1, followed by the lower level 3.75 and then the upper level 22.5. Swapping the
    // two levels would still decode cleanly on the other side, so their order is pinned here.
    QTest::newRow("W173 alarm levels") << 173 << QByteArray("loop_alarm_code") << Set([](DeviceOstraC &d) {
        d.shared.loop_alarm_code->setValue(241);
        d.shared.info_out_alarm_value_lo->setValue(3.75f);
        d.shared.info_out_alarm_value_hi->setValue(22.5f);
    })
                                       << QByteArray::fromHex("F1"
                                                              "40700000"
                                                              "41B40000")
                                       << false;
    // The setter is empty: the 02 is what the command sends without any input.
    QTest::newRow("C72 squawk") << 72 << QByteArray() << Set([](DeviceOstraC &) {})
                                << QByteArray::fromHex("02") << false;
    // The input is typed as decimal 1234 and convertPasswordInput() repacks its digits, so the
    // request shows 12 34. Without that step the number would go out as 04 D2. The protection mode
    // 01 comes first.
    QTest::newRow("C162 protection") << 162 << QByteArray() << Set([](DeviceOstraC &d) {
        d.infoCommon.info_write_protect_write->setValue(1);
        d.shared.action_password->setValue(1234);
        HartDeviceCommon::convertPasswordInput(d.shared.action_password);
    }) << QByteArray::fromHex("011234")
                                     << true;
    // These values are already packed, hence no conversion. 0x0042 keeps its leading zeros and
    // fills two bytes as 00 42, so the old and the new code always take two bytes each in this
    // row.
    QTest::newRow("C163 code change") << 163 << QByteArray() << Set([](DeviceOstraC &d) {
        d.shared.action_password_old->setValue(0x1234);
        d.shared.action_password_new->setValue(0x0042);
    }) << QByteArray::fromHex("12340042")
                                      << true;
    // The number takes three bytes, most significant first.
    QTest::newRow("C124 identifier") << 124 << QByteArray() << Set([](DeviceOstraC &d) {
        d.shared.action_info_serial_number_write->setValue(0xABCDEF);
    }) << QByteArray::fromHex("ABCDEF")
                                     << false;
}

void TestDeviceOstraC::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, key);
    QFETCH(Setter, set);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, secret);

    DeviceOstraC device;
    device.build();
    set(device);
    // An empty key means that the command number is enough. Rows for numbers used more than once
    // must name a key, or they would test whichever command was registered first.
    HartCommand *found =
        key.isEmpty() ? device.findCommand(quint16(command)) : carrying(device, command, key);
    QVERIFY(found);
    QCOMPARE(request(found), bytes);
    // The positions are not compared, just whether any byte is flagged. A row with false also
    // guards against ordinary values being hidden as secret.
    QCOMPARE(found->secretRequestBytes().count(true) > 0, secret);
}

void TestDeviceOstraC::replies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("key"); // the command of that number carrying it
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QList<QByteArray>>("keys");
    QTest::addColumn<QStringList>("texts");

    using Keys = QList<QByteArray>;
    // One byte per quantity in the order PV, SV, TV, QV. The four codes differ, so each text
    // proves its own position.
    QTest::newRow("R50 quantities") << 50 << QByteArray() << QByteArray::fromHex("02030401")
                                    << Keys{"measure_pv_mode", "measure_sv_mode", "measure_tv_mode",
                                            "measure_qv_mode"}
                                    << QStringList{"Уровень", "Температура сенсора", "Температура устройства",
                                                   "Поток"};
    // 0A picks the output type and 00 the alarm code, then come 3.75 and 22.5 and finally 01 for
    // the wiring. The upper level reads "22.5" only if the lower one before it has used exactly
    // four bytes.
    QTest::newRow("R128 output") << 128 << QByteArray()
                                 << QByteArray::fromHex("0A00"
                                                        "40700000"
                                                        "41B40000"
                                                        "01")
                                 << Keys{"iout_type", "loop_alarm_code", "info_out_alarm_value_hi",
                                         "conf_connection_scheme"}
                                 << QStringList{"3,2...0,8 В", "Высокий", "22.5", "3х проводная"};
    // The middle byte 02 is the precision. It is not compared, but the type after it is right only
    // if that byte was consumed.
    QTest::newRow("R132 display") << 132 << QByteArray() << QByteArray::fromHex("010203")
                                  << Keys{"display_lang", "display_type"}
                                  << QStringList{"Английский", "Проценты от диапазона"};
    // The leading 01 has to match the channel of the command. After it come function 1, set point
    // 50, hysteresis 2, delay 1.5, alarm function 2, power-up state 1 and relay type 1.
    QTest::newRow("R164 relay 2") << 164 << QByteArray("1relay.setpoint_func")
                                  << QByteArray::fromHex("01"
                                                         "01"
                                                         "42480000"
                                                         "40000000"
                                                         "3FC00000"
                                                         "02"
                                                         "01"
                                                         "01")
                                  << Keys{"1relay.setpoint_func", "1relay.set_point_value",
                                          "1relay.delay_relay",   "1relay.alarm_func",
                                          "1relay.powerup_state", "1relay.relay_type"}
                                  << QStringList{"На повышение вкл.", "50",  "1.5",
                                                 "Выкл. при ошибке",  "вкл", "Оптоэлектронное реле"};
    // One byte per relay, each holding flags. 05 turns on the set point and active flags of relay
    // 1 and leaves error and delay off; 02 turns on just the error flag of relay 2.
    QTest::newRow("R172 relay status")
        << 172 << QByteArray() << QByteArray::fromHex("0502")
        << Keys{"0relay.status_setpoint", "0relay.status_error",    "0relay.status_active",
                "0relay.status_delay",    "1relay.status_setpoint", "1relay.status_error"}
        << QStringList{"вкл", "выкл", "вкл", "выкл", "выкл", "вкл"};
    // Nine floats: -1, 100, 0, 10, 0.25, 98, -20, 50 and 60. The five keys checked are numbers
    // one, five, six, seven and nine, so a skipped or doubled item in between shifts at least one
    // of them.
    QTest::newRow("R176 peaks") << 176 << QByteArray()
                                << QByteArray::fromHex("BF800000"
                                                       "42C80000"
                                                       "00000000"
                                                       "41200000"
                                                       "3E800000"
                                                       "42C40000"
                                                       "C1A00000"
                                                       "42480000"
                                                       "42700000")
                                << Keys{"peak_p_lo_abs", "peak_pv_lo_user", "peak_pv_hi_user",
                                        "peak_tsens_low", "peak_tdev_up"}
                                << QStringList{"-1", "0.25", "98", "-20", "60"};
    QTest::newRow("R182 output unit")
        << 182 << QByteArray() << QByteArray::fromHex("3A") << Keys{"iout_units"} << QStringList{"В"};
    QTest::newRow("R170 cut-off") << 170 << QByteArray()
                                  << QByteArray::fromHex("3FC00000"
                                                         "3F000000")
                                  << Keys{"cmp_float_cutoff", "cmp_float_hysteresis"}
                                  << QStringList{"1.5", "0.5"};
    // Byte 1 bits 1 and 4, byte 2 bit 0, extended status bit 49, device-specific bit 71.
    QTest::newRow("R48 status") << 48 << QByteArray() << QByteArray::fromHex("001201000000020080")
                                << Keys{"status_snr_adc_failure", "status_snr_wrong_output",
                                        "status_spec_pv_range",   "statusExpand.status_expand_var_alert",
                                        "status_deff_conf_lock",  "status_snr_break"}
                                << QStringList{"вкл", "вкл", "вкл", "вкл", "вкл", "выкл"};
}

void TestDeviceOstraC::replies()
{
    QFETCH(int, command);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, reply);
    QFETCH(QList<QByteArray>, keys);
    QFETCH(QStringList, texts);

    DeviceOstraC device;
    device.build();
    HartCommand *found =
        key.isEmpty() ? device.findCommand(quint16(command)) : carrying(device, command, key);
    QVERIFY(found);
    // A refused reply fails here, so the comparisons below never run on defaults.
    QVERIFY(load(device, found, reply));
    for (int i = 0; i < keys.size(); ++i) {
        HParameter *parameter = byKey(device, keys[i]);
        QVERIFY2(parameter, keys[i].constData());
        // Trimmed because list texts may end in spaces, as the sensor code list shows.
        QCOMPARE(parameter->toString().trimmed(), texts[i]);
        // A right text alone could be a default. The read state proves that the value came from
        // this reply.
        QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
    }
}

void TestDeviceOstraC::answerForAnotherChannelCommitsNothing_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("reply");

    // The payload is the one that replies_data() accepts for relay 2. It is offered to the command
    // of relay 1, so the channel byte is the only reason to refuse it.
    QTest::newRow("R164 relay 1 answered for relay 2") << 164 << QByteArray("0relay.set_point_value")
                                                       << QByteArray::fromHex("01"
                                                                              "01"
                                                                              "42480000"
                                                                              "40000000"
                                                                              "3FC00000"
                                                                              "02"
                                                                              "01"
                                                                              "01");
    // The same rule holds for the answer to a write: this command is bound to channel 1 and the
    // reply says 00.
    QTest::newRow("W165 relay 2 answered for relay 1") << 165 << QByteArray("1relay.set_point_value")
                                                       << QByteArray::fromHex("00"
                                                                              "01"
                                                                              "42480000");
    // The block number plays the part of the channel: 02 arrives where block 1 was asked for. The
    // 64 filler bytes give the reply a full block, so that a commit would have data to store.
    QTest::newRow("C125 block 1 answered for block 2")
        << 125 << QByteArray("calib_b1_fM0") << QByteArray::fromHex("02") + QByteArray(64, '\x11');
}

void TestDeviceOstraC::answerForAnotherChannelCommitsNothing()
{
    QFETCH(int, command);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, reply);

    DeviceOstraC device;
    device.build();
    // byKey() returns the base type. A missing key and a parameter of another type both end as
    // null and stop at the next check.
    auto *value = dynamic_cast<ParameterFloat *>(byKey(device, key));
    QVERIFY(value);
    // Taken before the reply, so the test does not depend on what the default is.
    const float before = value->value;
    QVERIFY(!load(device, carrying(device, command, key), reply));
    QCOMPARE(value->readState == HParameter::StateRead, false);
    // NaN never equals itself, so a value that started as NaN needs its own test; any other value
    // must be exactly the same as before.
    QVERIFY(qIsNaN(before) ? qIsNaN(value->value) : value->value == before);
}

void TestDeviceOstraC::unitListsFollowQuantity_data()
{
    QTest::addColumn<QByteArray>("modes"); // reply of command 50
    QTest::addColumn<int>("code");         // the variable looked at
    QTest::addColumn<QString>("list");

    // The first byte is the PV, looked at through variable 246. The bytes after it belong to the
    // SV, TV and QV, seen as 247, 248 and 249.
    QTest::newRow("PV flow") << QByteArray::fromHex("01000000") << 246 << "flow";
    QTest::newRow("PV level") << QByteArray::fromHex("02000000") << 246 << "level";
    // Both temperatures use the common list, so codes 3 and 4 lead to the same place.
    QTest::newRow("SV sensor temperature") << QByteArray::fromHex("00030000") << 247 << "common";
    QTest::newRow("TV device temperature") << QByteArray::fromHex("00000400") << 248 << "common";
    QTest::newRow("QV level") << QByteArray::fromHex("00000002") << 249 << "level";
    // No such quantity: the list stays as it was.
    QTest::newRow("SV unknown code") << QByteArray::fromHex("00070000") << 247 << "common";
    // The PV starts on the pressure list, so for an unknown code "stays as it was" means pressure
    // here and common for the SV.
    QTest::newRow("PV unknown code") << QByteArray::fromHex("09000000") << 246 << "pressure";
}

void TestDeviceOstraC::unitListsFollowQuantity()
{
    QFETCH(QByteArray, modes);
    QFETCH(int, code);
    QFETCH(QString, list);

    DeviceOstraC device;
    device.build();
    // The list switch is done by the reference rules, which load() runs after the reply has been
    // accepted.
    QVERIFY(load(device, device.findCommand(50), modes));
    // Maps the names in the rows to the device's own lists. A name missing from this table would
    // give a null pointer from value().
    const QHash<QString, QList<ListItem> *> lists{{"pressure", &device.pressureUnitList},
                                                  {"flow", &device.flowUnitList},
                                                  {"level", &device.levelUnitList},
                                                  {"common", &device.listUnits}};
    QCOMPARE(device.variableByCode(code).prUnits->items(), lists.value(list));
    // The PV's unit is shown in more places than the variable itself. All of them must move
    // together, or a range would offer units of the old quantity.
    if (code == 246) {
        for (ParameterEnum *units : {device.measCommon.prUnitsPV, device.infoCommon.info_pv_limit_units,
                                     device.infoCommon.info_pv_range_units})
            QCOMPARE(units->items(), lists.value(list));
    }
}

// Unit texts after replies: the alarm levels follow the output's unit, the user peaks of the PV
// the PV's own unit, the profile values the unit of their variable.
void TestDeviceOstraC::unitTexts()
{
    DeviceOstraC device;
    device.build();
    const OstraPressureCommon &s = device.shared;

    // Two replies in a row, 3A and then 05, show that the text follows the latest unit and is not
    // fixed by the first one.
    QVERIFY(load(device, device.findCommand(182), QByteArray::fromHex("3A")));
    QCOMPARE(*s.info_out_alarm_value_lo->unitText, QString("В"));
    QCOMPARE(*s.info_out_alarm_value_hi->unitText, QString("В"));
    QVERIFY(load(device, device.findCommand(182), QByteArray::fromHex("05")));
    QCOMPARE(*s.info_out_alarm_value_hi->unitText, QString("мА"));

    // PV = flow in "-", pressure in МПа, level in mm (command 9 of the variables, then the PV).
    QVERIFY(load(device, device.findCommand(50), QByteArray::fromHex("01000000")));
    // The reply has one leading byte and then eight bytes per variable: code, a zero, unit, a
    // four-byte float of 1.0 and a final C0. The units differ between pressure, flow and level, so
    // a text taken from the wrong variable shows up.
    QByteArray variables = QByteArray::fromHex("00");
    const char units[] = {char(237), char(57), char(49), char(32), char(32)};
    for (int code = 0; code < 5; ++code)
        variables += QByteArray(1, char(code)) + QByteArray(1, '\0') + QByteArray(1, units[code]) +
                     QByteArray::fromHex("3F800000C0");
    QVERIFY(load(device, device.commands[1], variables));
    // The same layout for codes 244 to 249. The third entry is 246, the PV, and carries unit 240,
    // which the flow list shows as "-".
    QByteArray outputs = QByteArray::fromHex("00");
    const char outputUnits[] = {char(57), char(39), char(240), char(32), char(32), char(57)};
    for (int i = 0; i < 6; ++i)
        outputs += QByteArray(1, char(244 + i)) + QByteArray(1, '\0') + QByteArray(1, outputUnits[i]) +
                   QByteArray::fromHex("3F800000C0");
    // Loaded after the other variables, so both the pressure's unit and the PV's own unit are
    // known when the texts below are compared.
    QVERIFY(load(device, device.commands[0], outputs));

    // The PV's "-", not the pressure's МПа looked up among the flow units.
    QCOMPARE(*s.peak_pv_lo_user->unitText, QString("-"));
    QCOMPARE(*s.peak_pv_hi_user->unitText, QString("-"));
    QCOMPARE(*s.peak_p_hi->unitText, QString("МПа"));
    QCOMPARE(*device.cmp_pressure_lo->unitText, QString("МПа"));
    QCOMPARE(*s.conf_pressure_shift->unitText, QString("МПа"));
    QCOMPARE(*device.cmp_float_hysteresis->unitText, QString("%"));
    QCOMPARE(*device.cmp_level_hi->unitText, QString("мм"));
    QCOMPARE(*s.peak_tsens_up->unitText, QString("°C"));

    // ABC21 joined from its two halves: 00 00 | 80 3F is 1.0.
    OstraMemoryBlocks &b = device.blocks;
    // Half of this coefficient travels in block 1. It is set by hand to zero, so no reply for
    // block 1 is needed.
    b.calib_b1_fABC21_P0->setValue(0);
    QByteArray block2 = QByteArray(64, '\0');
    block2[63] = char(0x80); // reversed on reading: bytes 1-2 become 80 3F
    block2[62] = char(0x3F);
    // Loading block 2 alone has to produce the joined value. The bytes 00 00 80 3F, lowest first,
    // form 0x3F800000, which is 1.0; the zeros elsewhere keep the rest of the block out of the
    // result.
    QVERIFY(load(device, b.calib2Read(device), QByteArray::fromHex("02") + block2));
    QCOMPARE(b.abc[2][1]->value, 1.0f);
}

void TestDeviceOstraC::rangeConversionOnlyForPressure_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<double>("upper");
    // 100 kPa is 0.1 MPa, so the upper bound changes for the pressure. For the flow the number has
    // to stay at 100.
    QTest::newRow("pressure") << 0 << 0.1;
    QTest::newRow("flow") << 1 << 100.0;
}

// A user change of the PV unit converts the range only while the PV is the pressure.
void TestDeviceOstraC::rangeConversionOnlyForPressure()
{
    QFETCH(int, quantity);
    QFETCH(double, upper);

    DeviceOstraC device;
    device.build();
    // The chosen quantity goes into the PV byte, and the other three stay 0.
    QVERIFY(load(device, device.findCommand(50), QByteArray(1, char(quantity)) + QByteArray(3, '\0')));
    // Range 0..100 kPa.
    QVERIFY(load(device, device.findCommand(15),
                 QByteArray::fromHex("00000C42C8000000000000"
                                     "3F800000"
                                     "00"
                                     "FA"
                                     "00")));
    // Code 237 belongs to the pressure list and 240 to the flow list, so each row picks a unit
    // that its active list contains.
    device.variableByCode(246).prUnits->setValue(quantity == 0 ? 237 : 240);
    // setValue() followed by this call is how these tests play an edit by the user. The conversion
    // belongs to the rules for user changes, not to those that run after a reply.
    device.runUserChangeRules(device.variableByCode(246).prUnits);
    // The column is a double. 0.1 differs between double and float, so it is narrowed first.
    QCOMPARE(device.infoCommon.info_pv_range_val_hi->value, float(upper));
}

void TestDeviceOstraC::rangeEditInPvUnit_data()
{
    QTest::addColumn<bool>("pressureFirst");
    QTest::addColumn<bool>("boundTyped");
    QTest::newRow("pressure unit and a bound typed, PV moved to the flow, flow unit typed") << true << true;
    QTest::newRow("pressure unit typed, PV moved to the flow, flow unit typed") << true << false;
    QTest::newRow("flow unit typed, then the range") << false << true;
}

// The device keeps its range in the PV's unit: a range edit goes out in the unit chosen for the PV,
// also one left from a pressure unit chosen before the PV's quantity changed. A range nobody typed
// (a pressure range converted for that unit) is no range of the flow: it goes.
void TestDeviceOstraC::rangeEditInPvUnit()
{
    QFETCH(bool, pressureFirst);
    QFETCH(bool, boundTyped);

    DeviceOstraC device;
    device.build();
    ParameterEnum *pvUnit = device.variableByCode(246).prUnits;
    ParameterEnum *rangeUnit = device.infoCommon.info_pv_range_units;
    ParameterFloat *upper = device.infoCommon.info_pv_range_val_hi;
    ParameterFloat *lower = device.infoCommon.info_pv_range_val_lo;
    // Plays the device reporting a new PV quantity, with the reference rules included. It can be
    // called while edits are still pending, which is the case of interest here.
    auto quantity = [&](int code) {
        return load(device, device.findCommand(50), QByteArray(1, char(code)) + QByteArray(3, '\0'));
    };
    // Runs the rules that follow a user edit. The value has to be set before the call.
    auto type = [&](HParameter *parameter) { device.runUserChangeRules(parameter); };
    // Range 0..100 in kPa, or in % for the flow.
    const QByteArray range = QByteArray::fromHex(pressureFirst ? "00000C" : "000039") +
                             QByteArray::fromHex("42C80000000000003F80000000FA00");
    // The quantity is loaded before the range, so the unit byte meets the list that belongs to it.
    QVERIFY(quantity(pressureFirst ? 0 : 1));
    QVERIFY(load(device, device.findCommand(15), range));
    if (pressureFirst) {
        pvUnit->setValue(237);
        type(pvUnit);
        // Choosing a pressure unit alone already makes the range unit pending, even if no bound
        // was typed. That pending state is what the change of quantity below has to deal with.
        QVERIFY(rangeUnit->isChanged());
        if (boundTyped) {
            // Typing a bound turns the converted range into one the user really wants, so it must
            // survive the move to the flow.
            upper->setValue(0.05f);
            type(upper);
        }
        // The PV becomes the flow while the pressure edit has not been sent yet.
        QVERIFY(quantity(1));
    }
    // The flow unit is chosen last in the first two rows and first in the third. All three must
    // lead to the same rule.
    pvUnit->setValue(240);
    type(pvUnit);
    if (!pressureFirst) {
        // Nothing of the range pending: the device moves its range with the unit itself.
        QVERIFY(!rangeUnit->isChanged());
        // Now a bound is typed, and that alone has to bring the range unit along in the PV's unit.
        upper->setValue(50.0f);
        type(upper);
    }
    // One condition decides both: the range is pending exactly when a bound was typed, whatever
    // the order of the steps.
    QCOMPARE(rangeUnit->isChanged(), boundTyped);
    QCOMPARE(upper->isChanged(), boundTyped);
    if (boundTyped) {
        // The unit has to be the flow's 240 and not the 237 chosen earlier, otherwise the typed
        // bound would go out under a pressure unit.
        QCOMPARE(rangeUnit->value(), qint16(240));
    } else {
        // With no bound typed, the converted pressure range is dropped and the upper bound returns
        // to what the device reported, 100 rather than 0.1.
        QVERIFY(!lower->isChanged());
        QCOMPARE(upper->value, upper->deviceValue());
    }
}

void TestDeviceOstraC::calibrationChecksums()
{
    DeviceOstraC device;
    device.build();
    OstraMemoryBlocks &b = device.blocks;
    // Taken as the base for comparison. The request has 28 bytes and its last one, index 27, is
    // the checksum.
    const QByteArray first = request(b.calib2Write(device));
    QCOMPARE(first.size(), 28);
    // The half of ABC21 that travels in block 1 still counts in block 2's checksum.
    b.calib_b1_fABC21_P0->setValue(0x0102);
    const QByteArray second = request(b.calib2Write(device));
    // 0x0102 adds 1 + 2 = 3 to the byte sum, and the checksum drops by the same 3, so it is the
    // complement of the sum. The casts keep the subtraction modulo 256, which also covers a first
    // checksum below 3.
    QCOMPARE(quint8(second[27]), quint8(quint8(first[27]) - 3));

    // Block 0 bytes summing to 0 modulo 256: checksum FF.
    for (ParameterFloat *value : {b.calib_par_fPcor, b.calib_par_fTcor, b.calib_par_fPmin, b.calib_par_fPmax,
                                  b.calib_par_fPLimMin, b.calib_par_fPLimMax, b.calib_par_fPoffset,
                                  b.calib_par_fPscale, b.calib_par_fI04, b.calib_par_fI20, b.calib_par_fDamp})
        value->setValue(0.0f);
    const QByteArray par = request(b.parWrite(device));
    QCOMPARE(par.size(), 54);
    // FF for a sum of 0 is the same complement as above: a sum of 1 would give FE.
    QCOMPARE(quint8(par[53]), quint8(0xFF));
}

void TestDeviceOstraC::procedures()
{
    DeviceOstraC device;
    device.build();
    QStringList names;
    for (const HartAction *action : device.actions)
        names << action->name;
    // The actions that all devices share come first and are skipped by their count, so adding one
    // there does not disturb this list. The order of the rest is checked as well as the names.
    QCOMPARE(names.mid(HartDeviceCommon::CommonActionCount),
             (QStringList{"Установка нуля", "Сбросить пользовательские пиковые значения",
                          "Восстановить заводскую конфигурацию", "Запись серийного номера",
                          "Сохранить заводскую конфигурацию",
                          "Задать полярность датчика дифференциального давления", "Визуальный поиск",
                          "Установка защиты от записи", "Смена пароля", "Подстройка переменной «Давление»",
                          "Подстройка переменной «Поток»", "Подстройка переменной «Уровень»",
                          "Запись сервисных параметров", "Запись калибровочных коэффициентов"}));
    // Compared as pointers: the device has to expose the very action and parameter held in the
    // shared part, since a value typed into a copy would never reach the request.
    QCOMPARE(device.serialNumberAction, device.shared.actionSerialNumber);
    QCOMPARE(device.serialNumberParameter, device.shared.action_info_serial_number_write);
}

void TestDeviceOstraC::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceOstraC::menus()
{
    QFETCH(bool, extended);
    // The mode is set before build(), because the menus are put together there.
    Settings::instance()->extendedMode = extended;
    DeviceOstraC device;
    device.build();
    // Reset before the first comparison. A failing QCOMPARE leaves the function at once and would
    // otherwise leave extended mode on for the tests that follow.
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы",
                                 "Пиковые значения", "Переменные"}));
    const QString info = "infoCommon.";

    // menuLines() flattens a menu into text: "#" marks a heading, ">" a submenu, "!" a procedure,
    // and a bare line is a parameter key.
    const QStringList configuration = menuLines(device.menus[0]);
    QCOMPARE(configuration.mid(0, 8),
             (QStringList{"#Общие параметры", "infoCommon.info_write_protect", "measure_pv_mode",
                          "infoCommon.info_pv_damping", "246varData.prUnits",
                          "infoCommon.info_pv_range_val_hi", "infoCommon.info_pv_range_val_lo", "#Сенсор"}));
    QCOMPARE(configuration[19], QString("info_accuracy_class"));
    QCOMPARE(configuration.mid(20),
             (QStringList{">Расчёт профиля", ">Аналоговый выход", ">Реле 1", ">Реле 2"}));
    const HartMenu *top = device.menus[0];
    // A submenu repeats its own name as its first heading, so the expected list starts with it.
    QCOMPARE(menuLines(submenu(top, "Расчёт профиля")),
             (QStringList{"#Расчёт профиля", "cmp_pressure_hi", "cmp_pressure_lo", "cmp_float_hi",
                          "cmp_float_cutoff", "cmp_float_hysteresis", "cmp_level_lo", "cmp_level_hi"}));
    // prefixed() puts "infoCommon." in front of the shared keys, while the output's own keys
    // follow without a prefix. The range appears here and in the general section, with the same
    // parameters.
    QCOMPARE(
        menuLines(submenu(top, "Аналоговый выход")),
        (QStringList{"#Аналоговый выход"} +
         prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units",
                         "info_pv_transf_func"}) +
         QStringList{"iout_type", "loop_alarm_code", "info_out_alarm_value_lo", "info_out_alarm_value_hi",
                     "conf_connection_scheme", "loop_alarm_hold_type", "loop_alarm_hold_duration",
                     "!Подстройка тока", "!Восстановить заводскую конфигурацию", "#Фиксированный ток",
                     "!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                     "dataCommonActions.prFixedCurrentValue"}));
    // Users see relays 1 and 2, while keys count from 0, so "Реле 1" holds the "0relay."
    // parameters.
    for (const QString number : {"1", "2"}) {
        const QString channel = QString::number(number.toInt() - 1);
        QCOMPARE(menuLines(submenu(top, "Реле " + number)),
                 (QStringList{"#Реле " + number} +
                  prefixed(channel + "relay.", {"setpoint_func", "set_point_value", "hysteresis_value",
                                                "delay_relay", "alarm_func", "powerup_state", "relay_type"}) +
                  QStringList{"#Статус реле " + number} +
                  prefixed(channel + "relay.",
                           {"status_setpoint", "status_error", "status_active", "status_delay"})));
    }

    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство",
                                      "!Восстановить заводскую конфигурацию",
                                      "!Подстройка переменной «Давление»",
                                      "!Подстройка переменной «Поток»",
                                      "!Подстройка переменной «Уровень»",
                                      "!Задать полярность датчика дифференциального давления",
                                      "!Визуальный поиск",
                                      "!Установка защиты от записи",
                                      "!Смена пароля"};
    // The factory procedures appear only in extended mode, at the end and under their own heading.
    // In normal mode the list must stop before that heading.
    if (extended)
        service << "#Калибровка"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "!Запись серийного номера";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information = menuLines(device.menus[2]);
    // The sum mirrors the sections: each 1 is a heading followed by its number of lines, and the
    // last 4 is the display section with its heading included. Together that makes 40.
    QCOMPARE(information.size(), 1 + 9 + 1 + 6 + 1 + 5 + 1 + 6 + 1 + 5 + 4);
    QCOMPARE(information.mid(information.size() - 4),
             (QStringList{"#Дисплей", "display_lang", "display_precision", "display_type"}));

    const QStringList statuses = menuLines(device.menus[3]);
    // Here the headings are counted within each number: 9 + 9 + 11 + 2 + 3 = 34 lines. The third
    // section therefore starts at 18, and 27 is two lines before its end at 29.
    QCOMPARE(statuses.size(), 9 + 9 + 11 + 2 + 3);
    QCOMPARE(statuses.mid(18, 2), (QStringList{"#Специфичные статусы", "status_i_output_not_stable"}));
    QCOMPARE(statuses.mid(27),
             (QStringList{"status_spec_t_sensor", "status_spec_t_device", "#Расширенный статус",
                          "statusExpand.status_expand_var_alert", "#Статистика",
                          "infoCommon.info_config_change", "!Сброс флага изменения настроек"}));

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Пиковые значения", "peak_p_lo_abs", "peak_p_hi_abs", "peak_p_lo", "peak_p_hi",
                          "peak_pv_lo_user", "peak_pv_hi_user", "peak_tsens_low", "peak_tsens_up",
                          "peak_tdev_up", "!Сбросить пользовательские пиковые значения"}));

    const QStringList variables = menuLines(device.menus[5]);
    QCOMPARE(variables,
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "measCommon.prValueQV", "!Установка нуля",
                          "246varData.prPresicion", "247varData.prPresicion", "248varData.prPresicion",
                          "249varData.prPresicion", ">Основные", ">Дополнительные"}));
    const QStringList main = menuLines(submenu(device.menus[5], "Основные"));
    // Two sections of seven lines and three of six, 32 in all, headings included. The second
    // section starts at 7 and the last one, for the QV, takes the final six lines.
    QCOMPARE(main.size(), 7 + 7 + 3 * 6);
    QCOMPARE(main.mid(7, 3), (QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue"}));
    QCOMPARE(main.mid(main.size() - 6),
             (QStringList{"#QV", "measure_qv_mode", "249varData.prValue", "249varData.prUnits",
                          "249varData.prPdq", "249varData.prLs"}));
    const QStringList more = menuLines(submenu(device.menus[5], "Дополнительные"));
    QCOMPARE(more.size(), 5 * 12);
    QCOMPARE(more.mid(12, 2), (QStringList{"#Поток", "1varData.prValue"}));
    QCOMPARE(more.last(), QString("4varData.prPeriod"));
}

void TestDeviceOstraC::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind"); // -1: the model has no text, the common lists decide
    QTest::addColumn<QString>("text");

    QTest::newRow("123/33") << 123 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("136/33") << 136 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("136/9") << 136 << 9 << 1 << "Restore Failed";
    QTest::newRow("133/28") << 133 << 28 << 1 << "Invalid Language, Display Mode and Precision";
    QTest::newRow("135/11") << 135 << 11 << 1 << "Invalid Sealed Contact Function and Fast Zero Set State";
    QTest::newRow("164/2") << 164 << 2 << 1 << "Invalid Selection";
    QTest::newRow("166/15") << 166 << 15 << 1 << "Hysteresis and Activation Delay Out of Range";
    QTest::newRow("167/9") << 167 << 9 << 1 << "Invalid Relay Index";
    QTest::newRow("169/15") << 169 << 15 << 1 << "Invalid Pressure Span";
    QTest::newRow("171/13") << 171 << 13 << 1 << "Flow Cutoff and Hysteresis Values Out of Range";
    QTest::newRow("173/11") << 173 << 11 << 1 << "In Multi-drop Mode (Loop Current Not Active)";
    // The same table holds errors and warnings. This row has kind 2, so a device that adjusted a
    // value is not reported as having refused it.
    QTest::newRow("175/8 warning") << 175 << 8 << 2 << "Set to Nearest Possible Value";
    // Code 7 is missing for command 162, so this row checks a gap in one command's texts.
    QTest::newRow("162/7 none") << 162 << 7 << -1 << "";
    QTest::newRow("128 none") << 128 << 33 << -1 << "";
    QTest::newRow("182 none") << 182 << 6 << -1 << "";
}

void TestDeviceOstraC::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);

    DeviceOstraC device;
    device.build();
    // The command is made from its number alone, so the texts must not depend on the items or
    // state of a registered command.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // Rows that expect no text end here. Going on would read through the end iterator.
    if (kind < 0) {
        QVERIFY(found == codes.end());
        return;
    }
    // Has to come before the entry is read, for the same reason.
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
}

// Runs the slots under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestDeviceOstraC)
#include "tst_deviceostrac.moc"
