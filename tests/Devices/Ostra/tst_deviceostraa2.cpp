/*
 * Checks the DeviceOstraA2 model against fixed expectations: limits on typed values, the command
 * table, bytes sent, replies decoded, menus and response texts. In the table-driven command tests
 * a row names a command by number; requests() runs the row's setter on the device and then builds
 * the bytes, while replies() loads a reply and looks its parameters up with byKey(). Menus are
 * flattened by menuLines() so that a layout compares as a list of strings. Every test builds a
 * fresh device, and the settings object changed by menus() is shared between them.
 */
#include "Ostra/deviceostraa2.h"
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

#include <QtTest>

namespace {

// Decodes the payload and, if the command accepts it, lets the device update the values that
// depend on it. peakUnitFollowsPressureVariable() needs this second step, as the units it checks
// are not part of the peaks' own command.
bool load(DeviceOstraA2 &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// A parameter some command carries, by its key.
HParameter *byKey(const DeviceOstraA2 &device, const QString &key)
{
    // Commands are searched in list order, request items before response items, and the first
    // match wins. A parameter that no command carries is not found, even if the device has it.
    for (const HartCommand *command : device.commands) {
        for (const QList<HartCommandData *> &items : {command->requestItems, command->responseItems}) {
            for (const HartCommandData *item : items) {
                // An item may have no parameter, so the pointer is tested before the key is read.
                if (item->parameter && item->parameter->key == key.toLatin1())
                    return item->parameter;
            }
        }
    }
    // Callers have to test for null; a misspelt key in a data row ends up here.
    return nullptr;
}


// Works on the current parameter values, so setters have to run before it.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// A menu as lines: "#caption" for a group, the key for a parameter, "!name" for a procedure,
// ">name" for a submenu, whose lines follow indented.
QStringList menuLines(const HartMenu *menu, const QString &indent = QString())
{
    QStringList lines;
    for (const HartMenuItem &item : menu->items) {
        switch (item.kind) {
        case HartMenuItem::Caption:
            lines << indent + "#" + item.text();
            break;
        case HartMenuItem::Parameter:
            lines << indent + QString::fromLatin1(item.parameter()->key);
            break;
        case HartMenuItem::Action:
            lines << indent + "!" + item.action()->name;
            break;
        // Items of other kinds give no line, so a menu can contain them without the comparisons
        // noticing.
        default:
            break;
        }
    }
    // Submenus follow after all items of their parent. Each level adds two spaces, so a parameter
    // in a submenu of a top menu reads "  245varData.prValue".
    for (const HartMenu *child : menu->children)
        lines << indent + ">" + child->name << menuLines(child, indent + "  ");
    return lines;
}

// Puts the same prefix before every entry and keeps the order. Besides key prefixes it also serves
// to indent: with two spaces, "conf_profile" becomes the line menuLines() gives inside a submenu.
QStringList prefixed(const QString &prefix, const QStringList &fields)
{
    QStringList keys;
    for (const QString &field : fields)
        keys << prefix + field;
    return keys;
}

} // namespace

using Setter = std::function<void(DeviceOstraA2 &)>;
// Test table columns are stored by metatype, so the function type has to be declared before
// addColumn<Setter>() and QFETCH can use it.
Q_DECLARE_METATYPE(Setter)

class TestDeviceOstraA2 : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot before the others, so the texts and settings exist when the first
    // device is built.
    void initTestCase();

    void parametersAndLists();
    void valueLimits_data();
    void valueLimits();
    void commandTable();
    void requests_data();
    void requests();
    void replies_data();
    void replies();
    void peakUnitFollowsPressureVariable_data();
    void peakUnitFollowsPressureVariable();
    void procedures();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();
};

