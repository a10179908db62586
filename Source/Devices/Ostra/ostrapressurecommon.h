#pragma once

#include "commandfield.h"
#include "deviceparametervariable.h"
#include "deviceresponsetable.h"
#include "listitem.h"
#include "menuentry.h"

#include <QList>
#include <QString>
#include <QVector>
#include <array>

class HartAction;
class HartCommand;
class HartDeviceCommon;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
class ParameterString;

// What the maker's later pressure transmitters (ОСТРА-А2, the ОСТРА-Б family, ОСТРА-С) share
// beyond the common HART commands: peak values (176, reset by 177), sensor information (180), the
// choice of the dynamic variables (50), the analog output's direction, alarm levels and hold
// (128/129, 174/175), the square-root settings (130/131), display (132/133), pressure shift
// (145/146), reed switch (134/135), differential polarity (178/179), the factory copy (123/136),
// the device identifier (124), write protection (162) and the code change (163), and the
// procedures around them.
//
// A model holds one of these. It creates the groups of parameters in its own order, registers the
// shared commands where its table has them (appending rows where its device sends more, setting
// `optional` where its firmware may lack one) and registers the shared procedures. The device owns
// every parameter; procedures run on the port thread.
struct OstraPressureCommon
{
    OstraPressureCommon() = default;
    OstraPressureCommon(const OstraPressureCommon &) = delete;
    OstraPressureCommon &operator=(const OstraPressureCommon &) = delete;

    void fillLists();

    // Parameter groups, each in its own order. With userPvPeaks the user peaks of the PV follow
    // the pressure peaks (and command 176 carries them there).
    void createPeaks(HartDeviceCommon &device, bool userPvPeaks = false);
    void createSensorInfo(HartDeviceCommon &device);
    void createMeasureModes(HartDeviceCommon &device);
    // "iout_type" to "info_out_alarm_value_hi", with the output's initial values and units.
    void createOutput(HartDeviceCommon &device);
    void createRootFunction(HartDeviceCommon &device);
    void createAlarmHold(HartDeviceCommon &device);
    void createDisplay(HartDeviceCommon &device, QList<ListItem> *displayTypes);
    void createShift(HartDeviceCommon &device);
    void createReedSwitch(HartDeviceCommon &device, QList<ListItem> *offOn);
    void createPolarity(HartDeviceCommon &device);
    // The codes, the identifier to write and the number of indications.
    void createInputs(HartDeviceCommon &device);

    // The pressure peaks and the shift are shown in the unit of the pressure variable: after every
    // read of that unit, and a menu read of them reads the unit too while it is unread.
    void addPeakUnitRules(HartDeviceCommon &device, ParameterEnum *pressureUnit,
                          const QList<ListItem> *pressureUnits);

    // The device variables of ОСТРА-А2 and the ОСТРА-Б family, in this order: pressure (0), sensor
    // temperature (1), device temperature (2), percent of range (244), loop current (245), PV, SV
    // and TV (246 to 248).
    using Variables = std::array<DeviceParameterVariable, 8>;
    // Creates their parameters; the pressure units go to the pressure and PV variables, the range
    // and limit units and the PV shown by command 3, and the PV unit becomes the user's to choose.
    static void createVariables(HartDeviceCommon &device, Variables &variables, QList<ListItem> *pressureUnits);
    // The peaks' unit rules, and the range converted into a PV unit the user chooses.
    void addPressureUnitRules(HartDeviceCommon &device, Variables &variables, const QList<ListItem> *pressureUnits);

    // The menu "Статусы": the field-device status, the standard flags, the model's own flags, the
    // extended status and the statistics of the configuration changes.
    static QVector<MenuEntry> statusesMenu(HartDeviceCommon &device, const QVector<MenuEntry> &standard,
                                           const QVector<MenuEntry> &specific, const QVector<MenuEntry> &extended);
    // The menus "Пиковые значения" and "Переменные" of ОСТРА-А2 and the ОСТРА-Б family.
    QVector<MenuEntry> peaksMenu() const;
    QVector<MenuEntry> variablesMenu(HartDeviceCommon &device, Variables &variables) const;

    // Registers the shared command of that number with its rows: 50, 123, 124, 128 to 136, 145,
    // 146, 162, 163 and 174 to 180. Null for another number.
    HartCommand *addCommand(HartDeviceCommon &device, quint16 number);

