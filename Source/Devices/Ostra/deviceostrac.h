#pragma once

#include "deviceostracrelay.h"
#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"
#include "ostramemoryblocks.h"
#include "ostrapressurecommon.h"

#include <array>

// The multi-purpose pressure transmitter ОСТРА-В: its primary variable is the pressure, or the flow
// or level the device computes from it (the profile calculation with its flow cut-off), with the
// sensor and device temperatures beside; a current or voltage output with alarm levels and hold, a
// display, a reed switch or button for the zero set, two relay outputs, peak values and the
// factory (PAR) and calibration (CALIB) memory blocks of the service procedures.
class DeviceOstraC : public HartDeviceCommon
{
public:
    DeviceOstraC();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;
    // The units of PV to QV (and the PV's range and limits) are those of the quantity each shows.
    const QList<ListItem> *valueItems(const HParameter *parameter, const ValueOf &valueOf) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    QList<ListItem> pvQuantityList;
    QList<ListItem> variableQuantityList;
    QList<ListItem> pressureUnitList;
    QList<ListItem> pressureUnitIndexList;
    QList<ListItem> flowUnitList;
    QList<ListItem> levelUnitList;
    QList<ListItem> outputUnitList;
    QList<ListItem> outputTypeList;
    QList<ListItem> displayLanguageList;
    QList<ListItem> displayValueList;
    QList<ListItem> enableList;
    QList<ListItem> relaySetpointModeList;
    QList<ListItem> relayAlarmModeList;
    QList<ListItem> relayTypeList;
    QList<ListItem> connectionSchemeList;
    QList<ListItem> adcGainList;

    // Peaks, sensor information, output, display, the quantity choice of PV to TV, the alarm and
    // sensor lists and the procedures the later transmitters share.
    OstraPressureCommon shared;
    ParameterEnum *measure_qv_mode = nullptr;

    // Pressure (0), flow (1), level (2), sensor temperature (3), device temperature (4), percent of
    // range (244), loop current (245), PV (246) to QV (249).
    std::array<DeviceParameterVariable, 11> variables;

    ParameterEnum *status_i_output_not_stable = nullptr;
    ParameterEnum *status_snr_adc_failure = nullptr;
    ParameterEnum *status_snr_break = nullptr;
    ParameterEnum *status_snr_not_ready = nullptr;
    ParameterEnum *status_snr_wrong_output = nullptr;
    ParameterEnum *status_spec_pv_range = nullptr;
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

    ParameterEnum *conf_connection_scheme = nullptr;
    ParameterEnum *iout_units = nullptr;
    ParameterEnum *display_lang = nullptr;

    ParameterFloat *cmp_pressure_hi = nullptr;
    ParameterFloat *cmp_pressure_lo = nullptr;
    ParameterFloat *cmp_float_hi = nullptr;
    ParameterFloat *cmp_level_lo = nullptr;
    ParameterFloat *cmp_level_hi = nullptr;
    ParameterFloat *cmp_float_cutoff = nullptr;
    ParameterFloat *cmp_float_hysteresis = nullptr;

    // Relay 1 (channel 0) and relay 2 (channel 1).
    std::array<DeviceOstraCRelay, 2> relays;

    OstraMemoryBlocks blocks;
    // Trims of the pressure, flow and level variables.
    std::array<DeviceParameterVariableTrim, 3> trims;

    std::array<HartAction *, 3> actionTrims{};
    HartAction *actionServiceParameters = nullptr;
    HartAction *actionCalibration = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    // The relay's eleven parameters under keys prefixed with its channel code.
    void formatRelayParameters(DeviceOstraCRelay &relay, quint8 channel);
    // Commands 164 (read) and 165 to 167 (writes) of the relay; the channel byte leads request
    // and answer alike, so an answer for the other relay commits nothing.
    void formatRelayCommands(DeviceOstraCRelay &relay);
    // The unit list of the quantity (0 pressure, 1 flow, 2 level, 3 and 4 temperatures); null for
    // another code.
    QList<ListItem> *quantityUnitList(int quantity);
    // The unit parameter of the variable takes the unit list of the quantity; another code leaves
    // it as it is.
    void setVariableUnitList(DeviceParameterVariable &variable, int quantity);
    // The unit rules of the pressure, flow and level variables, registered on their unit parameters.
    void registerUnitRules();

    QVector<StatusBit> statusBits();

    // A range bound the user typed is pending (not only one a pressure unit's conversion made).
    bool m_boundTyped = false;
};
