/*
 * Builds the lists, parameters, rules and HART commands of a flow transmitter with two digital
 * outputs, in two variants that share most of their layout. The build steps lean on one another:
 * the lists are filled first, the parameters then point into them, and the commands place those
 * parameters at bit offsets of requests and replies. A model formats its variable records before
 * the commands are built, since unformatted records are passed over. Rules set up with each output
 * keep its variable list, unit and unit texts in step with its type and assigned variable.
 */
#include "devicemoldr.h"

#include "commontexts.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include <stdexcept>

namespace {

const quint16 rw = HParameter::AccessReadWrite;
const quint16 ro = HParameter::AccessReadOnly;
// Read-only, the caption borrowed: the write-only values that only commands carry.
const quint16 borrowed = 0x02;

// The index ties three things together: key k, caption k and member k of a mask, which maskFields
// puts at bit offset + k. Reordering one table alone would put a caption on another flag's bit.
const char *const maskKeys[7] = {
    "status_mask.alarm_mask_not_ready",     "status_mask.alarm_mask_var_range_lo",
    "status_mask.alarm_mask_var_range_hi",  "status_mask.alarm_mask_sens_err",
    "status_mask.alarm_mask_simulation",    "status_mask.alarm_mask_system_fault",
    "status_mask.alarm_mask_system_warning"};
const char *const maskCaptions[7] = {"Измерения не готовы/диагностика",
                                     "Значение меньше минимума",
                                     "Значение больше максимума",
                                     "Ошибка сенсора",
                                     "Симуляция",
                                     "Систмемная ошибка",
                                     "Систмемное предупреждение"};

// Gives a pointer to a text, not a copy, so the list has to keep its items for as long as a
// parameter shows the unit. This is one reason why the lists are filled before the parameters are
// created. An empty list gives null. The code is narrowed to qint16, which holds the codes asked
// for here, the largest being 255.
const QString *unitOf(const QList<ListItem> &list, int code)
{
    return list.isEmpty() ? nullptr : &findListItem(list, qint16(code))->text;
}

// The seven flags of a mask, member k at bit offset + k.
QVector<CommandField> maskFields(const DeviceMoldRStatusMask &mask, int offset, CommandField::Place place)
{
    QVector<CommandField> fields;
    // Seven flags leave the eighth bit of the mask's byte without a field: at offset 160 they take
    // bits 160 to 166, and in command 129 the next mask starts at 168. The place the caller passes
    // replaces the one CommandField::reply gives.
    for (int k = 0; k < 7; ++k) {
        CommandField field = CommandField::reply(mask.members[size_t(k)], WireBit, offset + k, 1);
        field.place = place;
        fields.append(field);
    }
    return fields;
}

} // namespace

// The number of records is fixed here, before any build step formats them. The 19 of Dalm are the
// codes 0 to 12 and 244 to 249, 13 + 6, as DeviceDalm::buildCommands lists them. A variant without
// a case of its own throws, so no object comes into being with an empty record list.
DeviceMoldR::DeviceMoldR(Variant variant) : variant(variant)
{
    switch (variant) {
    case Variant::Dalm:
        variables.resize(19);
        break;
    case Variant::Tesk:
        variables.resize(22);
        break;
    default:
        throw std::invalid_argument("DeviceMoldR: unknown variant");
    }
    // The channels are known from construction on; createDigitalOutput sets the same values again
    // when the parameters are built.
    outputs[0].channel = ChannelFirst;
    outputs[1].channel = ChannelSecond;
}

qint64 DeviceMoldR::pollPeriod() const
{
    return 2000;
}

// The callers in this file narrow the code to quint8 and test the result for null before they use
// it.
DeviceParameterVariable *DeviceMoldR::findVariable(quint8 code)
{
    return variableByCode(variables, code);
}

void DeviceMoldR::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // Each list whole, so a second build gives the same items.
    listOutputLock = {{"Разблокировано", 0}, {"Всегда вкл.", 1}, {"Всегда выкл.", 2}};
    // outputVariableList uses the type code as an index into relay, pulse and frequency lists, so
    // the three codes have to stay 0, 1 and 2 in that order.
    listOutputType = {{"Релейный", OutputRelay}, {"Импульсный", OutputPulse}, {"Частотный", OutputFrequency}};
    listOutputSetpointFunc = {{"Не влияет", 0},
                              {"На повышение вкл.", 1},
                              {"На повышение выкл.", 2},
                              {"На понижение вкл.", 3},
                              {"На понижение выкл.", 4}};
    listOutputAlarmFunc = {{"Не влияет", 0}, {"Вкл. при ошибке", 1}, {"Выкл. при ошибке", 2}};
    // These codes need more than one byte: 768 is 3 × 256 and 513 is 2 × 256 + 1. Command 132
    // therefore carries the flowmeter type in 16 bits, while the flange type and the fluid below
    // fit in 8.
    listFlowmeterType = {{"Вихревой", 0},
                         {"Ультразвуковой", 256},
                         {"Магнитный поток", 512},
                         {"Магнитный поток (без очистки)", 513},
                         {"Кориолисов поток", 768}};
    listFlangeType = {{"Врезной фланцевый", 0},
                      {"Врезной по типу «сэндвич»", 1},
                      {"Зондовый", 2},
                      {"Зондовый с лубрикатором", 3}};
    listProcessFluid = {
        {"Вода", 0}, {"Газ", 1}, {"Пар", 2}, {"Кислород", 3}, {"Технологическая жидкость", 4}};
    listSwitch = {{"Выкл", 0}, {"Вкл", 1}};
    listDisplayVolume = {{"Объем прямого потока", 0}, {"Объем обратного потока", 1}, {"Суммарный объем", 2}};
    listFixedMeasured = {{"Фиксированное", 0}, {"Измеряется", 1}};
    listRelayTestState = {{"Выкл", 0}, {"Вкл", 1}, {"Отмена", 2}};
    // The codes in this list and the next number the choices and are not the quantity itself:
    // "1000" has code 3. Commands 156 and 157 carry act_pulse_test and act_freq_test, not these
    // codes, so a choice has to be turned into a value before it is sent.
    listPulseTestSelect = {{"1", 0}, {"10", 1}, {"100", 2}, {"1000", 3}, {"Другое", 4}, {"Из канала", 5}};
    listFreqTestSelect = {{"100 Гц", 0},   {"5000 Гц", 1}, {"10000 Гц", 2},
                          {"12500 Гц", 3}, {"Другое", 4},  {"Из канала", 5}};
    listClearMode = {{"Выкл", 0}, {"Ручной", 1}, {"Автоматический", 2}};
    listUnitsFlow = {{"л/мин", 17},    {"м³/ч", 19},    {"л/с", 24}, {"м³/с", 28},
                     {"м³/сутки", 29}, {"м³/мин", 131}, {"л/ч", 138}};
    listUnitsVolume = {{"л", 41}, {"м³", 43}};
    listUnitsTime = {{"мин", 50}, {"с", 51}, {"ч", 52}, {"сутки", 53}};
    listUnitsTemperature = {{"ºC", 32}, {"ºF", 33}, {"ºR", 34}, {"K", 35}};
    listUnitsVelocity = {{"фут/с", 20},     {"м/с", 21},      {"дюйм/с", 114},
                         {"дюйм/мин", 115}, {"фут/мин", 116}, {"м/ч", 120}};
    listUnitsPressure = {{"Па", 11},        {"кПа", 12},         {"МПа", 237},    {"бар", 7},
                         {"мбар", 8},       {"атм", 14},         {"кгс/см²", 10}, {"кгс/м²", 176},
                         {"мм рт. ст.", 5}, {"мм вод. ст.", 239}};
    // buildParameters and createDigitalOutput look up the codes 38, 49, 51, 170 and 255 in this
    // list for their unit texts, so those items have to stay.
    listUnitsOther = {{"Гц", 38}, {"", 251}, {"мс", 170}, {"с", 51}, {"мм", 49}, {"имп./л", 255}};
    // One placeholder item keeps each of the three lists from being empty. outputVariableList
    // refuses an empty list, and the type rule would then leave the output with the list it had
    // before.
    listVariableRelay = {{"-", 0}};
    listVariablePulse = {{"-", 0}};
    listVariableFrequency = {{"-", 0}};
}

