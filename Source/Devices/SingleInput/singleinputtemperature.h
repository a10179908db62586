#pragma once

#include "deviceresponsetable.h"
#include "listitem.h"
#include "menuentry.h"

#include <QList>
#include <QVector>

class HartAction;
class HartDeviceCommon;
class HParameter;
class ParameterEnum;
class ParameterFloat;
class ParameterInt;
struct DeviceParameterVariable;

// What the maker's single-input temperature transmitters and normalising transducers have in
// common (КИВА Б-H, КАВТОН-ФЕНН А-Ex, ЗИЛД А-H and Б-H): the input, characteristic, output
// direction and alarm level lists; the current-output block (commands 128/129), the square-root
// block (130/131), the sensor description (138/139), the sensor limits (140) and the input signal
// (125/126, selector 4); writes of the transfer function (47) and the PV unit (44); the identifier,
// sensor serial and factory commands; their procedures and response texts.
//
// A model keeps one of these as a member and calls its pieces from its own build steps, in the
// order its command table and parameter list give:
//
//   buildListItems   core.fillLists(*this)
//   buildParameters  core.formatVariables(*this, records, {0, 244, 245, 246});
//                    core.createOutputParameters(*this); ... core.createSensorParameters(*this);
//                    ... core.adjustBaseParameters(*this, pvRecord)
//   buildCommands    addTransferFunctionWrite, addPvUnitsWrite, formatVariableReadCommand,
//                    addOutputCommands, addSensorCommands, addSensorTypeCommands,
//                    addDeviceIdWrite, addSensorSerialWrite, addFactoryCommand
//   buildActions     runDeviceIdWrite, runSensorSerialWrite, runFactorySave, runFactoryRestore
//   responses        responseTable() with the model's own rows added
//
// The device owns every parameter created here; the core only points at them.
class SingleInputTemperature
{
public:
    // Selector byte of the input-signal block of commands 125 and 126.
    static constexpr quint8 sensorTypeSelector = 4;

    // Input signal, characteristic, output direction (codes 1 and 3) and alarm level lists, and the
    // device's transfer functions cut down to linear and square root.
    void fillLists(HartDeviceCommon &device);

    // The output direction (codes 1 and 3) and alarm level items, shared with the ТРЕЛ А-H family.
    static QList<ListItem> outputDirections();
    static QList<ListItem> alarmLevels();

    // The device-variable records with their codes: "Т1" for 0, "Процент от диапазона" (244),
    // "Ток петли" (245), "PV" (246), "SV" (247), "TV" (248); every precision but that of code 0
    // editable, no damping writable.
    static void formatVariables(HartDeviceCommon &device, DeviceParameterVariable *records,
                                const QVector<quint8> &codes);

    // The output and square-root blocks: "iout_type" to "conf_root_hysteresis".
    void createOutputParameters(HartDeviceCommon &device);
    // The input signal and sensor description: "sensor_type" to "conf_wire_rx"; the sensor limits
    // and minimum span of the common table become writable (command 140).
    void createSensorParameters(HartDeviceCommon &device);
    // Damping 0..99 s, the PV unit writable (command 44), the transfer function writable
    // (command 47) and the sensor serial of command 49 read-only (command 141 writes it).
    static void adjustBaseParameters(HartDeviceCommon &device, DeviceParameterVariable &pv);

    static void addTransferFunctionWrite(HartDeviceCommon &device);
    static void addPvUnitsWrite(HartDeviceCommon &device, DeviceParameterVariable &pv);
    // 128, 129, 130, 131.
    void addOutputCommands(HartDeviceCommon &device);
    // 128 and 129 alone: output direction, alarm level, low and high alarm currents.
    static void addOutputBlock(HartDeviceCommon &device, ParameterEnum *direction, ParameterEnum *alarm,
                               ParameterFloat *low, ParameterFloat *high);
    // 138, 139, 140.
    void addSensorCommands(HartDeviceCommon &device);
    // 125, 126.
    void addSensorTypeCommands(HartDeviceCommon &device);
    // Command 124: the new device identifier, 24 bits.
    static void addDeviceIdWrite(HartDeviceCommon &device, ParameterInt *identifier);
    // Command 141: the sensor serial number, 24 bits from an integer or a float from a float.
    static void addSensorSerialWrite(HartDeviceCommon &device, HParameter *serial);
    // A factory command (136 restore, 137 save) with its mode byte, or with no data at all.
    static void addFactoryCommand(HartDeviceCommon &device, quint16 number, ParameterInt *mode);

