/*
 * Gives the family's code direct pointers to a transmitter's parameters, grouped by the exchange
 * or dialogue they belong to. The struct has no methods: its pointers start null and are filled
 * and used from outside. The procedures keep a reference to it and even the addresses of some
 * members, so it must stay at one place in memory for as long as the device's actions exist. They
 * also dereference members without a null test, so an action may be registered only for a model
 * that has the parameters it uses.
 */
#pragma once

#include "deviceparametertrimpoint.h"

#include <array>

// Forward declarations are enough for pointers; a file that calls a parameter's methods includes
// that parameter's header itself. DeviceParameterTrimPoint is different: the trim array holds
// eight of them by value, which needs the complete type.
class ParameterDate;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterString;
class ParameterTime;

// The parameters of a two-input temperature transmitter besides its device variables, named by
// their keys. The device owns every one of them; a member the model lacks stays null (the
// compensation of ГАЛД В, the relay of ФЕНН Б's siblings, the trim table and service lock of ФЕНН Б).
struct DualInputParameters
{
    // Which device variable the device reports as PV, SV, TV and QV.
    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;
    ParameterEnum *measure_tv_mode = nullptr;
    ParameterEnum *measure_qv_mode = nullptr;

    // Bits of command 48.
    ParameterEnum *status_spec_data_timeout = nullptr;
    ParameterEnum *status_spec_adc_saturated = nullptr;
    ParameterEnum *status_spec_sn_wire_break = nullptr;
    ParameterEnum *status_spec_sn_short_circuit = nullptr;
    ParameterEnum *status_spec_sn_backup_switch = nullptr;
    ParameterEnum *status_spec_sn_line_resist = nullptr;
    ParameterEnum *status_spec_analog_output = nullptr;
    ParameterEnum *status_spec_config_error = nullptr;
    ParameterEnum *status_break_k1k2 = nullptr;
    ParameterEnum *status_break_k3k4 = nullptr;
    ParameterEnum *status_break_k1k4 = nullptr;
    ParameterEnum *status_break_k2k3 = nullptr;
    ParameterEnum *status_break_k1k3 = nullptr;
    ParameterEnum *status_break_k2k4 = nullptr;
    ParameterEnum *status_break_sensor1 = nullptr;
    ParameterEnum *status_break_sensor2 = nullptr;
    ParameterEnum *status_break_cjc = nullptr;
    // Indices run from 0 to 7, and the empty braces make all eight pointers null, as nullptr does
    // for the single members.
    std::array<ParameterEnum *, 8> status_log_err{};
    ParameterEnum *status_mem_lockout_jumper = nullptr;
    ParameterEnum *status_mem_ram_test_error = nullptr;
    ParameterEnum *status_mem_par_recovery = nullptr;
    ParameterEnum *status_mem_rom_par_error = nullptr;
    ParameterEnum *status_mem_factory_par = nullptr;
    ParameterEnum *status_mem_loading_error = nullptr;
    ParameterEnum *status_mem_ram_par_err = nullptr;
    ParameterEnum *status_mem_restore_error = nullptr;
    ParameterEnum *status_analog_alarm_loopon = nullptr;
    ParameterEnum *status_analog_alarm_delay = nullptr;
    ParameterEnum *status_analog_out_test_mode = nullptr;
    ParameterEnum *status_analog_out_uv_mode = nullptr;
    ParameterEnum *status_analog_out_poor_acc = nullptr;
    ParameterEnum *status_analog_out_lo_sat = nullptr;
    ParameterEnum *status_analog_out_hi_sat = nullptr;
    ParameterEnum *status_analog_out_clb_err = nullptr;
    ParameterEnum *status_relay_active = nullptr;
    ParameterEnum *status_relay_delay = nullptr;
    ParameterEnum *status_relay_setpoint = nullptr;
    ParameterEnum *status_relay_alarm = nullptr;
    ParameterEnum *status_relay_lock = nullptr;
    ParameterEnum *status_relay_test = nullptr;
    ParameterEnum *status_deff_simulation = nullptr;
    ParameterEnum *status_deff_nval_mem_err = nullptr;
    ParameterEnum *status_deff_val_mem_err = nullptr;
    ParameterEnum *status_deff_wd_reset = nullptr;
    ParameterEnum *status_deff_voltage_rng = nullptr;
    ParameterEnum *status_deff_cond_rng = nullptr;
    ParameterEnum *status_deff_elect_fail = nullptr;
    ParameterEnum *status_deff_conf_lock = nullptr;
    ParameterEnum *status_simulation_on = nullptr;

