// БРЕК-Б at the byte level: its values before any read, its command table, what its replies fill
// and its requests send, the carrying over of the range between millimetres and metres, its
// response texts and menus.
#include "Brek/devicebrekb.h"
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

// Exercises a DeviceBrekB without a line: replies built from bytes go into its commands, values
// set on its parameters come out as request bytes, and menus are compared as lists of lines. A
// test builds its own device first, since parameters, commands and menus are looked at after
// build(). Texts and settings are created once and shared, so the menu test resets the mode it
// switches. floatHex and rangeReply prepare the replies; the unit test also runs the rules for a
// user's change itself.
QByteArray floatHex(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray bytes(4, '\0');
    // Shifting by 24, 16, 8 and 0 puts the high byte first on any host: 2.5f is 0x40200000 and
    // becomes 40 20 00 00.
    for (int i = 0; i < 4; ++i)
        bytes[i] = char(bits >> (24 - 8 * i));
    return bytes;
}

// Command 15 with the range unit and the two range values, as the device reports them.
QByteArray rangeReply(int units, float upper, float lower)
{
    // The reply has 17 bytes: two zero bytes, the unit, the upper value, the lower value and six
    // zero bytes. The upper value comes before the lower one. For 45, 2.5 and 0.5 it starts with
    // 00 00 2D 40 20 00 00 3F 00 00 00.
    return QByteArray::fromHex("0000") + QByteArray(1, char(units)) + floatHex(upper) + floatHex(lower) +
           QByteArray(6, '\0');
}

} // namespace

// The tables in the _data slots and the slots that use them belong together: QFETCH finds a column
// by its name and type, so both have to be changed in step.
class TestDeviceBrekB : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void valuesBeforeTheFirstRead();
    void commandTable();
    void repliesFillTheValues();
    void levelUnitFollowsTheLevelVariable_data();
    void levelUnitFollowsTheLevelVariable();
    void rangeCarriedOverToTheNewUnit_data();
    void rangeCarriedOverToTheNewUnit();
    void responseTexts_data();
    void responseTexts();
    void menus_data();
    void menus();
};

void TestDeviceBrekB::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

// Shows the device as it stands after build() with no reply loaded. The names of model and maker
// are compared earlier, because they are there as soon as the object is constructed.
void TestDeviceBrekB::valuesBeforeTheFirstRead()
{
    DeviceBrekB device;
    QCOMPARE(device.modelName, QString("БРЕК-Б"));
    QCOMPARE(device.makerName, QString("КАВТОН"));
    device.build();
    QCOMPARE(device.iout_type->toString(), QString("4...20 мА"));
    QCOMPARE(device.loop_alarm_code->toString(), QString("Низкий"));
    QCOMPARE(device.conf_sealed_contact->toString(), QString("выкл"));
    QCOMPARE(device.conf_button_zero->toString(), QString("выкл"));
    QCOMPARE(device.display_precision->toString(), QString("#X"));
    QCOMPARE(device.action_squawk_count->value(), 5);
    // A value above the maximum is cut to it: 30 becomes 25 here, and the alarm current 23.5 below
    // becomes 23.0.
    device.action_squawk_count->setValue(30);
    QCOMPARE(device.action_squawk_count->value(), 25);
    device.info_out_alarm_value_hi->setValue(23.5f);
    QCOMPARE(device.info_out_alarm_value_hi->value, 23.0f);
    QCOMPARE(device.info_out_alarm_value_lo->format, quint8(0));
    QCOMPARE(*device.conf_current_shift->unitText, QString("мА"));
    QCOMPARE(*device.loop_alarm_hold_duration->unitText, QString("с"));
    QCOMPARE(*device.peak_tdev_up->unitText, QString("°C"));
    QVERIFY(!device.infoCommon.conf_pv_serial_num->isWritable());

    // Five unit parameters from three different places have to agree on millimetres before a read,
    // so that values shown side by side do not start in different units.
    for (ParameterEnum *units : {device.infoCommon.info_pv_range_units, device.infoCommon.info_pv_limit_units,
                                 device.measCommon.prUnitsPV, device.findVariable(246).prUnits,
                                 device.findVariable(0).prUnits})
        QCOMPARE(units->toString(), QString("мм"));
    // The unit of variable 246 can be edited while that of variable 0 can't. An edit of the first
    // is what carries the range over to a new unit.
    QVERIFY(device.findVariable(246).prUnits->isWritable());
    QVERIFY(!device.findVariable(0).prUnits->isWritable());
    // The trim has to use the device's own list of level units. The addresses are compared, so a
    // separate list with the same entries would fail.
    QCOMPARE(device.levelTrim.prArchUnitsPoint->items(), &device.listUnitsLevel);

    // Code 248 has to end at the first entry of the list and code 1 at the second. The result is a
    // reference into the list, as the comparison of addresses shows.
    QCOMPARE(&device.findVariable(248), &device.variables[0]);
    QCOMPARE(&device.findVariable(1), &device.variables[1]);
    QCOMPARE(*device.findVariable(245).prPresicion->name(), QString("Формат «Ток»"));
    QCOMPARE(*device.findVariable(244).prPresicion->name(), QString("Формат"));
    QCOMPARE(*device.findVariable(244).prValue->name(), QString("Проценты от диапазона"));
    QCOMPARE(device.listDisplayType.at(1).text, QString("Проценты от диапазона"));
    QCOMPARE(*device.peak_p_lo->name(), QString("P пользовательский минимум"));
    QCOMPARE(*device.status_spec_p_limit->name(), QString("Уровень вышло за пределы"));
}

