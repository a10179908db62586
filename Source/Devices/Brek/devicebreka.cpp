/*
 * Sets up a two-unit (millimetre or metre) level transmitter with a current output on top of the
 * common HART device. The build methods depend on each other: parameters point into the lists,
 * command fields and actions hold parameter pointers, and the menus show both, so the lists come
 * first, then parameters, commands and actions, and the menus last. Two tables feed several of
 * these steps: the status bits drive parameter creation, the reply of command 48 and the status
 * menu, while the calibration block drives commands 125 and 126 and the calibration dialog. An
 * override that extends the base class's step calls that step first.
 */
#include "devicebreka.h"

#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "passwordscope.h"

namespace {

using F = CommandField;

constexpr quint16 rw = HParameter::AccessReadWrite;
constexpr quint16 ro = HParameter::AccessReadOnly;
// Passed as both the lower and the upper bound where a float has no range of its own.
constexpr float none = HartDeviceCommon::unbounded;

// The sensor's material travels in 63 bytes, all of them text: a write-back sends every character
// read.
constexpr quint8 materialLength = 63;
// Field widths and offsets are counted in bits: 63 characters of 8 bits make 504. In command 180
// the text starts at bit 8, so the next field starts at 8 + 504 = 512.
constexpr int materialBits = 63 * 8;

} // namespace

DeviceBrekA::DeviceBrekA()
{
    modelName = QStringLiteral("БРЕК-А");
    makerName = QStringLiteral("КАВТОН");
}

// The records get their codes in the loop of buildParameters, so a lookup works only after that
// loop. The codes given there are 244, 245 and 246.
DeviceParameterVariable &DeviceBrekA::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

void DeviceBrekA::buildListItems()
{
    HartDeviceCommon::buildListItems();
    listUnitsLevel = {{"мм", 49}, {"м", 45}};
    // The numbers are the values sent in the 8-bit fields of commands 128 and 129, not positions
    // in the list, so they need not be consecutive and reordering the rows changes only the
    // display.
    listCurrentOutputType = {{"4...20 мА", 1}, {"20...4 мА", 3}};
    listAlarmLevel = {{"Высокий", 0}, {"Низкий", 1}, {"Выключен", 240}};
    listSensorType = {{"Резистивный", 0}, {"Емкостный", 1}, {"Мультисенсорный", 2}};
}

// Each row ties a parameter slot to its name, caption and bit number in the reply of command 48.
// The byte is the number divided by 8: 66 lies in byte 8 and 10 in byte 1. Order matters: the
// first seven rows are the standard flags and the rest the sensor's, and buildCommands and
// buildMenuList both cut the table at index 7. A standard flag added here moves that cut in both
// places.
QVector<StatusBit> DeviceBrekA::statusBits()
{
    return {
        {&status_deff_simulation, "status_deff_simulation", "Режим симуляции", 64},
        {&status_deff_nval_mem_err, "status_deff_nval_mem_err", "Ошибка с ПЗУ", 65},
        {&status_deff_val_mem_err, "status_deff_val_mem_err", "Ошибка в ОЗУ", 66},
        {&status_deff_wd_reset, "status_deff_wd_reset", "Сторожевой таймер", 67},
        {&status_deff_voltage_rng, "status_deff_voltage_rng", "Плохое питание", 68},
        {&status_deff_cond_rng, "status_deff_cond_rng", "Плохие внешние условия", 69},
        {&status_deff_elect_fail, "status_deff_elect_fail", "Сбой электроники", 70},
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 8},
        {&status_snr_not_ready, "status_snr_not_ready", "Не готов", 9},
        {&status_snr_k1_k2_open, "status_snr_k1_k2_open", "Обрыв K1 K2", 10},
        {&status_snr_k1_k3_open, "status_snr_k1_k3_open", "Обрыв K1 K3", 11},
        {&status_snr_k3_k4_open, "status_snr_k3_k4_open", "Обрыв K3 K4", 12},
        {&status_snr_overrange, "status_snr_overrange", "Вых. за диап. кхс", 13},
        {&status_snr_button_trim, "status_snr_button_trim", "Подстройка кнопками", 14},
    };
}

