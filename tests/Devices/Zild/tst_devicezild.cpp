/*
 * Checks the two ЗИЛД models in memory, with no line and no window. Each test makes its own device
 * and calls build() before it looks at parameters, commands or menus. From there data goes one of
 * two ways: load() feeds reply bytes into a command and the test reads the parameters they filled,
 * or the test sets parameters and request() returns the bytes a command makes of them. Other tests
 * compare built lists, such as command numbers, menu lines and response codes, with expected ones.
 * The settings and common texts are shared by the whole run, so initTestCase() creates them once.
 */
#include "Zild/devicezilda.h"
#include "Zild/devicezildb.h"
#include "commontexts.h"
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

// Only the payload is filled in; the other fields of the response keep their defaults. The result
// is the command's own verdict on the data, so callers must check it before they trust the
// parameters.
bool load(HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    return command->loadResponse(response);
}

// The result of buildRequest() is not passed on, so a command that could not be built shows up
// only as a mismatch in the bytes.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

} // namespace

// Qt Test finds the private slots by name: initTestCase() runs once before the tests, and a slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class TestDeviceZild : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void models_data();
    void models();
    void parameters();
    void commandTable();
    void requests_data();
    void requests();
    void variablesAndStatus();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceZild::initTestCase()
{
    // Both have to exist before the first device is built; menus() also writes to the settings
    // through Settings::instance().
    CommonTexts::create();
    Settings::create();
}

void TestDeviceZild::models_data()
{
    // The column names and types must match the QFETCH lines in models(), or the fetch fails at
    // run time.
    QTest::addColumn<bool>("modelB");
    QTest::addColumn<QString>("name");
    QTest::newRow("А") << false << "ЗИЛД А-H";
    QTest::newRow("Б") << true << "ЗИЛД Б-H";
}

void TestDeviceZild::models()
{
    QFETCH(bool, modelB);
    QFETCH(QString, name);
    std::unique_ptr<DeviceZild> device;
    if (modelB)
        device = std::make_unique<DeviceZildB>();
    else
        device = std::make_unique<DeviceZildA>();
    // Names and poll period are compared before build(), so they have to be in place as soon as
    // the object is constructed. The menus are counted only after build().
    QCOMPARE(device->modelName, name);
    QCOMPARE(device->makerName, QString("КАВТОН"));
    QCOMPARE(device->pollPeriod(), qint64(6000));
    device->build();
    QCOMPARE(device->menus.size(), 4);
}

void TestDeviceZild::parameters()
{
    DeviceZildA device;
    device.build();
    const SingleInputTemperature &c = device.core;
    // Nothing has been loaded yet, so these are the texts of the initial values.
    QCOMPARE(c.sensor_type->toString(), QString("0...100 мВ"));
    QCOMPARE(c.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(device.listTransferFunction.size(), 2);

    QCOMPARE(*device.variables[4].prValue->name(), QString("SV"));
    QCOMPARE(device.variables[5].prValue->key, QByteArray("248varData.prValue"));
    // The addresses are compared, so code 249 must give the first entry itself and not an equal
    // copy of it.
    QCOMPARE(&device.variableByCode(249), &device.variables[0]);
    QVERIFY(!device.variables[0].prPresicion->isWritable());
    QVERIFY(device.variables[5].prPresicion->isWritable());
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
    QCOMPARE(*device.status_cut_K1K3->name(), QString("Обрыв между клемами К1 и К3"));
    QCOMPARE(*device.status_not_ready->name(), QString("Данные не готовы"));

    // Entries past the wire fields are held at their limits.
    device.conf_sensor_serial_w->setValue(20000000);
    // 16777215 is 0xFFFFFF, the largest number that fits the three bytes command 141 sends.
    // setValue() holds 20000000 at that limit instead of rejecting it.
    QCOMPARE(device.conf_sensor_serial_w->value(), 16777215);
    device.action_factory_set_mode->setValue(2);
    QCOMPARE(device.action_factory_set_mode->value(), 1);
}

void TestDeviceZild::commandTable()
{
    DeviceZildA device;
    device.build();
    QList<int> numbers;
    QString kinds;
    // Numbers and kinds are collected in the same pass, so position i in both belongs to the same
    // command. The kind serves as an index into "RWC": 0 gives R, 1 gives W, 2 gives C.
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        kinds += QString("RWC").at(command->kind);
    }
    // The order is part of the check: the list is compared as it was built, with 34 and 35 after
    // 59, and the model's own commands follow the common ones.
    const QList<int> common{0, 3, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 38, 59, 34, 35, 40, 42, 45, 46};
    const QList<int> own{47, 9, 44, 48, 128, 129, 130, 131, 138, 139, 140, 125, 126, 124, 136, 137, 141};
    QCOMPARE(numbers, common + own);
    // right() cuts off the letters of the common commands, whose kinds are not checked here. The
    // seventeen letters left pair with the entries of own: 47 is W, 9 is R, and the last four,
    // 124, 136, 137 and 141, are C.
    QCOMPARE(kinds.right(own.size()), QString("WRWRRWRWRWWRWCCCC"));
    QVERIFY(!device.findCommand(49));
}