// Compares the table in slices: eight rows at the front, 24 at the end, and the number of rows
// between them. Since positions matter here, a command inserted among the first eight also moves
// the indexes used below for the two rows of command 54.
void TestDeviceBrekB::commandTable()
{
    DeviceBrekB device;
    device.build();
    QList<int> numbers;
    QString kinds;
    for (const HartCommand *command : device.commands) {
        numbers << command->number;
        kinds += QString("RWC").at(command->kind);
    }
    // The device's own first rows go ahead of the common table, the rest after it.
    QCOMPARE(numbers.mid(0, 8), (QList<int>{9, 48, 43, 44, 50, 54, 54, 72}));
    QCOMPARE(kinds.mid(0, 8), QString("RRCWRRRC"));
    const QList<int> tail{128, 129, 132, 133, 134, 135, 136, 145, 146, 147, 148, 162, 163, 174, 175, 176, 177, 180,
                          123, 124, 80, 81, 82, 83};
    QCOMPARE(numbers.mid(numbers.size() - tail.size()), tail);
    // The slice takes the kinds of the last 24 rows and keeps the first 20, which run from 128 to
    // 124. Rows 80 to 83 are compared by number alone.
    QCOMPARE(kinds.right(tail.size()).left(20), QString("RWRWRWCRWRWCCRWRCRCC"));
    // Eight rows in front, 23 common ones and 24 behind make 55.
    QCOMPARE(numbers.size(), 8 + 23 + tail.size());
    QVERIFY(!numbers.contains(49));
    for (quint16 optional : {174, 175, 176, 177, 180})
        QVERIFY2(device.findCommand(optional)->optional, qPrintable(QString::number(optional)));

    QCOMPARE(requestBytes(device.findCommand(72)), QByteArray::fromHex("02"));
    // Six variable codes, one byte apiece: 244, 245, 246, 247, 0 and 1. The reply to command 9 in
    // a later test fills its slots in the same order.
    QCOMPARE(requestBytes(device.findCommand(9)), QByteArray::fromHex("F4F5F6F70001"));
    // Command 54 is in the table twice, once for variable 0 and once for variable 1. The number
    // can't tell the two rows apart, so they are reached by position, 5 and 6.
    QCOMPARE(requestBytes(device.commands[5]), QByteArray::fromHex("00"));
    QCOMPARE(requestBytes(device.commands[6]), QByteArray::fromHex("01"));

    // The protection value goes out as one byte ahead of the two-byte password, which gives 01 12
    // 34. Command 177 sends the same password parameter alone, so the value set once serves both
    // requests.
    device.infoCommon.info_write_protect_write->setValue(1);
    device.action_password->setValue(0x1234);
    QCOMPARE(requestBytes(device.findCommand(162)), QByteArray::fromHex("011234"));
    QCOMPARE(requestBytes(device.findCommand(177)), QByteArray::fromHex("1234"));
    // Two different values are used so that a swap of the old and new password in the request
    // would be seen; the old one goes first.
    device.action_password_old->setValue(0x1111);
    device.action_password_new->setValue(0x2222);
    QCOMPARE(requestBytes(device.findCommand(163)), QByteArray::fromHex("11112222"));
    // A set is compared, so the order does not matter, but a password parameter added to the
    // device has to be listed here as well.
    QCOMPARE(device.secretParameters(), (QSet<const HParameter *>{device.action_password, device.action_password_old,
                                                                  device.action_password_new}));
}