    // "Запись серийного номера": command 124, a pause (shown in the progress when asked for), the
    // device found again by its polling address, the menus read anew. In the group write the
    // number the batch stored goes out.
    static bool runDeviceIdWrite(HartDeviceCommon &device, HartAction &action, ParameterInt *identifier,
                                 bool showPause = false);
    // "Записать серийный номер сенсора": proposes the serial number command 14 read last (as the
    // held value when committed, so it is not marked as an edit), sends command 141, reads
    // command 14 again.
    static bool runSensorSerialWrite(HartDeviceCommon &device, HartAction &action, HParameter *serial,
                                     bool commitProposal = false);
    // "Сохранить заводскую конфигурацию": command 137 with mode 0, the device's second to store it,
    // command 0.
    static bool runFactorySave(HartDeviceCommon &device, HartAction &action, ParameterInt *mode);
    // "Восстановить заводскую конфигурацию": command 136 (with mode 0 when it carries one), asked
    // again once after a delayed response (HartDeviceCommon::sendDelayed), then the menus are
    // read anew.
    static bool runFactoryRestore(HartDeviceCommon &device, HartAction &action, ParameterInt *mode);
    // Factory save (137) or restore (136) for devices that take it in two steps: the command with
    // mode 0, a second, the command with mode 1, a second, then command 0; a step taken up with a
    // delayed response is asked again. A restore has the menus read anew.
    static bool runFactoryTwoSteps(HartDeviceCommon &device, HartAction &action, quint16 number,
                                   ParameterInt *mode);

    // Menu rows the family shares. The three groups that open "Конфигурация": the sensor, its
    // description with the factory restore and the sensor serial procedures, the PV's range.
    QVector<MenuEntry> sensorGroups(HartDeviceCommon &device, DeviceParameterVariable &pv, HartAction *restore,
                                    HartAction *sensorSerial) const;
    // The submenu "Токовый выход" of "Конфигурация"; the loop-current trim follows the alarm
    // currents when asked for.
    MenuEntry currentOutputSubmenu(HartDeviceCommon &device, bool withTrim) const;
    // The menu "Информация".
    static QVector<MenuEntry> informationMenu(HartDeviceCommon &device);
    // The submenu "Основные" of "Переменные": the PV record (its class unless left out) and the
    // current output; the zero set after the PV when the model has one.
    static MenuEntry mainVariablesSubmenu(HartDeviceCommon &device, DeviceParameterVariable &pv,
                                          DeviceParameterVariable &loopCurrent, DeviceParameterVariable &percent,
                                          HartAction *zero, bool withClass = true);

    // The texts of commands 129, 131, 136 and 137; a model adds its own commands' rows.
    static DeviceResponseTable responseTable();

    QList<ListItem> listSensorType;
    QList<ListItem> listCharacteristic;
    QList<ListItem> listOutputDirection;
    QList<ListItem> listAlarmLevel;

    ParameterEnum *iout_type = nullptr;
    ParameterEnum *loop_alarm_code = nullptr;
    ParameterFloat *info_out_alarm_value_lo = nullptr;
    ParameterFloat *info_out_alarm_value_hi = nullptr;
    ParameterFloat *conf_root_linearization = nullptr;
    ParameterFloat *conf_root_cutoff = nullptr;
    ParameterFloat *conf_root_hysteresis = nullptr;
    ParameterEnum *sensor_type = nullptr;
    ParameterEnum *conf_spec_usc = nullptr;
    ParameterFloat *conf_reff_r0 = nullptr;
    ParameterFloat *conf_wire_rx = nullptr;
};
