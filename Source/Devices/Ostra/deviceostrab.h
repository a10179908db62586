#pragma once

#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"
#include "ostrapressurecommon.h"

#include <array>

// Family base of the ОСТРА-Б2 and КВЕНТ-К pressure transmitters, which differ only in their names:
// a pressure sensor with peak values and sensor information the firmware may lack, a configurable
// analog output (direction, alarm levels and hold, current shift, square-root function), a display,
// a reed switch and zero-set button, and write protection and the device code. Not registered
// itself.
class DeviceOstraB : public HartDeviceCommon
{
public:
    DeviceOstraB();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the pressure record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    QList<ListItem> pressureUnitList;
    QList<ListItem> displayTypeList;
    QList<ListItem> offOnList;

    // Peaks, sensor information, output, display, protection and the procedures the later
    // transmitters share.
    OstraPressureCommon shared;

    // Pressure (0), sensor temperature (1), device temperature (2), percent of range (244), loop
    // current (245), PV (246), SV (247), TV (248).
    std::array<DeviceParameterVariable, 8> variables;
    DeviceParameterVariableTrim pressureTrim;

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

    ParameterEnum *conf_button_zero = nullptr;
    ParameterFloat *conf_current_shift = nullptr;

    HartAction *actionPressureTrim = nullptr;

    // The commands the firmware may lack: code 64 leaves their values read-only.
    static constexpr quint16 firmwareOptional[] = {174, 175, 176, 177, 180};
    // The indication command and the selector it carries.
    static constexpr quint16 squawkCommand = 72;
    static constexpr quint8 squawkSelector = 2;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    QVector<StatusBit> statusBits();
};
