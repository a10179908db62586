/*
 * Describes a transmitter of pressure, flow and level to the HART classes: its code lists,
 * parameters, command layouts, procedures, menus and response texts. The build overrides feed one
 * another: parameters point to the lists, and commands, procedures and menus take the parameters'
 * pointers, so the parameters have to be created before the rest is built. The PV mode is the
 * central state: it decides which unit list the PV, its range and its limits offer, and the unit
 * chosen then decides the texts shown. User change rules keep a pending range edit and the PV's
 * unit in step before they are written.
 */
#include "deviceostrac.h"

#include "commontexts.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartactioninput.h"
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
#include "pressureunits.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr quint16 rw = HParameter::AccessReadWrite;
constexpr quint16 ro = HParameter::AccessReadOnly;
// Given as both the lower and the upper limit of a float for which the code sets no range. The
// relay delay, limited to 0 to 99.9, is created with real limits instead.
constexpr float none = HartDeviceCommon::unbounded;

// The parameters show the text of the list's item with the code, the first item's when none has it.
void showUnit(const QList<HParameter *> &parameters, const QList<ListItem> &list, int code)
{
    // The parameters share this text by pointer, with no copy of their own, so what it points to
    // has to outlive them. The callers pass lists that are members of the device, not temporaries.
    const QString *text = OstraPressureCommon::itemText(list, code);
    for (HParameter *parameter : parameters)
        parameter->unitText = text;
}

} // namespace

DeviceOstraC::DeviceOstraC()
{
    modelName = QStringLiteral("ОСТРА-В");
    makerName = QStringLiteral("КАВТОН");
}

// Returns a reference into the variables array, which lets callers keep the address of a record or
// of its parameters. The codes are handed out in the format loop of buildParameters, so a lookup
// makes sense after that loop.
DeviceParameterVariable &DeviceOstraC::variableByCode(int code)
{
    return *HartDeviceCommon::variableByCode(variables, code);
}

// Fills the lists before any parameter takes the address of one. The base and shared lists come
// first, then the ones of this device. The number beside a text is the code that goes over the
// wire, so a text may be reworded freely but a number may not.
void DeviceOstraC::buildListItems()
{
    HartDeviceCommon::buildListItems();
    shared.fillLists();
    // These numbers double as device variable codes: 0, 1 and 2 are also the codes of the
    // pressure, flow and level records. registerUnitRules relies on this when it uses the PV mode
    // directly as a variable code. Renumbering the list would break that lookup.
    pvQuantityList = {{"Давление", 0}, {"Поток", 1}, {"Уровень", 2}};
    variableQuantityList = {{"Давление", 0},
                            {"Поток", 1},
                            {"Уровень", 2},
                            {"Температура сенсора", 3},
                            {"Температура устройства", 4}};
    pressureUnitList = ::pressureUnitList();
    pressureUnitIndexList = ::pressureUnitIndexList();
    // Code 57 stands in both the flow and the level list, so % can serve as the first unit text of
    // the profile values before the device has reported a unit.
    flowUnitList = {{"%", 57}, {"-", 240}};
    levelUnitList = {{"м", 45}, {"мм", 49}, {"%", 57}, {"-", 240}};
    outputUnitList = {{"мА", 39}, {"В", 58}};
    // The codes have gaps, so an item's position is not its code: 0,8...3,2 В is the third item
    // but has code 7. Look items up by code, not by index.
    outputTypeList = {{"4...20 мА", 1},   {"20...4 мА", 3},    {"0,8...3,2 В", 7}, {"1...5 В", 8},
                      {"0,5...4,5 В", 9}, {"3,2...0,8 В", 10}, {"5...1 В", 11},    {"4,5...0,5 В", 12}};
    displayLanguageList = {{"Русский", 0}, {"Английский", 1}};
    displayValueList = {
        {"Давление", 0}, {"Поток", 1}, {"Уровень", 2}, {"Проценты от диапазона", 3}, {"Аналоговый выход", 4}};
    enableList = {{"Запрещена", 0}, {"Разрешена", 1}};
    relaySetpointModeList = {{"Не влияет", 0}, {"На повышение вкл.", 1}, {"На повышение выкл.", 2}};
    relayAlarmModeList = {{"Не влияет", 0}, {"Вкл. при ошибке", 1}, {"Выкл. при ошибке", 2}};
    relayTypeList = {{"Поляризованное реле", 0}, {"Оптоэлектронное реле", 1}, {"Нет", 2}};
    connectionSchemeList = {{"4х проводная", 0}, {"3х проводная", 1}, {"2х проводная", 2}};
    // The code is the exponent of the gain: code 3 shows 2^3 = 8 and code 5 shows 2^5 = 32.
    adcGainList = {{"1", 0}, {"2", 1}, {"4", 2}, {"8", 3}, {"16", 4}, {"32", 5}};
}