void TestDeviceZild::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("data");

    // Set up in requests(): mode 1, sensor serial 4660, identifier 0xABCDEF, PT100 over four wires.
    QTest::newRow("136 restore") << 136 << QByteArray::fromHex("01");
    QTest::newRow("137 save") << 137 << QByteArray::fromHex("01");
    // 4660 is 0x1234; the field is three bytes wide, so a zero byte leads.
    QTest::newRow("141 sensor serial") << 141 << QByteArray::fromHex("001234");
    QTest::newRow("124 identifier") << 124 << QByteArray::fromHex("ABCDEF");
    // No setValue() in requests() names the 04 directly. Command 126 sends the same byte first and
    // then 08, the sensor type set there.
    QTest::newRow("125 sensor type") << 125 << QByteArray::fromHex("04");
    QTest::newRow("126 sensor type") << 126 << QByteArray::fromHex("0408");
    // The bytes are the variable codes 244, 245, 246 and 0, the same order in which
    // variablesAndStatus() lays out the slots of the reply.
    QTest::newRow("9 variables") << 9 << QByteArray::fromHex("F4F5F600");
    // 0x21 is 33, the unit set on variable 246.
    QTest::newRow("44 PV unit") << 44 << QByteArray::fromHex("21");
    // Output type 3, alarm code 0, then the two alarm levels as big-endian floats: 3.75 is
    // 40700000 and 22.5 is 41B40000. Only the lower level is set in requests(), so 22.5 is the
    // upper level's initial value.
    QTest::newRow("129 output") << 129 << QByteArray::fromHex("0300" "40700000" "41B40000");
    // Lower limit -200, upper limit 850 and minimum span 10, in that order, each as a four-byte
    // float.
    QTest::newRow("140 limits") << 140 << QByteArray::fromHex("C3480000" "44548000" "41200000");
}

void TestDeviceZild::requests()
{
    QFETCH(int, command);
    QFETCH(QByteArray, data);
    DeviceZildB device;
    device.build();
    const SingleInputTemperature &c = device.core;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    // Every value is set for every row, though a row builds just one command. A value that strays
    // into the wrong command therefore changes its bytes and is noticed.
    device.action_factory_set_mode->setValue(1);
    device.conf_sensor_serial_w->setValue(4660);
    device.action_info_serial_number_write->setValue(0xABCDEF);
    c.sensor_type->setValue(8);
    device.variableByCode(246).prUnits->setValue(33);
    c.iout_type->setValue(3);
    c.loop_alarm_code->setValue(0);
    c.info_out_alarm_value_lo->setValue(3.75f);
    info.info_pv_limit_ltl->setValue(-200.0f);
    info.info_pv_limit_utl->setValue(850.0f);
    info.info_pv_min_spawn->setValue(10.0f);
    QCOMPARE(request(device.findCommand(quint16(command))), data);
}