void DeviceBrekA::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;

    // The device's own texts replace these once read.
    info.info_tag->setText(QStringLiteral("*KAVTON*"));
    info.info_long_tag->setText(QStringLiteral("KAVTON TR 7715/A1-H"));
    // Padded with spaces to a fixed width: the 12 characters here become 16, and the 20 of the
    // message below become 30.
    info.info_descriptor->setText(QStringLiteral("TR 7715/A1-H").leftJustified(16));
    info.info_message->setText(QStringLiteral("KAVTON TR 7715/A1 #1").leftJustified(30));
    // The sensor serial number is not written on its own; buildCommands also drops command 49. It
    // leaves with the calibration block of command 126 instead.
    info.conf_pv_serial_num->setWritable(false);

    createEnum(info_sensor_type, "info_sensor_type", "Тип сенсора", &listSensorType, ro);
    createString(info_materials_assembly, "info_materials_assembly", "Материал", materialLength, ro);
    createFloat(info_temperature_min, "info_temperature_min", "Минимальная температура", none, none, ro);
    createFloat(info_temperature_max, "info_temperature_max", "Максимальная температура", none, none, ro);
    // unitText holds a pointer into the list rather than a copy, so listUnits must not be refilled
    // or changed once parameters refer to it. Code 32 is the HART code for degrees Celsius.
    const QString *celsius = &findListItem(listUnits, 32)->text;
    info_temperature_min->unitText = celsius;
    info_temperature_max->unitText = celsius;

    // Fills the slots named in the table. The status menu dereferences them later, so this has to
    // come before buildMenuList.
    StatusBit::createAll(*this, statusBits());

    // Static because the loop below hands out the addresses of these strings, which must stay
    // valid after the method returns.
    static const QString captions[] = {QStringLiteral("Процент от диапазона"), QStringLiteral("Ток петли"),
                                       QStringLiteral("PV")};
    // The standard HART codes for percent of range, loop current and primary variable, in the
    // order of the captions. Both arrays need an entry for each record in variables, since the
    // loop runs over that array and uses one index for all three.
    const quint8 codes[] = {244, 245, 246};
    for (size_t i = 0; i < variables.size(); ++i)
        formatVariableParameters(&variables[i], codes[i], &captions[i], true, false);
    // Has to follow the loop above, which gives the record its code and creates its parameters.
    // The PV record then takes the two-unit level list and becomes writable, because command 44
    // sends this very parameter.
    ParameterEnum *pvUnits = variableByCode(246).prUnits;
    pvUnits->setItems(&listUnitsLevel);
    pvUnits->setWritable(true);

    createEnum(iout_type, "iout_type", "Тип токового выхода", &listCurrentOutputType, rw)->setValue(1);
    createEnum(loop_alarm_code, "loop_alarm_code", "Уровень тока ошибки", &listAlarmLevel, rw)->setValue(1);
    // The low alarm current is held between 3.7 and 3.8 mA and starts at 3.7; the high one below
    // lies between 20 and 23 mA and starts at 22.5. Command 128 replaces these starting values,
    // along with the output type and alarm level, by the device's own.
    createFloat(iout_alarm_low_value, "iout_alarm_low_value", "Низкий уровень тока ошибки", 3.7f, 3.8f, rw)
        ->setValue(3.7f);
    createFloat(iout_alarm_high_value, "iout_alarm_high_value", "Высокий уровень тока ошибки", 20.0f, 23.0f, rw)
        ->setValue(22.5f);
    createFloat(conf_pressure_shift, "conf_pressure_shift", "Смещение уровня", none, none, rw);
    const QString *milliampere = &findListItem(listUnits, 39)->text;
    iout_alarm_low_value->unitText = milliampere;
    iout_alarm_high_value->unitText = milliampere;

    // The prCalib parameters are the working set of the calibration procedure: command 125 fills
    // them and 126 sends them back. The read-only ones, such as sensor type and material, travel
    // back too, because the block is written as a whole.
    createFloat(prCalibSensorLo, "prCalibSensorLo", "Нижний предел сенсора", none, none, rw);
    createFloat(prCalibSensorHi, "prCalibSensorHi", "Верхний предел сенсора", none, none, rw);
    createFloat(prCalibMinSpan, "prCalibMinSpan", "Мин диапазон сенсора", none, none, rw);
    createEnum(prCalibSensorType, "prCalibSensorType", "Тип сенсора", &listSensorType, ro);
    createString(prCalibMaterialsAssembly, "prCalibMaterialsAssembly", "Материал", materialLength, ro);
    createFloat(prCalibTemperatureMin, "prCalibTemperatureMin", "Минимальная температура", none, none, ro);
    createFloat(prCalibTemperatureMax, "prCalibTemperatureMax", "Максимальная температура", none, none, ro);
    createFloat(prCalibResolution, "prCalibResolution", "Разрешение", none, none, rw);
    createFloat(prCalibRminLevel, "prCalibRminLevel", "Сопротивление при минимальном уровне", none, none, rw);
    createFloat(prCalibRmaxLevel, "prCalibRmaxLevel", "Сопротивление при максимальном уровне", none, none, rw);
    createFloat(prCalibRrefLevel, "prCalibRrefLevel", "Сопротивление при референтном уровне", none, none, rw);
    createFloat(prCalibLmin, "prCalibLmin", "Калибровочная точка минимального уровня", none, none, rw);
    createFloat(prCalibLmax, "prCalibLmax", "Калибровочная точка максимального уровня", none, none, rw);
    createFloat(prCalibCoeffI04, "prCalibCoeffI04", "Калибровочный коэффициент 4 мА", none, none, rw);
    createFloat(prCalibCoeffI20, "prCalibCoeffI20", "Калибровочный коэффициент 20 мА", none, none, rw);
    // The calibration block holds what the sensor limits and information rows show.
    addInputLimits(prCalibSensorLo, infoCommon.info_pv_limit_ltl);
    addInputLimits(prCalibSensorHi, infoCommon.info_pv_limit_utl);
    addInputLimits(prCalibMinSpan, infoCommon.info_pv_min_spawn);
    addInputLimits(prCalibTemperatureMin, info_temperature_min);
    addInputLimits(prCalibTemperatureMax, info_temperature_max);
    for (ParameterFloat *calibration :
         {prCalibSensorLo, prCalibSensorHi, prCalibMinSpan, prCalibTemperatureMin, prCalibTemperatureMax,
          prCalibResolution, prCalibRminLevel, prCalibRmaxLevel, prCalibRrefLevel, prCalibLmin, prCalibLmax,
          prCalibCoeffI04, prCalibCoeffI20})
        calibration->format = 5;

    // The upper bound fills the 24 bits that command 124 gives this number; the password below
    // likewise fills its 16 bits.
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              0xFFFFFF, rw);
    createInt(action_password, "action_password", "Пароль", 0, 0xFFFF, rw);

    // The range, limit and PV units all share one list, so they offer just the two length units
    // this device handles instead of the general set.
    for (ParameterEnum *units : {info.info_pv_range_units, info.info_pv_limit_units, measCommon.prUnitsPV})
        units->setItems(&listUnitsLevel);

    // The level shift is shown in the unit of the range; a unit the list lacks shows as its first.
    ParameterEnum *rangeUnits = info.info_pv_range_units;
    // The pointer is captured by value because rangeUnits and info are locals that are gone when
    // the rule runs. The shift keeps a pointer to the unit's text in listUnitsLevel, so that list
    // must stay as built.
    addReferenceRule(rangeUnits, [this, rangeUnits] {
        conf_pressure_shift->unitText = &findListItem(listUnitsLevel, rangeUnits->value())->text;
    });
    addEnsureInitList(conf_pressure_shift, rangeUnits);
    // The PV unit is the range unit: the device writes it with command 44 and reports it with 15.
    addReferenceRule(rangeUnits, [pvUnits, rangeUnits] { pvUnits->assign(*rangeUnits); });
    addEnsureInitList(pvUnits, rangeUnits);
    // The rule above copies the range unit over the PV unit. After command 44 has changed the PV
    // unit, the range unit must therefore be read again, or the stale one could be copied back
    // over the new choice.
    addEnsureReadOnWrite(pvUnits, rangeUnits);
}

