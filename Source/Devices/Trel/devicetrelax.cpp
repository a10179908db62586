/*
 * Builds a single-input temperature transmitter on top of HartDeviceCommon in steps: lists,
 * parameters, commands, actions and menus, each relying on what the earlier ones stored in the
 * members. The commands tie parameters to bit offsets in the frames, and the procedures send
 * commands by number, so a number used there must be registered by buildCommands or the base
 * class. The status flags and the calibration coefficients are each listed in one place and reused
 * by several steps, which makes their order part of the wire format. Pieces shared with other
 * models come from static functions of SingleInputTemperature.
 */
#include "devicetrelax.h"

#include "SingleInput/singleinputtemperature.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

DeviceTrelAX::DeviceTrelAX() {}

// Works only after formatVariables has given the records their codes in buildParameters. The
// reference points into the member array, so it stays valid as long as the device does.
DeviceParameterVariable &DeviceTrelAX::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

// Each row holds the address of a member pointer, not the pointer itself, so the list can be built
// before the parameters exist: createAll fills the members through it, and later calls read them
// back. The last number is a bit offset in the reply to command 48: 64 / 8 puts the first seven
// rows in byte 8, while offsets 8 to 14 lie in byte 1. Commands and menus cut the list after the
// seventh row, so adding a flag to either half means adjusting those cuts and the menu loops.
QVector<StatusBit> DeviceTrelAX::statusBits()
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
        // The K of the break texts is Latin.
        {&status_snr_k1_k2_open, "status_snr_k1_k2_open", "Обрыв K1 K2", 10},
        {&status_snr_k1_k3_open, "status_snr_k1_k3_open", "Обрыв K1 K3", 11},
        {&status_snr_k3_k4_open, "status_snr_k3_k4_open", "Обрыв K3 K4", 12},
        {&status_snr_overrange, "status_snr_overrange", "Вых. за диап. кхс", 13},
        {&status_snr_button_trim, "status_snr_button_trim", "Подстройка кнопками", 14},
    };
}

// Returns the pointers as they stand, null until buildParameters has created them. The order fixes
// the bit offsets in commands 125 and 126 as well as the rows of the input form, so a swap here
// would exchange two values on the wire.
QVector<ParameterFloat *> DeviceTrelAX::coefficients() const
{
    return {prCalibRref, prCalibUref,          prCalibKu,     prCalibKi05,  prCalibKi20,
            prCalibRc0,  prCalibReservedCoeff, prCalibCoeffB, prCalibCoeffA};
}

// The number in each row is the code that travels in the command, so a text can be reworded but a
// code must stay as the device knows it. Row order affects neither.
void DeviceTrelAX::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // 105 and 104 carry the Cyrillic М, 92 and 91 the Latin M; 104 and 91 have two blanks.
    listSensorType = {{"ТС Pt100", 12},
                      {"ТС Pt50", 11},
                      {"ТС 100П", 32},
                      {"ТС 50П", 31},
                      {"ТС 100М (a=0,00428)", 105},
                      {"ТС 50М  (a=0,00428)", 104},
                      {"ТС 100M (a=0,00426)", 92},
                      {"ТС 50M  (a=0,00426)", 91},
                      {"ТП тип K (ТХА)", 137},
                      {"ТП тип J (ТЖКн)", 136},
                      {"ТП тип L (ТХК)", 142},
                      {"ТП тип S (ТПП 10%)", 140},
                      {"ТП тип B (ТПР)", 131},
                      {"ТП тип N (ТНН)", 138},
                      {"0..100 мВ", 129},
                      {"0..320 Ом", 1}};
    // The codes equal the wire counts. The start value 2 set in buildParameters is such a code and
    // not a row index, as the list has just two rows.
    listWiring = {{"2 провода", 2}, {"3 провода", 3}};
    listOutputDirection = SingleInputTemperature::outputDirections();
    listAlarmLevel = SingleInputTemperature::alarmLevels();
    listInputType = {{"Напряжение", 0}, {"Термопара", 6}, {"R, TC 2 провода", 7}, {"R, TC 3 провода", 8}};
}

