/*
 * Checks what the user sees of the three dual-input models: the list of procedures and the menu
 * tree. A device is built for each data row, a menu is located by its path of names, and
 * menuLines() flattens it into strings that are compared with expected lists. In those lists "#"
 * starts a group caption, ">" a submenu and "!" a procedure, while other lines are parameter keys.
 * Many checks use fixed positions, so adding a line to a menu moves the numbers that follow it.
 * The extended mode in the shared Settings object affects what build() creates, so make() sets it
 * for the build and then clears it.
 */
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "Trel/devicetrelc.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartmenu.h"
#include "parameterenum.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>
#include <memory>

namespace {

// Returns a built device owned by the caller. Names other than TrelC and GaldV give DeviceFennB.
// Settings::instance() must exist by then, which initTestCase() takes care of.
std::unique_ptr<HartDeviceCommon> make(const QString &model, bool extended = false)
{
    // The flag has to be in place before build(), since that is when the menus are put together;
    // setting it on a finished device would come too late for these tests.
    Settings::instance()->extendedMode = extended;
    std::unique_ptr<HartDeviceCommon> device;
    if (model == QLatin1String("TrelC"))
        device.reset(new DeviceTrelC);
    else if (model == QLatin1String("GaldV"))
        device.reset(new DeviceGaldV);
    else
        device.reset(new DeviceFennB);
    device->build();
    // The settings object is shared by the whole program, so the flag is cleared again. Otherwise
    // a device built later by other code would inherit the extended mode of this row.
    Settings::instance()->extendedMode = false;
    return device;
}

// Walks down the tree one name per level. It returns null when a name is not found and also for an
// empty path. The result points into the menus of the device, so the device must outlive it.
const HartMenu *find(const HartDevice &device, const QStringList &path)
{
    const QList<HartMenu *> *level = &device.menus;
    const HartMenu *found = nullptr;
    for (const QString &name : path) {
        // Cleared on each level so that a failed search cannot return the parent menu found one
        // step earlier. If two menus of a level share a name, the later one wins, because the loop
        // runs to its end.
        found = nullptr;
        for (const HartMenu *menu : *level) {
            if (menu->name == name)
                found = menu;
        }
        if (!found)
            return nullptr;
        level = &found->children;
    }
    return found;
}

// Keeps the order of the action list, so a position in the result is also the index of the action
// in the device.
QStringList names(const HartDevice &device)
{
    QStringList out;
    for (const HartAction *action : device.actions)
        out << action->name;
    return out;
}

} // namespace

class TestDualInputMenus : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the data slots and tests. Both objects are needed by make(): Settings for
    // the mode flag, the common texts for building the device.
    void initTestCase();

    // Each _data slot below supplies the rows for the test that carries its name without the
    // suffix.
    void procedures_data();
    void procedures();
    void tree_data();
    void tree();
    void service_data();
    void service();
    void variables_data();
    void variables();
    void statuses_data();
    void statuses();
};

void TestDualInputMenus::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

void TestDualInputMenus::procedures_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("own");
    // Index, in the full action list, of the model's own procedure for the fixed current. Six
    // common procedures come first, so it is 6 plus the position in the list of own procedures.
    QTest::addColumn<int>("guarded");
    // The fixed-current entry is the tenth own procedure, at position 9, so its index is 6 + 9 =
    // 15.
    QTest::newRow("ТРЕЛ В-H") << "TrelC"
                              << QStringList{"Запись серийного номера", "Сохранить заводскую конфигурацию",
                                             "Установка защиты от записи", "Установка сервисной блокировки",
                                             "Смена сервисного пароля", "Смена пароля",
                                             "Восстановить заводскую конфигурацию",
                                             "Подстроить компенсатор холодного спая",
                                             "Запись калибровочных коэффициентов", "Меню режима фиксированного тока"}
                              << 15;
    // Without the cold junction adjustment there are nine own procedures, and the last one gets
    // the index 6 + 8 = 14.
    QTest::newRow("ГАЛД В") << "GaldV"
                            << QStringList{"Запись серийного номера", "Сохранить заводскую конфигурацию",
                                           "Установка защиты от записи", "Установка сервисной блокировки",
                                           "Смена сервисного пароля", "Смена пароля",
                                           "Восстановить заводскую конфигурацию",
                                           "Запись калибровочных коэффициентов", "Меню режима фиксированного тока"}
                            << 14;
    // The fixed-current entry is not the last one here. It stands at position 5, hence 6 + 5 = 11,
    // with the relay test and the calibrations after it. The two service lock procedures of the
    // other models do not appear.
    QTest::newRow("ФЕНН Б") << "FennB"
                            << QStringList{"Запись серийного номера", "Сохранить заводскую конфигурацию",
                                           "Установка защиты от записи", "Смена пароля",
                                           "Восстановить заводскую конфигурацию", "Меню режима фиксированного тока",
                                           "Проверка реле", "Подстроить компенсатор холодного спая",
                                           "Запись калибровочных коэффициентов",
                                           "Градуировка аналогового выхода 4...20 мА", "Градуировка R 0...400 Ом",
                                           "Градуировка R 0...4000 Ом", "Градуировка U 0...100 мВ",
                                           "Градуировка U 0...1000 мВ"}
                            << 11;
}

