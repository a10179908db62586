#pragma once

#include "hartdevicecommon.h"

#include <QVector>
#include <array>
#include <initializer_list>

class HartDeviceCommonActionSlots;

// The seven alarm-mask flags of the current output or of a digital output, in the order the
// device packs them into one byte: member k is bit k.
struct DeviceMoldRStatusMask
{
    std::array<ParameterEnum *, 7> members{};
};

// One of the two digital outputs: relay, pulse or frequency, following one device variable. The
// device owns the parameters; the record only points at them.
struct DeviceMoldRDigitalOutput
{
    quint8 channel = 0;

    ParameterEnum *output_lock_code = nullptr;
    ParameterEnum *output_type = nullptr;
    ParameterEnum *variable_index = nullptr;
    ParameterEnum *variable_units = nullptr;
    ParameterEnum *default_state = nullptr;
    ParameterEnum *alarm_func = nullptr;
    ParameterEnum *setpoint_func = nullptr;
    ParameterFloat *set_point_value = nullptr;
    ParameterFloat *hysteresis_value = nullptr;
    ParameterFloat *delay_on = nullptr;
    ParameterFloat *delay_off = nullptr;
    ParameterFloat *pulse_kfactor = nullptr;
    ParameterFloat *pulse_width = nullptr;
    ParameterFloat *frq_ulv = nullptr;
    ParameterFloat *frq_llv = nullptr;
    ParameterFloat *urv = nullptr;
    ParameterFloat *lrv = nullptr;
    ParameterFloat *alarm_freq = nullptr;

    DeviceMoldRStatusMask relayMask;
    DeviceMoldRStatusMask frequencyMask;

    ParameterEnum *curr_sate = nullptr;
    ParameterFloat *curr_impulse_left = nullptr;
    ParameterEnum *act_relay_test = nullptr;
    ParameterFloat *act_pulse_test = nullptr;
    ParameterFloat *act_freq_test = nullptr;
    ParameterEnum *act_pulse_test_select = nullptr;
    ParameterEnum *act_freq_test_select = nullptr;

    // Not owned: the device's action list holds them.
    HartAction *actionTest = nullptr;
    HartAction *actionConfiguration = nullptr;
    HartAction *actionCheck = nullptr;
};

// Family base of the КАВТОН flowmeters ДАЛМ (variant 0) and ТЕСК (variant 1); not registered
// itself. It holds what both share: option lists, parameters, the two digital outputs with their
// test, the command table, procedures, menus and response texts. The subclass formats the device
// variables and fills the five variable-name lists.
class DeviceMoldR : public HartDeviceCommon
{
public:
    enum class Variant : quint8
    {
        Dalm = 0,
        Tesk = 1
    };

    enum enumChannelCode : quint8
    {
        ChannelFirst = 0,
        ChannelSecond = 1
    };

    enum enumOutputTypeMode : quint8
    {
        OutputRelay = 0,
        OutputPulse = 1,
        OutputFrequency = 2
    };

    // Throws std::invalid_argument for a value that is neither variant: the later steps expect the
    // 19 or 22 variable records.
    explicit DeviceMoldR(Variant variant);

    qint64 pollPeriod() const override;
    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;
    // An output's variable follows its type, its units the variable.
    const QList<ListItem> *valueItems(const HParameter *parameter, const ValueOf &valueOf) const override;

    // The first variable record with the code; the first record when none has it (null only
    // without records).
    DeviceParameterVariable *findVariable(quint8 code);

    // Sends the test value of the output's type (155 relay, 156 pulse, 157 frequency) with the
    // progress going to half of progressEnd, then waits 500 ms to progressEnd. False when the
    // command or the wait failed, or for another type (then only the wait runs). Port thread.
    bool applyDigitalOutputTestValue(DeviceMoldRDigitalOutput &output, int type, int progressEnd);
    // Turns the chosen preset into the pulse or frequency test value and shows the test inputs of
    // the output's type; with notify the open window rebuilds its rows. Caller holds the value lock.
    static void applyDigitalOutputTestPreset(DeviceMoldRDigitalOutput &output,
                                             HartDeviceCommonActionSlots *actionSlots, bool notify);
    // The pulse count and the frequency of a preset code; codes outside 0..4 take the channel's
    // own value (0 pulses, -1 Hz).
    static float pulseTestPreset(int code);
    static float frequencyTestPreset(int code);

    const Variant variant;

    QList<ListItem> listVariablePv;
    QList<ListItem> listVariable;
    QList<ListItem> listVariableRelay;
    QList<ListItem> listVariablePulse;
    QList<ListItem> listVariableFrequency;
    QList<ListItem> listOutputLock;
    QList<ListItem> listOutputType;
    QList<ListItem> listOutputSetpointFunc;
    QList<ListItem> listOutputAlarmFunc;
    QList<ListItem> listFlowmeterType;
    QList<ListItem> listFlangeType;
    QList<ListItem> listProcessFluid;
    QList<ListItem> listSwitch;
    QList<ListItem> listDisplayVolume;
    QList<ListItem> listFixedMeasured;
    QList<ListItem> listRelayTestState;
    QList<ListItem> listPulseTestSelect;
    QList<ListItem> listFreqTestSelect;
    QList<ListItem> listClearMode;
    QList<ListItem> listUnitsFlow;
    QList<ListItem> listUnitsVolume;
    QList<ListItem> listUnitsTime;
    QList<ListItem> listUnitsTemperature;
    QList<ListItem> listUnitsVelocity;
    QList<ListItem> listUnitsPressure;
    QList<ListItem> listUnitsOther;

