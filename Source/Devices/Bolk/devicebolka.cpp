/*
 * Describes one HART device model to the common device classes: lists of choices, parameters,
 * commands, response texts, actions and menus. The build methods rely on each other's results:
 * parameters point into the lists, commands and menus point to parameters, and menus also to
 * actions, so the lists come first and the menus last. Commands tie a parameter to its place in a
 * request or reply; actions set parameters and then send a command by its number. Measured values
 * live in records found by variable code. One table of status bits feeds the parameters, command
 * 48 and the status menu alike.
 */
#include "devicebolka.h"

#include "commontexts.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmodehold.h"
#include "hartrule.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "passwordscope.h"

#include <initializer_list>

namespace {

constexpr quint16 rw = HParameter::AccessReadWrite;
constexpr quint16 ro = HParameter::AccessReadOnly;
// Read-only, the caption a shared text held by pointer.
constexpr quint16 borrowed = 0x02;
// Passed as both limits where a value gets no fixed range here, for example the level shifts and
// the peaks.
constexpr float none = HartDeviceCommon::unbounded;
constexpr quint8 millimetres = 49;
constexpr quint8 metres = 45;

} // namespace

DeviceBolkA::DeviceBolkA()
{
    modelName = QStringLiteral("БОЛК-А");
    makerName = QStringLiteral("КАВТОН");
}

qint64 DeviceBolkA::pollPeriod() const
{
    return 2500;
}

DeviceParameterVariable &DeviceBolkA::findVariable(int code)
{
    // The result is dereferenced at once, so the code must be one that buildParameters() gave to a
    // record: 0 to 3 or 244 to 249.
    return *HartDeviceCommon::variableByCode(variables, code);
}

int DeviceBolkA::lengthUnitIndex(int unitCode)
{
    // Turns a unit code into the index that lengthUnitFactor() expects: 0 for millimetres, 1 for
    // metres, -1 for anything else. Callers have to sort out -1 before they ask for a factor.
    return unitCode == millimetres ? 0 : unitCode == metres ? 1 : -1;
}

double DeviceBolkA::lengthUnitFactor(int from, int to)
{
    // The factor multiplies a value in the old unit: 1500 mm times 0.001 is 1.5 m. Equal indexes
    // give 1.0, and so does an unknown one, which therefore looks like no conversion.
    if (from == 0 && to == 1)
        return 0.001;
    if (from == 1 && to == 0)
        return 1000.0;
    return 1.0;
}

void DeviceBolkA::buildListItems()
{
    HartDeviceCommon::buildListItems();
    listBolkChannel = {{"Уровень 1", 0}, {"Уровень 2", 1}};
    listBolkVariable = {{"Уровень 1", 0}, {"Уровень 2", 1}, {"Температура сенсора", 2}, {"Температура устройства", 3}};
    // A unit added here also needs an index in lengthUnitIndex() and factors in
    // lengthUnitFactor(), or choosing it leaves the range bounds unconverted.
    listBolkLengthUnits = {{"мм", millimetres}, {"м", metres}};
    // The meter reports only these units; the range and variable units are created over them.
    listUnits = {{"°C", 32}, {"мА", 39}, {"%", 57}, {"мм", millimetres}, {"м", metres}};
    listBolkOutputType = {{"4...20 мА", 1}, {"20...4 мА", 3}};
    listBolkAlarmLevel = {{"Высокий", 0}, {"Низкий", 1}, {"Выключен", 240}, {"Двойной", 241}, {"Последнее без ошибки", 242}};
    listBolkHoldMode = {{"Постоянное", 0},
                        {"Удержание, затем низкий", 1},
                        {"Удержание, затем высокий", 2},
                        {"Удержание, затем двойной", 3}};
    // The other lists are assigned whole, but this one is appended to, so without clearing a
    // second call would double its entries.
    listBolkPrecision.clear();
    QString format = QStringLiteral("#X");
    // The text grows by one place per round: code 0 is "#X", 1 is "#X.X", 2 is "#X.XX", up to nine
    // decimals. The point is added once, after the first entry.
    for (int digits = 0; digits <= 9; ++digits) {
        listBolkPrecision.append({format, qint16(digits)});
        format += digits == 0 ? QStringLiteral(".X") : QStringLiteral("X");
    }
    listBolkDisplayMode = {{"Уровень", 0}, {"Процент от диапазона", 1}};
    listBolkDisplayPresence = {{"дисплея нет", 0}, {"дисплей есть", 1}};
    listBolkPolarity = {{"Прямая", 0}, {"Обратная", 1}};
    listBolkProbeType = {{"ЗЕКТ06", 0}, {"ЗЕКТ08", 1}, {"ЗЕКТ10", 2}, {"ЗЕКТ12", 3}, {"ЗЕКТ14", 4}};
    listBolkSensorConfig = {{"Неопределенный", 0}, {"Один датчик уровня", 1}, {"Два датчика уровня", 2}};
    listBolkAlarmProfile = {{"Стандартный", 0}, {"NAMUR NE 43", 1}};
    listBolkModification = {{"K-1", 0}, {"K-2", 1}};
}