// The keys come from the prefix in force at the time of the call, so the caller sets keyPrefix
// first. Without a prefix of its own, a second mask would get the same seven keys as the first;
// the captions are the same for all masks anyway.
void DeviceMoldR::createStatusMask(DeviceMoldRStatusMask &mask)
{
    for (int k = 0; k < 7; ++k)
        createEnum(mask.members[size_t(k)], prefixedKey(maskKeys[k]), QString::fromUtf8(maskCaptions[k]),
                   CommonTexts::instance()->list(4), rw);
}

// Creates the same parameters whatever the variant, including those that only one variant
// exchanges, such as the cleaning settings and the fixed pressure. Their pointers are therefore
// filled in both, and the choice between variants is left to buildCommands.
void DeviceMoldR::buildParameters()
{
    HartDeviceCommon::buildParameters();
    CommonTexts *texts = CommonTexts::instance();

    createEnum(measure_pv_mode, "measure_pv_mode", "Выбор PV", &listVariablePv, rw);
    createEnum(measure_sv_mode, "measure_sv_mode", "Выбор SV", &listVariable, rw);
    createEnum(measure_tv_mode, "measure_tv_mode", "Выбор TV", &listVariable, rw);
    createEnum(measure_qv_mode, "measure_qv_mode", "Выбор QV", &listVariable, rw);
    // The table holds the addresses of the member pointers, since the parameters do not exist yet;
    // the loop after it creates each one through its slot. Adding a status bit also takes a field
    // at its own bit in the command 48 layout, or it is never loaded from the reply.
    const struct
    {
        ParameterEnum **slot;
        const char *key;
        const char *caption;
    } statusBits[] = {
        {&status_sensor_not_ready, "status_sensor_not_ready", "Измерения не готовы/диагностика"},
        {&status_sensor_out_of_range, "status_sensor_out_of_range", "Выход за диапазон сенсора"},
        {&status_sensor_poor_signal, "status_sensor_poor_signal", "Плохой сигнал сенсора"},
        {&status_sensor_temp_out_of_range, "status_sensor_temp_out_of_range", "Температура вне диапазона"},
        {&status_sensor_flow_cutoff, "status_sensor_flow_cutoff", "Отсечка расхода"},
        {&status_sensor_comm_error, "status_sensor_comm_error", "Ошибка связи с сенсором"},
        {&status_sensor_par_corrupt, "status_sensor_par_corrupt", "Ошибка параметров"},
        {&status_sensor_service_maintance, "status_sensor_service_maintance", "Сервисное обслуживание"},
        {&status_addtn_empty_pipe, "status_addtn_empty_pipe", "Пустая труба"},
        {&status_addtn_jumper_lockout, "status_addtn_jumper_lockout", "Переключатель защитной блокировки"},
        {&status_deff_simulation, "status_deff_simulation", "Режим симуляции"},
        {&status_deff_nval_mem_err, "status_deff_nval_mem_err", "Ошибка с ПЗУ"},
        {&status_deff_val_mem_err, "status_deff_val_mem_err", "Ошибка в ОЗУ"},
        {&status_deff_wd_reset, "status_deff_wd_reset", "Сторожевой таймер"},
        {&status_deff_voltage_rng, "status_deff_voltage_rng", "Плохое питание"},
        {&status_deff_cond_rng, "status_deff_cond_rng", "Плохие внешние условия"},
        {&status_deff_elect_fail, "status_deff_elect_fail", "Сбой электроники"},
        {&status_deff_conf_lock, "status_deff_conf_lock", "Конфигурация устройства защищена"},
    };
    for (const auto &bit : statusBits)
        createStatusParameter(*bit.slot, bit.key, QString::fromUtf8(bit.caption));
    createInt(statistic_count_stx, "statistic_count_stx", "STX Count", 0, 2147483647, ro);
    createInt(statistic_count_ack, "statistic_count_ack", "ACK Count", 0, 2147483647, ro);
    createInt(statistic_count_back, "statistic_count_back", "BACK Count", 0, 2147483647, ro);
    createFloat(info_voltage, "info_voltage", "Напряжение питания", unbounded, unbounded, ro);
    createFloat(info_voltage_bus12, "info_voltage_bus12", "Шина 12В", unbounded, unbounded, ro);
    createFloat(info_time_to_clean, "info_time_to_clean", "Время до очистки", unbounded, unbounded, ro);
    // The codes 58 and 52 are looked up in different lists: the voltages take theirs from
    // listUnits and the time from listUnitsTime, where 52 is "ч".
    info_voltage->unitText = unitOf(listUnits, 58);
    info_voltage_bus12->unitText = unitOf(listUnits, 58);
    info_time_to_clean->unitText = unitOf(listUnitsTime, 52);
    for (ParameterFloat *p : {info_voltage, info_voltage_bus12, info_time_to_clean})
        p->precision = 1;

    createFloat(info_out_alarm_delay, "info_out_alarm_delay", "Задержка тока сигнализации", 0, 99, rw);
    createFloat(info_out_saturation_hi, "info_out_saturation_hi", "Ток насыщения верхнего уровня", unbounded,
                unbounded, rw);
    createFloat(info_out_saturation_lo, "info_out_saturation_lo", "Ток насыщения нижнего уровня", unbounded,
                unbounded, rw);
    createFloat(info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень тока ошибки", unbounded,
                unbounded, rw);
    createFloat(info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень тока ошибки", unbounded,
                unbounded, rw);
    // Unlike the status table, this one copies the parameter pointers, so it has to stand after
    // the five createFloat calls; placed earlier it would hold pointers not yet filled. The values
    // are only a start: the reply to command 129 loads the device's own into the same parameters.
    const struct
    {
        ParameterFloat *parameter;
        quint8 precision;
        float value;
        const QString *unit;
    } currents[] = {{info_out_alarm_delay, 1, 0.0f, texts->text(13)},
                    {info_out_saturation_hi, 3, 20.5f, texts->text(15)},
                    {info_out_saturation_lo, 3, 3.8f, texts->text(15)},
                    {info_out_alarm_value_hi, 3, 21.5f, texts->text(15)},
                    {info_out_alarm_value_lo, 3, 3.5f, texts->text(15)}};
    for (const auto &c : currents) {
        c.parameter->precision = c.precision;
        c.parameter->setValue(c.value);
        c.parameter->unitText = c.unit;
    }

    // Both alarm masks use the same seven key names, so each gets a prefix before its parameters
    // are created: 1 for the low alarm and 2 for the high one.
    keyPrefix = "1";
    createStatusMask(alarmMaskLow);
    keyPrefix = "2";
    createStatusMask(alarmMaskHigh);
    createDigitalOutput(outputs[0], ChannelFirst);
    createDigitalOutput(outputs[1], ChannelSecond);
    // createDigitalOutput leaves the prefix of its last mask in place. It is cleared here so that
    // a later prefixed key does not pick up the second output's channel.
    keyPrefix.clear();

    createEnum(conf_sensor_flowmeter_type, "conf_sensor_flowmeter_type", "Тип расходомера",
               &listFlowmeterType, ro);
    createEnum(conf_sensor_flange_type, "conf_sensor_flange_type", "Тип фланца", &listFlangeType, ro);
    createFloat(conf_sensor_pipe_in_diameter, "conf_sensor_pipe_in_diameter", "Внутренний диметр трубы", 10,
                400, ro);
    createFloat(conf_sensor_line_size, "conf_sensor_line_size", "Диаметр условного прохода", 25, 2000, ro);
    createEnum(conf_sensor_process_fluid, "conf_sensor_process_fluid", "Тип среды", &listProcessFluid, ro);
    createInt(conf_sensor_version_hard, "conf_sensor_version_hard", "Версия модуля БИ", 0, 255, ro);
    createInt(conf_sensor_version_soft, "conf_sensor_version_soft", "Версия ПО БИ", 0, 255, ro);
    createDate(conf_sensor_date, "conf_sensor_date", "Дата сенсора", ro);
    createDate(conf_sensor_device_date, "conf_sensor_device_date", "Дата устройства", ro);
    createFloat(conf_sensor_update_interval, "conf_sensor_update_interval", "Период обновления", 0, 60000,
                ro);
    // Only the procedure's command 175 writes it: the menu shows the device's state, the procedure
    // edits its own copy.
    createEnum(conf_sensor_tech_plug, "conf_sensor_tech_plug", "Состояние технологического разъёма ",
               &listSwitch, ro);
    createEnum(conf_sensor_tech_plug_w, "conf_sensor_tech_plug_w", "Состояние технологического разъёма ",
               &listSwitch, rw);
    createEnum(conf_sensor_display, "conf_sensor_display", "Индикатор", &listDisplayVolume, rw);
    createFloat(conf_sensor_min_low_cutoff, "conf_sensor_min_low_cutoff", "Минимальное значение отсечки", 0,
                25, ro);
    createFloat(conf_sensor_max_low_cutoff, "conf_sensor_max_low_cutoff", "Максимальное значение отсечки", 0,
                25, ro);
    createFloat(conf_sensor_cutoff_value, "conf_sensor_cutoff_value", "Отсечка расхода ", 0, 25, rw);
    createFloat(conf_sensor_cutoff_hysteresis, "conf_sensor_cutoff_hysteresis", "Гистерезис отсечки", 0, 25,
                rw);
    createEnum(conf_temperature_mode, "conf_temperature_mode", "Режим измерения температуры",
               &listFixedMeasured, ro);
    createFloat(conf_temperature_value, "conf_temperature_value", "Значение фикс. температуры", -200, 600,
                rw);
    // The pressure, K-factor and amplitude values from here on are exchanged only when the variant
    // is not Dalm. The metrological version among them is read in both variants, at a different
    // offset in each.
    createEnum(conf_pressure_mode, "conf_pressure_mode", "Режим измерения давления", &listFixedMeasured, ro);
    createFloat(conf_pressure_value, "conf_pressure_value", "Значение фикс. давления", unbounded, unbounded,
                rw);
    createFloat(conf_kfactor_reff, "conf_kfactor_reff", "К-фактор", unbounded, unbounded, ro);
    createFloat(conf_kfactor_probe, "conf_kfactor_probe", "К-фактор зондовый", unbounded, unbounded, ro);
    createString(conf_version_metrological, "conf_version_metrological", "Метрологическая версия ПО", 6, ro);
    createFloat(conf_amplitude_cutoff, "conf_amplitude_cutoff", "Отсечка амплитуды", 0, unbounded, rw);
    createFloat(conf_amplitude_value, "conf_amplitude_value", "Амплитуда сигнала", unbounded, unbounded, ro);
    const QString &empty = *texts->text(1);
    // The device receives a unit code in front of each fixed value: 12 is "кПа" in
    // listUnitsPressure and goes out with command 172, 32 is "ºC" in listUnitsTemperature and goes
    // out with command 160.
    createEnum(conf_write_only_units_pressure, "conf_write_only_units_pressure", empty, &listUnitsPressure,
               borrowed)
        ->setValue(12);
    createEnum(conf_write_only_units_temperature, "conf_write_only_units_temperature", empty,
               &listUnitsTemperature, borrowed)
        ->setValue(32);
    // The units only go along with their value: as a change of their own they would send 160 with
    // every write, and with it a fixed temperature never read.
    conf_write_only_units_pressure->commit();
    conf_write_only_units_temperature->commit();

    // The unit shown has to be the one that is sent. Code 32 here matches the preset of
    // conf_write_only_units_temperature, so a number typed by the operator reaches the device in
    // the unit it was typed in. Changing one of them means changing the other, and the limits -200
    // to 600 with them.
    conf_temperature_value->unitText = unitOf(listUnits, 32);
    for (ParameterFloat *p : {conf_sensor_cutoff_value, conf_sensor_cutoff_hysteresis,
                              conf_sensor_min_low_cutoff, conf_sensor_max_low_cutoff})
        p->unitText = unitOf(listUnits, 57);
    conf_sensor_update_interval->unitText = unitOf(listUnitsOther, 170);
    conf_sensor_pipe_in_diameter->unitText = unitOf(listUnitsOther, 49);
    conf_sensor_line_size->unitText = unitOf(listUnitsOther, 49);
    conf_amplitude_cutoff->unitText = unitOf(listUnits, 36);
    conf_amplitude_value->unitText = unitOf(listUnits, 36);
    conf_kfactor_reff->unitText = unitOf(listUnitsOther, 255);
    conf_kfactor_probe->unitText = unitOf(listUnitsOther, 255);

    createEnum(test_flow_volume_mode, "test_flow_volume_mode", "Режим симуляции расхода", &listSwitch, rw);
    createFloat(test_flow_volume_value, "test_flow_volume_value", "Значение симуляции расхода", unbounded,
                unbounded, rw);
    // The simulation starts as switched off with a flow of 0. Both values are committed, so they
    // do not count as edits before the operator has touched them; command 161 carries the pair.
    test_flow_volume_mode->setValue(0);
    test_flow_volume_mode->commit();
    test_flow_volume_value->setValue(0.0f);
    test_flow_volume_value->commit();

    // Two parameters for one state, as with the technological plug above: command 132 loads both
    // from the same bits, the read-only one shows the device's state, and command 177 sends only
    // the writable copy.
    createEnum(conf_reverse_mode, "conf_reverse_mode", "Реверс расхода", &listSwitch, ro);
    createEnum(conf_reverse_mode_w, "conf_reverse_mode_w", "Реверс расхода", &listSwitch, rw);
    // The cleaning settings are read by command 134 and written one at a time by commands 167 to
    // 170, which exist for Dalm alone.
    createEnum(conf_clear_mode, "conf_clear_mode", "Режим очистки", &listClearMode, rw);
    createFloat(conf_clear_duration, "conf_clear_duration", "Длительность очистки", 0, 600, rw);
    createFloat(conf_clear_period, "conf_clear_period", "Период очистки", 0, 30, rw);
    createFloat(conf_clear_delay, "conf_clear_delay", "Время до первой очистки", 0, 24, rw);
    createEnum(conf_clear_action_write, "conf_clear_action_write", empty, &listSwitch, borrowed);
    conf_clear_duration->unitText = unitOf(listUnitsTime, 51);
    conf_clear_period->unitText = unitOf(listUnitsTime, 53);
    conf_clear_delay->unitText = unitOf(listUnitsTime, 52);

    // The upper limits follow the width of the fields that carry the numbers: 65535 is the largest
    // value of the 16 bits given to a password, and 16777215 the largest of the 24 bits given to
    // the identifier in command 124. A wider limit would let the operator type a number the field
    // cannot hold.
    createInt(action_password, "action_password", "Пароль", 0, 65535, rw);
    createInt(action_password_old, "action_password_old", "Текущий пароль", 0, 65535, rw);
    createInt(action_password_new, "action_password_new", "Новый пароль", 0, 65535, rw);
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства",
              0, 16777215, rw);
    createDate(action_profile_date_write, "action_profile_date_write", "Дата производства", rw);
    createInt(action_factory_set_mode, "action_factory_set_mode", "Режим", 0, 1, rw);
    createFloat(prCalibCoeffA, "prCalibCoeffA", "A", unbounded, unbounded, rw)->format = 5;
    createFloat(prCalibCoeffB, "prCalibCoeffB", "B", unbounded, unbounded, rw)->format = 5;
    // The two version numbers are read-only because command 125 brings them along with the
    // coefficients, while command 126 sends the coefficients alone.
    createInt(prCalibVerHi, "prCalibVerHi", "MAJOR VERSION", 0, 255, ro);
    createInt(prCalibVerLo, "prCalibVerLo", "MINOR VERSION", 0, 255, ro);
}