void TestDeviceZild::variablesAndStatus()
{
    DeviceZildA device;
    device.build();
    // Slots of 244, 245, 246 and 0: code, class, unit, value, status.
    QByteArray reply = QByteArray::fromHex("00");
    // The single byte before the slots is the reply's own. Each slot then takes eight bytes: three
    // for code, class and unit, four for the float and one for the status, which makes 33 bytes in
    // total.
    reply += QByteArray::fromHex("F45139" "41600000" "C0"); // 14 %
    reply += QByteArray::fromHex("F55427" "40C80000" "C0");  // 6.25 mA
    reply += QByteArray::fromHex("F64020" "41AA0000" "80");  // 21.25 °C, fixed
    reply += QByteArray::fromHex("004020" "41A80000" "C0");  // 21 °C
    QVERIFY(load(device.findCommand(9), reply));
    QCOMPARE(device.variableByCode(244).prValue->value(), 14.0);
    QCOMPARE(device.variableByCode(245).prValue->value(), 6.25);
    QCOMPARE(device.variableByCode(246).prValue->value(), 21.25);
    // The status byte 0x80 has 10 in its two top bits, which gives 2; the other slots carry 0xC0,
    // with 11 there.
    QCOMPARE(device.variableByCode(246).prPdq->value(), qint16(2));
    QCOMPARE(device.variableByCode(0).prValue->value(), 21.0);

    QByteArray status(9, '\0');
    // 0x05 sets bits 0 and 2 of byte 1, which stand for the supply range and system flags. Bit 4
    // of byte 8 is the power out of range flag.
    status[1] = char(0x05);
    status[8] = char(0x10);
    QVERIFY(load(device.findCommand(48), status));
    QStringList on;
    // Flags that must stay off are in the list too, so a bit that reaches the wrong parameter adds
    // an unexpected key. The order here fixes the order of the expected names.
    for (ParameterEnum *flag : {device.status_power_supp_range, device.status_ram, device.status_system,
                                device.status_not_ready, device.status_cut_K1K2, device.status_cut_K1K3,
                                device.status_cut_K3K4, device.status_compensator, device.status_trim_active,
                                device.statusExpand.status_expand_var_alert, device.status_power_out_of_range}) {
        if (flag->value() == 1)
            on << QString::fromLatin1(flag->key);
    }
    QCOMPARE(on, (QStringList{"status_power_supp_range", "status_system", "status_power_out_of_range"}));

    // Byte 2 bit 0 and the variable alert of byte 6.
    status.fill('\0');
    status[2] = char(0x01);
    status[6] = char(0x02);
    QVERIFY(load(device.findCommand(48), status));
    QCOMPARE(device.status_trim_active->value(), 1);
    QCOMPARE(device.statusExpand.status_expand_var_alert->value(), 1);
    // The flag was set by the first reply. Byte 1 is zero in the second, so a load has to clear
    // flags as well as set them.
    QCOMPARE(device.status_power_supp_range->value(), 0);
}

