/*
 * Sets up a level device on HART: its choice lists, parameters, wire layouts of the commands,
 * response texts, operator procedures and menus, with a level counted in millimetres or metres.
 * The build steps depend on each other: lists come first because parameters point into them, then
 * parameters because commands and procedures take their pointers, and menus last because they hold
 * both. Each step runs its base class counterpart as well, and what it adds or overrides rests on
 * that result. At run time the main logic is in two rules: one relabels level values when the
 * level's unit changes, the other rescales the range when the user picks another PV unit.
 */
#include "devicebrekb.h"

#include "commontexts.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartrule.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"

namespace {

using F = CommandField;

constexpr quint16 rw = HParameter::AccessReadWrite;
constexpr quint16 ro = HParameter::AccessReadOnly;
constexpr float none = HartDeviceCommon::unbounded;

// These are the HART unit codes as sent on the wire. They serve both as list values and as the
// input of levelUnitIndex(), so a further unit needs a list row, an index and a larger factor
// table together.
constexpr int millimetres = 49;
constexpr int metres = 45;

// The rows of a write as the reply of the read that goes with it.
QVector<F> replyOf(QVector<F> rows)
{
    // The rows arrive by value, so changing their place leaves the caller's vector as it was.
    // buildCommands() relies on this: it passes the same vector to the write command afterwards.
    for (F &row : rows)
        row.place = F::Reply;
    return rows;
}

} // namespace

DeviceBrekB::DeviceBrekB()
{
    // Just the names are set at construction. Parameter, command and action pointers become usable
    // once the build steps have run.
    modelName = QStringLiteral("БРЕК-Б");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceBrekB::findVariable(int code)
{
    // The result is a reference into variables, so edits through it change the device's own
    // record. The codes are handed out in buildParameters(), so a lookup makes sense after the
    // loop there; the codes in use are 0, 1 and 244 to 247.
    return *HartDeviceCommon::variableByCode(variables, code);
}

int DeviceBrekB::levelUnitIndex(int unitCode)
{
    // Gives 0 for millimetres, 1 for metres and -1 for another code. convertRangeUnits() takes -1
    // as a reason to leave the range alone.
    return unitCode == millimetres ? 0 : unitCode == metres ? 1 : -1;
}

// Takes the indices from levelUnitIndex(), not unit codes. A value in the old unit times the
// result is the value in the new unit.
double DeviceBrekB::levelUnitFactor(int from, int to)
{
    // Rows go by the old unit and columns by the new one. From millimetres (0) to metres (1) the
    // index is 1 + 2 * 0 = 1, giving 0.001; the way back is 0 + 2 * 1 = 2, giving 1000.
    static const double factors[] = {1.0, 0.001, 1000.0, 1.0};
    // This check keeps the index within the four factors; an index of -1 or above 1 yields 1.0,
    // which leaves a value unchanged.
    if (from > 1 || to > 1 || from < 0 || to < 0 || from == to)
        return 1.0;
    return factors[to + 2 * from];
}

void DeviceBrekB::buildListItems()
{
    HartDeviceCommon::buildListItems();
    // The values match the codes of the first two variable records, so the PV and SV selections
    // read by command 50 can be shown with this list.
    listDeviceVariable = {{"Уровень", 0}, {"Температура устройства", 1}};
    listUnitsLevel = {{"мм", millimetres}, {"м", metres}};
    listCurrentOutputType = {{"4...20 мА", 1}, {"20...4 мА", 3}};
    // The numbers are what goes over the wire in commands 128 and 129, not positions, hence the
    // jump from 1 to 240.
    listAlarmLevel = {{"Высокий", 0},
                      {"Низкий", 1},
                      {"Выключен", 240},
                      {"Двойной", 241},
                      {"Последнее без ошибки", 242}};
    listAlarmHoldMode = {{"Постоянное", 0},
                         {"Удержание, затем низкий", 1},
                         {"Удержание, затем высокий", 2},
                         {"Удержание, затем двойной", 3}};
    listDisplayType = {{"Уровень", 0}, {"Проценты от диапазона", 1}, {"Значение тока", 2}};
    listOffOn = {{"выкл", 0}, {"вкл", 1}};
    listSensorType = {{"Резистивный", 0}, {"Емкостный", 1}, {"Мультисенсорный", 2}};
}

// Each row ties a member pointer to its name, caption and bit offset in the reply of command 48.
// Taking the address of the pointer lets createAll() fill it, and a later call gives rows with the
// pointers already set. The order matters: buildCommands() splits the list after the first eight
// rows, so a bit added to the first group must move that split too.
QVector<StatusBit> DeviceBrekB::statusBits()
{
    return {
        {&status_i_output_not_stable, "status_i_output_not_stable", "Токовый выход нестабилен", 8},
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 9},
        {&status_snr_break, "status_snr_break", "Обрыв сенсора", 10},
        {&status_spec_p_range, "status_spec_p_range", "Уровень вне диапазона", 11},
        {&status_spec_p_limit, "status_spec_p_limit", "Уровень вышло за пределы", 12},
        {&status_snr_not_ready, "status_snr_not_ready", "Данные не готовы", 13},
        {&status_spec_t_sensor, "status_spec_t_sensor", "Т сенсора вышло за пределы", 14},
        {&status_spec_t_device, "status_spec_t_device", "Т устройства вышло за пределы", 15},
        {&status_deff_simulation, "status_deff_simulation", "Режим симуляции", 64},
        {&status_deff_nval_mem_err, "status_deff_nval_mem_err", "Ошибка с ПЗУ", 65},
        {&status_deff_val_mem_err, "status_deff_val_mem_err", "Ошибка в ОЗУ", 66},
        {&status_deff_wd_reset, "status_deff_wd_reset", "Сторожевой таймер", 67},
        {&status_deff_voltage_rng, "status_deff_voltage_rng", "Плохое питание", 68},
        {&status_deff_cond_rng, "status_deff_cond_rng", "Плохие внешние условия", 69},
        {&status_deff_elect_fail, "status_deff_elect_fail", "Сбой электроники", 70},
        {&status_deff_conf_lock, "status_deff_conf_lock", "Конфигурация устройства защищена", 71},
    };
}

