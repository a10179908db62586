#pragma once

#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The level transmitter БРЕК-А: a level (millimetres or metres) from a resistive, capacitive or
// multisensor probe on a 4-20 mA loop with HART. Besides the common commands it has its output
// settings (128/129), a level shift (145/146), the sensor passport (180, missing in older
// firmware), the factory copy (123/136, guarded by the device password), the device identifier
// (124) and its calibration block (125/126).
class DeviceBrekA : public HartDeviceCommon
{
public:
    DeviceBrekA();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    // Percent of range, loop current and PV.
    std::array<DeviceParameterVariable, 3> variables;

    QList<ListItem> listUnitsLevel;
    QList<ListItem> listCurrentOutputType;
    QList<ListItem> listAlarmLevel;
    QList<ListItem> listSensorType;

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

    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *iout_alarm_low_value = nullptr;
    ParameterFloat *iout_alarm_high_value = nullptr;
    ParameterFloat *conf_pressure_shift = nullptr;
    ParameterEnum *info_sensor_type = nullptr;
    ParameterString *info_materials_assembly = nullptr;
    ParameterFloat *info_temperature_min = nullptr;
    ParameterFloat *info_temperature_max = nullptr;
    ParameterFloat *prCalibSensorLo = nullptr;
    ParameterFloat *prCalibSensorHi = nullptr;
    ParameterFloat *prCalibMinSpan = nullptr;
    ParameterEnum *prCalibSensorType = nullptr;
    ParameterString *prCalibMaterialsAssembly = nullptr;
    ParameterFloat *prCalibTemperatureMin = nullptr;
    ParameterFloat *prCalibTemperatureMax = nullptr;
    ParameterFloat *prCalibResolution = nullptr;
    ParameterFloat *prCalibRminLevel = nullptr;
    ParameterFloat *prCalibRmaxLevel = nullptr;
    ParameterFloat *prCalibRrefLevel = nullptr;
    ParameterFloat *prCalibLmin = nullptr;
    ParameterFloat *prCalibLmax = nullptr;
    ParameterFloat *prCalibCoeffI04 = nullptr;
    ParameterFloat *prCalibCoeffI20 = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_password = nullptr;

    // Not owned: the device's action list owns the records.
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
    bool runCalibration(HartAction &action);

    // Creation order: the standard statuses, then the sensor's.
    QVector<StatusBit> statusBits();
    // The calibration block of commands 125 and 126, in the order of its fields.
    QVector<CommandField> calibrationBlock();
};