void TestDualInputMenus::procedures()
{
    QFETCH(QString, model);
    QFETCH(QStringList, own);
    QFETCH(int, guarded);
    auto device = make(model);
    const QStringList all = names(*device);
    // The first six entries are common to the models. Everything after them is compared as a
    // whole, so both an extra procedure and a changed order fail.
    QCOMPARE(all.mid(6), own);
    // Two procedures have the same name: the common one at index 2 and the model's own at the
    // guarded index. A search by name cannot tell them apart, so the checks here use the index.
    QCOMPARE(all.at(2), QStringLiteral("Меню режима фиксированного тока"));
    QCOMPARE(all.at(guarded), QStringLiteral("Меню режима фиксированного тока"));
    // The batch write of serial numbers finds its procedure and number.
    QCOMPARE(device->serialNumberAction, device->actions.at(6));
    QCOMPARE(device->serialNumberParameter->key, QByteArray("action_info_serial_number_write"));

    // The fixed-current group shows the model's own procedure, not the common one.
    const HartMenu *output = find(*device, {"Конфигурация", "Токовый выход"});
    QVERIFY(output);
    for (const HartMenuItem &item : output->items) {
        // Both candidates have the same caption, so the index is what shows which of them the menu
        // item refers to. That the item is present in this menu is checked in tree().
        if (item.kind == HartMenuItem::Action && item.action()->name == all.at(2))
            QCOMPARE(item.action()->index, guarded);
    }
}

