/*
 * Describes a HART pressure transmitter whose zero button, output current shift and write
 * protection procedures are added to the features it takes from shared. Lists are filled first,
 * since parameters keep their addresses; commands then refer to the parameters, and menus to
 * parameters and actions. Most parameters and commands are created by shared on this object, after
 * which this code adjusts formats, access and fields. Such adjustments must therefore follow the
 * call that creates their target.
 */
#include "deviceostrab.h"

#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartmenu.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "pressureunits.h"

DeviceOstraB::DeviceOstraB() {}

DeviceParameterVariable &DeviceOstraB::variableByCode(int code)
{
    // Dereferences the result unchecked, so the base lookup has to return a record even for an
    // unknown code.
    return *HartDeviceCommon::variableByCode(variables, code);
}

void DeviceOstraB::buildListItems()
{
    HartDeviceCommon::buildListItems();
    shared.fillLists();
    // The :: selects the free function; without it the name would mean the member list being
    // assigned.
    pressureUnitList = ::pressureUnitList();
    displayTypeList = {{"Давление", 0}, {"Проценты от диапазона", 1}, {"Значение тока", 2}};
    // Used by both the reed switch and the zero button, so its texts must suit the two.
    offOnList = {{"выкл", 0}, {"вкл", 1}};
}

QVector<StatusBit> DeviceOstraB::statusBits()
{
    // The positions are not those of DeviceOstraA2: pressure out of range is bit 11 here and bit
    // 19 there, so entries cannot be copied between the classes. Bits 8 to 15 fill byte 1 of the
    // command 48 reply, and bits 64 to 71 fill byte 8. Addresses of the pointers are returned so
    // that createAll can fill them.
    return {
        {&status_i_output_not_stable, "status_i_output_not_stable", "Токовый выход нестабилен", 8},
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 9},
        {&status_snr_break, "status_snr_break", "Обрыв сенсора", 10},
        {&status_spec_p_range, "status_spec_p_range", "Давление вне диапазона", 11},
        {&status_spec_p_limit, "status_spec_p_limit", "Давление вышло за пределы", 12},
        {&status_snr_not_ready, "status_snr_not_ready", "Данные не готовы", 13},
        {&status_spec_t_sensor, "status_spec_t_sensor", "Т сенсора вышло за пределы", 14},
        {&status_spec_t_device, "status_spec_t_device", "Т устройства вышло за пределы", 15},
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

void DeviceOstraB::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    OstraPressureCommon &s = shared;

    s.createPeaks(*this);
    s.createSensorInfo(*this);
    s.createMeasureModes(*this);

    // Must come before the first variableByCode call, which compares the codes set here.
    OstraPressureCommon::createVariables(*this, variables, &pressureUnitList);

    StatusBit::createAll(*this, statusBits());

    // The alarm current parameters have to exist before the lines below set their format through
    // the pointers.
    s.createOutput(*this);
    // Alarm currents in general notation with six significant digits.
    s.info_out_alarm_value_lo->format = 0;
    s.info_out_alarm_value_hi->format = 0;
    s.createRootFunction(*this);
    s.createDisplay(*this, &displayTypeList);
    s.createReedSwitch(*this, &offOnList);
    // The created parameter is returned, so its value can be set in the same statement. It starts
    // as 0, off, until a reply to command 134 or 135 brings the device's own state.
    createEnum(conf_button_zero, "conf_button_zero", "Установка нуля кнопкой", &offOnList,
               HParameter::AccessReadWrite)
        ->setValue(0);
    s.createShift(*this);
    // Unbounded on both sides, so no limit is set here; command 148 has response codes for a value
    // the device refuses.
    createFloat(conf_current_shift, "conf_current_shift", "Смещение тока", unbounded, unbounded,
                HParameter::AccessReadWrite);
    s.createAlarmHold(*this);
    s.createPolarity(*this);
    // The base class's access is changed to fit the commands of this transmitter: 47 writes the
    // transfer function, while 49, for the serial number, is removed.
    info.info_pv_transf_func->setWritable(true);
    // The sensor's serial number is the factory's to write.
    info.conf_pv_serial_num->setWritable(false);

    s.createInputs(*this);

    s.addPressureUnitRules(*this, variables, &pressureUnitList);
}

