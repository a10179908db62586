/*
 * Describes a HART temperature transmitter with a relay to the common device code: its choice
 * lists, parameters, commands, actions and menus. Each build method runs the base class version
 * first and then adds what this device has. The parameters are members filled in by the parameter
 * step; commands, serial number action and menus take those pointers as they stand, so that step
 * has to come before them. Two tables of status flags are shared by the parameter, command and
 * menu steps, which keeps the three in agreement. Response texts stand apart and are looked up by
 * command number.
 */
#include "devicefenna.h"

#include "commontexts.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

DeviceFennA::DeviceFennA()
{
    modelName = QStringLiteral("КАВТОН-ФЕНН А-Ex");
    makerName = QStringLiteral("КАВТОН");
}

// Returns a reference into the variables array, so a change made through it changes the device's
// own record. The base class name is spelled out in the body because this method hides the base
// one of the same name.
DeviceParameterVariable &DeviceFennA::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

// Each entry holds the address of a member pointer, not the parameter itself, so the table can be
// built before the parameters exist. The last number is the bit's place counted from the start of
// the command 48 data, here 0 to 4 in byte 0.
QVector<StatusBit> DeviceFennA::relayBits()
{
    return {
        {&status_relay_setpoint, "status_relay_setpoint", "Уставка реле", 0},
        {&status_relay_delay, "status_relay_delay", "Задержка реле", 1},
        {&status_relay_alarm, "status_relay_alarm", "Тревога реле", 2},
        {&status_relay_active, "status_relay_active", "Состояние реле", 3},
        {&status_relay_delay_time, "status_relay_delay_time", "Задержка активна", 4},
    };
}

// Places 8 to 14 fall in byte 1: the button trim flag, 14 = 8 + 6, is bit 6 of that byte. Place 15
// has no flag.
QVector<StatusBit> DeviceFennA::sensorBits()
{
    return {
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 8},
        {&status_snr_not_ready, "status_snr_not_ready", "Не готов", 9},
        {&status_snr_k1_k2_open, "status_snr_k1_k2_open", "Обрыв K1 K2", 10},
        {&status_snr_k1_k3_open, "status_snr_k1_k3_open", "Обрыв K1 K3", 11},
        {&status_snr_k3_k4_open, "status_snr_k3_k4_open", "Обрыв K3 K4", 12},
        {&status_snr_overrange, "status_snr_overrange", "Вых. за диап. кхс", 13},
        {&status_snr_button_trim, "status_snr_button_trim", "Подстройка кнопками", 14},
    };
}

// The enum parameters get the addresses of these lists, so the lists are members and must live as
// long as the device. The number in each pair is the code that travels in the 8-bit fields of the
// relay commands.
void DeviceFennA::buildListItems()
{
    HartDeviceCommon::buildListItems();
    core.fillLists(*this);
    listRelayTest = {{"Отключено", 0}, {"Включено", 1}};
    listSetpointAction = {{"Отключено", 0}, {"Включить при срабатывании", 1}, {"Выключить при срабатывании", 2}};
    listErrorAction = {{"Отключено", 0}, {"Включить при ошибке", 1}, {"Выключить при ошибке", 2}};
    listSetpointType = {{"Отключено", 0},
                        {"Ниже уставки", 1},
                        {"Выше уставки", 2},
                        {"Вне диапазона", 3},
                        {"Внутри диапазона", 4}};
}