QVector<StatusBit> DeviceBolkA::statusBits()
{
    // The order of the rows matters. buildCommands() and buildMenuList() both split the table
    // after its first 13 rows, positions 0 to 15, and put the alert bit of position 49 before the
    // rest, which starts at 64. A row added to the first part means changing the 13 in both
    // methods.
    return {
        {&status_sequence_error, "status_sequence_error", "Ошибка последовательности ", 0},
        {&status_restore_RAM, "status_restore_RAM", "Произошло восстановление копии ОЗУ из EEPROM", 1},
        {&status_factory_par_error, "status_factory_par_error", "Ошибка заводских параметров", 2},
        {&status_config_error, "status_config_error", "Ошибка конфигурации", 3},
        {&status_i_output_not_stable, "status_i_output_not_stable", "Токовый выход нестабилен", 4},
        {&status_sensor_break, "status_sensor_break", "Обрыв сенсора", 8},
        {&status_l1_range, "status_l1_range", "Уровень 1 выход за диапазон", 9},
        {&status_l1_limits, "status_l1_limits", "Уровень 1 выход за пределы", 10},
        {&status_l2_range, "status_l2_range", "Уровень 2 выход за диапазон", 11},
        {&status_l2_limits, "status_l2_limits", "Уровень 2 выход за пределы", 12},
        {&status_not_ready, "status_not_ready", "Данные не готовы", 13},
        {&status_T_sensor_Limits, "status_T_sensor_Limits", "Выход за пределы температуры сенсора", 14},
        {&status_T_Device_Limits, "status_T_Device_Limits", "Выход за пределы температуры устройства", 15},
        {&status_variable_simulation_active, "status_variable_simulation_active", "Активна симуляция переменной", 64},
        {&status_RAM_defect, "status_RAM_defect", "Энергозависимая память повреждена", 65},
        {&status_memory_defect, "status_memory_defect", "Энергонезависимая память повреждена", 66},
        {&status_watchdog_reset, "status_watchdog_reset", "Выполнена перезагрузка по таймеру", 67},
        {&status_power_conditions_out_of_range, "status_power_conditions_out_of_range",
         "Питание вне допустимого диапазона", 68},
        {&status_env_conditions_out_of_range, "status_env_conditions_out_of_range", "Условия среды вне диапазона", 69},
        {&status_electronic_defect, "status_electronic_defect", "Сбой электроники", 70},
        {&status_device_configuration_locked, "status_device_configuration_locked", "Конфигурация заблокирована", 71},
    };
}

QList<ParameterEnum *> DeviceBolkA::alarmMasks() const
{
    // The order is part of the wire layout: the place in this list is the bit number in commands
    // 187 and 188, from 0 for the hardware failure to 5 for the configuration error. The menu
    // shows the masks in the same order.
    return {mask_alarm_hardware_fail, mask_alarm_sensor_fail,     mask_alarm_out_of_spec,
            mask_alarm_power_low,     mask_alarm_check_procedure, mask_alarm_config_error};
}