void DeviceBrekB::buildParameters()
{
    // The base parameters must exist first, since the code below changes several of them through
    // infoCommon and measCommon.
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;

    createFloat(peak_p_lo_abs, "peak_p_lo_abs", "P абсолютный минимум", none, none, ro);
    createFloat(peak_p_hi_abs, "peak_p_hi_abs", "P абсолютный максимум", none, none, ro);
    createFloat(peak_p_lo, "peak_p_lo", "P пользовательский минимум", none, none, ro);
    createFloat(peak_p_hi, "peak_p_hi", "P пользовательский максимум", none, none, ro);
    createFloat(peak_tdev_up, "peak_tdev_up", "Т устройства абсолютный максимум", none, none, ro);
    // The unit text is held as a pointer into the list item, not as a copy, so listUnits must stay
    // in place for as long as the parameter uses it.
    peak_tdev_up->unitText = &findListItem(listUnits, 32)->text;

    createEnum(info_sensor_type, "info_sensor_type", "Тип сенсора", &listSensorType, ro);
    // Command 180 carries 63 characters of it.
    createString(info_materials_assembly, "info_materials_assembly", "Материал", 63, ro);
    createFloat(info_temperature_min, "info_temperature_min", "Минимальная температура", none, none, ro);
    createFloat(info_temperature_max, "info_temperature_max", "Максимальная температура", none, none, ro);

    createEnum(measure_pv_mode, "measure_pv_mode", "Выбор PV", &listDeviceVariable, ro);
    createEnum(measure_sv_mode, "measure_sv_mode", "Выбор SV", &listDeviceVariable, ro);

    // Static storage keeps the captions alive after this method returns, because their addresses
    // are passed on.
    static const QString captions[] = {QStringLiteral("Уровень"),
                                       QStringLiteral("Температура устройства"),
                                       QStringLiteral("Проценты от диапазона"),
                                       QStringLiteral("Ток"),
                                       QStringLiteral("PV"),
                                       QStringLiteral("SV")};
    // Codes and captions run in parallel with variables: record i gets codes[i] and captions[i].
    // The loop runs to the size of variables, so a new record needs an entry in both arrays, or
    // the read goes past their end.
    const quint8 codes[] = {0, 1, 244, 245, 246, 247};
    for (size_t i = 0; i < variables.size(); ++i)
        formatVariableParameters(&variables[i], codes[i], &captions[i], codes[i] >= 245, false);
    // The PV unit is opened for editing because command 44 writes it. The level's own unit, taken
    // next, gets the same list but is not made writable here.
    ParameterEnum *pvUnits = findVariable(246).prUnits;
    pvUnits->setItems(&listUnitsLevel);
    pvUnits->setWritable(true);
    ParameterEnum *levelUnits = findVariable(0).prUnits;
    levelUnits->setItems(&listUnitsLevel);

    // The status pointers are filled here, before buildCommands() asks for the same rows again to
    // lay out command 48.
    StatusBit::createAll(*this, statusBits());

    createEnum(iout_type, "iout_type", "Тип аналогового выхода", &listCurrentOutputType, rw);
    createEnum(loop_alarm_code, "loop_alarm_code", "Уровень сигнала ошибки", &listAlarmLevel, rw);
    // The low alarm current is bounded to 3.7 to 3.8 and the high one to 20.0 to 23.0, on either
    // side of the 4 to 20 mA signal.
    createFloat(info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень сигнала ошибки", 3.7f, 3.8f,
                rw);
    createFloat(info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень сигнала ошибки", 20.0f, 23.0f,
                rw);
    createEnum(display_precision, "display_precision", "Точность", &listPrecision, rw);
    createEnum(display_type, "display_type", "Тип", &listDisplayType, rw);
    createEnum(conf_sealed_contact, "conf_sealed_contact", "Геркон", &listOffOn, rw);
    createEnum(conf_button_zero, "conf_button_zero", "Установка нуля кнопкой", &listOffOn, rw);
    createFloat(conf_pressure_shift, "conf_pressure_shift", "Смещение уровня", none, none, rw);
    createFloat(conf_current_shift, "conf_current_shift", "Смещение тока", none, none, rw);
    createEnum(loop_alarm_hold_type, "loop_alarm_hold_type", "Режим удержания", &listAlarmHoldMode, rw);
    createFloat(loop_alarm_hold_duration, "loop_alarm_hold_duration", "Длительность удержания", none, none, rw);

    // Start values until something else sets them: 1 is the 4...20 mA output in
    // listCurrentOutputType, and 1 is the low level in listAlarmLevel.
    iout_type->setValue(1);
    loop_alarm_code->setValue(1);
    info_out_alarm_value_lo->format = 0;
    info_out_alarm_value_hi->format = 0;
    // The sensor serial number is display only on this device, in step with the removal of its
    // write command 49 in buildCommands().
    info.conf_pv_serial_num->setWritable(false);
    conf_sealed_contact->setValue(0);
    conf_button_zero->setValue(0);

    const QString *milliampere = &findListItem(listUnits, 39)->text;
    for (ParameterFloat *current : {info_out_alarm_value_lo, info_out_alarm_value_hi, conf_current_shift})
        current->unitText = milliampere;
    loop_alarm_hold_duration->unitText = CommonTexts::instance()->text(13);

    // The upper bound 0xFFFF fills the 16 bits that the passwords take in their commands, and
    // 0xFFFFFF below fills the 24 bits of command 124. A wider bound would let in values the field
    // cannot carry.
    createInt(action_password, "action_password", "Пароль", 0, 0xFFFF, rw);
    createInt(action_password_old, "action_password_old", "Текущий пароль", 0, 0xFFFF, rw);
    createInt(action_password_new, "action_password_new", "Новый пароль", 0, 0xFFFF, rw);
    createInt(action_info_serial_number_write, "action_info_serial_number_write", "Идентификатор устройства", 0,
              0xFFFFFF, rw);
    createInt(action_squawk_count, "action_squawk_count", "Количество индикаций", 1, 25, rw)->setValue(5);

    // Range, limits and PV are levels as well, so their units are narrowed to the same two choices
    // as the record's unit.
    for (ParameterEnum *units : {info.info_pv_range_units, info.info_pv_limit_units, measCommon.prUnitsPV})
        units->setItems(&listUnitsLevel);

    // The level's peaks and shift are shown in the level's unit; a unit the list lacks shows as
    // its first.
    const QList<HParameter *> levelValued{peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi, conf_pressure_shift};
    // The rule swaps the caption and leaves the numbers as they are. With the level unit at 45 the
    // five parameters show "м"; with 49 they show "мм".
    addReferenceRule(levelUnits, [this, levelUnits, levelValued] {
        const QString *text = &findListItem(listUnitsLevel, levelUnits->value())->text;
        for (HParameter *parameter : levelValued)
            parameter->unitText = text;
    });
    for (HParameter *parameter : levelValued)
        addEnsureInitList(parameter, levelUnits);
    // This hangs on the user's change, so a PV unit coming from the device does not rescale the
    // range through this rule. The record is looked up when the rule runs.
    addUserChangeRule(pvUnits, [this] { convertRangeUnits(findVariable(246)); });
}