// Lays out the calibration data, with offsets and widths in bits. The material takes 504 bits from
// 104, so the minimum temperature starts at 608; the serial number takes 24 bits from 704, so the
// tail starts at 728. Changing a width means moving each later offset. The fields are marked for
// both request and reply, and buildCommands turns a copy into reply-only fields for the read.
QVector<CommandField> DeviceBrekA::calibrationBlock()
{
    QVector<F> block{F::both(prCalibSensorLo, WireFloat, 0, 32),
                     F::both(prCalibSensorHi, WireFloat, 32, 32),
                     F::both(prCalibMinSpan, WireFloat, 64, 32),
                     F::both(prCalibSensorType, WireUnsigned, 96, 8),
                     F::both(prCalibMaterialsAssembly, WireLatin1, 104, materialBits),
                     F::both(prCalibTemperatureMin, WireFloat, 608, 32),
                     F::both(prCalibTemperatureMax, WireFloat, 640, 32),
                     F::both(prCalibResolution, WireFloat, 672, 32),
                     F::both(infoCommon.conf_pv_serial_num, WireUnsigned, 704, 24)};
    // The resistances, level points and current coefficients follow the sensor serial number end
    // to end, 32 bits each.
    int offset = 728;
    // The order of this list is the order on the wire. The first value lies at bit 728, the second
    // at 760 and the seventh at 920, so the block ends at bit 952, which is 119 bytes.
    for (ParameterFloat *value : {prCalibRminLevel, prCalibRmaxLevel, prCalibRrefLevel, prCalibLmin, prCalibLmax,
                                  prCalibCoeffI04, prCalibCoeffI20}) {
        block.append(F::both(value, WireFloat, offset, 32));
        offset += 32;
    }
    return block;
}