    // Communication counters (command 95) and channel statistics (command 128).
    ParameterInt *statistic_count_stx = nullptr;
    ParameterInt *statistic_count_ack = nullptr;
    ParameterInt *statistic_count_back = nullptr;
    ParameterInt *chstat_count_gap = nullptr;
    ParameterInt *chstat_count_sto = nullptr;
    ParameterInt *chstat_count_overflow = nullptr;
    ParameterInt *chstat_count_checkbyte = nullptr;
    ParameterInt *chstat_count_framing = nullptr;
    ParameterInt *chstat_count_overrun = nullptr;
    ParameterInt *chstat_count_parity = nullptr;
    ParameterInt *chstat_count_adc = nullptr;
    ParameterFloat *chstat_operating_time = nullptr;
    ParameterFloat *chstat_measured_i = nullptr;
    ParameterFloat *chstat_measured_u = nullptr;
    ParameterFloat *chstat_adc_power = nullptr;
    ParameterFloat *chstat_adc_temp = nullptr;
    ParameterFloat *chstat_resistance_k1k2 = nullptr;
    ParameterFloat *chstat_resistance_k3k4 = nullptr;
    ParameterFloat *chstat_resistance_k2k4 = nullptr;
    ParameterFloat *chstat_resistance_k1k3 = nullptr;

    // Sensor, wiring and cold-junction compensation.
    ParameterEnum *conf_probe_type = nullptr;
    // Goes to the device together with conf_probe_type. The cold-junction trim sets both before
    // one send of command 1152 and restores them as a pair, so a change to one must take the other
    // into account.
    ParameterEnum *conf_sensor_connection = nullptr;
    ParameterEnum *conf_tem_standart = nullptr;
    ParameterEnum *conf_probe_connection = nullptr;
    // The cold-junction trim switches this to 1 through command 1155 and puts the earlier choice
    // back afterwards. It needs no null test there, because its action is registered only where
    // hasCompensation holds.
    ParameterEnum *conf_comp_type = nullptr;
    ParameterEnum *conf_comp_units = nullptr;
    ParameterFloat *conf_comp_value = nullptr;
    ParameterFloat *conf_reff_r0 = nullptr;
    ParameterFloat *conf_wire_r1 = nullptr;
    ParameterFloat *conf_wire_r2 = nullptr;
    ParameterFloat *conf_wire_cjc = nullptr;
    ParameterFloat *conf_cvd_r0 = nullptr;
    ParameterFloat *conf_cvd_a = nullptr;
    ParameterFloat *conf_cvd_b = nullptr;
    ParameterFloat *conf_cvd_c = nullptr;

    // Safety profile and diagnostics.
    ParameterEnum *conf_safety_profile = nullptr;
    ParameterEnum *conf_input_diagnostic = nullptr;
    ParameterEnum *conf_corr_diagnostic = nullptr;
    ParameterEnum *conf_line_diagnostic = nullptr;
    // Only the response table used for models other than ФЕНН Б has a code for a wrong ADC rate in
    // command 147.
    ParameterEnum *conf_adc_rate = nullptr;

    // Which status categories drive the loop current to its alarm level.
    ParameterEnum *conf_mask_electronic_fail = nullptr;
    ParameterEnum *conf_mask_sensor_error = nullptr;
    ParameterEnum *conf_mask_out_specification = nullptr;
    ParameterEnum *conf_mask_function_check = nullptr;
    ParameterEnum *conf_mask_maintance_req = nullptr;

    // Alarm and saturation currents.
    ParameterEnum *info_out_alarm_select = nullptr;
    ParameterFloat *info_out_alarm_delay = nullptr;
    ParameterFloat *info_out_saturation_hi = nullptr;
    ParameterFloat *info_out_saturation_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;

    // Relay (discrete) output.
    ParameterEnum *relay_test = nullptr;
    ParameterEnum *relay_lock_code = nullptr;
    ParameterEnum *relay_state = nullptr;
    ParameterEnum *relay_alarm_func = nullptr;
    ParameterEnum *relay_setpoint_func = nullptr;
    ParameterFloat *relay_setpoint_value = nullptr;
    ParameterFloat *relay_hysteresis_value = nullptr;
    ParameterFloat *relay_delay_on = nullptr;
    ParameterFloat *relay_delay_off = nullptr;
    // The same five categories as the conf_mask_ group, chosen separately for the relay, so a
    // category can act on one output and not on the other.
    ParameterEnum *relay_mask_electronic_fail = nullptr;
    ParameterEnum *relay_mask_sensor_error = nullptr;
    ParameterEnum *relay_mask_out_specification = nullptr;
    ParameterEnum *relay_mask_function_check = nullptr;
    ParameterEnum *relay_mask_maintance_req = nullptr;

