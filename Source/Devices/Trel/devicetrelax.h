#pragma once

#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The temperature transmitters ТРЕЛ А-H and ТРЕЛ К: one input for resistance thermometers,
// thermocouples, a millivolt and an ohm range, line-resistance correction for two wires, a
// 4...20 mA output with a configurable alarm current, device-side calibration coefficients, a
// factory configuration saved and restored through a delayed response, and the device identifier.
// Not registered itself; the two models differ only in name. The sensor type and wiring travel in
// the 16-bit commands 1025 and 1152.
class DeviceTrelAX : public HartDeviceCommon
{
public:
    DeviceTrelAX();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the percent-of-range record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    // Percent of range (244), loop current (245), PV (246).
    std::array<DeviceParameterVariable, 3> variables;

    QList<ListItem> listSensorType;
    QList<ListItem> listWiring;
    QList<ListItem> listOutputDirection;
    QList<ListItem> listAlarmLevel;
    QList<ListItem> listInputType;

    ParameterEnum *status_deff_simulation = nullptr;
    ParameterEnum *status_deff_nval_mem_err = nullptr;
    ParameterEnum *status_deff_val_mem_err = nullptr;
    ParameterEnum *status_deff_wd_reset = nullptr;
    ParameterEnum *status_deff_voltage_rng = nullptr;
    ParameterEnum *status_deff_cond_rng = nullptr;
    ParameterEnum *status_deff_elect_fail = nullptr;
    ParameterEnum *status_snr_adc_failure = nullptr;
    ParameterEnum *status_snr_not_ready = nullptr;
    ParameterEnum *status_snr_k1_k2_open = nullptr;
    ParameterEnum *status_snr_k1_k3_open = nullptr;
    ParameterEnum *status_snr_k3_k4_open = nullptr;
    ParameterEnum *status_snr_overrange = nullptr;
    ParameterEnum *status_snr_button_trim = nullptr;

    ParameterEnum *probe_type = nullptr;
    ParameterEnum *sensor_connection = nullptr;
    ParameterFloat *two_wire_resistance = nullptr;
    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *iout_alarm_low_value = nullptr;
    ParameterFloat *iout_alarm_high_value = nullptr;
    ParameterEnum *prCalibInputType = nullptr;
    ParameterFloat *prCalibRref = nullptr;
    ParameterFloat *prCalibUref = nullptr;
    ParameterFloat *prCalibKu = nullptr;
    ParameterFloat *prCalibKi05 = nullptr;
    ParameterFloat *prCalibKi20 = nullptr;
    ParameterFloat *prCalibRc0 = nullptr;
    ParameterFloat *prCalibReservedCoeff = nullptr;
    ParameterFloat *prCalibCoeffB = nullptr;
    ParameterFloat *prCalibCoeffA = nullptr;
    ParameterFloat *info_pv_limit_ltl_wr = nullptr;
    ParameterFloat *info_pv_limit_utl_wr = nullptr;
    ParameterFloat *info_pv_min_spawn_wr = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;

    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionCalibration = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    // The status flags of command 48 with their bits, in the order they are created.
    QVector<StatusBit> statusBits();
    // The nine calibration coefficients, in wire order.
    QVector<ParameterFloat *> coefficients() const;

    // Factory save (123) or restore (136): the first answer must start a delayed response.
    bool runFactory(HartAction &action, quint16 number);
    bool runCalibration(HartAction &action);
};