void TestDualInputMenus::tree_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("configuration");
    // The list is the complete content of the menu in display order. Keys that start with
    // "infoCommon." belong to the part shared by the models; the others are keys of the dual-input
    // set.
    QTest::newRow("ТРЕЛ В-H") << "TrelC"
                              << QStringList{"#Сенсор",
                                             "infoCommon.conf_pv_serial_num",
                                             "conf_probe_type",
                                             "conf_sensor_connection",
                                             "conf_tem_standart",
                                             "conf_probe_connection",
                                             "conf_comp_type",
                                             "conf_comp_value",
                                             "conf_reff_r0",
                                             "infoCommon.info_pv_limit_utl",
                                             "infoCommon.info_pv_limit_ltl",
                                             "infoCommon.info_pv_min_spawn",
                                             "#Кабель",
                                             "conf_wire_r1",
                                             "conf_wire_r2",
                                             "conf_wire_cjc",
                                             "#КВД",
                                             "conf_cvd_r0",
                                             "conf_cvd_a",
                                             "conf_cvd_b",
                                             "conf_cvd_c",
                                             "#Профиль",
                                             "conf_safety_profile",
                                             "conf_input_diagnostic",
                                             "conf_corr_diagnostic",
                                             "conf_line_diagnostic",
                                             "conf_adc_rate",
                                             ">Токовый выход",
                                             ">Сервисные функции",
                                             ">Подстройка"};
    // Shorter than the TrelC list by four lines: compensation type and value, the reference R0 and
    // the cable entry for the cold junction. The order of the other lines is the same.
    QTest::newRow("ГАЛД В") << "GaldV"
                            << QStringList{"#Сенсор",
                                           "infoCommon.conf_pv_serial_num",
                                           "conf_probe_type",
                                           "conf_sensor_connection",
                                           "conf_tem_standart",
                                           "conf_probe_connection",
                                           "infoCommon.info_pv_limit_utl",
                                           "infoCommon.info_pv_limit_ltl",
                                           "infoCommon.info_pv_min_spawn",
                                           "#Кабель",
                                           "conf_wire_r1",
                                           "conf_wire_r2",
                                           "#КВД",
                                           "conf_cvd_r0",
                                           "conf_cvd_a",
                                           "conf_cvd_b",
                                           "conf_cvd_c",
                                           "#Профиль",
                                           "conf_safety_profile",
                                           "conf_input_diagnostic",
                                           "conf_corr_diagnostic",
                                           "conf_line_diagnostic",
                                           "conf_adc_rate",
                                           ">Токовый выход",
                                           ">Сервисные функции",
                                           ">Подстройка"};
    // Follows the TrelC list up to the line diagnostic, then differs. There is no ADC rate, a
    // group with the range and transfer function of the main variable is added, and the discrete
    // output takes the place of the adjustment submenu.
    QTest::newRow("ФЕНН Б") << "FennB"
                            << QStringList{"#Сенсор",
                                           "infoCommon.conf_pv_serial_num",
                                           "conf_probe_type",
                                           "conf_sensor_connection",
                                           "conf_tem_standart",
                                           "conf_probe_connection",
                                           "conf_comp_type",
                                           "conf_comp_value",
                                           "conf_reff_r0",
                                           "infoCommon.info_pv_limit_utl",
                                           "infoCommon.info_pv_limit_ltl",
                                           "infoCommon.info_pv_min_spawn",
                                           "#Кабель",
                                           "conf_wire_r1",
                                           "conf_wire_r2",
                                           "conf_wire_cjc",
                                           "#КВД",
                                           "conf_cvd_r0",
                                           "conf_cvd_a",
                                           "conf_cvd_b",
                                           "conf_cvd_c",
                                           "#Профиль",
                                           "conf_safety_profile",
                                           "conf_input_diagnostic",
                                           "conf_corr_diagnostic",
                                           "conf_line_diagnostic",
                                           "#Преобразование основной переменной",
                                           "infoCommon.info_pv_range_val_lo",
                                           "infoCommon.info_pv_range_val_hi",
                                           "infoCommon.info_pv_transf_func",
                                           ">Токовый выход",
                                           ">Дискретный выход",
                                           ">Сервисные функции"};
}