// Carries the range limits over to the unit the user has just chosen for PV. The range unit still
// holds the old code at this point and so tells what the limits are counted in.
void DeviceBrekB::convertRangeUnits(DeviceParameterVariable &record)
{
    DeviceParameterInfoCommon &info = infoCommon;
    ParameterEnum *rangeUnits = info.info_pv_range_units;
    // Without the range as the device holds it there is nothing to carry over.
    if (record.code != 246 || rangeUnits->readState != HParameter::StateRead)
        return;
    const int newCode = record.prUnits->value();
    const int oldCode = rangeUnits->value();
    const int from = levelUnitIndex(oldCode);
    const int to = levelUnitIndex(newCode);
    // Nothing is touched if either code is neither millimetres nor metres, or if the unit is the
    // same. Scaling by a guessed factor would give a wrong range.
    if (from < 0 || to < 0 || from == to)
        return;
    const double factor = levelUnitFactor(from, to);
    // Going from 49 to 45 with a range of 0 to 2000, the factor is 0.001 and the limits become 0
    // and 2. The product is taken in double and narrowed to float at the end.
    for (ParameterFloat *limit : {info.info_pv_range_val_hi, info.info_pv_range_val_lo})
        limit->setValue(float(factor * double(limit->value)));
    // The range unit follows the limits, so the two agree again. A further change back to 49 then
    // starts from 45 and multiplies by 1000, and a repeated call with the same unit returns early.
    rangeUnits->setValue(qint16(newCode));
    // The range unit's rules take it as the device's: what the device holds stays its own, and the
    // new unit stays the user's edit for the next write.
    const qint16 held = record.prUnits->deviceValue();
    // The rules tied to the range unit are called directly so that whatever depends on it follows
    // the new code. The held PV unit was saved before this loop because a rule may overwrite it,
    // and it is put back after the last one.
    for (const HartRule *rule : qAsConst(referenceRules)) {
        if (rule->parameter == rangeUnits && rule->function)
            rule->function();
    }
    record.prUnits->setStoredValue(held);
}

