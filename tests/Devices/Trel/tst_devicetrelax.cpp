/*
 * Checks the device models DeviceTrelA and DeviceTrelK against fixed expectations for their texts,
 * lists, limits, commands, menus and response codes. A test constructs a model, calls build(), and
 * then either sets parameters and compares the bytes a command produces, or loads reply bytes into
 * a command and reads the parameters it filled. Commands work on the same parameter objects that
 * the device exposes as members, so a value set on one side shows on the other. The common texts
 * and the settings are created once, before the first test.
 */
#include "Trel/devicetrela.h"
#include "Trel/devicetrelk.h"
#include "commontexts.h"
#include "hartcommand.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"
#include "simframe.h"

#include <QtTest>

namespace {

// Hands the bytes to the command as a reply payload, with no frame around them, and passes on
// whether they were accepted. No reference rules run afterwards, so the tests see the direct
// effect of loadResponse().
bool load(HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    return command->loadResponse(response);
}

QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Joins code and text so that one comparison covers the codes, the wording and the order of a
// list. The text goes in with the last arg() call, so a percent sign in it, as in "ТП тип S (ТПП
// 10%)", is not taken for a placeholder.
QStringList texts(const QList<ListItem> &list)
{
    QStringList all;
    for (const ListItem &item : list)
        all << QStringLiteral("%1 %2").arg(item.code).arg(item.text);
    return all;
}

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values)
        bytes += SimFrame::floatBytes(value);
    return bytes;
}

} // namespace

// Qt Test finds its tests among the private slots. A slot ending in _data fills the table for the
// slot named the same without that ending, which then runs once for each row.
class TestDeviceTrelAX : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void models_data();
    void models();
    void listsAndParameters();
    void commandTable();
    void requests_data();
    void requests();
    void calibrationReply();
    void status();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

// Runs once before the other slots; menus() later reaches the settings through
// Settings::instance(), so they must exist by then.
void TestDeviceTrelAX::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestDeviceTrelAX::models_data()
{
    QTest::addColumn<bool>("modelK");
    QTest::addColumn<QString>("name");
    QTest::newRow("А") << false << "ТРЕЛ А-H";
    QTest::newRow("К") << true << "ТРЕЛ К";
}

// Both models show the same default texts until the device's own are read, and none counts as an
// edit to write.
void TestDeviceTrelAX::models()
{
    QFETCH(bool, modelK);
    QFETCH(QString, name);
    // The pointer is to the common base, so the same checks run on either model. The names are
    // compared before build(), so construction alone has to set them.
    std::unique_ptr<DeviceTrelAX> device;
    if (modelK)
        device = std::make_unique<DeviceTrelK>();
    else
        device = std::make_unique<DeviceTrelA>();
    QCOMPARE(device->modelName, name);
    QCOMPARE(device->makerName, QString("КАВТОН"));
    device->build();
    const DeviceParameterInfoCommon &info = device->infoCommon;
    QCOMPARE(info.info_tag->value(), QString("*KAVTON*"));
    QCOMPARE(info.info_long_tag->value(), QString("KAVTON TR 7715/A1-H"));
    QCOMPARE(info.info_descriptor->value(), QString("TR 7715/A1-H    "));
    QCOMPARE(info.info_message->value(), QString("KAVTON TR 7715/A1 #1          "));
    for (const ParameterString *text : {info.info_tag, info.info_long_tag, info.info_descriptor, info.info_message})
        QVERIFY(!text->isChanged());
}

