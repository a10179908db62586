#pragma once

#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"

#include <array>

class HartModeHold;

// The offset and scale the device keeps for one measuring channel (command 183).
struct DeviceBolkAChannelCoefficients
{
    ParameterFloat *coeff_A = nullptr;
    ParameterFloat *coeff_B = nullptr;
};

// The БОЛК-А level meter with up to two level sensors: two levels in millimetres or metres, the
// sensor and device temperatures, a 4-20 mA output with its alarm, saturation and hold settings,
// an optional display, stored peak values, per-channel coefficients and a trim of each level.
class DeviceBolkA : public HartDeviceCommon
{
public:
    DeviceBolkA();

    qint64 pollPeriod() const override;
    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &findVariable(int code);

    // 0 for millimetres (49), 1 for metres (45), -1 for any other code.
    static int lengthUnitIndex(int unitCode);
    // The factor from one length unit (by index) to another; 1 when they are equal or unknown.
    static double lengthUnitFactor(int from, int to);

    // Level 1, level 2, sensor and device temperature (0 to 3), then 244 to 249.
    std::array<DeviceParameterVariable, 10> variables;
    std::array<DeviceBolkAChannelCoefficients, 2> coefficients;

    QList<ListItem> listBolkChannel;
    QList<ListItem> listBolkVariable;
    QList<ListItem> listBolkLengthUnits;
    QList<ListItem> listBolkOutputType;
    QList<ListItem> listBolkAlarmLevel;
    QList<ListItem> listBolkHoldMode;
    QList<ListItem> listBolkPrecision;
    QList<ListItem> listBolkDisplayMode;
    QList<ListItem> listBolkDisplayPresence;
    QList<ListItem> listBolkPolarity;
    QList<ListItem> listBolkProbeType;
    QList<ListItem> listBolkSensorConfig;
    QList<ListItem> listBolkAlarmProfile;
    QList<ListItem> listBolkModification;

    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;
    ParameterEnum *measure_tv_mode = nullptr;
    ParameterEnum *measure_qv_mode = nullptr;

    ParameterEnum *status_sequence_error = nullptr;
    ParameterEnum *status_restore_RAM = nullptr;
    ParameterEnum *status_factory_par_error = nullptr;
    ParameterEnum *status_config_error = nullptr;
    ParameterEnum *status_i_output_not_stable = nullptr;
    ParameterEnum *status_sensor_break = nullptr;
    ParameterEnum *status_l1_range = nullptr;
    ParameterEnum *status_l1_limits = nullptr;
    ParameterEnum *status_l2_range = nullptr;
    ParameterEnum *status_l2_limits = nullptr;
    ParameterEnum *status_not_ready = nullptr;
    ParameterEnum *status_T_sensor_Limits = nullptr;
    ParameterEnum *status_T_Device_Limits = nullptr;
    ParameterEnum *status_variable_simulation_active = nullptr;
    ParameterEnum *status_RAM_defect = nullptr;
    ParameterEnum *status_memory_defect = nullptr;
    ParameterEnum *status_watchdog_reset = nullptr;
    ParameterEnum *status_power_conditions_out_of_range = nullptr;
    ParameterEnum *status_env_conditions_out_of_range = nullptr;
    ParameterEnum *status_electronic_defect = nullptr;
    ParameterEnum *status_device_configuration_locked = nullptr;

    // Peak values of command 176, in its order.
    std::array<ParameterFloat *, 11> peaks{};

    ParameterEnum *info_modification = nullptr;
    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterFloat *info_out_saturation_lo = nullptr;
    ParameterFloat *info_out_saturation_hi = nullptr;
    ParameterEnum *conf_hold_mode = nullptr;
    ParameterFloat *conf_hold_time = nullptr;
    ParameterEnum *conf_display_presicion = nullptr;
    ParameterEnum *conf_display_mode = nullptr;
    ParameterEnum *conf_display_state = nullptr;
    ParameterFloat *conf_level1_shift = nullptr;
    ParameterFloat *conf_level2_shift = nullptr;
    ParameterEnum *conf_sensor_polarity = nullptr;
    ParameterEnum *conf_profile = nullptr;
    ParameterEnum *info_sensor_type = nullptr;
    ParameterEnum *info_sensor_code = nullptr;
    ParameterString *info_materials_assembly = nullptr;
    ParameterFloat *info_temperature_min = nullptr;
    ParameterFloat *info_temperature_max = nullptr;
    ParameterString *info_accuracy_class = nullptr;
    ParameterEnum *mask_alarm_hardware_fail = nullptr;
    ParameterEnum *mask_alarm_sensor_fail = nullptr;
    ParameterEnum *mask_alarm_out_of_spec = nullptr;
    ParameterEnum *mask_alarm_power_low = nullptr;
    ParameterEnum *mask_alarm_check_procedure = nullptr;
    ParameterEnum *mask_alarm_config_error = nullptr;

    std::array<DeviceParameterVariableTrim, 2> trims;

    ParameterInt *action_password = nullptr;
    ParameterInt *action_password_old = nullptr;
    ParameterInt *action_password_new = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_inditaction_test = nullptr;
    ParameterInt *diag_memory_defect_counter = nullptr;
    ParameterInt *diag_load_failed_ID = nullptr;
    ParameterInt *diag_load_failed_copy_ID = nullptr;
    ParameterInt *diag_flash_crc = nullptr;
    ParameterEnum *diag_mask_flash = nullptr;
    ParameterEnum *diag_mask_EEPROM = nullptr;
    ParameterEnum *diag_mask_EEPROM_copy = nullptr;
    std::array<ParameterInt *, 4> diag_diagnostic{};

    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionChangePassword = nullptr;
    HartAction *actionWriteProtect = nullptr;
    HartAction *actionResetUserPeaks = nullptr;
    HartAction *actionTrimLevel1 = nullptr;
    HartAction *actionTrimLevel2 = nullptr;
    HartAction *actionPvZero = nullptr;
    HartAction *actionIndicatorTest = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;

    // Keys of the indicator test's buttons; C189 carries the pressed one.
    enum IndicatorKey : quint8
    {
        IndicatorStop = 0,
        IndicatorRun = 1,
        IndicatorOnce = 2
    };

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    QVector<StatusBit> statusBits();
    QList<ParameterEnum *> alarmMasks() const;
    void copyRangeUnitsToPv();
    void convertRangeOnPvUnits();
    QVector<MenuEntry> variableDetailGroup(DeviceParameterVariable &record);

    bool setPvZero(HartAction &action);
    bool testIndicator(HartAction &action);
    // Sends C189 with the key and gives the indicator 100 ms.
    bool sendIndicatorTest(quint8 key);
};