void DeviceBolkA::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    QList<ListItem> *offOn = CommonTexts::instance()->list(4);

    createEnum(measure_pv_mode, "measure_pv_mode", "Выбор PV", &listBolkChannel, rw);
    createEnum(measure_sv_mode, "measure_sv_mode", "Выбор SV", &listBolkVariable, rw);
    createEnum(measure_tv_mode, "measure_tv_mode", "Выбор TV", &listBolkVariable, rw);
    createEnum(measure_qv_mode, "measure_qv_mode", "Выбор QV", &listBolkVariable, rw);
    // Selections that hold until the device's own are read, as codes of the lists above: PV level
    // 1, SV sensor temperature, TV device temperature, QV level 2. They are committed so that they
    // do not stand as edits of the user.
    const std::pair<ParameterEnum *, int> modes[] = {
        {measure_pv_mode, 0}, {measure_sv_mode, 2}, {measure_tv_mode, 3}, {measure_qv_mode, 1}};
    for (const auto &mode : modes) {
        mode.first->setValue(qint16(mode.second));
        mode.first->commit();
    }

    // Static, because pointers to these texts are handed to formatVariableParameters() and have to
    // stay good after this method returns.
    static const QString captions[] = {QStringLiteral("Уровень 1"),           QStringLiteral("Уровень 2"),
                                       QStringLiteral("Температура сенсора"), QStringLiteral("Температура устройства"),
                                       QStringLiteral("Процент от диапазона"), QStringLiteral("Ток петли"),
                                       QStringLiteral("PV"),                  QStringLiteral("SV"),
                                       QStringLiteral("TV"),                  QStringLiteral("QV")};
    // Entry i belongs to caption i and record i, so there must be no more records than the ten
    // codes here. Codes from 244 up are passed with the flag set; buildCommands() leaves the same
    // ones out of the per-variable commands.
    const quint8 codes[] = {0, 1, 2, 3, 244, 245, 246, 247, 248, 249};
    for (size_t i = 0; i < variables.size(); ++i)
        formatVariableParameters(&variables[i], codes[i], &captions[i], codes[i] >= 244, false);

    // Both levels and PV are lengths, so their units are narrowed to millimetres and metres and
    // may be written. The temperatures keep the units they were created with.
    for (int code : {0, 1, 246}) {
        ParameterEnum *units = findVariable(code).prUnits;
        units->setItems(&listBolkLengthUnits);
        units->setWritable(true);
    }
    for (ParameterEnum *units : {info.info_pv_range_units, info.info_pv_limit_units, measCommon.prUnitsPV})
        units->setItems(&listBolkLengthUnits);
    info.info_pv_serial_num->setWritable(false);
    // БОЛК-А has no command 49: the sensor's serial number is only read.
    info.conf_pv_serial_num->setWritable(false);
    // A rule on the range unit, not on PV: PV's unit follows it. convertRangeOnPvUnits() runs this
    // rule by hand when it changes the range unit itself.
    addReferenceRule(info.info_pv_range_units, [this] { copyRangeUnitsToPv(); });
    // The probe fixes the sensor limits, in the range's own units.
    rangeInsideSensorLimits = true;

    // Fills the members that the table's slots point to. Commands and menus use those parameters,
    // so this must have run before them.
    StatusBit::createAll(*this, statusBits());

    // Keys, captions and the peaks array run in parallel, and the index also gives the place in
    // the reply to command 176. A change of order has to be made in all of them.
    static const char *const peakKeys[] = {"peak_l1_abs_low",  "peak_l1_abs_up",  "peak_l1_user_low", "peak_l1_user_up",
                                           "peak_l2_abs_low",  "peak_l2_abs_up",  "peak_l2_user_low", "peak_l2_user_up",
                                           "peak_tsens_low",   "peak_tsens_up",   "peak_tdev_up"};
    static const char *const peakCaptions[] = {"Уровень 1, нижнее пиковое значение",
                                               "Уровень 1, верхнее пиковое значение",
                                               "Уровень 1, нижнее пользовательское пиковое значение",
                                               "Уровень 1, верхнее пользовательское пиковое значение",
                                               "Уровень 2, нижнее пиковое значение",
                                               "Уровень 2, верхнее пиковое значение",
                                               "Уровень 2, нижнее пользовательское пиковое значение",
                                               "Уровень 2, верхнее пользовательское пиковое значение",
                                               "Температура сенсора, нижнее пиковое значение",
                                               "Температура сенсора, верхнее пиковое значение",
                                               "Температура устройства, верхнее пиковое значение"};
    for (size_t i = 0; i < peaks.size(); ++i)
        createFloat(peaks[i], peakKeys[i], QString::fromUtf8(peakCaptions[i]), none, none, ro);

    createEnum(info_modification, "info_modification", "Тип токового выхода", &listBolkModification, ro);
    createEnum(iout_type, "iout_type", "Тип токового выхода", &listBolkOutputType, rw);
    createEnum(loop_alarm_code, "loop_alarm_code", "Уровень тока ошибки", &listBolkAlarmLevel, rw);
    // The defaults set further down, 3.7 and 22.5, have to lie inside these limits. The saturation
    // currents get no limits here; for them the device's answers to command 186 name a value that
    // is too low or too high.
    createFloat(info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень тока ошибки", 3.7f, 3.8f, rw);
    createFloat(info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень тока ошибки", 20.0f, 23.0f, rw);
    createFloat(info_out_saturation_lo, "info_out_saturation_lo", "Ток насыщения нижнего уровня", none, none, rw);
    createFloat(info_out_saturation_hi, "info_out_saturation_hi", "Ток насыщения верхнего уровня", none, none, rw);
    createEnum(conf_hold_mode, "conf_hold_mode", "Режим удержания", &listBolkHoldMode, rw);
    // A duration: never below zero.
    createFloat(conf_hold_time, "conf_hold_time", "Время удержания", 0.0f, none, rw);
    // In their own lists the common code 1 means 4...20 mA for the output type and the low level
    // for the alarm current.
    for (ParameterEnum *code : {iout_type, loop_alarm_code}) {
        code->setValue(1);
        code->commit();
    }
    // This points at a text inside listUnits, so the list must already hold code 39 and must not
    // be rebuilt while these parameters use it, or unitText would point at a text that is gone.
    const QString *milliamperes = &findListItem(listUnits, 39)->text;
    const std::pair<ParameterFloat *, float> currents[] = {{info_out_alarm_value_lo, 3.7f},
                                                           {info_out_alarm_value_hi, 22.5f},
                                                           {info_out_saturation_lo, 3.7f},
                                                           {info_out_saturation_hi, 22.5f}};
    for (const auto &current : currents) {
        current.first->format = 0;
        current.first->setValue(current.second);
        current.first->commit();
        current.first->unitText = milliamperes;
    }
    conf_hold_time->unitText = CommonTexts::instance()->text(13);

    createEnum(conf_display_presicion, "conf_display_presicion", "Формат", &listBolkPrecision, rw);
    createEnum(conf_display_mode, "conf_display_mode", "Режим", &listBolkDisplayMode, rw);
    createEnum(conf_display_state, "conf_display_state", "Наличие дисплея", &listBolkDisplayPresence, ro);
    createFloat(conf_level1_shift, "conf_level1_shift", "Смещение уровня 1", none, none, rw);
    createFloat(conf_level2_shift, "conf_level2_shift", "Смещение уровня 2", none, none, rw);
    createEnum(conf_sensor_polarity, "conf_sensor_polarity", "Полярность сенсора", &listBolkPolarity, rw);
    createEnum(conf_profile, "conf_profile", "Профиль", &listBolkAlarmProfile, rw);
    createEnum(info_sensor_type, "info_sensor_type", "Тип сенсора", &listBolkProbeType, ro);
    createEnum(info_sensor_code, "info_sensor_code", "Код сенсора", &listBolkSensorConfig, ro);
    // Command 180 carries 63 characters of it.
    createString(info_materials_assembly, "info_materials_assembly", "Материал", 63, ro);
    createFloat(info_temperature_min, "info_temperature_min", "Минимальная температура", none, none, ro);
    createFloat(info_temperature_max, "info_temperature_max", "Максимальная температура", none, none, ro);
    createString(info_accuracy_class, "info_accuracy_class", "Класс точности", 55, ro);

    createEnum(mask_alarm_hardware_fail, "mask_alarm_hardware_fail", "Аппаратный сбой", offOn, rw);
    createEnum(mask_alarm_sensor_fail, "mask_alarm_sensor_fail", "Ошибка сенсора", offOn, rw);
    createEnum(mask_alarm_out_of_spec, "mask_alarm_out_of_spec", "Вне спецификации", offOn, rw);
    createEnum(mask_alarm_power_low, "mask_alarm_power_low", "Низкое питание", offOn, rw);
    createEnum(mask_alarm_check_procedure, "mask_alarm_check_procedure", "Запущена диагностика", offOn, rw);
    createEnum(mask_alarm_config_error, "mask_alarm_config_error", "Ошибка конфигурации", offOn, rw);

    // The prefix is state of the whole object. It is set to the channel index so that the two
    // coefficients get different keys per channel, and put back afterwards so that later keys are
    // not affected.
    const QByteArray previousPrefix = keyPrefix;
    for (size_t i = 0; i < coefficients.size(); ++i) {
        keyPrefix = QByteArray::number(int(i));
        createFloat(coefficients[i].coeff_A, prefixedKey("item.coeff_A"), "Смещение", none, none, ro);
        createFloat(coefficients[i].coeff_B, prefixedKey("item.coeff_B"), "Масштаб", none, none, ro);
    }
    keyPrefix = previousPrefix;

    // The limit 0xFFFF is the largest number that fits the 16 bits the password commands give each
    // of these.
    createInt(action_password, "action_password", "Пароль", 0, 0xFFFF, rw);
    createInt(action_password_old, "action_password_old", "Текущий пароль", 0, 0xFFFF, rw);
    createInt(action_password_new, "action_password_new", "Новый пароль", 0, 0xFFFF, rw);
    for (ParameterInt *password : {action_password, action_password_old, action_password_new})
        password->setFlag(HParameter::FlagMasked);
    // The limit matches the 24 bits this number has in command 124.
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              0xFFFFFF, rw);
    createInt(action_inditaction_test, "action_inditaction_test", *CommonTexts::instance()->text(1), 0, 255, borrowed);
    createInt(diag_memory_defect_counter, "diag_memory_defect_counter", "Volatile Memory Defect Counter", 0, 255, ro);
    createInt(diag_load_failed_ID, "diag_load_failed_ID", "Load Failed Structure ID", 0, 255, ro);
    createInt(diag_load_failed_copy_ID, "diag_load_failed_copy_ID", "Load Failed Structure Copy ID", 0, 255, ro);
    createInt(diag_flash_crc, "diag_flash_crc", "Flash CRC", 0, 0xFFFF, ro);
    createEnum(diag_mask_flash, "diag_mask_flash", "Memory Failed Mask Flash", offOn, ro);
    createEnum(diag_mask_EEPROM, "diag_mask_EEPROM", "Memory Failed Mask EEPROM", offOn, ro);
    createEnum(diag_mask_EEPROM_copy, "diag_mask_EEPROM_copy", "Memory Failed Mask EEPROM copy", offOn, ro);
    // Keys and captions count from 1, the array from 0: element 0 is "diag_diagnostic1" and
    // "Diagnostic 1".
    for (size_t i = 0; i < diag_diagnostic.size(); ++i) {
        const QString number = QString::number(i + 1);
        createInt(diag_diagnostic[i], "diag_diagnostic" + number.toLatin1(), "Diagnostic " + number, 0, 255, ro);
    }

    // The opposite direction to the reference rule above: a unit the user picks for PV is carried
    // over to the range.
    addUserChangeRule(findVariable(246).prUnits, [this] { convertRangeOnPvUnits(); });
}

