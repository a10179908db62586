/*
 * Describes one HART pressure transmitter to its base class as choice lists, parameters, command
 * layouts, service actions, menus and response texts. The steps build on each other: parameters
 * keep the addresses of lists, command fields take parameter pointers, and menus take pointers to
 * parameters and actions, so the lists must come first and the menus last. Features common to
 * similar transmitters are delegated to shared, and the factory and calibration memory to blocks;
 * both work on this object through the reference they are given. Commands, actions and menus find
 * the variable records by code.
 */
#include "deviceostraa2.h"

#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "pressureunits.h"

#include <initializer_list>

// Sets the names alone. The parameter and action pointers of this class stay null until the build
// methods run, so nothing may be read through them earlier.
DeviceOstraA2::DeviceOstraA2()
{
    modelName = QStringLiteral("ОСТРА-А2");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceOstraA2::variableByCode(int code)
{
    // The result is dereferenced unchecked, which relies on the lookup falling back to the first
    // record. A mistyped code therefore gives a wrong variable, not an error.
    return *HartDeviceCommon::variableByCode(variables, code);
}

void DeviceOstraA2::buildListItems()
{
    HartDeviceCommon::buildListItems();
    shared.fillLists();
    // The leading :: is needed because the member list of the same name hides the free function
    // inside this class.
    pressureUnitList = ::pressureUnitList();
    pressureUnitIndexList = ::pressureUnitIndexList();
    // Besides the reed switch, this list serves the alarm masks, the flash and EEPROM masks and
    // the memory blocks, so a change to its texts shows in those places too.
    reedSwitchList = {{"выкл", 0}, {"вкл", 1}};
    displayTypeList = {{"Давление", 0}, {"Проценты от диапазона", 1}};
    displayPresenceList = {{"дисплея нет", 0}, {"дисплей есть", 1}};
    profileList = {{"Стандартный", 0}, {"NAMUR NE 43", 1}};
    // The code is the power of two of the gain: code 3 stands for 2^3 = 8, code 5 for 32.
    adcGainList = {{"1", 0}, {"2", 1}, {"4", 2}, {"8", 3}, {"16", 4}, {"32", 5}};
}

QVector<StatusBit> DeviceOstraA2::statusBits()
{
    // Each entry holds the address of the member pointer, not its value, because the first call
    // comes from buildParameters while the pointers are still null and createAll has yet to fill
    // them. The last number is the place of the bit counted through the whole reply of command 48:
    // 71 = 8 * 8 + 7 is bit 7 of byte 8.
    return {
        {&status_sequence_error, "status_sequence_error", "Ошибка последовательности ", 0},
        {&status_restore_RAM, "status_restore_RAM", "Произошло восстановление копии ОЗУ из EEPROM", 1},
        {&status_factory_par_error, "status_factory_par_error", "Ошибка заводских параметров", 2},
        {&status_config_error, "status_config_error", "Ошибка конфигурации", 3},
        {&status_i_output_not_stable, "status_i_output_not_stable", "Токовый выход нестабилен", 8},
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 9},
        {&status_snr_break, "status_snr_break", "Обрыв сенсора", 10},
        {&status_snr_not_ready, "status_snr_not_ready", "Данные не готовы", 13},
        {&status_spec_p_range, "status_spec_p_range", "Давление вне диапазона", 19},
        {&status_spec_p_limit, "status_spec_p_limit", "Давление вышло за пределы", 20},
        {&status_spec_t_sensor, "status_spec_t_sensor", "Т сенсора вышло за пределы", 22},
        {&status_spec_t_device, "status_spec_t_device", "Т устройства вышло за пределы", 23},
        {&status_deff_simulation, "status_deff_simulation", "Режим симуляции", 64},
        {&status_deff_nval_mem_err, "status_deff_nval_mem_err", "Ошибка с ПЗУ", 65},
        {&status_deff_val_mem_err, "status_deff_val_mem_err", "Ошибка в ОЗУ", 66},
        {&status_deff_wd_reset, "status_deff_wd_reset", "Сторожевой таймер", 67},
        {&status_deff_voltage_rng, "status_deff_voltage_rng", "Плохое питание", 68},
        {&status_deff_cond_rng, "status_deff_cond_rng", "Плохие внешние условия", 69},
        {&status_deff_elect_fail, "status_deff_elect_fail", "Сбой электроники", 70},
        {&status_deff_conf_lock, "status_deff_conf_lock", "Конфигурация устройства защищена", 71},
    };
}