void TestDeviceBrekB::repliesFillTheValues()
{
    DeviceBrekB device;
    device.build();
    // A 72-byte passport: type, 63 bytes of material, the two temperatures.
    // 63 characters of material, the whole field.
    const QByteArray material("PTFE probe, AISI 316 rod, FKM sealing ring, 12X18H10T flange 50");
    const QByteArray passport = QByteArray::fromHex("01") + material + floatHex(-40.0f) + floatHex(125.0f);
    // The length is checked before the reply is loaded: 1 + 63 + 4 + 4 = 72. A text one letter
    // short would otherwise shift both temperatures and make the failure hard to place.
    QCOMPARE(passport.size(), 72);
    QVERIFY(loadReply(device, device.findCommand(180), passport));
    QCOMPARE(device.info_sensor_type->toString(), QString("Емкостный"));
    QCOMPARE(device.info_materials_assembly->value(), QString::fromLatin1(material));
    QCOMPARE(device.info_temperature_min->value, -40.0f);
    QCOMPARE(device.info_temperature_max->value, 125.0f);

    // Five floats, 20 bytes in all. The second and the fifth are compared; as the five values
    // differ, a field read from the wrong position gives a wrong number.
    QVERIFY(loadReply(device, device.findCommand(176), floatHex(10.0f) + floatHex(2450.0f) + floatHex(800.0f) +
                                                           floatHex(1900.0f) + floatHex(48.5f)));
    QCOMPARE(device.peak_p_hi_abs->value, 2450.0f);
    QCOMPARE(device.peak_tdev_up->value, 48.5f);

    // The first byte selects the PV and the second the SV. 1 stands for the device temperature and
    // 0 for the level, the same numbers these two have as variables.
    QVERIFY(loadReply(device, device.findCommand(50), QByteArray::fromHex("0100")));
    QCOMPARE(device.measure_pv_mode->toString(), QString("Температура устройства"));
    QCOMPARE(device.measure_sv_mode->toString(), QString("Уровень"));

    QVERIFY(loadReply(device, device.findCommand(174), QByteArray::fromHex("03") + floatHex(2.5f)));
    QCOMPARE(device.loop_alarm_hold_type->toString(), QString("Удержание, затем двойной"));
    QCOMPARE(device.loop_alarm_hold_duration->value, 2.5f);

    // Byte 1: sensor break and device temperature; byte 6: variable alert; byte 8: locked.
    QVERIFY(loadReply(device, device.findCommand(48), QByteArray::fromHex("0084000000000200" "80")));
    // Counted from 0, byte 1 is 0x84 with bits 7 and 2 set, byte 6 is 0x02 and byte 8 is 0x80. The
    // four flags come from these four bits.
    for (const HParameter *set : std::initializer_list<const HParameter *>{
             device.status_snr_break, device.status_spec_t_device, device.statusExpand.status_expand_var_alert,
             device.status_deff_conf_lock})
        QCOMPARE(set->toString(), QString("вкл"));
    // Three flags whose bits are zero in this reply. They guard against a flag that reacts to a
    // bit belonging to another one.
    for (const HParameter *clear : std::initializer_list<const HParameter *>{
             device.status_i_output_not_stable, device.status_spec_t_sensor, device.status_deff_simulation})
        QCOMPARE(clear->toString(), QString("выкл"));
}

