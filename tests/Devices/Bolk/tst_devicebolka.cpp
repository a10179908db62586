/*
 * Checks the БОЛК-А device model with no line and no meter: commands are turned into request
 * bytes, and payloads written out in hex are loaded as if the meter had sent them. A test builds
 * its own DeviceBolkA, finds a command or a parameter in it, runs bytes through the helpers and
 * compares the resulting values, states and texts. The tests share just the common texts and the
 * settings, which initTestCase creates before the first device is built. Slots ending in _data
 * supply the rows for the slot of the same name.
 */
#include "Bolk/devicebolka.h"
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

// Takes a payload through the command's parser and, when the parser accepts it, applies the
// device's reference rules, so parameters that follow other parameters are up to date for the
// checks. A refused payload returns false and the rules do not run.
bool load(HartDevice &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// Returns just the bytes that buildRequest writes, with no frame around them: for command 44 with
// unit 45 that is the single byte 2d.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Finds a parameter by walking the command table in order, request items before response items,
// and returns the first match. A key that no command carries gives nullptr, so callers check the
// result before using it.
HParameter *byKey(HartDevice &device, const QByteArray &key)
{
    // Every value of the model travels in some command.
    for (const HartCommand *command : device.commands) {
        // The two lists are visited through pointers, which avoids copying them for each command.
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (const HartCommandData *item : *items) {
                // An item may have no parameter, so the pointer is tested before its key is read.
                if (item->parameter && item->parameter->key == key)
                    return item->parameter;
            }
        }
    }
    return nullptr;
}

} // namespace

// Holds no device between tests: a value set or a reply loaded in one test cannot change the
// outcome of another.
class TestDeviceBolkA : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void parametersBeforeTheFirstRead();
    void commandTable();
    void writeRequests_data();
    void writeRequests();
    void replies();
    void channelEchoMustMatch();
    void pvUnitConvertsTheRange_data();
    void pvUnitConvertsTheRange();
    void responseTexts_data();
    void responseTexts();
    void menus_data();
    void menus();
};

// Runs once, ahead of the tests. The order matters to menus(), which reaches the settings through
// Settings::instance().
void TestDeviceBolkA::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

