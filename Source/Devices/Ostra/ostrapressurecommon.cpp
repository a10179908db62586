/*
 * Builds the parameters, HART commands, menus and procedures that a family of pressure
 * transmitters has in common, and registers them with the device object passed to each call. The
 * create methods store parameter handles in the struct; the command rows, menus, unit rules and
 * procedures then use those handles. Each group must therefore be created before a call that
 * copies its handles, and menus that show procedures must be built after these are registered. The
 * enum lists live in the struct and are handed out by address, and the registered procedures
 * capture the struct itself, so it has to stay in place while the device uses them.
 */
#include "ostrapressurecommon.h"

#include "commandfield.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "passwordscope.h"
#include "pressureunits.h"

#include <initializer_list>

namespace {

using F = CommandField;

// Short names for the access argument of the create calls below, so that each parameter fits in a
// line or two.
constexpr quint16 rw = HParameter::AccessReadWrite;
constexpr quint16 ro = HParameter::AccessReadOnly;
// Stands in the place of a limit where a parameter has no lower or upper bound.
constexpr float none = HartDeviceCommon::unbounded;

} // namespace

// The rows come in by value, so the caller's list keeps its two-way rows for the write command.
// Only the place changes: parameter, wire type, bit position and length stay as they were, which
// keeps a read and its write on the same layout.
QVector<CommandField> OstraPressureCommon::replyOf(QVector<CommandField> rows)
{
    // The reference is needed; a copy of the row would be changed and thrown away.
    for (CommandField &row : rows)
        row.place = CommandField::Reply;
    return rows;
}

// The number beside each text is the code carried on the wire, not a position in the list. Codes
// may therefore have gaps, as the alarm levels do between 1 and 240, and items can be reordered
// freely, while changing a code changes what is sent to the device.
void OstraPressureCommon::fillLists()
{
    measureVariableList = {{"Давление", 0}, {"Температура сенсора", 1}, {"Температура устройства", 2}};
    // There is no code 2 here: the two directions are 1 and 3. Code 1 is the one createOutput sets
    // at the start.
    outputDirectionList = {{"4...20 мА", 1}, {"20...4 мА", 3}};
    alarmLevelList = {{"Высокий", 0},
                      {"Низкий", 1},
                      {"Выключен", 240},
                      {"Двойной", 241},
                      {"Последнее без ошибки", 242}};
    alarmHoldList = {{"Постоянное", 0},
                     {"Удержание, затем низкий", 1},
                     {"Удержание, затем высокий", 2},
                     {"Удержание, затем двойной", 3}};
    polarityList = {{"Прямая", 0}, {"Обратная", 1}, {"Нет", 2}};
    sensorTypeList = {{"Резистивный", 0}, {"Емкостный", 1}, {"Мультисенсорный", 2}};
    // Command 180 carries this code in 16 bits, while the other codes in these lists travel in 8.
    sensorCodeList = {{"DA - Абсолютное давление", 0},
                      {"DI - Избыточне давление", 1},
                      {"DD - Дифференциальное давление ", 2},
                      {"DIV - Избыточно-вакуумметрическое", 3},
                      {"DV - Вакуумметрическое", 4},
                      {"DG - Гидростатическое давление", 5}};
}

// Entries are taken from the device's common parameters as they are at the time of the call, so
// those must exist by then. The caller's rows are appended last and so fall under the display
// heading that ends the fixed part.
QVector<MenuEntry> OstraPressureCommon::informationMenu(HartDeviceCommon &device, const QVector<MenuEntry> &display)
{
    using E = MenuEntry;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    return QVector<MenuEntry>{E::group("Устройство"), info.info_device_type, info.info_manufacture_id,
                              info.info_device_type_text, info.info_manufacture_id_text, info.info_device_max_var,
                              info.info_prb_request, info.info_prb_response, info.device_address,
                              info.conf_out_current_mode, E::group("Сенсор"), info.info_pv_serial_num,
                              info.info_pv_class, info.info_pv_limit_utl, info.info_pv_limit_ltl,
                              info.info_pv_min_spawn, info.info_pv_limit_units, E::group("Версия"),
                              info.info_serial_number, info.info_device_version, info.info_soft_version,
                              info.info_hard_version, info.info_hart_version, E::group("Идентификация"),
                              info.info_tag, info.info_long_tag, info.info_asm_number, info.info_date,
                              info.info_descriptor, info.info_message, E::group("Токовый выход"),
                              info.info_out_profile, info.info_phys_signal, info.info_out_current_mode,
                              info.info_pv_transf_func, info.info_pv_alarm_code, E::group("Дисплей")} +
           display;
}