void TestDeviceZild::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceZild::menus()
{
    QFETCH(bool, extended);
    // The mode must be set before build(), because the extended entries are put into the menus
    // there. It is shared by the whole run, so it is reset before the first check: a failing
    // QCOMPARE leaves the function at once and would skip a later reset.
    Settings::instance()->extendedMode = extended;
    DeviceZildB device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    const QString info = "infoCommon.";

    const HartMenu *configuration = device.menus[0];
    // menuLines() marks a heading with #, a procedure with ! and a submenu with >; a line without
    // a mark is a parameter's key.
    const QStringList top = menuLines(configuration);
    QCOMPARE(top.mid(8, 6), (QStringList{"#Описание сенсора", "conf_spec_usc", "conf_reff_r0", "conf_wire_rx",
                                         "!Восстановить заводскую конфигурацию",
                                         "!Записать серийный номер сенсора"}));
    QCOMPARE(top.mid(top.size() - 2), (QStringList{">Токовый выход", ">Сервисные функции"}));
    // No loop-current trim in the output submenu.
    QVERIFY(!menuLines(configuration->children[0]).contains("!Калибровка токового выхода"));
    QCOMPARE(menuLines(configuration->children[0]).size(), 15);
    QStringList service = QStringList{"#Сервисные функции"} +
                          prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство"};
    if (extended)
        service << "!Запись серийного номера" << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию" << "!Восстановить заводскую конфигурацию";
    QCOMPARE(menuLines(configuration->children[1]), service);

    // Only the number of lines is fixed here, so a changed order in this menu goes unnoticed but
    // an added or lost line does not.
    QCOMPARE(menuLines(device.menus[1]).size(), 35);

    const HartMenu *variables = device.menus[2];
    QCOMPARE(menuLines(variables),
             (QStringList{"#Значения"} + prefixed("measCommon.", {"prValueVI", "prValuePV", "prValueSV", "prValueTV"}) +
                 QStringList{"245varData.prPresicion", "246varData.prPresicion", "247varData.prPresicion",
                             "248varData.prPresicion", ">Основные"}));
    QCOMPARE(menuLines(variables->children[0]),
             (QStringList{"#PV"} + prefixed("246varData.", {"prValue", "prUnits", "prPdq", "prLs"}) +
                 QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue"} +
                 prefixed(info, {"info_pv_range_val_lo", "info_pv_range_val_hi", "info_pv_range_units",
                                 "info_pv_transf_func"})));

    const QStringList statuses = menuLines(device.menus[3]);
    // The sum follows the menu: a heading and 8 device flags, a heading and 11 extended flags, a
    // heading and one procedure, a heading and one counter, 25 lines in all. The slice from index
    // 9 below starts at the second heading.
    QCOMPARE(statuses.size(), 1 + 8 + 1 + 11 + 2 + 2);
    QCOMPARE(statuses.mid(9),
             (QStringList{"#Расширенный статус"} +
                 prefixed("status_", {"power_supp_range", "ram", "system", "not_ready", "cut_K1K2", "cut_K1K3",
                                      "cut_K3K4", "compensator", "trim_active"}) +
                 QStringList{"statusExpand.status_expand_var_alert", "status_power_out_of_range", "#Служебные",
                             "!Сброс флага изменения настроек", "#Статистика", info + "info_config_change"}));
}

void TestDeviceZild::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("129/11") << 129 << 11 << "In Multi-drop Mode (Loop Current Not Active)";
    QTest::newRow("129/7") << 129 << 7 << "Устройство в режиме защиты от записи";
    QTest::newRow("131/13") << 131 << 13 << "Hysteresis Too High";
    QTest::newRow("136/9") << 136 << 9 << "Invalid Resrote Action Index";
    QTest::newRow("137/8") << 137 << 8 << "Restore Error";
    QTest::newRow("137/9") << 137 << 9 << "Invalid Restore Action Index";
    // An empty text means that no entry may exist for this command and code.
    QTest::newRow("136/10 not the model's") << 136 << 10 << "";
    QTest::newRow("135 has none") << 135 << 8 << "";
}

void TestDeviceZild::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, text);

    DeviceZildA device;
    device.build();
    // A command made from nothing but its number is enough to look up the codes. The list is kept
    // in a local so that begin() and end() belong to the same container.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    if (text.isEmpty()) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    // Both sides are cast to int so that QCOMPARE can print the two numbers when they differ.
    QCOMPARE(int(found->kind), int(HartResponseCode::Error));
    QCOMPARE(found->text, text);
}

QTEST_GUILESS_MAIN(TestDeviceZild)
#include "tst_devicezild.moc"