// Pins the state right after build(), with no reply loaded. Write commands carry these defaults
// for the fields the user has not touched, so a changed default also changes the bytes expected in
// writeRequests_data().
void TestDeviceBolkA::parametersBeforeTheFirstRead()
{
    DeviceBolkA device;
    device.build();
    QCOMPARE(device.modelName, QString("БОЛК-А"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    QCOMPARE(device.pollPeriod(), qint64(2500));
    QCOMPARE(device.interCommandDelay, 150);

    // Level 1, level 2 and PV start in millimetres; the meter's base units are its own five.
    for (int code : {0, 1, 246}) {
        QCOMPARE(device.findVariable(code).prUnits->toString(), QString("мм"));
        QVERIFY(device.findVariable(code).prUnits->isWritable());
    }
    QVERIFY(!device.findVariable(2).prUnits->isWritable());
    QCOMPARE(device.infoCommon.info_pv_range_units->toString(), QString("мм"));
    // Code and text are joined into one string, so a single comparison covers codes, texts and
    // order. Codes 49 (мм) and 45 (м) are the ones the range conversion test switches between.
    QStringList units;
    for (const ListItem &item : device.listUnits)
        units << QString::number(item.code) + item.text;
    QCOMPARE(units, (QStringList{"32°C", "39мА", "57%", "49мм", "45м"}));
    // Addresses are compared, not contents: the temperature uses the device-wide list, while the
    // trim point of level 2 uses the list that holds lengths.
    QCOMPARE(device.findVariable(2).prUnits->items(), &device.listUnits);
    QCOMPARE(device.trims[1].prTrimPointUnits->items(), &device.listBolkLengthUnits);

    // Also a comparison of addresses: looking up code 100 must give the first entry of the
    // variables itself, not a copy of it.
    QCOMPARE(&device.findVariable(100), &device.variables[0]);
    QCOMPARE(device.measure_sv_mode->toString(), QString("Температура сенсора"));
    QCOMPARE(device.measure_qv_mode->toString(), QString("Уровень 2"));
    QCOMPARE(device.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(device.loop_alarm_code->toString(), QString("Низкий"));
    // 239 has no text in the list of alarm codes, so the number itself is shown in brackets
    // instead of an empty string. In contrast, 241 (f1) has a text, as replies() shows.
    device.loop_alarm_code->setValue(239);
    QCOMPARE(device.loop_alarm_code->toString(), QString("[239]"));
    QCOMPARE(device.info_out_alarm_value_hi->value, 22.5f);
    QCOMPARE(*device.info_out_saturation_lo->unitText, QString("мА"));
    QCOMPARE(*device.conf_hold_time->unitText, QString("с"));
    QCOMPARE(device.listBolkPrecision.last().text, QString("#X.XXXXXXXXX"));
    // The blank at the end belongs to the expected name; trimming it on either side breaks the
    // comparison.
    QCOMPARE(*device.status_sequence_error->name(), QString("Ошибка последовательности "));
    QCOMPARE(*device.findVariable(245).prPresicion->name(), QString("Формат «Ток петли»"));

    // The number in front of a key is the index or the code of the owner, as in 1item for
    // coefficients[1] and 246varData for PV. The key itself serves as the failure message, so the
    // log tells which one was not found.
    for (const char *key : {"0item.coeff_A", "1item.coeff_A", "1item.coeff_B", "0varData.prValue",
                            "246varData.prUnits", "1varTrim.prTrimPointValue", "diag_diagnostic4", "peak_tdev_up"})
        QVERIFY2(byKey(device, key), key);
    QCOMPARE(byKey(device, "1item.coeff_A"), device.coefficients[1].coeff_A);

    // Codes never reach a configuration file, a copy to like devices or the log.
    for (ParameterInt *code : {device.action_password, device.action_password_old, device.action_password_new}) {
        // Two separate conditions: the parameter's own masked flag, and its place in the device's
        // list of secrets. A new code parameter needs both.
        QVERIFY(code->isMasked());
        QVERIFY(device.secretParameters().contains(code));
    }
}

// Fixes the order, the numbers and the kinds of the commands. Position matters as well as
// presence, because several numbers occur more than once and lookup by number alone gives the
// first of them.
void TestDeviceBolkA::commandTable()
{
    DeviceBolkA device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        // The kind is used as an index into the three letters: 0 gives R, 1 gives W and 2 gives C,
        // which stands for HartCommand::Action. Renumbering the kinds or adding a fourth requires
        // a change here.
        kinds += QString("RWC").at(command->kind);
        QVERIFY(!command->requestHook && !command->responseHook);
    }
    QCOMPARE(numbers.mid(0, 2), (QList<int>{43, 44}));
    QCOMPARE(kinds.mid(0, 2), QString("CW"));
    // Command 48 opens the device's own part of the table. The later checks count from this index,
    // so commands added ahead of it do not shift them.
    const int own = numbers.indexOf(48);
    QCOMPARE(numbers.mid(own - 2, 2), (QList<int>{9, 9}));
    QCOMPARE(numbers.count(9), 2);
    QVERIFY(!numbers.contains(49));
    // With no length given, mid() runs to the end of the table, so a command appended to the
    // device has to be added to this list too.
    QCOMPARE(numbers.mid(own), (QList<int>{48, 50, 51, 54, 53, 54, 53, 54, 54, 128, 129, 132, 133, 136, 145, 145,
                                          146, 146, 162, 163, 174, 175, 176, 177, 178, 179, 180, 183, 183, 184, 185,
                                          186, 187, 188, 189, 190, 191, 194, 195, 123, 124, 80, 81, 82, 83, 80, 81,
                                          82, 83}));
    // The 41 letters cover commands 48 to 124. The eight entries numbered 80 to 83 that close the
    // table are compared by number above, not by kind.
    QCOMPARE(kinds.mid(own, 41), QString("RRWRWRWRRRWRWCRRWWCCRWRCRWRCCRCWRWCRWRWCC"));

    // Command 9 asks for the dynamic variables, then for the meter's own four.
    QCOMPARE(request(device.findCommand(9)), QByteArray::fromHex("f4f5f6f7f8f9"));
    QCOMPARE(request(device.commands[numbers.lastIndexOf(9)]), QByteArray::fromHex("00010203"));
}

// Each row names a parameter, its new value, the write command expected to carry it and the exact
// bytes sent. Floats travel as four bytes, high byte first.
void TestDeviceBolkA::writeRequests_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("sent");

    // The leading byte is the channel: 00 for level 1, with 1.5 as 3fc00000 after it, and 01 for
    // level 2 in the next row. Both rows use command 146.
    QTest::newRow("level 1 shift") << QByteArray("conf_level1_shift") << QVariant(1.5) << 146
                                   << QByteArray::fromHex("003fc00000");
    QTest::newRow("level 2 shift") << QByteArray("conf_level2_shift") << QVariant(-2.0) << 146
                                   << QByteArray::fromHex("01c0000000");
    QTest::newRow("PV unit") << QByteArray("246varData.prUnits") << QVariant(45) << 44 << QByteArray::fromHex("2d");
    // One command writes four modes together. The first byte is the value set here, and 02 03 01
    // are the untouched defaults of the others.
    QTest::newRow("modes") << QByteArray("measure_pv_mode") << QVariant(1) << 51
                           << QByteArray::fromHex("01020301");
    QTest::newRow("hold") << QByteArray("conf_hold_time") << QVariant(2.5) << 175
                          << QByteArray::fromHex("0040200000");
    // The lower limit travels along with the upper one: 406ccccd is its default 3.7, and 41a80000
    // is the 21.0 being set.
    QTest::newRow("saturation") << QByteArray("info_out_saturation_hi") << QVariant(21.0) << 186
                                << QByteArray::fromHex("406ccccd41a80000");
    // The mask flags share one byte. The configuration error is bit 5, hence 20, and the other
    // flags stay 0.
    QTest::newRow("alarm mask") << QByteArray("mask_alarm_config_error") << QVariant(1) << 188
                                << QByteArray::fromHex("20");
    QTest::newRow("profile") << QByteArray("conf_profile") << QVariant(1) << 191 << QByteArray::fromHex("01");
}

// Sets one parameter on a fresh device and follows it through a whole write: command lookup,
// request bytes, and the reply that echoes them.
void TestDeviceBolkA::writeRequests()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);
    QFETCH(QByteArray, sent);

    DeviceBolkA device;
    device.build();
    HParameter *parameter = byKey(device, key);
    QVERIFY(parameter);
    // The type decides the cast. A parameter that is not an enum is treated as a float, so rows
    // may name just these two kinds; another kind needs a branch of its own.
    if (parameter->type() == HParameter::TypeEnum)
        static_cast<ParameterEnum *>(parameter)->setValue(qint16(value.toInt()));
    else
        static_cast<ParameterFloat *>(parameter)->setValue(value.toFloat());
    // The parameter is passed besides the number because 146 stands in the table twice, once for
    // each level, and the number alone could not tell them apart.
    HartCommand *write = device.findWriteCommand(quint16(command), parameter);
    QVERIFY(write);
    QCOMPARE(write->kind, int(HartCommand::Write));
    QCOMPARE(request(write), sent);
    // The echo is taken back.
    QVERIFY(load(device, write, sent));
    // Setting a value marks it for writing; after the accepted echo it must count as read again.
    QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
}