// Returns a pointer into the list, not a copy: it stays valid only while the list lives and its
// items are not changed. An empty list gives null. For example, with codes 1 and 3 in the list,
// asking for 3 gives the second text and asking for 2 falls back to the first.
const QString *OstraPressureCommon::itemText(const QList<ListItem> &list, int code)
{
    // Must come before the fallback at the end, because first() may not be called on an empty
    // list.
    if (list.isEmpty())
        return nullptr;
    for (const ListItem &item : list) {
        if (item.code == code)
            return &item.text;
    }
    return &list.first().text;
}

// The pressure peaks get no unit here; addPeakUnitRules supplies it from the pressure variable.
// The temperature peaks have a fixed unit and receive it at once.
void OstraPressureCommon::createPeaks(HartDeviceCommon &device, bool userPvPeaks)
{
    device.createFloat(peak_p_lo_abs, "peak_p_lo_abs", "P абсолютный минимум", none, none, ro);
    device.createFloat(peak_p_hi_abs, "peak_p_hi_abs", "P абсолютный максимум", none, none, ro);
    device.createFloat(peak_p_lo, "peak_p_lo", "P пользовательский минимум", none, none, ro);
    device.createFloat(peak_p_hi, "peak_p_hi", "P пользовательский максимум", none, none, ro);
    // Without the flag both handles stay null, and that is how addCommand later knows to leave
    // them out of command 176.
    if (userPvPeaks) {
        device.createFloat(peak_pv_lo_user, "peak_pv_lo_user", "PV пользовательский минимум", none, none, ro);
        device.createFloat(peak_pv_hi_user, "peak_pv_hi_user", "PV пользовательский максимум", none, none, ro);
    }
    device.createFloat(peak_tsens_low, "peak_tsens_low", "Т сенсора абсолютный минимум", none, none, ro);
    device.createFloat(peak_tsens_up, "peak_tsens_up", "Т сенсора абсолютный максимум", none, none, ro);
    device.createFloat(peak_tdev_up, "peak_tdev_up", "Т устройства абсолютный максимум", none, none, ro);
    // Code 32 is degrees Celsius in the HART unit table. The device's unit list must be filled
    // before this call, otherwise itemText returns null or the text of another unit.
    const QString *celsius = itemText(device.listUnits, 32);
    for (ParameterFloat *peak : {peak_tsens_low, peak_tsens_up, peak_tdev_up})
        peak->unitText = celsius;
}

// All of it is read-only, since command 180 has reply rows only.
void OstraPressureCommon::createSensorInfo(HartDeviceCommon &device)
{
    device.createEnum(info_sensor_type, "info_sensor_type", "Тип сенсора", &sensorTypeList, ro);
    device.createEnum(info_sensor_code, "info_sensor_code", "Код сенсора", &sensorCodeList, ro);
    // Command 180 carries 63 characters of it.
    device.createString(info_materials_assembly, "info_materials_assembly", "Материал", 63, ro);
    device.createFloat(info_temperature_min, "info_temperature_min", "Минимальная температура", none, none, ro);
    device.createFloat(info_temperature_max, "info_temperature_max", "Максимальная температура", none, none, ro);
    device.createString(info_accuracy_class, "info_accuracy_class", "Класс точности", 55, ro);
}

// The three selections share one list. They are read-only and filled by the reply of command 50.
void OstraPressureCommon::createMeasureModes(HartDeviceCommon &device)
{
    device.createEnum(measure_pv_mode, "measure_pv_mode", "Выбор PV", &measureVariableList, ro);
    device.createEnum(measure_sv_mode, "measure_sv_mode", "Выбор SV", &measureVariableList, ro);
    device.createEnum(measure_tv_mode, "measure_tv_mode", "Выбор TV", &measureVariableList, ro);
}

