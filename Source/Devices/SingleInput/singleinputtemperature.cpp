/*
 * Builds the parameters, choice lists, commands, menus and service dialogs that single-input HART
 * temperature transmitters have in common. The create methods make parameters over the lists held
 * here, the add methods tie those parameters to numbered commands at fixed bit positions, and the
 * run methods put values into them and send the commands by number. Command fields and menu
 * entries take the parameter pointers as they are at that moment, so the parameters have to be
 * created before the commands and menus are built. Changes the dialogs make to parameter values
 * are made under the device's valueMutex.
 */
#include "singleinputtemperature.h"

#include "deviceparametervariable.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

namespace {

constexpr quint16 rw = HParameter::AccessReadWrite;

// The unit text of the device's units list for the code; its first item when the list lacks it.
const QString *unitText(HartDeviceCommon &device, qint16 code)
{
    // The result points at the list item's own text, not at a copy. The units list therefore has
    // to be filled before parameters are created and must not be rebuilt while one of them still
    // holds the pointer.
    return &findListItem(device.listUnits, code)->text;
}

} // namespace

// Must leave the lists in place once parameters exist: the create methods give the enums the
// addresses of these members. The number beside each text is the code that travels in the command,
// so texts may be reordered for display, but changing a number changes what is sent to the device.
void SingleInputTemperature::fillLists(HartDeviceCommon &device)
{
    // The code is sent as one byte by command 126. A new parameter starts at code 0, "0...100 мВ",
    // until the device has been read.
    listSensorType = {{"0...100 мВ", 0},      {"-100...100 мВ", 1}, {"0...75 мВ", 2},
                      {"0...5 мА", 3},        {"0...20 мА", 4},     {"4...20 мА", 5},
                      {"ТС", 6},              {"R 3x проводка", 7}, {"R 4x проводка", 8},
                      {"Потенциометрический", 9}, {"Нет", 10}};
    // "П" is Cyrillic; K, J, L, S, B, A1, N, Pt and Cu are Latin.
    listCharacteristic = {{"Cu28", 0}, {"Cu26", 1}, {"Pt", 2}, {"П", 3},   {"K", 4},
                          {"J", 5},    {"L", 6},    {"S", 7},  {"B", 8},   {"A1", 9},
                          {"N", 10},   {"Pt комп.", 11},       {"Нет", 12}};
    listOutputDirection = outputDirections();
    listAlarmLevel = alarmLevels();
    device.listTransferFunction = {{"Линейная", 0}, {"Квадратный корень", 1}};
}

QList<ListItem> SingleInputTemperature::outputDirections()
{
    // The codes are not list positions: the second item is 3, not 2. Code 1 is the one
    // createOutputParameters starts with.
    return {{"4...20 мА", 1}, {"20...4 мА", 3}};
}

QList<ListItem> SingleInputTemperature::alarmLevels()
{
    // 240 still fits the unsigned 8-bit field of commands 128 and 129; read as a signed byte it
    // would come out as -16 and match no item.
    return {{"Высокий", 0}, {"Низкий", 1}, {"Выключен", 240}};
}

// Walks codes and records in step, so records must have room for at least codes.size() entries.
// For codes {0, 244, 246} the first record gets "Т1" with a false flag, the second "Процент от
// диапазона" and the third "PV", both with a true flag.
void SingleInputTemperature::formatVariables(HartDeviceCommon &device, DeviceParameterVariable *records,
                                             const QVector<quint8> &codes)
{
    // The captions are handed on by address. Being static, they stay valid after this call
    // returns, which local strings would not.
    static const QString t1 = QStringLiteral("Т1");
    static const QString percent = QStringLiteral("Процент от диапазона");
    static const QString loopCurrent = QStringLiteral("Ток петли");
    static const QString pv = QStringLiteral("PV");
    static const QString sv = QStringLiteral("SV");
    static const QString tv = QStringLiteral("TV");
    for (int i = 0; i < codes.size(); ++i) {
        const quint8 code = codes[i];
        // Codes without a caption of their own fall through to "Т1", an unknown code as well as 0;
        // only the flag passed below tells 0 apart from the others.
        const QString *caption = code == 244   ? &percent
                                 : code == 245 ? &loopCurrent
                                 : code == 246 ? &pv
                                 : code == 247 ? &sv
                                 : code == 248 ? &tv
                                               : &t1;
        device.formatVariableParameters(&records[i], code, caption, code != 0, false);
    }
}