void DeviceOstraB::buildCommands()
{
    using F = CommandField;
    OstraPressureCommon &s = shared;
    formatVariableReadCommand({&variableByCode(244), &variableByCode(245), &variableByCode(246),
                               &variableByCode(247), &variableByCode(248)});
    // The transmitter's own variables are read apart from the five standard ones above, whose
    // codes start at 244.
    formatVariableReadCommand({&variableByCode(0), &variableByCode(1), &variableByCode(2)});

    HartCommand *status = addReadCommand(48);
    StatusBit::addTo(status, statusBits());
    // Bit 49 is bit 1 of byte 6, between the two groups of flags in statusBits, and is added
    // separately because its parameter belongs to statusExpand.
    CommandField::addTo(status, {F::reply(statusExpand.status_expand_var_alert, WireBit, 49, 1)});
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(variableByCode(246).prUnits, WireUnsigned, 0, 8)});
    addWriteCommand(47, {F::both(infoCommon.info_pv_transf_func, WireUnsigned, 0, 8)});
    s.addCommand(*this, 50);
    for (DeviceParameterVariable &variable : variables) {
        // Limits the per-variable commands to codes 0, 1 and 2; the codes from 244 up are the
        // standard dynamic ones.
        if (variable.code <= 243)
            formatVariableCommands(variable, -1);
    }
    // The request holds a fixed selector and no parameter. The same squawkCommand constant goes to
    // addProcedures, which keeps the command and its action on one number.
    addActionCommand(squawkCommand, {F::requestConstant(squawkSelector, 0)});

    // Called after the commands above but before the removal of 49, which would have no lasting
    // effect if the base class added that command later.
    HartDeviceCommon::buildCommands();
    removeCommand(49);

    // One layout serves both directions: command 148 writes the float, and 147 reads it through
    // replyOf, which keeps the reply half.
    const QVector<F> currentShift{F::both(conf_current_shift, WireFloat, 0, 32)};
    for (quint16 number : {128, 129, 130, 131, 132, 133, 134, 135, 136, 145, 146, 147,
                           148, 162, 163, 174, 175, 176, 177, 178, 179, 180, 123, 124}) {
        // Commands 147 and 148 are built here because their parameter, conf_current_shift, belongs
        // to this class and is unknown to shared. The other numbers go to shared.
        if (number == 147)
            addReadCommand(147, OstraPressureCommon::replyOf(currentShift));
        else if (number == 148)
            addWriteCommand(148, currentShift);
        else
            s.addCommand(*this, number);
    }
    // The zero-set button is set together with the reed switch.
    CommandField::addTo(findCommand(134), {F::reply(conf_button_zero, WireUnsigned, 8, 8)});
    // Bits 8 to 15 are the second byte, the same place as in the reply of 134. The field is sent
    // as well as received, so writing the reed switch also writes the button state, and both
    // parameters should hold current values beforehand.
    CommandField::addTo(findCommand(135), {F::both(conf_button_zero, WireUnsigned, 8, 8)});
    // The result of findCommand is used without a check, so each number in firmwareOptional must
    // belong to a command added above.
    for (quint16 number : firmwareOptional)
        findCommand(number)->optional = true;
}

void DeviceOstraB::buildActions()
{
    HartDeviceCommon::buildActions();
    shared.addProcedures(*this, squawkCommand);
    // Bound to variable 0, the measured pressure, not to the primary variable 246. The units are
    // given to the same trim object on the next line.
    formatVariableTrimAction(actionPressureTrim, &pressureTrim, &variableByCode(0), -1, true);
    pressureTrim.setUnitsList(&pressureUnitList);
    // Has to run before buildMenuList, which copies the pointers of the write protection and
    // password actions into the service menu.
    shared.addProtectionProcedures(*this);
}