// The initial values are codes from the lists: 1 is "4...20 мА" for the direction and "Низкий" for
// the alarm level.
void OstraPressureCommon::createOutput(HartDeviceCommon &device)
{
    device.createEnum(iout_type, "iout_type", "Тип аналогового выхода", &outputDirectionList, rw)->setValue(1);
    device.createEnum(loop_alarm_code, "loop_alarm_code", "Уровень сигнала ошибки", &alarmLevelList, rw)
        ->setValue(1);
    // The two alarm currents have separate ranges, 3.7 to 3.8 below the 4 to 20 mA signal and 20
    // to 23 at its upper end, so the low one can never be set above the high one.
    device.createFloat(info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень сигнала ошибки", 3.7f,
                       3.8f, rw);
    device.createFloat(info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень сигнала ошибки",
                       20.0f, 23.0f, rw);
    // Code 39 is milliamperes in the HART unit table; as with the temperature peaks, the device's
    // unit list has to be filled first.
    const QString *milliampere = itemText(device.listUnits, 39);
    info_out_alarm_value_lo->unitText = milliampere;
    info_out_alarm_value_hi->unitText = milliampere;
}

// Zero is the lower limit of all three settings and there is no upper one here. The device makes
// its own checks of the values and their combinations, which responseTable names for command 131.
void OstraPressureCommon::createRootFunction(HartDeviceCommon &device)
{
    device.createFloat(conf_root_linearization, "conf_root_linearization", "Линеаризация в нуле", 0.0f, none, rw);
    device.createFloat(conf_root_cutoff, "conf_root_cutoff", "Отсечка", 0.0f, none, rw);
    device.createFloat(conf_root_hysteresis, "conf_root_hysteresis", "Гистерезис", 0.0f, none, rw);
}

void OstraPressureCommon::createAlarmHold(HartDeviceCommon &device)
{
    device.createEnum(loop_alarm_hold_type, "loop_alarm_hold_type", "Режим удержания", &alarmHoldList, rw);
    device.createFloat(loop_alarm_hold_duration, "loop_alarm_hold_duration", "Длительность удержания", none,
                       none, rw);
}

// The precisions come from the device's common list, but the display types differ by model, so the
// caller supplies them and must keep that list alive.
void OstraPressureCommon::createDisplay(HartDeviceCommon &device, QList<ListItem> *displayTypes)
{
    device.createEnum(display_precision, "display_precision", "Точность", &device.listPrecision, rw);
    device.createEnum(display_type, "display_type", "Тип", displayTypes, rw);
}

void OstraPressureCommon::createShift(HartDeviceCommon &device)
{
    device.createFloat(conf_pressure_shift, "conf_pressure_shift", "Смещение давления", none, none, rw)
        ->setValue(0.0f);
}

// The caller's list should have an item with code 0, as that is the starting value.
void OstraPressureCommon::createReedSwitch(HartDeviceCommon &device, QList<ListItem> *offOn)
{
    device.createEnum(conf_sealed_contact, "conf_sealed_contact", "Геркон", offOn, rw)->setValue(0);
}

void OstraPressureCommon::createPolarity(HartDeviceCommon &device)
{
    device.createEnum(diff_pressure_polarity, "diff_pressure_polarity", "Полярность дифференциального сенсора",
                      &polarityList, rw);
}

// The upper limits follow the width of the command rows: codes go out in 16 bits, hence 0xFFFF,
// and the identifier in 24 bits, hence 0xFFFFFF. Widening a range here without widening its row
// would let the user enter a number that does not fit.
void OstraPressureCommon::createInputs(HartDeviceCommon &device)
{
    device.createInt(action_password, "action_password", "Пароль", 0, 0xFFFF, rw);
    device.createInt(action_password_old, "action_password_old", "Текущий пароль", 0, 0xFFFF, rw);
    device.createInt(action_password_new, "action_password_new", "Новый пароль", 0, 0xFFFF, rw);
    device.createInt(action_info_serial_number_write, "action_info_serial_number_write",
                     "Идентификатор устройства", 0, 0xFFFFFF, rw);
    device.createInt(action_squawk_count, "action_squawk_count", "Количество индикаций", 1, 25, rw)->setValue(5);
}