void DeviceFennA::buildParameters()
{
    HartDeviceCommon::buildParameters();
    const quint16 rw = HParameter::AccessReadWrite;
    const float none = unbounded;
    // The codes stand in the order of the variables array: T1, percent of range, loop current, PV.
    SingleInputTemperature::formatVariables(*this, variables.data(), {0, 244, 245, 246});
    // The joined tables give twelve flags, five of the relay and seven of the sensor input.
    StatusBit::createAll(*this, relayBits() + sensorBits());
    SingleInputTemperature::adjustBaseParameters(*this, variableByCode(246));
    core.createOutputParameters(*this);
    core.createSensorParameters(*this);

    // The upper limit is 2^24 - 1, the largest three-byte number. A float holds whole numbers of
    // that size exactly, so no digit of the serial number is lost.
    createFloat(conf_sensor_serial_w, "conf_sensor_serial_w", "Серийный номер сенсора", 0.0f, 16777215.0f, rw)
        ->setValue(0.0f);
    conf_sensor_serial_w->precision = 0;
    createEnum(relay_test, "relay_test", "Режим тестирования", &listRelayTest, rw);
    createEnum(relay_setpoint_source, "relay_setpoint_source", "Срабатывание от уставки", &listSetpointAction, rw);
    createEnum(relay_setpoint_error, "relay_setpoint_error", "Срабатывание от флага ошибки", &listErrorAction, rw);
    createEnum(relay_setpoint_type, "relay_setpoint_type", "Тип уставки", &listSetpointType, rw);
    // The setpoints and the hysteresis have no limits here; a value out of range is refused by the
    // device, with the codes listed for command 154 in deviceResponseCodes.
    createFloat(relay_setpoint_value1, "relay_setpoint_value1", "Уставка 1", none, none, rw);
    createFloat(relay_setpoint_value2, "relay_setpoint_value2", "Уставка 2", none, none, rw);
    createFloat(relay_setpoint_hysteresis, "relay_setpoint_hysteresis", "Гистерезис", none, none, rw);
    createFloat(relay_delay, "relay_delay", "Задержка срабатывания реле", 0.0f, none, rw);
    // The list copies the four pointers at this point, so the loop has to follow the calls that
    // create the parameters.
    for (ParameterFloat *relay : {relay_setpoint_value1, relay_setpoint_value2, relay_setpoint_hysteresis, relay_delay}) {
        relay->setValue(0.0f);
        relay->precision = 1;
    }
    relay_delay->unitText = CommonTexts::instance()->text(13);

    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              16777215, rw)
        ->setValue(0);
    // Takes 0 or 1 and goes with saving the factory configuration; restoring it uses no parameter.
    createInt(action_factory_set_mode, "action_factory_set_mode", "Режим", 0, 1, rw)->setValue(0);
}

// The fields refer to parameters by pointer, so the parameters must exist by now. The last two
// numbers of a field are its first bit and its length in bits, counted from the start of the data.
void DeviceFennA::buildCommands()
{
    using S = SingleInputTemperature;
    using F = CommandField;
    HartDeviceCommon::buildCommands();
    // The sensor serial number goes out with command 141.
    removeCommand(49);

    S::addTransferFunctionWrite(*this);
    // The order differs from that of the variables array: percent of range, loop current, PV, and
    // T1 last.
    formatVariableReadCommand(
        {&variableByCode(244), &variableByCode(245), &variableByCode(246), &variableByCode(0)});
    S::addPvUnitsWrite(*this, variableByCode(246));
    HartCommand *status = addReadCommand(48);
    StatusBit::addTo(status, relayBits() + sensorBits());
    // Byte 6: the extended device status; only its variable alert is kept.
    StatusBit::addTo(status, {{&statusExpand.status_expand_var_alert, {}, {}, 49}});

    core.addOutputCommands(*this);
    core.addSensorCommands(*this);
    // The relay settings come in pairs of a read command and the write command one number higher,
    // with the same layout in both.
    addReadCommand(149, {F::reply(relay_test, WireUnsigned, 0, 8)});
    addWriteCommand(150, {F::both(relay_test, WireUnsigned, 0, 8)});
    addReadCommand(151, {F::reply(relay_setpoint_source, WireUnsigned, 0, 8),
                         F::reply(relay_setpoint_error, WireUnsigned, 8, 8)});
    addWriteCommand(152, {F::both(relay_setpoint_source, WireUnsigned, 0, 8),
                          F::both(relay_setpoint_error, WireUnsigned, 8, 8)});
    // One byte of type is followed by three floats at bits 8, 40 and 72; the data ends at bit 72 +
    // 32 = 104, which is 13 bytes.
    addReadCommand(153, {F::reply(relay_setpoint_type, WireUnsigned, 0, 8),
                         F::reply(relay_setpoint_value1, WireFloat, 8, 32),
                         F::reply(relay_setpoint_value2, WireFloat, 40, 32),
                         F::reply(relay_setpoint_hysteresis, WireFloat, 72, 32)});
    // The four values go out together, so a change of one setpoint also sends the type, the other
    // setpoint and the hysteresis as the parameters hold them.
    addWriteCommand(154, {F::both(relay_setpoint_type, WireUnsigned, 0, 8),
                          F::both(relay_setpoint_value1, WireFloat, 8, 32),
                          F::both(relay_setpoint_value2, WireFloat, 40, 32),
                          F::both(relay_setpoint_hysteresis, WireFloat, 72, 32)});
    addReadCommand(155, {F::reply(relay_delay, WireFloat, 0, 32)});
    addWriteCommand(156, {F::both(relay_delay, WireFloat, 0, 32)});
    core.addSensorTypeCommands(*this);
    S::addDeviceIdWrite(*this, action_info_serial_number_write);
    S::addFactoryCommand(*this, 136, nullptr);
    S::addFactoryCommand(*this, 137, action_factory_set_mode);
    S::addSensorSerialWrite(*this, conf_sensor_serial_w);
}