void TestDualInputMenus::tree()
{
    QFETCH(QString, model);
    QFETCH(QStringList, configuration);
    auto device = make(model);
    QStringList top;
    for (const HartMenu *menu : device->menus)
        top << menu->name;
    // The four top menus and their order are the same for the models. The extra parentheses keep
    // the commas of the braced list from splitting the macro arguments.
    QCOMPARE(top, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));
    QCOMPARE(menuLines(device->menus[0]), configuration);

    // The output menu is compared in pieces. The first ten lines end with the caption of the fixed
    // current, and the next four hold its procedure, mode and value and the caption of the output
    // statuses.
    const QStringList output = menuLines(find(*device, {"Конфигурация", "Токовый выход"}));
    QCOMPARE(output.mid(0, 10), (QStringList{"#Токовый выход", "infoCommon.conf_out_current_mode",
                                             "info_out_alarm_select", "info_out_alarm_delay",
                                             "info_out_saturation_hi", "info_out_saturation_lo",
                                             "info_out_alarm_value_hi", "info_out_alarm_value_lo",
                                             "!Подстройка тока", "#Фиксированный ток"}));
    QCOMPARE(output.mid(10, 4), (QStringList{"!Меню режима фиксированного тока", "dataCommonActions.prFixedCurrentMode",
                                             "dataCommonActions.prFixedCurrentValue", "#Статусы выхода"}));
    QCOMPARE(output.mid(22), (QStringList{"#Маска", "conf_mask_electronic_fail", "conf_mask_sensor_error",
                                          "conf_mask_out_specification", "conf_mask_function_check",
                                          "conf_mask_maintance_req"}));

    // Only FennB has the discrete output menu. The other two models have the adjustment menu
    // instead, so looking for either menu on the wrong model would give null.
    if (model == QLatin1String("FennB")) {
        const QStringList relay = menuLines(find(*device, {"Конфигурация", "Дискретный выход"}));
        // The sum makes 23 lines, captions included. A new relay parameter has to be added to it,
        // or the test fails even though the menu is right.
        QCOMPARE(relay.size(), 1 + 8 + 1 + 6 + 1 + 5 + 1);
        QCOMPARE(relay.last(), QStringLiteral("!Проверка реле"));
        // The relay test is offered as a procedure only, so its parameter must not show up as an
        // editable line.
        QVERIFY(!relay.contains("relay_test"));
    } else {
        const QStringList trim = menuLines(find(*device, {"Конфигурация", "Подстройка"}));
        QCOMPARE(trim.mid(0, 6), (QStringList{"#Подстройка", "info_write_protect_service",
                                              "!Установка сервисной блокировки", "!Смена сервисного пароля",
                                              "trim_state", "trim_count"}));
        // The points are numbered from 1, with the x value before the y value of the same point.
        // Three lines are enough to prove this order, as the third one already belongs to point 2.
        QCOMPARE(trim.mid(6, 3), (QStringList{"1trim.ptrim_value_x", "1trim.ptrim_value_y", "2trim.ptrim_value_x"}));
        // Six lines of heading, lock and state, then eight points with two values each: 6 + 16 =
        // 22.
        QCOMPARE(trim.size(), 6 + 16);
    }

    const QStringList information = menuLines(find(*device, {"Информация"}));
    // Each pair in the sum is a caption and the number of lines below it, 38 lines in all. Written
    // this way, the term to change is easy to find when a group grows.
    QCOMPARE(information.size(), 1 + 9 + 1 + 6 + 1 + 6 + 1 + 6 + 1 + 6);
    // The version group begins after the first two groups: 1 + 9 + 1 + 6 = 17. Seven lines are its
    // caption and six parameters, of which the profile date and version text come from the
    // dual-input set.
    QCOMPARE(information.mid(17, 7), (QStringList{"#Версия", "infoCommon.info_serial_number", "profile_date",
                                                  "infoCommon.info_device_version", "infoCommon.info_soft_version",
                                                  "profile_mversion", "infoCommon.info_hard_version"}));
}

void TestDualInputMenus::service_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("extended");
    // Both modes get the same list, but service() uses it only for extended rows. In a normal row
    // it has no effect on the expected menu.
    QTest::addColumn<QStringList>("metrology");
    const QStringList fenn{"!Подстроить компенсатор холодного спая", "!Запись калибровочных коэффициентов",
                           "!Градуировка аналогового выхода 4...20 мА", "!Градуировка R 0...400 Ом",
                           "!Градуировка R 0...4000 Ом", "!Градуировка U 0...100 мВ",
                           "!Градуировка U 0...1000 мВ"};
    // Runs each model in both modes, which gives six rows. The suffix keeps their names distinct,
    // so a failing row can be told apart and started on its own.
    for (bool extended : {false, true}) {
        const char *mode = extended ? " extended" : "";
        QTest::addRow("ТРЕЛ В-H%s", mode)
            << "TrelC" << extended
            << QStringList{"!Подстроить компенсатор холодного спая", "!Запись калибровочных коэффициентов"};
        QTest::addRow("ГАЛД В%s", mode) << "GaldV" << extended
                                        << QStringList{"!Запись калибровочных коэффициентов"};
        QTest::addRow("ФЕНН Б%s", mode) << "FennB" << extended << fenn;
    }
}

void TestDualInputMenus::service()
{
    QFETCH(QString, model);
    QFETCH(bool, extended);
    QFETCH(QStringList, metrology);
    auto device = make(model, extended);
    // The expected menu is put together in display order, because the extended entries are
    // inserted in the middle and not just added at the end. For TrelC this gives 8 lines in normal
    // mode and 4 + 3 + 4 + 1 + 2 = 14 in extended mode.
    QStringList expected{"#Сервисные функции", "infoCommon.info_write_protect", "infoCommon.info_hart_version",
                         "profile_crc"};
    // These three entries stand between the checksum and the write protection. In normal mode the
    // menu must not contain them, which the comparison of the full list proves.
    if (extended)
        expected << "!Запись серийного номера" << "!Записать заводские параметры из файла"
                 << "!Сохранить заводскую конфигурацию";
    expected << "!Установка защиты от записи" << "!Смена пароля" << "!Восстановить заводскую конфигурацию"
             << "!Перезагрузить устройство";
    // The metrology caption appears together with its procedures or not at all, so a normal device
    // must not show an empty group.
    if (extended)
        expected << "#Метрология" << metrology;
    QCOMPARE(menuLines(find(*device, {"Конфигурация", "Сервисные функции"})), expected);
}