    // Registers the procedures every one of these transmitters has, in their order: zero set, peak
    // reset, factory restore, serial number (made the device's serial-number procedure), factory
    // save, differential polarity and the visual search with its squawk command.
    void addProcedures(HartDeviceCommon &device, quint16 squawkCommand);
    // Write protection (162) and the code change (163).
    void addProtectionProcedures(HartDeviceCommon &device);

    // The menu "Информация" of these transmitters: device, sensor, version, identification and
    // output groups of the common parameters, then the group "Дисплей" with the display's rows.
    static QVector<MenuEntry> informationMenu(HartDeviceCommon &device, const QVector<MenuEntry> &display);

    // The response texts of the shared commands 123, 124, 131, 133, 136, 146, 162, 163, 175, 177 and
    // 179 as ОСТРА-А2 and the ОСТРА-Б family give them; a model adds the rows of its own commands.
    static DeviceResponseTable responseTable();

    // The rows a write sends and reads back, as the reply of the read that goes with it.
    static QVector<CommandField> replyOf(QVector<CommandField> rows);

    // The text of the list's item with the code; the first item's when none has it.
    static const QString *itemText(const QList<ListItem> &list, int code);

    QList<ListItem> measureVariableList;
    QList<ListItem> outputDirectionList;
    QList<ListItem> alarmLevelList;
    QList<ListItem> alarmHoldList;
    QList<ListItem> polarityList;
    QList<ListItem> sensorTypeList;
    QList<ListItem> sensorCodeList;

    ParameterFloat *peak_p_lo_abs = nullptr;
    ParameterFloat *peak_p_hi_abs = nullptr;
    ParameterFloat *peak_p_lo = nullptr;
    ParameterFloat *peak_p_hi = nullptr;
    ParameterFloat *peak_pv_lo_user = nullptr;
    ParameterFloat *peak_pv_hi_user = nullptr;
    ParameterFloat *peak_tsens_low = nullptr;
    ParameterFloat *peak_tsens_up = nullptr;
    ParameterFloat *peak_tdev_up = nullptr;

    ParameterEnum *info_sensor_type = nullptr;
    ParameterEnum *info_sensor_code = nullptr;
    ParameterString *info_materials_assembly = nullptr;
    ParameterFloat *info_temperature_min = nullptr;
    ParameterFloat *info_temperature_max = nullptr;
    ParameterString *info_accuracy_class = nullptr;

    ParameterEnum *measure_pv_mode = nullptr;
    ParameterEnum *measure_sv_mode = nullptr;
    ParameterEnum *measure_tv_mode = nullptr;

    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterFloat *conf_root_linearization = nullptr;
    ParameterFloat *conf_root_cutoff = nullptr;
    ParameterFloat *conf_root_hysteresis = nullptr;
    ParameterEnum *loop_alarm_hold_type = nullptr;
    ParameterFloat *loop_alarm_hold_duration = nullptr;
    ParameterEnum *display_precision = nullptr;
    ParameterEnum *display_type = nullptr;
    ParameterFloat *conf_pressure_shift = nullptr;
    ParameterEnum *conf_sealed_contact = nullptr;
    ParameterEnum *diff_pressure_polarity = nullptr;

    ParameterInt *action_password = nullptr;
    ParameterInt *action_password_old = nullptr;
    ParameterInt *action_password_new = nullptr;
    ParameterInt *action_info_serial_number_write = nullptr;
    ParameterInt *action_squawk_count = nullptr;

    // Not owned: the device's action list owns the records.
    HartAction *actionZero = nullptr;
    HartAction *actionPeakReset = nullptr;
    HartAction *actionRestoreFactory = nullptr;
    HartAction *actionSerialNumber = nullptr;
    HartAction *actionSaveFactory = nullptr;
    HartAction *actionPolarity = nullptr;
    HartAction *actionVisualSearch = nullptr;
    HartAction *actionWriteProtection = nullptr;
    HartAction *actionPasswordChange = nullptr;

    // Set by a transmitter that asks for the factory restore a second time, in a window of its own,
    // before anything is sent.
    bool confirmRestoreTwice = false;

private:
    bool runZero(HartDeviceCommon &device, HartAction &action);
    bool runPeakReset(HartDeviceCommon &device, HartAction &action);
    bool runRestoreFactory(HartDeviceCommon &device, HartAction &action);
    bool runSerialNumber(HartDeviceCommon &device, HartAction &action);
    bool runSaveFactory(HartDeviceCommon &device, HartAction &action);
    bool runPolarity(HartDeviceCommon &device, HartAction &action);
    bool runWriteProtection(HartDeviceCommon &device, HartAction &action);
    bool runPasswordChange(HartDeviceCommon &device, HartAction &action);
};