// One table serves two steps. buildParameters has the parameters created through the member
// addresses, and buildCommands then puts the same bits into the reply of command 48. A row holds
// the address of the member pointer, not its value, so the table can be made while the pointers
// are still null. The last number is the bit's offset in the reply: 8 to 12 fall in byte 1, 16 to
// 20 in byte 2 and 64 to 71 in byte 8, counted from 0.
QVector<StatusBit> DeviceOstraC::statusBits()
{
    return {
        {&status_i_output_not_stable, "status_i_output_not_stable", "Токовый выход нестабилен", 8},
        {&status_snr_adc_failure, "status_snr_adc_failure", "Ошибка АЦП", 9},
        {&status_snr_break, "status_snr_break", "Обрыв сенсора", 10},
        {&status_snr_not_ready, "status_snr_not_ready", "Данные не готовы", 11},
        {&status_snr_wrong_output, "status_snr_wrong_output", "Некорректный режим аналогового выхода", 12},
        {&status_spec_pv_range, "status_spec_pv_range", "PV вне диапазона", 16},
        {&status_spec_p_range, "status_spec_p_range", "Давление вне диапазона", 17},
        {&status_spec_p_limit, "status_spec_p_limit", "Давление вышло за пределы", 18},
        {&status_spec_t_sensor, "status_spec_t_sensor", "Т сенсора вышло за пределы", 19},
        {&status_spec_t_device, "status_spec_t_device", "Т устройства вышло за пределы", 20},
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

// Creates the parameters first and registers the rules last, because the rules and read
// dependencies take the parameters' pointers by value. A parameter created after the rule that
// names it would be captured as the pointer it held before.
void DeviceOstraC::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DeviceParameterInfoCommon &info = infoCommon;
    OstraPressureCommon &s = shared;

    s.createPeaks(*this, true);
    s.createSensorInfo(*this);
    createEnum(s.measure_pv_mode, "measure_pv_mode", "Выбор PV", &pvQuantityList, rw);
    createEnum(s.measure_sv_mode, "measure_sv_mode", "Выбор SV", &variableQuantityList, rw);
    createEnum(s.measure_tv_mode, "measure_tv_mode", "Выбор TV", &variableQuantityList, rw);
    createEnum(measure_qv_mode, "measure_qv_mode", "Выбор QV", &variableQuantityList, rw);

    // Static because the captions are passed on by address: an array on the stack would vanish
    // when this method returns. The entries run parallel to the codes below.
    static const QString captions[] = {QStringLiteral("Давление"),
                                       QStringLiteral("Поток"),
                                       QStringLiteral("Уровень"),
                                       QStringLiteral("Температура сенсора"),
                                       QStringLiteral("Температура устройства"),
                                       QStringLiteral("Проценты от диапазона"),
                                       QStringLiteral("Ток"),
                                       QStringLiteral("PV"),
                                       QStringLiteral("SV"),
                                       QStringLiteral("TV"),
                                       QStringLiteral("QV")};
    // Captions, codes and the variables array match by index: entry 6 is code 245 with the caption
    // Ток. A new variable needs an entry at the same place in both arrays and one more record. The
    // comparison passes true for 245 to 249 and false for 244 and the device variables.
    const quint8 codes[] = {0, 1, 2, 3, 4, 244, 245, 246, 247, 248, 249};
    for (size_t i = 0; i < variables.size(); ++i)
        formatVariableParameters(&variables[i], codes[i], &captions[i], codes[i] >= 245, false);

    // The PV's unit is the one command 44 writes, hence writable. It starts with the pressure
    // units, and the rule on the PV mode below swaps the list when the PV is a flow or a level.
    ParameterEnum *pvUnit = variableByCode(246).prUnits;
    pvUnit->setItems(&pressureUnitList);
    pvUnit->setWritable(true);
    variableByCode(0).prUnits->setItems(&pressureUnitList);
    variableByCode(1).prUnits->setItems(&flowUnitList);
    variableByCode(2).prUnits->setItems(&levelUnitList);
    // These three follow the PV's unit list. They begin with pressure as the PV does, so the four
    // agree until the mode rule gives them another list together.
    for (ParameterEnum *units : {measCommon.prUnitsPV, info.info_pv_limit_units, info.info_pv_range_units})
        units->setItems(&pressureUnitList);

    StatusBit::createAll(*this, statusBits());

    s.createOutput(*this);
    // The list can be set once createOutput has made the parameter. Code 1 selects 4...20 мА as
    // the starting value.
    s.iout_type->setItems(&outputTypeList);
    s.iout_type->setValue(1);
    s.info_out_alarm_value_lo->format = 0;
    s.info_out_alarm_value_hi->format = 0;
    createEnum(conf_connection_scheme, "conf_connection_scheme", "Схема подключения", &connectionSchemeList,
               ro);
    s.createAlarmHold(*this);
    createEnum(iout_units, "iout_units", "Единицы аналогового выхода", &outputUnitList, ro);
    createEnum(display_lang, "display_lang", "Язык", &displayLanguageList, rw);
    s.createDisplay(*this, &displayValueList);
    // Goes together with the removal of command 49 in buildCommands: the parameter can't be
    // edited, and no command is left to write it.
    info.conf_pv_serial_num->setWritable(false);
    s.createShift(*this);
    createEnum(s.conf_sealed_contact, "conf_sealed_contact", "Установка нуля герконом/кнопкой", &enableList,
               rw)
        ->setValue(0);

    createFloat(cmp_pressure_hi, "cmp_pressure_hi", "Верхнее значение давления", none, none, rw);
    createFloat(cmp_pressure_lo, "cmp_pressure_lo", "Нижнее значение давления", none, none, rw);
    createFloat(cmp_float_hi, "cmp_float_hi", "Верхнее значение расхода", none, none, rw);
    // The device's own captions: "lo" is the upper value and "hi" the lower one.
    createFloat(cmp_level_lo, "cmp_level_lo", "Верхнее значение уровня", none, none, rw);
    createFloat(cmp_level_hi, "cmp_level_hi", "Нижнее значение уровня", none, none, rw);
    createFloat(cmp_float_cutoff, "cmp_float_cutoff", "Отсечка расхода", none, none, rw);
    createFloat(cmp_float_hysteresis, "cmp_float_hysteresis", "Гистерезис расхода", none, none, rw);
    // A starting text only: code 57 shows % on the flow and level values. The rules from
    // registerUnitRules replace it with the text of the unit the flow or level variable really
    // has.
    showUnit({cmp_float_hi, cmp_float_cutoff, cmp_float_hysteresis}, flowUnitList, 57);
    showUnit({cmp_level_lo, cmp_level_hi}, levelUnitList, 57);
    s.createPolarity(*this);

    // The index becomes the relay's channel, counted from 0, which later serves as its key prefix,
    // its selector byte in commands 164 to 167 and its byte in the status reply of 172.
    for (quint8 channel = 0; channel < relays.size(); ++channel)
        formatRelayParameters(relays[channel], channel);

    blocks.createParameters(*this, {&pressureUnitIndexList, &enableList, &adcGainList},
                            OstraMemoryBlocks::IndexNames);
    s.createInputs(*this);

    // The alarm levels have no unit of their own; they take the analog output's. Code 39 puts мА
    // behind both and code 58 puts В.
    addReferenceRule(iout_units, [this] {
        showUnit({shared.info_out_alarm_value_lo, shared.info_out_alarm_value_hi}, outputUnitList,
                 iout_units->value());
    });
    // Makes sure the output's unit is read along with an alarm level while it is still unread;
    // otherwise the level would appear with a unit text nobody has confirmed.
    addEnsureInitList(s.info_out_alarm_value_lo, iout_units);
    addEnsureInitList(s.info_out_alarm_value_hi, iout_units);

    // The PV's quantity decides which units the PV, its range and its limits offer.
    addReferenceRule(s.measure_pv_mode, [this] {
        // The PV's list is set first and the other three then copy it from the PV, so all four
        // offer the same units. With mode 2 they all get the level units. A mode without a list
        // leaves the PV's list alone, and the others still take that one.
        DeviceParameterVariable &pv = variableByCode(246);
        setVariableUnitList(pv, shared.measure_pv_mode->value());
        for (ParameterEnum *units :
             {infoCommon.info_pv_range_units, infoCommon.info_pv_limit_units, measCommon.prUnitsPV})
            units->setItems(pv.prUnits->items());
    });
    // The unit parameters need the mode first: a unit code read while the wrong list is in place
    // could find no item. Code 45, for example, is м in the level list and is absent from the flow
    // list.
    for (HParameter *units : std::initializer_list<HParameter *>{
             info.info_pv_range_units, info.info_pv_limit_units, measCommon.prUnitsPV, pvUnit})
        addEnsureInitList(units, s.measure_pv_mode);
    // A new PV assignment (51) moves the PV's unit and range: it goes out before a write that carries
    // them, and they are read back in between.
    for (HParameter *moved : std::initializer_list<HParameter *>{pvUnit, info.info_pv_range_units,
                                                                 info.info_pv_range_val_lo, info.info_pv_range_val_hi})
        addEnsureReadOnWrite(s.measure_pv_mode, moved);
    // SV, TV and QV each need just their own unit list changed, so one loop covers them. The PV is
    // left out because its rule above also moves the range and limit units.
    const std::pair<ParameterEnum *, int> modes[] = {
        {s.measure_sv_mode, 247}, {s.measure_tv_mode, 248}, {measure_qv_mode, 249}};
    for (const auto &mode : modes) {
        ParameterEnum *choice = mode.first;
        const int code = mode.second;
        // Captures the mode parameter and the code by value: both are locals of the loop and are
        // gone when the rule runs.
        addReferenceRule(
            choice, [this, choice, code] { setVariableUnitList(variableByCode(code), choice->value()); });
    }

    // Called at this point because it takes the pointers of the peaks, the pressure shift and the
    // profile values, all created above.
    registerUnitRules();

    // The device keeps its range in the PV's unit: a range edit goes out in the unit chosen for the
    // PV, also one left from a pressure unit chosen before the PV's quantity changed.
    const auto rangePending = [this] {
        // True when either bound or the range unit holds an edit. The lambda is copied into the
        // rule below, which tests it again after a possible revert, so it has to look at the
        // parameters anew at every call.
        const DeviceParameterInfoCommon &range = infoCommon;
        return range.info_pv_range_units->isChanged() || range.info_pv_range_val_hi->isChanged() ||
               range.info_pv_range_val_lo->isChanged();
    };
    // Runs when the user picks another PV unit. With pressure as the PV the range is converted.
    // With flow or level a pending range that nobody typed is dropped, while a typed one is kept.
    // Whatever is still pending then has to end up in the unit just chosen, which the last step
    // sees to.
    addUserChangeRule(pvUnit, [this, pvUnit, rangePending] {
        DeviceParameterInfoCommon &range = infoCommon;
        // With neither bound pending, no typed number is left to protect, so the flag is cleared
        // here. If it stayed set from an earlier edit, a range converted later would pass for a
        // typed one and would not be reverted below.
        if (!range.info_pv_range_val_hi->isChanged() && !range.info_pv_range_val_lo->isChanged())
            m_boundTyped = false;
        // Only a pressure converts the range; a flow or level range keeps its numbers.
        if (shared.measure_pv_mode->value() == 0) {
            applyPressureUnitChange(*this, pvUnit);
        } else if (rangePending() && !m_boundTyped) {
            // Nobody typed the range pending: it is a pressure range converted for a pressure unit
            // chosen before the PV left the pressure, no number of the range the device holds now.
            // It goes, with the range unit it came with; the device moves its range with the unit.
            for (HParameter *edit : std::initializer_list<HParameter *>{
                     range.info_pv_range_val_hi, range.info_pv_range_val_lo, range.info_pv_range_units})
                edit->revert();
            runRangeUnitRules(*this, pvUnit);
        }
        // After the revert above nothing is pending and this step is skipped. It matters for typed
        // bounds: with a level PV, an upper bound typed in м (45) and the PV's unit then changed
        // to мм (49), the units differ and the range is put in 49.
        if (rangePending() && infoCommon.info_pv_range_units->value() != pvUnit->value())
            putRangeInUnit(*this, pvUnit);
    });
    // Covers the opposite order of edits, the unit first and a bound afterwards. The flag records
    // that the number comes from the user, so a later unit change keeps it. If the PV's new unit
    // is still pending and the range has another one, the range moves to the new unit at once.
    for (HParameter *bound : std::initializer_list<HParameter *>{info.info_pv_range_val_hi, info.info_pv_range_val_lo}) {
        addUserChangeRule(bound, [this, pvUnit] {
            m_boundTyped = true;
            if (pvUnit->isChanged() && infoCommon.info_pv_range_units->value() != pvUnit->value())
                putRangeInUnit(*this, pvUnit);
        });
    }
}

// Ties unit texts to the unit parameters that decide them. The user peaks follow the PV's unit,
// and the other peaks, the pressure shift and the profile values follow the unit of the pressure,
// flow or level variable. Needs those parameters and the variable records to exist.
void DeviceOstraC::registerUnitRules()
{
    OstraPressureCommon &s = shared;
    // The user peaks of the PV are in the PV's own unit, read with them while it is unread.
    for (HParameter *peak : std::initializer_list<HParameter *>{s.peak_pv_lo_user, s.peak_pv_hi_user})
        addEnsureInitList(peak, variableByCode(246).prUnits);
    addReferenceRule(variableByCode(246).prUnits, [this] {
        ParameterEnum *pvUnit = variableByCode(246).prUnits;
        // Takes the list the unit parameter has at the moment, not a fixed one, because the PV
        // mode may have swapped it. Level unit 49, for example, is found in the level list and has
        // no item in the flow list.
        showUnit({shared.peak_pv_lo_user, shared.peak_pv_hi_user}, *pvUnit->items(), pvUnit->value());
        // The variable the PV shows gets its unit texts again.
        if (!shared.measure_pv_mode->hasValidValue())
            return;
        // The mode's value is used as a variable code, which works because both number pressure,
        // flow and level 0, 1 and 2. The check above keeps a mode that has no valid value from
        // being used as a code.
        const ParameterEnum *shown = variableByCode(shared.measure_pv_mode->value()).prUnits;
        // Runs the rules of that variable's unit directly, though its value has not changed. With
        // mode 2, the rule on the level unit renews the texts of cmp_level_lo and cmp_level_hi.
        // qAsConst keeps the loop from detaching the shared Qt container.
        for (const HartRule *rule : qAsConst(referenceRules)) {
            if (rule->parameter == shown && rule->function)
                rule->function();
        }
    });

    // One row per measured quantity: the code of its variable, the list its unit code is looked up
    // in, and the parameters that show the unit.
    struct Quantity
    {
        int code;
        const QList<ListItem> *units;
        QList<HParameter *> shown;
    };
    const Quantity quantities[] = {
        {0,
         &pressureUnitList,
         {cmp_pressure_hi, cmp_pressure_lo, s.peak_p_lo_abs, s.peak_p_hi_abs, s.peak_p_lo, s.peak_p_hi,
          s.conf_pressure_shift}},
        {1, &flowUnitList, {cmp_float_hi, cmp_float_cutoff, cmp_float_hysteresis}},
        {2, &levelUnitList, {cmp_level_lo, cmp_level_hi}},
    };
    for (const Quantity &quantity : quantities) {
        // Local copies for the lambda: the table and the row are gone when the rule runs. The list
        // is held by pointer, which stays good because it points to a member of the device.
        ParameterEnum *unit = variableByCode(quantity.code).prUnits;
        const QList<ListItem> *units = quantity.units;
        const QList<HParameter *> shown = quantity.shown;
        addReferenceRule(unit, [unit, units, shown] { showUnit(shown, *units, unit->value()); });
        // Has the variable's unit read along with a value that shows it, so the text next to the
        // number is the device's own unit.
        for (HParameter *parameter : shown)
            addEnsureInitList(parameter, unit);
    }
}

// Maps a mode value to its unit list: pressure, flow and level have one each, and both
// temperatures share listUnits. Any other value gives null, which callers have to expect. The
// pointer is not const because setItems takes it, and for that reason valueItems needs its cast.
QList<ListItem> *DeviceOstraC::quantityUnitList(int quantity)
{
    switch (quantity) {
    case 0:
        return &pressureUnitList;
    case 1:
        return &flowUnitList;
    case 2:
        return &levelUnitList;
    case 3:
    case 4:
        return &listUnits;
    default:
        return nullptr;
    }
}

// A quantity without a list changes nothing: the variable keeps the units it had, since an empty
// list would leave its current code without a text.
void DeviceOstraC::setVariableUnitList(DeviceParameterVariable &variable, int quantity)
{
    if (QList<ListItem> *units = quantityUnitList(quantity))
        variable.prUnits->setItems(units);
}

// Tells which list a unit's value belongs to under the mode values that valueOf supplies, which
// need not be the ones the parameters hold. If valueOf gives 2 for the SV mode, the SV's unit is
// looked up in the level list even while the SV still offers another one. Parameters that are no
// unit of PV, SV, TV or QV go to the base.
const QList<ListItem> *DeviceOstraC::valueItems(const HParameter *parameter, const ValueOf &valueOf) const
{
    // The lists are the ones the rules give; looking them up changes nothing.
    auto *self = const_cast<DeviceOstraC *>(this);
    const std::pair<const ParameterEnum *, int> modes[] = {
        {shared.measure_pv_mode, 246}, {shared.measure_sv_mode, 247}, {shared.measure_tv_mode, 248},
        {measure_qv_mode, 249}};
    for (const auto &mode : modes) {
        // The range, limit and measured PV units are tied to the PV mode just as in the reference
        // rule, so the two places have to name the same three parameters.
        const bool followsPv = mode.second == 246 && (parameter == infoCommon.info_pv_range_units ||
                                                      parameter == infoCommon.info_pv_limit_units ||
                                                      parameter == measCommon.prUnitsPV);
        // The null test skips a mode that has not been created, as valueOf would otherwise be
        // asked about a null parameter.
        if (!mode.first || (!followsPv && parameter != self->variableByCode(mode.second).prUnits))
            continue;
        const double quantity = valueOf(mode.first);
        // Converting NaN or an infinity to int is undefined in C++, so an unknown mode has to
        // yield null before the cast. A finite value outside 0 to 4 yields null as well, from the
        // default case of quantityUnitList.
        return std::isfinite(quantity) ? self->quantityUnitList(int(quantity)) : nullptr;
    }
    return HartDeviceCommon::valueItems(parameter, valueOf);
}

// Creates the parameters of one relay under keys of their own. Setpoint, hysteresis, delay, alarm
// reaction and power-up state are writable; the relay type and the four status flags are reported
// by the device and stay read-only.
void DeviceOstraC::formatRelayParameters(DeviceOstraCRelay &relay, quint8 channel)
{
    relay.channel = channel;
    // Every relay creates the same key names, so the channel number in the prefix keeps them
    // apart. The caller's prefix is saved here and put back at the end; otherwise parameters
    // created later with prefixedKey would carry the last relay's number.
    const QByteArray callerPrefix = std::exchange(keyPrefix, QByteArray::number(channel));
    QList<ListItem> *offOn = CommonTexts::instance()->list(4);
    createEnum(relay.setpointFunc, prefixedKey("relay.setpoint_func"), "Тип уставки", &relaySetpointModeList,
               rw);
    createFloat(relay.setPointValue, prefixedKey("relay.set_point_value"), "Уставка", none, none, rw);
    createFloat(relay.hysteresisValue, prefixedKey("relay.hysteresis_value"), "Гистерезис уставки", none,
                none, rw);
    createFloat(relay.delayRelay, prefixedKey("relay.delay_relay"), "Задержка срабатывания", 0.0f, 99.9f, rw)
        ->unitText = CommonTexts::instance()->text(13);
    createEnum(relay.alarmFunc, prefixedKey("relay.alarm_func"), "Реакция на ошибку", &relayAlarmModeList,
               rw);
    createEnum(relay.powerupState, prefixedKey("relay.powerup_state"), "Состояние при вкл.", offOn, rw);
    // Read-only to match the commands: 164 returns the type, but none of the writes 165 to 167
    // carries it.
    createEnum(relay.relayType, prefixedKey("relay.relay_type"), "Тип реле", &relayTypeList, ro);
    createEnum(relay.statusSetpoint, prefixedKey("relay.status_setpoint"), "Уставка активна", offOn, ro);
    createEnum(relay.statusError, prefixedKey("relay.status_error"), "Ошибка активна", offOn, ro);
    createEnum(relay.statusActive, prefixedKey("relay.status_active"), "Состояние реле", offOn, ro);
    createEnum(relay.statusDelay, prefixedKey("relay.status_delay"), "Задержка срабатывания", offOn, ro);
    keyPrefix = callerPrefix;
}

// All relays use the same four command numbers and differ by the first byte, the channel. It is a
// constant in the request and in the reply, so an answer belongs to the relay whose channel it
// repeats. One read returns all the settings, while the writes split them into three pairs.
void DeviceOstraC::formatRelayCommands(DeviceOstraCRelay &relay)
{
    using F = CommandField;
    const quint8 channel = relay.channel;
    // Positions and lengths are in bits. The reply takes 17 bytes: the channel in byte 0, the
    // setpoint type in 1, the setpoint in 2 to 5, the hysteresis in 6 to 9, the delay in 10 to 13,
    // then the alarm reaction, power-up state and type in 14, 15 and 16.
    addReadCommand(
        164,
        {F::requestConstant(channel, 0), F::replyConstant(channel, 0),
         F::reply(relay.setpointFunc, WireUnsigned, 8, 8), F::reply(relay.setPointValue, WireFloat, 16, 32),
         F::reply(relay.hysteresisValue, WireFloat, 48, 32), F::reply(relay.delayRelay, WireFloat, 80, 32),
         F::reply(relay.alarmFunc, WireUnsigned, 112, 8), F::reply(relay.powerupState, WireUnsigned, 120, 8),
         F::reply(relay.relayType, WireUnsigned, 128, 8)});
    addWriteCommand(165, {F::requestConstant(channel, 0), F::replyConstant(channel, 0),
                          F::both(relay.setpointFunc, WireUnsigned, 8, 8),
                          F::both(relay.setPointValue, WireFloat, 16, 32)});
    // The layout differs from the read: the hysteresis starts at bit 8 here and at bit 48 in 164,
    // so offsets can't be copied from one to the other.
    addWriteCommand(166, {F::requestConstant(channel, 0), F::replyConstant(channel, 0),
                          F::both(relay.hysteresisValue, WireFloat, 8, 32),
                          F::both(relay.delayRelay, WireFloat, 40, 32)});
    addWriteCommand(167, {F::requestConstant(channel, 0), F::replyConstant(channel, 0),
                          F::both(relay.alarmFunc, WireUnsigned, 8, 8),
                          F::both(relay.powerupState, WireUnsigned, 16, 8)});
}

// Lays the parameters out on the wire. Where a read and a write share a layout, the fields are
// listed once, used as they are for the write and turned into reply fields by replyOf for the
// read, which keeps the two from drifting apart.
void DeviceOstraC::buildCommands()
{
    using F = CommandField;
    OstraPressureCommon &s = shared;
    formatVariableReadCommand({&variableByCode(244), &variableByCode(245), &variableByCode(246),
                               &variableByCode(247), &variableByCode(248), &variableByCode(249)});
    formatVariableReadCommand(
        {&variableByCode(0), &variableByCode(1), &variableByCode(2), &variableByCode(3), &variableByCode(4)});

    // The device's own flags and the extended status bit share this reply. Bit 49 is 6 * 8 + 1, so
    // it lies in byte 6, clear of the flags from statusBits in bytes 1, 2 and 8.
    HartCommand *status = addReadCommand(48);
    StatusBit::addTo(status, statusBits());
    CommandField::addTo(status, {F::reply(statusExpand.status_expand_var_alert, WireBit, 49, 1)});
    addActionCommand(43, {});
    addWriteCommand(44, {F::both(variableByCode(246).prUnits, WireUnsigned, 0, 8)});
    // Four one-byte codes in the order PV, SV, TV, QV. Command 51 sends all four together, so
    // changing one assignment also writes the other three.
    const QVector<F> modes{
        F::both(s.measure_pv_mode, WireUnsigned, 0, 8), F::both(s.measure_sv_mode, WireUnsigned, 8, 8),
        F::both(s.measure_tv_mode, WireUnsigned, 16, 8), F::both(measure_qv_mode, WireUnsigned, 24, 8)};
    addReadCommand(50, OstraPressureCommon::replyOf(modes));
    addWriteCommand(51, modes);
    // Codes 0 to 4 pass and get commands of their own. Codes 244 to 249, the percent, current and
    // dynamic variables, are skipped.
    for (DeviceParameterVariable &variable : variables) {
        if (variable.code <= 243)
            formatVariableCommands(variable, -1);
    }
    // The visual search: the device shows itself on its display.
    addActionCommand(72, {F::requestConstant(2, 0)});

    // Comes before the removal below: a command 49 added by the base after that would stay in.
    HartDeviceCommon::buildCommands();
    // The sensor's serial number is the factory's to write.
    removeCommand(49);

    // The shared layout of 128 has no connection scheme, so this device adds it at bit 80, which
    // is byte 10 of the reply.
    CommandField::addTo(s.addCommand(*this, 128), {F::reply(conf_connection_scheme, WireUnsigned, 80, 8)});
    addWriteCommand(129, {F::both(s.iout_type, WireUnsigned, 0, 8)});
    const QVector<F> display{F::both(display_lang, WireUnsigned, 0, 8),
                             F::both(s.display_precision, WireUnsigned, 8, 8),
                             F::both(s.display_type, WireUnsigned, 16, 8)};
    addReadCommand(132, OstraPressureCommon::replyOf(display));
    addWriteCommand(133, display);
    for (quint16 number : {134, 135, 136, 145, 146, 162, 163})
        s.addCommand(*this, number);

    for (DeviceOstraCRelay &relay : relays)
        formatRelayCommands(relay);

    // Five floats in 20 bytes. The order is fixed by the device: cmp_level_lo, the upper level
    // despite its name, takes bytes 12 to 15 and cmp_level_hi bytes 16 to 19.
    const QVector<F> profile{
        F::both(cmp_pressure_hi, WireFloat, 0, 32), F::both(cmp_pressure_lo, WireFloat, 32, 32),
        F::both(cmp_float_hi, WireFloat, 64, 32), F::both(cmp_level_lo, WireFloat, 96, 32),
        F::both(cmp_level_hi, WireFloat, 128, 32)};
    addReadCommand(168, OstraPressureCommon::replyOf(profile));
    addWriteCommand(169, profile);
    const QVector<F> cutoff{F::both(cmp_float_cutoff, WireFloat, 0, 32),
                            F::both(cmp_float_hysteresis, WireFloat, 32, 32)};
    addReadCommand(170, OstraPressureCommon::replyOf(cutoff));
    addWriteCommand(171, cutoff);
    // One reply covers all relays, so it is assembled here and not in formatRelayCommands. A relay
    // has a byte of its own, of which four bits are read: channel 1 starts at 8 * 1 = 8 and uses
    // bits 8 to 11.
    QVector<F> relayStatus;
    for (const DeviceOstraCRelay &relay : relays) {
        const int first = 8 * relay.channel;
        relayStatus << F::reply(relay.statusSetpoint, WireBit, first, 1)
                    << F::reply(relay.statusError, WireBit, first + 1, 1)
                    << F::reply(relay.statusActive, WireBit, first + 2, 1)
                    << F::reply(relay.statusDelay, WireBit, first + 3, 1);
    }
    addReadCommand(172, relayStatus);
    // Alarm code and both levels go out together in 9 bytes, so editing one level sends the other
    // too.
    addWriteCommand(173, {F::both(s.loop_alarm_code, WireUnsigned, 0, 8),
                          F::both(s.info_out_alarm_value_lo, WireFloat, 8, 32),
                          F::both(s.info_out_alarm_value_hi, WireFloat, 40, 32)});
    for (quint16 number : {174, 175, 176, 177, 178, 179, 180})
        s.addCommand(*this, number);
    // Read without a matching write. The value feeds the rule that labels the alarm levels.
    addReadCommand(182, {F::reply(iout_units, WireUnsigned, 0, 8)});
    s.addCommand(*this, 123);
    s.addCommand(*this, 124);
    blocks.addCommands(*this);
}

// Adds the procedures the menus refer to, so it has to run before buildMenuList copies their
// pointers. The number 72 is the visual search command registered in buildCommands.
void DeviceOstraC::buildActions()
{
    HartDeviceCommon::buildActions();
    shared.confirmRestoreTwice = true;
    shared.addProcedures(*this, 72);
    shared.addProtectionProcedures(*this);
    // Matches trims and variable codes by index: 0 is pressure, 1 flow and 2 level. The
    // temperatures, codes 3 and 4, get no trim here.
    QList<ListItem> *units[] = {&pressureUnitList, &flowUnitList, &levelUnitList};
    for (int i = 0; i < 3; ++i) {
        formatVariableTrimAction(actionTrims[i], &trims[i], &variableByCode(i), -1, true);
        trims[i].setUnitsList(units[i]);
    }
    // Without a handler the lambda returns false at once and the blocks are not touched; the same
    // goes for the calibration below.
    actionServiceParameters =
        addAction(QStringLiteral("Запись сервисных параметров"), [this](HartAction &action) {
            return handler && blocks.writeServiceParameters(*this, action);
        });
    actionCalibration =
        addAction(QStringLiteral("Запись калибровочных коэффициентов"),
                  [this](HartAction &action) { return handler && blocks.writeCalibration(*this, action); });
}

// Groups parameters and actions into menus by pointer, so the same parameter can stand in several
// places. The range bounds, for instance, appear under the general settings, the analog output and
// the main variables, and all three show one value.
void DeviceOstraC::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterCommonActions &act = dataCommonActions;
    const DeviceParameterMeasCommon &meas = measCommon;
    OstraPressureCommon &s = shared;
    DeviceParameterVariable &pv = variableByCode(246);
    using E = MenuEntry;

    QVector<MenuEntry> configuration{
        E::group("Общие параметры"),
        info.info_write_protect,
        s.measure_pv_mode,
        info.info_pv_damping,
        pv.prUnits,
        info.info_pv_range_val_hi,
        info.info_pv_range_val_lo,
        E::group("Сенсор"),
        info.conf_pv_serial_num,
        s.conf_pressure_shift,
        s.conf_sealed_contact,
        info.info_pv_limit_utl,
        info.info_pv_limit_ltl,
        info.info_pv_min_spawn,
        s.info_sensor_type,
        s.info_sensor_code,
        s.info_materials_assembly,
        s.info_temperature_min,
        s.info_temperature_max,
        s.info_accuracy_class,
        E::submenu("Расчёт профиля",
                   {E::group("Расчёт профиля"), cmp_pressure_hi, cmp_pressure_lo, cmp_float_hi,
                    cmp_float_cutoff, cmp_float_hysteresis, cmp_level_lo, cmp_level_hi}),
        E::submenu("Аналоговый выход",
                   {E::group("Аналоговый выход"), info.info_pv_range_val_hi, info.info_pv_range_val_lo,
                    info.info_pv_range_units, info.info_pv_transf_func, s.iout_type, s.loop_alarm_code,
                    s.info_out_alarm_value_lo, s.info_out_alarm_value_hi, conf_connection_scheme,
                    s.loop_alarm_hold_type, s.loop_alarm_hold_duration, commonActions[ActionTrimCurrent],
                    s.actionRestoreFactory, E::group("Фиксированный ток"),
                    commonActions[ActionFixedCurrentMenu], act.prFixedCurrentMode, act.prFixedCurrentValue})};
    // Gives each relay a submenu. Channels count from 0 but the titles from 1, so channel 0
    // appears as Реле 1.
    for (const DeviceOstraCRelay &relay : relays) {
        const QString number = QString::number(relay.channel + 1);
        const QString name = QStringLiteral("Реле ") + number;
        configuration.append(
            E::submenu(name, {E::group(name), relay.setpointFunc, relay.setPointValue, relay.hysteresisValue,
                              relay.delayRelay, relay.alarmFunc, relay.powerupState, relay.relayType,
                              E::group(QStringLiteral("Статус реле ") + number), relay.statusSetpoint,
                              relay.statusError, relay.statusActive, relay.statusDelay}));
    }
    addMenu("Конфигурация", configuration);

    addMenu("Сервисные функции",
            {E::group("Сервисные функции"), info.info_write_protect, info.info_hart_version,
             commonActions[ActionRestart], s.actionRestoreFactory, actionTrims[0], actionTrims[1],
             actionTrims[2], s.actionPolarity, s.actionVisualSearch, s.actionWriteProtection,
             s.actionPasswordChange,
             E::extended({E::group("Калибровка"), commonActions[ActionLoadFactoryConfig], s.actionSaveFactory,
                          s.actionSerialNumber})});

    // The display entries are passed in because the language setting is created by this class, not
    // by the shared part.
    addMenu("Информация",
            OstraPressureCommon::informationMenu(*this, {display_lang, s.display_precision, s.display_type}));

    QVector<MenuEntry> statuses{E::group("Статус устройства")};
    for (ParameterEnum *bit : fieldDeviceStatus)
        statuses.append(bit);
    statuses.append(E::group("Стандартные статусы"));
    // The grouping follows the bit numbers in statusBits: these eight are bits 64 to 71, and the
    // ten specific ones below are bits 8 to 20. A flag added to that table has to be added here as
    // well to be seen.
    for (ParameterEnum *flag :
         {status_deff_simulation, status_deff_nval_mem_err, status_deff_val_mem_err, status_deff_wd_reset,
          status_deff_voltage_rng, status_deff_cond_rng, status_deff_elect_fail, status_deff_conf_lock})
        statuses.append(flag);
    statuses.append(E::group("Специфичные статусы"));
    for (ParameterEnum *flag :
         {status_i_output_not_stable, status_snr_adc_failure, status_snr_break, status_snr_not_ready,
          status_snr_wrong_output, status_spec_pv_range, status_spec_p_range, status_spec_p_limit,
          status_spec_t_sensor, status_spec_t_device})
        statuses.append(flag);
    statuses.append({E::group("Расширенный статус"), statusExpand.status_expand_var_alert,
                     E::group("Статистика"), info.info_config_change,
                     commonActions[ActionResetConfigChanged]});
    addMenu("Статусы", statuses);

    addMenu("Пиковые значения", {E::group("Пиковые значения"), s.peak_p_lo_abs, s.peak_p_hi_abs, s.peak_p_lo,
                                 s.peak_p_hi, s.peak_pv_lo_user, s.peak_pv_hi_user, s.peak_tsens_low,
                                 s.peak_tsens_up, s.peak_tdev_up, s.actionPeakReset});

    QVector<MenuEntry> main{E::group("PV"),
                            s.measure_pv_mode,
                            info.info_pv_damping,
                            pv.prValue,
                            pv.prUnits,
                            pv.prPdq,
                            pv.prLs,
                            E::group("Токовый выход"),
                            variableByCode(245).prValue,
                            variableByCode(244).prValue,
                            info.info_pv_range_val_hi,
                            info.info_pv_range_val_lo,
                            info.info_pv_range_units,
                            info.info_pv_transf_func};
    const std::pair<const char *, ParameterEnum *> dynamic[] = {
        {"SV", s.measure_sv_mode}, {"TV", s.measure_tv_mode}, {"QV", measure_qv_mode}};
    // The code advances with each row: SV takes 247, TV 248 and QV 249. The order of the rows
    // above therefore matters, and swapping two would show a mode beside another variable's
    // values.
    int code = 247;
    for (const auto &variable : dynamic) {
        const DeviceParameterVariable &v = variableByCode(code++);
        main += QVector<MenuEntry>{
            E::group(variable.first), variable.second, v.prValue, v.prUnits, v.prPdq, v.prLs};
    }
    QVector<MenuEntry> more;
    for (DeviceParameterVariable &v : variables) {
        // Leaves out percent, current and the dynamic variables, which the main submenu already
        // shows, so codes 0 to 4 remain with their full set of properties.
        if (v.code >= 244 && v.code <= 249)
            continue;
        more += QVector<MenuEntry>{E::group(*v.prValue->name()),
                                   v.prValue,
                                   v.prUnits,
                                   v.prPdq,
                                   v.prLs,
                                   v.prClass,
                                   v.prDamping,
                                   v.prLtl,
                                   v.prUtl,
                                   v.prMinSpan,
                                   v.prFamily,
                                   v.prPeriod};
    }
    addMenu("Переменные",
            {E::group("Значения"), meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV,
             meas.prValueQV, s.actionZero, pv.prPresicion, variableByCode(247).prPresicion,
             variableByCode(248).prPresicion, variableByCode(249).prPresicion, E::submenu("Основные", main),
             E::submenu("Дополнительные", more)});
}