void DeviceBrekB::buildCommands()
{
    formatVariableReadCommand({&findVariable(244), &findVariable(245), &findVariable(246), &findVariable(247),
                               &findVariable(0), &findVariable(1)});
    // The parameters exist by now, so these rows carry real pointers. The first eight cover bits 8
    // to 15 and the rest bits 64 to 71.
    const QVector<StatusBit> own = statusBits();
    QVector<StatusBit> status48 = own.mid(0, 8);
    // Of the shared extended status bits just the one at offset 49 is taken. Adding it between the
    // two halves keeps the rows in ascending order of offset: 8 to 15, 49, 64 to 71.
    for (const StatusBit &bit : statusExpandBits()) {
        if (bit.offset == 49)
            status48.append(bit);
    }
    StatusBit::addTo(addReadCommand(48), status48 + own.mid(8));
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(findVariable(246).prUnits, WireUnsigned, 0, 8)});
    // One byte each for PV and SV, as reply rows alone: the selection is read from the device and
    // both parameters are read-only.
    addReadCommand(50, {F::reply(measure_pv_mode, WireInteger, 0, 8), F::reply(measure_sv_mode, WireInteger, 8, 8)});
    for (DeviceParameterVariable &record : variables) {
        // Level (0) and device temperature (1) get commands of their own. The codes 244 to 247
        // stand for percent, current, PV and SV and are left to the shared read command above.
        if (record.code <= 243)
            formatVariableCommands(record, -1);
    }
    addActionCommand(72, {F::requestConstant(2, 0)});

    // The base commands are added after the device's own. Removing 49 has to wait until then, as
    // an earlier removal would not affect what the base adds; in HART it writes the transducer
    // serial number.
    HartDeviceCommon::buildCommands();
    removeCommand(49);

    // Offsets and widths are in bits: two bytes at 0 and 8, then floats at 16 and 48, 80 bits or
    // 10 bytes in total. Inserting a field means shifting the offsets after it.
    const QVector<F> output{F::both(iout_type, WireUnsigned, 0, 8), F::both(loop_alarm_code, WireUnsigned, 8, 8),
                            F::both(info_out_alarm_value_lo, WireFloat, 16, 32),
                            F::both(info_out_alarm_value_hi, WireFloat, 48, 32)};
    const QVector<F> display{F::both(display_precision, WireUnsigned, 0, 8),
                             F::both(display_type, WireUnsigned, 8, 8)};
    const QVector<F> contacts{F::both(conf_sealed_contact, WireUnsigned, 0, 8),
                              F::both(conf_button_zero, WireUnsigned, 8, 8)};
    const QVector<F> levelShift{F::both(conf_pressure_shift, WireFloat, 0, 32)};
    const QVector<F> currentShift{F::both(conf_current_shift, WireFloat, 0, 32)};
    const QVector<F> hold{F::both(loop_alarm_hold_type, WireUnsigned, 0, 8),
                          F::both(loop_alarm_hold_duration, WireFloat, 8, 32)};
    const F password = F::both(action_password, WireUnsigned, 0, 16).secret();

    // Read and write share one set of rows, so their layouts cannot drift apart. The read takes a
    // copy with the rows turned into reply fields, while the write keeps them in both directions.
    addReadCommand(128, replyOf(output));
    addWriteCommand(129, output);
    addReadCommand(132, replyOf(display));
    addWriteCommand(133, display);
    addReadCommand(134, replyOf(contacts));
    addWriteCommand(135, contacts);
    // The password is a request field here, unlike in 162, 163 and 177, where the password rows
    // stand for both request and reply. Either way it is marked secret.
    addActionCommand(136, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addReadCommand(145, replyOf(levelShift));
    addWriteCommand(146, levelShift);
    addReadCommand(147, replyOf(currentShift));
    addWriteCommand(148, currentShift);
    addActionCommand(162, {F::both(infoCommon.info_write_protect_write, WireUnsigned, 0, 8),
                           F::both(action_password, WireUnsigned, 8, 16).secret()});
    // The old password takes bits 0 to 15 and the new one bits 16 to 31; swapping the rows'
    // offsets would send the new password as proof of the current one.
    addActionCommand(163, {F::both(action_password_old, WireUnsigned, 0, 16).secret(),
                           F::both(action_password_new, WireUnsigned, 16, 16).secret()});
    addReadCommand(174, replyOf(hold))->optional = true;
    addWriteCommand(175, hold)->optional = true;
    QVector<F> peaks;
    int offset = 0;
    // The order of this list is the order on the wire. Each float takes 32 bits, so the offsets
    // run 0, 32, 64, 96 and 128.
    for (ParameterFloat *peak : {peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi, peak_tdev_up}) {
        peaks.append(F::reply(peak, WireFloat, offset, 32));
        offset += 32;
    }
    addReadCommand(176, peaks)->optional = true;
    addActionCommand(177, {password})->optional = true;
    // One byte of type, then 63 * 8 = 504 bits of text, so the temperatures start at 8 + 504 = 512
    // and 544. A change of the text length moves both and must match the length given in
    // buildParameters().
    addReadCommand(180, {F::reply(info_sensor_type, WireUnsigned, 0, 8),
                         F::reply(info_materials_assembly, WireLatin1, 8, 504),
                         F::reply(info_temperature_min, WireFloat, 512, 32),
                         F::reply(info_temperature_max, WireFloat, 544, 32)})
        ->optional = true;
    addActionCommand(123, {F::request(action_password, WireUnsigned, 0, 16).secret()});
    addActionCommand(124, {F::both(action_info_serial_number_write, WireUnsigned, 0, 24)});
}

