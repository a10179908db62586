/*
 * Checks the Fenn A device model without a line or a transmitter. Most tests construct a fresh
 * DeviceFennA, call build(), and inspect what that produced: parameters, command table, menus and
 * response texts. Encoding and decoding are tested on raw bytes, with request() turning parameter
 * values into command data and load() feeding reply data back into parameters. The settings object
 * is shared by all tests, so a test that changes it must put it back.
 */
#include "Fenn/devicefenna.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>

namespace {

// Decodes a reply with just the payload filled in, so no frame or response code takes part. The
// result is that of loadResponse(), which relayBlockShortReply() expects to be false for a
// truncated block.
bool load(HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    return command->loadResponse(response);
}

// Returns the data bytes a command would send, built from the current parameter values. Set the
// parameters first; a command without data, such as 136, gives an empty array.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

} // namespace

class TestDeviceFennA : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsAndParameters();
    void commandTable();
    // Qt Test pairs a slot with its data function by name: requests_data() fills the table, then
    // requests() runs once per row. Renaming one without the other breaks the pair.
    void requests_data();
    void requests();
    void relayBlockShortReply();
    void statusFlags();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceFennA::initTestCase()
{
    // Qt Test runs this once before the other slots. Settings must exist by then because menus()
    // goes through Settings::instance().
    CommonTexts::create();
    Settings::create();
}

void TestDeviceFennA::listsAndParameters()
{
    DeviceFennA device;
    // The names are compared before build(), so the constructor alone has to set them. The lists
    // and parameters below are looked at after build().
    QCOMPARE(device.modelName, QString("КАВТОН-ФЕНН А-Ex"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();

    QCOMPARE(device.core.listSensorType.size(), 11);
    QCOMPARE(device.core.listCharacteristic.size(), 13);
    QCOMPARE(device.listTransferFunction.size(), 2);
    QCOMPARE(device.listSetpointType.last().text, QString("Внутри диапазона"));
    QCOMPARE(device.listErrorAction[2].text, QString("Выключить при ошибке"));
    QCOMPARE(device.listSetpointAction[1].text, QString("Включить при срабатывании"));

    // 16777215 is 2^24 - 1, the largest 24-bit number. A float still holds every whole number up
    // to there exactly, so a serial number can be edited as a float with no decimals.
    QCOMPARE(device.conf_sensor_serial_w->maximum, 16777215.0f);
    QCOMPARE(device.conf_sensor_serial_w->precision, quint8(0));
    QCOMPARE(*device.relay_delay->unitText, QString("с"));
    QCOMPARE(device.relay_setpoint_value1->value, 0.0f);
    QCOMPARE(device.relay_setpoint_type->toString(), QString("Отключено"));
    QCOMPARE(*device.status_snr_overrange->name(), QString("Вых. за диап. кхс"));
    // Comparing addresses shows that variableByCode() returns the element of variables itself and
    // not a copy, so changes made through it reach the device.
    QCOMPARE(&device.variableByCode(247), &device.variables[0]);
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());
    QVERIFY(device.infoCommon.info_pv_transf_func->isWritable());
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
}

void TestDeviceFennA::commandTable()
{
    DeviceFennA device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        // The kind is used as an index into "RWC": 0 gives R, 1 gives W and 2 gives C. Renumbering
        // the kinds changes this string even when the table is the same.
        kinds += QString("RWC").at(command->kind);
    }
    const QList<int> own{47,  9,   44,  48,  128, 129, 130, 131, 138, 139, 140, 149, 150,
                        151, 152, 153, 154, 155, 156, 125, 126, 124, 136, 137, 141};
    // Only the tail of the table is compared, so commands registered ahead of these 25 may change
    // freely. Order matters: the letters below match the numbers by position, for example 47 is W,
    // 9 is R and the last four, 124, 136, 137 and 141, are C.
    QCOMPARE(numbers.mid(numbers.size() - own.size()), own);
    QCOMPARE(kinds.right(own.size()), QString("WRWRRWRWRWWRWRWRWRWRWCCCC"));
    QVERIFY(!device.findCommand(49));
}