// The order is part of the protocol: the index in this list becomes the bit number in commands 187
// and 188, from 0 for the hardware failure to 5 for the configuration error. The pointers are
// copied, so call it after buildParameters has created the masks.
QList<ParameterEnum *> DeviceOstraA2::alarmMasks() const
{
    return {mask_alarm_hardware_fail, mask_alarm_sensor_fail,     mask_alarm_out_of_spec,
            mask_alarm_power_low,     mask_alarm_check_procedure, mask_alarm_config_error};
}

void DeviceOstraA2::buildParameters()
{
    // The base part runs first because lines below change parameters reached through infoCommon,
    // which must exist by then.
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    OstraPressureCommon &s = shared;
    const quint16 rw = HParameter::AccessReadWrite;
    const quint16 ro = HParameter::AccessReadOnly;
    const float none = unbounded;
    // The same off/on items as the status flags.
    QList<ListItem> *offOn = &reedSwitchList;

    s.createPeaks(*this);
    s.createSensorInfo(*this);
    s.createMeasureModes(*this);

    // Gives the records their codes and units; variableByCode can tell them apart only after this
    // call.
    OstraPressureCommon::createVariables(*this, variables, &pressureUnitList);

    StatusBit::createAll(*this, statusBits());
    s.createOutput(*this);
    createFloat(info_out_saturation_lo, "info_out_saturation_lo", "Ток насыщения нижнего уровня", none, none, rw);
    createFloat(info_out_saturation_hi, "info_out_saturation_hi", "Ток насыщения верхнего уровня", none, none, rw);
    s.createRootFunction(*this);
    s.createAlarmHold(*this);
    // Read-only here to agree with buildCommands, which removes the command that writes the serial
    // number.
    info.conf_pv_serial_num->setWritable(false);
    // Both saturation currents share one pointer to the text of unit 39 instead of a copy, so the
    // string behind it has to outlive them.
    const QString *milliampere = OstraPressureCommon::itemText(listUnits, 39);
    info_out_saturation_lo->unitText = milliampere;
    info_out_saturation_hi->unitText = milliampere;

    s.createDisplay(*this, &displayTypeList);
    // Read-only, since the presence of a display is reported by command 184 and has no write
    // command.
    createEnum(conf_display_state, "conf_display_state", "Наличие дисплея", &displayPresenceList, ro);
    s.createShift(*this);
    s.createReedSwitch(*this, &reedSwitchList);
    s.createPolarity(*this);
    createEnum(conf_profile, "conf_profile", "Профиль", &profileList, rw);
    // Writable because buildCommands adds command 47 to send it.
    info.info_pv_transf_func->setWritable(true);

    createEnum(mask_alarm_hardware_fail, "mask_alarm_hardware_fail", "Аппаратный сбой", offOn, rw);
    createEnum(mask_alarm_sensor_fail, "mask_alarm_sensor_fail", "Ошибка сенсора", offOn, rw);
    createEnum(mask_alarm_out_of_spec, "mask_alarm_out_of_spec", "Вне спецификации", offOn, rw);
    createEnum(mask_alarm_power_low, "mask_alarm_power_low", "Низкое питание", offOn, rw);
    createEnum(mask_alarm_check_procedure, "mask_alarm_check_procedure", "Запущена диагностика", offOn, rw);
    createEnum(mask_alarm_config_error, "mask_alarm_config_error", "Ошибка конфигурации", offOn, rw);
    // The lists are handed over by address, so they must stay members of this object and not be
    // local variables.
    blocks.createParameters(*this, {&pressureUnitIndexList, &reedSwitchList, &adcGainList},
                            OstraMemoryBlocks::IndexNames);

    s.createInputs(*this);
    // The limits follow the field widths in command 185: 0 to 255 for a one-byte value and 0 to
    // 0xFFFF for the two-byte flash CRC.
    createInt(diag_memory_defect_counter, "diag_memory_defect_counter", "Volatile Memory Defect Counter", 0, 255,
              ro);
    createInt(diag_load_failed_ID, "diag_load_failed_ID", "Load Failed Structure ID", 0, 255, ro);
    createInt(diag_load_failed_copy_ID, "diag_load_failed_copy_ID", "Load Failed Structure Copy ID", 0, 255, ro);
    createInt(diag_flash_crc, "diag_flash_crc", "Flash CRC", 0, 0xFFFF, ro);
    createEnum(diag_mask_flash, "diag_mask_flash", "Memory Failed Mask Flash", offOn, ro);
    createEnum(diag_mask_EEPROM, "diag_mask_EEPROM", "Memory Failed Mask EEPROM", offOn, ro);
    createEnum(diag_mask_EEPROM_copy, "diag_mask_EEPROM_copy", "Memory Failed Mask EEPROM copy", offOn, ro);
    createInt(diag_diagnostic1, "diag_diagnostic1", "Diagnostic 1", 0, 255, ro);
    createInt(diag_diagnostic2, "diag_diagnostic2", "Diagnostic 2", 0, 255, ro);
    createInt(diag_diagnostic3, "diag_diagnostic3", "Diagnostic 3", 0, 255, ro);
    createInt(diag_diagnostic4, "diag_diagnostic4", "Diagnostic 4", 0, 255, ro);

    // Has to follow createVariables, as it works on the records which that call sets up.
    s.addPressureUnitRules(*this, variables, &pressureUnitList);
}