// Looks up the device's own response codes by command number. The same code has different
// meanings: 9 is "Write Error" for 123 but "Precision Too High" for 133, so the texts cannot be
// shared across commands.
QList<HartResponseCode> DeviceBrekB::deviceResponseCodes(const HartCommand &command) const
{
    // The table is built once, on the first call, and kept for later ones. It depends on no
    // member, so one table serves all objects of the class.
    static const DeviceResponseTable table = [] {
        using E = DeviceResponseTable::Entry;
        const auto error = [](int code, const char *text) { return E(code, HartResponseCode::Error, text); };
        const E selection = error(2, "Invalid Selection");
        const E tooLarge = error(3, "Passed Parameter Too Large");
        const E tooSmall = error(4, "Passed Parameter Too Small");
        const E tooFew = error(5, "Too few data bytes received");
        const E specific = error(6, "Device-Specific Command Error");
        const E protectedMode = error(7, "In Write Protect Mode");
        // These codes go with the two factory copy commands, 123 and 136, where they are joined to
        // the command's own list.
        const QVector<E> delayed{error(33, "Delayed Response Initiated"), error(34, "Delayed Response Running"),
                                 error(36, "Delayed Response Conflict")};
        DeviceResponseTable t;
        t.add({123}, QVector<E>{selection, specific, protectedMode, error(9, "Write Error")} + delayed);
        t.add({124}, {specific, protectedMode});
        t.add({129}, {tooFew, specific, protectedMode, error(9, "Invalid Loop Current Mode"),
                      error(10, "Invalid Alarm Selection"), error(11, "In Multi-drop Mode (Loop Current Not Active)"),
                      error(12, "Low Level Alarm Current Too Low"), error(13, "Low Level Alarm Current Too High"),
                      error(15, "High Level Alarm Current Too Low"), error(28, "High Level Alarm Current Too High"),
                      error(29, "Low and High Level Alarm Currents Out of Range")});
        t.add({133}, {tooFew, specific, protectedMode, error(9, "Precision Too High"),
                      error(10, "Invalid Display Mode"), error(11, "Invalid Display Mode and Precision")});
        t.add({135}, {tooFew, specific, protectedMode, error(9, "Invalid Sealed Contact Function State"),
                      error(10, "Invalid Fast Zero Set Using Button State"),
                      error(11, "Invalid Sealed Contact Function and Fast Zero Set State")});
        t.add({136}, QVector<E>{selection, specific, protectedMode, error(9, "Restore Failed")} + delayed);
        t.add({146, 148}, {tooLarge, tooSmall, tooFew, specific, protectedMode});
        // No "In Write Protect Mode" entry here, since this is the command that sets the
        // protection itself.
        t.add({162}, {selection, tooFew, specific, error(9, "Invalid Password")});
        t.add({163}, {tooFew, specific, protectedMode, error(9, "Invalid Current Password")});
        // Code 8 is the one warning in the table; the other entries are errors.
        t.add({175}, {selection, tooLarge, tooSmall, tooFew, specific, protectedMode,
                      E(8, HartResponseCode::Warning, "Set to Nearest Possible Value")});
        t.add({177}, {tooFew, specific, protectedMode, error(9, "Invalid Password")});
        return t;
    }();
    return table.codes(quint16(command.number));
}