void TestDeviceOstraA2::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestDeviceOstraA2::parametersAndLists()
{
    DeviceOstraA2 device;
    QCOMPARE(device.modelName, QString("ОСТРА-А2"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();
    const OstraPressureCommon &s = device.shared;

    QCOMPARE(s.sensorCodeList[2].text, QString("DD - Дифференциальное давление "));
    QCOMPARE(device.displayTypeList.last().text, QString("Проценты от диапазона"));
    QCOMPARE(s.alarmLevelList.last().code, quint16(242));
    QCOMPARE(device.adcGainList.size(), 6);

    // There is no variable 100, and the lookup then returns the variable with code 0. A caller
    // that needs the exact variable has to compare the code.
    QCOMPARE(int(device.variableByCode(100).code), 0);
    // Codes and positions differ: the variables 0, 1 and 2 come first, followed by 244 to 248,
    // which puts 248 at index 7.
    QCOMPARE(&device.variableByCode(248), &device.variables[7]);
    QCOMPARE(device.variableByCode(246).prUnits->key, QByteArray("246varData.prUnits"));
    QCOMPARE(*device.variableByCode(245).prValue->name(), QString("Ток"));
    // Unit and precision can be set on 246, while variable 0 has a unit that can only be read.
    QVERIFY(device.variableByCode(246).prUnits->isWritable());
    QVERIFY(device.variableByCode(246).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(244).prPresicion->isWritable());
    QVERIFY(!device.variableByCode(0).prUnits->isWritable());

    // Before any read every pressure unit shows Па.
    for (ParameterEnum *units : {device.variableByCode(0).prUnits, device.variableByCode(246).prUnits,
                                 device.measCommon.prUnitsPV, device.infoCommon.info_pv_limit_units,
                                 device.infoCommon.info_pv_range_units, device.pressureTrim.prInfoUnits}) {
        // Compared by address, so that the parameters are tied to the device's own list and not to
        // a copy.
        QCOMPARE(units->items(), &device.pressureUnitList);
        QCOMPARE(units->toString(), QString("Па"));
    }
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());
    QVERIFY(device.infoCommon.info_pv_transf_func->isWritable());

    QCOMPARE(s.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(s.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(*s.peak_tsens_up->unitText, QString("°C"));
    QCOMPARE(*device.info_out_saturation_hi->unitText, QString("мА"));
    QCOMPARE(s.conf_sealed_contact->toString(), QString("выкл"));
    QCOMPARE(s.info_materials_assembly->maxLength(), quint8(63));
    QCOMPARE(s.action_squawk_count->value(), 5);
    // The count is limited to 1 to 25 and starts at 5.
    QCOMPARE(s.action_squawk_count->minimum(), 1);
    QCOMPARE(s.action_squawk_count->maximum(), 25);
    QCOMPARE(*device.status_sequence_error->name(), QString("Ошибка последовательности "));
    QVERIFY(!device.status_deff_conf_lock->isWritable());
    QVERIFY(!device.diag_flash_crc->isWritable());
    QCOMPARE(device.mask_alarm_config_error->toString(), QString("выкл"));

    const OstraMemoryBlocks &b = device.blocks;
    // The key marks this coefficient as split between the two calibration blocks.
    QCOMPARE(*b.abc[2][1]->name(), QString("ABC21"));
    QCOMPARE(b.abc[2][1]->key, QByteArray("calib_b2_fABC21_split"));
    QCOMPARE(b.calib_par_bUnit->items(), &device.pressureUnitIndexList);
    QCOMPARE(b.calib_par_flHrkLock->items(), &device.reedSwitchList);
    QCOMPARE(b.abc[1][0]->value, 1.0f);
}

void TestDeviceOstraA2::valueLimits_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");
    // setValue() moves a value outside the limits to the nearest bound. The expected bound is
    // written as double(3.8f) because 3.8 has no exact float form, and the plain double 3.8 would
    // differ too much for QCOMPARE; 20 and 23 are exact and need no such step.
    QTest::newRow("low alarm above 3.8") << "info_out_alarm_value_lo" << 3.9 << double(3.8f);
    QTest::newRow("low alarm below 3.7") << "info_out_alarm_value_lo" << 3.6 << double(3.7f);
    QTest::newRow("high alarm below 20") << "info_out_alarm_value_hi" << 19.0 << 20.0;
    QTest::newRow("high alarm above 23") << "info_out_alarm_value_hi" << 24.0 << 23.0;
    // The lower bound of the cutoff is 0, so -1 is stored as 0.
    QTest::newRow("negative cutoff") << "conf_root_cutoff" << -1.0 << 0.0;
}

void TestDeviceOstraA2::valueLimits()
{
    QFETCH(QString, key);
    QFETCH(double, typed);
    QFETCH(double, stored);

    DeviceOstraA2 device;
    device.build();
    HParameter *parameter = byKey(device, key);
    QVERIFY(parameter);
    // byKey() returns the base type. The cast gives null for a parameter that is not a float, and
    // the check after it stops the test before the pointer is used.
    auto *number = dynamic_cast<ParameterFloat *>(parameter);
    QVERIFY(number);
    number->setValue(float(typed));
    QCOMPARE(double(number->value), stored);
}

void TestDeviceOstraA2::commandTable()
{
    DeviceOstraA2 device;
    device.build();
    // The order is part of the expectation, since findCommand() returns the first command with a
    // number. 9, 54, 125 and 126 occur more than once, and the later ones have to be reached by
    // position or through the block accessors.
    const QList<int> numbers{9,   9,   48,  43,  44,  47,  50,  54,  54,  54,  0,   3,   6,   7,   8,   12,  13,
                             14,  15,  16,  17,  18,  19,  20,  22,  38,  59,  34,  35,  40,  42,  45,  46,  128,
                             129, 130, 131, 132, 133, 134, 135, 136, 145, 146, 162, 163, 174, 175, 176, 177, 178,
                             179, 180, 184, 185, 186, 187, 188, 189, 190, 191, 123, 124, 125, 125, 125, 126, 126,
                             126, 80,  81,  82,  83};
    QList<int> registered;
    for (const HartCommand *command : device.commands)
        registered << command->number;
    QCOMPARE(registered, numbers);

    // The first command 9 reads the output variables, the first command 125 the PAR block.
    QCOMPARE(request(device.findCommand(9)), QByteArray::fromHex("F4F5F6F7F8"));
    QCOMPARE(request(device.commands[1]), QByteArray::fromHex("000102"));
    QCOMPARE(device.findCommand(125), device.blocks.parRead(device));
    // Index 68 is the third and last command 126, the write of the second calibration part.
    QCOMPARE(device.blocks.calib2Write(device), device.commands[68]);
    // An unregistered number gives null, not some default command.
    QVERIFY(!device.findCommand(49));
    // The trim must point to the registered command 80 itself, so both ways lead to the same
    // object.
    QCOMPARE(device.pressureTrim.command80, device.findCommand(80));
    for (quint16 number : {43, 136, 162, 163, 177, 178, 179, 185, 189, 123, 124})
        QCOMPARE(device.findCommand(number)->kind, int(HartCommand::Action));
    for (quint16 number : {44, 47, 129, 131, 133, 135, 146, 175, 186, 188, 191})
        QCOMPARE(device.findCommand(number)->kind, int(HartCommand::Write));
}

void TestDeviceOstraA2::requests_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<Setter>("set");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("secret");

    using Set = Setter;
    QTest::newRow("W44 PV unit") << 44 << Set([](DeviceOstraA2 &d) { d.variableByCode(246).prUnits->setValue(237); })
                                 << QByteArray::fromHex("ED") << false;
    // Type 3, alarm code 240 (F0), then 3.75 as 40700000 and 22.5 as 41B40000, high byte first.
    // Both currents lie within the limits checked in valueLimits(), so setValue() leaves them
    // unchanged.
    QTest::newRow("W129 output") << 129 << Set([](DeviceOstraA2 &d) {
        d.shared.iout_type->setValue(3);
        d.shared.loop_alarm_code->setValue(240);
        d.shared.info_out_alarm_value_lo->setValue(3.75f);
        d.shared.info_out_alarm_value_hi->setValue(22.5f);
    }) << QByteArray::fromHex("03F040700000" "41B40000") << false;
    QTest::newRow("W186 saturation") << 186 << Set([](DeviceOstraA2 &d) {
        d.info_out_saturation_lo->setValue(3.5f);
        // The negative current goes out as set, C0000000, so this parameter is not held to a lower
        // limit of zero.
        d.info_out_saturation_hi->setValue(-2.0f);
    }) << QByteArray::fromHex("40600000C0000000") << false;
    // 0x22 is 0x02 and 0x20 together, one bit for each of the two masks set; the masks left at
    // their default add nothing.
    QTest::newRow("W188 masks") << 188 << Set([](DeviceOstraA2 &d) {
        d.mask_alarm_sensor_fail->setValue(1);
        d.mask_alarm_config_error->setValue(1);
    }) << QByteArray::fromHex("22") << false;
    // Nothing is set, and the request is still the single byte 02.
    QTest::newRow("C189 squawk") << 189 << Set([](DeviceOstraA2 &) {}) << QByteArray::fromHex("02") << false;
    // The code is typed as decimal digits and has to be converted before sending: 1234 becomes
    // 0x1234, so that its digits appear unchanged in the bytes. Without the conversion 1234 would
    // go out as 04D2.
    QTest::newRow("C136 code 1234") << 136 << Set([](DeviceOstraA2 &d) {
        d.shared.action_password->setValue(1234);
        HartDeviceCommon::convertPasswordInput(d.shared.action_password);
    }) << QByteArray::fromHex("1234") << true;
    // The identifier takes three bytes, high byte first.
    QTest::newRow("C124 identifier") << 124 << Set([](DeviceOstraA2 &d) {
        d.shared.action_info_serial_number_write->setValue(0xABCDEF);
    }) << QByteArray::fromHex("ABCDEF") << false;
    // The new protection state comes first, then the two bytes of the code. The code is given here
    // in its converted form, so convertPasswordInput() is not called. One secret byte is enough to
    // mark the row as secret.
    QTest::newRow("C162 protection") << 162 << Set([](DeviceOstraA2 &d) {
        d.infoCommon.info_write_protect_write->setValue(1);
        d.shared.action_password->setValue(0x0042);
    }) << QByteArray::fromHex("010042") << true;
    // The hold type 2 is followed by 1.0 as 3F800000.
    QTest::newRow("W175 hold") << 175 << Set([](DeviceOstraA2 &d) {
        d.shared.loop_alarm_hold_type->setValue(2);
        d.shared.loop_alarm_hold_duration->setValue(1.0f);
    }) << QByteArray::fromHex("023F800000") << false;
}

void TestDeviceOstraA2::requests()
{
    QFETCH(int, command);
    QFETCH(Setter, set);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, secret);

    DeviceOstraA2 device;
    device.build();
    set(device);
    // Looked up by number, so a row can only reach the first command that has it.
    HartCommand *found = device.findCommand(quint16(command));
    QCOMPARE(request(found), bytes);
    // The flag tells whether at least one request byte is kept secret; which bytes these are is
    // not checked here.
    QCOMPARE(found->secretRequestBytes().count(true) > 0, secret);
}

