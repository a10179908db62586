/*
 * Checks the device model DeviceTrelB: the lists and defaults it is built with, the limits on its
 * numbers, the bytes of its commands, the decoding of replies, its menus and its response texts. A
 * test builds its own device, sets parameters or loads a payload, and compares the outcome with
 * values written out by hand. Outgoing data runs from the parameters through buildRequest();
 * incoming data runs through loadResponse() and, if that succeeds, the device's reference rules.
 * The sensor and output parameters sit in the device's core, the others in the device itself or
 * its common groups.
 */
#include "Trel/devicetrelb.h"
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

// Runs the device's reference rules over the command only when the payload has loaded. After a
// refused reply the tests therefore see just what loadResponse() itself left behind.
bool load(DeviceTrelB &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// The result holds the data bytes alone, without the command number, so a command that sends no
// data gives an empty array.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Makes one string of each entry, so that a single comparison covers codes, wording and order, and
// a mismatch shows both the code and its text.
QStringList texts(const QList<ListItem> &list)
{
    QStringList all;
    for (const ListItem &item : list)
        all << QStringLiteral("%1 %2").arg(item.code).arg(item.text);
    return all;
}

} // namespace

// The devices are local to the tests, so no test depends on parameter values left by another. Only
// the texts and settings made in initTestCase() are shared, which is why menus() has to put the
// mode back.
class TestDeviceTrelB : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listsAndParameters();
    void limits_data();
    void limits();
    void commandTable();
    void requests_data();
    void requests();
    void sensorTypeReply_data();
    void sensorTypeReply();
    void variablesAndStatus();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceTrelB::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestDeviceTrelB::listsAndParameters()
{
    DeviceTrelB device;
    QCOMPARE(device.modelName, QString("КИВА Б-H"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();
    // The reference is const, but the parameters behind it are held by pointer, so tests can still
    // set their values through it. The lists are plain members and need build() to be filled
    // first, as do the pointers.
    const SingleInputTemperature &c = device.core;

    QCOMPARE(texts(c.listSensorType),
             (QStringList{"0 0...100 мВ", "1 -100...100 мВ", "2 0...75 мВ", "3 0...5 мА", "4 0...20 мА",
                          "5 4...20 мА", "6 ТС", "7 R 3x проводка", "8 R 4x проводка", "9 Потенциометрический",
                          "10 Нет"}));
    QCOMPARE(texts(c.listCharacteristic),
             (QStringList{"0 Cu28", "1 Cu26", "2 Pt", "3 П", "4 K", "5 J", "6 L", "7 S", "8 B", "9 A1", "10 N",
                          "11 Pt комп.", "12 Нет"}));
    // The one Cyrillic letter among the characteristics.
    QCOMPARE(c.listCharacteristic[3].text.at(0).unicode(), ushort(0x041F));
    QCOMPARE(c.listCharacteristic[4].text.at(0).unicode(), ushort('K'));
    QCOMPARE(texts(c.listOutputDirection), (QStringList{"1 4...20 мА", "3 20...4 мА"}));
    QCOMPARE(texts(c.listAlarmLevel), (QStringList{"0 Высокий", "1 Низкий", "240 Выключен"}));
    QCOMPARE(texts(device.listTransferFunction), (QStringList{"0 Линейная", "1 Квадратный корень"}));

    // From here on the checks concern the values held right after build(), before any reply. They
    // need not be the first entry of their list: the alarm level starts at code 1, and
    // conf_spec_usc at the last entry, code 12.
    QCOMPARE(c.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(c.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(c.conf_spec_usc->toString(), QString("Нет"));
    QCOMPARE(c.sensor_type->toString(), QString("0...100 мВ"));
    QCOMPARE(c.info_out_alarm_value_lo->value, 3.7f);
    QCOMPARE(c.info_out_alarm_value_hi->value, 22.5f);
    QCOMPARE(*c.info_out_alarm_value_hi->unitText, QString("мА"));
    QCOMPARE(c.conf_reff_r0->value, 100.0f);
    QCOMPARE(*c.conf_wire_rx->unitText, QString("Ом"));
    QCOMPARE(c.conf_wire_rx->value, 0.0f);
    // The three root settings start as NaN, which keeps a value not yet read apart from a real
    // zero such as the one conf_wire_rx starts with.
    for (ParameterFloat *root : {c.conf_root_linearization, c.conf_root_cutoff, c.conf_root_hysteresis})
        QVERIFY(qIsNaN(root->value));
    QCOMPARE(*device.restore_conf_key->name(), QString("ActionType"));
    QCOMPARE(device.action_info_serial_number_write->maximum(), 16777215);

    // An output direction the list lacks is kept and shown as its code.
    c.iout_type->setValue(2);
    QCOMPARE(c.iout_type->toString(), QString("[2]"));

    QCOMPARE(device.variables[0].prValue->key, QByteArray("0varData.prValue"));
    QCOMPARE(*device.variables[0].prValue->name(), QString("Т1"));
    // Addresses are compared, so the lookup must return the element itself. Codes are not
    // positions: 245 is at index 2 and 246 at index 3, while 247 has no entry of its own here and
    // falls back to the first, the one for code 0.
    QCOMPARE(&device.variableByCode(245), &device.variables[2]);
    QCOMPARE(&device.variableByCode(246), &device.variables[3]);
    QCOMPARE(&device.variableByCode(247), &device.variables[0]);
    QVERIFY(!device.variables[0].prPresicion->isWritable());
    QVERIFY(device.variables[1].prPresicion->isWritable());

    const DeviceParameterInfoCommon &info = device.infoCommon;
    QVERIFY(!info.conf_pv_serial_num->isWritable());
    // The element type is spelled out because the list mixes pointers to different parameter
    // classes, from which no common type would be deduced. QVERIFY2 prints the key, since the
    // failing line alone would not tell which parameter it was.
    for (HParameter *writable : std::initializer_list<HParameter *>{
             info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn, info.info_pv_transf_func,
             device.variables[3].prUnits})
        QVERIFY2(writable->isWritable(), writable->key.constData());
    QCOMPARE(*device.status_par_restore->name(), QString("Ошибка восстановления зав. параметров"));
    QVERIFY(!device.status_pow_out_of_range->isWritable());
}

// Each row types a value and names the one the parameter must then hold. Numbers outside a range
// move to its nearer end: 3.6 rises to 3.7, 3.9 drops to 3.8 and a damping of 120 becomes 99. The
// wire resistance accepts a negative value, so -2.5 stays as typed, while the cutoff stops at 0.
void TestDeviceTrelB::limits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<float>("typed");
    QTest::addColumn<float>("held");
    QTest::newRow("low alarm below") << "info_out_alarm_value_lo" << 3.6f << 3.7f;
    QTest::newRow("low alarm above") << "info_out_alarm_value_lo" << 3.9f << 3.8f;
    QTest::newRow("high alarm below") << "info_out_alarm_value_hi" << 19.0f << 20.0f;
    QTest::newRow("high alarm above") << "info_out_alarm_value_hi" << 24.0f << 23.0f;
    QTest::newRow("R0 above") << "conf_reff_r0" << 1500.0f << 1100.0f;
    QTest::newRow("wire negative") << "conf_wire_rx" << -2.5f << -2.5f;
    QTest::newRow("cutoff negative") << "conf_root_cutoff" << -1.0f << 0.0f;
    QTest::newRow("damping") << "infoCommon.info_pv_damping" << 120.0f << 99.0f;
}

void TestDeviceTrelB::limits()
{
    QFETCH(QString, key);
    QFETCH(float, typed);
    QFETCH(float, held);
    DeviceTrelB device;
    device.build();
    const SingleInputTemperature &c = device.core;
    ParameterFloat *parameter = nullptr;
    // The row's key is looked up among these candidates, so a row for another parameter also needs
    // an entry here. Without a match the pointer stays null, and the QVERIFY below ends the test
    // before it is used.
    for (ParameterFloat *p : {c.info_out_alarm_value_lo, c.info_out_alarm_value_hi, c.conf_reff_r0, c.conf_wire_rx,
                              c.conf_root_cutoff, device.infoCommon.info_pv_damping})
        if (p->key == key.toLatin1())
            parameter = p;
    QVERIFY(parameter);
    parameter->setValue(typed);
    QCOMPARE(parameter->value, held);
}

void TestDeviceTrelB::commandTable()
{
    DeviceTrelB device;
    device.build();
    QList<int> numbers;
    QString kinds;
    // Numbers and kinds are gathered in table order. The kind picks its letter by position, 0 for
    // R, 1 for W and 2 for C, so the string depends on the order of that enumeration.
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        kinds += QString("RWC").at(command->kind);
    }
    const QList<int> common{0, 3, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 38, 59, 34, 35, 40, 42, 45, 46};
    const QList<int> own{43, 44, 47, 9, 48, 128, 129, 130, 131, 138, 139, 140, 125, 126, 135, 136, 141, 124, 137};
    // The model's 19 commands must follow the common ones in exactly this order, which is not
    // numeric: 9 comes after 47, and 125 after 140. The last 19 letters line up with them, so 43
    // is C and 44 is W.
    QCOMPARE(numbers, common + own);
    QCOMPARE(kinds.right(own.size()), QString("CWWRRRWRWRWWRWCCCCC"));
    QVERIFY(!device.findCommand(49));
}

void TestDeviceTrelB::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");

    // Set up in requests(): protection 1, sensor serial 4660, identifier 0xABCDEF, PT100 over four
    // wires, the restore key left at 1 by an earlier edit (the restore sends 0 regardless).
    QTest::newRow("135 protection") << 135 << QByteArray::fromHex("000001");
    // 4660 is 0x1234 and is padded to three bytes, high byte first, giving 00 12 34. The
    // identifier of command 124 has the same width and fills it completely.
    QTest::newRow("141 sensor serial") << 141 << QByteArray::fromHex("001234");
    QTest::newRow("124 identifier") << 124 << QByteArray::fromHex("ABCDEF");
    // Both sensor type commands begin with the selector 04. The read sends nothing more, while the
    // write adds the type itself, 8.
    QTest::newRow("125 sensor type") << 125 << QByteArray::fromHex("04");
    QTest::newRow("126 sensor type") << 126 << QByteArray::fromHex("0408");
    // Asks for four variables by code, 0xF4 to 0xF6 being 244 to 246, and then 0. The reply in
    // variablesAndStatus() carries its slots in the same order.
    QTest::newRow("9 variables") << 9 << QByteArray::fromHex("F4F5F600");
    QTest::newRow("44 PV unit") << 44 << QByteArray::fromHex("21");
    QTest::newRow("47 transfer function") << 47 << QByteArray::fromHex("01");
    // Output direction, alarm level, then both alarm currents as held: 3.75 and 22.5.
    QTest::newRow("129 output") << 129 << QByteArray::fromHex("0300" "40700000" "41B40000");
    // Characteristic 2, then 100.0 and -1.0 as big-endian floats. The 100 is the default of
    // conf_reff_r0, which requests() does not set; the -1 is the wire resistance.
    QTest::newRow("139 sensor") << 139 << QByteArray::fromHex("02" "42C80000" "BF800000");
    // Lower limit first.
    QTest::newRow("140 limits") << 140 << QByteArray::fromHex("C3480000" "44548000" "41200000");
    QTest::newRow("137 save") << 137 << QByteArray::fromHex("00");
    QTest::newRow("43 zero") << 43 << QByteArray();
    QTest::newRow("128 read") << 128 << QByteArray();
}

// Every row starts from the same full set of values, whichever command it tests, so a command that
// takes a wrong parameter shows up in its bytes. The high alarm current is left alone and keeps
// its default of 22.5, which the row for 129 expects.
void TestDeviceTrelB::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    DeviceTrelB device;
    device.build();
    const SingleInputTemperature &c = device.core;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    info.info_write_protect_write->setValue(1);
    device.conf_sensor_serial_w->setValue(4660);
    device.action_info_serial_number_write->setValue(0xABCDEF);
    c.sensor_type->setValue(8);
    device.variables[3].prUnits->setValue(33);
    info.info_pv_transf_func->setValue(1);
    c.iout_type->setValue(3);
    c.loop_alarm_code->setValue(0);
    c.info_out_alarm_value_lo->setValue(3.75f);
    c.conf_spec_usc->setValue(2);
    c.conf_wire_rx->setValue(-1.0f);
    info.info_pv_limit_ltl->setValue(-200.0f);
    info.info_pv_limit_utl->setValue(850.0f);
    info.info_pv_min_spawn->setValue(10.0f);
    QCOMPARE(request(device.findCommand(quint16(command))), data);
}

