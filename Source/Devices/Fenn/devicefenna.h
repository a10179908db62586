#pragma once

#include "SingleInput/singleinputtemperature.h"
#include "deviceparametervariable.h"
#include "hartdevicecommon.h"

#include <array>

// The temperature transmitter with a relay КАВТОН-ФЕНН А-Ex: the family's input, output and
// square-root settings, and a switching relay driven by a setpoint condition (below, above,
// outside or inside a range of two setpoints with a hysteresis) and by the error flag, after a
// delay, with a test mode; the relay and sensor input report their state as status flags of
// command 48.
class DeviceFennA : public HartDeviceCommon
{
public:
    DeviceFennA();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the Т1 record when none has it.
    DeviceParameterVariable &variableByCode(int code);

    SingleInputTemperature core;

    QList<ListItem> listRelayTest;
    QList<ListItem> listSetpointAction;
    QList<ListItem> listErrorAction;
    QList<ListItem> listSetpointType;

    // Т1 (0), percent of range (244), loop current (245), PV (246).
    std::array<DeviceParameterVariable, 4> variables;

    ParameterEnum *status_relay_setpoint = nullptr;
    ParameterEnum *status_relay_delay = nullptr;
    ParameterEnum *status_relay_alarm = nullptr;
    ParameterEnum *status_relay_active = nullptr;
    ParameterEnum *status_relay_delay_time = nullptr;
    ParameterEnum *status_snr_adc_failure = nullptr;
    ParameterEnum *status_snr_not_ready = nullptr;
    ParameterEnum *status_snr_k1_k2_open = nullptr;
    ParameterEnum *status_snr_k1_k3_open = nullptr;
    ParameterEnum *status_snr_k3_k4_open = nullptr;
    ParameterEnum *status_snr_overrange = nullptr;
    ParameterEnum *status_snr_button_trim = nullptr;

    ParameterFloat *conf_sensor_serial_w = nullptr;
    ParameterEnum *relay_test = nullptr;
    ParameterEnum *relay_setpoint_source = nullptr;
    ParameterEnum *relay_setpoint_error = nullptr;
    ParameterEnum *relay_setpoint_type = nullptr;
    ParameterFloat *relay_setpoint_value1 = nullptr;
    ParameterFloat *relay_setpoint_value2 = nullptr;
    ParameterFloat *relay_setpoint_hysteresis = nullptr;
    ParameterFloat *relay_delay = nullptr;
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
    // The relay flags (byte 0) and the sensor flags (byte 1) of command 48, in menu order.
    QVector<StatusBit> relayBits();
    QVector<StatusBit> sensorBits();
};
