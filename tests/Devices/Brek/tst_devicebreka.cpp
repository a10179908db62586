// БРЕК-А at the byte level: its values before any read, its command table, what its replies fill
// and its requests send, its unit rules, response texts and menus.
#include "Brek/devicebreka.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmenu.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "commandbytes.h"
#include "menulines.h"

#include <QtTest>
#include <cstring>

namespace {

// Feeds hand-made reply bytes to a DeviceBrekA and compares its parameters with literal values,
// then goes the other way and compares the bytes of its requests. A test creates its own device
// and calls build() before it touches parameters, commands or menus; findCommand picks the
// command, and loadReply or requestBytes works on it. The texts and settings created in
// initTestCase are shared by the tests, so the menu test puts back the one setting it alters.
// floatHex supplies the floats of the replies, high byte first.
QByteArray floatHex(float value)
{
    QByteArray bytes(4, '\0');
    // The bit pattern is copied with memcpy, because reading a float through a cast pointer would
    // break the language's aliasing rules. The shifts 24, 16, 8 and 0 then give the high byte
    // first whatever the byte order of the host: 3.75f is 0x40700000 and becomes 40 70 00 00.
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(bits >> (24 - 8 * i));
    return bytes;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, with initTestCase ahead of
// them. A slot whose name ends in _data fills a table, and the slot without that ending runs once
// for each row, with a new device every time.
class TestDeviceBrekA : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void valuesBeforeTheFirstRead();
    void commandTable();
    void repliesFillTheValues();
    void calibrationBlockRoundTrip();
    void requests_data();
    void requests();
    void rangeUnitRules_data();
    void rangeUnitRules();
    void responseTexts_data();
    void responseTexts();
    void menus_data();
    void menus();
};

void TestDeviceBrekA::initTestCase()
{
    // Set up once for the whole run, before the first device exists. menus() later reaches the
    // same settings object through Settings::instance().
    CommonTexts::create();
    Settings::create();
}

// The model and maker names are compared before build(), the parameters after it. No reply is
// loaded here, so the values are the ones build() leaves behind, apart from the two alarm currents
// that the test sets itself.
void TestDeviceBrekA::valuesBeforeTheFirstRead()
{
    DeviceBrekA device;
    QCOMPARE(device.modelName, QString("БРЕК-А"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();
    const DeviceParameterInfoCommon &info = device.infoCommon;
    QCOMPARE(info.info_tag->value(), QString("*KAVTON*"));
    QCOMPARE(info.info_long_tag->value(), QString("KAVTON TR 7715/A1-H"));
    QCOMPARE(info.info_descriptor->value(), QString("TR 7715/A1-H    "));
    QCOMPARE(info.info_message->value(), QString("KAVTON TR 7715/A1 #1          "));
    QVERIFY(!info.conf_pv_serial_num->isWritable());

    // The common unit codes are not level units: the first level unit stands in for them.
    for (ParameterEnum *units : {info.info_pv_range_units, info.info_pv_limit_units, device.measCommon.prUnitsPV,
                                 device.variableByCode(246).prUnits}) {
        QCOMPARE(units->value(), qint16(49));
        QCOMPARE(units->toString(), QString("мм"));
    }
    // The unit of variable 246 can be set by the user, and command 44 sends it.
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
    // Looking up code 100 has to end at the first entry of the list. The addresses are compared,
    // so an equal copy of that entry would not pass.
    QCOMPARE(&device.variableByCode(100), &device.variables[0]);

    QCOMPARE(device.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(device.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(device.iout_alarm_low_value->value, 3.7f);
    QCOMPARE(device.iout_alarm_high_value->value, 22.5f);
    QCOMPARE(*device.iout_alarm_high_value->unitText, QString("мА"));
    QCOMPARE(*device.info_temperature_max->unitText, QString("°C"));
    // setValue pulls a value back to the nearest limit instead of refusing it. The low alarm
    // current ends at 3.8, so 3.9 becomes 3.8; the high one starts at 20.0, so 19.0 becomes 20.0.
    device.iout_alarm_low_value->setValue(3.9f);
    QCOMPARE(device.iout_alarm_low_value->value, 3.8f);
    device.iout_alarm_high_value->setValue(19.0f);
    QCOMPARE(device.iout_alarm_high_value->value, 20.0f);

    QCOMPARE(device.prCalibCoeffI20->format, quint8(5));
    QCOMPARE(device.prCalibSensorLo->format, quint8(5));
    QCOMPARE(device.iout_alarm_low_value->format, quint8(4));
    // These values can't be edited by the user, yet command 126 still sends the sensor type and
    // materials of the calibration block. Being read-only does not keep a parameter out of a
    // request.
    for (const HParameter *passport : std::initializer_list<const HParameter *>{
             device.info_sensor_type, device.info_materials_assembly, device.prCalibSensorType,
             device.prCalibMaterialsAssembly, device.prCalibTemperatureMin, device.prCalibTemperatureMax})
        QVERIFY(!passport->isWritable());
    // The maxima match the width of the fields sent: three bytes for the identifier in command
    // 124, two bytes for the code in commands 123 and 136.
    QCOMPARE(device.action_info_serial_number_write->maximum(), 0xFFFFFF);
    QCOMPARE(device.action_password->maximum(), 0xFFFF);
    QCOMPARE(*device.status_snr_overrange->name(), QString("Вых. за диап. кхс"));
}

// Sorts the commands of the built device into the common ones, listed here by number, and the
// device's own, kept in table order. Both the set and the order of its own commands are therefore
// fixed by the test; a new command has to be added to the number list and to the string of kinds
// at the same position.
void TestDeviceBrekA::commandTable()
{
    DeviceBrekA device;
    device.build();
    QList<int> own;
    QString kinds;
    const QList<int> common{0, 3, 7, 8, 12, 13, 14, 15, 16, 20, 6, 17, 18, 19, 22, 34, 35, 59, 38, 40, 42, 45, 46};
    for (const HartCommand *command : device.commands) {
        if (!common.contains(command->number)) {
            own << command->number;
            // The kind serves as an index into the string: 0 gives R, 1 gives W and 2 gives C.
            // Command 9 thus adds R, 43 adds C and 44 adds W, which is how the expected string
            // begins.
            kinds += QString("RWC").at(command->kind);
        }
    }
    QCOMPARE(own, (QList<int>{9, 43, 44, 48, 128, 129, 180, 123, 124, 136, 145, 146, 125, 126}));
    QCOMPARE(kinds, QString("RCWRRWRCCCRWCC"));
    // The device's own 14 rows are already matched, so this leaves exactly 23 rows with common
    // numbers, 37 in total. A common command that is dropped or entered twice changes the sum.
    QCOMPARE(device.commands.size(), common.size() + own.size());
    // findCommand has to give a null pointer for a number the table does not hold.
    for (int gone : {49, 53, 54, 55})
        QVERIFY2(!device.findCommand(quint16(gone)), qPrintable(QString::number(gone)));
    QVERIFY(device.findCommand(180)->optional);
    // The request lists the codes of the wanted variables, one byte apiece: 0xF4, 0xF5 and 0xF6
    // are 244, 245 and 246.
    QCOMPARE(requestBytes(device.findCommand(9)), QByteArray::fromHex("F4F5F6"));
    // The code stays out of the exchange log, configuration files and copies to like devices.
    QCOMPARE(device.secretParameters(), (QSet<const HParameter *>{device.action_password}));
}

void TestDeviceBrekA::repliesFillTheValues()
{
    DeviceBrekA device;
    device.build();
    // The two code bytes come first, then the two alarm currents. 03 selects the reversed output
    // and F0 the switched-off alarm. Both differ from the values before a read, so a reply that is
    // not taken over can't pass.
    QVERIFY(loadReply(device, device.findCommand(128),
                      QByteArray::fromHex("03F0") + floatHex(3.75f) + floatHex(21.0f)));
    QCOMPARE(device.iout_type->toString(), QString("20...4 мА"));
    QCOMPARE(device.loop_alarm_code->toString(), QString("Выключен"));
    QCOMPARE(device.iout_alarm_low_value->value, 3.75f);
    QCOMPARE(device.iout_alarm_high_value->value, 21.0f);

    // A 63-byte material field, every byte of it text.
    const QByteArray material = QByteArray(63, 'x');
    QVERIFY(loadReply(device, device.findCommand(180),
                      QByteArray::fromHex("02") + material + floatHex(-40.0f) + floatHex(125.0f)));
    QCOMPARE(device.info_sensor_type->toString(), QString("Мультисенсорный"));
    // No zero byte ends this text, so its length has to come from the field width of 63. Reading
    // on to a terminator would run into the next field, where -40.0f starts with the bytes C2 20.
    QCOMPARE(device.info_materials_assembly->value(), QString(63, 'x'));
    QCOMPARE(device.info_temperature_min->value, -40.0f);
    QCOMPARE(device.info_temperature_max->value, 125.0f);

    QVERIFY(loadReply(device, device.findCommand(145), floatHex(-12.5f)));
    QCOMPARE(device.conf_pressure_shift->value, -12.5f);

    // Sensor byte 1: K1-K3 open and button trim; extended status: failure; standard: power.
    QVERIFY(loadReply(device, device.findCommand(48), QByteArray::fromHex("0048000000000800" "10")));
    // Counted from 0, byte 1 of the nine is 0x48 with bits 6 and 3 set, byte 6 is 0x08 and byte 8
    // is 0x10. The four flags are those four bits.
    for (const HParameter *set : std::initializer_list<const HParameter *>{
             device.status_snr_k1_k3_open, device.status_snr_button_trim,
             device.statusExpand.status_expand_failure, device.status_deff_voltage_rng})
        QCOMPARE(set->toString(), QString("вкл"));
    // These flags have to stay off although other status bits are set. A flag that took a non-zero
    // status byte for its own bit would show up here.
    for (const HParameter *clear : std::initializer_list<const HParameter *>{
             device.status_snr_k1_k2_open, device.status_snr_k3_k4_open, device.status_deff_wd_reset})
        QCOMPARE(clear->toString(), QString("выкл"));
}

// Command 125 fills the sixteen fields; command 126 sends exactly that layout back.
void TestDeviceBrekA::calibrationBlockRoundTrip()
{
    DeviceBrekA device;
    device.build();
    // The fields have no separators, so their order and widths are the whole format: 13 bytes up
    // to the type, 63 of material, 15 for two temperatures, one more float and the three-byte
    // number, then 28 for seven floats, 119 in all.
    QByteArray block = floatHex(0.0f) + floatHex(4000.0f) + floatHex(100.0f) + QByteArray::fromHex("01");
    // Four letters and 59 zero bytes fill the 63-byte field. The text reads back as PTFE without
    // the zeros, and the request has to pad it to the full width again.
    block += QByteArray("PTFE") + QByteArray(59, '\0');
    block += floatHex(-40.0f) + floatHex(125.0f) + floatHex(0.5f) + QByteArray::fromHex("00A1B2");
    const float tail[] = {120.0f, 4800.0f, 2400.0f, 10.0f, 3990.0f, 1.002f, 0.998f};
    for (float value : tail)
        block += floatHex(value);
    QCOMPARE(block.size(), 119);
    QVERIFY(loadReply(device, device.findCommand(125), block));
    QCOMPARE(device.prCalibSensorHi->value, 4000.0f);
    QCOMPARE(device.prCalibSensorType->toString(), QString("Емкостный"));
    QCOMPARE(device.prCalibMaterialsAssembly->value(), QString("PTFE"));
    // The three bytes 00 A1 B2 are read high byte first and give 0xA1B2. They land in a parameter
    // of the common information block, not in one of the calibration fields.
    QCOMPARE(device.infoCommon.conf_pv_serial_num->value(), 0xA1B2);
    QCOMPARE(device.prCalibRminLevel->value, 120.0f);
    QCOMPARE(device.prCalibCoeffI20->value, 0.998f);
    // Seven significant digits, whatever the number-format setting.
    QCOMPARE(device.prCalibCoeffI04->toString(), QLocale().toString(1.002, 'g', 7));
    // The bytes must match one for one, the padding included. A value that was rounded, limited or
    // converted to another unit on loading would make the request differ from the reply it came
    // from.
    QCOMPARE(requestBytes(device.findCommand(126)), block);
}

// A row gives the command, the key its single request parameter must have, the value to set and
// the expected bytes. 45 is 2D in hexadecimal, and 0x0042 checks that a leading zero byte is still
// sent.
void TestDeviceBrekA::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("value");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("44 metres") << 44 << QByteArray("246varData.prUnits") << 45 << QByteArray::fromHex("2D");
    QTest::newRow("123 code") << 123 << QByteArray("action_password") << 0x1234 << QByteArray::fromHex("1234");
    QTest::newRow("136 code") << 136 << QByteArray("action_password") << 0x0042 << QByteArray::fromHex("0042");
    QTest::newRow("124 identifier") << 124 << QByteArray("action_info_serial_number_write") << 0xABCDEF
                                    << QByteArray::fromHex("ABCDEF");
}

void TestDeviceBrekA::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, key);
    QFETCH(int, value);
    QFETCH(QByteArray, sent);

    DeviceBrekA device;
    device.build();
    HartCommand *c = device.findCommand(quint16(command));
    // The size is checked first, so that index 0 below exists; QCOMPARE leaves the test when it
    // fails.
    QCOMPARE(c->requestItems.size(), 1);
    HParameter *parameter = c->requestItems[0]->parameter;
    QCOMPARE(parameter->key, key);
    // The base class is not used to set a value, so the pointer is cast to its real type. Whatever
    // is not an enum is taken for an integer, which holds for the rows above; a row for a float or
    // text parameter would need a branch of its own.
    if (parameter->type() == HParameter::TypeEnum)
        static_cast<ParameterEnum *>(parameter)->setValue(qint16(value));
    else
        static_cast<ParameterInt *>(parameter)->setValue(value);
    QCOMPARE(requestBytes(c), sent);
}

// The range unit gives the level shift its unit and the PV its unit code.
void TestDeviceBrekA::rangeUnitRules_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("shiftUnit");
    QTest::newRow("metres") << 45 << "м";
    QTest::newRow("millimetres") << 49 << "мм";
    // For a code outside the level units the shift keeps millimetres, but the PV unit still takes
    // the code as it came, here 12.
    QTest::newRow("not a level unit") << 12 << "мм";
}

void TestDeviceBrekA::rangeUnitRules()
{
    QFETCH(int, code);
    QFETCH(QString, shiftUnit);

    DeviceBrekA device;
    device.build();
    // The unit is the third byte of a 17-byte reply: two zero bytes, the unit, then 14 zero bytes
    // that cover the range values and the rest.
    QByteArray reply = QByteArray::fromHex("0000") + QByteArray(1, char(code)) + QByteArray(14, '\0');
    // Loading the reply is enough to make the unit rules run; the test does not call them itself.
    QVERIFY(loadReply(device, device.findCommand(15), reply));
    QCOMPARE(*device.conf_pressure_shift->unitText, shiftUnit);
    ParameterEnum *pvUnits = device.variableByCode(246).prUnits;
    QCOMPARE(pvUnits->value(), qint16(code));
    // The copied unit counts as read from the device. If it were marked as changed, it would look
    // like an edit by the user that still has to be written.
    QCOMPARE(pvUnits->readState, quint8(HParameter::StateRead));
    QVERIFY(!pvUnits->isChanged());
}

// The last column is the result expected from checkResponseCode: true when the command counts as
// failed. Codes 33 and 34 differ in this for command 123, so a text alone does not decide the
// outcome.
void TestDeviceBrekA::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fails");