void TestDeviceTrelAX::listsAndParameters()
{
    DeviceTrelA device;
    device.build();
    QCOMPARE(texts(device.listSensorType),
             (QStringList{"12 ТС Pt100", "11 ТС Pt50", "32 ТС 100П", "31 ТС 50П", "105 ТС 100М (a=0,00428)",
                          "104 ТС 50М  (a=0,00428)", "92 ТС 100M (a=0,00426)", "91 ТС 50M  (a=0,00426)",
                          "137 ТП тип K (ТХА)", "136 ТП тип J (ТЖКн)", "142 ТП тип L (ТХК)",
                          "140 ТП тип S (ТПП 10%)", "131 ТП тип B (ТПР)", "138 ТП тип N (ТНН)", "129 0..100 мВ",
                          "1 0..320 Ом"}));
    // Cyrillic М in 105, Latin M in 92.
    QCOMPARE(device.listSensorType[4].text.at(6).unicode(), ushort(0x041C));
    QCOMPARE(device.listSensorType[6].text.at(6).unicode(), ushort('M'));
    QCOMPARE(texts(device.listWiring), (QStringList{"2 2 провода", "3 3 провода"}));
    QCOMPARE(texts(device.listInputType),
             (QStringList{"0 Напряжение", "6 Термопара", "7 R, TC 2 провода", "8 R, TC 3 провода"}));
    QCOMPARE(texts(device.listAlarmLevel), (QStringList{"0 Высокий", "1 Низкий", "240 Выключен"}));

    QCOMPARE(device.probe_type->toString(), QString("0..320 Ом"));
    QCOMPARE(device.sensor_connection->toString(), QString("2 провода"));
    QCOMPARE(*device.two_wire_resistance->unitText, QString("Ом"));
    QCOMPARE(*device.iout_alarm_high_value->unitText, QString("мА"));
    QCOMPARE(device.prCalibInputType->toString(), QString("Напряжение"));
    QVERIFY(qIsNaN(device.prCalibCoeffA->value));
    QCOMPARE(int(device.prCalibCoeffA->format), 5);
    QCOMPARE(*device.status_snr_k1_k2_open->name(), QString("Обрыв K1 K2"));

    // A number outside its range is pulled to the nearest limit, not refused: 3.6 becomes 3.7,
    // 23.5 becomes 23.0. The serial number stops at 16777215, the largest value that fits in the
    // three bytes command 124 sends. An enumeration has no such limit and keeps an unlisted code,
    // shown in brackets.
    device.iout_alarm_low_value->setValue(3.6f);
    QCOMPARE(device.iout_alarm_low_value->value, 3.7f);
    device.iout_alarm_high_value->setValue(23.5f);
    QCOMPARE(device.iout_alarm_high_value->value, 23.0f);
    device.two_wire_resistance->setValue(6000.0f);
    QCOMPARE(device.two_wire_resistance->value, 5000.0f);
    device.action_info_serial_number_write->setValue(20000000);
    QCOMPARE(device.action_info_serial_number_write->value(), 16777215);
    device.probe_type->setValue(7);
    QCOMPARE(device.probe_type->toString(), QString("[7]"));

    // Addresses are compared, so the lookup must return the very element of variables, not an
    // equal copy. The code is not an index: 246 leads to position 2.
    QCOMPARE(&device.variableByCode(246), &device.variables[2]);
    QCOMPARE(&device.variableByCode(0), &device.variables[0]);
}

void TestDeviceTrelAX::commandTable()
{
    DeviceTrelK device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        // The kind serves as an index into the three letters, 0 for R, 1 for W and 2 for C, so
        // reordering that enumeration would change the string compared below.
        kinds += QString("RWC").at(command->kind);
    }
    const QList<int> common{0, 3, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 38, 59, 34, 35, 40, 42, 45, 46};
    const QList<int> own{48, 128, 129, 160, 161, 1025, 1152, 123, 124, 136, 125, 126};
    // Order counts as well as presence: the common commands come first, with 59 ahead of 34, then
    // the model's own. A new command has to be entered here at its place in the table.
    QCOMPARE(numbers, common + own);
    QCOMPARE(kinds.right(own.size()), QString("RRWRWRWCCCCC"));
    QVERIFY(!device.findCommand(49));
    QVERIFY(device.findCommand(1025)->extended);
    // A number above 255 does not fit the one-byte command field, so 1025 travels under byte 31,
    // which HART reserves for extended commands. 160 still fits and is not extended.
    QCOMPARE(device.findCommand(1025)->commandByte(), quint8(31));
    QVERIFY(!device.findCommand(160)->extended);
}

void TestDeviceTrelAX::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");
    // The rows hold the data bytes for the values set in requests(). The read 1025 sends a single
    // 00, which the write 1152 repeats before type 0x89 (137) and wiring 3.
    QTest::newRow("1025 sensor") << 1025 << QByteArray::fromHex("00");
    QTest::newRow("1152 sensor") << 1152 << QByteArray::fromHex("008903");
    QTest::newRow("161 line") << 161 << (QByteArray::fromHex("00") + floats({2.5f}));
    QTest::newRow("160 line") << 160 << QByteArray::fromHex("00");
    // Output type 3, alarm code 0, the low current 3.75 and the high one 22.5. requests() does not
    // set the high current, so 22.5 is the value left by build().
    QTest::newRow("129 output") << 129 << (QByteArray::fromHex("0300") + floats({3.75f, 22.5f}));
    QTest::newRow("124 identifier") << 124 << QByteArray::fromHex("ABCDEF");
    QTest::newRow("123 save") << 123 << QByteArray();
    QTest::newRow("125 calibration") << 125 << QByteArray();
    // Input type, nine coefficients, sensor serial (24 bits), the three limit copies: 52 bytes.
    QTest::newRow("126 calibration")
        << 126
        << (QByteArray::fromHex("07") + floats({1, 2, 3, 4, 5, 6, 7, 8, 9}) + QByteArray::fromHex("001234") +
            floats({-50, 500, 10}));
}

