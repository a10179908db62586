/*
 * Groups the pointers to a device's common parameters, so that code reaches one by a typed member
 * instead of its text key. The struct itself creates nothing: the pointers are null until the
 * device fills them. Command tables copy the pointer, as in a CommandField row, so a row built
 * earlier would carry null for good.
 */
#pragma once

// Forward declarations are enough for pointer members; a source that calls into a parameter has to
// include its header.
class ParameterDate;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterString;

// Identity, addresses, versions, range, sensor limits, tag texts and loop-current mode of a device:
// what the universal and common-practice commands carry. Holds its 40 parameters (keys
// "infoCommon.<field>"), created by HartDeviceCommon::buildParameters and owned by the device.
struct DeviceParameterInfoCommon
{
    // Has to be spelled out: declaring the copy constructor below, even as deleted, stops the
    // compiler from supplying a default one.
    DeviceParameterInfoCommon() = default;
    ~DeviceParameterInfoCommon() = default;
    // A copy would hold the same forty pointers, leaving two structs that refer to one set of
    // parameters. No move is generated either, so the struct stays where it was built.
    DeviceParameterInfoCommon(const DeviceParameterInfoCommon &) = delete;
    DeviceParameterInfoCommon &operator=(const DeviceParameterInfoCommon &) = delete;

    ParameterString *info_device_type_text = nullptr;
    ParameterString *info_manufacture_id_text = nullptr;
    ParameterInt *info_device_type = nullptr;
    ParameterInt *info_manufacture_id = nullptr;
    ParameterInt *info_prb_request = nullptr;
    ParameterInt *info_hart_version = nullptr;
    ParameterInt *info_device_version = nullptr;
    ParameterInt *info_soft_version = nullptr;
    ParameterInt *info_hard_version = nullptr;
    ParameterInt *info_serial_number = nullptr;
    ParameterInt *info_prb_response = nullptr;
    ParameterInt *info_device_max_var = nullptr;
    ParameterInt *info_config_change = nullptr;
    ParameterInt *device_address = nullptr;
    ParameterEnum *info_out_profile = nullptr;
    ParameterEnum *info_phys_signal = nullptr;
    ParameterEnum *info_pv_transf_func = nullptr;
    ParameterEnum *info_pv_alarm_code = nullptr;
    ParameterEnum *info_pv_range_units = nullptr;
    ParameterFloat *info_pv_range_val_hi = nullptr;
    ParameterFloat *info_pv_range_val_lo = nullptr;
    ParameterEnum *info_write_protect = nullptr;
    ParameterEnum *info_write_protect_write = nullptr;
    ParameterInt *info_pv_serial_num = nullptr;
    ParameterEnum *info_pv_class = nullptr;
    ParameterFloat *info_pv_limit_utl = nullptr;
    ParameterFloat *info_pv_limit_ltl = nullptr;
    ParameterFloat *info_pv_min_spawn = nullptr;
    ParameterEnum *info_pv_limit_units = nullptr;
    ParameterInt *conf_pv_serial_num = nullptr;
    ParameterFloat *info_pv_damping = nullptr;
    ParameterString *info_tag = nullptr;
    ParameterString *info_long_tag = nullptr;
    ParameterInt *info_asm_number = nullptr;
    ParameterDate *info_date = nullptr;
    ParameterString *info_descriptor = nullptr;
    ParameterString *info_message = nullptr;
    ParameterEnum *info_out_type = nullptr;
    ParameterEnum *info_out_current_mode = nullptr;
    ParameterEnum *conf_out_current_mode = nullptr;
};