void TestDeviceBolkA::replies()
{
    DeviceBolkA device;
    device.build();
    // Status: the model's bits in bytes 0 and 1, the variable alert in byte 6, byte 8 the rest.
    QVERIFY(load(device, device.findCommand(48), QByteArray::fromHex("1102000000000200" "81")));
    QCOMPARE(device.status_sequence_error->value(), qint16(1));
    QCOMPARE(device.status_i_output_not_stable->value(), qint16(1));
    QCOMPARE(device.status_l1_range->value(), qint16(1));
    QCOMPARE(device.status_sensor_break->value(), qint16(0));
    QCOMPARE(device.statusExpand.status_expand_var_alert->value(), qint16(1));
    QCOMPARE(device.status_variable_simulation_active->value(), qint16(1));
    QCOMPARE(device.status_device_configuration_locked->value(), qint16(1));
    QCOMPARE(device.status_RAM_defect->value(), qint16(0));

    // The device's values stand as it sent them (a clamped one would be written back unasked); what
    // the user enters is held to the limits.
    QVERIFY(load(device, device.findCommand(128), QByteArray::fromHex("03f1" "40400000" "41c00000" "406ccccd"
                                                                      "41a80000")));
    QCOMPARE(device.iout_type->toString(), QString("20...4 мА"));
    QCOMPARE(device.loop_alarm_code->toString(), QString("Двойной"));
    QCOMPARE(device.info_out_alarm_value_lo->value, 3.0f);
    QCOMPARE(device.info_out_alarm_value_hi->value, 24.0f);
    // The same 3.0 that was kept from the reply is raised to 3.7 when it comes through setValue(),
    // and 23.5 below is lowered to 23.0. Limits therefore belong to setValue(), not to the loading
    // of replies.
    device.info_out_alarm_value_lo->setValue(3.0f);
    QCOMPARE(device.info_out_alarm_value_lo->value, 3.7f);
    device.info_out_alarm_value_hi->setValue(23.5f);
    QCOMPARE(device.info_out_alarm_value_hi->value, 23.0f);
    QCOMPARE(device.info_out_saturation_hi->value, 21.0f);

    // The probe: 63 characters of material, all of them kept.
    const QByteArray material = QByteArray("M").repeated(60) + "END";
    QVERIFY(load(device, device.findCommand(180), QByteArray::fromHex("030002") + material +
                                                      QByteArray::fromHex("c2200000" "42aa0000") + "0.5%"));
    QCOMPARE(device.info_sensor_type->toString(), QString("ЗЕКТ12"));
    QCOMPARE(device.info_sensor_code->toString(), QString("Два датчика уровня"));
    QCOMPARE(device.info_materials_assembly->toString(), QString::fromLatin1(material));
    QCOMPARE(device.info_temperature_max->value, 85.0f);
    QCOMPARE(device.info_accuracy_class->toString(), QString("0.5%"));

    // Eleven floats: ten times 1.0, then 45.0. The different last value proves that the final peak
    // is filled from the final four bytes.
    QVERIFY(load(device, device.findCommand(176), QByteArray::fromHex("3f800000").repeated(10) +
                                                      QByteArray::fromHex("42340000")));
    QCOMPARE(device.peaks[10]->value, 45.0f);

    // The checksum is the pair 12 34, read high byte first. The mask 05 has two bits set, for
    // flash and the EEPROM copy, which leaves EEPROM itself at 0. The last of the four diagnostic
    // bytes is 0d.
    QVERIFY(load(device, device.findCommand(185), QByteArray::fromHex("0102031234050a0b0c0d")));
    QCOMPARE(device.diag_flash_crc->value(), 0x1234);
    QCOMPARE(device.diag_mask_flash->value(), qint16(1));
    QCOMPARE(device.diag_mask_EEPROM->value(), qint16(0));
    QCOMPARE(device.diag_mask_EEPROM_copy->value(), qint16(1));
    QCOMPARE(device.diag_diagnostic[3]->value(), 0x0d);
}