void DeviceOstraB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    OstraPressureCommon &s = shared;
    DeviceParameterVariable &pv = variableByCode(246);
    using E = MenuEntry;

    // The whole page is one nested list, with the current output submenu as its last entry.
    // Entries hold pointers as they are now, so a parameter created later would appear as null.
    // The range limits are listed twice on purpose of layout: on the page and in the submenu.
    addMenu("Конфигурация", {E::group("Общие параметры"),
                             info.info_write_protect,
                             s.measure_pv_mode,
                             info.info_pv_damping,
                             pv.prUnits,
                             info.info_pv_range_val_hi,
                             info.info_pv_range_val_lo,
                             E::group("Сенсор"),
                             info.conf_pv_serial_num,
                             s.conf_pressure_shift,
                             s.conf_sealed_contact,
                             conf_button_zero,
                             info.info_pv_limit_utl,
                             info.info_pv_limit_ltl,
                             info.info_pv_min_spawn,
                             s.info_sensor_type,
                             s.info_sensor_code,
                             s.info_materials_assembly,
                             s.info_temperature_min,
                             s.info_temperature_max,
                             s.info_accuracy_class,
                             E::submenu("Токовый выход", {E::group("Токовый выход"),
                                                          info.info_pv_range_val_hi,
                                                          info.info_pv_range_val_lo,
                                                          info.info_pv_range_units,
                                                          s.iout_type,
                                                          s.loop_alarm_code,
                                                          s.info_out_alarm_value_lo,
                                                          s.info_out_alarm_value_hi,
                                                          s.loop_alarm_hold_type,
                                                          s.loop_alarm_hold_duration,
                                                          conf_current_shift,
                                                          E::group("Передаточная функция"),
                                                          info.info_pv_transf_func,
                                                          s.conf_root_linearization,
                                                          s.conf_root_cutoff,
                                                          s.conf_root_hysteresis,
                                                          commonActions[ActionTrimCurrent],
                                                          s.actionRestoreFactory,
                                                          E::group("Фиксированный ток"),
                                                          commonActions[ActionFixedCurrentMenu],
                                                          act.prFixedCurrentMode,
                                                          act.prFixedCurrentValue})});

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], s.actionRestoreFactory, actionPressureTrim, s.actionPolarity,
             s.actionVisualSearch, s.actionWriteProtection, s.actionPasswordChange,
             E::extended({E::group("Калибровка"), commonActions[ActionLoadFactoryConfig], s.actionSaveFactory,
                          s.actionSerialNumber})});

    addMenu("Информация", OstraPressureCommon::informationMenu(*this, {s.display_precision, s.display_type}));

    // The first list holds the flags of bits 64 to 71, the second those of bits 8 to 15, sixteen
    // in total, and the third the variable alert. A new flag in statusBits needs an entry here to
    // be visible.
    addMenu(
        "Статусы",
        OstraPressureCommon::statusesMenu(
            *this,
            {status_deff_simulation, status_deff_nval_mem_err, status_deff_val_mem_err, status_deff_wd_reset,
             status_deff_voltage_rng, status_deff_cond_rng, status_deff_elect_fail, status_deff_conf_lock},
            {status_i_output_not_stable, status_snr_adc_failure, status_snr_break, status_snr_not_ready,
             status_spec_p_range, status_spec_p_limit, status_spec_t_sensor, status_spec_t_device},
            {statusExpand.status_expand_var_alert}));

    addMenu("Пиковые значения", s.peaksMenu());
    addMenu("Переменные", s.variablesMenu(*this, variables));
}

QList<HartResponseCode> DeviceOstraB::deviceResponseCodes(const HartCommand &command) const
{
    // A static local, so the lambda runs on the first call and later calls reuse the finished
    // table. It starts from the common table, and the entries below add what is particular to this
    // transmitter.
    static const DeviceResponseTable table = [] {
        DeviceResponseTable t = OstraPressureCommon::responseTable();
        // Here 12 and 13 bound the low alarm current, 15 and 28 the high one, and 29 refers to the
        // pair. DeviceOstraA2 lists neither 28 nor 29 for this command.
        t.add({129}, {5,
                      6,
                      7,
                      {9, "Invalid Loop Current Mode"},
                      {10, "Invalid Alarm Selection"},
                      {11, "In Multi-drop Mode (Loop Current Not Active)"},
                      {12, "Low Level Alarm Current Too Low"},
                      {13, "Low Level Alarm Current Too High"},
                      {15, "High Level Alarm Current Too Low"},
                      {28, "High Level Alarm Current Too High"},
                      {29, "Low and High Level Alarm Currents Out of Range"}});
        // Three texts because the command carries two settings: 9 is for the reed switch, 10 for
        // the button, and 11 for a combination the device does not accept.
        t.add({135}, {5,
                      6,
                      7,
                      {9, "Invalid Sealed Contact Function State"},
                      {10, "Invalid Fast Zero Set Using Button State"},
                      {11, "Invalid Sealed Contact Function and Fast Zero Set State"}});
        t.add({148}, {3, 4, 5, 6, 7});
        return t;
    }();
    return table.codes(command.number);
}