// The rules registered at the end capture the output by reference and outlive this call, so the
// argument has to be an output that lives as long as the device, such as the elements of outputs.
// The call also changes keyPrefix and does not restore it, which the caller has to allow for.
void DeviceMoldR::createDigitalOutput(DeviceMoldRDigitalOutput &o, enumChannelCode channel)
{
    QList<ListItem> *offOn = CommonTexts::instance()->list(4);
    o.channel = channel;
    // The two outputs share their key names, and the channel number in front keeps the keys apart.
    keyPrefix = QByteArray::number(channel);
    createEnum(o.output_lock_code, prefixedKey("digitalOut.output_lock_code"), "Блокировка", &listOutputLock,
               rw);
    createEnum(o.output_type, prefixedKey("digitalOut.output_type"), "Тип", &listOutputType, rw);
    createEnum(o.variable_index, prefixedKey("digitalOut.variable_index"), "Назначение", &listVariable, rw);
    createEnum(o.variable_units, prefixedKey("digitalOut.variable_units"), "Единицы", &listUnits, rw);
    createEnum(o.default_state, prefixedKey("digitalOut.default_state"), "Стандартное состояние", offOn, rw);
    createEnum(o.alarm_func, prefixedKey("digitalOut.alarm_func"), "Реакция на ошибку", &listOutputAlarmFunc,
               rw);
    createEnum(o.setpoint_func, prefixedKey("digitalOut.setpoint_func"), "Тип уставки",
               &listOutputSetpointFunc, rw);
    createFloat(o.set_point_value, prefixedKey("digitalOut.set_point_value"), "Уставка", unbounded, unbounded,
                rw);
    createFloat(o.hysteresis_value, prefixedKey("digitalOut.hysteresis_value"), "Гистерезис уставки",
                unbounded, unbounded, rw);
    createFloat(o.delay_on, prefixedKey("digitalOut.delay_on"), "Задержка включения реле", 0, 99.9f, rw);
    createFloat(o.delay_off, prefixedKey("digitalOut.delay_off"), "Задержка выключения реле", 0, 99.9f, rw);
    createFloat(o.pulse_kfactor, prefixedKey("digitalOut.pulse_kfactor"), "Цена импульса", unbounded,
                unbounded, rw);
    createFloat(o.pulse_width, prefixedKey("digitalOut.pulse_width"), "Ширина импульса", 10, 255, rw);
    createFloat(o.frq_ulv, prefixedKey("digitalOut.frq_ulv"), "Верхний предел частоты", 0, 12500, rw);
    createFloat(o.frq_llv, prefixedKey("digitalOut.frq_llv"), "Нижний предел частоты", 0, 12500, rw);
    createFloat(o.urv, prefixedKey("digitalOut.urv"), "Верхний предел переменной", unbounded, unbounded, rw);
    createFloat(o.lrv, prefixedKey("digitalOut.lrv"), "Нижний предел переменной", unbounded, unbounded, rw);
    createFloat(o.alarm_freq, prefixedKey("digitalOut.alarm_freq"), "Частота сигнализации", 0, 12500, rw);
    createEnum(o.curr_sate, prefixedKey("digitalOut.curr_sate"), "Состояние", offOn, ro);
    createFloat(o.curr_impulse_left, prefixedKey("digitalOut.curr_impulse_left"),
                "Количество оставшихся импульсов", unbounded, unbounded, ro);
    createEnum(o.act_relay_test, prefixedKey("digitalOut.act_relay_test"), "Состояние реле",
               &listRelayTestState, rw);
    createFloat(o.act_pulse_test, prefixedKey("digitalOut.act_pulse_test"), "Кол-во выдаваемых импульсов", 0,
                10000, rw);
    createFloat(o.act_freq_test, prefixedKey("digitalOut.act_freq_test"), "Частота", -1, 100000, rw);
    // The two selections only offer ready-made amounts to the operator. No command of the output
    // carries them; what goes out is act_pulse_test or act_freq_test.
    createEnum(o.act_pulse_test_select, prefixedKey("digitalOut.act_pulse_test_select"), "Режим",
               &listPulseTestSelect, rw);
    createEnum(o.act_freq_test_select, prefixedKey("digitalOut.act_freq_test_select"), "Режим",
               &listFreqTestSelect, rw);

    keyPrefix = QByteArray::number(channel) + 'f';
    createStatusMask(o.relayMask);
    keyPrefix = QByteArray::number(channel) + 'r';
    createStatusMask(o.frequencyMask);

    // The unit follows the assigned variable through applyOutputVariableRule, so the operator
    // cannot choose it. It still travels: commands 144, 145, 149 and 152 send it in front of the
    // values expressed in it.
    o.variable_units->setWritable(false);
    for (ParameterFloat *p : {o.frq_ulv, o.frq_llv, o.alarm_freq, o.act_freq_test})
        p->unitText = unitOf(listUnitsOther, 38);
    o.pulse_width->unitText = unitOf(listUnitsOther, 170);
    o.delay_on->unitText = unitOf(listUnitsOther, 51);
    o.delay_off->unitText = unitOf(listUnitsOther, 51);

    // Each rule is registered twice with a different flag. With false it only fits the list and
    // the unit texts to the values present, leaving those values alone; with true, after a choice
    // by the user, it may also change the dependent value.
    addReferenceRule(o.output_type, [this, &o] { applyOutputTypeRule(o, false); });
    addUserChangeRule(o.output_type, [this, &o] { applyOutputTypeRule(o, true); });
    addReferenceRule(o.variable_index, [this, &o] { applyOutputVariableRule(o, false); });
    addUserChangeRule(o.variable_index, [this, &o] { applyOutputVariableRule(o, true); });
    // The output's unit is its variable's: it goes out only once the device took the assignment.
    addEditDependency(o.variable_units, o.variable_index);
    // The type matters as well as the variable because command 140 writes the two together.
    addEditDependency(o.variable_units, o.output_type);
}