// The channel byte of commands 145 and 183 must come back as sent: another channel's answer fills
// nothing of this one.
void TestDeviceBolkA::channelEchoMustMatch()
{
    DeviceBolkA device;
    device.build();
    // Command 145 also stands in the table twice, so the wanted parameter picks the entry whose
    // request carries channel 01.
    HartCommand *second = device.findReadCommand(145, device.conf_level2_shift);
    QCOMPARE(request(second), QByteArray::fromHex("01"));
    QVERIFY(load(device, second, QByteArray::fromHex("01" "40a00000")));
    QCOMPARE(device.conf_level2_shift->value, 5.0f);
    // The channel 00 in front of the value 10.0 does not match the 01 of this entry, so the whole
    // reply is refused.
    QVERIFY(!load(device, second, QByteArray::fromHex("00" "41200000")));

    // The lookup for reading finds this command although its kind is Action, so the search cannot
    // be narrowed to commands of the read kind.
    HartCommand *coefficients = device.findReadCommand(183, device.coefficients[1].coeff_A);
    QCOMPARE(coefficients->kind, int(HartCommand::Action));
    // After the channel byte, B comes before A on the wire: 3fa00000 is 1.25 for coeff_B and
    // c0600000 is -3.5 for coeff_A.
    QVERIFY(load(device, coefficients, QByteArray::fromHex("01" "3fa00000" "c0600000")));
    QCOMPARE(device.coefficients[1].coeff_B->value, 1.25f);
    QCOMPARE(device.coefficients[1].coeff_A->value, -3.5f);
}