void TestDeviceOstraA2::replies_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QStringList>("texts");

    // Seven floats, high byte first: -1, 100, 0, 10, -20, 50 and 60. The third and the sixth are
    // not among the compared keys.
    QTest::newRow("R176 peaks") << 176
                                << QByteArray::fromHex("BF800000" "42C80000" "00000000" "41200000" "C1A00000"
                                                       "42480000" "42700000")
                                << QStringList{"peak_p_lo_abs", "peak_p_hi_abs", "peak_p_hi", "peak_tsens_low",
                                               "peak_tdev_up"}
                                << QStringList{"-1", "100", "10", "-20", "60"};
    // 63 characters are the full length of the materials text, so a wrong length would shift the
    // temperatures that follow it.
    QByteArray material = QByteArray(63, 'M');
    // The type takes one byte and the sensor code two, 0002. After the text come -40 and 85 as
    // floats and four characters for the accuracy class, the last of them a space.
    QTest::newRow("R180 sensor") << 180
                                 << QByteArray::fromHex("010002") + material +
                                        QByteArray::fromHex("C2200000" "42AA0000") + QByteArray("0.1 ")
                                 << QStringList{"info_sensor_type", "info_sensor_code", "info_materials_assembly",
                                                "info_temperature_min", "info_temperature_max",
                                                "info_accuracy_class"}
                                 << QStringList{"Емкостный", "DD - Дифференциальное давление ", QString(material),
                                                "-40", "85", "0.1"};
    QTest::newRow("R50 variables") << 50 << QByteArray::fromHex("020100")
                                   << QStringList{"measure_pv_mode", "measure_sv_mode", "measure_tv_mode"}
                                   << QStringList{"Температура устройства", "Температура сенсора", "Давление"};
    // Type 3 and alarm code 241 (F1) are followed by 3.75, 22.5, 3.5 and 23. The keys compare the
    // last two, the saturation currents, so the order of the four floats matters.
    QTest::newRow("R128 output") << 128
                                 << QByteArray::fromHex("03F1" "40700000" "41B40000" "40600000" "41B80000")
                                 << QStringList{"iout_type", "loop_alarm_code", "info_out_saturation_lo",
                                                "info_out_saturation_hi"}
                                 << QStringList{"20...4 мА", "Двойной", "3.5", "23"};
    // Bits 0, 9, 19 and 49 (extended status), and 71 of the device-specific byte 8.
    QTest::newRow("R48 status") << 48 << QByteArray::fromHex("010208000000020080")
                                << QStringList{"status_sequence_error", "status_snr_adc_failure",
                                               "status_spec_p_range", "statusExpand.status_expand_var_alert",
                                               "status_deff_conf_lock", "status_snr_break"}
                                << QStringList{"вкл", "вкл", "вкл", "вкл", "вкл", "выкл"};
    // 0x1234 is 4660. In the mask 0x05 bits 0 and 2 are set, so the first and third mask flags are
    // on and the second is off. The last byte, 0A, gives 10.
    QTest::newRow("C185 diagnostics") << 185 << QByteArray::fromHex("0102031234" "05" "0708090A")
                                      << QStringList{"diag_flash_crc", "diag_mask_flash", "diag_mask_EEPROM",
                                                     "diag_mask_EEPROM_copy", "diag_diagnostic4"}
                                      << QStringList{"4660", "вкл", "выкл", "вкл", "10"};
}