// The lambdas keep the device pointer and look up the parameter when the action runs, so they must
// not outlive the device.
void DeviceFennA::buildActions()
{
    using S = SingleInputTemperature;
    HartDeviceCommon::buildActions();
    actionSerialNumber = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &a) {
        return S::runDeviceIdWrite(*this, a, action_info_serial_number_write);
    });
    // Gives the inherited members the action and the parameter of the serial number. The pointer
    // is copied here, so the parameter must have been created before.
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addAction(QStringLiteral("Сохранить заводскую конфигурацию"), [this](HartAction &a) {
        return S::runFactorySave(*this, a, action_factory_set_mode);
    });
    actionRestoreFactory = addAction(QStringLiteral("Восстановить заводскую конфигурацию"),
                                     [this](HartAction &a) { return S::runFactoryRestore(*this, a, nullptr); });
    actionSensorSerial = addAction(QStringLiteral("Записать серийный номер сенсора"), [this](HartAction &a) {
        return S::runSensorSerialWrite(*this, a, conf_sensor_serial_w);
    });
}

void DeviceFennA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterVariable &pv = variableByCode(246);
    DeviceParameterVariable &loop = variableByCode(245);
    using E = MenuEntry;
    using S = SingleInputTemperature;

    addMenu("Конфигурация",
            core.sensorGroups(*this, pv, actionRestoreFactory, actionSensorSerial) +
                QVector<MenuEntry>{
                    core.currentOutputSubmenu(*this, true),
                    E::submenu("Сервисные функции",
                               {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
                                commonActions[ActionRestart],
                                E::extended({actionSerialNumber, commonActions[ActionLoadFactoryConfig],
                                             actionSaveFactory})}),
                    E::submenu("Реле", {E::group("Реле"), relay_test, relay_setpoint_source, relay_setpoint_error,
                                        relay_setpoint_type, relay_setpoint_value1, relay_setpoint_value2,
                                        relay_setpoint_hysteresis, relay_delay})});
    addMenu("Информация", S::informationMenu(*this));
    addMenu("Переменные", {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, loop.prPresicion,
                           pv.prPresicion, S::mainVariablesSubmenu(*this, pv, loop, variableByCode(244), nullptr)});

    // The status menu is put together step by step because its flags come from tables: a heading
    // first, then the flags that belong under it.
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Реле"));
    // Reads the pointer stored through the slot when the parameters were created. A flag added to
    // the table appears here, in the parameters and in command 48 without further changes.
    for (const StatusBit &bit : relayBits())
        statuses.append(*bit.slot);
    // The sensor heading is the last entry of this group, so the flags of the next loop land under
    // it.
    statuses.append({E::group("Расширенный статус"), statusExpand.status_expand_var_alert, E::group("Сенсор")});
    for (const StatusBit &bit : sensorBits())
        statuses.append(*bit.slot);
    statuses.append({E::group("Служебные"), commonActions[ActionResetConfigChanged], E::group("Статистика"),
                     info.info_config_change});
    addMenu("Статусы", statuses);
}

// The answer depends on the command number alone, not on the state of the device.
QList<HartResponseCode> DeviceFennA::deviceResponseCodes(const HartCommand &command) const
{
    // Built on the first call and shared by all devices of this type; the language makes this
    // first construction thread-safe.
    static const DeviceResponseTable table = [] {
        const auto error = HartResponseCode::Error;
        DeviceResponseTable t = SingleInputTemperature::responseTable();
        // The relay's own texts: code 6 ends with a blank, code 7 is in English.
        t.add({154}, {{2, error, "Invalid Selection"},
                      5,
                      {6, error, "Device-Specific Command Error "},
                      {7, error, "In Write_Protect Mode"},
                      {9, error, "Setpoint 1 Too Low"},
                      {10, error, "Setpoint 1 Too High"},
                      {11, error, "Setpoint 2 Too Low"},
                      {12, error, "Setpoint 2 Too High"},
                      {13, error, "Hysteresis Too Low"},
                      {15, error, "Hysteresis Too High"},
                      {28, error, "Setpoint 1, Setpoint 2 and Hysteresis Out of Range"},
                      {29, error, "Setpoint 1, Setpoint 2 Out of Range"},
                      {65, error, "Setpoint 1, Hysteresis Out of Range"},
                      {66, error, "Setpoint 2 and Hysteresis Out of Range"}});
        return t;
    }();
    return table.codes(command.number);
}