void TestDeviceTrelB::sensorTypeReply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("shown");
    // The first byte is the selector and the second the sensor type. Here 04 matches the one both
    // commands use, so type 7 is taken over.
    QTest::newRow("selector 4") << QByteArray::fromHex("0407") << true << "R 3x проводка";
    // Another block's answer fails and leaves nothing of itself in the parameter.
    QTest::newRow("selector 5") << QByteArray::fromHex("0507") << false << "ТС";
}

void TestDeviceTrelB::sensorTypeReply()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, loaded);
    QFETCH(QString, shown);
    DeviceTrelB device;
    device.build();
    for (quint16 number : {125, 126}) {
        // Type 6 is put back before each load. It differs from the 7 in both replies, so a refused
        // reply that still changed the parameter would be seen, and the second command cannot pass
        // on the result of the first.
        device.core.sensor_type->setValue(6);
        QCOMPARE(load(device, device.findCommand(number), reply), loaded);
        QCOMPARE(device.core.sensor_type->toString(), shown);
        QCOMPARE(device.core.sensor_type->readState,
                 quint8(loaded ? HParameter::StateRead : HParameter::StateFailed));
    }
}

void TestDeviceTrelB::variablesAndStatus()
{
    DeviceTrelB device;
    device.build();
    // Slots of 244, 245, 246 and 0: code, class, unit, value, status.
    QByteArray reply = QByteArray::fromHex("00");
    // After one leading byte come slots of eight: code, class and unit with one byte each, a
    // four-byte float, and a status byte. Here 0xF4 is variable 244, the unit is 0x39 and 41600000
    // is 14.0.
    reply += QByteArray::fromHex("F45139" "41600000" "40"); // 14 %, poor quality
    reply += QByteArray::fromHex("F55427" "40C80000" "C0");  // 6.25 mA
    reply += QByteArray::fromHex("F64020" "41AA0000" "80");  // 21.25 °C, fixed
    reply += QByteArray::fromHex("004020" "41A80000" "C0");  // 21 °C
    QVERIFY(load(device, device.findCommand(9), reply));
    QCOMPARE(device.variableByCode(244).prValue->value(), 14.0);
    // The status byte is split by bits: the top two give prPdq and the next two prLs. So 0x40
    // yields 1 and 0, and the 0x80 of variable 246 yields a prPdq of 2.
    QCOMPARE(device.variableByCode(244).prLs->value(), qint16(0));
    QCOMPARE(device.variableByCode(244).prPdq->value(), qint16(1));
    QCOMPARE(device.variableByCode(245).prValue->value(), 6.25);
    QCOMPARE(device.variableByCode(246).prValue->value(), 21.25);
    QCOMPARE(device.variableByCode(246).prUnits->toString(), QString("°C"));
    QCOMPARE(device.variableByCode(246).prPdq->value(), qint16(2));
    QCOMPARE(device.variableByCode(0).prValue->value(), 21.0);

    // A short reply fails the slots it does not cover and keeps the others.
    device.variableByCode(0).prValue->setValue(0.0);
    // 25 bytes are the leading byte and three full slots, 1 + 3 * 8, so the data stops right
    // before the slot of variable 0. The load as a whole reports failure even though the first
    // three slots were read.
    QVERIFY(!load(device, device.findCommand(9), reply.left(25)));
    QCOMPARE(device.variableByCode(0).prValue->readState, quint8(HParameter::StateFailed));
    QCOMPARE(device.variableByCode(246).prValue->readState, quint8(HParameter::StateRead));

    QByteArray status(9, '\0');
    // 0x81 sets bits 0 and 7 of byte 1. The byte positions matter as much as the bits: the same
    // bit 4 means PV above the limit in byte 2 and a power fault in byte 8.
    status[1] = char(0x81); // ROM, save/restore
    status[2] = char(0x18); // bit 3 carries nothing, bit 4 PV above
    status[6] = char(0x02); // variable alert
    status[8] = char(0x10); // power out of range
    QVERIFY(load(device, device.findCommand(48), status));
    QStringList on;
    // Display names are collected in the order of this list. The ROM flag stands first and the
    // power flag last, which the checks of first() and last() below rely on.
    for (ParameterEnum *flag :
         {device.status_rom, device.status_adc_fail, device.status_sensor, device.status_par_load,
          device.status_pow_fail, device.status_ram, device.status_par_restore, device.status_par_save_restore,
          device.status_system, device.status_not_ready, device.status_filter_rst, device.status_pv_range_hi,
          device.status_pv_range_lo, device.status_sens_range_hi, device.status_sens_range_lo,
          device.statusExpand.status_expand_var_alert, device.status_pow_out_of_range}) {
        if (flag->value() == 1)
            on << *flag->name();
    }
    // Five bits are expected to reach a flag although six are set, since bit 3 of byte 2 belongs
    // to none of those listed. The fifth flag, the variable alert, is covered by this count only
    // and not by name.
    QCOMPARE(on.size(), 5);
    QCOMPARE(on.first(), QString("Ошибка ROM"));
    QVERIFY(on.contains("Ошибка сохранения зав. параметров"));
    QVERIFY(on.contains("PV выше предела"));
    QCOMPARE(on.last(), QString("Питание выходит за диапазон"));
}