void SingleInputTemperature::createOutputParameters(HartDeviceCommon &device)
{
    const float none = HartDeviceCommon::unbounded;
    device.createEnum(iout_type, "iout_type", "Тип токового выхода", &listOutputDirection, rw)->setValue(1);
    device.createEnum(loop_alarm_code, "loop_alarm_code", "Уровень тока ошибки", &listAlarmLevel, rw)->setValue(1);
    device.createFloat(info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень тока ошибки", 3.7f,
                       3.8f, rw)
        ->setValue(3.7f);
    device.createFloat(info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень тока ошибки", 20.0f,
                       23.0f, rw)
        ->setValue(22.5f);
    for (ParameterFloat *alarm : {info_out_alarm_value_lo, info_out_alarm_value_hi}) {
        alarm->format = 0;
        alarm->unitText = unitText(device, 39);
    }
    // The three linearization values cannot go below zero but have no upper limit here; the device
    // itself can refuse them, with the codes responseTable lists for command 131.
    device.createFloat(conf_root_linearization, "conf_root_linearization", "Линеаризация в нуле", 0.0f, none, rw);
    device.createFloat(conf_root_cutoff, "conf_root_cutoff", "Отсечка", 0.0f, none, rw);
    device.createFloat(conf_root_hysteresis, "conf_root_hysteresis", "Гистерезис", 0.0f, none, rw);
}

// Creates the parameters of commands 125, 126, 138 and 139, and opens the sensor limits for
// editing. The device's common parameters must exist already, because the limits changed at the
// end belong to them.
void SingleInputTemperature::createSensorParameters(HartDeviceCommon &device)
{
    const float none = HartDeviceCommon::unbounded;
    device.createEnum(sensor_type, "sensor_type", "Тип сенсора", &listSensorType, rw)->setValue(0);
    // 12 is "Нет" in the characteristic list, so no sensor curve is claimed before the device has
    // been read.
    device.createEnum(conf_spec_usc, "conf_spec_usc", "НСХ", &listCharacteristic, rw)->setValue(12);
    device.createFloat(conf_reff_r0, "conf_reff_r0", "Pt R0", 0.0f, 1100.0f, rw)->setValue(100.0f);
    conf_reff_r0->precision = 2;
    conf_reff_r0->unitText = unitText(device, 37);
    // Unlike R0, which is held to 0 to 1100, the wire resistance has no limit on either side.
    device.createFloat(conf_wire_rx, "conf_wire_rx", "Провод R1", none, none, rw)->setValue(0.0f);
    conf_wire_rx->precision = 3;
    conf_wire_rx->unitText = unitText(device, 37);

    DeviceParameterInfoCommon &info = device.infoCommon;
    // These three are the values command 140 sends; they become editable here because this kind of
    // device accepts them from the user.
    for (ParameterFloat *limit : {info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn})
        limit->setWritable(true);
}

// Changes access and limits on parameters that were created elsewhere, so it has to follow their
// creation. The unit and the transfer function become writable to go with commands 44 and 47,
// while the sensor serial number is closed to direct editing: it is sent by command 141 from a
// separate parameter.
void SingleInputTemperature::adjustBaseParameters(HartDeviceCommon &device, DeviceParameterVariable &pv)
{
    DeviceParameterInfoCommon &info = device.infoCommon;
    info.info_pv_damping->setRange(0.0f, 99.0f);
    pv.prUnits->setWritable(true);
    info.conf_pv_serial_num->setWritable(false);
    info.info_pv_transf_func->setWritable(true);
}

// In this and the other field lists the last two numbers are the start and the width in bits. The
// function code here is one byte at the start of the data.
void SingleInputTemperature::addTransferFunctionWrite(HartDeviceCommon &device)
{
    device.addWriteCommand(47, {CommandField::both(device.infoCommon.info_pv_transf_func, WireUnsigned, 0, 8)});
}

void SingleInputTemperature::addPvUnitsWrite(HartDeviceCommon &device, DeviceParameterVariable &pv)
{
    device.addWriteCommand(44, {CommandField::both(pv.prUnits, WireUnsigned, 0, 8)});
}

