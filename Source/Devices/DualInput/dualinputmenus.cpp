/*
 * Builds the nested menu tree of a two-input transmitter out of parameters, procedures and device
 * variables that exist already. buildMenus fills a short-lived Menus with borrowed references, and
 * its four top-level methods return flat entry vectors in which group headings, plain entries and
 * finished submenus follow one another. Submenu contents come from further methods of the same
 * struct, so a tree is put together from the inside out. Differences between the models are
 * settled while the vectors are built, through the feature tests or the model itself. Parameters
 * and procedures must be created first, because their pointers are read here.
 */
#include "dualinputfamily.h"

#include "hartdevicecommon.h"
#include "menuentry.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"

namespace DualInputFamily {

namespace {

using E = MenuEntry;

// Holds the arguments of buildMenus so that the methods below need not pass them on. It owns
// nothing: the references and the variables pointer must outlive it, which holds because it exists
// only during that one call. It is an aggregate initialised by position, so a change in the order
// of the fields must be matched in buildMenus.
struct Menus
{
    HartDeviceCommon &device;
    DualInputParameters &p;
    DualInputActions &a;
    DeviceParameterVariable *variables;
    std::size_t variableCount;
    DualInputModel model;

    // Looks a record up by its code, not by its index in the array. A code the model lacks gives
    // no error but the first record: code 10 on FennB, whose codes are 0 to 9 and 244 to 249,
    // would put the first record's values under a wrong caption. Callers must therefore ask only
    // for codes the model has.
    DeviceParameterVariable &variable(int code) const { return *findVariable(variables, variableCount, code); }

    // Appends group by group, with the model-dependent entries added in between, so each
    // conditional block has to stay at its place to land under the right heading. GaldV skips both
    // compensation blocks; FennB gains the conversion group and the relay submenu but has neither
    // ADC rate nor trim submenu.
    QVector<MenuEntry> configuration() const
    {
        DeviceParameterInfoCommon &info = device.infoCommon;
        const bool compensation = hasCompensation(model);
        QVector<E> entries{E::group("Сенсор"),          info.conf_pv_serial_num, p.conf_probe_type,
                           p.conf_sensor_connection,    p.conf_tem_standart,     p.conf_probe_connection};
        if (compensation)
            entries << p.conf_comp_type << p.conf_comp_value << p.conf_reff_r0;
        entries << info.info_pv_limit_utl << info.info_pv_limit_ltl << info.info_pv_min_spawn << E::group("Кабель")
                << p.conf_wire_r1 << p.conf_wire_r2;
        // A second test of the same feature is needed because this wire entry belongs to the cable
        // group, which opens only after the sensor limits.
        if (compensation)
            entries << p.conf_wire_cjc;
        entries << E::group("КВД") << p.conf_cvd_r0 << p.conf_cvd_a << p.conf_cvd_b << p.conf_cvd_c
                << E::group("Профиль") << p.conf_safety_profile << p.conf_input_diagnostic << p.conf_corr_diagnostic
                << p.conf_line_diagnostic;
        if (hasTrim(model))
            entries << p.conf_adc_rate;
        if (isFennB(model)) {
            entries << E::group("Преобразование основной переменной") << info.info_pv_range_val_lo
                    << info.info_pv_range_val_hi << info.info_pv_transf_func;
        }

        entries << E::submenu("Токовый выход", currentOutput());
        if (isFennB(model))
            entries << E::submenu("Дискретный выход", relayOutput());
        entries << E::submenu("Сервисные функции", service());
        // The same test guards the ADC rate above, since hasTrim stands for the correction table,
        // the service lock and the ADC rate together.
        if (hasTrim(model))
            entries << E::submenu("Подстройка", trimTable());
        return entries;
    }