// Creates the parameters that commands, actions and menus later take by pointer. The lists must be
// filled by then, because the unit texts are looked up in listUnits while this runs.
void DeviceTrelAX::buildParameters()
{
    HartDeviceCommon::buildParameters();
    const quint16 rw = HParameter::AccessReadWrite;
    const float none = unbounded;
    DeviceParameterInfoCommon &info = infoCommon;

    // Shown until the device's own texts are read; held as read so they never go out as edits.
    const std::pair<ParameterString *, const char *> texts[] = {
        {info.info_tag, "*KAVTON*"},
        {info.info_long_tag, "KAVTON TR 7715/A1-H"},
        {info.info_descriptor, "TR 7715/A1-H    "},
        {info.info_message, "KAVTON TR 7715/A1 #1          "}};
    for (const auto &text : texts) {
        text.first->setText(QString::fromUtf8(text.second));
        text.first->commit();
    }

    StatusBit::createAll(*this, statusBits());

    createEnum(probe_type, "probe_type", "Тип сенсора", &listSensorType, rw)->setValue(1);
    createEnum(sensor_connection, "sensor_connection", "Соединение сенсора", &listWiring, rw)->setValue(2);
    createFloat(two_wire_resistance, "two_wire_resistance", "Сопротивление линии", 0.0f, 5000.0f, rw)->setValue(0.0f);
    // The parameter keeps a pointer to the text inside listUnits and no copy. The list must
    // therefore contain code 37 and must not be rebuilt while the parameter is in use.
    two_wire_resistance->unitText = &findListItem(listUnits, 37)->text;

    // The records go in as a bare pointer without a length, so the number of codes must not exceed
    // the three elements of the array.
    SingleInputTemperature::formatVariables(*this, variables.data(), {244, 245, 246});

    createEnum(iout_type, "iout_type", "Тип токового выхода", &listOutputDirection, rw)->setValue(1);
    createEnum(loop_alarm_code, "loop_alarm_code", "Уровень тока ошибки", &listAlarmLevel, rw)->setValue(1);
    // The allowed ranges keep both alarm currents at the edges of the 4...20 mA signal: the low
    // one stays under 4 mA and the high one starts at 20 mA. The start values 3.7 and 22.5 lie
    // within them.
    createFloat(iout_alarm_low_value, "iout_alarm_low_value", "Низкий уровень тока ошибки", 3.7f, 3.8f, rw)
        ->setValue(3.7f);
    createFloat(iout_alarm_high_value, "iout_alarm_high_value", "Высокий уровень тока ошибки", 20.0f, 23.0f, rw)
        ->setValue(22.5f);
    for (ParameterFloat *alarm : {iout_alarm_low_value, iout_alarm_high_value})
        alarm->unitText = &findListItem(listUnits, 39)->text;
    createEnum(prCalibInputType, "prCalibInputType", "Input Type", &listInputType, rw)->setValue(0);
    createFloat(prCalibRref, "prCalibRref", "Rref", none, none, rw);
    createFloat(prCalibUref, "prCalibUref", "Uref", none, none, rw);
    createFloat(prCalibKu, "prCalibKu", "Ku", none, none, rw);
    createFloat(prCalibKi05, "prCalibKi05", "Ki05", none, none, rw);
    createFloat(prCalibKi20, "prCalibKi20", "Ki20", none, none, rw);
    createFloat(prCalibRc0, "prCalibRc0", "Rc0", none, none, rw);
    createFloat(prCalibReservedCoeff, "prCalibReservedCoeff", "Reserved Coeff", none, none, rw);
    createFloat(prCalibCoeffB, "prCalibCoeffB", "Coeff B", none, none, rw);
    createFloat(prCalibCoeffA, "prCalibCoeffA", "Coeff A", none, none, rw);
    createFloat(info_pv_limit_ltl_wr, "info_pv_limit_ltl_wr", "Lower Transducer Limit", none, none, rw);
    createFloat(info_pv_limit_utl_wr, "info_pv_limit_utl_wr", "Upper Transducer Limit", none, none, rw);
    createFloat(info_pv_min_spawn_wr, "info_pv_min_spawn_wr", "Minimum Span", none, none, rw);
    addInputLimits(info_pv_limit_ltl_wr, infoCommon.info_pv_limit_ltl);
    addInputLimits(info_pv_limit_utl_wr, infoCommon.info_pv_limit_utl);
    addInputLimits(info_pv_min_spawn_wr, infoCommon.info_pv_min_spawn);
    // Has to follow the creation of all nine coefficients, since coefficients() hands out the
    // current member pointers and would yield nulls before.
    for (ParameterFloat *coefficient : coefficients()) {
        coefficient->format = 5;
        coefficient->precision = 7;
    }
    // 16777215 is 2^24 - 1, the largest number that fits the 24-bit identifier of command 124.
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              16777215, rw)
        ->setValue(0);
}