void DeviceOstraA2::buildCommands()
{
    using F = CommandField;
    OstraPressureCommon &s = shared;
    // The eight variables are read in two groups: the five with the codes 244 to 248 that HART
    // reserves for dynamic values, then the transmitter's own 0, 1 and 2.
    formatVariableReadCommand({&variableByCode(244), &variableByCode(245), &variableByCode(246),
                               &variableByCode(247), &variableByCode(248)});
    formatVariableReadCommand({&variableByCode(0), &variableByCode(1), &variableByCode(2)});

    // The reply is put together in two steps: the flags from statusBits, then the variable alert
    // at bit 49, which is bit 1 of byte 6.
    HartCommand *status = addReadCommand(48);
    StatusBit::addTo(status, statusBits());
    CommandField::addTo(status, {F::reply(statusExpand.status_expand_var_alert, WireBit, 49, 1)});
    addActionCommand(43, {});
    // The unit code comes from variable 246 because HART command 44 sets the units of the primary
    // variable.
    addWriteCommand(44, {F::both(variableByCode(246).prUnits, WireUnsigned, 0, 8)});
    addWriteCommand(47, {F::both(infoCommon.info_pv_transf_func, WireUnsigned, 0, 8)});
    s.addCommand(*this, 50);
    for (DeviceParameterVariable &variable : variables) {
        // Codes 0, 1 and 2 pass and get commands of their own. The codes 244 to 248 are skipped,
        // since they stand for values mapped from elsewhere and not for separate measurements.
        if (variable.code <= 243)
            formatVariableCommands(variable, -1);
    }

    // Unlike the other build methods, this one calls the base class midway. The removal of command
    // 49 must stay after this call, or the base class could add the command again.
    HartDeviceCommon::buildCommands();
    // The sensor's serial number is the factory's to write.
    removeCommand(49);

    // Command 128 must be in this list, because its reply is extended right after the loop. The
    // low saturation current starts at bit 80 (byte 10) and the high one at bit 112 (byte 14), so
    // the reply reaches 144 bits, or 18 bytes.
    for (quint16 number : {128, 129, 130, 131, 132, 133, 134, 135, 136, 145, 146, 162, 163, 174, 175, 176, 177,
                           178, 179, 180})
        s.addCommand(*this, number);
    // This transmitter reports its saturation currents with the output settings.
    CommandField::addTo(findCommand(128), {F::reply(info_out_saturation_lo, WireFloat, 80, 32),
                                           F::reply(info_out_saturation_hi, WireFloat, 112, 32)});

    addReadCommand(184, {F::reply(conf_display_state, WireUnsigned, 0, 8)});
    // The three mask bits 40 to 42 share byte 5. Bits 43 to 47 hold no field, so the diagnostic
    // bytes start at bit 48, and the reply ends after bit 79, at 10 bytes.
    addActionCommand(185, {F::reply(diag_memory_defect_counter, WireUnsigned, 0, 8),
                           F::reply(diag_load_failed_ID, WireUnsigned, 8, 8),
                           F::reply(diag_load_failed_copy_ID, WireUnsigned, 16, 8),
                           F::reply(diag_flash_crc, WireUnsigned, 24, 16),
                           F::reply(diag_mask_flash, WireBit, 40, 1),
                           F::reply(diag_mask_EEPROM, WireBit, 41, 1),
                           F::reply(diag_mask_EEPROM_copy, WireBit, 42, 1),
                           F::reply(diag_diagnostic1, WireUnsigned, 48, 8),
                           F::reply(diag_diagnostic2, WireUnsigned, 56, 8),
                           F::reply(diag_diagnostic3, WireUnsigned, 64, 8),
                           F::reply(diag_diagnostic4, WireUnsigned, 72, 8)});
    // Request and reply have the same layout, two floats at bytes 0 and 4. The offsets differ from
    // those in command 128, where the same parameters are read.
    addWriteCommand(186, {F::both(info_out_saturation_lo, WireFloat, 0, 32),
                          F::both(info_out_saturation_hi, WireFloat, 32, 32)});
    QVector<F> masks;
    int bit = 0;
    // Numbers the bits by position in alarmMasks: the third mask, out of specification, gets bit
    // 2. Inserting a mask in the middle would shift the bits of those after it.
    for (ParameterEnum *mask : alarmMasks())
        masks.append(F::both(mask, WireBit, bit++, 1));
    // The read command uses the same layout as the write command below, reduced to its reply half,
    // so the two cannot drift apart.
    addReadCommand(187, OstraPressureCommon::replyOf(masks));
    addWriteCommand(188, masks);
    // Carries a constant instead of a parameter in both directions. The number 189 is repeated in
    // buildActions, and the two must change together.
    addActionCommand(189, {F::requestConstant(2, 0), F::replyConstant(2, 0)});
    addReadCommand(190, {F::reply(conf_profile, WireUnsigned, 0, 8)});
    addWriteCommand(191, {F::both(conf_profile, WireUnsigned, 0, 8)});
    s.addCommand(*this, 123);
    s.addCommand(*this, 124);
    blocks.addCommands(*this);
}