    // Shared by the current output submenu and the extended statuses, so both show the same eight
    // bits in the same order; a bit added here appears in both.
    QVector<MenuEntry> analogStatuses() const
    {
        return {p.status_analog_alarm_loopon,  p.status_analog_alarm_delay, p.status_analog_out_test_mode,
                p.status_analog_out_uv_mode,   p.status_analog_out_poor_acc, p.status_analog_out_lo_sat,
                p.status_analog_out_hi_sat,    p.status_analog_out_clb_err};
    }

    // Used by the relay submenu and the extended statuses, in both places only for FennB, the one
    // model with a relay.
    QVector<MenuEntry> relayStatuses() const
    {
        return {p.status_relay_active, p.status_relay_delay, p.status_relay_setpoint,
                p.status_relay_alarm,  p.status_relay_lock,  p.status_relay_test};
    }

    QVector<MenuEntry> currentOutput() const
    {
        const DeviceParameterCommonActions &fixed = device.dataCommonActions;
        // The type is spelled out on each part because a bare braced list cannot be an operand of
        // the plus that joins the vectors.
        return QVector<E>{E::group("Токовый выход"),
                          device.infoCommon.conf_out_current_mode,
                          p.info_out_alarm_select,
                          p.info_out_alarm_delay,
                          p.info_out_saturation_hi,
                          p.info_out_saturation_lo,
                          p.info_out_alarm_value_hi,
                          p.info_out_alarm_value_lo,
                          device.commonActions[HartDeviceCommon::ActionTrimCurrent],
                          E::group("Фиксированный ток"),
                          // The model's own procedure of that name: it refuses under the SIL profile.
                          a.actionFixedCurrentMenu,
                          fixed.prFixedCurrentMode,
                          fixed.prFixedCurrentValue,
                          E::group("Статусы выхода")} +
               analogStatuses() +
               QVector<E>{E::group("Маска"), p.conf_mask_electronic_fail, p.conf_mask_sensor_error,
                          p.conf_mask_out_specification, p.conf_mask_function_check, p.conf_mask_maintance_req};
    }

    // Called only for FennB. The relay test procedure closes the list and so stands after the
    // relay mask entries.
    QVector<MenuEntry> relayOutput() const
    {
        return QVector<E>{E::group("Дискретный выход"), p.relay_lock_code,         p.relay_state,
                          p.relay_alarm_func,             p.relay_setpoint_func,     p.relay_setpoint_value,
                          p.relay_hysteresis_value,       p.relay_delay_on,          p.relay_delay_off,
                          E::group("Статусы реле")} +
               relayStatuses() +
               QVector<E>{E::group("Маска реле"), p.relay_mask_electronic_fail, p.relay_mask_sensor_error,
                          p.relay_mask_out_specification, p.relay_mask_function_check, p.relay_mask_maintance_req,
                          a.actionRelayTest};
    }

    QVector<MenuEntry> service() const
    {
        DeviceParameterInfoCommon &info = device.infoCommon;
        const auto &common = device.commonActions;
        // Collected beforehand because its content depends on the model: TrelC gets the
        // cold-junction trim and the calibration, GaldV the calibration alone, FennB both and five
        // graduation procedures. The whole group, heading included, then goes into one extended
        // entry at the end of the submenu.
        QVector<E> metrology{E::group("Метрология")};
        if (hasCompensation(model))
            metrology << a.actionColdJunctionTrim;
        metrology << a.actionCalibration;
        if (isFennB(model)) {
            metrology << a.actionGraduationOutput << a.actionGraduationR400 << a.actionGraduationR4000
                      << a.actionGraduationU100 << a.actionGraduationU1000;
        }
        // Two extended entries split the list: the serial number, loading the factory
        // configuration and saving the factory settings in the middle, metrology at the end. Write
        // protection, the password, restoring the factory settings and the restart stay outside
        // them and so do not depend on the extended mode.
        return {E::group("Сервисные функции"),
                info.info_write_protect,
                info.info_hart_version,
                p.profile_crc,
                E::extended({a.actionSerialNumber, common[HartDeviceCommon::ActionLoadFactoryConfig],
                             a.actionSaveFactory}),
                a.actionWriteProtect,
                a.actionPassword,
                a.actionRestoreFactory,
                common[HartDeviceCommon::ActionRestart],
                E::extended(metrology)};
    }