// Field descriptions take the parameter pointers by their present value, so buildParameters must
// have run. The base goes first because its command 49 can be removed only once it has been added.
void DeviceTrelAX::buildCommands()
{
    using F = CommandField;
    HartDeviceCommon::buildCommands();
    // The sensor serial number goes out with the calibration block (command 126).
    removeCommand(49);

    const QVector<StatusBit> bits = statusBits();
    HartCommand *status = addReadCommand(48);
    // Flags are attached in ascending bit order: rows 7 to 13 for byte 1, then the extended
    // status, then rows 0 to 6 for byte 8.
    StatusBit::addTo(status, bits.mid(7));
    // Offsets 48 to 53 are in byte 6 (48 / 8). These flags are not created by this class, so name
    // and text stay empty and only the slot and the bit matter.
    StatusBit::addTo(status, {{&statusExpand.status_expand_maintenance, {}, {}, 48},
                              {&statusExpand.status_expand_var_alert, {}, {}, 49},
                              {&statusExpand.status_expand_critical_pow, {}, {}, 50},
                              {&statusExpand.status_expand_failure, {}, {}, 51},
                              {&statusExpand.status_expand_out_of_spec, {}, {}, 52},
                              {&statusExpand.status_expand_function_check, {}, {}, 53}});
    StatusBit::addTo(status, bits.mid(0, 7));

    SingleInputTemperature::addOutputBlock(*this, iout_type, loop_alarm_code, iout_alarm_low_value,
                                           iout_alarm_high_value);
    // The request starts with a constant zero byte, which the resistance follows at bit 8. A write
    // by command 161 thus takes 8 + 32 = 40 bits, five bytes, and the reply is read at the same
    // offsets.
    addReadCommand(160, {F::requestConstant(0, 0), F::reply(two_wire_resistance, WireFloat, 8, 32)});
    addWriteCommand(161, {F::requestConstant(0, 0), F::both(two_wire_resistance, WireFloat, 8, 32)});
    addReadCommand(1025, {F::requestConstant(0, 0), F::reply(probe_type, WireUnsigned, 8, 8),
                          F::reply(sensor_connection, WireUnsigned, 16, 8)});
    // Same layout as the read, with the values now sent too. Pt100 (code 12) on three wires goes
    // out as the bytes 0, 12, 3.
    addWriteCommand(1152, {F::requestConstant(0, 0), F::both(probe_type, WireUnsigned, 8, 8),
                           F::both(sensor_connection, WireUnsigned, 16, 8)});
    addActionCommand(123, {});
    SingleInputTemperature::addDeviceIdWrite(*this, action_info_serial_number_write);
    addActionCommand(136, {});

    // Collects the calibration block with a running bit offset: the input type fills bits 0 to 7,
    // the first coefficient starts at 8, the second at 40, the ninth at 264. After the loop the
    // offset is 8 + 9 * 32 = 296.
    QVector<F> calibration{F::reply(prCalibInputType, WireUnsigned, 0, 8)};
    int offset = 8;
    for (ParameterFloat *coefficient : coefficients()) {
        calibration.append(F::reply(coefficient, WireFloat, offset, 32));
        offset += 32;
    }
    // Registered before the list grows, because the reply to 125 ends after the coefficients, at
    // 296 bits or 37 bytes.
    addActionCommand(125, calibration);
    // Command 126 continues where 125 ends: the serial number at bit 296, the limits at 320 and
    // 352, the minimum span at 384. The block closes at bit 416, which makes 52 bytes.
    calibration.append({F::reply(infoCommon.conf_pv_serial_num, WireUnsigned, offset, 24),
                        F::reply(info_pv_limit_ltl_wr, WireFloat, offset + 24, 32),
                        F::reply(info_pv_limit_utl_wr, WireFloat, offset + 56, 32),
                        F::reply(info_pv_min_spawn_wr, WireFloat, offset + 88, 32)});
    // Turns the reply-only fields into fields that are also sent. The loop variable must be a
    // reference, or only copies would change and the write would carry no values.
    for (F &field : calibration)
        field.place = F::RequestAndReply;
    addActionCommand(126, calibration);
}