void TestDeviceFennA::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");

    // Set up in requests(): sensor serial 1000, a setpoint range 20..50 with hysteresis 1.
    QTest::newRow("9 variables") << 9 << QByteArray::fromHex("F4F5F600");
    // 1000.0 as a big-endian IEEE 754 float is 44 7A 00 00. The serial number travels as a float
    // here, not as a three-byte integer.
    QTest::newRow("141 sensor serial as a float") << 141 << QByteArray::fromHex("447A0000");
    QTest::newRow("136 restore") << 136 << QByteArray();
    QTest::newRow("137 save") << 137 << QByteArray::fromHex("00");
    // The type byte 4 comes first, then 20.0, 50.0 and 1.0 as four-byte floats, 13 bytes in all.
    // Command 153 returns the same layout, as relayBlockShortReply() shows.
    QTest::newRow("154 setpoints") << 154 << QByteArray::fromHex("04" "41A00000" "42480000" "3F800000");
    QTest::newRow("152 triggers") << 152 << QByteArray::fromHex("0201");
    QTest::newRow("156 delay") << 156 << QByteArray::fromHex("40000000");
    QTest::newRow("125 sensor type") << 125 << QByteArray::fromHex("04");
    QTest::newRow("126 sensor type") << 126 << QByteArray::fromHex("0406");
}

void TestDeviceFennA::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    DeviceFennA device;
    device.build();
    // Every row gets the same values, and each one differs from its neighbours in the same block,
    // so swapped fields show up. Source 2 and error 1, for instance, must give 02 01 in command
    // 152.
    device.conf_sensor_serial_w->setValue(1000.0f);
    device.relay_setpoint_type->setValue(4);
    device.relay_setpoint_value1->setValue(20.0f);
    device.relay_setpoint_value2->setValue(50.0f);
    device.relay_setpoint_hysteresis->setValue(1.0f);
    device.relay_setpoint_source->setValue(2);
    device.relay_setpoint_error->setValue(1);
    device.relay_delay->setValue(2.0f);
    device.core.sensor_type->setValue(6);
    QCOMPARE(request(device.findCommand(quint16(command))), data);
}

// One byte short: the hysteresis fails, the others are read.
void TestDeviceFennA::relayBlockShortReply()
{
    DeviceFennA device;
    device.build();
    // The type byte and two floats are complete, but the hysteresis has just two of its four
    // bytes. Fields decoded before the gap keep their new values although the load as a whole
    // returns false.
    const QByteArray reply = QByteArray::fromHex("03" "41A00000" "42480000" "3F80");
    QVERIFY(!load(device.findCommand(153), reply));
    QCOMPARE(device.relay_setpoint_type->value(), qint16(3));
    QCOMPARE(device.relay_setpoint_value2->value, 50.0f);
    QCOMPARE(device.relay_setpoint_hysteresis->readState, quint8(HParameter::StateFailed));
}

void TestDeviceFennA::statusFlags()
{
    DeviceFennA device;
    device.build();
    QByteArray status(9, '\0');
    // E9 is 1110 1001: bit 0 is the setpoint flag and bit 3 the active relay. The three high bits
    // are set on purpose, to prove that they raise no flag.
    status[0] = char(0xE9); // setpoint, relay on; bits 5 to 7 carry nothing
    // 44 is 0100 0100, so bits 2 and 6 are set. Byte 6 below carries the extended status, where 02
    // raises the variable alert.
    status[1] = char(0x44); // K1 K2 open, button trim
    status[6] = char(0x02);
    QVERIFY(load(device.findCommand(48), status));
    QStringList on;
    // The names are gathered in the order of this list, not of the status bytes, so the expected
    // list must follow it. Flags left at another value than 1 are skipped, which also proves that
    // no extra flag was raised.
    for (ParameterEnum *flag :
         {device.status_relay_setpoint, device.status_relay_delay, device.status_relay_alarm,
          device.status_relay_active, device.status_relay_delay_time, device.status_snr_adc_failure,
          device.status_snr_not_ready, device.status_snr_k1_k2_open, device.status_snr_k1_k3_open,
          device.status_snr_k3_k4_open, device.status_snr_overrange, device.status_snr_button_trim,
          device.statusExpand.status_expand_var_alert}) {
        if (flag->value() == 1)
            on << QString::fromLatin1(flag->key.isEmpty() ? "?" : flag->key);
    }
    QCOMPARE(on, (QStringList{"status_relay_setpoint", "status_relay_active", "status_snr_k1_k2_open",
                              "status_snr_button_trim", "statusExpand.status_expand_var_alert"}));
}