    // Called only where hasTrim holds, so not for FennB, which has no service lock or correction
    // table to show.
    QVector<MenuEntry> trimTable() const
    {
        QVector<E> entries{E::group("Подстройка"), p.info_write_protect_service, a.actionServiceLock,
                           a.actionServicePassword, p.trim_state, p.trim_count};
        // Each point adds its input and then its output, so the pairs stay together and the length
        // follows the table: three points would give six entries after the heading and the five
        // entries above.
        for (const DeviceParameterTrimPoint &point : p.trim)
            entries << point.input << point.output;
        return entries;
    }

    // The one top-level menu without a model test: the three models get the same list. Nearly all
    // of it comes from the common device information; only the profile date and the profile
    // version are the family's own parameters.
    QVector<MenuEntry> information() const
    {
        DeviceParameterInfoCommon &info = device.infoCommon;
        return {E::group("Устройство"),
                info.info_device_type,
                info.info_manufacture_id,
                info.info_device_type_text,
                info.info_manufacture_id_text,
                info.info_device_max_var,
                info.info_prb_request,
                info.info_prb_response,
                info.device_address,
                info.conf_out_current_mode,
                E::group("Сенсор"),
                info.info_pv_serial_num,
                info.info_pv_class,
                info.info_pv_limit_ltl,
                info.info_pv_limit_utl,
                info.info_pv_min_spawn,
                info.info_pv_limit_units,
                E::group("Версия"),
                info.info_serial_number,
                p.profile_date,
                info.info_device_version,
                info.info_soft_version,
                p.profile_mversion,
                info.info_hard_version,
                E::group("Идентификация"),
                info.info_tag,
                info.info_long_tag,
                info.info_asm_number,
                info.info_date,
                info.info_descriptor,
                info.info_message,
                E::group("Токовый выход"),
                info.info_out_profile,
                info.info_phys_signal,
                info.info_out_type,
                info.info_out_current_mode,
                info.info_pv_transf_func,
                info.info_pv_alarm_code};
    }

    // The display formats of the loop current and PV to QV, read with the values they format.
    QVector<MenuEntry> formats(bool init) const
    {
        QVector<E> entries;
        // Codes 245 to 249 are the loop current, PV, SV, TV and QV, five entries for a call. The
        // flag chooses between init entries and plain ones for the same parameters; values() adds
        // both kinds, ten entries, while mainVariables() adds the init ones only.
        for (int code = 245; code <= 249; ++code)
            entries << (init ? E::init(variable(code).prPresicion) : E(variable(code).prPresicion));
        return entries;
    }

    // Gives the same seven entries for PV, SV, TV and QV. The selection parameter and the code are
    // passed separately and must belong to the same variable, as PV goes with 246 and QV with 249;
    // nothing here checks the pairing.
    QVector<MenuEntry> dynamicVariable(const char *caption, ParameterEnum *selection, int code) const
    {
        const DeviceParameterVariable &v = variable(code);
        return {E::group(QString::fromUtf8(caption)), selection, v.prValue, v.prUnits, v.prPdq, v.prLs, v.prClass};
    }

    QVector<MenuEntry> mainVariables() const
    {
        DeviceParameterInfoCommon &info = device.infoCommon;
        const DeviceParameterVariable &pv = variable(246);
        QVector<E> entries = dynamicVariable("PV", p.measure_pv_mode, 246);
        // PV alone gets this additional block. The two values under the current output heading are
        // the loop current, code 245, and then the percentage, code 244.
        entries << E::group("PV информация") << pv.prPeriod << pv.prDamping << pv.prLtl << pv.prUtl << pv.prMinSpan
                << pv.prFamily << E::group("Токовый выход") << variable(245).prValue << variable(244).prValue;
        // Only the order differs: FennB lists the lower range value first, the other models the
        // upper one.
        if (isFennB(model))
            entries << info.info_pv_range_val_lo << info.info_pv_range_val_hi;
        else
            entries << info.info_pv_range_val_hi << info.info_pv_range_val_lo;
        entries << info.info_pv_range_units << info.info_pv_transf_func;
        entries << dynamicVariable("SV", p.measure_sv_mode, 247) << dynamicVariable("TV", p.measure_tv_mode, 248)
                << dynamicVariable("QV", p.measure_qv_mode, 249) << formats(true);
        return entries;
    }