void DeviceBrekA::buildCommands()
{
    HartDeviceCommon::buildCommands();
    // Comes after the base class has built its commands, so that it acts on the finished set. In
    // HART, command 49 writes the sensor serial number, which this device takes through command
    // 126.
    removeCommand(49);

    formatVariableReadCommand({&variableByCode(244), &variableByCode(245), &variableByCode(246)});
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(variableByCode(246).prUnits, WireUnsigned, 0, 8)});
    // The sensor's flags (byte 1), the extended status (byte 6), then the standard ones (byte 8).
    const QVector<StatusBit> own = statusBits();
    // The sensor rows stand last in the table but first in the reply, so the two parts are swapped
    // around the extended status. The bit numbers then rise: 8 to 14, the extended ones, 64 to 70.
    StatusBit::addTo(addReadCommand(48), own.mid(7) + statusExpandBits() + own.mid(0, 7));

    const QVector<F> output{F::both(iout_type, WireUnsigned, 0, 8), F::both(loop_alarm_code, WireUnsigned, 8, 8),
                            F::both(iout_alarm_low_value, WireFloat, 16, 32),
                            F::both(iout_alarm_high_value, WireFloat, 48, 32)};
    // Reading and writing share one layout. The write keeps its fields in request and reply; the
    // copy for the read is marked reply-only, so command 128 goes out without these values in its
    // request.
    QVector<F> outputReply = output;
    for (F &field : outputReply)
        field.place = F::Reply;
    addReadCommand(128, outputReply);
    addWriteCommand(129, output);
    // The type takes 8 bits and the material 504, which puts the two temperatures at 512 and 544
    // and ends the reply at bit 576, or 72 bytes.
    addReadCommand(180, {F::reply(info_sensor_type, WireUnsigned, 0, 8),
                         F::reply(info_materials_assembly, WireLatin1, 8, materialBits),
                         F::reply(info_temperature_min, WireFloat, 512, 32),
                         F::reply(info_temperature_max, WireFloat, 544, 32)})
        ->optional = true;
    // The password is a request field only, so no reply overwrites it. Commands 123 and 136 share
    // the one parameter, and both mark it secret.
    addActionCommand(123, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addActionCommand(124, {F::both(action_info_serial_number_write, WireUnsigned, 0, 24)});
    addActionCommand(136, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addReadCommand(145, {F::reply(conf_pressure_shift, WireFloat, 0, 32)});
    addWriteCommand(146, {F::both(conf_pressure_shift, WireFloat, 0, 32)});
    QVector<F> block = calibrationBlock();
    QVector<F> blockReply = block;
    for (F &field : blockReply)
        field.place = F::Reply;
    // Command 125 only reads, yet it is registered as an action command because runCalibration
    // sends it as the first step of its procedure.
    addActionCommand(125, blockReply);
    addActionCommand(126, block);
}

// The table is built on the first call and then shared by every device of this class, so it must
// not depend on the state of one object. Codes are looked up by command number, since one code can
// mean different things: 9 is a restore error for 123 but an invalid loop current mode for 129.
QList<HartResponseCode> DeviceBrekA::deviceResponseCodes(const HartCommand &command) const
{
    // Every text is an error here; the base makes the delayed response to a save or restore a notice.
    static const DeviceResponseTable table = [] {
        using E = DeviceResponseTable::Entry;
        const auto error = [](int code, const char *text) { return E(code, HartResponseCode::Error, text); };
        const E specific = error(6, "Device-Specific Command Error");
        const E protectedMode = error(7, "Устройство в режиме защиты от записи");
        const E tooFew = error(5, "Too few data bytes received");
        // Added for commands 123 and 136 only, the two that can answer with a delayed response.
        const QVector<E> delayed{error(33, "Инициирован отложенный ответ"), error(34, "Delayed Response Running"),
                                 error(36, "Delayed Response Conflict")};
        DeviceResponseTable t;
        t.add({123}, QVector<E>{specific, protectedMode, error(9, "Restore Error")} + delayed);
        t.add({124}, {specific, protectedMode});
        t.add({126}, {tooFew, specific, protectedMode});
        t.add({129}, {tooFew, specific, protectedMode, error(9, "Invalid Loop Current Mode"),
                      error(10, "Invalid Alarm Selection"), error(11, "In Multi-drop Mode (Loop Current Not Active)"),
                      error(12, "Low Level Alarm Current Too Low"), error(13, "Low Level Alarm Current Too High"),
                      error(15, "High Level Alarm Current Too Low"), error(28, "High Level Alarm Current Too High"),
                      error(29, "Low and High Level Alarm Currents Out of Range"),
                      error(65, "High Level Alarm Current Higher Than Low Level")});
        t.add({136}, QVector<E>{specific, protectedMode, error(9, "Restore Failed")} + delayed);
        return t;
    }();
    return table.codes(quint16(command.number));
}

void DeviceBrekA::buildActions()
{
    HartDeviceCommon::buildActions();
    // Without a handler the action fails at once and the number is not sent.
    actionSerialNumber = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &action) {
        return handler && runIdentifierWrite(action, action_info_serial_number_write);
    });
    serialNumberAction = actionSerialNumber;
    // Copies the pointer as it is now, so buildParameters must already have created the parameter.
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addProcedure(QStringLiteral("Сохранить заводскую конфигурацию"), [this](HartAction &a) {
        return runFactorySave(a, action_password, DelayedStart::Optional);
    });
    // The transmitter restores at once, or takes the restore up with a delayed response and is asked
    // again; the menus are read anew.
    actionRestoreFactory =
        addProcedure(QStringLiteral("Восстановить заводскую конфигурацию"), [this](HartAction &a) {
            return runFactoryRestore(a, action_password, false, DelayedStart::Optional);
        });
    actionCalibration = addProcedure("Запись калибровочных коэффициентов", &DeviceBrekA::runCalibration);
}