    QTest::newRow("123/9") << 123 << 9 << "Команда 123 - ошибка 9 «Restore Error»!" << true;
    QTest::newRow("136/9") << 136 << 9 << "Команда 136 - ошибка 9 «Restore Failed»!" << true;
    QTest::newRow("136/7") << 136 << 7 << "Команда 136 - ошибка 7 «Устройство в режиме защиты от записи»!" << true;
    // A save or restore taken up with a delayed response is a notice, not a failed save.
    QTest::newRow("123/33") << 123 << 33 << "Команда 123 - ошибка 33 «Инициирован отложенный ответ»!" << false;
    QTest::newRow("136/33") << 136 << 33 << "Команда 136 - ошибка 33 «Инициирован отложенный ответ»!" << false;
    QTest::newRow("123/34") << 123 << 34 << "Команда 123 - ошибка 34 «Delayed Response Running»!" << true;
    QTest::newRow("129/65") << 129 << 65 << "Команда 129 - ошибка 65 «High Level Alarm Current Higher Than Low Level»!"
                            << true;
    QTest::newRow("126/5") << 126 << 5 << "Команда 126 - ошибка 5 «Too few data bytes received»!" << true;
}

void TestDeviceBrekA::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, fails);

    DeviceBrekA device;
    device.build();
    // The code is set directly, without a reply. It has to be in place before checkResponseCode,
    // which works from it and leaves the finished sentence in responseText.
    device.responseCode = quint8(code);
    QCOMPARE(device.checkResponseCode(*device.findCommand(quint16(command))), fails);
    QCOMPARE(device.responseText, text);

    // Commands without texts of their own fall through to the common lists.
    for (quint16 number : {125, 128, 145, 146, 180})
        QVERIFY(device.deviceResponseCodes(*device.findCommand(number)).isEmpty());
    // The number of codes that belong to command 129 is fixed here; the rows above try one of
    // them, 65.
    QCOMPARE(device.deviceResponseCodes(*device.findCommand(129)).size(), 12);
}