// Type 0 gives the relay list, 1 the pulse list and 2 the frequency list. The range test stands
// before the isEmpty test, which already indexes the array. Null means that there is no list to
// offer, and the type rule then changes nothing.
QList<ListItem> *DeviceMoldR::outputVariableList(int type)
{
    QList<ListItem> *lists[] = {&listVariableRelay, &listVariablePulse, &listVariableFrequency};
    // An empty list has no item to select.
    if (type < 0 || type > 2 || lists[type]->isEmpty())
        return nullptr;
    return lists[type];
}

// Answers which items a parameter would have for the values that valueOf supplies, not for those
// the parameters hold now. If valueOf gives type 2 for an output, its variable gets the frequency
// list even while output_type still holds 0. Parameters other than an output's variable and unit
// are left to HartDeviceCommon.
const QList<ListItem> *DeviceMoldR::valueItems(const HParameter *parameter, const ValueOf &valueOf) const
{
    // The lists are the ones the rules below give; looking them up changes nothing.
    auto *self = const_cast<DeviceMoldR *>(this);
    for (DeviceMoldRDigitalOutput &o : self->outputs) {
        if (parameter == o.variable_index)
            return self->outputVariableList(int(valueOf(o.output_type)));
        // The conditions are those of applyOutputVariableRule and have to change together with
        // them, or the items reported here would differ from the items the rule sets. Null stands
        // for a variable without a usable unit list.
        if (parameter == o.variable_units) {
            const DeviceParameterVariable *record = self->findVariable(quint8(valueOf(o.variable_index)));
            if (!record || !record->prUnits || !record->prUnits->items() || record->prUnits->items()->isEmpty())
                return nullptr;
            return record->prUnits->items();
        }
    }
    return HartDeviceCommon::valueItems(parameter, valueOf);
}