void DeviceTrelAX::buildActions()
{
    HartDeviceCommon::buildActions();
    // The lambda reads the parameter pointer when the action runs, not when it is registered.
    actionSerialNumber = addAction(QStringLiteral("Запись серийного номера"), [this](HartAction &a) {
        return SingleInputTemperature::runDeviceIdWrite(*this, a, action_info_serial_number_write);
    });
    serialNumberAction = actionSerialNumber;
    // Unlike in the lambda, the pointer is copied at this moment, so the parameter must already
    // exist; the same holds for the action one line above.
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addAction(QStringLiteral("Сохранить заводскую конфигурацию"),
                                  [this](HartAction &a) { return runFactory(a, 123); });
    actionRestoreFactory = addAction(QStringLiteral("Восстановить заводскую конфигурацию"),
                                     [this](HartAction &a) { return runFactory(a, 136); });
    actionCalibration = addAction(QStringLiteral("Запись калибровочных коэффициентов"),
                                  [this](HartAction &a) { return runCalibration(a); });
}

// One body serves both directions. A form naming the device type comes first, and declining it
// ends the procedure before anything is sent.
bool DeviceTrelAX::runFactory(HartAction &action, quint16 number)
{
    const bool restore = number == 136;
    HartActionInputPtr input = newInput(restore ? 7 : 6, action);
    input->addParameter(infoCommon.info_device_type_text);
    if (!ask(input))
        return false;
    int progress = 0;
    if (restore) {
        // A restore can change any stored setting, so the values held here are read anew after it.
        return readAnewAfter(sendDelayed(number, &progress, 10, 50, 100));
    }
    // The chain stops at the first step that fails. After the save the device gets a pause of 1000
    // ms before command 0 addresses it again; the last number of each step is the progress it
    // reaches.
    return sendDelayed(number, &progress, 10, 25, 50) && wait(1000, &progress, 70) && send(0, &progress, 100);
}

// Reads the current calibration, lets the user edit it and writes the whole block back. Command
// 126 has no partial form, so unedited values go out again as well, which is why the fresh read
// has to come first.
bool DeviceTrelAX::runCalibration(HartAction &action)
{
    int progress = 0;
    // Command 125 fills the input type and the coefficients, command 14 the sensor limits. If
    // either fails the form does not open, so values from an earlier read are not offered for
    // writing.
    if (!send(125, &progress, 50) || !send(14, &progress, 100))
        return false;
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(prCalibInputType);
    for (ParameterFloat *coefficient : coefficients())
        input->addParameter(coefficient);
    for (HParameter *p : std::initializer_list<HParameter *>{infoCommon.conf_pv_serial_num, info_pv_limit_ltl_wr,
                                                             info_pv_limit_utl_wr, info_pv_min_spawn_wr})
        input->addParameter(p);
    {
        // The limits just read, not older ones.
        std::lock_guard<std::mutex> values(valueMutex);
        // The writable limits are separate parameters from the ones command 14 fills, hence the
        // copy. The lock covers just these three assignments and is released before the form waits
        // for the user.
        info_pv_limit_ltl_wr->assign(*infoCommon.info_pv_limit_ltl);
        info_pv_limit_utl_wr->assign(*infoCommon.info_pv_limit_utl);
        info_pv_min_spawn_wr->assign(*infoCommon.info_pv_min_spawn);
    }
    if (!ask(input))
        return false;
    // The write is a second phase with its own progress, counted from zero again.
    progress = 0;
    return readAnewAfter(send(126, &progress, 100));
}

