/*
 * Assembles a single-input temperature transmitter mostly from the shared SingleInputTemperature
 * core, adding its own status flags, zero setting and write protection. The build steps run from
 * lists through parameters and commands to actions and menus, and within each step the calls to
 * the core are placed in the order of the model's parameter list and command table. The core's
 * output and sensor parameters have to be created before its command functions refer to them.
 * Procedures reach the device through the commands registered here, and the response table
 * supplies the texts for its error codes.
 */
#include "devicetrelb.h"

#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

DeviceTrelB::DeviceTrelB()
{
    modelName = QStringLiteral("КИВА Б-H");
    makerName = QStringLiteral("КАВТОН");
}

// Searches by code, so callers need not know a record's place in the array. It gives a meaningful
// record only after formatVariables has assigned the codes.
DeviceParameterVariable &DeviceTrelB::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

// Offsets 8 to 23 cover bytes 1 and 2 of the reply to command 48, and 68 lies in byte 8. Bit 19
// has no flag, so row and bit numbers drift apart: row 10 is bit 18 but row 11 is bit 20. The
// first fifteen rows are handled as one block in the command and the menu; a flag inserted among
// them changes that count in both places.
QVector<StatusBit> DeviceTrelB::statusBits()
{
    return {
        {&status_rom, "status_rom", "Ошибка ROM", 8},
        {&status_adc_fail, "status_adc_fail", "Ошибка АЦП", 9},
        {&status_sensor, "status_sensor", "Ошибка сенсора", 10},
        {&status_par_load, "status_par_load", "Ошибка загрузки параметров", 11},
        {&status_pow_fail, "status_pow_fail", "Ошибка питания", 12},
        {&status_ram, "status_ram", "Ошибка RAM", 13},
        {&status_par_restore, "status_par_restore", "Ошибка восстановления зав. параметров", 14},
        {&status_par_save_restore, "status_par_save_restore", "Ошибка сохранения зав. параметров", 15},
        {&status_system, "status_system", "Системная ошибка", 16},
        {&status_not_ready, "status_not_ready", "Не готов", 17},
        {&status_filter_rst, "status_filter_rst", "Фильтр RST", 18},
        {&status_pv_range_hi, "status_pv_range_hi", "PV выше предела", 20},
        {&status_pv_range_lo, "status_pv_range_lo", "PV ниже предела", 21},
        {&status_sens_range_hi, "status_sens_range_hi", "Сенсор выше предела", 22},
        {&status_sens_range_lo, "status_sens_range_lo", "Сенсор ниже предела", 23},
        {&status_pow_out_of_range, "status_pow_out_of_range", "Питание выходит за диапазон", 68},
    };
}

void DeviceTrelB::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // Must follow the base call, as it cuts down the transfer functions the base has put in the
    // list.
    core.fillLists(*this);
}

void DeviceTrelB::buildParameters()
{
    HartDeviceCommon::buildParameters();
    const quint16 rw = HParameter::AccessReadWrite;
    // Four codes need at least four records, because only a bare pointer is passed. This also has
    // to precede the lookup of code 246 below, which finds the PV record by the code set here.
    SingleInputTemperature::formatVariables(*this, variables.data(), {0, 244, 245, 246});
    StatusBit::createAll(*this, statusBits());
    SingleInputTemperature::adjustBaseParameters(*this, variableByCode(246));
    core.createOutputParameters(*this);
    createInt(restore_conf_key, "restore_conf_key", "ActionType", 0, 1, rw)->setValue(0);
    core.createSensorParameters(*this);
    createInt(conf_sensor_serial_w, "conf_sensor_serial_w", "Серийный номер сенсора", 0, 16777215, rw)->setValue(0);
    // The identifier and the sensor serial number share the upper bound 2^24 - 1, as commands 124
    // and 141 each carry 24 bits.
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              16777215, rw)
        ->setValue(0);
    createInt(action_factory_set_mode, "action_factory_set_mode", "Режим", 0, 1, rw)->setValue(0);
}