void DeviceOstraA2::buildActions()
{
    HartDeviceCommon::buildActions();
    // Passes the number of the command defined in buildCommands, because it differs between
    // transmitters.
    shared.addProcedures(*this, 189);
    // The trim works on variable 0, the pressure measurement itself, and not on 246, the primary
    // variable. The unit list is set afterwards on the same object.
    formatVariableTrimAction(actionPressureTrim, &pressureTrim, &variableByCode(0), -1, true);
    pressureTrim.setUnitsList(&pressureUnitList);
    // Without a handler the action returns false at once and nothing is sent. The lambda captures
    // this, so the action must not outlive the device.
    actionServiceParameters =
        addAction(QStringLiteral("Запись сервисных параметров"),
                  [this](HartAction &action) { return handler && runServiceParameters(action); });
    actionCalibration = addAction(QStringLiteral("Запись калибровочных коэффициентов"),
                                  [this](HartAction &action) { return handler && blocks.writeCalibration(*this, action); });
}

bool DeviceOstraA2::runServiceParameters(HartAction &action)
{
    return blocks.writeServiceParameters(*this, action);
}

void DeviceOstraA2::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    OstraPressureCommon &s = shared;
    DeviceParameterVariable &pv = variableByCode(246);
    using E = MenuEntry;

    // The entries copy pointers, so the parameters and actions named here must already be created.
    // The last entry is the heading for the alarm masks, which the loop below appends; anything
    // added at the end of this list would come between the heading and its masks.
    QVector<MenuEntry> configuration{
        E::group("Общие параметры"), info.info_write_protect, s.measure_pv_mode, info.info_pv_damping, pv.prUnits,
        info.info_pv_range_val_hi, info.info_pv_range_val_lo, E::group("Сенсор"), info.conf_pv_serial_num,
        s.conf_pressure_shift, s.conf_sealed_contact, info.info_pv_limit_utl, info.info_pv_limit_ltl,
        info.info_pv_min_spawn, s.info_sensor_type, s.info_sensor_code, s.info_materials_assembly,
        s.info_temperature_min, s.info_temperature_max, s.info_accuracy_class, E::group("Маска ошибок")};
    for (ParameterEnum *mask : alarmMasks())
        configuration.append(mask);
    // Appended after the masks so that the submenu closes the page. The range limits appear both
    // here and on the page above, as two entries for the same parameters.
    configuration.append(E::submenu(
        "Токовый выход",
        {E::group("Аналоговый выход"), conf_profile, info.info_pv_range_val_hi, info.info_pv_range_val_lo,
         info.info_pv_range_units, info.info_pv_transf_func, s.iout_type, s.loop_alarm_code,
         s.info_out_alarm_value_lo, s.info_out_alarm_value_hi, info_out_saturation_lo, info_out_saturation_hi,
         s.loop_alarm_hold_type, s.loop_alarm_hold_duration, E::group("Передаточная функция"),
         info.info_pv_transf_func, s.conf_root_linearization, s.conf_root_cutoff, s.conf_root_hysteresis,
         commonActions[ActionTrimCurrent], s.actionRestoreFactory, E::group("Фиксированный ток"),
         commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue}));
    addMenu("Конфигурация", configuration);

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], s.actionRestoreFactory, actionPressureTrim, s.actionPolarity,
             s.actionVisualSearch,
             E::extended({E::group("Калибровка"), commonActions[ActionLoadFactoryConfig], s.actionSaveFactory,
                          s.actionSerialNumber})});

    addMenu("Информация", OstraPressureCommon::informationMenu(
                              *this, {conf_display_state, s.display_precision, s.display_type}));

    // The twenty flags are split by hand over three lists: bits 64 to 71, then the eight flags
    // from bits 8 to 23, then bits 0 to 3 together with the variable alert. A flag added to
    // statusBits must be added here too, or it will not be shown.
    addMenu("Статусы",
            OstraPressureCommon::statusesMenu(
                *this,
                {status_deff_simulation, status_deff_nval_mem_err, status_deff_val_mem_err, status_deff_wd_reset,
                 status_deff_voltage_rng, status_deff_cond_rng, status_deff_elect_fail, status_deff_conf_lock},
                {status_i_output_not_stable, status_snr_adc_failure, status_snr_break, status_snr_not_ready,
                 status_spec_p_range, status_spec_p_limit, status_spec_t_sensor, status_spec_t_device},
                {statusExpand.status_expand_var_alert, status_sequence_error, status_restore_RAM,
                 status_factory_par_error, status_config_error}));

    addMenu("Пиковые значения", s.peaksMenu());
    addMenu("Переменные", s.variablesMenu(*this, variables));
}

