/*
 * Builds the parameters, commands, actions and menus of a one-input HART transducer, adding to
 * each common step the parts held in SingleInputTemperature and the device's own status flags,
 * serial numbers and factory commands. The steps lean on one another: the parameter step creates
 * the objects that the command rows, actions and menus then point to. statusBits() is the one
 * table of flags for the parameter, command and menu steps, so a flag's member, caption and bit
 * stay together.
 */
#include "devicezild.h"

#include "hartaction.h"
#include "hartcommand.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterint.h"

DeviceZild::DeviceZild() {}

qint64 DeviceZild::pollPeriod() const
{
    return 6000;
}

DeviceParameterVariable &DeviceZild::variableByCode(int code)
{
    // The base lookup has to be named with its class, because the one-argument method here hides
    // it.
    return *HartDeviceCommon::variableByCode(variables, code);
}

QVector<StatusBit> DeviceZild::statusBits()
{
    // The entries hold addresses of the member pointers, so the table can be built before the
    // flags exist and createAll can fill the members through it. The order counts: buildCommands
    // and buildMenuList split the table by position after the first nine entries (bits 8 to 16),
    // so a flag added among them means changing the 9 there too.
    return {
        {&status_power_supp_range, "status_power_supp_range", "Ошибка питания", 8},
        {&status_ram, "status_ram", "Ошибка RAM", 9},
        {&status_system, "status_system", "Системная ошибка", 10},
        {&status_not_ready, "status_not_ready", "Данные не готовы", 11},
        {&status_cut_K1K2, "status_cut_K1K2", "Обрыв между клемами К1 и К2", 12},
        {&status_cut_K1K3, "status_cut_K1K3", "Обрыв между клемами К1 и К3", 13},
        {&status_cut_K3K4, "status_cut_K3K4", "Обрыв между клемами К3 и К4", 14},
        {&status_compensator, "status_compensator", "Ошибка компенсатора", 15},
        {&status_trim_active, "status_trim_active", "Подстройка активна", 16},
        {&status_power_out_of_range, "status_power_out_of_range", "Питание вне допустимого диапазона", 68},
    };
}

void DeviceZild::buildListItems()
{
    HartDeviceCommon::buildListItems();
    core.fillLists(*this);
}

void DeviceZild::buildParameters()
{
    HartDeviceCommon::buildParameters();
    const quint16 rw = HParameter::AccessReadWrite;
    // One code for each place in the variables array, in the same order; the lookup of 246 below
    // depends on the records having their codes.
    SingleInputTemperature::formatVariables(*this, variables.data(), {0, 244, 245, 246, 247, 248});
    StatusBit::createAll(*this, statusBits());
    SingleInputTemperature::adjustBaseParameters(*this, variableByCode(246));
    core.createOutputParameters(*this);
    core.createSensorParameters(*this);
    // The upper limit 16777215 is 2^24 - 1, the largest number that three bytes can hold.
    createInt(conf_sensor_serial_w, "conf_sensor_serial_w", "Серийный номер сенсора", 0, 16777215, rw)->setValue(0);
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              16777215, rw)
        ->setValue(0);
    createInt(action_factory_set_mode, "action_factory_set_mode", "Режим", 0, 1, rw)->setValue(0);
}

void DeviceZild::buildCommands()
{
    using S = SingleInputTemperature;
    HartDeviceCommon::buildCommands();
    // The sensor serial number goes out with command 141.
    removeCommand(49);

    S::addTransferFunctionWrite(*this);
    formatVariableReadCommand(
        {&variableByCode(244), &variableByCode(245), &variableByCode(246), &variableByCode(0)});
    S::addPvUnitsWrite(*this, variableByCode(246));

    const QVector<StatusBit> bits = statusBits();
    HartCommand *status = addReadCommand(48);
    // The flags go in by rising bit offset: 8 to 16 first, then 49 in byte 6 (which starts at 6 *
    // 8 = 48), then 68 in byte 8 (which starts at 64).
    StatusBit::addTo(status, bits.mid(0, 9));
    // Byte 6: the extended device status; only its variable alert is kept.
    StatusBit::addTo(status, {{&statusExpand.status_expand_var_alert, {}, {}, 49}});
    StatusBit::addTo(status, bits.mid(9));

    core.addOutputCommands(*this);
    core.addSensorCommands(*this);
    core.addSensorTypeCommands(*this);
    S::addDeviceIdWrite(*this, action_info_serial_number_write);
    // Both commands take the same mode parameter; the actions use 136 to restore the factory
    // configuration and 137 to save it.
    S::addFactoryCommand(*this, 136, action_factory_set_mode);
    S::addFactoryCommand(*this, 137, action_factory_set_mode);
    S::addSensorSerialWrite(*this, conf_sensor_serial_w);
}

void DeviceZild::buildActions()
{
    using S = SingleInputTemperature;
    HartDeviceCommon::buildActions();
    actionSerialNumber = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &a) {
        return S::runDeviceIdWrite(*this, a, action_info_serial_number_write, true);
    });
    // These two inherited members have to name a matching pair: the action and the parameter whose
    // number it writes.
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addAction(QStringLiteral("Сохранить заводскую конфигурацию"), [this](HartAction &a) {
        return S::runFactoryTwoSteps(*this, a, 137, action_factory_set_mode);
    });
    actionRestoreFactory = addAction(QStringLiteral("Восстановить заводскую конфигурацию"), [this](HartAction &a) {
        return S::runFactoryTwoSteps(*this, a, 136, action_factory_set_mode);
    });
    actionSensorSerial = addAction(QStringLiteral("Записать серийный номер сенсора"), [this](HartAction &a) {
        return S::runSensorSerialWrite(*this, a, conf_sensor_serial_w, true);
    });
}

void DeviceZild::buildMenuList()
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
                    core.currentOutputSubmenu(*this, false),
                    E::submenu("Сервисные функции",
                               {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
                                commonActions[ActionRestart],
                                E::extended({actionSerialNumber, commonActions[ActionLoadFactoryConfig],
                                             actionSaveFactory, actionRestoreFactory})})});
    addMenu("Информация", S::informationMenu(*this));
    addMenu("Переменные",
            {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, measCommon.prValueSV,
             measCommon.prValueTV, loop.prPresicion, pv.prPresicion, variableByCode(247).prPresicion,
             variableByCode(248).prPresicion,
             S::mainVariablesSubmenu(*this, pv, loop, variableByCode(244), nullptr, false)});

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Расширенный статус"));
    const QVector<StatusBit> bits = statusBits();
    // Only the first nine flags go here; the tenth follows the variable alert below, in the order
    // of the reply to command 48.
    for (int i = 0; i < 9; ++i)
        statuses.append(*bits[i].slot);
    statuses.append({statusExpand.status_expand_var_alert, status_power_out_of_range, E::group("Служебные"),
                     commonActions[ActionResetConfigChanged], E::group("Статистика"), info.info_config_change});
    addMenu("Статусы", statuses);
}

QList<HartResponseCode> DeviceZild::deviceResponseCodes(const HartCommand &command) const
{
    // Built on the first call and kept for the later ones, since the table itself does not depend
    // on the command.
    static const DeviceResponseTable table = SingleInputTemperature::responseTable();
    return table.codes(command.number);
}