void SingleInputTemperature::addOutputCommands(HartDeviceCommon &device)
{
    using F = CommandField;
    // The pointers are passed by value, so createOutputParameters must have filled them before
    // this call.
    addOutputBlock(device, iout_type, loop_alarm_code, info_out_alarm_value_lo, info_out_alarm_value_hi);
    // Three floats back to back, starting at bits 0, 32 and 64, make 12 bytes. The read and the
    // write share this one layout, so a change of position here moves both.
    const QVector<F> root{F::both(conf_root_linearization, WireFloat, 0, 32),
                          F::both(conf_root_cutoff, WireFloat, 32, 32),
                          F::both(conf_root_hysteresis, WireFloat, 64, 32)};
    // The reads carry the values in their replies only.
    auto replies = [](QVector<F> fields) {
        // The list came in by value, so turning its fields into reply fields leaves root untouched
        // for the write command below.
        for (F &field : fields)
            field.place = F::Reply;
        return fields;
    };
    device.addReadCommand(130, replies(root));
    device.addWriteCommand(131, root);
}

// Takes the parameters as arguments instead of using the members, so a device with its own set of
// output parameters can use the same block. The layout is 10 bytes: direction in byte 0, alarm in
// byte 1, the low current in bytes 2 to 5 and the high one in bytes 6 to 9.
void SingleInputTemperature::addOutputBlock(HartDeviceCommon &device, ParameterEnum *direction, ParameterEnum *alarm,
                                            ParameterFloat *low, ParameterFloat *high)
{
    using F = CommandField;
    const QVector<F> output{F::both(direction, WireUnsigned, 0, 8), F::both(alarm, WireUnsigned, 8, 8),
                            F::both(low, WireFloat, 16, 32), F::both(high, WireFloat, 48, 32)};
    // A separate copy is changed for the read; the write still needs fields that go out in the
    // request and come back in the reply.
    QVector<F> replies = output;
    // The read carries the values in its reply only.
    for (F &field : replies)
        field.place = F::Reply;
    device.addReadCommand(128, replies);
    device.addWriteCommand(129, output);
}

// Commands 138 and 139 describe the same 9 bytes, written out twice: one byte of characteristic
// code, then R0 from bit 8 and the wire resistance from bit 40, which is 8 + 32. Keep both lists
// in step, or a value would be read from one place and written to another.
void SingleInputTemperature::addSensorCommands(HartDeviceCommon &device)
{
    using F = CommandField;
    const QVector<F> description{F::reply(conf_spec_usc, WireUnsigned, 0, 8),
                                 F::reply(conf_reff_r0, WireFloat, 8, 32),
                                 F::reply(conf_wire_rx, WireFloat, 40, 32)};
    device.addReadCommand(138, description);
    device.addWriteCommand(139, {F::both(conf_spec_usc, WireUnsigned, 0, 8), F::both(conf_reff_r0, WireFloat, 8, 32),
                                 F::both(conf_wire_rx, WireFloat, 40, 32)});
    // The lower limit comes first.
    const DeviceParameterInfoCommon &info = device.infoCommon;
    // The device tells the three floats apart by position alone, so swapping two fields would
    // exchange limits without any error in the format.
    device.addWriteCommand(140, {F::both(info.info_pv_limit_ltl, WireFloat, 0, 32),
                                 F::both(info.info_pv_limit_utl, WireFloat, 32, 32),
                                 F::both(info.info_pv_min_spawn, WireFloat, 64, 32)});
}

// The selector takes the first byte in both directions, which is why the sensor type starts at bit
// 8. The read sends only the selector and gets the type back; the write sends both.
void SingleInputTemperature::addSensorTypeCommands(HartDeviceCommon &device)
{
    using F = CommandField;
    // A reply that does not repeat the selector is not the input-signal block.
    device.addReadCommand(125, {F::requestConstant(sensorTypeSelector, 0), F::replyConstant(sensorTypeSelector, 0),
                                F::reply(sensor_type, WireUnsigned, 8, 8)});
    device.addWriteCommand(126, {F::requestConstant(sensorTypeSelector, 0), F::replyConstant(sensorTypeSelector, 0),
                                 F::both(sensor_type, WireUnsigned, 8, 8)});
}