QList<HartResponseCode> DeviceOstraA2::deviceResponseCodes(const HartCommand &command) const
{
    // Built once, on the first call, and then shared by all objects of this class; the table must
    // therefore not depend on the state of one device.
    static const DeviceResponseTable table = [] {
        DeviceResponseTable t = OstraPressureCommon::responseTable();
        t.add({125}, {2, 6});
        t.add({126}, {2, 5, 6, 7, 33, 34, 36});
        // Plain numbers give a code without a text, and pairs bring their own text. The texts
        // belong to a command because codes repeat: 9 is an invalid current mode here but a low
        // saturation current in 186.
        t.add({129}, {5, 6, 7, {9, "Invalid Loop Current Mode"}, {10, "Invalid Alarm Selection"},
                      {11, "In Multi-drop Mode (Loop Current Not Active)"}, {12, "Low Level Alarm Current Too Low"},
                      {13, "Low Level Alarm Current Too High"}, {15, "High Level Alarm Current Too Low"}});
        t.add({135}, {5, 6, 7, {9, "Invalid Sealed Contact Function State"}});
        // Codes 9 and 10 concern the low current, 11 and 12 the high one, and 13 the two taken
        // together.
        t.add({186}, {5, 6, 7, {9, "Saturation Current Low too Low"}, {10, "Saturation Current Low too High"},
                      {11, "Saturation Current High too Low"}, {12, "Saturation Current High too High"},
                      {13, "Low and High Saturation Currents Out of Range"}});
        t.add({188}, {5, 6, 7, {9, "Wrong Alarm Mask"}});
        t.add({191}, {2, 5, 6, 7});
        return t;
    }();
    return table.codes(command.number);
}