void TestDeviceOstraA2::replies()
{
    QFETCH(int, command);
    QFETCH(QByteArray, reply);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, texts);

    DeviceOstraA2 device;
    device.build();
    QVERIFY(load(device, device.findCommand(quint16(command)), reply));
    // keys and texts run in parallel, so a row must give as many texts as keys.
    for (int i = 0; i < keys.size(); ++i) {
        HParameter *parameter = byKey(device, keys[i]);
        // Names the missing key in the failure message and stops before the null pointer is used.
        QVERIFY2(parameter, qPrintable(keys[i]));
        // Both sides are trimmed because some texts carry a trailing space, such as the accuracy
        // class and the name of sensor code 2.
        QCOMPARE(parameter->toString().trimmed(), texts[i].trimmed());
        QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
    }
}

void TestDeviceOstraA2::peakUnitFollowsPressureVariable_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("text");
    QTest::newRow("МПа") << 237 << "МПа";
    QTest::newRow("бар") << 7 << "бар";
    // A code that is no pressure unit: the first unit of the list.
    QTest::newRow("not a pressure unit") << 6 << "Па";
}

// The pressure peaks and the shift carry the unit of device variable 0, read with command 9.
void TestDeviceOstraA2::peakUnitFollowsPressureVariable()
{
    QFETCH(int, unit);
    QFETCH(QString, text);

    DeviceOstraA2 device;
    device.build();
    // One leading byte, then three records of eight bytes: variable code, a zero, unit, the float
    // 1.0 and a last byte C0. Only the record of variable 0 gets the unit under test; the other
    // two get 32, so a unit taken from the wrong record would show.
    QByteArray reply = QByteArray::fromHex("00");
    for (int code = 0; code < 3; ++code)
        reply += QByteArray(1, char(code)) + QByteArray(1, '\0') + QByteArray(1, char(code == 0 ? unit : 32)) +
                 QByteArray::fromHex("3F800000C0");
    // findCommand(9) would return the first command 9, which asks for variables 244 to 248. The
    // one that reads variable 0 is at index 1.
    QVERIFY(load(device, device.commands[1], reply));
    const OstraPressureCommon &s = device.shared;
    for (ParameterFloat *parameter : {s.peak_p_lo_abs, s.peak_p_hi_abs, s.peak_p_lo, s.peak_p_hi, s.conf_pressure_shift})
        QCOMPARE(*parameter->unitText, text);
    // Temperature peaks must keep their own unit whatever the pressure unit is.
    QCOMPARE(*s.peak_tdev_up->unitText, QString("°C"));
}

