#pragma once

#include "SingleInput/singleinputtemperature.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The temperature transmitter КИВА Б-H: one input (millivolt and milliampere ranges, resistance
// thermometers, resistance over three or four wires, potentiometric) with its nominal
// characteristic, a 4...20 mA output with HART, a linear or square-root transfer function,
// sixteen status flags of its own (command 48), write protection by command 135, a sensor serial
// number, a device identifier and a factory configuration it saves and restores.
class DeviceTrelB : public HartDeviceCommon
{
public:
    DeviceTrelB();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the Т1 record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    // Lists, output, square-root and sensor settings shared with the family.
    SingleInputTemperature core;

    // Т1 (0), percent of range (244), loop current (245), PV (246).
    std::array<DeviceParameterVariable, 4> variables;

    ParameterEnum *status_rom = nullptr;
    ParameterEnum *status_adc_fail = nullptr;
    ParameterEnum *status_sensor = nullptr;
    ParameterEnum *status_par_load = nullptr;
    ParameterEnum *status_pow_fail = nullptr;
    ParameterEnum *status_ram = nullptr;
    ParameterEnum *status_par_restore = nullptr;
    ParameterEnum *status_par_save_restore = nullptr;
    ParameterEnum *status_system = nullptr;
    ParameterEnum *status_not_ready = nullptr;
    ParameterEnum *status_filter_rst = nullptr;
    ParameterEnum *status_pv_range_hi = nullptr;
    ParameterEnum *status_pv_range_lo = nullptr;
    ParameterEnum *status_sens_range_hi = nullptr;
    ParameterEnum *status_sens_range_lo = nullptr;
    ParameterEnum *status_pow_out_of_range = nullptr;

    ParameterInt *restore_conf_key = nullptr;
    ParameterInt *conf_sensor_serial_w = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_factory_set_mode = nullptr;

    HartAction *actionZero = nullptr;
    HartAction *actionWriteProtect = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionSensorSerial = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    bool runWriteProtect(HartAction &action);

    // The status flags of command 48 with their bits, in menu order.
    QVector<StatusBit> statusBits();
};