    // Unlike dynamicVariable, this has no selection entry but adds damping, limits, span, family,
    // period and display format, 13 entries for one record.
    QVector<MenuEntry> variableGroup(int code, const char *caption) const
    {
        const DeviceParameterVariable &v = variable(code);
        QVector<E> entries{E::group(QString::fromUtf8(caption)), v.prValue, v.prUnits, v.prPdq, v.prLs, v.prClass,
                           v.prDamping};
        // ФЕНН Б names the upper limit first.
        if (isFennB(model))
            entries << v.prUtl << v.prLtl;
        else
            entries << v.prLtl << v.prUtl;
        entries << v.prMinSpan << v.prFamily << v.prPeriod << v.prPresicion;
        return entries;
    }

    QVector<MenuEntry> moreVariables() const
    {
        // Latin T in "T1" and "T2", Cyrillic Т in "Т кхс", "Т клемм" and "Т устройства".
        struct Row
        {
            int code;
            const char *caption;
        };
        QVector<Row> rows{{0, "T1"},
                          {1, "T2"},
                          {2, "T1 - T2"},
                          {3, "|T1 - T2|"},
                          {4, "Среднее T1, T2"},
                          {5, "Минимальное T1, T2"},
                          {6, "Максимальное T1, T2"},
                          {7, "T1 или T2"}};
        // Codes 8 and 9 change their meaning with the model: on FennB they are the cold junction
        // and the device temperature, on the others the corrected T1 and T2, with those two
        // temperatures moved to 10 and 11. A code from this range must not be used without looking
        // at the model.
        if (isFennB(model)) {
            rows << Row{8, "Т кхс"} << Row{9, "Т устройства"};
        } else {
            rows << Row{8, "T1 (с коррекцией)"} << Row{9, "T2 (с коррекцией)"}
                 << Row{10, model == DualInputModel::GaldV ? "Т клемм" : "Т кхс"} << Row{11, "Т устройства"};
        }
        rows << Row{244, "Проценты"} << Row{245, "Токовый выход"};
        // One flat list with a heading for each row: FennB has 12 rows and so 156 entries, the
        // other models 14 rows and 182 entries.
        QVector<E> entries;
        for (const Row &row : rows)
            entries << variableGroup(row.code, row.caption);
        return entries;
    }

    QVector<MenuEntry> values() const
    {
        const DeviceParameterMeasCommon &meas = device.measCommon;
        return QVector<E>{E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV,
                          meas.prValueQV} +
               formats(false) + formats(true) +
               QVector<E>{E::submenu("Основные", mainVariables()), E::submenu("Дополнительные", moreVariables())};
    }