// Gives the variable selection the list that belongs to the output's type. For a type without a
// list the selection keeps the items it had.
void DeviceMoldR::applyOutputTypeRule(DeviceMoldRDigitalOutput &o, bool reselect)
{
    QList<ListItem> *list = outputVariableList(o.output_type->value());
    if (!list)
        return;
    o.variable_index->setItems(list);
    // The test comes after setItems because it has to judge the value against the new list. When
    // the user moves a relay output to frequency and the old variable is not in the frequency
    // list, the first item is taken. Without reselect, a value loaded from the device stays as it
    // is even if the list lacks it.
    if (reselect && !o.variable_index->hasValidValue())
        o.variable_index->selectFirstItem();
}

// Gives the output's unit the unit list of the assigned variable and then renews the unit texts.
// If the variable has no record or no units, everything stays as it was, the texts included.
void DeviceMoldR::applyOutputVariableRule(DeviceMoldRDigitalOutput &o, bool copy)
{
    const DeviceParameterVariable *record = findVariable(quint8(o.variable_index->value()));
    // Records the model has not formatted have no unit list to follow.
    if (!record || !record->prUnits || !record->prUnits->items() || record->prUnits->items()->isEmpty())
        return;
    o.variable_units->setItems(record->prUnits->items());
    // The device keeps its unit until the assignment is written: the unit that follows the user's
    // choice is an edit of that choice, not the device's word.
    if (copy)
        o.variable_units->setValue(record->prUnits->value());
    // Has to come last: the text is looked up from the items and the unit value as they stand
    // after the two steps above.
    applyOutputUnitText(o);
}