void TestDeviceBrekB::levelUnitFollowsTheLevelVariable_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("unit");
    QTest::newRow("metres") << 45 << "м";
    QTest::newRow("millimetres") << 49 << "мм";
    // A code that is not a level unit leaves the level values in millimetres.
    QTest::newRow("not a level unit") << 32 << "мм";
}

void TestDeviceBrekB::levelUnitFollowsTheLevelVariable()
{
    QFETCH(int, code);
    QFETCH(QString, unit);

    DeviceBrekB device;
    device.build();
    // Command 9 with six slots; the level (fifth) carries the unit.
    QByteArray reply = QByteArray::fromHex("00");
    // One status byte, six slots of eight bytes and four closing bytes make 53. A slot holds the
    // variable code, a zero byte, the unit, a float and a status byte.
    const int codes[] = {244, 245, 246, 247, 0, 1};
    // The other five slots carry unit 57, and variable 0 alone carries the code of the row. If the
    // rule took its unit from another slot, the row with metres would fail.
    for (int slot = 0; slot < 6; ++slot)
        reply += QByteArray(1, char(codes[slot])) + QByteArray(1, '\0') +
                 QByteArray(1, char(codes[slot] == 0 ? code : 57)) + floatHex(1.0f) + QByteArray::fromHex("C0");
    reply += QByteArray(4, '\0');
    QVERIFY(loadReply(device, device.findCommand(9), reply));
    // Four peak values and the level shift take over the unit text. The fifth peak value, a device
    // temperature, is left out because it keeps °C.
    for (const ParameterFloat *levelValued : {device.peak_p_lo_abs, device.peak_p_hi_abs, device.peak_p_lo,
                                              device.peak_p_hi, device.conf_pressure_shift})
        QCOMPARE(*levelValued->unitText, unit);
}

// The range starts as 2.5 and 0.5 in the unit of the row. From metres to millimetres it becomes
// 2500 and 500, from millimetres to metres 0.0025 and 0.0005. In the last three rows the numbers
// and the range unit stay as they were: the unit is the same, the range was not read, or its unit
// 12 is not a level unit.
void TestDeviceBrekB::rangeCarriedOverToTheNewUnit_data()
{
    QTest::addColumn<bool>("rangeRead");
    QTest::addColumn<int>("rangeUnit");
    QTest::addColumn<int>("newUnit");
    QTest::addColumn<float>("upper");
    QTest::addColumn<float>("lower");
    QTest::addColumn<int>("unitAfter");

    QTest::newRow("m to mm") << true << 45 << 49 << 2500.0f << 500.0f << 49;
    QTest::newRow("mm to m") << true << 49 << 45 << 0.0025f << 0.0005f << 45;
    QTest::newRow("same unit") << true << 45 << 45 << 2.5f << 0.5f << 45;
    QTest::newRow("range not read") << false << 45 << 49 << 2.5f << 0.5f << 45;
    QTest::newRow("range in another unit") << true << 12 << 49 << 2.5f << 0.5f << 12;
}