    QVector<MenuEntry> statuses() const
    {
        QVector<E> entries{E::group("Статус устройства")};
        for (ParameterEnum *bit : device.fieldDeviceStatus)
            entries << bit;
        const DeviceParameterStatusExpand &expand = device.statusExpand;
        entries << E::group("Стандартные статусы") << p.status_deff_simulation << p.status_deff_nval_mem_err
                << p.status_deff_val_mem_err << p.status_deff_wd_reset << p.status_deff_voltage_rng
                << p.status_deff_cond_rng << p.status_deff_elect_fail << p.status_deff_conf_lock
                << E::group("Специфичные статусы") << p.status_spec_data_timeout << p.status_spec_adc_saturated
                << p.status_spec_sn_wire_break << p.status_spec_sn_short_circuit << p.status_spec_sn_backup_switch
                << p.status_spec_sn_line_resist << p.status_spec_analog_output << p.status_spec_config_error
                << E::group("Расширенный статус") << expand.status_expand_maintenance
                << expand.status_expand_var_alert;
        // The cold-junction test also decides about this power status bit, so GaldV leaves it out
        // although the bit does not concern compensation.
        if (hasCompensation(model))
            entries << expand.status_expand_critical_pow;
        entries << expand.status_expand_failure << expand.status_expand_out_of_spec
                << expand.status_expand_function_check << E::group("Служебные") << p.status_simulation_on
                << device.infoCommon.info_write_protect;
        // Tests for the model and not for hasTrim: GaldV has the service lock too, but shows its
        // state only in the trim submenu.
        if (model == DualInputModel::TrelC)
            entries << p.info_write_protect_service;
        entries << device.commonActions[HartDeviceCommon::ActionResetConfigChanged] << E::group("Статистика")
                << device.infoCommon.info_config_change << p.statistic_count_stx << p.statistic_count_ack
                << p.statistic_count_back << p.chstat_operating_time << E::submenu("Расширенные", extendedStatuses());
        return entries;
    }

    QVector<MenuEntry> extendedStatuses() const
    {
        const bool fenn = isFennB(model);
        QVector<E> entries{E::group("Статусы обрыва"), p.status_break_k1k2, p.status_break_k3k4};
        // The second pair of break statuses depends on the model: K1-K3 and K2-K4 on FennB, K1-K4
        // and K2-K3 on the others. The resistances further down follow the same split, with K2-K4
        // and K1-K3 listed for FennB only.
        if (fenn)
            entries << p.status_break_k1k3 << p.status_break_k2k4;
        else
            entries << p.status_break_k1k4 << p.status_break_k2k3;
        entries << p.status_break_sensor1 << p.status_break_sensor2;
        if (hasCompensation(model))
            entries << p.status_break_cjc;
        entries << E::group("Статусы памяти") << p.status_mem_lockout_jumper << p.status_mem_ram_test_error
                << p.status_mem_par_recovery << p.status_mem_rom_par_error << p.status_mem_factory_par
                << p.status_mem_loading_error << p.status_mem_ram_par_err << p.status_mem_restore_error
                << E::group("Аналоговый выход") << analogStatuses();
        if (fenn)
            entries << E::group("Реле") << relayStatuses();
        entries << E::group("Лог системы");
        // Takes as many flags as the parameter record holds, in their stored order, so a longer
        // log needs no change here.
        for (ParameterEnum *flag : p.status_log_err)
            entries << flag;
        entries << E::group("Рабочие условия") << p.chstat_adc_power << p.chstat_adc_temp << p.chstat_measured_i
                << p.chstat_measured_u << p.chstat_resistance_k1k2 << p.chstat_resistance_k3k4;
        if (fenn)
            entries << p.chstat_resistance_k2k4 << p.chstat_resistance_k1k3;
        entries << E::group("Статистика канала") << p.chstat_count_gap << p.chstat_count_sto
                << p.chstat_count_overflow << p.chstat_count_checkbyte << p.chstat_count_framing
                << p.chstat_count_overrun << p.chstat_count_parity << p.chstat_count_adc;
        return entries;
    }
};

} // namespace

// Runs after buildParameters and buildActions, whose results the entries refer to. The four menus
// are added in the order of the calls, each complete with its submenus before it is handed to the
// device.
void buildMenus(HartDeviceCommon &device, DualInputParameters &parameters, DualInputActions &actions,
                DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model)
{
    const Menus m{device, parameters, actions, variables, variableCount, model};
    device.addMenu("Конфигурация", m.configuration());
    device.addMenu("Информация", m.information());
    device.addMenu("Переменные", m.values());
    device.addMenu("Статусы", m.statuses());
}

} // namespace DualInputFamily