void TestDeviceBrekA::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceBrekA::menus()
{
    QFETCH(bool, extended);
    // The mode is set before build(), since the menus are put together there. It is switched off
    // again right after, ahead of the comparisons: a failed one leaves the function, and the
    // shared setting would stay on for whatever runs next.
    Settings::instance()->extendedMode = extended;
    DeviceBrekA device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    const QString info = "infoCommon.";

    const HartMenu *configuration = device.menus[0];
    // menuLines turns a menu into one line per item: # marks a heading, ! an action and > a
    // submenu, while a parameter appears as its key. A changed order fails just as a missing item
    // does.
    QCOMPARE(menuLines(configuration),
             (QStringList{"#Сенсор", info + "info_pv_serial_num", "conf_pressure_shift", "246varData.prUnits"} +
                 prefixed(info, {"info_pv_damping", "info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
                 QStringList{"info_sensor_type", "info_materials_assembly", "info_temperature_min",
                             "info_temperature_max", "!Восстановить заводскую конфигурацию", ">Токовый выход",
                             ">Сервисные функции"}));
    QCOMPARE(menuLines(submenu(configuration, "Токовый выход")),
             (QStringList{"#Токовый выход", info + "conf_out_current_mode", "iout_type", "loop_alarm_code",
                          "iout_alarm_low_value", "iout_alarm_high_value", "!Подстройка тока", "#Фиксированный ток",
                          "!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                          "dataCommonActions.prFixedCurrentValue"}));
    QStringList service{"#Сервисные функции", info + "info_write_protect", info + "info_hart_version",
                        "!Перезагрузить устройство"};
    // Extended mode adds five lines at the end, four procedures and the heading above the last of
    // them. The lines before them are the same in both modes.
    if (extended)
        service << "!Запись серийного номера"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "#Метрология"
                << "!Запись калибровочных коэффициентов";
    QCOMPARE(menuLines(submenu(configuration, "Сервисные функции")), service);

    const QStringList information =
        QStringList{"#Устройство"} +
        prefixed(info, {"info_device_type", "info_manufacture_id", "info_device_type_text", "info_manufacture_id_text",
                        "info_device_max_var", "info_prb_request", "info_prb_response", "device_address",
                        "conf_out_current_mode"}) +
        QStringList{"#Сенсор"} +
        prefixed(info, {"info_pv_serial_num", "info_pv_limit_ltl", "info_pv_limit_utl", "info_pv_min_spawn",
                        "info_pv_limit_units"}) +
        QStringList{"#Версия"} +
        prefixed(info, {"info_serial_number", "info_device_version", "info_soft_version", "info_hard_version"}) +
        QStringList{"#Идентификация"} +
        prefixed(info, {"info_tag", "info_long_tag", "info_asm_number", "info_date", "info_descriptor",
                        "info_message"}) +
        QStringList{"#Токовый выход"} +
        prefixed(info, {"info_out_profile", "info_phys_signal", "info_out_current_mode", "info_pv_transf_func",
                        "info_pv_alarm_code"});
    QCOMPARE(menuLines(device.menus[1]), information);

    QCOMPARE(menuLines(device.menus[2]),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "245varData.prPresicion",
                          "246varData.prPresicion", ">Основные"}));
    QCOMPARE(menuLines(submenu(device.menus[2], "Основные")),
             (QStringList{"#PV"} + prefixed("246", {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs"}) +
                 QStringList{"#Токовый выход"} +
                 prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units",
                                 "info_pv_transf_func"})));

    const HartMenu *statuses = device.menus[3];
    QList<const HParameter *> flags;
    // Item 0 is the heading, so items 1 to 8 are the flags. They are compared as pointers with the
    // device's own list, which proves that the menu shows those very parameters and not others
    // with equal names.
    for (const HartMenuItem &item : statuses->items.mid(1, 8))
        flags << item.parameter();
    QList<const HParameter *> eight;
    for (const ParameterEnum *flag : device.fieldDeviceStatus)
        eight << flag;
    QCOMPARE(flags, eight);
    QCOMPARE(menuLines(statuses).mid(9),
             (QStringList{"#Стандартные статусы", "status_deff_simulation", "status_deff_nval_mem_err",
                         "status_deff_val_mem_err", "status_deff_wd_reset", "status_deff_voltage_rng",
                         "status_deff_cond_rng", "status_deff_elect_fail", "#Расширенный статус"} +
                 prefixed("statusExpand.", {"status_expand_maintenance", "status_expand_var_alert",
                                            "status_expand_critical_pow", "status_expand_failure",
                                            "status_expand_out_of_spec", "status_expand_function_check"}) +
                 QStringList{"#Сенсор", "status_snr_adc_failure", "status_snr_not_ready", "status_snr_k1_k2_open",
                             "status_snr_k1_k3_open", "status_snr_k3_k4_open", "status_snr_overrange",
                             "status_snr_button_trim", "#Служебные", "!Сброс флага изменения настроек",
                             "#Статистика", info + "info_config_change"}));

    // The procedures stay registered in both modes, after the six common ones.
    QStringList procedures;
    // The first six actions are skipped and the remaining four compared by name and order. This
    // holds for the normal mode too, where three of them are missing from the menus.
    for (const HartAction *action : device.actions.mid(6))
        procedures << action->name;
    QCOMPARE(procedures, (QStringList{"Запись серийного номера", "Сохранить заводскую конфигурацию",
                                      "Восстановить заводскую конфигурацию", "Запись калибровочных коэффициентов"}));
    // The base fields have to point at this device's own action and parameter; the pointers
    // themselves are compared.
    QCOMPARE(device.serialNumberAction, device.actionSerialNumber);
    QCOMPARE(device.serialNumberParameter, device.action_info_serial_number_write);
}

// This main creates a QCoreApplication without a GUI, so the test needs no display, and nothing in
// it may use widgets.
QTEST_GUILESS_MAIN(TestDeviceBrekA)
#include "tst_devicebreka.moc"