void TestDeviceTrelAX::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    DeviceTrelA device;
    device.build();
    device.probe_type->setValue(137);
    device.sensor_connection->setValue(3);
    device.two_wire_resistance->setValue(2.5f);
    device.iout_type->setValue(3);
    device.loop_alarm_code->setValue(0);
    device.iout_alarm_low_value->setValue(3.75f);
    device.action_info_serial_number_write->setValue(0xABCDEF);
    device.prCalibInputType->setValue(7);
    float value = 1.0f;
    // The order of this list is the order of the coefficients in command 126. The value rises by
    // one after each assignment, so prCalibRref gets 1 and prCalibCoeffA gets 9, and two swapped
    // coefficients would show as floats out of sequence.
    for (ParameterFloat *coefficient : {device.prCalibRref, device.prCalibUref, device.prCalibKu, device.prCalibKi05,
                                        device.prCalibKi20, device.prCalibRc0, device.prCalibReservedCoeff,
                                        device.prCalibCoeffB, device.prCalibCoeffA})
        coefficient->setValue(value++);
    device.infoCommon.conf_pv_serial_num->setValue(0x1234);
    device.info_pv_limit_ltl_wr->setValue(-50.0f);
    device.info_pv_limit_utl_wr->setValue(500.0f);
    device.info_pv_min_spawn_wr->setValue(10.0f);
    QCOMPARE(request(device.findCommand(quint16(command))), data);
}

void TestDeviceTrelAX::calibrationReply()
{
    DeviceTrelA device;
    device.build();
    // The reply to 125 is shorter than the request of 126: a type and nine floats, 1 + 36 = 37
    // bytes, with no serial number or limits behind them.
    const QByteArray block = QByteArray::fromHex("06") + floats({1, 2, 3, 4, 5, 6, 7, 8, 9.5f});
    QVERIFY(load(device.findCommand(125), block));
    QCOMPARE(device.prCalibInputType->toString(), QString("Термопара"));
    QCOMPARE(device.prCalibCoeffA->value, 9.5f);
    QCOMPARE(device.prCalibRref->value, 1.0f);

    QVERIFY(load(device.findCommand(1025), QByteArray::fromHex("000C03")));
    QCOMPARE(device.probe_type->toString(), QString("ТС Pt100"));
    QCOMPARE(device.sensor_connection->toString(), QString("3 провода"));
}

void TestDeviceTrelAX::status()
{
    DeviceTrelA device;
    device.build();
    // Bytes left at zero must leave their flags off. 0x41 sets bits 0 and 6 of byte 1, 0x21 sets
    // bits 0 and 5 of byte 6, and 0x50 sets bits 4 and 6 of byte 8.
    QByteArray reply(9, '\0');
    reply[1] = char(0x41); // ADC, button trim
    reply[6] = char(0x21); // maintenance, function check
    reply[8] = char(0x50); // voltage, electronics
    QVERIFY(load(device.findCommand(48), reply));
    const DeviceParameterStatusExpand &x = device.statusExpand;
    QStringList on;
    // The keys come out in the order of this list, not of the bytes, which is why the two flags of
    // byte 8 head the expectation. Flags that should be off are listed too, so a misplaced bit
    // shows.
    for (ParameterEnum *flag :
         {device.status_deff_simulation, device.status_deff_nval_mem_err, device.status_deff_val_mem_err,
          device.status_deff_wd_reset, device.status_deff_voltage_rng, device.status_deff_cond_rng,
          device.status_deff_elect_fail, x.status_expand_maintenance, x.status_expand_var_alert,
          x.status_expand_critical_pow, x.status_expand_failure, x.status_expand_out_of_spec,
          x.status_expand_function_check, device.status_snr_adc_failure, device.status_snr_not_ready,
          device.status_snr_k1_k2_open, device.status_snr_k1_k3_open, device.status_snr_k3_k4_open,
          device.status_snr_overrange, device.status_snr_button_trim}) {
        if (flag->value() == 1)
            on << QString::fromLatin1(flag->key);
    }
    QCOMPARE(on, (QStringList{"status_deff_voltage_rng", "status_deff_elect_fail",
                              "statusExpand.status_expand_maintenance", "statusExpand.status_expand_function_check",
                              "status_snr_adc_failure", "status_snr_button_trim"}));
}