void TestDualInputMenus::variables_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("limits");
    // These eight groups open the list in the three models; the differences begin after them.
    const QStringList first{"#T1", "#T2", "#T1 - T2", "#|T1 - T2|", "#Среднее T1, T2", "#Минимальное T1, T2",
                            "#Максимальное T1, T2", "#T1 или T2"};
    // "Т кхс", "Т клемм", "Т устройства" begin with a Cyrillic Т.
    QTest::newRow("ТРЕЛ В-H") << "TrelC"
                              << first + QStringList{"#T1 (с коррекцией)", "#T2 (с коррекцией)", "#\u0422 кхс",
                                                     "#\u0422 устройства", "#Проценты", "#Токовый выход"}
                              << QStringList{"0varData.prLtl", "0varData.prUtl"};
    QTest::newRow("ГАЛД В") << "GaldV"
                            << first + QStringList{"#T1 (с коррекцией)", "#T2 (с коррекцией)", "#\u0422 клемм",
                                                   "#\u0422 устройства", "#Проценты", "#Токовый выход"}
                            << QStringList{"0varData.prLtl", "0varData.prUtl"};
    // Two differences from the other models: the groups with corrected T1 and T2 are absent, which
    // leaves 8 + 4 = 12 instead of 14, and the upper limit comes before the lower one.
    QTest::newRow("ФЕНН Б") << "FennB"
                            << first + QStringList{"#\u0422 кхс", "#\u0422 устройства", "#Проценты", "#Токовый выход"}
                            << QStringList{"0varData.prUtl", "0varData.prLtl"};
}

void TestDualInputMenus::variables()
{
    QFETCH(QString, model);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, limits);
    auto device = make(model);
    // Number of decimals of the variables 245 to 249. The spelling prPresicion is the real key in
    // the code, so it has to be kept as it stands.
    const QStringList formats{"245varData.prPresicion", "246varData.prPresicion", "247varData.prPresicion",
                              "248varData.prPresicion", "249varData.prPresicion"};
    const HartMenu *values = find(*device, {"Переменные"});
    const QStringList shown = QStringList{"#Значения", "measCommon.prValueVI", "measCommon.prValuePV",
                                          "measCommon.prValueSV", "measCommon.prValueTV", "measCommon.prValueQV"} +
                              formats + QStringList{">Основные", ">Дополнительные"};
    QCOMPARE(menuLines(values), shown);
    // Both menus must read the decimals when they are opened, and in the same order. The init
    // items are kept apart from the visible ones: the second menu loads these keys too, whatever
    // lines it shows.
    for (const HartMenu *menu : {values, find(*device, {"Переменные", "Основные"})}) {
        QStringList init;
        for (const HartMenuItem &item : menu->initItems)
            init << QString::fromLatin1(item.parameter()->key);
        QCOMPARE(init, formats);
    }
    const QStringList main = menuLines(find(*device, {"Переменные", "Основные"}));
    // The group of the primary variable shows variable 246, with its mode selector placed first. A
    // group takes seven lines after the caption and selector are counted in.
    QCOMPARE(main.mid(0, 7), (QStringList{"#PV", "measure_pv_mode", "246varData.prValue", "246varData.prUnits",
                                          "246varData.prPdq", "246varData.prLs", "246varData.prClass"}));
    QCOMPARE(main.mid(14, 3), (QStringList{"#Токовый выход", "245varData.prValue", "244varData.prValue"}));

    const QStringList more = menuLines(find(*device, {"Переменные", "Дополнительные"}));
    QStringList captions;
    // Only captions are kept here, to compare which groups exist and in what order without listing
    // all their lines.
    for (const QString &line : more) {
        if (line.startsWith('#'))
            captions << line;
    }
    QCOMPARE(captions, groups);
    // A group is one caption and twelve parameters, so 14 groups give 182 lines and the 12 groups
    // of FennB give 156. Together with the captions this catches a line dropped from a group
    // further down.
    QCOMPARE(more.size(), groups.size() * 13);
    // The first group, that of variable 0, is checked line by line. The two limits are taken from
    // the row, since their order depends on the model: 6 + 2 + 4 = 12 lines.
    QCOMPARE(more.mid(1, 12), (QStringList{"0varData.prValue", "0varData.prUnits", "0varData.prPdq", "0varData.prLs",
                                           "0varData.prClass", "0varData.prDamping"} +
                               limits +
                               QStringList{"0varData.prMinSpan", "0varData.prFamily", "0varData.prPeriod",
                                           "0varData.prPresicion"}));
}