void DeviceBolkA::copyRangeUnitsToPv()
{
    findVariable(246).prUnits->assign(*infoCommon.info_pv_range_units);
}

// Converts the range bounds when the user picks another PV unit. With a range of 500 to 4000 mm
// and metres chosen, the factor is 0.001, the bounds become 0.5 and 4.0, and the range unit
// becomes metres. The rules of the range unit then run, and the PV unit gets its device value
// back.
void DeviceBolkA::convertRangeOnPvUnits()
{
    DeviceParameterInfoCommon &info = infoCommon;
    ParameterEnum *rangeUnits = info.info_pv_range_units;
    ParameterEnum *pvUnits = findVariable(246).prUnits;
    // Until the range unit has been read, nothing says in which unit the bounds are, so there is
    // nothing to convert from.
    if (rangeUnits->readState != HParameter::StateRead)
        return;
    const int previous = lengthUnitIndex(rangeUnits->value());
    const int next = lengthUnitIndex(pvUnits->value());
    // An unknown unit has no usable factor and an unchanged one needs none. In both cases the
    // bounds and the range unit stay as they are.
    if (previous < 0 || next < 0 || previous == next)
        return;
    const double factor = lengthUnitFactor(previous, next);
    for (ParameterFloat *bound : {info.info_pv_range_val_hi, info.info_pv_range_val_lo})
        bound->setValue(float(double(bound->value) * factor));
    rangeUnits->setValue(pvUnits->value());
    // The range unit's rules take it as the device's: what the device holds stays its own, and the
    // new unit stays the user's edit for the next write of changed values.
    const qint16 held = pvUnits->deviceValue();
    // copyRangeUnitsToPv() is one of these rules and assigns to the PV unit, which is why its
    // device value was saved just before.
    for (const HartRule *rule : qAsConst(referenceRules)) {
        if (rule->parameter == rangeUnits && rule->function)
            rule->function();
    }
    // If the device holds millimetres and the user chose metres, the value is now 45 and the
    // stored value goes back to 49. The two differ, so the edit is still there to be written.
    pvUnits->setStoredValue(held);
}

