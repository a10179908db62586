#pragma once

#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartdevicecommon.h"
#include "ostramemoryblocks.h"

#include <array>

// The pressure transmitter ОСТРА-А1: pressure, sensor temperature and percent of range, an
// extended firmware version, twelve status flags of its own (command 194), the reed-switch lock,
// and the factory (PAR) and calibration (CALIB) memory blocks that the service procedures read
// and write with commands 125 and 126.
class DeviceOstraA1 : public HartDeviceCommon
{
public:
    // The byte commands 123 and 136 must carry before the transmitter touches its factory
    // configuration.
    static constexpr quint8 factoryGuardByte = 0x5A;

    DeviceOstraA1();

    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override;

    // The record of the device variable with the code; the first record when none has it.
    DeviceParameterVariable &variableByCode(int code);
    DeviceParameterVariable &pressure() { return variableByCode(246); }

    ParameterString *info_soft_version_ext_text = nullptr;
    ParameterInt *info_soft_version_ext_major = nullptr;
    ParameterInt *info_soft_version_ext_minor = nullptr;

    QList<ListItem> pressureUnitList;
    QList<ListItem> pressureUnitIndexList;
    QList<ListItem> reedLockList;
    QList<ListItem> adcGainList;

    // Pressure (246), sensor temperature (247), percent of range (248).
    std::array<DeviceParameterVariable, 3> variables;

    ParameterEnum *status_mod_press_under_adc_limit = nullptr;
    ParameterEnum *status_mod_press_over_adc_limit = nullptr;
    ParameterEnum *status_mod_temper_under_adc_limit = nullptr;
    ParameterEnum *status_mod_temper_over_adc_limit = nullptr;
    ParameterEnum *status_mod_press_under_diapason = nullptr;
    ParameterEnum *status_mod_press_over_diapason = nullptr;
    ParameterEnum *status_mod_temper_under_limit = nullptr;
    ParameterEnum *status_mod_temper_over_limit = nullptr;
    ParameterEnum *status_mod_memory_calib_corrupt = nullptr;
    ParameterEnum *status_mod_current_fixed = nullptr;
    ParameterEnum *status_mod_current_saturated = nullptr;
    ParameterEnum *status_mod_memory_settings_corrupt = nullptr;
    ParameterEnum *conf_sealed_contact = nullptr;

    DeviceParameterVariableTrim pressureTrim;
    OstraMemoryBlocks blocks;

    HartAction *actionZero = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionPressureTrim = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionServiceParameters = nullptr;
    HartAction *actionCalibration = nullptr;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

private:
    bool runRestoreFactory(HartAction &action);
    bool runSerialNumber(HartAction &action);
    bool runSaveFactory(HartAction &action);
    bool runServiceParameters(HartAction &action);
    bool runCalibration(HartAction &action);

    // The status flags of command 194 with their bits: byte 1 bits 0-7, then byte 0 bits 0-3.
    QVector<StatusBit> statusBits();
    void updateVersionText();
};