void SingleInputTemperature::addDeviceIdWrite(HartDeviceCommon &device, ParameterInt *identifier)
{
    // 24 bits hold numbers from 0 to 16777215, so the identifier has to stay in that range.
    device.addActionCommand(124, {CommandField::both(identifier, WireUnsigned, 0, 24)});
}

// The type of the parameter picks the wire form: a float takes 32 bits, and anything else goes as
// a 24-bit unsigned integer. runSensorSerialWrite makes the same choice and casts whatever is not
// a float to ParameterInt, so the serial must be one of these two types.
void SingleInputTemperature::addSensorSerialWrite(HartDeviceCommon &device, HParameter *serial)
{
    device.addUnitSerial(serial);
    if (serial->type() == HParameter::TypeFloat)
        device.addActionCommand(141, {CommandField::both(serial, WireFloat, 0, 32)});
    else
        device.addActionCommand(141, {CommandField::both(serial, WireUnsigned, 0, 24)});
}

// With a mode parameter the command carries its value in one byte; with null it carries no data.
// The run method used for this number must get the same mode parameter, since the value it sets
// there is what goes out.
void SingleInputTemperature::addFactoryCommand(HartDeviceCommon &device, quint16 number, ParameterInt *mode)
{
    if (mode)
        device.addActionCommand(number, {CommandField::both(mode, WireUnsigned, 0, 8)});
    else
        device.addActionCommand(number, {});
}

// Offers the device's current serial number as the starting value, lets the user confirm or change
// it, then leaves the sending to writeIdentifier. A refused dialog returns false before anything
// is written.
bool SingleInputTemperature::runDeviceIdWrite(HartDeviceCommon &device, HartAction &action,
                                              ParameterInt *identifier, bool showPause)
{
    HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
    // The group write has stored this device's new number already.
    if (!HartActionInput::isUnattended()) {
        std::lock_guard<std::mutex> values(device.valueMutex);
        identifier->setValue(device.infoCommon.info_serial_number->deviceValue());
        identifier->commit();
    }
    input->addParameter(identifier);
    if (!device.ask(input))
        return false;
    int progress = 0;
    return device.writeIdentifier(&progress, showPause);
}

// Starts from the serial number last read, asks, and then writes it. commitProposal decides
// whether that starting value is also committed before the dialog opens.
bool SingleInputTemperature::runSensorSerialWrite(HartDeviceCommon &device, HartAction &action, HParameter *serial,
                                                  bool commitProposal)
{
    HartActionInputPtr input = HartDeviceCommon::newInput(3, action);
    {
        std::lock_guard<std::mutex> values(device.valueMutex);
        const int lastRead = device.infoCommon.info_pv_serial_num->deviceValue();
        if (serial->type() == HParameter::TypeFloat) {
            auto *asFloat = static_cast<ParameterFloat *>(serial);
            // A float represents whole numbers exactly up to 16777216, so any serial number of 24
            // bits passes through unchanged.
            asFloat->setValue(float(lastRead));
            if (commitProposal)
                asFloat->commit();
        } else {
            auto *asInt = static_cast<ParameterInt *>(serial);
            asInt->setValue(lastRead);
            if (commitProposal)
                asInt->commit();
        }
    }
    input->addParameter(serial);
    if (!device.ask(input))
        return false;
    int progress = 0;
    // Command 14 reads the sensor information back, so the serial number shown is the one the
    // device now holds. It is sent only if the write succeeded, and a failure of either makes the
    // result false.
    return device.send(141, &progress, 50) && device.send(14, &progress, 100);
}

// Needs a mode parameter, unlike runFactoryRestore. Mode 0 is set only after the user agrees, so a
// refused dialog leaves it as it was; the chain then stops at the first step that fails.
bool SingleInputTemperature::runFactorySave(HartDeviceCommon &device, HartAction &action, ParameterInt *mode)
{
    HartActionInputPtr input = HartDeviceCommon::newInput(6, action);
    input->addParameter(device.infoCommon.info_device_type_text);
    if (!device.ask(input))
        return false;
    {
        std::lock_guard<std::mutex> values(device.valueMutex);
        mode->setValue(0);
        mode->commit();
    }
    int progress = 0;
    return device.send(137, &progress, 10) && device.wait(1000, &progress, 70) && device.send(0, &progress, 100);
}