void DeviceBrekB::buildActions()
{
    HartDeviceCommon::buildActions();
    actionZero = addProcedure("Установка нуля", [this](HartAction &a) { return runZeroSet(a); });
    // The procedures get the parameter pointers when they run, through the captured device, not
    // when they are registered. The last number is the command to send, and it must be one added
    // in buildCommands().
    actionPeakReset = addProcedure("Сбросить пользовательские пиковые значения",
                                   [this](HartAction &a) { return runCodeCommand(a, 7, action_password, 177); });
    actionRestoreFactory = addProcedure("Восстановить заводскую конфигурацию", [this](HartAction &a) {
        return runFactoryRestore(a, action_password, true);
    });
    actionSerialNumber = addProcedure("Запись серийного номера", [this](HartAction &a) {
        return runIdentifierWrite(a, action_info_serial_number_write);
    });
    // These two members point at the action and parameter just set up, so they have to be assigned
    // after addProcedure() has returned the action.
    serialNumberAction = actionSerialNumber;
    serialNumberParameter = action_info_serial_number_write;
    actionSaveFactory = addProcedure("Сохранить заводскую конфигурацию",
                                     [this](HartAction &a) { return runFactorySave(a, action_password); });
    // The count is handed to the procedure and is not a field of command 72, whose request holds a
    // constant alone.
    actionVisualSearch = addProcedure("Визуальный поиск",
                                      [this](HartAction &a) { return runVisualSearch(a, action_squawk_count, 72); });
    // The trim works on the level record, code 0. Its unit list is set afterwards so that the trim
    // offers millimetres and metres like the rest of the level values.
    formatVariableTrimAction(actionLevelTrim, &levelTrim, &findVariable(0), -1, true);
    levelTrim.setUnitsList(&listUnitsLevel);
    actionWriteProtection = addProcedure("Установка защиты от записи",
                                         [this](HartAction &a) { return runWriteProtection(a, action_password); });
    actionPasswordChange = addProcedure("Смена пароля", [this](HartAction &a) {
        return runPasswordChange(a, action_password_old, action_password_new);
    });
}

