#pragma once

#include "SingleInput/singleinputtemperature.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The maker's normalising transducers ЗИЛД А-H and Б-H: one input (millivolt and milliampere
// ranges, resistance thermometers, resistance over three or four wires, potentiometric), a
// 4...20 mA output with HART, a linear or square-root transfer function, ten status flags of
// their own (command 48), a sensor serial number, a device identifier and a factory configuration
// saved and restored in two steps. Not registered itself; the two models differ only in name.
class DeviceZild : public HartDeviceCommon
{
public:
    DeviceZild();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;
    qint64 pollPeriod() const override;

    // The record of the device variable with the code; the Т1 record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    // Lists, output, square-root and sensor settings shared with the family.
    SingleInputTemperature core;

    // Т1 (0), percent of range (244), loop current (245), PV (246), SV (247), TV (248).
    std::array<DeviceParameterVariable, 6> variables;

    ParameterEnum *status_power_supp_range = nullptr;
    ParameterEnum *status_ram = nullptr;
    ParameterEnum *status_system = nullptr;
    ParameterEnum *status_not_ready = nullptr;
    ParameterEnum *status_cut_K1K2 = nullptr;
    ParameterEnum *status_cut_K1K3 = nullptr;
    ParameterEnum *status_cut_K3K4 = nullptr;
    ParameterEnum *status_compensator = nullptr;
    ParameterEnum *status_trim_active = nullptr;
    ParameterEnum *status_power_out_of_range = nullptr;

    ParameterInt *conf_sensor_serial_w = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_factory_set_mode = nullptr;

    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionSensorSerial = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    // The status flags of command 48 with their bits, in menu order.
    QVector<StatusBit> statusBits();
};
