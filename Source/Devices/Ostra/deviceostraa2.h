#pragma once

#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"
#include "ostramemoryblocks.h"
#include "ostrapressurecommon.h"

#include <array>

// The pressure transmitter ОСТРА-А2: gauge, absolute, differential or hydrostatic sensor, an
// optional display, a reed switch, peak values kept by the device, a configurable analog output
// (direction, alarm level and hold, saturation currents, square-root function) and the factory
// (PAR) and calibration (CALIB) memory blocks of the service procedures.
class DeviceOstraA2 : public HartDeviceCommon
{
public:
    DeviceOstraA2();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    QList<ListItem> pressureUnitList;
    QList<ListItem> pressureUnitIndexList;
    QList<ListItem> reedSwitchList;
    QList<ListItem> displayTypeList;
    QList<ListItem> displayPresenceList;
    QList<ListItem> profileList;
    QList<ListItem> adcGainList;

    // Peaks, sensor information, output, display and the procedures the later transmitters share.
    OstraPressureCommon shared;

    // Pressure (0), sensor temperature (1), device temperature (2), percent of range (244), loop
    // current (245), PV (246), SV (247), TV (248).
    std::array<DeviceParameterVariable, 8> variables;

    ParameterEnum *status_sequence_error = nullptr;
    ParameterEnum *status_restore_RAM = nullptr;
    ParameterEnum *status_factory_par_error = nullptr;
    ParameterEnum *status_config_error = nullptr;
    ParameterEnum *status_i_output_not_stable = nullptr;
    ParameterEnum *status_snr_adc_failure = nullptr;
    ParameterEnum *status_snr_break = nullptr;
    ParameterEnum *status_snr_not_ready = nullptr;
    ParameterEnum *status_spec_p_range = nullptr;
    ParameterEnum *status_spec_p_limit = nullptr;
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

    ParameterFloat *info_out_saturation_hi = nullptr;
    ParameterFloat *info_out_saturation_lo = nullptr;
    ParameterEnum *conf_display_state = nullptr;
    ParameterEnum *conf_profile = nullptr;
    ParameterEnum *mask_alarm_hardware_fail = nullptr;
    ParameterEnum *mask_alarm_sensor_fail = nullptr;
    ParameterEnum *mask_alarm_out_of_spec = nullptr;
    ParameterEnum *mask_alarm_power_low = nullptr;
    ParameterEnum *mask_alarm_check_procedure = nullptr;
    ParameterEnum *mask_alarm_config_error = nullptr;

    OstraMemoryBlocks blocks;
    DeviceParameterVariableTrim pressureTrim;

    ParameterInt *diag_memory_defect_counter = nullptr;
    ParameterInt *diag_load_failed_ID = nullptr;
    ParameterInt *diag_load_failed_copy_ID = nullptr;
    ParameterInt *diag_flash_crc = nullptr;
    ParameterEnum *diag_mask_flash = nullptr;
    ParameterEnum *diag_mask_EEPROM = nullptr;
    ParameterEnum *diag_mask_EEPROM_copy = nullptr;
    ParameterInt *diag_diagnostic1 = nullptr;
    ParameterInt *diag_diagnostic2 = nullptr;
    ParameterInt *diag_diagnostic3 = nullptr;
    ParameterInt *diag_diagnostic4 = nullptr;

    HartAction *actionPressureTrim = nullptr;
    HartAction *actionServiceParameters = nullptr;
    HartAction *actionCalibration = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    bool runServiceParameters(HartAction &action);

    QVector<StatusBit> statusBits();
    QList<ParameterEnum *> alarmMasks() const;
};