void DeviceBrekB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    const DeviceParameterVariable &pv = findVariable(246);
    const DeviceParameterVariable &sv = findVariable(247);
    using E = MenuEntry;

    // Menu entries take the pointers as they stand now, so a parameter or action created after
    // this method would not show up. The same item may appear in several places: the range limits
    // stand here and again in the submenu.
    addMenu("Конфигурация",
            {E::group("Общие параметры"), info.info_write_protect, measure_pv_mode, info.info_pv_damping, pv.prUnits,
             info.info_pv_range_val_hi, info.info_pv_range_val_lo, E::group("Сенсор"), info.conf_pv_serial_num,
             conf_pressure_shift, conf_sealed_contact, conf_button_zero, info.info_pv_limit_utl,
             info.info_pv_limit_ltl, info.info_pv_min_spawn, info_sensor_type, info_materials_assembly,
             info_temperature_min, info_temperature_max,
             E::submenu("Токовый выход",
                        {E::group("Токовый выход"), info.info_pv_range_val_hi, info.info_pv_range_val_lo,
                         info.info_pv_range_units, iout_type, loop_alarm_code, info_out_alarm_value_lo,
                         info_out_alarm_value_hi, loop_alarm_hold_type, loop_alarm_hold_duration, conf_current_shift,
                         commonActions[ActionTrimCurrent], actionRestoreFactory, E::group("Фиксированный ток"),
                         commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue})});

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], actionRestoreFactory, actionLevelTrim, actionVisualSearch,
             actionWriteProtection, actionPasswordChange,
             E::extended({E::group("Калибровка"), commonActions[ActionLoadFactoryConfig], actionSaveFactory,
                          actionSerialNumber})});

    addMenu("Информация",
            {E::group("Устройство"), info.info_device_type, info.info_manufacture_id, info.info_device_type_text,
             info.info_manufacture_id_text, info.info_device_max_var, info.info_prb_request, info.info_prb_response,
             info.device_address, info.conf_out_current_mode, E::group("Сенсор"), info.info_pv_serial_num,
             info.info_pv_class, info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn,
             info.info_pv_limit_units, E::group("Версия"), info.info_serial_number, info.info_device_version,
             info.info_soft_version, info.info_hard_version, info.info_hart_version, E::group("Идентификация"),
             info.info_tag, info.info_long_tag, info.info_asm_number, info.info_date, info.info_descriptor,
             info.info_message, E::group("Токовый выход"), info.info_out_profile, info.info_phys_signal,
             info.info_out_current_mode, info.info_pv_transf_func, info.info_pv_alarm_code, E::group("Дисплей"),
             display_precision, display_type});

    // This menu is put together in steps because the field device status flags come from a base
    // collection, while the rest is a fixed list.
    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *flag : fieldDeviceStatus)
        statuses.append(flag);
    statuses.append({E::group("Стандартные статусы"), status_deff_simulation, status_deff_nval_mem_err,
                     status_deff_val_mem_err, status_deff_wd_reset, status_deff_voltage_rng, status_deff_cond_rng,
                     status_deff_elect_fail, status_deff_conf_lock, E::group("Специфичные статусы"),
                     status_i_output_not_stable, status_snr_adc_failure, status_snr_break, status_snr_not_ready,
                     status_spec_p_range, status_spec_p_limit, status_spec_t_device, E::group("Расширенный статус"),
                     statusExpand.status_expand_var_alert, E::group("Статистика"), info.info_config_change,
                     commonActions[ActionResetConfigChanged]});
    addMenu("Статусы", statuses);

    addMenu("Пиковые значения", {E::group("Пиковые значения"), peak_p_lo_abs, peak_p_hi_abs, peak_p_lo, peak_p_hi,
                                 peak_tdev_up, actionPeakReset});

    const DeviceParameterVariable &loop = findVariable(245);
    const DeviceParameterVariable &percent = findVariable(244);
    QVector<MenuEntry> more;
    for (const DeviceParameterVariable &record : variables) {
        // The records for percent, current, PV and SV are skipped, as their values stand in the
        // "Основные" submenu below. Level and device temperature remain, each under a group named
        // after its value.
        if (record.code >= 244 && record.code <= 249)
            continue;
        more.append({E::group(*record.prValue->name()), record.prValue, record.prUnits, record.prPdq, record.prLs,
                     record.prClass, record.prDamping, record.prLtl, record.prUtl, record.prMinSpan, record.prFamily,
                     record.prPeriod});
    }
    addMenu("Переменные",
            {E::group("Значения"), measCommon.prValueVI, measCommon.prValuePV, measCommon.prValueSV, actionZero,
             pv.prPresicion, sv.prPresicion,
             E::submenu("Основные",
                        {E::group("PV"), measure_pv_mode, info.info_pv_damping, pv.prValue, pv.prUnits, pv.prPdq,
                         pv.prLs, E::group("Токовый выход"), loop.prValue, percent.prValue,
                         info.info_pv_range_val_hi, info.info_pv_range_val_lo, info.info_pv_range_units,
                         info.info_pv_transf_func, E::group("SV"), measure_sv_mode, sv.prValue, sv.prUnits,
                         sv.prPdq, sv.prLs}),
             E::submenu("Дополнительные", more)});
}