void TestDeviceTrelB::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceTrelB::menus()
{
    QFETCH(bool, extended);
    // build() reads the mode while it lays out the menus, so it has to be set first. Resetting it
    // before any comparison keeps a failed check, which returns at once, from leaving the extended
    // mode on.
    Settings::instance()->extendedMode = extended;
    DeviceTrelB device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    const QString info = "infoCommon.";
    const QString fixed = "dataCommonActions.";

    const HartMenu *configuration = device.menus[0];
    // The prefixes tell the kinds of line apart: # a heading, ! an action, > a submenu, and none
    // for a parameter key. Unlike the other limits menus might show, order is fixed here, with the
    // lower limit ahead of the upper one.
    QCOMPARE(menuLines(configuration),
             (QStringList{"#Сенсор", info + "conf_pv_serial_num", "sensor_type", "246varData.prUnits"} +
                 prefixed(info, {"info_pv_damping", "info_pv_limit_ltl", "info_pv_limit_utl", "info_pv_min_spawn"}) +
                 QStringList{"#Описание сенсора", "conf_spec_usc", "conf_reff_r0", "conf_wire_rx",
                             "!Восстановить заводскую конфигурацию", "!Записать серийный номер сенсора",
                             "#Преобразование основной переменной"} +
                 prefixed(info, {"info_pv_range_val_lo", "info_pv_range_val_hi", "info_pv_transf_func"}) +
                 QStringList{">Токовый выход", ">Сервисные функции"}));
    QCOMPARE(menuLines(configuration->children[0]),
             (QStringList{"#Токовый выход", info + "conf_out_current_mode", "iout_type", "loop_alarm_code",
                         "info_out_alarm_value_lo", "info_out_alarm_value_hi", "#Фиксированный ток",
                         "!Меню режима фиксированного тока", fixed + "prFixedCurrentMode",
                         fixed + "prFixedCurrentValue", "#Передаточная функция", info + "info_pv_transf_func",
                         "conf_root_linearization", "conf_root_cutoff", "conf_root_hysteresis"}));
    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство", "!Установка защиты от записи"};
    // Extended mode appends three actions to the end of this submenu. The action that sets write
    // protection is already there in normal mode.
    if (extended)
        service << "!Запись серийного номера" << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию";
    QCOMPARE(menuLines(configuration->children[1]), service);

    QCOMPARE(menuLines(device.menus[1]),
             (QStringList{"#Устройство"} +
                 prefixed(info, {"info_device_type", "info_manufacture_id", "info_device_type_text",
                                 "info_manufacture_id_text", "info_device_max_var", "info_prb_request",
                                 "info_prb_response", "device_address", "conf_out_current_mode"}) +
                 QStringList{"#Сенсор"} +
                 prefixed(info, {"info_pv_serial_num", "info_pv_class", "info_pv_limit_ltl", "info_pv_limit_utl",
                                 "info_pv_min_spawn", "info_pv_limit_units"}) +
                 QStringList{"#Версия"} +
                 prefixed(info, {"info_serial_number", "info_device_version", "info_soft_version",
                                 "info_hard_version"}) +
                 QStringList{"#Идентификация"} +
                 prefixed(info, {"info_tag", "info_long_tag", "info_asm_number", "info_date", "info_descriptor",
                                 "info_message"}) +
                 QStringList{"#Токовый выход"} +
                 prefixed(info, {"info_out_profile", "info_phys_signal", "info_out_current_mode",
                                 "info_pv_transf_func", "info_pv_alarm_code"})));

    const HartMenu *variables = device.menus[2];
    QCOMPARE(menuLines(variables), (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV",
                                                "245varData.prPresicion", "246varData.prPresicion", ">Основные"}));
    // Variable 246 is shown in full under the PV heading, while 245 and 244 contribute only their
    // values under the output current.
    QCOMPARE(menuLines(variables->children[0]),
             (QStringList{"#PV"} + prefixed("246varData.", {"prValue", "prUnits", "prPdq", "prLs", "prClass"}) +
                 QStringList{"!Установка нуля", "#Токовый выход", "245varData.prValue", "244varData.prValue"} +
                 prefixed(info, {"info_pv_range_val_lo", "info_pv_range_val_hi", "info_pv_range_units",
                                 "info_pv_transf_func"})));

    const QStringList statuses = menuLines(device.menus[3]);
    // The terms are the sections with their headings, 31 lines in all. The first nine, a heading
    // and eight lines, are covered by this count alone; the comparison below starts at index 9 and
    // runs to the end.
    QCOMPARE(statuses.size(), 1 + 8 + 1 + 17 + 2 + 2);
    QCOMPARE(statuses.mid(9),
             (QStringList{"#Расширенный статус"} +
                 prefixed("status_", {"rom", "adc_fail", "sensor", "par_load", "pow_fail", "ram", "par_restore",
                                      "par_save_restore", "system", "not_ready", "filter_rst", "pv_range_hi",
                                      "pv_range_lo", "sens_range_hi", "sens_range_lo"}) +
                 QStringList{"statusExpand.status_expand_var_alert", "status_pow_out_of_range", "#Служебные",
                             "!Сброс флага изменения настроек", "#Статистика", info + "info_config_change"}));
}