// Call this after createPeaks and createShift. The handles are copied into the list and the rule
// at this moment, and the rule dereferences each one without a check, so a group that has not been
// created would leave null pointers there.
void OstraPressureCommon::addPeakUnitRules(HartDeviceCommon &device, ParameterEnum *pressureUnit,
                                           const QList<ListItem> *pressureUnits)
{
    const QList<HParameter *> shown{peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi, conf_pressure_shift};
    // The unit list is captured as a pointer and searched on each run of the rule, so the list has
    // to outlive it. The text assigned to the parameters points into that same list.
    device.addReferenceRule(pressureUnit, [pressureUnit, pressureUnits, shown] {
        const QString *text = itemText(*pressureUnits, pressureUnit->value());
        for (HParameter *parameter : shown)
            parameter->unitText = text;
    });
    for (HParameter *parameter : shown)
        device.addEnsureInitList(parameter, pressureUnit);
}

// Codes and captions are parallel arrays in the order of the records: record 3, for instance,
// becomes code 244 with the caption "Проценты от диапазона". A change to one array needs the same
// change in the other and in the size of Variables.
void OstraPressureCommon::createVariables(HartDeviceCommon &device, Variables &variables,
                                          QList<ListItem> *pressureUnits)
{
    // Static because the addresses of the captions are passed on below and must remain valid after
    // this method returns.
    static const QString captions[] = {
        QStringLiteral("Давление"), QStringLiteral("Температура сенсора"), QStringLiteral("Температура устройства"),
        QStringLiteral("Проценты от диапазона"), QStringLiteral("Ток"), QStringLiteral("PV"), QStringLiteral("SV"),
        QStringLiteral("TV")};
    const quint8 codes[] = {0, 1, 2, 244, 245, 246, 247, 248};
    // This loop has to come before the lookups by code below, since they use the unit parameters
    // of the records it sets up. The flag computed from the code is true for 245 to 248 and false
    // for 0, 1, 2 and 244.
    for (size_t i = 0; i < variables.size(); ++i)
        device.formatVariableParameters(&variables[i], codes[i], &captions[i], codes[i] >= 245, false);

    // The PV unit is the one made writable; the units handled in the loop further down get the
    // same pressure list but no change of access.
    ParameterEnum *pvUnit = HartDeviceCommon::variableByCode(variables, 246)->prUnits;
    pvUnit->setItems(pressureUnits);
    pvUnit->setWritable(true);
    const DeviceParameterInfoCommon &info = device.infoCommon;
    for (ParameterEnum *units : {HartDeviceCommon::variableByCode(variables, 0)->prUnits, device.measCommon.prUnitsPV,
                                 info.info_pv_limit_units, info.info_pv_range_units})
        units->setItems(pressureUnits);
}

// Needs createVariables, createPeaks and createShift to have run. Two different units are
// involved: the peaks and the shift follow the unit of variable 0, while the conversion of the
// range hangs on the PV unit, code 246.
void OstraPressureCommon::addPressureUnitRules(HartDeviceCommon &device, Variables &variables,
                                               const QList<ListItem> *pressureUnits)
{
    addPeakUnitRules(device, HartDeviceCommon::variableByCode(variables, 0)->prUnits, pressureUnits);
    ParameterEnum *pvUnit = HartDeviceCommon::variableByCode(variables, 246)->prUnits;
    // Registered as a user-change rule, unlike the reference rule for the peaks, because the
    // conversion belongs to a new choice by the user.
    device.addUserChangeRule(pvUnit, [&device, pvUnit] { applyPressureUnitChange(device, pvUnit); });
}