// Rows are pointers to parameters and actions, so this step comes after all the others; an action
// placed here before buildActions would be a null row.
void DeviceTrelAX::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    const DeviceParameterInfoCommon &info = infoCommon;
    const DeviceParameterCommonActions &act = dataCommonActions;
    using E = MenuEntry;

    addMenu("Конфигурация",
            {E::group("Сенсор"), info.info_pv_serial_num, probe_type, sensor_connection, two_wire_resistance,
             info.info_pv_damping, info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn,
             actionRestoreFactory,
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
    addMenu("Информация", SingleInputTemperature::informationMenu(*this));
    addMenu("Переменные",
            {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, variableByCode(245).prPresicion,
             variableByCode(246).prPresicion,
             E::submenu("Основные", {E::group("Токовый выход"), info.info_pv_range_val_hi,
                                     info.info_pv_range_val_lo, info.info_pv_range_units,
                                     info.info_pv_transf_func})});

    const QVector<StatusBit> bits = statusBits();
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Стандартные статусы"));
    // The slot is dereferenced to get the parameter created in buildParameters. Both loops depend
    // on the row order of statusBits: 0 to 6 are the general device flags, 7 to 13 the sensor
    // flags.
    for (int i = 0; i < 7; ++i)
        statuses.append(*bits[i].slot);
    const DeviceParameterStatusExpand &x = statusExpand;
    statuses.append({E::group("Расширенный статус"), x.status_expand_maintenance, x.status_expand_var_alert,
                     x.status_expand_critical_pow, x.status_expand_failure, x.status_expand_out_of_spec,
                     x.status_expand_function_check, E::group("Сенсор")});
    for (int i = 7; i < 14; ++i)
        statuses.append(*bits[i].slot);
    statuses.append({E::group("Служебные"), commonActions[ActionResetConfigChanged], E::group("Статистика"),
                     info.info_config_change});
    addMenu("Статусы", statuses);
}

// The table is built once, on the first call, and shared by all devices of this class; later calls
// only look up the command number.
QList<HartResponseCode> DeviceTrelAX::deviceResponseCodes(const HartCommand &command) const
{
    static const DeviceResponseTable table = [] {
        const auto error = HartResponseCode::Error;
        // These rows are the common texts: a bare number in the add calls below refers to one of
        // them. Code 9 is missing here because its meaning depends on the command, so each user of
        // it brings its own text.
        DeviceResponseTable t({{5, error, QStringLiteral("Too few data bytes received")},
                               {6, error, QStringLiteral("Device-Specific Command Error")},
                               {7, error, QStringLiteral("Устройство в режиме защиты от записи")},
                               {33, error, QStringLiteral("Инициирован отложенный ответ")},
                               {34, error, QStringLiteral("Delayed Response Running")},
                               {36, error, QStringLiteral("Delayed Response Conflict")}});
        t.add({123}, {6, 7, {9, error, "Restore Error"}, 33, 34, 36});
        t.add({124}, {6, 7});
        t.add({126}, {5, 6, 7});
        t.add({129}, {5,
                      6,
                      7,
                      {9, error, "Invalid Loop Current Mode"},
                      {10, error, "Invalid Alarm Selection"},
                      {11, error, "In Multi-drop Mode (Loop Current Not Active)"},
                      {12, error, "Low Level Alarm Current Too Low"},
                      {13, error, "Low Level Alarm Current Too High"},
                      {15, error, "High Level Alarm Current Too Low"},
                      {28, error, "High Level Alarm Current Too High"},
                      {29, error, "Low and High Level Alarm Currents Out of Range"},
                      {65, error, "High Level Alarm Current Higher Than Low Level"}});
        t.add({136}, {6, 7, {9, error, "Restore Failed"}, 33, 34, 36});
        t.add({161}, {{3, error, "Passed Parameter Too Large"}, {4, error, "Passed Parameter Too Small"}, 5, 6, 7});
        return t;
    }();
    return table.codes(command.number);
}