    // Production data, read-only.
    ParameterDate *profile_date = nullptr;
    ParameterInt *profile_crc = nullptr;
    ParameterString *profile_mversion = nullptr;

    // The user's correction table: point n is trim[n - 1].
    std::array<DeviceParameterTrimPoint, 8> trim{};
    ParameterEnum *trim_state = nullptr;
    ParameterEnum *trim_count = nullptr;

    // The service lock as the device reports it, and as the user wants it set.
    ParameterEnum *info_write_protect_service = nullptr;
    // Kept apart from the reported state, so that choosing a new setting does not overwrite what
    // the device last said. The lock action hands both to runStateWrite, with 154 as the reading
    // command and 155 as the writing one.
    ParameterEnum *info_write_protect_service_write = nullptr;

    // How long the cold-junction trim measures.
    ParameterTime *prActionTrimWait = nullptr;

    // The calibration block of commands 125 and 126, in block order.
    ParameterFloat *prCalibCoeffA = nullptr;
    // Command 126 sends the coefficients as one block, so changing a single one still writes the
    // rest. Send command 125 first, so that the rest are the device's own values and not nulls or
    // leftovers.
    ParameterFloat *prCalibCoeffB = nullptr;
    ParameterFloat *prCalibCoeffKB0 = nullptr;
    ParameterFloat *prCalibCoeffKB1 = nullptr;
    ParameterFloat *prCalibCoeffKA0 = nullptr;
    ParameterFloat *prCalibCoeffKA1 = nullptr;
    ParameterFloat *prCalibCoeffTclb = nullptr;
    ParameterEnum *prCalibCoeffFlTemfCompEn = nullptr;
    ParameterEnum *prCalibCoeffFlRUTCorrEn = nullptr;
    ParameterEnum *prCalibCoeffFlITCorrEn = nullptr;
    ParameterFloat *prCalibCoeffR400 = nullptr;
    ParameterFloat *prCalibCoeffR4000 = nullptr;
    ParameterFloat *prCalibCoeffU100 = nullptr;
    ParameterFloat *prCalibCoeffU1000 = nullptr;
    ParameterFloat *prCalibCoeffR400_KB0 = nullptr;
    ParameterFloat *prCalibCoeffR400_KB1 = nullptr;
    ParameterFloat *prCalibCoeffU100_KB0 = nullptr;
    ParameterFloat *prCalibCoeffU100_KB1 = nullptr;
    ParameterFloat *prCalibCoeffExtCJC_offset = nullptr;
    ParameterFloat *prCalibCoeffExtCJC_scale = nullptr;
    // The cold-junction trim replaces this offset by itself minus the mean reading: an offset of
    // 0.2 with a mean of 0.5 becomes -0.3.
    ParameterFloat *prCalibCoeffIntCJC_offset = nullptr;
    ParameterFloat *prCalibCoeffIntCJC_scale = nullptr;
    ParameterFloat *prCalibCoeffDevT_offset = nullptr;
    ParameterFloat *prCalibCoeffDevT_scale = nullptr;
    ParameterFloat *prCalibCoeffIntCJC_gradient1_2_channel = nullptr;

    // What the procedures ask for and send.
    ParameterInt *action_info_serial_number_write = nullptr;
    // Preset to the device's own production date and then to today's, before the serial number
    // dialogue opens, so today is what the user is offered.
    ParameterDate *action_profile_date_write = nullptr;
    // Shared by the factory save, the factory restore and the lock actions. Since one parameter
    // serves several dialogues, the save and restore clear it when they end, or the code would
    // still be there for the next one.
    ParameterInt *action_password = nullptr;
    ParameterInt *action_password_old = nullptr;
    // The old and new codes serve both the ordinary password (command 163) and the service
    // password (command 156); only the command number tells the two changes apart.
    ParameterInt *action_password_new = nullptr;
    // Not shown in the factory save dialogue. The procedure sets it to 0 after the user confirms
    // and before the save is sent.
    ParameterInt *action_factory_set_mode = nullptr;
};