void DeviceTrelB::buildCommands()
{
    using S = SingleInputTemperature;
    HartDeviceCommon::buildCommands();
    // The sensor serial number goes out with command 141.
    removeCommand(49);

    // HART's command 43 sets the PV zero from the present reading and takes no data, hence the
    // empty field list.
    addActionCommand(43, {});
    S::addPvUnitsWrite(*this, variableByCode(246));
    S::addTransferFunctionWrite(*this);
    // The order is that of the command and independent of the array: code 0 is the first record
    // but comes last here.
    formatVariableReadCommand(
        {&variableByCode(244), &variableByCode(245), &variableByCode(246), &variableByCode(0)});

    const QVector<StatusBit> bits = statusBits();
    HartCommand *status = addReadCommand(48);
    // Rows 0 to 14 fill bytes 1 and 2; the remaining row, bit 68, is attached after the extended
    // status so that the fields stay in ascending order.
    StatusBit::addTo(status, bits.mid(0, 15));
    // Byte 6: the extended device status; only its variable alert is kept.
    StatusBit::addTo(status, {{&statusExpand.status_expand_var_alert, {}, {}, 49}});
    StatusBit::addTo(status, bits.mid(15));

    core.addOutputCommands(*this);
    core.addSensorCommands(*this);
    core.addSensorTypeCommands(*this);
    // The protection code sits in byte 2; bytes 0 and 1 stay zero.
    addActionCommand(135, {CommandField::both(infoCommon.info_write_protect_write, WireUnsigned, 16, 8)});
    // Restore and save each have their own mode parameter, and the procedures in buildActions must
    // be given the one bound to their command.
    S::addFactoryCommand(*this, 136, restore_conf_key);
    S::addSensorSerialWrite(*this, conf_sensor_serial_w);
    S::addDeviceIdWrite(*this, action_info_serial_number_write);
    S::addFactoryCommand(*this, 137, action_factory_set_mode);
}

void DeviceTrelB::buildActions()
{
    using S = SingleInputTemperature;
    HartDeviceCommon::buildActions();
    actionZero = addAction(QStringLiteral("Установка нуля"), [this](HartAction &a) { return runZeroSet(a); });
    actionWriteProtect = addAction(QStringLiteral("Установка защиты от записи"),
                                   [this](HartAction &a) { return runWriteProtect(a); });
    // The parameter pointers are looked up through the device when the action runs, while
    // serialNumberParameter below takes its pointer at once and needs the parameter to exist.
    actionRestoreFactory = addAction(QStringLiteral("Восстановить заводскую конфигурацию"), [this](HartAction &a) {
        return S::runFactoryRestore(*this, a, restore_conf_key);
    });
    actionSensorSerial = addAction(QStringLiteral("Записать серийный номер сенсора"), [this](HartAction &a) {
        return S::runSensorSerialWrite(*this, a, conf_sensor_serial_w);
    });
    actionSerialNumber = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &a) {
        return S::runDeviceIdWrite(*this, a, action_info_serial_number_write);
    });
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addAction(QStringLiteral("Сохранить заводскую конфигурацию"), [this](HartAction &a) {
        return S::runFactorySave(*this, a, action_factory_set_mode);
    });
}

// The null pointer takes the place of the code parameter. The last argument has to match the
// command registered in buildCommands, which sends info_write_protect_write.
bool DeviceTrelB::runWriteProtect(HartAction &action)
{
    // The maker's 135 carries the state without a code.
    return runStateWrite(action, nullptr, infoCommon.info_write_protect, infoCommon.info_write_protect_write, 15,
                         135);
}

void DeviceTrelB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterVariable &pv = variableByCode(246);
    DeviceParameterVariable &loop = variableByCode(245);
    using E = MenuEntry;
    using S = SingleInputTemperature;

    // The core returns the opening groups as a list, and the model's submenus are appended to it.
    // False leaves the loop-current trim out of the output submenu.
    addMenu("Конфигурация",
            core.sensorGroups(*this, pv, actionRestoreFactory, actionSensorSerial) +
                QVector<MenuEntry>{
                    core.currentOutputSubmenu(*this, false),
                    E::submenu("Сервисные функции",
                               {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
                                commonActions[ActionRestart], actionWriteProtect,
                                E::extended({actionSerialNumber, commonActions[ActionLoadFactoryConfig],
                                             actionSaveFactory})})});
    addMenu("Информация", S::informationMenu(*this));
    addMenu("Переменные", {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, loop.prPresicion,
                           pv.prPresicion,
                           S::mainVariablesSubmenu(*this, pv, loop, variableByCode(244), actionZero)});

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Расширенный статус"));
    const QVector<StatusBit> bits = statusBits();
    // Same sequence as in command 48: fifteen flags, the variable alert, then the supply flag,
    // which is named directly because the loop stops before row 15.
    for (int i = 0; i < 15; ++i)
        statuses.append(*bits[i].slot);
    statuses.append({statusExpand.status_expand_var_alert, status_pow_out_of_range, E::group("Служебные"),
                     commonActions[ActionResetConfigChanged], E::group("Статистика"), info.info_config_change});
    addMenu("Статусы", statuses);
}

QList<HartResponseCode> DeviceTrelB::deviceResponseCodes(const HartCommand &command) const
{
    // Starts from a copy of the family's rows and adds those of command 135, which is specific to
    // this model. The bare codes 5, 6 and 7 bring no text and rely on the family table; code 8 has
    // its own. Built once, on the first call.
    static const DeviceResponseTable table = [] {
        DeviceResponseTable t = SingleInputTemperature::responseTable();
        t.add({135}, {5, 6, 7, {8, HartResponseCode::Error, "Invalid Sealed Contact Function State"}});
        return t;
    }();
    return table.codes(command.number);
}
