#pragma once

#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"

#include <array>

// The level transmitter БРЕК-Б: PV the level (millimetres or metres) from a resistive, capacitive
// or multisensor probe, SV the device temperature. It adds to the common commands a local display
// (132/133), a reed contact and the zero set by button (134/135), level and current shifts
// (145 to 148), an alarm current with its hold (128/129, 174/175), peak values (176/177), the
// sensor passport (180), write protection and the device password (162/163), the factory copy
// (123/136, each taken up with a delayed response), the identifier (124) and the squawk (72).
// Older firmware lacks 54, 174 to 177 and 180.
class DeviceBrekB : public HartDeviceCommon
{
public:
    DeviceBrekB();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the level's when none has it.
    DeviceParameterVariable &findVariable(int code);

    // A change of the PV unit between millimetres and metres carries the range over into the new
    // unit; the unit is then sent by command 44 with the next write.
    void convertRangeUnits(DeviceParameterVariable &record);
    // 0 for millimetres, 1 for metres, -1 for any other unit code.
    static int levelUnitIndex(int unitCode);
    // The factor from one unit index to another: 1000 from metres to millimetres, 0.001 back.
    static double levelUnitFactor(int from, int to);

    QList<ListItem> listDeviceVariable;
    QList<ListItem> listUnitsLevel;
    QList<ListItem> listCurrentOutputType;
    QList<ListItem> listAlarmLevel;
    QList<ListItem> listAlarmHoldMode;
    QList<ListItem> listDisplayType;
    // The transmitter's own "выкл"/"вкл" (the base list of that name words it otherwise).
    QList<ListItem> listOffOn;
    QList<ListItem> listSensorType;

    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;

    // Level, device temperature, percent of range, loop current, PV, SV.
    std::array<DeviceParameterVariable, 6> variables;
    DeviceParameterVariableTrim levelTrim;

    ParameterEnum *status_i_output_not_stable = nullptr;
    ParameterEnum *status_snr_adc_failure = nullptr;
    ParameterEnum *status_snr_break = nullptr;
    ParameterEnum *status_spec_p_range = nullptr;
    ParameterEnum *status_spec_p_limit = nullptr;
    ParameterEnum *status_snr_not_ready = nullptr;
    ParameterEnum *status_spec_t_sensor = nullptr;
    ParameterEnum *status_spec_t_device = nullptr;
    ParameterEnum *status_deff_simulation = nullptr;
    ParameterEnum *status_deff_nval_mem_err = nullptr;
    ParameterEnum *status_deff_val_mem_err = nullptr;
    ParameterEnum *status_deff_wd_reset = nullptr;
    ParameterEnum *status_deff_voltage_rng = nullptr;
    ParameterEnum *status_deff_cond_rng = nullptr;
    ParameterEnum *status_deff_elect_fail = nullptr;
    ParameterEnum *status_deff_conf_lock = nullptr;

    ParameterFloat *peak_p_lo_abs = nullptr;
    ParameterFloat *peak_p_hi_abs = nullptr;
    ParameterFloat *peak_p_lo = nullptr;
    ParameterFloat *peak_p_hi = nullptr;
    ParameterFloat *peak_tdev_up = nullptr;
    ParameterEnum *info_sensor_type = nullptr;
    ParameterString *info_materials_assembly = nullptr;
    ParameterFloat *info_temperature_min = nullptr;
    ParameterFloat *info_temperature_max = nullptr;
    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterEnum *display_precision = nullptr;
    ParameterEnum *display_type = nullptr;
    ParameterEnum *conf_sealed_contact = nullptr;
    ParameterEnum *conf_button_zero = nullptr;
    ParameterFloat *conf_pressure_shift = nullptr;
    ParameterFloat *conf_current_shift = nullptr;
    ParameterEnum *loop_alarm_hold_type = nullptr;
    ParameterFloat *loop_alarm_hold_duration = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_password = nullptr;
    ParameterInt *action_password_old = nullptr;
    ParameterInt *action_password_new = nullptr;
    ParameterInt *action_squawk_count = nullptr;

    // Not owned: the device's action list owns the records.
    HartAction *actionZero = nullptr;
    HartAction *actionPeakReset = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionVisualSearch = nullptr;
    HartAction *actionLevelTrim = nullptr;
    HartAction *actionWriteProtection = nullptr;
    HartAction *actionPasswordChange = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    QVector<StatusBit> statusBits();
};