void TestDeviceFennA::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceFennA::menus()
{
    QFETCH(bool, extended);
    // The mode has to be set before the device is constructed and built, since the menus are laid
    // out there. It is put back before the first comparison: a failed QCOMPARE leaves the function
    // at once and would otherwise carry the extended mode into later tests.
    Settings::instance()->extendedMode = extended;
    DeviceFennA device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    const QString info = "infoCommon.";

    const HartMenu *configuration = device.menus[0];
    // Entries 8 to 13 and those from 18 on are compared; 14 to 17 are not covered here. Adding a
    // line near the top of the menu shifts both windows.
    QCOMPARE(menuLines(configuration).mid(8, 6),
             (QStringList{"#Описание сенсора", "conf_spec_usc", "conf_reff_r0", "conf_wire_rx",
                          "!Восстановить заводскую конфигурацию", "!Записать серийный номер сенсора"}));
    QCOMPARE(menuLines(configuration).mid(18),
             (QStringList{">Токовый выход", ">Сервисные функции", ">Реле"}));
    QCOMPARE(menuLines(configuration->children[0]).mid(0, 7),
             (QStringList{"#Токовый выход", info + "conf_out_current_mode", "iout_type", "loop_alarm_code",
                          "info_out_alarm_value_lo", "info_out_alarm_value_hi", "!Подстройка тока"}));
    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство"};
    // Extended mode adds exactly these three actions at the end of the service menu. The normal
    // row fails if one of them leaks into it.
    if (extended)
        service << "!Запись серийного номера" << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию";
    QCOMPARE(menuLines(configuration->children[1]), service);
    QCOMPARE(menuLines(configuration->children[2]),
             (QStringList{"#Реле"} + prefixed("relay_", {"test", "setpoint_source", "setpoint_error", "setpoint_type",
                                                          "setpoint_value1", "setpoint_value2",
                                                          "setpoint_hysteresis", "delay"})));

    const HartMenu *variables = device.menus[2];
    QCOMPARE(menuLines(variables->children[0]).mid(0, 7),
             (QStringList{"#PV"} + prefixed("246varData.", {"prValue", "prUnits", "prPdq", "prLs", "prClass"}) +
              QStringList{"#Токовый выход"}));

    const QStringList statuses = menuLines(device.menus[3]);
    QCOMPARE(statuses.mid(9),
             (QStringList{"#Реле"} +
                 prefixed("status_relay_", {"setpoint", "delay", "alarm", "active", "delay_time"}) +
                 QStringList{"#Расширенный статус", "statusExpand.status_expand_var_alert", "#Сенсор"} +
                 prefixed("status_snr_", {"adc_failure", "not_ready", "k1_k2_open", "k1_k3_open", "k3_k4_open",
                                          "overrange", "button_trim"}) +
                 QStringList{"#Служебные", "!Сброс флага изменения настроек", "#Статистика",
                             info + "info_config_change"}));
}

void TestDeviceFennA::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("129/12") << 129 << 12 << "Invalid Loop Current Mode";
    QTest::newRow("131/12") << 131 << 12 << "Hysteresis Too Low";
    QTest::newRow("154/12") << 154 << 12 << "Setpoint 2 Too High";
    // Texts are compared character for character, so the blank at the end is part of the expected
    // value.
    QTest::newRow("154/6 trailing blank") << 154 << 6 << "Device-Specific Command Error ";
    QTest::newRow("154/7") << 154 << 7 << "In Write_Protect Mode";
    QTest::newRow("154/5") << 154 << 5 << "Too few data bytes received";
    QTest::newRow("154/66") << 154 << 66 << "Setpoint 2 and Hysteresis Out of Range";
    QTest::newRow("136/9") << 136 << 9 << "Invalid Resrote Action Index";
    // An empty text marks a row whose code must be absent. 137 is one of this model's commands but
    // has no code 12 of its own, while 135 is not among its own commands at all.
    QTest::newRow("137/12 not the model's") << 137 << 12 << "";
    QTest::newRow("135 not the model's") << 135 << 8 << "";
}

void TestDeviceFennA::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);

    DeviceFennA device;
    device.build();
    // The lookup gets a temporary command holding nothing but its number, so it must not depend on
    // the device's command table.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    if (text.isEmpty()) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), int(HartResponseCode::Error));
    QCOMPARE(found->text, text);
}

// Runs on QCoreApplication, so no display is needed. The moc include after it is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceFennA)
#include "tst_devicefenna.moc"