void TestDeviceBrekB::rangeCarriedOverToTheNewUnit()
{
    QFETCH(bool, rangeRead);
    QFETCH(int, rangeUnit);
    QFETCH(int, newUnit);
    QFETCH(float, upper);
    QFETCH(float, lower);
    QFETCH(int, unitAfter);

    DeviceBrekB device;
    device.build();
    DeviceParameterInfoCommon &info = device.infoCommon;
    // Loading a reply marks the range as read. The other branch puts in the same numbers with
    // setValue and no reply, so the two cases differ in where the values came from and not in the
    // values.
    if (rangeRead) {
        QVERIFY(loadReply(device, device.findCommand(15), rangeReply(rangeUnit, 2.5f, 0.5f)));
    } else {
        info.info_pv_range_units->setValue(qint16(rangeUnit));
        info.info_pv_range_val_hi->setValue(2.5f);
        info.info_pv_range_val_lo->setValue(0.5f);
    }
    ParameterEnum *pvUnits = device.findVariable(246).prUnits;
    // commit() makes the old unit the accepted value, so that setting the new one afterwards
    // counts as a change. Without it the old unit itself would still be an uncommitted edit.
    pvUnits->setValue(qint16(rangeUnit));
    pvUnits->commit();
    pvUnits->setValue(qint16(newUnit));
    // The rules for a user's change are called explicitly, after the new unit is in place. Called
    // earlier, they would find the old unit and have nothing to convert.
    device.runUserChangeRules(pvUnits);

    QCOMPARE(info.info_pv_range_val_hi->value, upper);
    QCOMPARE(info.info_pv_range_val_lo->value, lower);
    QCOMPARE(info.info_pv_range_units->value(), qint16(unitAfter));
    // True for the two rows that really convert. There the new PV unit must still count as changed
    // after the rules have run, so that it remains to be written to the device.
    if (unitAfter == newUnit && newUnit != rangeUnit)
        QVERIFY(pvUnits->isChanged());

    // Position 0 is millimetres and 1 is metres; an unknown code gives -1, which is how the range
    // in unit 12 can be told apart.
    QCOMPARE(DeviceBrekB::levelUnitIndex(49), 0);
    QCOMPARE(DeviceBrekB::levelUnitIndex(45), 1);
    QCOMPARE(DeviceBrekB::levelUnitIndex(12), -1);
    // The first argument is the unit the value is in, the second the one wanted: from metres to
    // millimetres the factor is 1000, the other way 0.001. Position 2 gives 1.0, which leaves a
    // value as it is.
    QCOMPARE(DeviceBrekB::levelUnitFactor(1, 0), 1000.0);
    QCOMPARE(DeviceBrekB::levelUnitFactor(0, 1), 0.001);
    QCOMPARE(DeviceBrekB::levelUnitFactor(2, 0), 1.0);
}

void TestDeviceBrekB::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");

    // Code 8 of command 175 has a text but is no failure: the device took the nearest value it
    // could, so checkResponseCode has to return false.
    QTest::newRow("175/8 warning") << 175 << 8 << false << "Команда 175 - ошибка 8 «Set to Nearest Possible Value»!";
    QTest::newRow("136/9") << 136 << 9 << true << "Команда 136 - ошибка 9 «Restore Failed»!";
    QTest::newRow("123/9") << 123 << 9 << true << "Команда 123 - ошибка 9 «Write Error»!";
    QTest::newRow("162/9") << 162 << 9 << true << "Команда 162 - ошибка 9 «Invalid Password»!";
    QTest::newRow("135/11") << 135 << 11 << true
                            << "Команда 135 - ошибка 11 «Invalid Sealed Contact Function and Fast Zero Set State»!";
    QTest::newRow("148/3") << 148 << 3 << true << "Команда 148 - ошибка 3 «Passed Parameter Too Large»!";
}

void TestDeviceBrekB::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(bool, failed);
    QFETCH(QString, text);

    DeviceBrekB device;
    device.build();
    // The response code is put in by hand, and checkResponseCode then has to run before
    // responseText is read, because that call fills it.
    device.responseCode = quint8(code);
    QCOMPARE(device.checkResponseCode(*device.findCommand(quint16(command))), failed);
    // The comparison starts at the opening quotation mark, so the part before it in a row, with
    // the command and the code, is not compared. For 136/9 the text looked for is «Restore
    // Failed»!.
    QCOMPARE(device.responseText.contains(text.mid(text.indexOf("«"))), true);

    // Codes 8 and 14 of command 129 and everything of 128 are the common lists' business.
    QList<int> codes129;
    // The codes are gathered in list order and compared as a list, so moving an entry fails the
    // test as well as adding or dropping one.
    for (const HartResponseCode &entry : device.deviceResponseCodes(*device.findCommand(129)))
        codes129 << entry.code;
    QCOMPARE(codes129, (QList<int>{5, 6, 7, 9, 10, 11, 12, 13, 15, 28, 29}));
    QVERIFY(device.deviceResponseCodes(*device.findCommand(128)).isEmpty());
}