// Mode may be null, for devices whose restore command was registered without data.
bool SingleInputTemperature::runFactoryRestore(HartDeviceCommon &device, HartAction &action, ParameterInt *mode)
{
    HartActionInputPtr input = HartDeviceCommon::newInput(7, action);
    input->addParameter(device.infoCommon.info_device_type_text);
    if (!device.ask(input))
        return false;
    if (mode) {
        std::lock_guard<std::mutex> values(device.valueMutex);
        mode->setValue(0);
    }
    int progress = 0;
    // A device that takes the restore up with a delayed response is asked again for the outcome.
    return device.readAnewAfter(
        device.sendDelayed(136, &progress, 30, 70, 100, HartDeviceCommon::DelayedStart::Optional));
}

// Sends the same command twice, with mode 0 and then mode 1. Number 136 is handled as a restore
// and any other number as a save. The mode parameter must not be null and must be the one
// registered for that command, because it is the only thing that differs between the two requests.
bool SingleInputTemperature::runFactoryTwoSteps(HartDeviceCommon &device, HartAction &action, quint16 number,
                                                ParameterInt *mode)
{
    const bool restore = number == 136;
    HartActionInputPtr input = HartDeviceCommon::newInput(restore ? 7 : 6, action);
    input->addParameter(device.infoCommon.info_device_type_text);
    if (!device.ask(input))
        return false;
    // Takes the lock for each change only, so it is not held while a command is being sent.
    auto setMode = [&](int value) {
        std::lock_guard<std::mutex> values(device.valueMutex);
        mode->setValue(value);
        mode->commit();
    };
    int progress = 0;
    // A step the device takes up with a delayed response (the restore's) is asked again for its
    // outcome before the next.
    auto step = [&](int end) {
        // The progress marks must keep rising. In a restore the first step uses 30, 35 and 40
        // before the wait up to 50, the second 70, 75 and 80 before the wait up to 90; a save
        // starts at 10, 15 and 20 instead.
        return device.sendDelayed(number, &progress, end, end + 5, end + 10,
                                  HartDeviceCommon::DelayedStart::Optional);
    };
    setMode(0);
    // If the first step or the pause after it fails, mode 1 is never set and the second step is
    // not sent.
    if (!step(restore ? 30 : 10) || !device.wait(1000, &progress, 50))
        return false;
    setMode(1);
    const bool done = step(70) && device.wait(1000, &progress, 90) && device.send(0, &progress, 100);
    // The second step went out: a restore may have been done whatever the answers after it.
    return restore ? device.readAnewAfter(done) : done;
}

// Returns a flat list in which each group title heads the entries up to the next title, so the
// order of the entries decides the group they appear in. createSensorParameters must have run
// first.
QVector<MenuEntry> SingleInputTemperature::sensorGroups(HartDeviceCommon &device, DeviceParameterVariable &pv,
                                                        HartAction *restore, HartAction *sensorSerial) const
{
    using E = MenuEntry;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    return {E::group("Сенсор"), info.conf_pv_serial_num, sensor_type, pv.prUnits, info.info_pv_damping,
            info.info_pv_limit_ltl, info.info_pv_limit_utl, info.info_pv_min_spawn, E::group("Описание сенсора"),
            conf_spec_usc, conf_reff_r0, conf_wire_rx, restore, sensorSerial,
            E::group("Преобразование основной переменной"), info.info_pv_range_val_lo, info.info_pv_range_val_hi,
            info.info_pv_transf_func};
}

MenuEntry SingleInputTemperature::currentOutputSubmenu(HartDeviceCommon &device, bool withTrim) const
{
    using E = MenuEntry;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    const DeviceParameterCommonActions &act = device.dataCommonActions;
    QVector<MenuEntry> entries{E::group("Токовый выход"),   info.conf_out_current_mode,  iout_type,
                               loop_alarm_code,             info_out_alarm_value_lo,     info_out_alarm_value_hi};
    // Appended before the next group title, the trim action still falls under the first "Токовый
    // выход" group.
    if (withTrim)
        entries.append(device.commonActions[HartDeviceCommon::ActionTrimCurrent]);
    entries.append({E::group("Фиксированный ток"), device.commonActions[HartDeviceCommon::ActionFixedCurrentMenu],
                    act.prFixedCurrentMode, act.prFixedCurrentValue, E::group("Передаточная функция"),
                    info.info_pv_transf_func, conf_root_linearization, conf_root_cutoff, conf_root_hysteresis});
    return E::submenu("Токовый выход", entries);
}