void TestDeviceTrelAX::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceTrelAX::menus()
{
    QFETCH(bool, extended);
    // The mode has to be set before build(), which lays out the menus. It is put back right after,
    // not at the end, because a failing QCOMPARE leaves the function at once and would carry the
    // extended mode into later tests.
    Settings::instance()->extendedMode = extended;
    DeviceTrelK device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    const QString info = "infoCommon.";
    const QString fixed = "dataCommonActions.";

    const HartMenu *configuration = device.menus[0];
    // In these lines # marks a heading, ! an action and > a submenu, while an unmarked line is a
    // parameter key. A submenu gives only its title here; its own lines are checked through
    // children, which follow the order of the titles.
    QCOMPARE(menuLines(configuration),
             (QStringList{"#Сенсор", info + "info_pv_serial_num", "probe_type", "sensor_connection",
                          "two_wire_resistance"} +
                 prefixed(info, {"info_pv_damping", "info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
                 QStringList{"!Восстановить заводскую конфигурацию", ">Токовый выход", ">Сервисные функции"}));
    QCOMPARE(menuLines(configuration->children[0]),
             (QStringList{"#Токовый выход", info + "conf_out_current_mode", "iout_type", "loop_alarm_code",
                          "iout_alarm_low_value", "iout_alarm_high_value", "!Подстройка тока",
                          "#Фиксированный ток", "!Меню режима фиксированного тока", fixed + "prFixedCurrentMode",
                          fixed + "prFixedCurrentValue"}));
    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство"};
    if (extended)
        service << "!Запись серийного номера" << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию" << "#Метрология" << "!Запись калибровочных коэффициентов";
    QCOMPARE(menuLines(configuration->children[1]), service);

    QCOMPARE(menuLines(device.menus[1]).size(), 35);
    const HartMenu *variables = device.menus[2];
    QCOMPARE(menuLines(variables), (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV",
                                                "245varData.prPresicion", "246varData.prPresicion", ">Основные"}));
    QCOMPARE(menuLines(variables->children[0]),
             (QStringList{"#Токовый выход"} + prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo",
                                                               "info_pv_range_units", "info_pv_transf_func"})));

    const QStringList statuses = menuLines(device.menus[3]);
    // The sum spells out the sections, each heading counted as 1, and gives 36. The offsets below
    // come from it: 1 + 8 = 9, 9 + 8 = 17, 17 + 7 = 24 and 24 + 8 = 32, so a line added to one
    // section moves the offsets after it.
    QCOMPARE(statuses.size(), 1 + 8 + 1 + 7 + 1 + 6 + 1 + 7 + 2 + 2);
    QCOMPARE(statuses.mid(9, 2), (QStringList{"#Стандартные статусы", "status_deff_simulation"}));
    QCOMPARE(statuses.mid(17, 3), (QStringList{"#Расширенный статус", "statusExpand.status_expand_maintenance",
                                               "statusExpand.status_expand_var_alert"}));
    QCOMPARE(statuses.mid(24, 2), (QStringList{"#Сенсор", "status_snr_adc_failure"}));
    QCOMPARE(statuses.mid(32), (QStringList{"#Служебные", "!Сброс флага изменения настроек", "#Статистика",
                                            info + "info_config_change"}));
}

void TestDeviceTrelAX::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    // An empty text in a row means the command must have no entry for that code. The same code can
    // read differently by command: 9 is "Restore Error" for 123 and "Restore Failed" for 136.
    QTest::newRow("123/9") << 123 << 9 << "Restore Error";
    QTest::newRow("123/33") << 123 << 33 << "Инициирован отложенный ответ";
    QTest::newRow("136/9") << 136 << 9 << "Restore Failed";
    QTest::newRow("136/36") << 136 << 36 << "Delayed Response Conflict";
    QTest::newRow("124/7") << 124 << 7 << "Устройство в режиме защиты от записи";
    QTest::newRow("126/5") << 126 << 5 << "Too few data bytes received";
    QTest::newRow("129/9") << 129 << 9 << "Invalid Loop Current Mode";
    QTest::newRow("129/28") << 129 << 28 << "High Level Alarm Current Too High";
    QTest::newRow("129/65") << 129 << 65 << "High Level Alarm Current Higher Than Low Level";
    QTest::newRow("161/3") << 161 << 3 << "Passed Parameter Too Large";
    QTest::newRow("124/5 not the model's") << 124 << 5 << "";
    QTest::newRow("125 has none") << 125 << 5 << "";
    QTest::newRow("1152 has none") << 1152 << 6 << "";
}

void TestDeviceTrelAX::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);
    DeviceTrelA device;
    device.build();
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // The absent case has to end here, because the lines after it dereference found, which is not
    // allowed for the end iterator.
    if (text.isEmpty()) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), int(HartResponseCode::Error));
    QCOMPARE(found->text, text);
}

// Supplies a main function built on QCoreApplication, so no display is needed. The .moc include
// after it is required because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestDeviceTrelAX)
#include "tst_devicetrelax.moc"
