/*
 * Builds the choice lists, parameters and status bits of a family of two-sensor temperature
 * transmitters, with the model deciding which entries exist and what they are called. buildLists
 * fills the lists first; buildParameters then creates the parameters against those lists and
 * leaves their pointers in DualInputParameters. That order matters because many defaults are
 * picked from a list by position. The small local tables hold addresses of the struct's pointer
 * members, so a loop can create one parameter per row directly into its field. Variable codes are
 * the link between the lists, the variable records and the values shown for PV to QV.
 */
#include "dualinputfamily.h"

#include "commontexts.h"
#include "hartdevicecommon.h"
#include "hartensureentry.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"

#include <QDate>
#include <QTime>
#include <limits>
#include <utility>

namespace DualInputFamily {

namespace {

const quint16 rw = HParameter::AccessReadWrite;
const quint16 ro = HParameter::AccessReadOnly;
// Passed for both limits of a float, or for the upper one alone, as with the relay hysteresis and
// delays, which keep a lower limit of 0.
const float unbounded = HartDeviceCommon::unbounded;

// Returns the address of the text inside the matching list item, not a copy. Parameters keep this
// pointer in unitText, so device.listUnits must be filled before the build functions run and must
// not be rebuilt while those parameters are in use.
const QString *unitText(HartDeviceCommon &device, qint16 code)
{
    return &findListItem(device.listUnits, code)->text;
}

const QString *sharedText(int index)
{
    return CommonTexts::instance()->text(index);
}

// This is one list object shared through CommonTexts, so changing it through the returned pointer
// would show in every mask flag built here.
QList<ListItem> *offOnList()
{
    return CommonTexts::instance()->list(4);
}

// The order of the items is significant: buildSensor picks the default sensor by position, index 0
// for GaldV and index 6 for the other models. Inserting an item ahead of these positions silently
// changes the default.
QList<ListItem> probeTypes(DualInputModel model)
{
    if (model == DualInputModel::GaldV) {
        return {{"Сопротивление (0...400 Ом)", 1},
                {"ТС КВД", 3},
                {"ТС Pt100  a = 0.003850", 12},
                {"ТС 100П   a = 0.003910", 107}};
    }
    // ФЕНН Б writes Pt100 and Pt500 with one blank before "a", ТРЕЛ В-H with two.
    const bool fenn = isFennB(model);
    // Index 6 is Pt100, code 12: the entries before it are 1, 242, 129, 243, 241 and 3. The codes
    // are not in ascending order, so sorting the list would move the default.
    QList<ListItem> items{{"Сопротивление (0...400 Ом)", 1},
                          {"Сопротивление (0...4000 Ом)", 242},
                          {"Напряжение (-100...100 мВ)", 129},
                          {"Напряжение (-1000...1000 мВ)", 243},
                          {"Потенциометр (0...100%)", 241},
                          {"ТС КВД", 3},
                          {fenn ? "ТС Pt100 a = 0.003850" : "ТС Pt100  a = 0.003850", 12},
                          {fenn ? "ТС Pt500 a = 0.003850" : "ТС Pt500  a = 0.003850", 14},
                          {"ТС Pt1000 a = 0.003850", 15},
                          {"ТС Cu50  a = 0.004280", 104},
                          {"ТС Cu100 a = 0.004280", 105},
                          {"ТС 50П  a = 0.003910", 106},
                          {"ТС 100П a = 0.003910", 107},
                          {"ТС Pt (R0 = 10...1000 Ом) a = 0.00385", 240},
                          {"ТС Ni100 a = 0.006180", 244},
                          {"ТС Ni1000 a = 0.00617", 245},
                          {"ТП тип B (ТПР)", 131},
                          {"ТП тип E (ТХКн)", 134},
                          {"ТП тип J (ТЖКн)", 136},
                          {"ТП тип K (ТХА)", 137},
                          {"ТП тип N (ТНН)", 138},
                          {"ТП тип R (ТПП 13%)", 139},
                          {"ТП тип S (ТПП 10%)", 140},
                          {"ТП тип T (ТМК)", 141},
                          {"ТП тип L (ТХК)", 148},
                          {"ТП тип A-1 (ТВР)", 246}};
    // Appended after the common items, so the positions of those, and with them the default at
    // index 6, are the same for both kinds of model.
    if (fenn)
        items << ListItem("Нет", 251) << ListItem("Неизвестный", 252) << ListItem("Особый", 253);
    return items;
}

// One row describes one variable record. buildParameters hands the row's fields to
// formatVariableParameters, which sets up the record at the same index.
struct VariableRow
{
    quint8 code;
    const char *name;
    bool precisionEditable;
    bool dampingWritable;
};

// Row i formats variables[i], so the number of rows has to equal the size of the caller's array: 8
// + 2 + 6 = 16 for ФЕНН Б and 8 + 4 + 6 = 18 for the other models. The codes must also agree with
// those buildLists offers for PV, SV, TV and QV.
QVector<VariableRow> variableRows(DualInputModel model)
{
    // Variable 0 is written with a Cyrillic "Т", the others with a Latin "T".
    QVector<VariableRow> rows{{0, "Т1", false, true},
                              {1, "T2", false, true},
                              {2, "T1 - T2", false, true},
                              {3, "|T1 - T2|", false, true},
                              {4, "Среднее T1, T2", false, true},
                              {5, "Минимум T1, T2", false, true},
                              {6, "Максимум T1, T2", false, true},
                              {7, "T1 или T2", false, true}};
    // Codes 8 and 9 mean different things by model: cold junction and electronics temperature
    // here, the corrected T1 and T2 below, where junction and electronics move to 10 and 11. Code
    // that interprets a variable code above 7 therefore has to know the model.
    if (isFennB(model)) {
        rows << VariableRow{8, "T кхс", false, true} << VariableRow{9, "T электроники", false, true};
    } else {
        // The corrected temperatures follow the input damping; they have none of their own.
        rows << VariableRow{8, "T1 (с коррекцией)", false, false} << VariableRow{9, "T2 (с коррекцией)", false, false}
             << VariableRow{10, model == DualInputModel::GaldV ? "T клемм" : "T кхс", false, true}
             << VariableRow{11, "T электроники", false, true};
    }
    // These six codes are the same for every model. buildReadTogether looks up 245 to 249 and uses
    // the result without a check, so those rows must stay. They are also the rows with an editable
    // precision; percent of range and loop current have no writable damping.
    rows << VariableRow{244, "Процент от диапазона", true, false} << VariableRow{245, "Ток петли", true, false}
         << VariableRow{246, "PV", true, true} << VariableRow{247, "SV", true, true}
         << VariableRow{248, "TV", true, true} << VariableRow{249, "QV", true, true};
    return rows;
}

// Writes into the tag, long tag, descriptor and message parameters of infoCommon, which must exist
// by now because they are used without a check.
void buildDefaultTexts(HartDeviceCommon &device, DualInputModel model)
{
    // Shown until the device's own texts are read; the descriptors and messages are padded as
    // the devices leave the factory.
    struct Texts
    {
        // Kept as UTF-8 bytes and converted when set, while the other two are ready strings
        // because they may need padding.
        const char *longTag;
        QString descriptor;
        QString message;
    };
    // leftJustified adds trailing blanks and does not shorten: "TR 7715/A3-H" has 12 characters
    // and gets 4 blanks to reach 16. The GaldV texts are used without padding. The last branch
    // serves whatever model is neither TrelC nor GaldV.
    const Texts texts =
        model == DualInputModel::TrelC
            ? Texts{"KAVTON TR 7715/A3-H", QStringLiteral("TR 7715/A3-H").leftJustified(16),
                    QStringLiteral("KAVTON TR 7715/A3 #1").leftJustified(30)}
        : model == DualInputModel::GaldV
            ? Texts{"KAVTON GD7715 VX", QStringLiteral("GD7715 VX #1"), QStringLiteral("KAVTON GD7715 VX #1")}
            : Texts{"KAVTON-FENN VK2-Ex", QStringLiteral("FENN VK2-Ex").leftJustified(16),
                    QStringLiteral("KAVTON-FENN VK2-Ex #1").leftJustified(30)};
    DeviceParameterInfoCommon &info = device.infoCommon;
    info.info_tag->setText(QStringLiteral("*KAVTON*"));
    info.info_long_tag->setText(QString::fromUtf8(texts.longTag));
    info.info_descriptor->setText(texts.descriptor);
    info.info_message->setText(texts.message);
}

// Needs listPvMode and listVariableMode filled, since the defaults below are read with at(), which
// requires the index to exist. PV gets its own shorter list; SV, TV and QV share the longer one.
void buildSelection(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p)
{
    device.createEnum(p.measure_pv_mode, "measure_pv_mode", "Выбор PV", &lists.listPvMode, rw);
    device.createEnum(p.measure_sv_mode, "measure_sv_mode", "Выбор SV", &lists.listVariableMode, rw);
    device.createEnum(p.measure_tv_mode, "measure_tv_mode", "Выбор TV", &lists.listVariableMode, rw);
    device.createEnum(p.measure_qv_mode, "measure_qv_mode", "Выбор QV", &lists.listVariableMode, rw);
    // T1, T2, then the two temperatures PV cannot take: cold junction (terminals) and electronics.
    const QList<ListItem> &variables = lists.listVariableMode;
    p.measure_pv_mode->setValue(lists.listPvMode.at(0).code);
    p.measure_sv_mode->setValue(variables.at(1).code);
    // Counting from the end gives the right item for both list lengths. With 10 items this is
    // index 8, code 8; with 12 items it is index 10, code 10. The next line takes the item after
    // it, code 9 or 11. buildLists must therefore keep these two items last.
    p.measure_tv_mode->setValue(variables.at(variables.size() - 2).code);
    p.measure_qv_mode->setValue(variables.at(variables.size() - 1).code);
}

// Creates the read-only counters and measured service values. Both tables are walked in order, so
// a new entry needs one row with its field, key and caption.
void buildStatistics(HartDeviceCommon &device, DualInputParameters &p, DualInputModel model)
{
    struct Counter
    {
        // Address of the pointer member in p; creating through it is what fills the field that the
        // rest of the program reads.
        ParameterInt **slot;
        const char *key;
        const char *caption;
    };
    for (const Counter &c : {Counter{&p.statistic_count_stx, "statistic_count_stx", "STX Count"},
                             Counter{&p.statistic_count_ack, "statistic_count_ack", "ACK Count"},
                             Counter{&p.statistic_count_back, "statistic_count_back", "BACK Count"},
                             Counter{&p.chstat_count_gap, "chstat_count_gap", "GAP Error"},
                             Counter{&p.chstat_count_sto, "chstat_count_sto", "STO Error"},
                             Counter{&p.chstat_count_overflow, "chstat_count_overflow", "Overflow Error"},
                             Counter{&p.chstat_count_checkbyte, "chstat_count_checkbyte", "CheckByte Error"},
                             Counter{&p.chstat_count_framing, "chstat_count_framing", "Framing Error"},
                             Counter{&p.chstat_count_overrun, "chstat_count_overrun", "Overrun Error"},
                             Counter{&p.chstat_count_parity, "chstat_count_parity", "Parity Error"},
                             Counter{&p.chstat_count_adc, "chstat_count_adc", "Ошибки связи АЦП"}})
        device.createInt(*c.slot, c.key, QString::fromUtf8(c.caption), 0, HartDeviceCommon::fullRange, ro);

    // Like Counter, but with the number of decimals and a fixed unit text, which are set after
    // creation because createFloat does not take them.
    struct Value
    {
        ParameterFloat **slot;
        const char *key;
        const char *caption;
        quint8 precision;
        const QString *units;
    };
    // Looked up once and shared by the circuit resistances, two or four of them depending on the
    // model.
    const QString *ohm = unitText(device, 37);
    QVector<Value> values{
        {&p.chstat_operating_time, "chstat_operating_time", "Время наработки", 0, sharedText(14)},
        {&p.chstat_measured_i, "chstat_measured_i", "Ток петли", 3, unitText(device, 39)},
        {&p.chstat_measured_u, "chstat_measured_u", "Напряжение петли", 1, unitText(device, 58)},
        {&p.chstat_adc_power, "chstat_adc_power", "Питание АЦП", 2, unitText(device, 58)},
        // The ADC reports its temperature in degrees Celsius.
        {&p.chstat_adc_temp, "chstat_adc_temp", "Температура АЦП", 1, unitText(device, 32)},
        {&p.chstat_resistance_k1k2, "chstat_resistance_k1k2", "Сопротивление цепи К1К2", 3, ohm},
        {&p.chstat_resistance_k3k4, "chstat_resistance_k3k4", "Сопротивление цепи К3К4", 3, ohm}};
    // The K2K4 and K1K3 resistances are created just for ФЕНН Б. Code working with another model
    // must not expect these two fields to be filled. statusBits makes the same split, giving this
    // model the break flags for the same two pairs.
    if (isFennB(model)) {
        values << Value{&p.chstat_resistance_k2k4, "chstat_resistance_k2k4", "Сопротивление цепи К2К4", 3, ohm}
               << Value{&p.chstat_resistance_k1k3, "chstat_resistance_k1k3", "Сопротивление цепи К1К3", 3, ohm};
    }
    for (const Value &v : values) {
        ParameterFloat *value =
            device.createFloat(*v.slot, v.key, QString::fromUtf8(v.caption), unbounded, unbounded, ro);
        value->precision = v.precision;
        value->unitText = v.units;
    }
}

// Creates the sensor choice, the wiring, the cold junction settings where the model has them, the
// wire resistances and the coefficients of a custom thermometer. conf_probe_type must exist before
// buildReadTogether runs, which attaches to it the values to read again after a write.
void buildSensor(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p, DualInputModel model)
{
    device.createEnum(p.conf_probe_type, "conf_probe_type", "Тип сенсора", &lists.listProbeType, rw)
        ->setValue(lists.listProbeType.at(model == DualInputModel::GaldV ? 0 : 6).code);
    // Index 2 is the four-wire connection, code 4; the first item, which would otherwise be
    // selected, is two wires.
    device.createEnum(p.conf_sensor_connection, "conf_sensor_connection", "Соединение сенсора",
                      &lists.listSensorConnection, rw)
        ->setValue(lists.listSensorConnection.at(2).code);
    device.createEnum(p.conf_tem_standart, "conf_tem_standart", "Стандарт шкалы", &lists.listTemStandart, ro);
    device.createEnum(p.conf_probe_connection, "conf_probe_connection", "Подключение сенсора",
                      &lists.listProbeConnection, rw);

    const QString *ohm = unitText(device, 37);
    // Without compensation none of the parameters in this block is created, and buildLists leaves
    // listCompType unfilled as well. Both go by hasCompensation, so they change together.
    if (hasCompensation(model)) {
        device.createEnum(p.conf_comp_type, "conf_comp_type", "Тип КХС", &lists.listCompType, rw);
        // The starting unit is the second entry of the device's unit list, chosen by position, so
        // reordering that list changes this default too.
        device.createEnum(p.conf_comp_units, "conf_comp_units", "Единица", &device.listUnits, rw)
            ->setValue(device.listUnits.at(1).code);
        // The limits given here are in °C; followUnit below replaces them with the same range
        // expressed in the selected unit.
        ParameterFloat *fixed =
            device.createFloat(p.conf_comp_value, "conf_comp_value", "Температура КХС", -50.0f, 100.0f, rw);
        fixed->setValue(0.0f);
        fixed->precision = 2;

        // A local copy of the pointer, so that the function below can hold the two parameter
        // pointers by value. It is handed over to the device's rules and must not refer to
        // variables of this function.
        ParameterEnum *units = p.conf_comp_units;
        device.addUnitRule(units, {fixed});
        // The limits are -50..100 °C in whatever unit the temperature is given: they bound what the
        // user types, never what the device reports.
        const auto followUnit = [units, fixed] {
            // Start from the widest float range, because compensationRange leaves its outputs
            // untouched for a unit it does not know. With such a unit any finite entry stays
            // possible instead of being held to limits of the previous unit.
            float minimum = -std::numeric_limits<float>::max();
            float maximum = std::numeric_limits<float>::max();
            compensationRange(units->value(), &minimum, &maximum);
            fixed->minimum = minimum;
            fixed->maximum = maximum;
        };
        // The same function serves both rules of the unit parameter. It derives the limits from
        // the current unit alone, not from the earlier limits, so running it twice gives the same
        // result.
        device.addReferenceRule(units, followUnit);
        device.addUserChangeRule(units, followUnit);

        ParameterFloat *r0 = device.createFloat(p.conf_reff_r0, "conf_reff_r0", "Pt R0", 0.0f, 1100.0f, rw);
        r0->setValue(100.0f);
        r0->precision = 2;
        r0->unitText = ohm;
    }
    // The three arrays are parallel: index i selects field, key and caption together. The cold
    // junction wire is last so that a shorter loop can leave it out.
    ParameterFloat **wires[] = {&p.conf_wire_r1, &p.conf_wire_r2, &p.conf_wire_cjc};
    const char *wireKeys[] = {"conf_wire_r1", "conf_wire_r2", "conf_wire_cjc"};
    const char *wireCaptions[] = {"Провод R1", "Провод R2", "Провод КХС"};
    // Two wires for models without compensation, three with it; conf_wire_cjc is not created in
    // the first case.
    for (int i = 0; i < (hasCompensation(model) ? 3 : 2); ++i) {
        ParameterFloat *wire =
            device.createFloat(*wires[i], wireKeys[i], QString::fromUtf8(wireCaptions[i]), unbounded, unbounded, rw);
        wire->setValue(0.0f);
        wire->precision = 3;
        wire->unitText = ohm;
    }

    // Callendar–Van Dusen R0, A, B and C of a custom resistance thermometer; the defaults are those
    // of platinum with α = 0.00391.
    ParameterFloat *r0 = device.createFloat(p.conf_cvd_r0, "conf_cvd_r0", "R0", unbounded, unbounded, rw);
    r0->precision = 4;
    r0->setValue(100.0f);
    r0->unitText = ohm;
    struct Coefficient
    {
        ParameterFloat **slot;
        const char *key;
        const char *caption;
        float value;
    };
    // Worked check of the defaults: at 100 °C the C term vanishes, so R = 100 × (1 + 0.3969 −
    // 0.005841) ≈ 139.106 Ω, a mean slope of about 0.00391 per °C. R0, A, B and C describe one
    // curve, so replacing a single one changes the slope or curvature of the whole set.
    for (const Coefficient &c : {Coefficient{&p.conf_cvd_a, "conf_cvd_a", "A", 0.003969f},
                                 Coefficient{&p.conf_cvd_b, "conf_cvd_b", "B", -5.841e-7f},
                                 Coefficient{&p.conf_cvd_c, "conf_cvd_c", "C", -4.33e-12f}}) {
        ParameterFloat *coefficient =
            device.createFloat(*c.slot, c.key, QString::fromUtf8(c.caption), unbounded, unbounded, rw);
        coefficient->format = 1;
        coefficient->setValue(c.value);
    }
}

// By the order in buildLists, the safety profile starts on SIL, the three diagnostics start on
// "Вкл" and the ADC rate on the high one. Reordering any of those lists would change the defaults
// here without a change in this function.
void buildDiagnostics(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p,
                      DualInputModel model)
{
    // Every switch starts on its list's first item, which createEnum selects.
    device.createEnum(p.conf_safety_profile, "conf_safety_profile", "Профиль безопасности",
                      &lists.listSafetyProfile, rw);
    device.createEnum(p.conf_input_diagnostic, "conf_input_diagnostic", "Диагностика обрыва и КЗ",
                      &lists.listInputDiagnostic, rw);
    device.createEnum(p.conf_corr_diagnostic, "conf_corr_diagnostic", "Диагностика R вх. цепей",
                      &lists.listCorrDiagnostic, rw);
    device.createEnum(p.conf_line_diagnostic, "conf_line_diagnostic", "Диагностика аналог. вых.",
                      &lists.listLineDiagnostic, rw);
    // The rate list is filled under the same hasTrim condition in buildLists; creating the
    // parameter without it would leave nothing to select from.
    if (hasTrim(model))
        device.createEnum(p.conf_adc_rate, "conf_adc_rate", "Скорость АЦП", &lists.listAdcRate, rw);
}

// One bit each of the mask byte, bits 0 to 4 in this order.
void buildMask(HartDeviceCommon &device, const std::array<ParameterEnum **, 5> &targets, const char *keyPrefix,
               const std::array<qint16, 5> &initial)
{
    // names, captions, targets and initial share one index, so the four have to be reordered
    // together. The names end up in parameter keys, so their spelling, "maintance_req" included,
    // is part of the key.
    static const char *const names[] = {"electronic_fail", "sensor_error", "out_specification", "function_check",
                                        "maintance_req"};
    static const char *const captions[] = {"Сбой электроники", "Отказ сенсора", "Вне спецификации",
                                           "Проверка работы", "Требуется обслуживание"};
    for (int i = 0; i < 5; ++i) {
        // The shared off/on list is only pointed at here, as the status flags do.
        const QString caption = QString::fromUtf8(captions[i]);
        ParameterEnum *flag = device.adopt(*targets[i], new ParameterEnum(&caption, offOnList(), rw));
        // The key is set by hand because this flag is not made by createEnum, which takes the key
        // as an argument. With the prefix "conf_mask_", index 1 gives "conf_mask_sensor_error";
        // the prefix is what keeps the output and relay masks apart.
        flag->key = QByteArray(keyPrefix) + names[i];
        flag->setValue(initial[i]);
    }
}

// Creates the settings of the current output: which fault classes raise the alarm, the alarm level
// and delay, and the saturation and alarm currents.
void buildOutput(HartDeviceCommon &device, DualInputParameters &p)
{
    // Electronics failure and sensor error start enabled, the other three disabled: bits 0 and 1
    // set, a mask value of 3.
    buildMask(device,
              {&p.conf_mask_electronic_fail, &p.conf_mask_sensor_error, &p.conf_mask_out_specification,
               &p.conf_mask_function_check, &p.conf_mask_maintance_req},
              "conf_mask_", {1, 1, 0, 0, 0});
    // Index 1 is the low alarm, code 1. The list is a member of the device but is filled by
    // buildLists, which is one more reason for that function to run first.
    device.createEnum(p.info_out_alarm_select, "info_out_alarm_select", "Уровень тока ошибки", &device.listAlarmCode,
                      rw)
        ->setValue(device.listAlarmCode.at(1).code);

    ParameterFloat *delay = device.createFloat(p.info_out_alarm_delay, "info_out_alarm_delay",
                                               "Задержка тока ошибки", unbounded, unbounded, rw);
    delay->precision = 1;
    delay->setValue(0.0f);
    delay->unitText = sharedText(13);
    struct Current
    {
        ParameterFloat **slot;
        const char *key;
        const char *caption;
        float value;
    };
    // The defaults are nested: 3.5 < 3.8 < 20.5 < 21.5. Alarm currents lie outside the saturation
    // currents, so a receiver can tell a fault from a measurement that has merely reached the end
    // of its range. No limits enforce this order on later edits.
    for (const Current &c :
         {Current{&p.info_out_saturation_hi, "info_out_saturation_hi", "Ток насыщения верхнего уровня", 20.5f},
          Current{&p.info_out_saturation_lo, "info_out_saturation_lo", "Ток насыщения нижнего уровня", 3.8f},
          Current{&p.info_out_alarm_value_hi, "info_out_alarm_value_hi", "Высокий уровень тока ошибки", 21.5f},
          Current{&p.info_out_alarm_value_lo, "info_out_alarm_value_lo", "Низкий уровень тока ошибки", 3.5f}}) {
        ParameterFloat *current =
            device.createFloat(*c.slot, c.key, QString::fromUtf8(c.caption), unbounded, unbounded, rw);
        current->precision = 3;
        current->setValue(c.value);
        current->unitText = unitText(device, 39);
    }
}

// ФЕНН Б gets these three parameters from buildParameters and GaldV from buildProcedureInputs.
// TrelC does not use this function: its date and CRC are made in buildParameters and its version
// in buildProcedureInputs, so a change here has to be repeated there.
void buildProfile(HartDeviceCommon &device, DualInputParameters &p)
{
    // 1 January 1900 is the earliest date HART's three-byte format can express, as its year byte
    // counts from 1900.
    device.createDate(p.profile_date, "profile_date", "Дата производства", ro)->setValue(QDate(1900, 1, 1));
    // Unlike the statistics counters, which start at 0, the CRC gets the full-range marker for
    // both limits.
    device.createInt(p.profile_crc, "profile_crc", "CRC", HartDeviceCommon::fullRange, HartDeviceCommon::fullRange,
                     ro)
        ->displayMode = 1;
    device.createString(p.profile_mversion, "profile_mversion", "Метрологическая версия ПО", 255, ro);
}

// Called for ФЕНН Б alone, the one kind of model for which buildLists fills the relay lists. The
// default state, alarm reaction and setpoint type start on their first items, code 0, so at these
// defaults neither an alarm nor the setpoint acts on the relay.
void buildRelay(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p)
{
    // Code 250 is the last item, "Отключено". It is set by value because the first item, selected
    // on creation, would be "Вкл".
    device.createEnum(p.relay_test, "relay_test", "Проверка реле", &lists.listRelayTest, rw)->setValue(250);
    // "Вкл" comes first in the list, but the relay starts unlocked.
    device.createEnum(p.relay_lock_code, "relay_lock_code", "Блокировка реле", &lists.listRelayLockCode, rw)
        ->setValue(0);
    device.createEnum(p.relay_state, "relay_state", "Состояние по умолчанию", &lists.listRelayState, rw);
    device.createEnum(p.relay_alarm_func, "relay_alarm_func", "Реакция реле на ошибку", &lists.listRelayAlarmFunc,
                      rw);
    device.createEnum(p.relay_setpoint_func, "relay_setpoint_func", "Тип уставки", &lists.listRelaySetpointFunc,
                      rw);
    device.createFloat(p.relay_setpoint_value, "relay_setpoint_value", "Уставка", unbounded, unbounded, rw)
        ->setValue(50.0f);
    // A hysteresis is a width, so its lower limit is 0, while the setpoint may be negative and has
    // no limits.
    device.createFloat(p.relay_hysteresis_value, "relay_hysteresis_value", "Гистерезис", 0.0f, unbounded, rw)
        ->setValue(1.0f);
    // The setpoint and hysteresis are in the primary variable's unit.
    device.addUnitRule(device.measCommon.prUnitsPV, {p.relay_setpoint_value, p.relay_hysteresis_value});
    // Each entry pairs the field with its key and caption. The delays have no negative values,
    // start at 0 and use the same shared unit text as the alarm current delay.
    for (const auto &delay : {std::make_pair(&p.relay_delay_on, std::make_pair("relay_delay_on", "Задержка включения")),
                              std::make_pair(&p.relay_delay_off,
                                             std::make_pair("relay_delay_off", "Задержка выключения"))}) {
        ParameterFloat *value = device.createFloat(*delay.first, delay.second.first,
                                                   QString::fromUtf8(delay.second.second), 0.0f, unbounded, rw);
        value->precision = 1;
        value->setValue(0.0f);
        value->unitText = sharedText(13);
    }
    // No fault class reaches the relay by default, in contrast to the output mask, where the first
    // two are set.
    buildMask(device,
              {&p.relay_mask_electronic_fail, &p.relay_mask_sensor_error, &p.relay_mask_out_specification,
               &p.relay_mask_function_check, &p.relay_mask_maintance_req},
              "relay_mask_", {0, 0, 0, 0, 0});
}

// Needs listTrimState and listTrimCount, which buildLists fills where hasTrim holds. Values for
// all points are created up front, whatever number of points is selected in trim_count.
void buildTrim(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p)
{
    device.createEnum(p.trim_state, "trim_state", "Коррекция", &lists.listTrimState, rw);
    device.createEnum(p.trim_count, "trim_count", "Количество точек", &lists.listTrimCount, rw);
    // The point number goes in front of the keys of its two values, and only of those.
    const QByteArray callerPrefix = device.keyPrefix;
    // Points are numbered from 1 in keys and captions but stored from 0: point 3 is p.trim[2],
    // with captions ending in 3.
    for (int n = 1; n <= int(p.trim.size()); ++n) {
        device.keyPrefix = QByteArray::number(n);
        DeviceParameterTrimPoint &point = p.trim[size_t(n - 1)];
        device.createFloat(point.input, device.prefixedKey("trim.ptrim_value_x"),
                           QStringLiteral("Значение входа %1").arg(n), unbounded, unbounded, rw);
        device.createFloat(point.output, device.prefixedKey("trim.ptrim_value_y"),
                           QStringLiteral("Значение выхода %1").arg(n), unbounded, unbounded, rw);
        for (ParameterFloat *value : {point.input, point.output}) {
            value->precision = 4;
            // Input and output of a point get the same number, so point 3 starts as 3 to 3. The
            // default table maps values onto themselves and, with its inputs all different, has no
            // two points that coincide.
            value->setValue(float(n));
        }
    }
    // Put back what the caller had set; otherwise keys built later through prefixedKey would carry
    // the number of the last point.
    device.keyPrefix = callerPrefix;

    // Two parameters with the same caption: this one is read-only, the next one takes the user's
    // choice. Keeping them apart means that an entry not yet written does not replace the state
    // being shown.
    device.createEnum(p.info_write_protect_service, "info_write_protect_service", "Сервисная блокировка",
                      &device.listYesNo, ro);
    device.createEnum(p.info_write_protect_service_write, "info_write_protect_service_write", "Сервисная блокировка",
                      &device.listYesNo, rw);
}

// Called for ФЕНН Б and TrelC; for GaldV prActionTrimWait is not created here, so code that uses
// it must allow for that.
void buildTrimWait(HartDeviceCommon &device, DualInputParameters &p)
{
    // No value until the trim starts: it offers its own default then.
    static const QString caption = QStringLiteral("Пауза перед подстройкой");
    // The caption is static because the constructor receives its address, which thus stays valid
    // after the function returns. The key is assigned afterwards, as the constructor does not take
    // it.
    device.adopt(p.prActionTrimWait, new ParameterTime(&caption, QTime(0, 0, 1), QTime(9, 9, 9), rw))->key =
        "prActionTrimWait";
}

// Creates the calibration coefficients, floats and switches mixed, in the same order in which
// calibrationBlock lists them. A coefficient added, moved or removed here needs the same change
// there.
void buildCalibration(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p)
{
    // Exactly one of value and flag is set in a row. That choice decides whether a float or an
    // on/off switch is created, and the other pointer is null and must not be followed.
    struct Coefficient
    {
        ParameterFloat **value;
        ParameterEnum **flag;
        const char *name;
    };
    const Coefficient coefficients[] = {{&p.prCalibCoeffA, nullptr, "A"},
                                        {&p.prCalibCoeffB, nullptr, "B"},
                                        {&p.prCalibCoeffKB0, nullptr, "KB0"},
                                        {&p.prCalibCoeffKB1, nullptr, "KB1"},
                                        {&p.prCalibCoeffKA0, nullptr, "KA0"},
                                        {&p.prCalibCoeffKA1, nullptr, "KA1"},
                                        {&p.prCalibCoeffTclb, nullptr, "Tclb"},
                                        {nullptr, &p.prCalibCoeffFlTemfCompEn, "FlTemfCompEn"},
                                        {nullptr, &p.prCalibCoeffFlRUTCorrEn, "FlRUTCorrEn"},
                                        {nullptr, &p.prCalibCoeffFlITCorrEn, "FlITCorrEn"},
                                        {&p.prCalibCoeffR400, nullptr, "R400"},
                                        {&p.prCalibCoeffR4000, nullptr, "R4000"},
                                        {&p.prCalibCoeffU100, nullptr, "U100"},
                                        {&p.prCalibCoeffU1000, nullptr, "U1000"},
                                        {&p.prCalibCoeffR400_KB0, nullptr, "R400_KB0"},
                                        {&p.prCalibCoeffR400_KB1, nullptr, "R400_KB1"},
                                        {&p.prCalibCoeffU100_KB0, nullptr, "U100_KB0"},
                                        {&p.prCalibCoeffU100_KB1, nullptr, "U100_KB1"},
                                        {&p.prCalibCoeffExtCJC_offset, nullptr, "ExtCJC_offset"},
                                        {&p.prCalibCoeffExtCJC_scale, nullptr, "ExtCJC_scale"},
                                        {&p.prCalibCoeffIntCJC_offset, nullptr, "IntCJC_offset"},
                                        {&p.prCalibCoeffIntCJC_scale, nullptr, "IntCJC_scale"},
                                        {&p.prCalibCoeffDevT_offset, nullptr, "DevT_offset"},
                                        {&p.prCalibCoeffDevT_scale, nullptr, "DevT_scale"},
                                        {&p.prCalibCoeffIntCJC_gradient1_2_channel, nullptr,
                                         "IntCJC_gradient1_2_channel"}};
    // Nothing is known of the block until it is read: the floats stay unset and the switches on
    // code 0, which no item has.
    for (const Coefficient &c : coefficients) {
        // The key repeats the field name: "KB0" becomes "prCalibCoeffKB0". The caption is the bare
        // name; it is plain ASCII, so fromLatin1 is enough where Russian captions need fromUtf8.
        const QByteArray key = QByteArray("prCalibCoeff") + c.name;
        const QString caption = QString::fromLatin1(c.name);
        if (c.value)
            device.createFloat(*c.value, key, caption, unbounded, unbounded, rw)->format = 5;
        else
            device.createEnum(*c.flag, key, caption, &lists.listInputDiagnostic, rw)->setValue(0);
    }
}

// Creates the values a user enters for a procedure, kept separate from the parameters that show
// the device's current state, and the production data that some models have not yet received at
// this point.
void buildProcedureInputs(HartDeviceCommon &device, DualInputParameters &p, DualInputModel model)
{
    // The whole 24-bit field of command 124.
    device.createInt(p.action_info_serial_number_write, "action_info_serial_number_write",
                     "Идентификатор устройства", 0, 0xFFFFFF, rw);
    device.createDate(p.action_profile_date_write, "action_profile_date_write", "Дата производства", rw);
    // Completes the production data: TrelC lacks just the version here, GaldV all three values,
    // and ФЕНН Б already has them from buildParameters. Creating them again for that model would
    // replace the pointers in p.
    if (model == DualInputModel::TrelC) {
        device.createString(p.profile_mversion, "profile_mversion", "Метрологическая версия ПО", 255, ro);
    } else if (model == DualInputModel::GaldV) {
        buildProfile(device, p);
    }
    // Passwords are numbers from 0 to 65535, the range of an unsigned 16-bit field, and are
    // flagged as masked so they are treated differently from ordinary integers.
    for (const auto &password :
         {std::make_pair(&p.action_password, std::make_pair("action_password", "Пароль")),
          std::make_pair(&p.action_password_old, std::make_pair("action_password_old", "Текущий пароль")),
          std::make_pair(&p.action_password_new, std::make_pair("action_password_new", "Новый пароль"))}) {
        device.createInt(*password.first, password.second.first, QString::fromUtf8(password.second.second), 0,
                         0xFFFF, rw)
            ->setFlag(HParameter::FlagMasked);
    }
    device.createInt(p.action_factory_set_mode, "action_factory_set_mode", QString(), 0, 1, ro);
}

// Runs last because it connects parameters made earlier: the variable records must have their
// codes and precision parameters, and conf_probe_type must exist.
void buildReadTogether(HartDeviceCommon &device, DualInputParameters &p, DeviceParameterVariable *variables,
                       std::size_t variableCount)
{
    DeviceParameterMeasCommon &meas = device.measCommon;
    // Each displayed value is paired with the code of its own variable record: loop current 245,
    // then PV, SV, TV and QV from 246 to 249.
    const std::pair<HParameter *, int> shown[] = {
        {meas.prValueVI, 245}, {meas.prValuePV, 246}, {meas.prValueSV, 247}, {meas.prValueTV, 248}, {meas.prValueQV, 249}};
    // Ties the value to the precision parameter of the matching record, since the value cannot be
    // shown with the right number of decimals without it. The lookup result is used directly, so a
    // code added above must have a row in variableRows.
    for (const auto &value : shown)
        device.addEnsureInitList(value.first, findVariable(variables, variableCount, value.second)->prPresicion);

    // A new sensor type brings new sensor limits and a new range.
    DeviceParameterInfoCommon &info = device.infoCommon;
    device.addEnsureReadOnWrite(p.conf_probe_type)->parameters
        << info.info_pv_limit_utl << info.info_pv_limit_ltl << info.info_pv_range_val_hi << info.info_pv_range_val_lo;
}


} // namespace

// Fills the lists for one model and has to run before buildParameters. Lists for features the
// model lacks are left as they were: compensation, trim and relay each depend on a model check,
// and the matching build functions have to follow the same checks.
void buildLists(HartDeviceCommon &device, DualInputLists &lists, DualInputModel model)
{
    const bool fenn = isFennB(model);
    // The codes are variable codes and must match the rows of variableRows. T1 has to stay first,
    // since buildSelection takes the PV default from index 0.
    QList<ListItem> pv{{"T1", 0},
                       {"T2", 1},
                       {"T1 - T2", 2},
                       {"|T1 - T2|", 3},
                       {"Среднее T1, T2", 4},
                       {"Минимум T1, T2", 5},
                       {"Максимум T1, T2", 6},
                       {"T1 или T2", 7}};
    if (!fenn)
        pv << ListItem("T1 (с коррекцией)", 8) << ListItem("T2 (с коррекцией)", 9);
    lists.listPvMode = pv;
    // The cold junction follows directly after the last PV choice: codes 0 to 7 are taken for ФЕНН
    // Б and 0 to 9 otherwise, giving 8 or 10. The electronics temperature is the code after it, 9
    // or 11, as in variableRows.
    const qint16 junction = fenn ? 8 : 10;
    lists.listVariableMode = pv;
    // Added at the end because buildSelection finds the TV and QV defaults as the last two items.
    lists.listVariableMode << ListItem(model == DualInputModel::GaldV ? "T клемм" : "T кхс", junction)
                           << ListItem("T электроники", qint16(junction + 1));

    lists.listProbeType = probeTypes(model);
    // The codes equal the number of wires, and index 2 is used as the default in buildSensor.
    lists.listSensorConnection = {{"2 провода", 2}, {"3 провода", 3}, {"4 провода", 4}};
    lists.listTemStandart = {{"IPTS-68", 1},         {"ITS-90", 2},      {"Не используется", 250},
                             {"Нет", 251},           {"Неизвестная", 252}, {fenn ? "Особая" : "Особенная", 253}};
    lists.listProbeConnection = {{"Одиночное", 1}, {"Двойное", 240}};
    if (hasCompensation(model))
        lists.listCompType = {{"Внутренний", 1}, {"Внешний", 2}, {"Фиксированный", 3}};
    lists.listSafetyProfile = {{"SIL", 85}, {"NAMUR", 137}, {"Стандартный", 150}};
    // 0x55 and 0xAA are 01010101 and 10101010, opposite in every bit, so a single changed bit
    // cannot turn one into the other. The codes are not 0 and 1, hence these lists cannot stand in
    // for the shared off/on list or the other way round.
    const QList<ListItem> onOff{{"Вкл", 0x55}, {"Выкл", 0xAA}};
    // Three separate lists with equal contents, so each diagnostic can get different choices
    // later. This first one is also used for the calibration switches, which would change with it.
    lists.listInputDiagnostic = onOff;
    lists.listCorrDiagnostic = onOff;
    lists.listLineDiagnostic = onOff;
    if (hasTrim(model)) {
        lists.listAdcRate = {{"Высокая", 0}, {"Низкая", 1}};
        lists.listTrimState = {{"Выкл", 0}, {"Вкл", 1}};
        // Emptied first because the items below are appended; a second call would otherwise offer
        // the counts 2 to 8 twice.
        lists.listTrimCount.clear();
        // The code is the number of points itself, so "5" has code 5. The least is two points, the
        // fewest that can fix a straight line.
        for (qint16 count = 2; count <= 8; ++count)
            lists.listTrimCount << ListItem(QString::number(count), count);
    }
    // The relay choices use small codes starting at 0 and buildRelay sets two defaults by code, so
    // the codes 0 of the lock and 250 of the test have to remain in these lists.
    if (fenn) {
        lists.listRelayLockCode = {{"Вкл", 1}, {"Выкл", 0}};
        lists.listRelayTest = {{"Вкл", 1}, {"Выкл", 0}, {"Отключено", 250}};
        lists.listRelayState = {{"Разблокировано", 0}, {"Всегда включено", 1}, {"Всегда выключено", 2}};
        lists.listRelayAlarmFunc = {{"не влияет", 0}, {"включить при ошибке", 1}, {"выключить при ошибке", 2}};
        lists.listRelaySetpointFunc = {{"не влияет", 0},
                                       {"вкл.  если больше", 1},
                                       {"выкл. если больше", 2},
                                       {"вкл.  если меньше", 3},
                                       {"выкл. если меньше", 4}};
    }
    // The same list object, so the common alarm level offers the three levels as well.
    device.listAlarmCode = {{"Высокий", 0}, {"Низкий", 1}, {"Нет", 251}};
}

// Entry point after buildLists. The helpers receive the same device, lists and p, and fill p step
// by step; variables must point to one record per row of variableRows. Since objects are created
// into p on every run, calling it twice on one p replaces the pointers from the first call.
void buildParameters(HartDeviceCommon &device, DualInputLists &lists, DualInputParameters &p,
                     DeviceParameterVariable *variables, std::size_t variableCount, DualInputModel model)
{
    buildDefaultTexts(device, model);
    buildSelection(device, lists, p);

    const QVector<VariableRow> rows = variableRows(model);
    // The caller chooses the array size per model, 16 or 18 records. Q_ASSERT is dropped in
    // release builds, so the loop below relies on the caller having got this right.
    Q_ASSERT(std::size_t(rows.size()) == variableCount);
    for (int i = 0; i < rows.size(); ++i) {
        const VariableRow &row = rows.at(i);
        const QString name = QString::fromUtf8(row.name);
        device.formatVariableParameters(&variables[i], row.code, &name, row.precisionEditable,
                                        row.dampingWritable);
    }

    // statusBits describes the flags of this model and createAll turns the descriptions into
    // parameters in p.
    StatusBit::createAll(device, statusBits(p, model));
    buildStatistics(device, p, model);
    // Both branches build the output, diagnostics and sensor groups, in a different order. None of
    // these helpers reads a parameter that another of them put into p; they depend on the lists
    // and on what the device already holds. The relay exists in this branch alone and the trim
    // points in the other.
    if (isFennB(model)) {
        buildOutput(device, p);
        buildProfile(device, p);
        buildDiagnostics(device, lists, p, model);
        buildSensor(device, lists, p, model);
        buildRelay(device, lists, p);
        buildTrimWait(device, p);
    } else {
        if (model == DualInputModel::TrelC)
            device.createDate(p.profile_date, "profile_date", "Дата производства", ro)->setValue(QDate(1900, 1, 1));
        buildSensor(device, lists, p, model);
        buildDiagnostics(device, lists, p, model);
        buildOutput(device, p);
        if (model == DualInputModel::TrelC) {
            device.createInt(p.profile_crc, "profile_crc", "CRC", HartDeviceCommon::fullRange,
                             HartDeviceCommon::fullRange, ro)
                ->displayMode = 1;
        }
        buildTrim(device, lists, p);
        if (model == DualInputModel::TrelC)
            buildTrimWait(device, p);
    }
    // Common to every model. These three come last, and buildReadTogether has to be the final one
    // because it follows pointers that the earlier steps stored.
    buildCalibration(device, lists, p);
    buildProcedureInputs(device, p, model);
    buildReadTogether(device, p, variables, variableCount);
}

// Describes the status flags without creating them: a row holds the address of the field in p, the
// key, the caption and the bit number. The rows point into p, so the result must not outlive it.
// Bit numbers are given explicitly, which allows gaps such as 15 or 46 to 63 and lets a model omit
// a flag without shifting the others.
QVector<StatusBit> statusBits(DualInputParameters &p, DualInputModel model)
{
    const bool fenn = isFennB(model);
    QVector<StatusBit> bits{
        {&p.status_spec_data_timeout, "status_spec_data_timeout", "Таймаут измерений", 0},
        {&p.status_spec_adc_saturated, "status_spec_adc_saturated", "Насыщение АЦП", 1},
        {&p.status_spec_sn_wire_break, "status_spec_sn_wire_break", "Обрыв сенсора", 2},
        {&p.status_spec_sn_short_circuit, "status_spec_sn_short_circuit", "Короткое замыкание сенсора", 3},
        {&p.status_spec_sn_backup_switch, "status_spec_sn_backup_switch", "Переключение на резервный сенсор", 4},
        {&p.status_spec_sn_line_resist, "status_spec_sn_line_resist", "Сопротивление линии сенсора", 5},
        {&p.status_spec_analog_output, "status_spec_analog_output", "Ошибка аналогового выхода", 6},
        {&p.status_spec_config_error, "status_spec_config_error", "Ошибка конфигурации", 7},
        // "K1K2" with Latin K's, the other pairs with Cyrillic ones, as the device's texts have it.
        {&p.status_break_k1k2, "status_break_k1k2", "Обрыв K1K2", 8},
        {&p.status_break_k3k4, "status_break_k3k4", "Обрыв К3К4", 9}};
    // Bits 10 and 11 report different terminal pairs by model, K1K3 and K2K4 here, K1K4 and K2K3
    // otherwise. They are stored in different fields, so the fields of the other pairs are not
    // filled.
    if (fenn) {
        bits << StatusBit{&p.status_break_k1k3, "status_break_k1k3", "Обрыв К1К3", 10}
             << StatusBit{&p.status_break_k2k4, "status_break_k2k4", "Обрыв К2К4", 11};
    } else {
        bits << StatusBit{&p.status_break_k1k4, "status_break_k1k4", "Обрыв К1К4", 10}
             << StatusBit{&p.status_break_k2k3, "status_break_k2k3", "Обрыв К2К3", 11};
    }
    bits << StatusBit{&p.status_break_sensor1, "status_break_sensor1", "Обрыв сенсора 1", 12}
         << StatusBit{&p.status_break_sensor2, "status_break_sensor2", "Обрыв сенсора 2", 13};
    if (hasCompensation(model))
        bits << StatusBit{&p.status_break_cjc, "status_break_cjc", "Обрыв КХС", 14};
    // Entry i has the key number i + 1 and bit 16 + i: the first is "status_log_err1" at bit 16.
    // Bit 24 is the jumper flag, so this range has room for eight entries at most.
    for (int i = 0; i < int(p.status_log_err.size()); ++i) {
        bits << StatusBit{&p.status_log_err[size_t(i)], "status_log_err" + QByteArray::number(i + 1),
                          QStringLiteral("Лог: Ошибка %1").arg(i + 1), 16 + i};
    }
    bits << StatusBit{&p.status_mem_lockout_jumper, "status_mem_lockout_jumper", "Аппаратная блокировка", 24}
         << StatusBit{&p.status_mem_ram_test_error, "status_mem_ram_test_error", "Ошибка тестирования ОЗУ", 25}
         << StatusBit{&p.status_mem_par_recovery, "status_mem_par_recovery", "Параметры восстановлены", 26}
         << StatusBit{&p.status_mem_rom_par_error, "status_mem_rom_par_error", "Ошибка параметров в ПЗУ", 27}
         << StatusBit{&p.status_mem_factory_par, "status_mem_factory_par", "Ошибка заводских параметров", 28}
         << StatusBit{&p.status_mem_loading_error, "status_mem_loading_error", "Ошибка загрузки", 29}
         << StatusBit{&p.status_mem_ram_par_err, "status_mem_ram_par_err", "Ошибка параметров в ОЗУ", 30}
         << StatusBit{&p.status_mem_restore_error, "status_mem_restore_error", "Ошибка восстановления параметров",
                      31}
         << StatusBit{&p.status_analog_alarm_loopon, "status_analog_alarm_loopon", "Ток ошибки вкл/выкл", 32}
         << StatusBit{&p.status_analog_alarm_delay, "status_analog_alarm_delay", "Задержка тока ошибки", 33}
         << StatusBit{&p.status_analog_out_test_mode, "status_analog_out_test_mode", "Тест аналогового выхода", 34}
         << StatusBit{&p.status_analog_out_uv_mode, "status_analog_out_uv_mode",
                      "Низкое напряжение аналогового выхода", 35}
         << StatusBit{&p.status_analog_out_poor_acc, "status_analog_out_poor_acc", "Ошибка аналогового выхода", 36}
         << StatusBit{&p.status_analog_out_lo_sat, "status_analog_out_lo_sat", "Нижний уровень аналогового выхода",
                      37}
         << StatusBit{&p.status_analog_out_hi_sat, "status_analog_out_hi_sat", "Верхний уровень аналогового выхода",
                      38}
         << StatusBit{&p.status_analog_out_clb_err, "status_analog_out_clb_err",
                      "Ошибка калибровки аналогового выхода", 39};
    // Bits 40 to 45 are described for the model with a relay; for the others the numbering passes
    // from 39 straight to 64.
    if (fenn) {
        bits << StatusBit{&p.status_relay_active, "status_relay_active", "Состояние реле", 40}
             << StatusBit{&p.status_relay_delay, "status_relay_delay", "Задержка реле", 41}
             << StatusBit{&p.status_relay_setpoint, "status_relay_setpoint", "Уставка реле", 42}
             << StatusBit{&p.status_relay_alarm, "status_relay_alarm", "Тревога реле", 43}
             << StatusBit{&p.status_relay_lock, "status_relay_lock", "Блокировка реле", 44}
             << StatusBit{&p.status_relay_test, "status_relay_test", "Тест реле", 45};
    }
    // Bits 64 to 71 follow the order of HART's Standardized Status 0, byte 8 of a command 48
    // reply: 8 × 8 = 64. Bit 72 is then the first bit of the byte after it.
    bits << StatusBit{&p.status_deff_simulation, "status_deff_simulation", "Режим симуляции", 64}
         << StatusBit{&p.status_deff_nval_mem_err, "status_deff_nval_mem_err", "Ошибка с ПЗУ", 65}
         << StatusBit{&p.status_deff_val_mem_err, "status_deff_val_mem_err", "Ошибка в ОЗУ", 66}
         << StatusBit{&p.status_deff_wd_reset, "status_deff_wd_reset", "Сторожевой таймер", 67}
         << StatusBit{&p.status_deff_voltage_rng, "status_deff_voltage_rng", "Плохое питание", 68}
         << StatusBit{&p.status_deff_cond_rng, "status_deff_cond_rng", "Плохие внешние условия", 69}
         << StatusBit{&p.status_deff_elect_fail, "status_deff_elect_fail", "Сбой электроники", 70}
         << StatusBit{&p.status_deff_conf_lock, "status_deff_conf_lock", "Конфигурация устройства защищена", 71}
         << StatusBit{&p.status_simulation_on, "status_simulation_on", "Режим симуляции статусов", 72};
    return bits;
}

// The array arrives as pointer and length, while variableByCode expects something it can iterate
// over; this function bridges the two, so array sizes may differ by model.
DeviceParameterVariable *findVariable(DeviceParameterVariable *variables, std::size_t count, int code)
{
    // A minimal range over the caller's records: begin and end are all that iteration needs. It
    // copies no records, so the pointer found leads to the caller's own array.
    struct Records
    {
        DeviceParameterVariable *first;
        std::size_t count;
        DeviceParameterVariable *begin() const { return first; }
        DeviceParameterVariable *end() const { return first + count; }
    };
    Records records{variables, count};
    return HartDeviceCommon::variableByCode(records, code);
}

// Collects the pointers as they stand at the time of the call, so it is useful after
// buildParameters has created them. The order equals that of the table in buildCalibration: 25
// entries, with the three switches at indexes 7 to 9 among the floats. Callers see the common base
// type and cannot assume a float at every index.
QVector<HParameter *> calibrationBlock(const DualInputParameters &p)
{
    return {p.prCalibCoeffA,
            p.prCalibCoeffB,
            p.prCalibCoeffKB0,
            p.prCalibCoeffKB1,
            p.prCalibCoeffKA0,
            p.prCalibCoeffKA1,
            p.prCalibCoeffTclb,
            p.prCalibCoeffFlTemfCompEn,
            p.prCalibCoeffFlRUTCorrEn,
            p.prCalibCoeffFlITCorrEn,
            p.prCalibCoeffR400,
            p.prCalibCoeffR4000,
            p.prCalibCoeffU100,
            p.prCalibCoeffU1000,
            p.prCalibCoeffR400_KB0,
            p.prCalibCoeffR400_KB1,
            p.prCalibCoeffU100_KB0,
            p.prCalibCoeffU100_KB1,
            p.prCalibCoeffExtCJC_offset,
            p.prCalibCoeffExtCJC_scale,
            p.prCalibCoeffIntCJC_offset,
            p.prCalibCoeffIntCJC_scale,
            p.prCalibCoeffDevT_offset,
            p.prCalibCoeffDevT_scale,
            p.prCalibCoeffIntCJC_gradient1_2_channel};
}

// Converts the fixed range of −50 to 100 °C into the given temperature unit and returns true. For
// an unknown unit it returns false and writes nothing, so the caller has to set both outputs
// beforehand.
bool compensationRange(int unitCode, float *minimum, float *maximum)
{
    const double low = -50.0;
    const double high = 100.0;
    double offset = 0.0;
    double scale = 1.0;
    // scale and offset start as the identity, so °C needs no change. In °F the result is −50 × 1.8
    // + 32 = −58 to 100 × 1.8 + 32 = 212; in kelvin it is 223.15 to 373.15.
    switch (unitCode) {
    case 32: // °C
        break;
    case 33: // °F
        scale = 1.8;
        offset = 32.0;
        break;
    case 34: // °R
        scale = 1.8;
        // 491.67 is 273.15 × 1.8, the freezing point of water in °R, which gives limits of 401.67
        // and 671.67.
        offset = 491.67;
        break;
    case 35: // K
        offset = 273.15;
        break;
    default:
        return false;
    }
    *minimum = float(low * scale + offset);
    *maximum = float(high * scale + offset);
    return true;
}

} // namespace DualInputFamily