void TestDeviceOstraA2::procedures()
{
    DeviceOstraA2 device;
    device.build();
    QStringList names;
    for (const HartAction *action : device.actions)
        names << action->name;
    // The leading common procedures are skipped, so this list has to change only with the model's
    // own procedures and their order.
    QCOMPARE(names.mid(HartDeviceCommon::CommonActionCount),
             (QStringList{"Установка нуля", "Сбросить пользовательские пиковые значения",
                          "Восстановить заводскую конфигурацию", "Запись серийного номера",
                          "Сохранить заводскую конфигурацию", "Задать полярность датчика дифференциального давления",
                          "Визуальный поиск", "Подстройка переменной «Давление»", "Запись сервисных параметров",
                          "Запись калибровочных коэффициентов"}));
    QCOMPARE(device.serialNumberAction, device.shared.actionSerialNumber);
    // The serial number is written through a parameter of its own here, the one command 124 sends,
    // and not through the number kept in the PAR block.
    QCOMPARE(device.serialNumberParameter, device.shared.action_info_serial_number_write);
    QCOMPARE(int(device.pressureTrim.code), 0);
    QCOMPARE(device.pressureTrim.prTrimPointUnits->items(), &device.pressureUnitList);
}

void TestDeviceOstraA2::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceOstraA2::menus()
{
    QFETCH(bool, extended);
    // build() decides by this mode what the service menu contains, so it is set before and can be
    // reset right after. Resetting it ahead of the comparisons keeps a failed one from leaving
    // extended mode on for the next test.
    Settings::instance()->extendedMode = extended;
    DeviceOstraA2 device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения",
                                 "Переменные"}));
    const QString info = "infoCommon.";

    // The submenu stands last because menuLines() lists children after all items of the parent.
    // Two procedures and the range keys thus appear inside it with two leading spaces.
    const QStringList configuration =
        QStringList{"#Общие параметры", "infoCommon.info_write_protect", "measure_pv_mode",
                    "infoCommon.info_pv_damping", "246varData.prUnits", "infoCommon.info_pv_range_val_hi",
                    "infoCommon.info_pv_range_val_lo", "#Сенсор", "infoCommon.conf_pv_serial_num",
                    "conf_pressure_shift", "conf_sealed_contact"} +
        prefixed(info, {"info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
        QStringList{"info_sensor_type", "info_sensor_code", "info_materials_assembly", "info_temperature_min",
                    "info_temperature_max", "info_accuracy_class", "#Маска ошибок"} +
        prefixed("mask_alarm_", {"hardware_fail", "sensor_fail", "out_of_spec", "power_low", "check_procedure",
                                 "config_error"}) +
        QStringList{">Токовый выход"} +
        prefixed("  ", QStringList{"#Аналоговый выход", "conf_profile"} +
                           prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units",
                                           "info_pv_transf_func"}) +
                           QStringList{"iout_type", "loop_alarm_code", "info_out_alarm_value_lo",
                                       "info_out_alarm_value_hi", "info_out_saturation_lo", "info_out_saturation_hi",
                                       "loop_alarm_hold_type", "loop_alarm_hold_duration", "#Передаточная функция",
                                       "infoCommon.info_pv_transf_func", "conf_root_linearization",
                                       "conf_root_cutoff", "conf_root_hysteresis", "!Подстройка тока",
                                       "!Восстановить заводскую конфигурацию", "#Фиксированный ток",
                                       "!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                                       "dataCommonActions.prFixedCurrentValue"});
    QCOMPARE(menuLines(device.menus[0]), configuration);

    QStringList service = QStringList{"#Сервисные функции"} + prefixed(info, {"info_write_protect", "info_hart_version"}) +
                          QStringList{"!Перезагрузить устройство", "!Восстановить заводскую конфигурацию",
                                      "!Подстройка переменной «Давление»",
                                      "!Задать полярность датчика дифференциального давления", "!Визуальный поиск"};
    // These five lines come last and only in extended mode. Unlike the procedures list, this menu
    // does not offer the writes of service parameters and calibration coefficients.
    if (extended)
        service << "#Калибровка"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "!Запись серийного номера";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information =
        QStringList{"#Устройство"} +
        prefixed(info, {"info_device_type", "info_manufacture_id", "info_device_type_text", "info_manufacture_id_text",
                        "info_device_max_var", "info_prb_request", "info_prb_response", "device_address",
                        "conf_out_current_mode"}) +
        QStringList{"#Сенсор"} +
        prefixed(info, {"info_pv_serial_num", "info_pv_class", "info_pv_limit_utl", "info_pv_limit_ltl",
                        "info_pv_min_spawn", "info_pv_limit_units"}) +
        QStringList{"#Версия"} +
        prefixed(info, {"info_serial_number", "info_device_version", "info_soft_version", "info_hard_version",
                        "info_hart_version"}) +
        QStringList{"#Идентификация"} +
        prefixed(info, {"info_tag", "info_long_tag", "info_asm_number", "info_date", "info_descriptor",
                        "info_message"}) +
        QStringList{"#Токовый выход"} +
        prefixed(info, {"info_out_profile", "info_phys_signal", "info_out_current_mode", "info_pv_transf_func",
                        "info_pv_alarm_code"}) +
        QStringList{"#Дисплей", "conf_display_state", "display_precision", "display_type"};
    QCOMPARE(menuLines(device.menus[2]), information);

    const QStringList statuses = menuLines(device.menus[3]);
    // Four groups of 9, 9, 9 and 6 lines with their captions, then 3 lines of statistics: 36 in
    // all. The groups therefore start at 0, 9, 18 and 27, the offsets used below; from the first
    // three groups only a few lines are compared.
    QCOMPARE(statuses.size(), 9 + 9 + 9 + 6 + 3);
    QCOMPARE(statuses.mid(9, 2), (QStringList{"#Стандартные статусы", "status_deff_simulation"}));
    QCOMPARE(statuses.mid(18, 2), (QStringList{"#Специфичные статусы", "status_i_output_not_stable"}));
    QCOMPARE(statuses.mid(27),
             (QStringList{"#Расширенный статус", "statusExpand.status_expand_var_alert", "status_sequence_error",
                          "status_restore_RAM", "status_factory_par_error", "status_config_error", "#Статистика",
                          "infoCommon.info_config_change", "!Сброс флага изменения настроек"}));

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Пиковые значения", "peak_p_lo_abs", "peak_p_hi_abs", "peak_p_lo", "peak_p_hi",
                          "peak_tsens_low", "peak_tsens_up", "peak_tdev_up",
                          "!Сбросить пользовательские пиковые значения"}));

    const QStringList variables = menuLines(device.menus[5]);
    // The ten lines before the first submenu; the submenus after them are checked by sample.
    QCOMPARE(variables.mid(0, 10),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "measCommon.prValueTV", "measCommon.prValueQV", "!Установка нуля", "246varData.prPresicion",
                          "247varData.prPresicion", "248varData.prPresicion"}));
    QCOMPARE(variables[10], QString(">Основные"));
    QVERIFY(variables.contains("  245varData.prValue"));
    // indexOf() gives -1 for a missing entry, which the next check catches before the value is
    // used as an offset.
    const int more = variables.indexOf(">Дополнительные");
    QVERIFY(more > 0);
    // Twelve lines for each of the variables 0, 1 and 2, a caption and eleven parameters. The
    // third block thus starts at more + 1 + 24, the offset 25 used below.
    QCOMPARE(variables.size() - more - 1, 3 * 12);
    QCOMPARE(variables.mid(more + 1, 3), (QStringList{"  #Давление", "  0varData.prValue", "  0varData.prUnits"}));
    QCOMPARE(variables.mid(more + 25, 2), (QStringList{"  #Температура устройства", "  2varData.prValue"}));
    QCOMPARE(variables.last(), QString("  2varData.prPeriod"));
}

