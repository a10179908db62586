#pragma once

class ParameterEnum;

// The six flags of the extended device status (byte 6 of the command-48 reply). Holds its
// parameters (keys "statusExpand.<field>"); no common command fills them, the generic device and
// the device models bind them to their command 48.
struct DeviceParameterStatusExpand
{
    DeviceParameterStatusExpand() = default;
    ~DeviceParameterStatusExpand() = default;
    DeviceParameterStatusExpand(const DeviceParameterStatusExpand &) = delete;
    DeviceParameterStatusExpand &operator=(const DeviceParameterStatusExpand &) = delete;

    // Read-only off/on parameters made by HartDevice::createStatusParameter.
    ParameterEnum *status_expand_maintenance = nullptr;
    ParameterEnum *status_expand_var_alert = nullptr;
    ParameterEnum *status_expand_critical_pow = nullptr;
    ParameterEnum *status_expand_failure = nullptr;
    ParameterEnum *status_expand_out_of_spec = nullptr;
    ParameterEnum *status_expand_function_check = nullptr;
};