// Reads the block from the device, lets the user edit it and writes it back whole. Reading first
// matters because 126 sends all the fields: a value the user leaves alone goes back as the device
// reported it. If a read fails or the input is not accepted, the method returns before anything is
// written.
bool DeviceBrekA::runCalibration(HartAction &action)
{
    int progress = 0;
    // Both reads share one progress counter, the first up to 50 and the second up to 100. When 125
    // fails, command 14, the HART read of the sensor's serial number, limits and minimum span, is
    // not sent.
    if (!send(125, &progress, 50) || !send(14, &progress, 100))
        return false;
    HartActionInputPtr input = newInput(3, action);
    // The dialog edits the same parameter objects that the fields of command 126 point to, so
    // accepted values need no copying. The order of the block is also the order of the inputs.
    for (const CommandField &field : calibrationBlock())
        input->addParameter(field.parameter);
    if (!ask(input))
        return false;
    // The write counts its progress from zero again. Its result goes through readAnewAfter, which
    // gives the action its outcome.
    progress = 0;
    return readAnewAfter(send(126, &progress, 100));
}

// Entries are pointers to parameters and actions taken at this moment, so buildParameters and
// buildActions must both have run.
void DeviceBrekA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    const DeviceParameterVariable &pv = variableByCode(246);
    using E = MenuEntry;

    addMenu("Конфигурация",
            {E::group("Сенсор"), info.info_pv_serial_num, conf_pressure_shift, pv.prUnits, info.info_pv_damping,
             info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn, info_sensor_type,
             info_materials_assembly, info_temperature_min, info_temperature_max, actionRestoreFactory,
             E::submenu("Токовый выход",
                        {E::group("Токовый выход"), info.conf_out_current_mode, iout_type, loop_alarm_code,
                         iout_alarm_low_value, iout_alarm_high_value, commonActions[ActionTrimCurrent],
                         E::group("Фиксированный ток"), commonActions[ActionFixedCurrentMenu],
                         act.prFixedCurrentMode, act.prFixedCurrentValue}),
             E::submenu("Сервисные функции",
                        {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
                         commonActions[ActionRestart],
                         E::extended({actionSerialNumber, commonActions[ActionLoadFactoryConfig], actionSaveFactory,
                                      E::group("Метрология"), actionCalibration})})});

    addMenu("Информация",
            {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
             info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request, info.info_prb_response,
             info.device_address, info.conf_out_current_mode, E::group("Сенсор"), info.info_pv_serial_num,
             info.info_pv_limit_ltl, info.info_pv_limit_utl, info.info_pv_min_spawn, info.info_pv_limit_units,
             E::group("Версия"), info.info_serial_number, info.info_device_version, info.info_soft_version,
             info.info_hard_version, E::group("Идентификация"), info.info_tag, info.info_long_tag,
             info.info_asm_number, info.info_date, info.info_descriptor, info.info_message,
             E::group("Токовый выход"), info.info_out_profile, info.info_phys_signal, info.info_out_current_mode,
             info.info_pv_transf_func, info.info_pv_alarm_code});

    addMenu("Переменные",
            {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, variableByCode(245).prPresicion,
             pv.prPresicion,
             E::submenu("Основные", {E::group("PV"), pv.prValue, pv.prUnits, pv.prPdq, pv.prLs,
                                     E::group("Токовый выход"), info.info_pv_range_val_hi, info.info_pv_range_val_lo,
                                     info.info_pv_range_units, info.info_pv_transf_func})});

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *flag : fieldDeviceStatus)
        statuses.append(flag);
    const QVector<StatusBit> own = statusBits();
    statuses.append(E::group("Стандартные статусы"));
    // The same cut at index 7 as in command 48. Since the rows come from the tables, a sensor flag
    // appended to statusBits shows up in the menu and in the command without a change here.
    for (const StatusBit &bit : own.mid(0, 7))
        statuses.append(*bit.slot);
    statuses.append(E::group("Расширенный статус"));
    for (const StatusBit &bit : statusExpandBits())
        statuses.append(*bit.slot);
    statuses.append(E::group("Сенсор"));
    for (const StatusBit &bit : own.mid(7))
        statuses.append(*bit.slot);
    statuses.append({E::group("Служебные"), commonActions[ActionResetConfigChanged], E::group("Статистика"),
                     info.info_config_change});
    addMenu("Статусы", statuses);
}