void TestDualInputMenus::statuses_data()
{
    QTest::addColumn<QString>("model");
    // Number of lines between the caption of the expanded status and the next caption; the
    // captions themselves are not counted.
    QTest::addColumn<int>("expandedStatus");
    QTest::addColumn<bool>("serviceLock");
    // Number of sensor break lines at the top of the extended status menu.
    QTest::addColumn<int>("breaks");
    QTest::newRow("ТРЕЛ В-H") << "TrelC" << 6 << true << 7;
    // One line fewer than the other models in both counted groups. The service lock is not listed
    // in the status menu either, although this model does show it in its adjustment menu.
    QTest::newRow("ГАЛД В") << "GaldV" << 5 << false << 6;
    QTest::newRow("ФЕНН Б") << "FennB" << 6 << false << 7;
}

void TestDualInputMenus::statuses()
{
    QFETCH(QString, model);
    QFETCH(int, expandedStatus);
    QFETCH(bool, serviceLock);
    QFETCH(int, breaks);
    auto device = make(model);
    const QStringList statuses = menuLines(find(*device, {"Статусы"}));
    const int expandedAt = statuses.indexOf("#Расширенный статус");
    const int serviceAt = statuses.indexOf("#Служебные");
    // Both captions stand outside the count, hence the minus one: captions at 15 and 22 would mean
    // six lines. Counting between captions keeps this check independent of how many lines come
    // earlier.
    QCOMPARE(serviceAt - expandedAt - 1, expandedStatus);
    QCOMPARE(statuses.contains("info_write_protect_service"), serviceLock);
    QCOMPARE(statuses.mid(0, 1) + statuses.mid(9, 2), (QStringList{"#Статус устройства", "#Стандартные статусы",
                                                                   "status_deff_simulation"}));
    // Compares everything from the service caption to the end of the menu. The lock line is
    // inserted only where the row asks for it, directly after the write protection, so its place
    // is checked and not just its presence.
    QCOMPARE(statuses.mid(serviceAt), (QStringList{"#Служебные", "status_simulation_on", "infoCommon.info_write_protect"} +
                                       (serviceLock ? QStringList{"info_write_protect_service"} : QStringList()) +
                                       QStringList{"!Сброс флага изменения настроек", "#Статистика",
                                                   "infoCommon.info_config_change", "statistic_count_stx",
                                                   "statistic_count_ack", "statistic_count_back",
                                                   "chstat_operating_time", ">Расширенные"}));

    const QStringList more = menuLines(find(*device, {"Статусы", "Расширенные"}));
    QCOMPARE(more.indexOf("#Статусы памяти"), 1 + breaks);
    // The relay group must be there for FennB and must be absent for the other two, so both
    // directions are tested by one comparison.
    QCOMPARE(more.contains("#Реле"), model == QLatin1String("FennB"));
    // Counted from the caption and not from the top, because the break and relay lines above it
    // differ between the models.
    QCOMPARE(more.mid(more.indexOf("#Лог системы") + 1, 2), (QStringList{"status_log_err1", "status_log_err2"}));
    // The ADC error counter closes the menu in the three models, although its place in the reply
    // to command 128 is not the same for TrelC and FennB.
    QCOMPARE(more.last(), QStringLiteral("chstat_count_adc"));
}

// Only a core application is started, since the menus are compared as data and no window is drawn.
// The generated .moc file has to be included because the test class is declared in this source
// file.
QTEST_GUILESS_MAIN(TestDualInputMenus)
#include "tst_dualinputmenus.moc"