// The upper limit starts at 2500 in each row. From mm to m it becomes 2.5, and from m to mm
// 2500000; with an unread range or an unchanged unit it must stay 2500.
void TestDeviceBolkA::pvUnitConvertsTheRange_data()
{
    QTest::addColumn<bool>("rangeRead");
    QTest::addColumn<int>("rangeUnit");
    QTest::addColumn<int>("newUnit");
    QTest::addColumn<float>("upper");
    QTest::addColumn<bool>("converted");

    QTest::newRow("mm to m") << true << 49 << 45 << 2.5f << true;
    QTest::newRow("m to mm") << true << 45 << 49 << 2500000.0f << true;
    QTest::newRow("range not read") << false << 49 << 45 << 2500.0f << false;
    QTest::newRow("same unit") << true << 49 << 49 << 2500.0f << false;
}

void TestDeviceBolkA::pvUnitConvertsTheRange()
{
    QFETCH(bool, rangeRead);
    QFETCH(int, rangeUnit);
    QFETCH(int, newUnit);
    QFETCH(float, upper);
    QFETCH(bool, converted);

    DeviceBolkA device;
    device.build();
    DeviceParameterInfoCommon &info = device.infoCommon;
    ParameterEnum *pvUnit = device.findVariable(246).prUnits;
    if (rangeRead) {
        // The unit is added as one raw byte through char(), not as digits. Behind it, 451c4000 is
        // the upper limit 2500.0 and the next four bytes are the lower limit 0.
        QVERIFY(load(device, device.findCommand(15),
                     QByteArray::fromHex("0000") + char(rangeUnit) +
                         QByteArray::fromHex("451c4000" "00000000" "00000000" "00")));
        QCOMPARE(info.info_pv_range_val_hi->value, 2500.0f);
        // The loaded range also brings the PV unit along: in the row from m to mm it moves from
        // the default 49 to 45 before the test changes it.
        QCOMPARE(pvUnit->value(), qint16(rangeUnit));
    } else {
        // Sets the number without loading a reply, so the range unit remains in StateNotRead, as
        // is checked further down.
        info.info_pv_range_val_hi->setValue(2500.0f);
    }
    // Does what an edit by the user does, in two steps: first the new unit is stored, then the
    // rules tied to that parameter run.
    pvUnit->setValue(qint16(newUnit));
    device.runUserChangeRules(pvUnit);
    QCOMPARE(info.info_pv_range_val_hi->value, upper);
    if (rangeRead)
        QCOMPARE(info.info_pv_range_val_lo->value, 0.0f);
    // A converted range takes the new unit, and the PV unit counts as changed for the next write.
    QCOMPARE(info.info_pv_range_units->value(), qint16(converted ? newUnit : rangeUnit));
    // The conversion must not touch the read state: a range that was read still counts as read,
    // and one that was not read does not become so.
    QCOMPARE(info.info_pv_range_units->readState, quint8(rangeRead ? HParameter::StateRead : HParameter::StateNotRead));
    if (converted)
        QVERIFY(pvUnit->isChanged());
}