// The five values below share one pointer to the text of the current unit, so the list behind
// variable_units has to keep its items while they are shown. The pulse weight is among them
// because command 149 sends it behind the same unit code.
void DeviceMoldR::applyOutputUnitText(DeviceMoldRDigitalOutput &o)
{
    const QList<ListItem> *items = o.variable_units->items();
    if (!items || items->isEmpty())
        return;
    const QString *unit = &findListItem(*items, o.variable_units->value())->text;
    for (ParameterFloat *p : {o.set_point_value, o.hysteresis_value, o.urv, o.lrv, o.pulse_kfactor})
        p->unitText = unit;
}

// The fields take the parameter pointers as they are at this moment, so the parameters must have
// been created before. Offsets and widths are in bits: a float takes 32, so a value at 8 is
// followed by the next at 40. Moving one field means moving those after it, in the read command as
// well as in the write command that carries the same value.
void DeviceMoldR::buildCommands()
{
    HartDeviceCommon::buildCommands();
    using F = CommandField;

    // Bit numbers run on across the bytes of the reply: 64 to 71 are the eight bits of byte 8,
    // counted from 0, and 48 and 49 the first two of byte 6. The bits between the groups get no
    // field and are not loaded into a parameter.
    const QVector<CommandField> status{
        F::reply(status_sensor_not_ready, WireBit, 0, 1),
        F::reply(status_sensor_out_of_range, WireBit, 1, 1),
        F::reply(status_sensor_poor_signal, WireBit, 2, 1),
        F::reply(status_sensor_temp_out_of_range, WireBit, 3, 1),
        F::reply(status_sensor_flow_cutoff, WireBit, 4, 1),
        F::reply(status_sensor_comm_error, WireBit, 5, 1),
        F::reply(status_sensor_par_corrupt, WireBit, 6, 1),
        F::reply(status_sensor_service_maintance, WireBit, 7, 1),
        F::reply(status_addtn_empty_pipe, WireBit, 8, 1),
        F::reply(status_addtn_jumper_lockout, WireBit, 9, 1),
        F::reply(statusExpand.status_expand_maintenance, WireBit, 48, 1),
        F::reply(statusExpand.status_expand_var_alert, WireBit, 49, 1),
        F::reply(status_deff_simulation, WireBit, 64, 1),
        F::reply(status_deff_nval_mem_err, WireBit, 65, 1),
        F::reply(status_deff_val_mem_err, WireBit, 66, 1),
        F::reply(status_deff_wd_reset, WireBit, 67, 1),
        F::reply(status_deff_voltage_rng, WireBit, 68, 1),
        F::reply(status_deff_cond_rng, WireBit, 69, 1),
        F::reply(status_deff_elect_fail, WireBit, 70, 1),
        F::reply(status_deff_conf_lock, WireBit, 71, 1),
    };
    command48Read = addReadCommand(48, status);
    // The reset sends back the bits just read, at the places they were read from.
    QVector<CommandField> echo = status;
    for (CommandField &field : echo)
        field.place = CommandField::RequestAndReply;
    command48Reset = addActionCommand(48, echo);

    // The read asks with no data; the write carries the four codes its reply echoes.
    QVector<CommandField> mapping{
        F::reply(measure_pv_mode, WireInteger, 0, 8), F::reply(measure_sv_mode, WireInteger, 8, 8),
        F::reply(measure_tv_mode, WireInteger, 16, 8), F::reply(measure_qv_mode, WireInteger, 24, 8)};
    // The read has to be added before the loop below turns the same fields into request and reply;
    // added after it, the read would also carry the four codes in its request.
    addReadCommand(50, mapping);
    for (CommandField &field : mapping)
        field.place = CommandField::RequestAndReply;
    addWriteCommand(51, mapping);

    // The model's buildParameters has to have formatted its records by now, since a record without
    // prUnits gets no commands from this loop.
    for (DeviceParameterVariable &record : variables) {
        // A record the model has not formatted has no values to carry.
        if (record.prUnits)
            formatVariableCommands(record, 128);
    }

    addReadCommand(95, {F::reply(statistic_count_stx, WireUnsigned, 0, 16),
                        F::reply(statistic_count_ack, WireUnsigned, 16, 16),
                        F::reply(statistic_count_back, WireUnsigned, 32, 16)});
    // The five floats fill bits 0 to 159, 5 × 32, and the masks follow in a byte each, the high
    // alarm before the low one. Command 138 writes the masks in the same order, at bits 0 and 8.
    addReadCommand(129, QVector<CommandField>{F::reply(info_out_alarm_delay, WireFloat, 0),
                                              F::reply(info_out_saturation_hi, WireFloat, 32),
                                              F::reply(info_out_saturation_lo, WireFloat, 64),
                                              F::reply(info_out_alarm_value_hi, WireFloat, 96),
                                              F::reply(info_out_alarm_value_lo, WireFloat, 128)} +
                            maskFields(alarmMaskHigh, 160, CommandField::Reply) +
                            maskFields(alarmMaskLow, 168, CommandField::Reply));

    // Both outputs register the same command numbers; the channel constant at the head of each
    // request and reply tells them apart.
    addDigitalOutputCommands(outputs[0]);
    addDigitalOutputCommands(outputs[1]);

    // This part is common to both variants and ends at bit 376, where the fixed temperature at 344
    // has taken its 32 bits. The plug state and its writable copy both load from bit 192, so the
    // procedure starts from what the device reported.
    QVector<CommandField> sensor{
        F::reply(conf_sensor_flowmeter_type, WireUnsigned, 0, 16),
        F::reply(conf_sensor_flange_type, WireUnsigned, 16, 8),
        F::reply(conf_sensor_pipe_in_diameter, WireFloat, 24),
        F::reply(conf_sensor_line_size, WireFloat, 56),
        F::reply(conf_sensor_process_fluid, WireUnsigned, 88, 8),
        F::reply(conf_sensor_version_hard, WireUnsigned, 96, 8),
        F::reply(conf_sensor_version_soft, WireUnsigned, 104, 8),
        F::reply(conf_sensor_date, WireDate, 112, 24),
        F::reply(conf_sensor_device_date, WireDate, 136, 24),
        F::reply(conf_sensor_update_interval, WireFloat, 160),
        F::reply(conf_sensor_tech_plug, WireUnsigned, 192, 8),
        F::reply(conf_sensor_tech_plug_w, WireUnsigned, 192, 8),
        F::reply(conf_sensor_display, WireUnsigned, 200, 8),
        F::reply(conf_sensor_min_low_cutoff, WireFloat, 208),
        F::reply(conf_sensor_max_low_cutoff, WireFloat, 240),
        F::reply(conf_sensor_cutoff_value, WireFloat, 272),
        F::reply(conf_sensor_cutoff_hysteresis, WireFloat, 304),
        F::reply(conf_temperature_mode, WireUnsigned, 336, 8),
        F::reply(conf_temperature_value, WireFloat, 344),
    };
    // From bit 376 on the reply depends on the variant. Dalm continues at once with the version
    // and the reverse mode; the other variant first has the pressure mode, the fixed pressure and
    // the two K-factors, which moves its version to 376 + 8 + 3 × 32 = 480.
    if (variant == Variant::Dalm) {
        // The version's 48 bits are six Latin-1 characters of 8 bits, the length given to
        // conf_version_metrological when it was created. The reverse mode follows at 376 + 48 =
        // 424 and is loaded into both of its parameters.
        sensor += {F::reply(conf_version_metrological, WireLatin1, 376, 48).optional(),
                   F::reply(conf_reverse_mode, WireUnsigned, 424, 8).optional(),
                   F::reply(conf_reverse_mode_w, WireUnsigned, 424, 8).optional()};
    } else {
        sensor += {F::reply(conf_pressure_mode, WireUnsigned, 376, 8),
                   F::reply(conf_pressure_value, WireFloat, 384),
                   F::reply(conf_kfactor_reff, WireFloat, 416),
                   F::reply(conf_kfactor_probe, WireFloat, 448),
                   F::reply(conf_version_metrological, WireLatin1, 480, 48).optional(),
                   F::reply(conf_amplitude_cutoff, WireFloat, 528).optional()};
    }
    addReadCommand(132, sensor);
    // The third float has the same place in both variants but not the same meaning: the time to
    // cleaning for Dalm, the signal amplitude otherwise. Only the parameter of the variant at hand
    // is loaded.
    addReadCommand(
        133, {F::reply(info_voltage, WireFloat, 0), F::reply(info_voltage_bus12, WireFloat, 32),
              F::reply(variant == Variant::Dalm ? info_time_to_clean : conf_amplitude_value, WireFloat, 64)});
    if (variant == Variant::Dalm) {
        addReadCommand(
            134, {F::reply(conf_clear_mode, WireUnsigned, 0, 8), F::reply(conf_clear_duration, WireFloat, 8),
                  F::reply(conf_clear_period, WireFloat, 40), F::reply(conf_clear_delay, WireFloat, 72)});
    }

    addWriteCommand(135, {F::both(info_out_alarm_delay, WireFloat, 0)});
    addWriteCommand(
        136, {F::both(info_out_saturation_hi, WireFloat, 0), F::both(info_out_saturation_lo, WireFloat, 32)});
    addWriteCommand(137, {F::both(info_out_alarm_value_hi, WireFloat, 0),
                          F::both(info_out_alarm_value_lo, WireFloat, 32)});
    // The high mask comes first, as in the reply to command 129; swapping the two here would write
    // each alarm's flags into the other.
    addWriteCommand(138, maskFields(alarmMaskHigh, 0, CommandField::RequestAndReply) +
                             maskFields(alarmMaskLow, 8, CommandField::RequestAndReply));
    addWriteCommand(158, {F::both(conf_sensor_display, WireUnsigned, 0, 8)});
    addWriteCommand(159, {F::both(conf_sensor_cutoff_value, WireFloat, 0),
                          F::both(conf_sensor_cutoff_hysteresis, WireFloat, 32)});
    // The unit code takes the first byte, so the value starts at bit 8. The same layout serves the
    // fixed pressure in command 172.
    addWriteCommand(160, {F::both(conf_write_only_units_temperature, WireUnsigned, 0, 8),
                          F::both(conf_temperature_value, WireFloat, 8)});

    // The password has two positions: at bit 8 behind a one-byte setting, as in commands 162, 175,
    // 177 and 123, and at bit 0 where nothing precedes it. Using the wrong one would lay the
    // password over the setting or leave its first byte unfilled.
    const F password = F::both(action_password, WireUnsigned, 8, 16).secret();
    const F passwordFirst = F::both(action_password, WireUnsigned, 0, 16).secret();
    addActionCommand(161, {F::both(test_flow_volume_mode, WireUnsigned, 0, 8),
                           F::both(test_flow_volume_value, WireFloat, 8)});
    addActionCommand(162, {F::both(infoCommon.info_write_protect_write, WireUnsigned, 0, 8), password});
    // Two 16-bit passwords in a row, the current one at bit 0 and the new one at bit 16. They have
    // parameters of their own and leave action_password untouched.
    addActionCommand(163, {F::both(action_password_old, WireUnsigned, 0, 16).secret(),
                           F::both(action_password_new, WireUnsigned, 16, 16).secret()});
    // For Dalm the password is in the request alone and no field is loaded from the reply; the
    // other variant has it in both. Command 122 is like the Dalm form in either variant.
    if (variant == Variant::Dalm)
        addActionCommand(164, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    else
        addActionCommand(164, {passwordFirst});
    addActionCommand(165, {passwordFirst});
    addActionCommand(166, {passwordFirst});

    // Commands 167 to 170 send one cleaning setting each, so a changed period goes out without the
    // mode or the duration. Command 134 reads the four together, with the floats at bits 8, 40 and
    // 72 behind the mode's byte.
    if (variant == Variant::Dalm) {
        addWriteCommand(167, {F::both(conf_clear_mode, WireUnsigned, 0, 8)});
        addWriteCommand(168, {F::both(conf_clear_duration, WireFloat, 0)});
        addWriteCommand(169, {F::both(conf_clear_period, WireFloat, 0)});
        addWriteCommand(170, {F::both(conf_clear_delay, WireFloat, 0)});
        addActionCommand(171, {F::both(conf_clear_action_write, WireUnsigned, 0, 8)});
    } else {
        addWriteCommand(172, {F::both(conf_write_only_units_pressure, WireUnsigned, 0, 8),
                              F::both(conf_pressure_value, WireFloat, 8)});
    }
    addActionCommand(175, {F::both(conf_sensor_tech_plug_w, WireUnsigned, 0, 8), password});
    // The reverse mode needs the password and is therefore an action that a procedure supplies
    // with one, whereas the amplitude cutoff of the other variant is an ordinary write without it.
    if (variant == Variant::Dalm)
        addActionCommand(177, {F::both(conf_reverse_mode_w, WireUnsigned, 0, 8), password});
    else
        addWriteCommand(176, {F::both(conf_amplitude_cutoff, WireFloat, 0)});

    addActionCommand(122, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addActionCommand(123, {F::both(action_factory_set_mode, WireUnsigned, 0, 8), password});
    // The identifier takes bits 0 to 23, which is why its parameter ends at 16777215, and the date
    // takes the 24 bits after it.
    addActionCommand(124, {F::both(action_info_serial_number_write, WireUnsigned, 0, 24),
                           F::both(action_profile_date_write, WireDate, 24, 24)});
    // There are no request fields: the reply fills the two coefficients and the version. Command
    // 126 sends the coefficients from the same parameters, so a later 125 replaces whatever was
    // typed into them.
    addActionCommand(125, {F::reply(prCalibCoeffA, WireFloat, 0), F::reply(prCalibCoeffB, WireFloat, 32),
                           F::reply(prCalibVerHi, WireUnsigned, 64, 8),
                           F::reply(prCalibVerLo, WireUnsigned, 72, 8)});
    addActionCommand(126, {F::both(prCalibCoeffA, WireFloat, 0), F::both(prCalibCoeffB, WireFloat, 32)});
}

// Registers the commands of one output. The channel comes from the output itself and has to be set
// before the call, since it is built into each request and reply as a constant.
void DeviceMoldR::addDigitalOutputCommands(DeviceMoldRDigitalOutput &o)
{
    using F = CommandField;
    const quint8 channel = o.channel;
    // Every request and reply begins with the channel; a reply of another channel fails to load.
    const auto reply = [&](const QVector<CommandField> &fields) {
        // The constant fills the first byte, so the fields handed in have to start at bit 8 or
        // later.
        QVector<CommandField> all{F::requestConstant(channel, 0), F::replyConstant(channel, 0)};
        return all + fields;
    };
    // Takes the fields by value because it changes their place. The place they were made with is
    // overwritten, so the F::reply and CommandField::Reply in the write commands below serve only
    // to describe parameter, type and offset.
    const auto both = [&](QVector<CommandField> fields) {
        for (CommandField &field : fields)
            field.place = CommandField::RequestAndReply;
        return reply(fields);
    };

    // One reply holds the settings of all three output types. Its offsets leave no gap except the
    // spare bit of each mask: the relay mask has the byte at 192, the next float starts at 200,
    // seven floats of 32 bits reach 424, and the frequency mask begins there.
    addReadCommand(130, reply(QVector<CommandField>{
                                  F::reply(o.output_lock_code, WireUnsigned, 8, 8),
                                  F::reply(o.output_type, WireUnsigned, 16, 8),
                                  F::reply(o.variable_index, WireUnsigned, 24, 8),
                                  F::reply(o.variable_units, WireUnsigned, 32, 8),
                                  F::reply(o.default_state, WireUnsigned, 40, 8),
                                  F::reply(o.alarm_func, WireUnsigned, 48, 8),
                                  F::reply(o.setpoint_func, WireUnsigned, 56, 8),
                                  F::reply(o.set_point_value, WireFloat, 64),
                                  F::reply(o.hysteresis_value, WireFloat, 96),
                                  F::reply(o.delay_on, WireFloat, 128),
                                  F::reply(o.delay_off, WireFloat, 160),
                              } +
                              maskFields(o.relayMask, 192, CommandField::Reply) +
                              QVector<CommandField>{
                                  F::reply(o.pulse_kfactor, WireFloat, 200),
                                  F::reply(o.pulse_width, WireFloat, 232),
                                  F::reply(o.frq_ulv, WireFloat, 264),
                                  F::reply(o.frq_llv, WireFloat, 296),
                                  F::reply(o.urv, WireFloat, 328),
                                  F::reply(o.lrv, WireFloat, 360),
                                  F::reply(o.alarm_freq, WireFloat, 392),
                              } +
                              maskFields(o.frequencyMask, 424, CommandField::Reply)));
    // The present state and the remaining pulses have a command of their own, apart from the
    // settings read by 130, so they can be read again without reloading values the operator may be
    // editing.
    addReadCommand(131, reply({F::reply(o.curr_sate, WireUnsigned, 8, 8),
                               F::reply(o.curr_impulse_left, WireFloat, 16)}));
    addWriteCommand(139, both({F::reply(o.output_lock_code, WireUnsigned, 8, 8)}));
    // Type and variable go out together because the type decides which variables may be chosen.
    // Sent one by one, the device would for a time hold a new type with a variable from the old
    // type's list.
    addWriteCommand(140, both({F::reply(o.output_type, WireUnsigned, 8, 8),
                               F::reply(o.variable_index, WireUnsigned, 16, 8)}));
    addWriteCommand(141, both({F::reply(o.default_state, WireUnsigned, 8, 8)}));
    addWriteCommand(142, both({F::reply(o.alarm_func, WireUnsigned, 8, 8)}));
    // The unit code in front tells the device what unit the number is in. Hysteresis, pulse weight
    // and range values are sent the same way in 145, 149 and 152, so the unit has to be right
    // before any of them goes out.
    addWriteCommand(143, both({F::reply(o.setpoint_func, WireUnsigned, 8, 8)}));
    addWriteCommand(144, both({F::reply(o.variable_units, WireUnsigned, 8, 8),
                               F::reply(o.set_point_value, WireFloat, 16)}));
    addWriteCommand(145, both({F::reply(o.variable_units, WireUnsigned, 8, 8),
                               F::reply(o.hysteresis_value, WireFloat, 16)}));
    addWriteCommand(146, both({F::reply(o.delay_on, WireFloat, 8)}));
    addWriteCommand(147, both({F::reply(o.delay_off, WireFloat, 8)}));
    // The offset is 8 and not 192 as in command 130: here the mask follows directly on the channel
    // byte.
    addWriteCommand(148, both(maskFields(o.relayMask, 8, CommandField::Reply)));
    addWriteCommand(149, both({F::reply(o.variable_units, WireUnsigned, 8, 8),
                               F::reply(o.pulse_kfactor, WireFloat, 16)}));
    addWriteCommand(150, both({F::reply(o.pulse_width, WireFloat, 8)}));
    // The upper limit comes before the lower one, at 8 and 8 + 32 = 40, the same order as in
    // command 130. There is no unit code, since these limits are shown in "Гц" whatever the
    // variable.
    addWriteCommand(151, both({F::reply(o.frq_ulv, WireFloat, 8), F::reply(o.frq_llv, WireFloat, 40)}));
    // The unit code in a byte of its own, as in 144, 145 and 149: the range values after it never
    // overlap it.
    addWriteCommand(152, both({F::reply(o.variable_units, WireUnsigned, 8, 8), F::reply(o.urv, WireFloat, 16),
                               F::reply(o.lrv, WireFloat, 48)}));
    addWriteCommand(153, both({F::reply(o.alarm_freq, WireFloat, 8)}));
    addWriteCommand(154, both(maskFields(o.frequencyMask, 8, CommandField::Reply)));
    // The three tests are actions rather than writes: their values are requests to the output and
    // not settings, and command 130 reads none of them back.
    addActionCommand(155, both({F::reply(o.act_relay_test, WireUnsigned, 8, 8)}));
    addActionCommand(156, both({F::reply(o.act_pulse_test, WireFloat, 8)}));
    addActionCommand(157, both({F::reply(o.act_freq_test, WireFloat, 8)}));
}