// Gives the response texts for a command by its number. The table is built once, at the first
// call, and shared by all objects of this class, so nothing that belongs to one device may go into
// it.
QList<HartResponseCode> DeviceOstraC::deviceResponseCodes(const HartCommand &command) const
{
    static const DeviceResponseTable table = [] {
        // The general codes get their texts here, and a bare number in a row below refers to them.
        // A code whose meaning depends on the command brings its text along: 9 is Invalid Language
        // for 133 but Invalid Password for 162.
        DeviceResponseTable t({{2, HartResponseCode::Error, QStringLiteral("Invalid Selection")},
                               {3, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Large")},
                               {4, HartResponseCode::Error, QStringLiteral("Passed Parameter Too Small")},
                               {5, HartResponseCode::Error, QStringLiteral("Too few data bytes received")},
                               {6, HartResponseCode::Error, QStringLiteral("Device-Specific Command Error")},
                               {7, HartResponseCode::Error, QStringLiteral("In Write Protect Mode")},
                               {33, HartResponseCode::Error, QStringLiteral("Delayed Response Initiated")},
                               {34, HartResponseCode::Error, QStringLiteral("Delayed Response Running")},
                               {36, HartResponseCode::Error, QStringLiteral("Delayed Response Conflict")}});
        // The relay writes 165 to 167 share this entry. The read 164 lists the general code 2
        // instead.
        const DeviceResponseTable::Entry invalidRelay{9, "Invalid Relay Index"};
        t.add({123}, {2, 6, 7, {9, "Write Error"}, 33, 34, 36});
        t.add({124}, {6, 7});
        t.add({125}, {2, 6});
        t.add({126}, {2, 5, 6, 7, 33, 34, 36});
        t.add({129}, {5, 6, 7, {9, "Invalid Loop Current Mode"}});
        t.add({133}, {5,
                      6,
                      7,
                      {9, "Invalid Language"},
                      {10, "Invalid Precision"},
                      {11, "Invalid Display Mode"},
                      {12, "Invalid Display Mode and Precision"},
                      {13, "Invalid Language and Display Mode"},
                      {15, "Invalid Language and Precision"},
                      {28, "Invalid Language, Display Mode and Precision"}});
        t.add({135}, {5,
                      6,
                      7,
                      {9, "Invalid Sealed Contact Function State"},
                      {10, "Invalid Fast Zero Set Using Button State"},
                      {11, "Invalid Sealed Contact Function and Fast Zero Set State"}});
        t.add({136}, {2, 6, 7, {9, "Restore Failed"}, 33, 34, 36});
        t.add({146}, {3, 4, 5, 6, 7});
        t.add({162}, {2, 5, 6, {9, "Invalid Password"}});
        t.add({163}, {5, 6, 7, {9, "Invalid Current Password"}});
        t.add({164}, {2, 5, 6});
        t.add({165}, {5,
                      6,
                      7,
                      invalidRelay,
                      {10, "Invalid Setpoint Type"},
                      {11, "Setpoint Value Too Low"},
                      {12, "Setpoint Value Too High"},
                      {13, "Invalid Setpoint Type and Value"}});
        t.add({166}, {5,
                      6,
                      7,
                      invalidRelay,
                      {10, "Hysteresis Too Low"},
                      {11, "Hysteresis Too High"},
                      {12, "Activation Delay Too Low"},
                      {13, "Activation Delay Too High"},
                      {15, "Hysteresis and Activation Delay Out of Range"}});
        t.add({167}, {5,
                      6,
                      7,
                      invalidRelay,
                      {10, "Invalid Alarm Relay Activation"},
                      {11, "Invalid Power Up State"},
                      {12, "Invalid Alarm Relay Activation and Power Up State"}});
        t.add({169}, {5,
                      6,
                      7,
                      {9, "Low Pressure Value Too High"},
                      {10, "Low Pressure Value Too Low"},
                      {11, "High Pressure Value Too High"},
                      {12, "High Pressure Value Too Low"},
                      {13, "Low and High Pressure Values Out of Range"},
                      {15, "Invalid Pressure Span"}});
        t.add({171}, {5,
                      6,
                      7,
                      {9, "Flow Cutoff Value Too High"},
                      {10, "Flow Cutoff Value Too Low"},
                      {11, "Flow Hysteresis Value Too High"},
                      {12, "Flow Hysteresis Value Too Low"},
                      {13, "Flow Cutoff and Hysteresis Values Out of Range"}});
        t.add({173}, {2,
                      5,
                      6,
                      7,
                      {9, "Low Level Alarm Current Too Low"},
                      {10, "Low Level Alarm Current Too High"},
                      {11, "In Multi-drop Mode (Loop Current Not Active)"},
                      {12, "High Level Alarm Current Too Low"},
                      {13, "High Level Alarm Current Too High"},
                      {15, "Low and High Level Alarm Currents Out of Range"}});
        // Code 8 names its kind explicitly because it is a warning: the device accepted the write
        // but took the nearest value it could.
        t.add({175}, {2, 3, 4, 5, 6, 7, {8, HartResponseCode::Warning, "Set to Nearest Possible Value"}});
        t.add({177}, {5, 6, 7, {9, "Invalid Password"}});
        t.add({179},
              {2,
               5,
               6,
               7,
               {9, "This Parameter Valid Only With Specially Manufactured Differential Pressure Device"}});
        return t;
    }();
    return table.codes(command.number);
}