void DeviceBolkA::buildCommands()
{
    using F = CommandField;
    DeviceParameterVariable &pv = findVariable(246);
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(pv.prUnits, WireUnsigned, 0, 8)});
    HartDeviceCommon::buildCommands();
    // This has to follow the base class call, which could otherwise add the command back.
    removeCommand(49);
    formatVariableReadCommand({&findVariable(244), &findVariable(245), &pv, &findVariable(247), &findVariable(248),
                               &findVariable(249)});
    formatVariableReadCommand({&findVariable(0), &findVariable(1), &findVariable(2), &findVariable(3)});

    // The rows go in as 0 to 15, then the alert bit 49, then 64 to 71, so the fields of the reply
    // stand in ascending order of position.
    StatusBit::addTo(addReadCommand(48), statusBits().mid(0, 13));
    HartCommand *status = findCommand(48);
    CommandField::addTo(status, {F::reply(statusExpand.status_expand_var_alert, WireBit, 49)});
    StatusBit::addTo(status, statusBits().mid(13));
    // Reads carry the fields in the reply only, writes in the request and the echo.
    const auto fields = [](CommandField (*row)(HParameter *, quint8, int, int),
                           const QList<std::pair<HParameter *, int>> &items, quint8 wire, int width) {
        // The pointer to F::reply or F::both decides the direction, so one list of parameters and
        // bit offsets serves a read command and its write command.
        QVector<CommandField> rows;
        for (const auto &item : items)
            rows.append(row(item.first, wire, item.second, width));
        return rows;
    };
    // The offsets count bits, one byte per selection: PV at 0, SV at 8, TV at 16, QV at 24.
    // Commands 50 and 51 share them and cannot drift apart.
    const QList<std::pair<HParameter *, int>> modes{
        {measure_pv_mode, 0}, {measure_sv_mode, 8}, {measure_tv_mode, 16}, {measure_qv_mode, 24}};
    addReadCommand(50, fields(&F::reply, modes, WireUnsigned, 8));
    addWriteCommand(51, fields(&F::both, modes, WireUnsigned, 8));

    // This lets the codes 0 to 3 through. The records from 244 up are read above but get no
    // commands of their own here.
    for (DeviceParameterVariable &record : variables) {
        if (record.code < 244)
            formatVariableCommands(record, -1);
    }

    // Two codes of one byte, then floats of 32 bits: 16, 48, 80 and 112. Command 129 writes the
    // first four fields at the same offsets; the saturation currents have their own write, command
    // 186, where they start at 0.
    addReadCommand(128, {F::reply(iout_type, WireUnsigned, 0), F::reply(loop_alarm_code, WireUnsigned, 8),
                         F::reply(info_out_alarm_value_lo, WireFloat, 16),
                         F::reply(info_out_alarm_value_hi, WireFloat, 48),
                         F::reply(info_out_saturation_lo, WireFloat, 80),
                         F::reply(info_out_saturation_hi, WireFloat, 112)});
    addWriteCommand(129, {F::both(iout_type, WireUnsigned, 0), F::both(loop_alarm_code, WireUnsigned, 8),
                          F::both(info_out_alarm_value_lo, WireFloat, 16),
                          F::both(info_out_alarm_value_hi, WireFloat, 48)});
    addReadCommand(132, {F::reply(conf_display_presicion, WireUnsigned, 0), F::reply(conf_display_mode, WireUnsigned, 8)});
    addWriteCommand(133, {F::both(conf_display_presicion, WireUnsigned, 0), F::both(conf_display_mode, WireUnsigned, 8)});
    // The reply to a restore carries nothing to read, and the delayed response that takes it up
    // carries no data.
    addActionCommand(136, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    // The channel number is the first byte of request and reply, and the shift follows at bit 8.
    // Two commands thus share the number 145, and two more 146, told apart by that constant.
    const std::pair<quint8, ParameterFloat *> shifts[] = {{0, conf_level1_shift}, {1, conf_level2_shift}};
    for (const auto &shift : shifts)
        addReadCommand(145, {F::requestConstant(shift.first, 0), F::replyConstant(shift.first, 0),
                             F::reply(shift.second, WireFloat, 8)});
    for (const auto &shift : shifts)
        addWriteCommand(146, {F::requestConstant(shift.first, 0), F::replyConstant(shift.first, 0),
                              F::both(shift.second, WireFloat, 8)});
    // The protection code takes the first byte, so the password lies at bits 8 to 23 here, while
    // commands 123, 136 and 177 start it at 0.
    addActionCommand(162, {F::both(infoCommon.info_write_protect_write, WireUnsigned, 0, 8),
                           F::both(action_password, WireUnsigned, 8, 16).secret()});
    addActionCommand(163, {F::both(action_password_old, WireUnsigned, 0, 16).secret(),
                           F::both(action_password_new, WireUnsigned, 16, 16).secret()});
    addReadCommand(174, {F::reply(conf_hold_mode, WireUnsigned, 0), F::reply(conf_hold_time, WireFloat, 8)});
    addWriteCommand(175, {F::both(conf_hold_mode, WireUnsigned, 0), F::both(conf_hold_time, WireFloat, 8)});
    QVector<CommandField> peakFields;
    // The floats lie back to back in the order of the array, 32 bits each: peaks[2], the lower
    // user peak of level 1, starts at bit 64.
    for (size_t i = 0; i < peaks.size(); ++i)
        peakFields.append(F::reply(peaks[i], WireFloat, int(32 * i)));
    addReadCommand(176, peakFields);
    addActionCommand(177, {F::both(action_password, WireUnsigned, 0, 16).secret()});
    addReadCommand(178, {F::reply(conf_sensor_polarity, WireUnsigned, 0)});
    addWriteCommand(179, {F::both(conf_sensor_polarity, WireUnsigned, 0)});
    // Each offset is the one before plus its width: the material starts at 8 + 16 = 24, its 63
    // characters take 504 bits, so the temperatures follow at 528 and 560 and the accuracy class
    // at 592. A changed width moves all the fields after it.
    addReadCommand(180, {F::reply(info_sensor_type, WireUnsigned, 0, 8), F::reply(info_sensor_code, WireUnsigned, 8, 16),
                         F::reply(info_materials_assembly, WireLatin1, 24, 504),
                         F::reply(info_temperature_min, WireFloat, 528, 32),
                         F::reply(info_temperature_max, WireFloat, 560, 32),
                         F::reply(info_accuracy_class, WireLatin1, 592, 32)});
    for (quint8 channel = 0; channel < coefficients.size(); ++channel) {
        const DeviceBolkAChannelCoefficients &c = coefficients[channel];
        // On the wire the scale, coeff_B, comes before the offset, coeff_A, the reverse of the
        // order in which they were created. The channel is chosen by the first byte, as in command
        // 145.
        addActionCommand(183, {F::requestConstant(channel, 0), F::replyConstant(channel, 0),
                               F::reply(c.coeff_B, WireFloat, 8, 32), F::reply(c.coeff_A, WireFloat, 40, 32)});
    }
    addReadCommand(184, {F::reply(conf_display_state, WireUnsigned, 0)});
    // The checksum fills bits 24 to 39 and the three flags take 40 to 42. The diagnostics begin at
    // the next whole byte: "Diagnostic 1" at 48, "Diagnostic 2" at 56.
    QVector<CommandField> diagnostics{F::reply(diag_memory_defect_counter, WireUnsigned, 0),
                                      F::reply(diag_load_failed_ID, WireUnsigned, 8),
                                      F::reply(diag_load_failed_copy_ID, WireUnsigned, 16),
                                      F::reply(diag_flash_crc, WireUnsigned, 24, 16),
                                      F::reply(diag_mask_flash, WireBit, 40),
                                      F::reply(diag_mask_EEPROM, WireBit, 41),
                                      F::reply(diag_mask_EEPROM_copy, WireBit, 42)};
    for (size_t i = 0; i < diag_diagnostic.size(); ++i)
        diagnostics.append(F::reply(diag_diagnostic[i], WireUnsigned, int(48 + 8 * i)));
    addActionCommand(185, diagnostics);
    addWriteCommand(186, {F::both(info_out_saturation_lo, WireFloat, 0), F::both(info_out_saturation_hi, WireFloat, 32)});
    QList<std::pair<HParameter *, int>> masks;
    // The size is read before the new entry counts, so the first mask gets bit 0 and the sixth bit
    // 5.
    for (ParameterEnum *mask : alarmMasks())
        masks.append({mask, masks.size()});
    addReadCommand(187, fields(&F::reply, masks, WireBit, -1));
    addWriteCommand(188, fields(&F::both, masks, WireBit, -1));
    // The field is in the reply too, because testIndicator() judges by deviceValue() whether a
    // test is running.
    addActionCommand(189, {F::both(action_inditaction_test, WireUnsigned, 0)});
    addReadCommand(190, {F::reply(conf_profile, WireUnsigned, 0)});
    addWriteCommand(191, {F::both(conf_profile, WireUnsigned, 0)});
    addReadCommand(194, {F::reply(info_modification, WireUnsigned, 0)});
    addWriteCommand(195, {F::both(info_modification, WireUnsigned, 0)});
    addActionCommand(123, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addActionCommand(124, {F::both(action_info_serial_number_write, WireUnsigned, 0, 24)});
}

QList<HartResponseCode> DeviceBolkA::deviceResponseCodes(const HartCommand &command) const
{
    // Built on the first call and then shared by all objects of this class. The language makes the
    // initialisation of a local static happen once, even if two threads arrive together.
    static const DeviceResponseTable table = [] {
        // These texts are common to several commands, and a bare number in add() refers to one of
        // them. A number with a text has that meaning for the listed commands alone: 9 is a wrong
        // loop current mode for 129, but a wrong password for 162.
        DeviceResponseTable t({{2, HartResponseCode::Error, QStringLiteral("Invalid Selection")},
                               {3, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Large")},
                               {4, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Small")},
                               {5, HartResponseCode::Error, QStringLiteral("Too few data bytes received")},
                               {6, HartResponseCode::Error, QStringLiteral("Device-Specific Command Error")},
                               {7, HartResponseCode::Error, QStringLiteral("In Write Protect Mode")},
                               {19, HartResponseCode::Error,
                                QStringLiteral("Device Variable Index not Allowed for This Command")}});
        t.add({129}, {5, 6, 7, {9, "Invalid Loop Current Mode"}, {10, "Invalid Alarm Selection"},
                      {11, "In Multi-drop Mode (Loop Current Not Active)"}, {12, "Low Level Alarm Current Too Low"},
                      {13, "Low Level Alarm Current Too High"}, {15, "High Level Alarm Current Too Low"},
                      {28, "High Level Alarm Current Too High"}, {29, "Low and High Level Alarm Currents Out of Range"}});
        t.add({133}, {5, 6, 7, {9, "Precision Too High"}, {10, "Invalid Display Mode"},
                      {11, "Invalid Display Mode and Precision"}});
        t.add({136}, {2, 6, 7, {9, "Restore Failed"}, {33, "Delayed Response Initiated"},
                      {34, HartResponseCode::Error, "Delayed Response Running"},
                      {36, HartResponseCode::Error, "Delayed Response Conflict"}});
        t.add({145}, {6, 19});
        t.add({146}, {3, 4, 5, 6, 7, 19});
        t.add({162}, {2, 5, 6, {9, "Invalid Password"}});
        t.add({163}, {5, 6, 7, {9, "Invalid Current Password"}});
        // Code 8 is entered as a warning, not an error: the device took the write but stored the
        // nearest value it can hold.
        t.add({175}, {2, 3, 4, 5, 6, 7, {8, HartResponseCode::Warning, "Set to Nearest Possible Value"}});
        t.add({177}, {5, 6, 7, {9, "Invalid Password"}});
        t.add({179, 191, 195}, {2, 5, 6, 7});
        t.add({183, 189}, {2, 6});
        t.add({186}, {5, 6, 7, {9, "Saturation Current Low too Low"}, {10, "Saturation Current Low too High"},
                      {11, "Saturation Current High too Low"}, {12, "Saturation Current High too High"},
                      {13, "Low and High Saturation Currents Out of Range"}});
        t.add({188}, {5, 6, 7, {9, "Wrong Alarm Mask"}});
        return t;
    }();
    return table.codes(command.number);
}

void DeviceBolkA::buildActions()
{
    HartDeviceCommon::buildActions();
    // The device may restore at once or take the restore up with a delayed response.
    actionRestoreFactory =
        addProcedure(QStringLiteral("Восстановить заводскую конфигурацию"), [this](HartAction &a) {
            return runFactoryRestore(a, action_password, false, DelayedStart::Optional);
        });
    // Without a handler there is nothing to send through, so the body returns false before the
    // password change starts. The other addAction() bodies here do the same.
    actionChangePassword = addAction(QStringLiteral("Смена пароля"), [this](HartAction &a) {
        return handler && runPasswordChange(a, action_password_old, action_password_new);
    });
    actionWriteProtect = addAction(QStringLiteral("Установка защиты от записи"), [this](HartAction &a) {
        return handler && runWriteProtection(a, action_password);
    });
    actionResetUserPeaks =
        addAction(QStringLiteral("Сбросить пользовательские пиковые значения"),
                  [this](HartAction &a) { return handler && runCodeCommand(a, 7, action_password, 177); });
    addProcedure(actionPvZero, QStringLiteral("Установка нуля PV"), &DeviceBolkA::setPvZero);
    formatVariableTrimAction(actionTrimLevel1, &trims[0], &findVariable(0), -1, true);
    formatVariableTrimAction(actionTrimLevel2, &trims[1], &findVariable(1), -1, true);
    // Both trims are for levels, so they offer the same two length units as the level records.
    for (DeviceParameterVariableTrim &trim : trims)
        trim.setUnitsList(&listBolkLengthUnits);
    actionSerialNumber = addProcedure(QStringLiteral("Запись серийного номера"), [this](HartAction &a) {
        return runIdentifierWrite(a, action_info_serial_number_write);
    });
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    addProcedure(actionIndicatorTest, QStringLiteral("Проверка индикатора"), &DeviceBolkA::testIndicator);
    actionSaveFactory = addAction(QStringLiteral("Сохранить заводскую конфигурацию"), [this](HartAction &a) {
        return handler && runFactorySave(a, action_password);
    });
}

bool DeviceBolkA::setPvZero(HartAction &action)
{
    HartActionInputPtr input = newInput(4, action);
    input->addParameter(infoCommon.info_device_type_text);
    // A refusal ends the action before command 43 is sent, so the zero point is not touched.
    if (!ask(input))
        return false;
    int progress = 0;
    // The short circuit skips the pause if command 43 fails. readAnewAfter() gets the combined
    // result either way, and its answer is the result of the action.
    return readAnewAfter(send(43, &progress, 30) && wait(1000, &progress, 100));
}

bool DeviceBolkA::sendIndicatorTest(quint8 key)
{
    {
        // The device's once it takes it: the reply carries it back.
        std::lock_guard<std::mutex> values(valueMutex);
        action_inditaction_test->setValue(key);
    }
    // The lock is already released here. Held across the exchange, it would block other users of
    // the values until the device had answered.
    int progress = 0;
    const bool sent = send(189, &progress, 100);
    // wait() stands first so that the pause also follows a failed send; the other way round a
    // failure would skip it. The result is true if both went well.
    return wait(100, &progress, 100) && sent;
}

bool DeviceBolkA::testIndicator(HartAction &action)
{
    int progress = 0;
    // The window below shows whether a display is present, so that is read first. Without an
    // answer no test is offered.
    if (!send(184, &progress, 50))
        return false;
    HartActionInputPtr input = newInput(0, action);
    input->addParameter(conf_display_state);
    // The key given to a button comes back as continueKey and is sent to the device unchanged, so
    // these constants are the values of command 189.
    input->buttons.append({QStringLiteral("Остановить проверку"), IndicatorStop, true});
    input->buttons.append({QStringLiteral("Запустить проверку"), IndicatorRun, true});
    input->buttons.append({QStringLiteral("Запустить проверку однократно"), IndicatorOnce, true});
    input->addButton(HartActionInput::KeyClose);

    // A running test is stopped on every way out, also while the port is being stopped.
    HartModeHold stop(
        handler, this, findCommand(189),
        [this] {
            // Until this point the parameter still holds the key of the last button pressed;
            // without the stop key the command would repeat it instead of ending the test.
            std::lock_guard<std::mutex> values(valueMutex);
            action_inditaction_test->setValue(IndicatorStop);
        },
        {}, QStringLiteral("Ошибка завершения проверки индикатора: индикатор остаётся в режиме проверки"));
    // Running until the device takes another key in this run (no command reads the test): a single
    // run ends by itself.
    stop.follow([this] { return action_inditaction_test->deviceValue() != IndicatorRun; });
    // Closing the window counts as success. The result turns false if a test command or the final
    // stop fails.
    bool result = true;
    while (ask(input) && !input->finished) {
        // The window can also return without a button having been pressed. The change mark is
        // cleared and the window shown again, with nothing sent.
        if (!input->continueRequested) {
            input->parameterChanged = false;
            continue;
        }
        // Cleared before sending, so that one press sends one command and the next round waits for
        // a new press.
        input->continueRequested = false;
        const quint8 key = input->continueKey;
        // The send goes through the hold, which then asks the condition above whether the test has
        // ended. A failure leaves the loop but still reaches the stop below, since the device may
        // have started the test anyway.
        if (!stop.sendFollowed(*stop.command(), [this, key] { return sendIndicatorTest(key); })) {
            result = false;
            break;
        }
    }
    input->releaseValues();
    // If the device last took the stop key or the single run, the condition given to follow()
    // reports the test as over and there is nothing left to stop.
    if (stop.isArmed()) {
        progress = 0;
        // A failed stop makes the whole action fail, even if all the button commands went through.
        if (!stop.release(&progress, 100))
            result = false;
        // After a closed window or the stop button the port is interrupted and this ends at once.
        wait(100, &progress, 100);
    }
    return result;
}

QVector<MenuEntry> DeviceBolkA::variableDetailGroup(DeviceParameterVariable &r)
{
    // The name of the value serves as the heading, so each record passed in forms a group of its
    // own.
    return {MenuEntry::group(*r.prValue->name()), r.prValue, r.prUnits, r.prPdq, r.prLs, r.prClass,
            r.prDamping, r.prLtl, r.prUtl, r.prMinSpan, r.prFamily, r.prPeriod, r.prPresicion};
}

void DeviceBolkA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    const DeviceParameterMeasCommon &meas = measCommon;
    using E = MenuEntry;

    QVector<MenuEntry> configuration{
        E::group("Параметры"), conf_level1_shift, conf_level2_shift, conf_sensor_polarity, actionRestoreFactory,
        E::group("Сенсор"), info.conf_pv_serial_num, info.conf_out_current_mode, info.info_write_protect,
        info.info_hart_version, info.info_pv_damping, info.info_pv_limit_utl, info.info_pv_limit_ltl,
        info.info_pv_min_spawn, E::group("Дисплей"), conf_display_presicion, conf_display_mode, conf_display_state,
        E::group("Токовый выход"), info.info_pv_range_val_hi, info.info_pv_range_val_lo, info.info_pv_range_units,
        info.info_pv_transf_func, commonActions[ActionTrimCurrent], E::group("Фиксированный ток"),
        commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue,
        E::group("Маска ошибок")};
    // The masks have to follow directly, because the heading for them is the last entry of the
    // list above.
    for (ParameterEnum *mask : alarmMasks())
        configuration.append(mask);
    // The submenu repeats some entries of the menu, such as the fixed current. They are the same
    // objects, so a value edited in one place is the one shown in the other.
    configuration.append(E::submenu(
        "Токовый выход",
        {E::group("Токовый выход"), info.conf_out_current_mode, iout_type, loop_alarm_code, info_out_alarm_value_lo,
         info_out_alarm_value_hi, info_out_saturation_lo, info_out_saturation_hi, conf_hold_mode, conf_hold_time,
         commonActions[ActionTrimCurrent], E::group("Фиксированный ток"), commonActions[ActionFixedCurrentMenu],
         act.prFixedCurrentMode, act.prFixedCurrentValue}));
    addMenu("Конфигурация", configuration);

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], actionRestoreFactory, actionChangePassword, actionWriteProtect,
             actionTrimLevel1, actionTrimLevel2, actionPvZero, actionIndicatorTest,
             E::extended({commonActions[ActionLoadFactoryConfig], actionSaveFactory, actionSerialNumber})});

    // The sensor heading occurs twice: the first group holds the general sensor data of the base
    // class, the second the fields that command 180 reads for this model.
    addMenu("Информация",
            {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
             info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request, info.info_prb_response,
             info.device_address, info.conf_out_current_mode, info_modification, E::group("Сенсор"),
             info.info_pv_serial_num, info.info_pv_class, info.info_pv_limit_utl, info.info_pv_limit_ltl,
             info.info_pv_min_spawn, info.info_pv_limit_units, E::group("Версия"), info.info_serial_number,
             info.info_device_version, info.info_soft_version, info.info_hard_version, E::group("Идентификация"),
             info.info_tag, info.info_long_tag, info.info_asm_number, info.info_date, info.info_descriptor,
             info.info_message, E::group("Токовый выход"), info.info_out_profile, info.info_phys_signal,
             info.info_out_current_mode, info.info_pv_transf_func, info.info_pv_alarm_code, E::group("Сенсор"),
             info_sensor_type, info_sensor_code, info_materials_assembly, info_temperature_min, info_temperature_max,
             info_accuracy_class});

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Расширенный статус"));
    const QVector<StatusBit> bits = statusBits();
    for (int i = 0; i < bits.size(); ++i) {
        // The same split as in command 48: the alert bit is listed after the 13 rows of positions
        // 0 to 15 and before the row of position 64.
        if (i == 13)
            statuses.append(statusExpand.status_expand_var_alert);
        // The slot is the address of a member, so reading it here gives the parameter that
        // StatusBit::createAll() put there.
        statuses.append(*bits[i].slot);
    }
    statuses.append({E::group("Служебные"), commonActions[ActionResetConfigChanged], commonActions[ActionRestart],
                     E::group("Пиковые значения")});
    for (ParameterFloat *peak : peaks)
        statuses.append(peak);
    statuses.append(actionResetUserPeaks);
    addMenu("Статусы", statuses);

    QVector<MenuEntry> values{E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV,
                              meas.prValueQV};
    for (int code : {246, 247, 248, 249})
        values.append(findVariable(code).prPresicion);
    // Makes the block that PV, SV, TV and QV have in common: a heading, the selector, then value,
    // unit and two status entries of the record with that code.
    const auto dynamic = [this](const char *caption, ParameterEnum *mode, int code) {
        DeviceParameterVariable &r = findVariable(code);
        return QVector<MenuEntry>{MenuEntry::group(caption), mode, r.prValue, r.prUnits, r.prPdq, r.prLs};
    };
    QVector<MenuEntry> main = dynamic("PV", measure_pv_mode, 246);
    // The loop output depends on PV, so its group comes before the SV block. Code 245 is the loop
    // current and 244 the percentage of the range.
    main.append({E::group("Токовый выход"), findVariable(245).prValue, findVariable(244).prValue,
                 info.info_pv_range_val_hi, info.info_pv_range_val_lo, info.info_pv_range_units,
                 info.info_pv_transf_func});
    main += dynamic("SV", measure_sv_mode, 247);
    main += dynamic("TV", measure_tv_mode, 248);
    main += dynamic("QV", measure_qv_mode, 249);
    for (int code : {245, 246, 247, 248, 249})
        main.append(E::init(findVariable(code).prPresicion));
    values.append(E::submenu("Основные", main));
    QVector<MenuEntry> more;
    // Joins the detailed groups of both levels and both temperatures, in code order, into a single
    // submenu.
    for (int code : {0, 1, 2, 3})
        more += variableDetailGroup(findVariable(code));
    values.append(E::submenu("Дополнительные", more));
    addMenu("Переменные", values);
}
