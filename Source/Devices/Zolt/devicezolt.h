#pragma once

#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// Family base of the ЗОЛТ-А and ЗОЛТ-Б echo level gauges; not registered itself. The gauges
// measure the distance to the boundary between two media and derive the filling level, the
// percent of range and a temperature; their configuration block (commands 128 to 143) holds the
// blocking distance, sensitivity, power, range, tank height, current-output mode and error
// currents. The two models differ only in name and device type.
class DeviceZolt : public HartDeviceCommon
{
public:
    DeviceZolt();

    qint64 pollPeriod() const override;
    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    // Distance, temperature, level and percent of range (0 to 3), then PV to QV (246 to 249).
    std::array<DeviceParameterVariable, 8> variables;

    QList<ListItem> listZoltUnits;
    QList<ListItem> listZoltVariable;
    QList<ListItem> listZoltSensitivity;
    QList<ListItem> listZoltPower;
    QList<ListItem> listZoltMeasureMode;
    QList<ListItem> listZoltCurrentMode;
    QList<ListItem> listZoltDisplayUnits;

    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;
    ParameterEnum *measure_tv_mode = nullptr;
    ParameterEnum *measure_qv_mode = nullptr;

    ParameterEnum *status_sensor_fail = nullptr;
    ParameterEnum *status_signal_no_echo = nullptr;
    ParameterEnum *status_value_under_diapason = nullptr;
    ParameterEnum *status_value_over_diapason = nullptr;
    ParameterEnum *status_deff_conf_lock = nullptr;

    ParameterInt *conf_block_interval = nullptr;
    ParameterEnum *conf_sensitivity = nullptr;
    ParameterEnum *conf_power = nullptr;
    ParameterInt *conf_dispersion = nullptr;
    ParameterInt *conf_averaging = nullptr;
    ParameterInt *conf_limit_lo = nullptr;
    ParameterInt *conf_limit_hi = nullptr;
    ParameterEnum *conf_measure_mode = nullptr;
    ParameterInt *conf_tank_height = nullptr;
    ParameterInt *conf_zero_shift = nullptr;
    ParameterEnum *conf_current_mode = nullptr;
    ParameterInt *conf_current_err1 = nullptr;
    ParameterInt *conf_current_err2 = nullptr;
    ParameterInt *conf_current_err3 = nullptr;
    ParameterInt *conf_current_value = nullptr;
    ParameterEnum *conf_display_units = nullptr;
    ParameterInt *conf_password = nullptr;

    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionUniversalTest = nullptr;

    // The current-output mode in which the loop carries conf_current_value.
    static constexpr int currentModeFixed = 4;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    bool runRestoreFactory(HartAction &action);
    bool runUniversalTest(HartAction &action);

    // The flags of command 48: bits 7 to 4 of byte 0, the write lock in bit 7 of byte 8.
    QVector<StatusBit> statusBits();
    // Outside the fixed-current mode the fixed-current selector is off, and not an edit.
    void releaseFixedCurrentMode();
};