void TestDeviceTrelB::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Texts belong to a command and a code together: 12 is a loop current mode for 129 and a
    // hysteresis for 131. They are compared letter by letter, and a row with an empty text demands
    // that the code has no entry.
    QTest::newRow("129/12") << 129 << 12 << "Invalid Loop Current Mode";
    QTest::newRow("129/14") << 129 << 14 << "Low Level Alarm Current Too Low";
    QTest::newRow("129/18") << 129 << 18 << "Low and High Level Alarm Currents Out of Range";
    QTest::newRow("131/8") << 131 << 8 << "Linearization Too Low";
    QTest::newRow("131/12") << 131 << 12 << "Hysteresis Too Low";
    QTest::newRow("135/7") << 135 << 7 << "Устройство в режиме защиты от записи";
    QTest::newRow("135/8") << 135 << 8 << "Invalid Sealed Contact Function State";
    QTest::newRow("136/8") << 136 << 8 << "Restore Error";
    QTest::newRow("136/9") << 136 << 9 << "Invalid Resrote Action Index";
    QTest::newRow("137/9") << 137 << 9 << "Invalid Restore Action Index";
    QTest::newRow("135/12 not the model's") << 135 << 12 << "";
    QTest::newRow("137/12 not the model's") << 137 << 12 << "";
    QTest::newRow("128 has none") << 128 << 5 << "";
}

// Every entry of the model is an error, warnings by code (8, 14) included.
void TestDeviceTrelB::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);

    DeviceTrelB device;
    device.build();
    // A command made from nothing but its number is enough for the lookup, so the texts do not
    // depend on the device's own command objects.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // Rows without a text are finished here, because the checks after this block read through the
    // iterator and need a real entry.
    if (text.isEmpty()) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), int(HartResponseCode::Error));
    QCOMPARE(found->text, text);
}

QTEST_GUILESS_MAIN(TestDeviceTrelB)
#include "tst_devicetrelb.moc"