    // 19 records for ДАЛМ, 22 for ТЕСК; the subclass formats them.
    QVector<DeviceParameterVariable> variables;

    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;
    ParameterEnum *measure_tv_mode = nullptr;
    ParameterEnum *measure_qv_mode = nullptr;
    ParameterEnum *status_sensor_not_ready = nullptr;
    ParameterEnum *status_sensor_out_of_range = nullptr;
    ParameterEnum *status_sensor_poor_signal = nullptr;
    ParameterEnum *status_sensor_temp_out_of_range = nullptr;
    ParameterEnum *status_sensor_flow_cutoff = nullptr;
    ParameterEnum *status_sensor_comm_error = nullptr;
    ParameterEnum *status_sensor_par_corrupt = nullptr;
    ParameterEnum *status_sensor_service_maintance = nullptr;
    ParameterEnum *status_addtn_empty_pipe = nullptr;
    ParameterEnum *status_addtn_jumper_lockout = nullptr;
    ParameterEnum *status_deff_simulation = nullptr;
    ParameterEnum *status_deff_nval_mem_err = nullptr;
    ParameterEnum *status_deff_val_mem_err = nullptr;
    ParameterEnum *status_deff_wd_reset = nullptr;
    ParameterEnum *status_deff_voltage_rng = nullptr;
    ParameterEnum *status_deff_cond_rng = nullptr;
    ParameterEnum *status_deff_elect_fail = nullptr;
    ParameterEnum *status_deff_conf_lock = nullptr;
    ParameterInt *statistic_count_stx = nullptr;
    ParameterInt *statistic_count_ack = nullptr;
    ParameterInt *statistic_count_back = nullptr;
    ParameterFloat *info_voltage = nullptr;
    ParameterFloat *info_voltage_bus12 = nullptr;
    ParameterFloat *info_time_to_clean = nullptr;
    ParameterFloat *info_out_alarm_delay = nullptr;
    ParameterFloat *info_out_saturation_hi = nullptr;
    ParameterFloat *info_out_saturation_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;

    DeviceMoldRStatusMask alarmMaskHigh; // key prefix "2"
    DeviceMoldRStatusMask alarmMaskLow;  // key prefix "1"

    std::array<DeviceMoldRDigitalOutput, 2> outputs;

    ParameterEnum *conf_sensor_flowmeter_type = nullptr;
    ParameterEnum *conf_sensor_flange_type = nullptr;
    ParameterFloat *conf_sensor_pipe_in_diameter = nullptr;
    ParameterFloat *conf_sensor_line_size = nullptr;
    ParameterEnum *conf_sensor_process_fluid = nullptr;
    ParameterInt *conf_sensor_version_hard = nullptr;
    ParameterInt *conf_sensor_version_soft = nullptr;
    ParameterDate *conf_sensor_date = nullptr;
    ParameterDate *conf_sensor_device_date = nullptr;
    ParameterFloat *conf_sensor_update_interval = nullptr;
    ParameterEnum *conf_sensor_tech_plug = nullptr;
    ParameterEnum *conf_sensor_tech_plug_w = nullptr;
    ParameterEnum *conf_sensor_display = nullptr;
    ParameterFloat *conf_sensor_min_low_cutoff = nullptr;
    ParameterFloat *conf_sensor_max_low_cutoff = nullptr;
    ParameterFloat *conf_sensor_cutoff_value = nullptr;
    ParameterFloat *conf_sensor_cutoff_hysteresis = nullptr;
    ParameterEnum *conf_temperature_mode = nullptr;
    ParameterFloat *conf_temperature_value = nullptr;
    ParameterEnum *conf_pressure_mode = nullptr;
    ParameterFloat *conf_pressure_value = nullptr;
    ParameterFloat *conf_kfactor_reff = nullptr;
    ParameterFloat *conf_kfactor_probe = nullptr;
    ParameterString *conf_version_metrological = nullptr;
    ParameterEnum *conf_write_only_units_pressure = nullptr;
    ParameterEnum *conf_write_only_units_temperature = nullptr;
    ParameterFloat *conf_amplitude_cutoff = nullptr;
    ParameterFloat *conf_amplitude_value = nullptr;
    ParameterEnum *test_flow_volume_mode = nullptr;
    ParameterFloat *test_flow_volume_value = nullptr;
    ParameterEnum *conf_reverse_mode = nullptr;
    ParameterEnum *conf_reverse_mode_w = nullptr;
    ParameterEnum *conf_clear_mode = nullptr;
    ParameterFloat *conf_clear_duration = nullptr;
    ParameterFloat *conf_clear_period = nullptr;
    ParameterFloat *conf_clear_delay = nullptr;
    ParameterEnum *conf_clear_action_write = nullptr;
    ParameterInt *action_password = nullptr;
    ParameterInt *action_password_old = nullptr;
    ParameterInt *action_password_new = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterDate *action_profile_date_write = nullptr;
    ParameterInt *action_factory_set_mode = nullptr;
    ParameterFloat *prCalibCoeffA = nullptr;
    ParameterFloat *prCalibCoeffB = nullptr;
    ParameterInt *prCalibVerLo = nullptr;
    ParameterInt *prCalibVerHi = nullptr;