// The fails column separates errors from notices. Codes 8 and 33 produce a text like the others
// but must not make the command count as failed.
void TestDeviceBolkA::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("text");

    QTest::newRow("129/15") << 129 << 15 << true << "Команда 129 - ошибка 15 «High Level Alarm Current Too Low»!";
    QTest::newRow("129/28") << 129 << 28 << true << "Команда 129 - ошибка 28 «High Level Alarm Current Too High»!";
    QTest::newRow("175/8") << 175 << 8 << false << "Команда 175 - ошибка 8 «Set to Nearest Possible Value»!";
    // The restore taken up with a delayed response: a notice, as on every model.
    QTest::newRow("136/33") << 136 << 33 << false << "Команда 136 - ошибка 33 «Delayed Response Initiated»!";
    QTest::newRow("146/19") << 146 << 19 << true
                            << "Команда 146 - ошибка 19 «Device Variable Index not Allowed for This Command»!";
    QTest::newRow("163/9") << 163 << 9 << true << "Команда 163 - ошибка 9 «Invalid Current Password»!";
    QTest::newRow("186/13") << 186 << 13 << true
                            << "Команда 186 - ошибка 13 «Low and High Saturation Currents Out of Range»!";
    QTest::newRow("189/6") << 189 << 6 << true << "Команда 189 - ошибка 6 «Device-Specific Command Error»!";
}

// The code is stored in the device as if it had just arrived. checkResponseCode() then returns
// whether it is an error and leaves the text in responseText, so the text is compared after the
// call.
void TestDeviceBolkA::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(bool, fails);
    QFETCH(QString, text);

    DeviceBolkA device;
    device.build();
    device.responseCode = quint8(code);
    QCOMPARE(device.checkResponseCode(*device.findCommand(quint16(command))), fails);
    QCOMPARE(device.responseText, text);
    // The other commands fall through to the common texts.
    for (int other : {43, 44, 123, 124, 128, 180})
        QVERIFY(device.deviceResponseCodes(*device.findCommand(quint16(other))).isEmpty());
}