// Uses only the device's common parameters. Several of them also stand in other menus, the
// transfer function for one; these are the same objects, so a changed value is the same in each
// place.
QVector<MenuEntry> SingleInputTemperature::informationMenu(HartDeviceCommon &device)
{
    using E = MenuEntry;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    return {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
            info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request, info.info_prb_response,
            info.device_address, info.conf_out_current_mode, E::group("Сенсор"), info.info_pv_serial_num,
            info.info_pv_class, info.info_pv_limit_ltl, info.info_pv_limit_utl, info.info_pv_min_spawn,
            info.info_pv_limit_units, E::group("Версия"), info.info_serial_number, info.info_device_version,
            info.info_soft_version, info.info_hard_version, E::group("Идентификация"), info.info_tag,
            info.info_long_tag, info.info_asm_number, info.info_date, info.info_descriptor, info.info_message,
            E::group("Токовый выход"), info.info_out_profile, info.info_phys_signal, info.info_out_current_mode,
            info.info_pv_transf_func, info.info_pv_alarm_code};
}

MenuEntry SingleInputTemperature::mainVariablesSubmenu(HartDeviceCommon &device, DeviceParameterVariable &pv,
                                                       DeviceParameterVariable &loopCurrent,
                                                       DeviceParameterVariable &percent, HartAction *zero,
                                                       bool withClass)
{
    using E = MenuEntry;
    const DeviceParameterInfoCommon &info = device.infoCommon;
    QVector<MenuEntry> entries{E::group("PV"), pv.prValue, pv.prUnits, pv.prPdq, pv.prLs};
    // The optional entries go in before the next title so that they close the PV group. A null
    // zero action adds no entry.
    if (withClass)
        entries.append(pv.prClass);
    if (zero)
        entries.append(zero);
    entries.append({E::group("Токовый выход"), loopCurrent.prValue, percent.prValue, info.info_pv_range_val_lo,
                    info.info_pv_range_val_hi, info.info_pv_range_units, info.info_pv_transf_func});
    return E::submenu("Основные", entries);
}

// Gives the texts for the device's error codes: a general list first, then lists for single
// commands. A bare number in those lists is a code without a text of its own, and each one used
// has its text in the general list.
DeviceResponseTable SingleInputTemperature::responseTable()
{
    const auto error = HartResponseCode::Error;
    const QString protectedText = QStringLiteral("Устройство в режиме защиты от записи");
    DeviceResponseTable t({{5, error, QStringLiteral("Too few data bytes received")},
                           {6, error, QStringLiteral("Device-Specific Command Error")},
                           {7, error, protectedText},
                           {8, error, QStringLiteral("Restore Error")}});
    // Command 129 is the write of addOutputBlock: 13 concerns the alarm choice, 14 and 15 the low
    // current, 16 and 17 the high one, 18 both together.
    t.add({129}, {5,
                  6,
                  7,
                  {12, error, "Invalid Loop Current Mode"},
                  {13, error, "Invalid Alarm Selection"},
                  {11, error, "In Multi-drop Mode (Loop Current Not Active)"},
                  {14, error, "Low Level Alarm Current Too Low"},
                  {15, error, "Low Level Alarm Current Too High"},
                  {16, error, "High Level Alarm Current Too Low"},
                  {17, error, "High Level Alarm Current Too High"},
                  {18, error, "Low and High Level Alarm Currents Out of Range"}});
    // Code 8 needs its own text here: for command 131 it means a linearization value that is too
    // low, while the general list has it as "Restore Error", the meaning used for 136 and 137.
    t.add({131}, {5,
                  6,
                  7,
                  {8, error, "Linearization Too Low"},
                  {9, error, "Linearization Too High"},
                  {10, error, "Cutoff Too Low"},
                  {11, error, "Cutoff Too High"},
                  {12, error, "Hysteresis Too Low"},
                  {13, error, "Hysteresis Too High"}});
    // "Resrote" is the device's own spelling for command 136.
    t.add({136}, {6, 7, 8, {9, error, "Invalid Resrote Action Index"}});
    // The codes match those of command 136, but the text of 9 differs in spelling, so the two
    // commands cannot share one entry.
    t.add({137}, {6, 7, 8, {9, error, "Invalid Restore Action Index"}});
    return t;
}