// The four headings between the parts are added even when the list that belongs under one is
// empty.
QVector<MenuEntry> OstraPressureCommon::statusesMenu(HartDeviceCommon &device, const QVector<MenuEntry> &standard,
                                                     const QVector<MenuEntry> &specific,
                                                     const QVector<MenuEntry> &extended)
{
    using E = MenuEntry;
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : device.fieldDeviceStatus)
        statuses.append(bit);
    return statuses + QVector<MenuEntry>{E::group("Стандартные статусы")} + standard +
           QVector<MenuEntry>{E::group("Специфичные статусы")} + specific +
           QVector<MenuEntry>{E::group("Расширенный статус")} + extended +
           QVector<MenuEntry>{E::group("Статистика"), device.infoCommon.info_config_change,
                              device.commonActions[HartDeviceCommon::ActionResetConfigChanged]};
}

// The first list holds texts that mean the same in several commands; a command's row then names
// them by bare number and spells out only its own codes. Code 9 shows why: it is "Write Error" for
// 123, "Restore Failed" for 136 and "Invalid Password" for 162, so it has no shared text.
DeviceResponseTable OstraPressureCommon::responseTable()
{
    DeviceResponseTable t({{2, HartResponseCode::Error, QStringLiteral("Invalid Selection")},
                           {3, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Large")},
                           {4, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Small")},
                           {5, HartResponseCode::Error, QStringLiteral("Too few data bytes received")},
                           {6, HartResponseCode::Error, QStringLiteral("Device-Specific Command Error")},
                           {7, HartResponseCode::Error, QStringLiteral("In Write Protect Mode")},
                           {33, HartResponseCode::Error, QStringLiteral("Delayed Response Initiated")},
                           {34, HartResponseCode::Error, QStringLiteral("Delayed Response Running")},
                           {36, HartResponseCode::Error, QStringLiteral("Delayed Response Conflict")}});
    t.add({123}, {2, 6, 7, {9, "Write Error"}, 33, 34, 36});
    t.add({124}, {6, 7});
    t.add({131}, {5, 6, 7, {9, "Linearization Too Low"}, {10, "Linearization Too High"}, {11, "Cutoff Too Low"},
                  {12, "Cutoff Too High"}, {13, "Hysteresis Too Low"}, {15, "Hysteresis Too High"},
                  {28, "Linearization and Cutoff Out of Range"}, {29, "Linearization and Hysteresis Out of Range"},
                  {65, "Cutoff and Hysteresis Out of Range"}, {66, "Linearization, Cutoff and Hysteresis Out of Range"}});
    t.add({133}, {5, 6, 7, {9, "Precision Too High"}, {10, "Invalid Display Mode"},
                  {11, "Invalid Display Mode and Precision"}});
    t.add({136}, {2, 6, 7, {9, "Restore Failed"}, 33, 34, 36});
    t.add({146}, {3, 4, 5, 6, 7});
    t.add({162}, {2, 5, 6, {9, "Invalid Password"}});
    t.add({163}, {5, 6, 7, {9, "Invalid Current Password"}});
    // Code 8 is a warning, not an error: the device accepted the command but set the nearest value
    // it can hold.
    t.add({175}, {2, 3, 4, 5, 6, 7, {8, HartResponseCode::Warning, "Set to Nearest Possible Value"}});
    t.add({177}, {5, 6, 7, {9, "Invalid Password"}});
    t.add({179}, {2, 5, 6, 7, {9, "This Parameter Valid Only With Specially Manufactured Differential Pressure Device"}});
    return t;
}

// Takes the reset procedure's handle as it is now, so call it after addProcedures; before that the
// handle is still null.
QVector<MenuEntry> OstraPressureCommon::peaksMenu() const
{
    return {MenuEntry::group("Пиковые значения"), peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi, peak_tsens_low,
            peak_tsens_up, peak_tdev_up, actionPeakReset};
}

// Needs the measurement modes, the variables and the zero procedure to be in place, since their
// handles are copied into the entries.
QVector<MenuEntry> OstraPressureCommon::variablesMenu(HartDeviceCommon &device, Variables &variables) const
{
    const DeviceParameterInfoCommon &info = device.infoCommon;
    const DeviceParameterMeasCommon &meas = device.measCommon;
    // The result is dereferenced unchecked, so ask only for codes that createVariables gave to a
    // record.
    const auto record = [&variables](int code) -> DeviceParameterVariable & {
        return *HartDeviceCommon::variableByCode(variables, code);
    };
    DeviceParameterVariable &pv = record(246);
    DeviceParameterVariable &sv = record(247);
    DeviceParameterVariable &tv = record(248);
    using E = MenuEntry;

    // The device's own variables with all they tell of themselves.
    QVector<MenuEntry> more;
    for (DeviceParameterVariable &v : variables) {
        // Skips the percentage, the current and the dynamic variables, which have their places in
        // the main submenu. Of the eight records, those with codes 0, 1 and 2 remain.
        if (v.code >= 244 && v.code <= 249)
            continue;
        more += QVector<MenuEntry>{E::group(*v.prValue->name()), v.prValue, v.prUnits, v.prPdq, v.prLs, v.prClass,
                                   v.prDamping, v.prLtl, v.prUtl, v.prMinSpan, v.prFamily, v.prPeriod};
    }
    return {E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV, meas.prValueQV,
            actionZero, pv.prPresicion, sv.prPresicion, tv.prPresicion,
            E::submenu("Основные",
                       {E::group("PV"), measure_pv_mode, info.info_pv_damping, pv.prValue, pv.prUnits, pv.prPdq,
                        pv.prLs, E::group("Токовый выход"), record(245).prValue, record(244).prValue,
                        info.info_pv_range_val_hi, info.info_pv_range_val_lo, info.info_pv_range_units,
                        info.info_pv_transf_func, E::group("SV"), measure_sv_mode, sv.prValue, sv.prUnits, sv.prPdq,
                        sv.prLs, E::group("TV"), measure_tv_mode, tv.prValue, tv.prUnits, tv.prPdq, tv.prLs}),
            E::submenu("Дополнительные", more)};
}

// Row positions and lengths are in bits from the start of the data. The rows copy the parameter
// handles at the time of the call, so the group a command carries must have been created first.
// The shared row lists are built on each call, whatever the number; only the selected case
// registers its own.
HartCommand *OstraPressureCommon::addCommand(HartDeviceCommon &device, quint16 number)
{
    // Two one-byte codes and two floats: the low level starts at bit 16, which is byte 2, the high
    // one at bit 48, byte 6, and the data ends after 10 bytes. Commands 128 and 129 both use this
    // layout, so an edit here changes the read and the write together.
    const QVector<F> output{F::both(iout_type, WireUnsigned, 0, 8), F::both(loop_alarm_code, WireUnsigned, 8, 8),
                            F::both(info_out_alarm_value_lo, WireFloat, 16, 32),
                            F::both(info_out_alarm_value_hi, WireFloat, 48, 32)};
    const QVector<F> root{F::both(conf_root_linearization, WireFloat, 0, 32),
                          F::both(conf_root_cutoff, WireFloat, 32, 32),
                          F::both(conf_root_hysteresis, WireFloat, 64, 32)};
    const QVector<F> display{F::both(display_precision, WireUnsigned, 0, 8),
                             F::both(display_type, WireUnsigned, 8, 8)};
    const QVector<F> reed{F::both(conf_sealed_contact, WireUnsigned, 0, 8)};
    const QVector<F> shift{F::both(conf_pressure_shift, WireFloat, 0, 32)};
    const QVector<F> hold{F::both(loop_alarm_hold_type, WireUnsigned, 0, 8),
                          F::both(loop_alarm_hold_duration, WireFloat, 8, 32)};
    const F password = F::both(action_password, WireUnsigned, 0, 16).secret();

    switch (number) {
    case 50:
        return device.addReadCommand(50, {F::reply(measure_pv_mode, WireUnsigned, 0, 8),
                                          F::reply(measure_sv_mode, WireUnsigned, 8, 8),
                                          F::reply(measure_tv_mode, WireUnsigned, 16, 8)});
    case 128:
        return device.addReadCommand(128, replyOf(output));
    case 129:
        return device.addWriteCommand(129, output);
    case 130:
        return device.addReadCommand(130, replyOf(root));
    case 131:
        return device.addWriteCommand(131, root);
    case 132:
        return device.addReadCommand(132, replyOf(display));
    case 133:
        return device.addWriteCommand(133, display);
    case 134:
        return device.addReadCommand(134, replyOf(reed));
    case 135:
        return device.addWriteCommand(135, reed);
    case 145:
        return device.addReadCommand(145, replyOf(shift));
    case 146:
        return device.addWriteCommand(146, shift);
    case 174:
        return device.addReadCommand(174, replyOf(hold));
    case 175:
        return device.addWriteCommand(175, hold);
    case 176: {
        // The offset advances only for peaks that exist, so the layout closes up. Without the PV
        // user peaks there are seven floats in 28 bytes and peak_tsens_low sits at byte 16; with
        // them there are nine in 36 bytes and it moves to byte 24.
        QVector<F> peaks;
        int byte = 0;
        for (ParameterFloat *peak : {peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi, peak_pv_lo_user,
                                     peak_pv_hi_user, peak_tsens_low, peak_tsens_up, peak_tdev_up}) {
            if (!peak)
                continue;
            peaks.append(F::reply(peak, WireFloat, 8 * byte, 32));
            byte += 4;
        }
        return device.addReadCommand(176, peaks);
    }
    case 180:
        // The material text takes 504 bits, which is 63 characters, from byte 3 on; the first
        // temperature therefore starts at 24 + 504 = 528 bits, byte 66.
        return device.addReadCommand(180, {F::reply(info_sensor_type, WireUnsigned, 0, 8),
                                           F::reply(info_sensor_code, WireUnsigned, 8, 16),
                                           F::reply(info_materials_assembly, WireLatin1, 24, 504),
                                           F::reply(info_temperature_min, WireFloat, 528, 32),
                                           F::reply(info_temperature_max, WireFloat, 560, 32),
                                           F::reply(info_accuracy_class, WireLatin1, 592, 32)});
    // The factory copy: the code goes out, the reply carries nothing to read.
    case 123:
    case 136:
        return device.addActionCommand(number, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    case 124:
        return device.addActionCommand(124, {F::both(action_info_serial_number_write, WireUnsigned, 0, 24)});
    case 162:
        // The protection choice goes first in one byte and the code follows in two, so the code
        // starts at bit 8 here and not at 0 as in the other commands.
        return device.addActionCommand(
            162, {F::both(device.infoCommon.info_write_protect_write, WireUnsigned, 0, 8),
                  F::both(action_password, WireUnsigned, 8, 16).secret()});
    // The order matters: the current code fills the first two bytes and the new one the next two.
    case 163:
        return device.addActionCommand(163, {F::both(action_password_old, WireUnsigned, 0, 16).secret(),
                                             F::both(action_password_new, WireUnsigned, 16, 16).secret()});
    case 177:
        return device.addActionCommand(177, {password});
    case 178:
        // Although it only reads, 178 is registered as an action command like 179, which writes
        // the same byte. runPolarity sends the one before its question and the other after it.
        return device.addActionCommand(178, {F::reply(diff_pressure_polarity, WireUnsigned, 0, 8)});
    case 179:
        return device.addActionCommand(179, {F::both(diff_pressure_polarity, WireUnsigned, 0, 8)});
    default:
        return nullptr;
    }
}

// The handles set here are used by the menus, so register the procedures before building those.
// createInputs must have run too, because the identifier parameter is handed to the device below.
void OstraPressureCommon::addProcedures(HartDeviceCommon &device, quint16 squawkCommand)
{
    using Run = bool (OstraPressureCommon::*)(HartDeviceCommon &, HartAction &);
    // Captures the struct and the device by address and the method as a member pointer, so one
    // helper serves every procedure with the Run signature. The method is called when the user
    // starts the procedure, and it sees the struct's fields as they are then.
    const auto add = [this, &device](HartAction *&handle, const char *name, Run run) {
        handle = device.addAction(QString::fromUtf8(name), [this, &device, run](HartAction &action) {
            // Without a port there is nobody to ask and nothing to send.
            return device.handler && (this->*run)(device, action);
        });
    };
    add(actionZero, "Установка нуля", &OstraPressureCommon::runZero);
    add(actionPeakReset, "Сбросить пользовательские пиковые значения", &OstraPressureCommon::runPeakReset);
    add(actionRestoreFactory, "Восстановить заводскую конфигурацию", &OstraPressureCommon::runRestoreFactory);
    add(actionSerialNumber, "Запись серийного номера", &OstraPressureCommon::runSerialNumber);
    // Has to follow the registration above, which is what fills the handle.
    device.serialNumberAction = actionSerialNumber;
    device.serialNumberParameter = action_info_serial_number_write;
    add(actionSaveFactory, "Сохранить заводскую конфигурацию", &OstraPressureCommon::runSaveFactory);
    add(actionPolarity, "Задать полярность датчика дифференциального давления", &OstraPressureCommon::runPolarity);
    // Registered apart from the helper because it needs the model's squawk command, which the Run
    // signature has no room for. The number is captured by value.
    actionVisualSearch =
        device.addAction(QStringLiteral("Визуальный поиск"), [this, &device, squawkCommand](HartAction &action) {
            return device.handler && device.runVisualSearch(action, action_squawk_count, squawkCommand);
        });
}

// The procedures ask for the codes made by createInputs and need commands 162 and 163, so a model
// that calls this should register those as well.
void OstraPressureCommon::addProtectionProcedures(HartDeviceCommon &device)
{
    actionWriteProtection = device.addAction(QStringLiteral("Установка защиты от записи"),
                                             [this, &device](HartAction &action) {
                                                 return device.handler && runWriteProtection(device, action);
                                             });
    actionPasswordChange =
        device.addAction(QStringLiteral("Смена пароля"), [this, &device](HartAction &action) {
            return device.handler && runPasswordChange(device, action);
        });
}

bool OstraPressureCommon::runZero(HartDeviceCommon &device, HartAction &action)
{
    return device.runZeroSet(action);
}

// Works with the shared code parameter, the same one that command 177 sends.
bool OstraPressureCommon::runPeakReset(HartDeviceCommon &device, HartAction &action)
{
    return device.runCodeCommand(action, 7, action_password, 177);
}

// The flag is read when the procedure runs, so a model may set confirmRestoreTwice before or after
// addProcedures.
bool OstraPressureCommon::runRestoreFactory(HartDeviceCommon &device, HartAction &action)
{
    return device.runFactoryRestore(action, action_password, confirmRestoreTwice);
}

bool OstraPressureCommon::runSerialNumber(HartDeviceCommon &device, HartAction &action)
{
    return device.runIdentifierWrite(action, action_info_serial_number_write);
}

bool OstraPressureCommon::runSaveFactory(HartDeviceCommon &device, HartAction &action)
{
    return device.runFactorySave(action, action_password);
}

// Reads the polarity, lets the user change it and writes it. A failed read or a declined question
// ends the procedure with false before 179 is sent, so the device keeps its setting.
bool OstraPressureCommon::runPolarity(HartDeviceCommon &device, HartAction &action)
{
    int progress = 0;
    // Sent first so that the window opens on the device's present polarity and not on an old or
    // initial value. The reply goes into the same parameter the window edits.
    if (!device.send(178, &progress, 100))
        return false;
    HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
    input->addParameter(diff_pressure_polarity);
    if (!device.ask(input))
        return false;
    // The first send has used this counter, so it goes back to zero for the second, which has its
    // own run up to 100.
    progress = 0;
    // The row of 179 is two-way, so its reply updates the parameter with the value the device
    // answers.
    return device.send(179, &progress, 100);
}

bool OstraPressureCommon::runWriteProtection(HartDeviceCommon &device, HartAction &action)
{
    return device.runWriteProtection(action, action_password);
}

// The order of the last two arguments matters: the current code first, then the new one, as in
// command 163.
bool OstraPressureCommon::runPasswordChange(HartDeviceCommon &device, HartAction &action)
{
    return device.runPasswordChange(action, action_password_old, action_password_new);
}