void TestDeviceBrekB::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::newRow("normal") << false;
    QTest::newRow("extended") << true;
}

void TestDeviceBrekB::menus()
{
    QFETCH(bool, extended);
    // build() reads the mode while it puts the menus together, so it is set before that. Resetting
    // it straight after build() keeps a failed comparison further down, which leaves the function,
    // from passing extended mode on to later code.
    Settings::instance()->extendedMode = extended;
    DeviceBrekB device;
    device.build();
    Settings::instance()->extendedMode = false;

    QStringList names;
    for (const HartMenu *menu : device.menus)
        names << menu->name;
    QCOMPARE(names, (QStringList{"Конфигурация", "Сервисные функции", "Информация", "Статусы", "Пиковые значения",
                                 "Переменные"}));
    const QString info = "infoCommon.";

    // The range values are listed here and again in the submenu for the current output. Both
    // places use the same keys, so they show the same parameters.
    QCOMPARE(menuLines(device.menus[0]),
             (QStringList{"#Общие параметры", info + "info_write_protect", "measure_pv_mode", info + "info_pv_damping",
                         "246varData.prUnits", info + "info_pv_range_val_hi", info + "info_pv_range_val_lo",
                         "#Сенсор", info + "conf_pv_serial_num", "conf_pressure_shift", "conf_sealed_contact",
                         "conf_button_zero"} +
                 prefixed(info, {"info_pv_limit_utl", "info_pv_limit_ltl", "info_pv_min_spawn"}) +
                 QStringList{"info_sensor_type", "info_materials_assembly", "info_temperature_min",
                             "info_temperature_max", ">Токовый выход"}));
    QCOMPARE(menuLines(submenu(device.menus[0], "Токовый выход")),
             (QStringList{"#Токовый выход"} +
                 prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units"}) +
                 QStringList{"iout_type", "loop_alarm_code", "info_out_alarm_value_lo", "info_out_alarm_value_hi",
                             "loop_alarm_hold_type", "loop_alarm_hold_duration", "conf_current_shift",
                             "!Подстройка тока", "!Восстановить заводскую конфигурацию", "#Фиксированный ток",
                             "!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                             "dataCommonActions.prFixedCurrentValue"}));

    QStringList service{"#Сервисные функции",
                        info + "info_write_protect",
                        info + "info_hart_version",
                        "!Перезагрузить устройство",
                        "!Восстановить заводскую конфигурацию",
                        "!Подстройка переменной «Уровень»",
                        "!Визуальный поиск",
                        "!Установка защиты от записи",
                        "!Смена пароля"};
    // Extended mode appends a heading and three procedures. The nine lines before them do not
    // depend on the mode.
    if (extended)
        service << "#Калибровка"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "!Запись серийного номера";
    QCOMPARE(menuLines(device.menus[1]), service);

    const QStringList information = menuLines(device.menus[2]);
    // This menu is compared in parts, each found by its heading: the heading and five lines here,
    // the heading and six lines for the sensor, and the last three lines for the display. Lines
    // outside these parts can change without failing the test.
    QCOMPARE(information.mid(information.indexOf("#Версия"), 6),
             (QStringList{"#Версия"} + prefixed(info, {"info_serial_number", "info_device_version", "info_soft_version",
                                                      "info_hard_version", "info_hart_version"})));
    QCOMPARE(information.mid(information.indexOf("#Сенсор"), 7),
             (QStringList{"#Сенсор"} + prefixed(info, {"info_pv_serial_num", "info_pv_class", "info_pv_limit_utl",
                                                      "info_pv_limit_ltl", "info_pv_min_spawn",
                                                      "info_pv_limit_units"})));
    QCOMPARE(information.mid(information.size() - 3), (QStringList{"#Дисплей", "display_precision", "display_type"}));

    const QStringList statuses = menuLines(device.menus[3]);
    QCOMPARE(statuses.mid(9),
             (QStringList{"#Стандартные статусы", "status_deff_simulation", "status_deff_nval_mem_err",
                          "status_deff_val_mem_err", "status_deff_wd_reset", "status_deff_voltage_rng",
                          "status_deff_cond_rng", "status_deff_elect_fail", "status_deff_conf_lock",
                          "#Специфичные статусы", "status_i_output_not_stable", "status_snr_adc_failure",
                          "status_snr_break", "status_snr_not_ready", "status_spec_p_range", "status_spec_p_limit",
                          "status_spec_t_device", "#Расширенный статус", "statusExpand.status_expand_var_alert",
                          "#Статистика", info + "info_config_change", "!Сброс флага изменения настроек"}));
    // The flag for the sensor temperature exists and is read from command 48, but it must not
    // appear in the menu.
    QVERIFY(!statuses.contains("status_spec_t_sensor"));

    QCOMPARE(menuLines(device.menus[4]),
             (QStringList{"#Пиковые значения", "peak_p_lo_abs", "peak_p_hi_abs", "peak_p_lo", "peak_p_hi",
                          "peak_tdev_up", "!Сбросить пользовательские пиковые значения"}));

    const HartMenu *variables = device.menus[5];
    QCOMPARE(menuLines(variables),
             (QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV", "measCommon.prValueSV",
                          "!Установка нуля", "246varData.prPresicion", "247varData.prPresicion", ">Основные",
                          ">Дополнительные"}));
    // A variable's keys start with its code, so prefixed turns 246 and varData.prValue into
    // 246varData.prValue. The output section also shows variables 245 and 244, by value alone.
    QCOMPARE(menuLines(submenu(variables, "Основные")),
             (QStringList{"#PV", "measure_pv_mode", info + "info_pv_damping"} +
                 prefixed("246", {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs"}) +
                 QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue"} +
                 prefixed(info, {"info_pv_range_val_hi", "info_pv_range_val_lo", "info_pv_range_units",
                                 "info_pv_transf_func"}) +
                 QStringList{"#SV", "measure_sv_mode"} +
                 prefixed("247", {"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs"})));
    // Eleven keys that both variables of the submenu share. They are listed once and prefixed with
    // 0 for the level and 1 for the device temperature.
    const QStringList record{"varData.prValue", "varData.prUnits", "varData.prPdq", "varData.prLs",
                             "varData.prClass", "varData.prDamping", "varData.prLtl", "varData.prUtl",
                             "varData.prMinSpan", "varData.prFamily", "varData.prPeriod"};
    QCOMPARE(menuLines(submenu(variables, "Дополнительные")),
             (QStringList{"#Уровень"} + prefixed("0", record) + QStringList{"#Температура устройства"} +
                 prefixed("1", record)));

    QStringList procedures;
    // The first six actions are skipped; the nine after them are compared by name and order. Both
    // rows expect the same list, so extended mode changes the menus and not the registered
    // procedures.
    for (const HartAction *action : device.actions.mid(6))
        procedures << action->name;
    QCOMPARE(procedures, (QStringList{"Установка нуля", "Сбросить пользовательские пиковые значения",
                                      "Восстановить заводскую конфигурацию", "Запись серийного номера",
                                      "Сохранить заводскую конфигурацию", "Визуальный поиск",
                                      "Подстройка переменной «Уровень»", "Установка защиты от записи",
                                      "Смена пароля"}));
    // The base class field has to point at this device's own action for the serial number.
    QCOMPARE(device.serialNumberAction, device.actionSerialNumber);
}

// Runs on a QCoreApplication, without a display; widgets can't be used in this test.
QTEST_GUILESS_MAIN(TestDeviceBrekB)
#include "tst_devicebrekb.moc"