// The menus are built once for each mode; the rows differ in the service menu, where the extended
// mode adds three entries.
void TestDeviceBolkA::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceBolkA::menus()
{
    QFETCH(bool, extended);
    // The mode has to be set before build(), which lays out the menus. It is reset right after,
    // ahead of the first comparison, because a failed QCOMPARE leaves the function at once and
    // would otherwise leave the shared setting on for later tests.
    Settings::instance()->extendedMode = extended;
    DeviceBolkA device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Переменные"}));
    const QString info = "infoCommon.";
    const QString fixed = "dataCommonActions.prFixedCurrent";

    // In these lines # starts a heading, ! an action and > a submenu; a line without a mark is the
    // key of a parameter. The whole menu is compared, so order counts.
    const QStringList configuration =
        QStringList{"#Параметры", "conf_level1_shift", "conf_level2_shift", "conf_sensor_polarity",
                    "!Восстановить заводскую конфигурацию", "#Сенсор"} +
        prefixed(info, {"conf_pv_serial_num", "conf_out_current_mode", "info_write_protect", "info_hart_version",
                        "info_pv_damping", "info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
        QStringList{"#Дисплей", "conf_display_presicion", "conf_display_mode", "conf_display_state", "#Токовый выход"} +
        prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units", "info_pv_transf_func"}) +
        QStringList{"!Подстройка тока", "#Фиксированный ток", "!Меню режима фиксированного тока", fixed + "Mode",
                    fixed + "Value", "#Маска ошибок", "mask_alarm_hardware_fail", "mask_alarm_sensor_fail",
                    "mask_alarm_out_of_spec", "mask_alarm_power_low", "mask_alarm_check_procedure",
                    "mask_alarm_config_error", ">Токовый выход"};
    QCOMPARE(menuLines(device.menus[0]), configuration);
    QCOMPARE(menuLines(submenu(device.menus[0], "Токовый выход")),
             (QStringList{"#Токовый выход", info + "conf_out_current_mode", "iout_type", "loop_alarm_code",
                          "info_out_alarm_value_lo", "info_out_alarm_value_hi", "info_out_saturation_lo",
                          "info_out_saturation_hi", "conf_hold_mode", "conf_hold_time", "!Подстройка тока",
                          "#Фиксированный ток", "!Меню режима фиксированного тока", fixed + "Mode", fixed + "Value"}));

    QStringList service = QStringList{"#Сервисные функции"} + prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство", "!Восстановить заводскую конфигурацию",
                                      "!Смена пароля", "!Установка защиты от записи",
                                      "!Подстройка переменной «Уровень 1»", "!Подстройка переменной «Уровень 2»",
                                      "!Установка нуля PV", "!Проверка индикатора"};
    // The extra entries come at the end, so the rest of the list is the same in both modes.
    if (extended)
        service << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "!Запись серийного номера";
    QCOMPARE(menuLines(device.menus[1]), service);

    // Just two stretches of this menu are compared: the lines at 9 and 10, and the last seven,
    // counted from the end so that entries added in the middle do not move them.
    const QStringList information = menuLines(device.menus[2]);
    QCOMPARE(information.mid(9, 2), (QStringList{info + "conf_out_current_mode", "info_modification"}));
    QCOMPARE(information.mid(information.size() - 7),
             (QStringList{"#Сенсор", "info_sensor_type", "info_sensor_code", "info_materials_assembly",
                          "info_temperature_min", "info_temperature_max", "info_accuracy_class"}));

    QList<const HParameter *> flags;
    // Item 0 is the heading, so the eight flags begin at 1. Parameters are compared by pointer,
    // which ties each menu position to its bit in fieldDeviceStatus.
    for (const HartMenuItem &item : device.menus[3]->items.mid(1, 8))
        flags << item.parameter();
    for (int bit = 0; bit < 8; ++bit)
        QCOMPARE(flags[bit], device.fieldDeviceStatus[size_t(bit)]);
    const QStringList statuses = menuLines(device.menus[3]);
    QCOMPARE(statuses.mid(9, 2), (QStringList{"#Расширенный статус", "status_sequence_error"}));
    QCOMPARE(statuses.mid(22, 3),
             (QStringList{"status_T_Device_Limits", "statusExpand.status_expand_var_alert",
                          "status_variable_simulation_active"}));
    QCOMPARE(statuses.mid(statuses.size() - 17),
             (QStringList{"status_device_configuration_locked", "#Служебные", "!Сброс флага изменения настроек",
                          "!Перезагрузить устройство", "#Пиковые значения", "peak_l1_abs_low", "peak_l1_abs_up",
                          "peak_l1_user_low", "peak_l1_user_up", "peak_l2_abs_low", "peak_l2_abs_up",
                          "peak_l2_user_low", "peak_l2_user_up", "peak_tsens_low", "peak_tsens_up", "peak_tdev_up",
                          "!Сбросить пользовательские пиковые значения"}));

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "measCommon.prValueQV", "246varData.prPresicion",
                          "247varData.prPresicion", "248varData.prPresicion", "249varData.prPresicion", ">Основные",
                          ">Дополнительные"}));
    const HartMenu *main = submenu(device.menus[4], "Основные");
    // The code is put in front of each suffix, so 246 and varData.prValue become
    // 246varData.prValue. These eleven lines are the start of the menu; what follows them is not
    // compared here.
    const QStringList pv = QStringList{"#PV", "measure_pv_mode"} +
                           prefixed("246", {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs"}) +
                           QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue"} +
                           prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo"});
    QCOMPARE(menuLines(main).mid(0, pv.size()), pv);
    QCOMPARE(main->initItems.size(), 5);
    // The cast brings both sides to the same pointer type, which QCOMPARE needs.
    QCOMPARE(main->initItems.first().parameter(), static_cast<const HParameter *>(device.findVariable(245).prPresicion));
    QStringList more;
    const QStringList captions{"Уровень 1", "Уровень 2", "Температура сенсора", "Температура устройства"};
    // The code serves both as the index of the caption and as the key prefix. Each of the four
    // variables gives a heading and twelve keys, 52 lines in total, compared in full.
    for (int code = 0; code < 4; ++code)
        more << "#" + captions[code]
             << prefixed(QString::number(code),
                         {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs", "varData.prClass",
                          "varData.prDamping", "varData.prLtl", "varData.prUtl", "varData.prMinSpan",
                          "varData.prFamily", "varData.prPeriod", "varData.prPresicion"});
    QCOMPARE(menuLines(submenu(device.menus[4], "Дополнительные")), more);
}

// The model needs no window, so the test runs on a core application without a display. The moc
// file is included because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceBolkA)
#include "tst_devicebolka.moc"