void TestDeviceOstraA2::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind"); // -1: the model has no text, the common lists decide
    QTest::addColumn<QString>("text");

    QTest::newRow("123/9") << 123 << 9 << 1 << "Write Error";
    QTest::newRow("123/33") << 123 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("136/33") << 136 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("136/9") << 136 << 9 << 1 << "Restore Failed";
    QTest::newRow("126/33 error") << 126 << 33 << 1 << "Delayed Response Initiated";
    QTest::newRow("124/7") << 124 << 7 << 1 << "In Write Protect Mode";
    QTest::newRow("129/15") << 129 << 15 << 1 << "High Level Alarm Current Too Low";
    // Code 15 of the same command has a text and 14 has none, so a command with some texts of its
    // own can still leave other codes to the common lists.
    QTest::newRow("129/14") << 129 << 14 << -1 << "";
    QTest::newRow("131/66") << 131 << 66 << 1 << "Linearization, Cutoff and Hysteresis Out of Range";
    // Kind 2 marks a warning and kind 1 an error, as the row names say.
    QTest::newRow("175/8 warning") << 175 << 8 << 2 << "Set to Nearest Possible Value";
    QTest::newRow("179/9") << 179 << 9 << 1
                           << "This Parameter Valid Only With Specially Manufactured Differential Pressure Device";
    QTest::newRow("186/13") << 186 << 13 << 1 << "Low and High Saturation Currents Out of Range";
    QTest::newRow("188/9") << 188 << 9 << 1 << "Wrong Alarm Mask";
    QTest::newRow("191/2") << 191 << 2 << 1 << "Invalid Selection";
    // Expects no entry, as the command has no text of its own for this code.
    QTest::newRow("176 none") << 176 << 6 << -1 << "";
}

void TestDeviceOstraA2::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);

    DeviceOstraA2 device;
    device.build();
    // The command is created from its number alone, because the texts depend on the number and not
    // on the registered command object.
    const QList<HartResponseCode> codes = device.deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    // For these rows the absence is the whole check. The return is needed because the code after
    // it dereferences the iterator.
    if (kind < 0) {
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
}

// Creates a QCoreApplication only, so the test runs without a display. The moc output has to be
// included after the class, which is declared in this source file.
QTEST_GUILESS_MAIN(TestDeviceOstraA2)
#include "tst_deviceostraa2.moc"