    // Not owned: the device's registries hold them.
    HartCommand *command48Read = nullptr;
    HartCommand *command48Reset = nullptr;

    HartAction *actionWriteProtect = nullptr;
    HartAction *actionChangePassword = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionTechPlug = nullptr;
    HartAction *actionResetTotalizers = nullptr;
    HartAction *actionResetAlarmFlags = nullptr;
    HartAction *actionResetAdditionalStatus = nullptr;
    HartAction *actionFlowSimulation = nullptr;
    HartAction *actionCleaningStart = nullptr; // ДАЛМ only
    HartAction *actionCleaningStop = nullptr;  // ДАЛМ only
    HartAction *actionReverse = nullptr;       // ДАЛМ only
    HartAction *actionResetOperatingTime = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionCalibration = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

    // One device variable of a model: code, name, whether its format and its damping are editable,
    // and its unit list and access (no list: the units stay as formatted).
    struct VariableRow
    {
        quint8 code;
        const char *name;
        bool precisionEditable;
        bool dampingEditable;
        QList<ListItem> DeviceMoldR::*units;
        bool unitsWritable;
    };
    // Formats the records in vector order: the variables 0 to 10 both models have, the model's own
    // from 11 on, then 244 to 249. Starts with the mapping PV 0, SV 2, TV 5, QV 6 and registers the
    // mapping rules and the read-together entries of the shown values.
    void formatModelVariables(const QVector<VariableRow> &own);
    // The five variable-name lists: the choices both models offer, then the model's own (its
    // variables from 11 on, and those of them PV, a relay and a frequency output may follow).
    void setVariableNameLists(const QList<ListItem> &own, const QList<ListItem> &ownPv,
                              const QList<ListItem> &ownRelay, const QList<ListItem> &ownFrequency);
    // The flow simulation value shows the flow unit the device reports for variable 0.
    void addFlowSimulationUnitRule();
    // One command 9 per group, reading the records of the codes in the order given.
    void addVariableReadCommands(std::initializer_list<std::initializer_list<quint8>> groups);
    // The record's units take the list and the access (the first record when no record has the code).
    void setVariableUnits(int code, QList<ListItem> *list, bool writable);
    // The dynamic variable and the common parameters that show it take the unit list and the
    // access of the variable now mapped to it.
    void updateDynamicVariableUnits(int dynamicCode, quint8 variableCode);

private:
    void createStatusMask(DeviceMoldRStatusMask &mask);
    void createDigitalOutput(DeviceMoldRDigitalOutput &output, enumChannelCode channel);
    void addDigitalOutputCommands(DeviceMoldRDigitalOutput &output);
    QVector<MenuEntry> digitalOutputMenu(DeviceMoldRDigitalOutput &output);

    // The rules of an output: its type picks the assignment list, the assigned variable the unit
    // list and the unit text of its values.
    void applyOutputTypeRule(DeviceMoldRDigitalOutput &output, bool reselect);
    // The variables an output of that type offers; null for a type without a list.
    QList<ListItem> *outputVariableList(int type);
    void applyOutputVariableRule(DeviceMoldRDigitalOutput &output, bool copy);
    static void applyOutputUnitText(DeviceMoldRDigitalOutput &output);

    bool runResetOperatingTime(HartAction &action);
    bool runSerialNumber(HartAction &action);
    bool runSaveFactory(HartAction &action);
    bool runCalibration(HartAction &action);
    bool runTechPlug(HartAction &action);
    bool runResetAdditionalStatus(HartAction &action);
    bool runFlowSimulation(HartAction &action);
    bool runReverse(HartAction &action);
    bool runGuardedThenIdentify(HartAction &action, int command, int waitEnd);
    bool runCleaning(HartAction &action, int state);
    bool runOutputTest(HartAction &action, DeviceMoldRDigitalOutput &output);
    bool runOutputConfiguration(HartAction &action, DeviceMoldRDigitalOutput &output);
    bool runOutputCheck(HartAction &action, DeviceMoldRDigitalOutput &output);

    // The command of the output with the number whose items carry one of its parameters.
    HartCommand *outputCommand(quint16 number, const DeviceMoldRDigitalOutput &output) const;
    // The way back from the output's test of that type: its stop value (relay 2, pulses 0,
    // frequency -1) by the test command, armed by the test value the device last confirmed.
    std::unique_ptr<HartModeHold> outputTestHold(DeviceMoldRDigitalOutput &output, int type);
};
