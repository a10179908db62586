/*
 * Builds what the HART devices share: choice lists, parameters, universal and common-practice
 * commands, actions, and the rules that tie them together. A model extends the build steps and has
 * to call each base version, which marks itself; build() then adds the read-back rules and reports
 * a step without a mark. Commands map bit offsets to parameters, so a reply fills them and sets
 * off rules, such as the one that derives the fixed-current mode from the loop current. Lists come
 * before parameters, and parameters before commands, actions and menus, because later steps use
 * pointers made by earlier ones.
 */
#include "hartdevicecommon.h"

#include "commontexts.h"
#include "deviceparametervariabletrim.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommonactionslots.h"
#include "hartensureentry.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartmodehold.h"
#include "hartprotocol.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "passwordscope.h"
#include "samplebuffer.h"

#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTime>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>
#include <utility>

namespace {

// One handler for the whole process, kept in a local static so that it is constructed on first
// use, whatever the order in which static objects start. Returning a reference lets the setter
// assign it. It is empty until set.
HartDeviceCommon::BuildFailureHandler &buildFailureHandler()
{
    static HartDeviceCommon::BuildFailureHandler handler;
    return handler;
}

// Built the same way as the failure handler. While it is empty, startFunction returns without
// queuing anything, so an edit of the fixed current starts no procedure.
HartDeviceCommon::FunctionStarter &functionStarter()
{
    static HartDeviceCommon::FunctionStarter starter;
    return starter;
}

// Unit texts shared by every device: CommonTexts texts 13 and 15.
const QString *secondsText()
{
    return CommonTexts::instance()->text(13);
}

const QString *milliampereText()
{
    return CommonTexts::instance()->text(15);
}

// Latin-1 keys of the common records: "<record>.<field>".
QByteArray infoKey(const char *field)
{
    return QByteArray("infoCommon.") + field;
}

QByteArray measKey(const char *field)
{
    return QByteArray("measCommon.") + field;
}

QByteArray actionsKey(const char *field)
{
    return QByteArray("dataCommonActions.") + field;
}

// Percentage of every procedure time; tests shorten the waits through it.
std::atomic<int> procedureTimePercent{100};

// Pairs one build step with the expression and the message that are reported when the step left no
// mark.
struct BuildCheck
{
    HartDeviceCommon::enumBuildId id;
    const char *expression;
    const char *message;
};

// The messages pad the step names so that "method" lines up.
const BuildCheck buildChecks[] = {
    {HartDeviceCommon::enumBuildId::listItems, "checkBuildId(enumBuildId::listItems)",
     "build fail: HartDeviceCommon::buildListItems  method was not called in child device!"},
    {HartDeviceCommon::enumBuildId::parameters, "checkBuildId(enumBuildId::parameters)",
     "build fail: HartDeviceCommon::buildParameters method was not called in child device!"},
    {HartDeviceCommon::enumBuildId::commands, "checkBuildId(enumBuildId::commands)",
     "build fail: HartDeviceCommon::buildCommands   method was not called in child device!"},
    {HartDeviceCommon::enumBuildId::actions, "checkBuildId(enumBuildId::actions)",
     "build fail: HartDeviceCommon::buildActions    method was not called in child device!"},
    {HartDeviceCommon::enumBuildId::menulist, "checkBuildId(enumBuildId::menulist)",
     "build fail: HartDeviceCommon::buildMenuList   method was not called in child device!"},
};

// Passed in the place of a source file name when a missing step is reported.
const char buildCheckSource[] = "Source/Devices/hartdevicecommon";

} // namespace

// With a handler set, build() reports each missing step to it and carries on once it returns, so
// one build can report several. An empty handler brings back qt_assert_x, which ends the program
// at the first missing step.
void HartDeviceCommon::setBuildFailureHandler(BuildFailureHandler handler)
{
    buildFailureHandler() = std::move(handler);
}

void HartDeviceCommon::setFunctionStarter(FunctionStarter starter)
{
    functionStarter() = std::move(starter);
}

HartDeviceCommon::HartDeviceCommon() = default;

// The parameters go with HartDevice, which owns every one the builders made.
HartDeviceCommon::~HartDeviceCommon() = default;

qint64 HartDeviceCommon::procedureTime(qint64 ms)
{
    // Zero and negative times pass through unscaled, so a caller can give them a meaning of their
    // own.
    if (ms <= 0)
        return ms;
    // Multiplies before dividing so that short times keep their precision: 5000 ms at 10 percent
    // gives 500 ms. The lower bound keeps a real wait from becoming zero: 50 ms at 1 percent would
    // be 0 and comes out as 1 ms, and so does any positive time at 0 percent.
    return qMax<qint64>(1, ms * procedureTimePercent.load() / 100);
}

void HartDeviceCommon::setProcedureTimePercent(int percent)
{
    // A negative percentage counts as 0, which procedureTime turns into waits of 1 ms. The value
    // is atomic because procedures may read it from another thread than the one that sets it.
    procedureTimePercent = qMax(0, percent);
}

void HartDeviceCommon::setMeasureEnabled(bool on)
{
    HartDevice::setMeasureEnabled(on);
    // A device that was never built has no values yet.
    for (ParameterDouble *value : measuredValues()) {
        if (value)
            value->setMeasured(on);
    }
}

// A model that skips a base step is a programming error that would leave the device half built:
// stop at once, in release builds too, naming the step.
void HartDeviceCommon::build()
{
    // Has to come first: the rules below search the finished commands and parameters. Run earlier,
    // writtenByCommands would find an empty command list and no read-back rule would be added.
    HartDevice::build();
    // The device keeps its limits, range and the variables mapped to PV in the PV's unit, and a
    // variable's limits in its own: which of them a write of the PV unit (44), of what the dynamic
    // variables show (51) or of a variable's unit (53) changes is the device's business.
    for (HParameter *written : writtenByCommands({44, 51, 53}))
        readBackUnitsOnWrite(written);
    // Which variable PV shows (51) is what command 8 classifies, and a PV unit of another
    // quantity (44) may move the device to another class.
    if (infoCommon.info_pv_class) {
        for (HParameter *written : writtenByCommands({44, 51}))
            addEnsureReadOnWrite(written, infoCommon.info_pv_class);
    }
    // PV's damping (34) is its variable's, and a variable's (55) is PV's when it is mapped there.
    for (HParameter *written : writtenByCommands({34, 55}))
        readBackDampingOnWrite(written);
    // The range (35) is in the PV's unit (44): a range edit goes out only in a unit the device took.
    const DeviceParameterInfoCommon &info = infoCommon;
    for (HParameter *unit : writtenByCommands({44})) {
        // The casts give the list one element type, since the unit is an enum parameter and the
        // two ends are floats. Each of the three depends on the unit, because command 35 sends
        // them together.
        for (HParameter *range : {static_cast<HParameter *>(info.info_pv_range_units),
                                  static_cast<HParameter *>(info.info_pv_range_val_hi),
                                  static_cast<HParameter *>(info.info_pv_range_val_lo)}) {
            if (range)
                addEditDependency(range, unit);
        }
    }
    // Checked at the end, when each step has had its chance to run. A step marks itself in its
    // base version, so a model that overrides a step without calling the base is caught here.
    for (const BuildCheck &check : buildChecks) {
        if (checkBuildId(check.id))
            continue;
        if (buildFailureHandler())
            buildFailureHandler()(check.expression, check.message, buildCheckSource);
        else
            qt_assert_x(check.expression, check.message, buildCheckSource, __LINE__);
    }
}

QList<HParameter *> HartDeviceCommon::configurationIdentity() const
{
    // Gives both codes or nothing, so a caller never compares a configuration by the device type
    // alone or by the maker alone.
    if (!infoCommon.info_device_type || !infoCommon.info_manufacture_id)
        return {};
    return QList<HParameter *>() << infoCommon.info_device_type << infoCommon.info_manufacture_id;
}

// Complements the user-change rule on the same parameter, which covers typed values. A copy that
// leaves the mode unchanged does not count as a choice.
void HartDeviceCommon::takeCopiedChoice(HParameter *parameter)
{
    // A loop-current mode copied in is chosen as a typed one is: an address typed later leaves it.
    if (parameter == infoCommon.conf_out_current_mode && parameter->isChanged())
        loopModeChosen = true;
}

QList<HParameter *> HartDeviceCommon::ownValues() const
{
    const DeviceParameterInfoCommon &info = infoCommon;
    QList<HParameter *> values{info.device_address, info.info_tag,  info.info_long_tag,  info.info_descriptor,
                               info.info_message,   info.info_date, info.info_asm_number};
    // The serial numbers of the instrument and of its sensors are each unit's own as well.
    values << info.conf_pv_serial_num << info.info_pv_serial_num << serialNumberParameter << m_unitSerials;
    // Slots that the model left empty are dropped here, so callers can use each element without a
    // null test.
    values.removeAll(nullptr);
    return values;
}

// Null and repeated parameters are ignored, so ownValues lists each sensor's serial number from
// this list once. formatVariableParameters calls this for each record it fills.
void HartDeviceCommon::addUnitSerial(HParameter *parameter)
{
    if (parameter && !m_unitSerials.contains(parameter))
        m_unitSerials.append(parameter);
}

// Gathers the three PV units and the two units of each variable record into one read-back entry
// for the written parameter. The list of variable units is copied as it is now, so a record
// formatted after build() would be left out of the read-back.
void HartDeviceCommon::readBackUnitsOnWrite(HParameter *written)
{
    const DeviceParameterInfoCommon &info = infoCommon;
    HartEnsureEntry *entry = addEnsureReadOnWrite(written);
    for (HParameter *parameter : {static_cast<HParameter *>(measCommon.prUnitsPV),
                                  static_cast<HParameter *>(info.info_pv_limit_units),
                                  static_cast<HParameter *>(info.info_pv_range_units)}) {
        if (parameter)
            entry->parameters.append(parameter);
    }
    entry->parameters += m_variableUnits;
}

// Works like readBackUnitsOnWrite, with one difference: the written damping itself is left out.
// Writing 34 therefore reads back the dampings of the variable records, while writing 55 reads
// back PV's damping and those of the other records.
void HartDeviceCommon::readBackDampingOnWrite(HParameter *written)
{
    HartEnsureEntry *entry = addEnsureReadOnWrite(written);
    // The write's own reply tells what the device took of the written value itself.
    for (HParameter *damping : QList<HParameter *>{infoCommon.info_pv_damping} + m_variableDampings) {
        if (damping && damping != written)
            entry->parameters.append(damping);
    }
}

// Finds the parameters that the given write commands send, so that rules can be tied to them
// without knowing which commands a model has. For 34 and 55 it yields info_pv_damping and the
// damping of each record that got a command 55. Constants such as the variable code are passed
// over, action commands do not count, and a parameter sent by two commands appears once. A number
// the device does not have adds nothing.
QList<HParameter *> HartDeviceCommon::writtenByCommands(std::initializer_list<int> numbers) const
{
    QList<HParameter *> written;
    for (const HartCommand *command : qAsConst(commands)) {
        if (command->kind != HartCommand::Write ||
            std::find(numbers.begin(), numbers.end(), int(command->number)) == numbers.end())
            continue;
        for (const HartCommandData *item : command->requestItems) {
            if (item->itemKind == HartCommandData::ParameterItem && item->parameter &&
                !written.contains(item->parameter))
                written.append(item->parameter);
        }
    }
    return written;
}

bool HartDeviceCommon::valueBounds(const HParameter *parameter, const ValueOf &valueOf, double &minimum,
                                   double &maximum) const
{
    const DeviceParameterInfoCommon &info = infoCommon;
    // A result of false means that no bounds apply and leaves minimum and maximum untouched.
    // Bounds exist just for the two ends of the PV range, and only on a device that asks for them
    // through rangeInsideSensorLimits.
    if (!rangeInsideSensorLimits || !parameter ||
        (parameter != info.info_pv_range_val_hi && parameter != info.info_pv_range_val_lo))
        return false;
    const ParameterFloat *upper = info.info_pv_limit_utl;
    const ParameterFloat *lower = info.info_pv_limit_ltl;
    // Both limits must have come from the device. Their presets are 0, and bounds made from those
    // would confine the range to the single value 0.
    if (!upper || !lower || !info.info_pv_limit_units || !info.info_pv_range_units ||
        upper->readState != HParameter::StateRead || lower->readState != HParameter::StateRead)
        return false;
    // The limits in the range's unit: a range in metres against limits in millimetres.
    double scale = 1.0;
    // The units are asked from the caller, so a value other than the stored one can be judged.
    // With limits in millimetres (49) and a range in metres (45) the scale is 0.001, and an upper
    // limit of 5000 becomes 5. Units that cannot be converted give no bounds.
    if (!unitScale(int(valueOf(info.info_pv_limit_units)), int(valueOf(info.info_pv_range_units)), scale))
        return false;
    // The float limits scaled by a factor that is no power of two come out a few ulps off: a range
    // at the limit itself stays inside.
    const double slack = scale == 1.0 ? 0.0 : 1e-9;
    // The slack is taken from the magnitude, so it widens the interval outward for negative limits
    // too: a scaled lower limit of -100 becomes -100.0000001 and an upper limit of 5 becomes
    // 5.000000005. A limit that is not finite gives NaN in place of a number.
    const auto bound = [scale, slack](float limit, double side) {
        return std::isfinite(limit) ? double(limit) * scale + side * slack * std::fabs(double(limit) * scale) : qQNaN();
    };
    minimum = bound(lower->value, -1.0);
    maximum = bound(upper->value, 1.0);
    return true;
}

// Finds the factor that turns a value in one unit into another. From code 7 to code 12 it is 1e5 /
// 1e3 = 100, so 2 bar become 200 kPa. Equal codes always succeed with 1, even when the table does
// not list them. Temperatures are absent, because °C and °F differ by an offset that a factor
// cannot express. On failure scale keeps its old value.
bool HartDeviceCommon::unitScale(int from, int to, double &scale)
{
    if (from == to) {
        scale = 1.0;
        return true;
    }
    // Units of one quantity by their size in its base unit (metre, pascal); others are not converted.
    struct Unit
    {
        int code;
        int quantity;
        double size;
    };
    static const Unit units[] = {
        {44, 0, 0.3048},   {45, 0, 1.0},      {47, 0, 0.0254},     {48, 0, 0.01},     {49, 0, 0.001},
        {5, 1, 133.322387}, {6, 1, 6894.75729}, {7, 1, 1e5},         {8, 1, 100.0},     {10, 1, 98066.5},
        {11, 1, 1.0},      {12, 1, 1e3},      {14, 1, 101325.0},   {176, 1, 9.80665}, {237, 1, 1e6},
        {239, 1, 9.80638}};
    const Unit *a = nullptr;
    const Unit *b = nullptr;
    for (const Unit &unit : units) {
        if (unit.code == from)
            a = &unit;
        if (unit.code == to)
            b = &unit;
    }
    // Both units must be known and measure the same quantity; dividing a length by a pressure
    // would give a number without meaning.
    if (!a || !b || a->quantity != b->quantity)
        return false;
    scale = a->size / b->size;
    return true;
}

bool HartDeviceCommon::handleResponse(HartCommand &command, const char *data, int length)
{
    // The frame reader has stored the reply's second status byte in the base's byte of this name.
    const quint8 status = HartDevice::fieldDeviceStatus;
    // The bits are stored before the base handles the reply's data. Data such as the loop current
    // sets off syncFixedCurrentMode, which reads bit 3, and in this order it sees the bit of the
    // same reply. A status of 0x48 sets bits 3 and 6 and clears the other six.
    for (int bit = 0; bit < int(fieldDeviceStatus.size()); ++bit) {
        ParameterEnum *parameter = fieldDeviceStatus[bit];
        if (!parameter)
            continue;
        parameter->setValue((status >> bit) & 1);
        parameter->readState = HParameter::StateRead;
        // The bit is the device's own report, so it becomes the stored value at once and does not
        // stand as a change waiting to be written.
        parameter->commit();
    }
    return HartDevice::handleResponse(command, data, length);
}

void HartDeviceCommon::buildListItems()
{
    // These lists are members whose addresses the parameters receive, so this step precedes
    // buildParameters. createEnum selects the first item, which makes the order matter: the first
    // entry is what a parameter shows before a reply arrives.
    markBuilt(enumBuildId::listItems);

    // A short list for temperature and electrical values. A model that needs other units replaces
    // it after calling this step and before the parameters are made.
    listUnits = {{"-", 0},   {"°C", 32}, {"°F", 33}, {"°R", 34}, {"K", 35},   {"мВ", 36},
                 {"Ом", 37}, {"мА", 39}, {"%", 57},  {"В", 58},  {"кОм", 163}};
    listDeviceProfile = {{"Устройство автоматизации процессов", 1},
                         {"Дискретное устройство", 2},
                         {"Гибридное устройство", 3},
                         {"Система ввода/вывода", 4},
                         {"Дискретный адаптер", 14}};
    listPhysSignal = {{"Bell 202 ток", 0}, {"Bell 202 напряжение", 1}, {"RS-485", 2},
                      {"RS-232", 3},       {"Беспроводной", 4},        {"Особый", 6}};
    listTransferFunction = {{"Линейная", 0},
                            {"Квадратный корень", 1},
                            {"Квадратный корень от третей степени", 2},
                            {"Квадратный корень от пятой степени", 3},
                            {"Особая функция", 4},
                            {"Квадратичная", 5},
                            {"Дискретная", 230},
                            {"Нет", 251},
                            {"Неизвестная", 252},
                            {"Специальная функция", 253}};
    listAlarmCode = {{"Высокий", 0},           {"Низкий", 1},        {"Нет", 251},
                     {"Не используется", 250}, {"Неизвестный", 252}, {"Особый", 253}};
    listYesNo = {{"Нет", 0}, {"Да", 1}};

    // HART device-variable classifications: 0, then 64 to 90 and 96 to 111.
    static const char *const classes64[] = {"Температура",
                                            "Давление",
                                            "Объёмный расход",
                                            "Скорость",
                                            "Объём",
                                            "Length",
                                            "Время",
                                            "Mass",
                                            "Mass Flow",
                                            "Mass Per Volume",
                                            "Viscosity",
                                            "Angular Velocity",
                                            "Area",
                                            "Energy work",
                                            "Force",
                                            "Power",
                                            "Частота",
                                            "Analytical",
                                            "Capacitance",
                                            "Потенциал",
                                            "Ток",
                                            "Сопротивление",
                                            "Angle",
                                            "Conductance",
                                            "Volume Per Volume",
                                            "Volume Per Mass",
                                            "Concentration"};
    static const char *const classes96[] = {"Acceleration",
                                            "Turbidity",
                                            "Разница температур",
                                            "Volumetric Gas Flow Per Second",
                                            "Volumetric Gas Flow Per Minute",
                                            "Volumetric Gas Flow Per Hour",
                                            "Volumetric Gas Flow Per Day",
                                            "Volumetric Liquid Flow Per Second",
                                            "Volumetric Liquid Flow Per Minute",
                                            "Volumetric Liquid Flow Per Hour",
                                            "Volumetric Liquid Flow Per Day",
                                            "Thermal Expansion",
                                            "Volumetric Energy Density",
                                            "Mass Energy Density",
                                            "Torque",
                                            "Miscellaneous"};
    // The position in each array gives the code, so a text inserted in the middle would shift the
    // codes after it. Index 1 of the first array is 64 + 1 = 65 for pressure, and its 27 texts end
    // at 90; the 16 texts of the second end at 111.
    QList<ListItem> classification{{"Не используется", 0}};
    for (int i = 0; i < int(std::size(classes64)); ++i)
        classification.append({QString::fromUtf8(classes64[i]), qint16(64 + i)});
    for (int i = 0; i < int(std::size(classes96)); ++i)
        classification.append({QString::fromUtf8(classes96[i]), qint16(96 + i)});
    listClassification = classification;

    listOutType = {{"Активный", 0}, {"Пассивный", 1}};
    listOffOn = {{"Отключено", 0}, {"Включено", 1}};
    // These codes and those of the limit status below run from 0 to 3, the range of the two-bit
    // fields that formatVariableReadCommand takes from the status byte.
    listPdq = {{"Отказ", 0}, {"Низкое качество", 1}, {"Зафиксировано", 2}, {"Нет ошибок", 3}};
    listLimitStatus = {{"Не ограничено", 0}, {"Нижний предел", 1}, {"Верхний предел", 2}, {"Константа", 3}};
    listFamily = {{"Температура", 4},  {"Давление", 5},     {"Aктуатор", 6},       {"ПИД", 7},
                  {"PH", 8},           {"Проводимость", 9}, {"Сумматор", 10},      {"Уровень", 11},
                  {"Vortex flow", 12}, {"Mag flow", 13},    {"Coriolis flow", 14}, {"Не используется", 250}};

    QList<ListItem> precision;
    // The code of each item is the number of decimals itself, so the precision rules can pass the
    // chosen value straight to setPrecision. Code 0 shows as #X and code 3 as #X.XXX.
    for (int decimals = 0; decimals <= 9; ++decimals) {
        const QString text =
            decimals == 0 ? QStringLiteral("#X") : "#X." + QString(decimals, QLatin1Char('X'));
        precision.append({text, qint16(decimals)});
    }
    listPrecision = precision;

    listFixedCurrentMode = {{"Отключен", 0}, {"4 мА", 1},  {"12 мА", 2},
                            {"16 мА", 3},    {"20 мА", 4}, {"Ручной ввод", 5}};
    listFixedCurrentExitMode = {{"Отключить фиксированный ток", 0}, {"Оставлять фиксированный ток", 1}};
}

// The position in the array is the bit number, so bit must lie between 0 and 7; there is no range
// check. Bit 3 is the fixed loop current, on which syncFixedCurrentMode relies.
QString HartDeviceCommon::fieldDeviceStatusCaption(int bit)
{
    static const char *const captions[] = {
        "Процесс, связанный с первичной переменной, за эксплуатационными пределами полевого устройства",
        "Процесс, связанный с одной из вторичных переменных, за эксплуатационными пределами",
        "Токовый выход в насыщении",
        "Токовый выход зафиксирован",
        "Доступен дополнительный статус",
        "Произошла перезагрузка полевого устройства, либо питание было отключено, а затем включено",
        "Выполнено изменение настройки полевого устройства",
        "Возникла неисправность полевого устройства в результате аппаратной ошибки или сбоя"};
    return QString::fromUtf8(captions[bit]);
}

// One table for creating the bits, reading them and listing them in a menu, so that the three
// cannot drift apart. The last number is a bit offset in the reply: 48 is bit 0 of byte 6 and 53
// is bit 5 of the same byte. The slots are addresses inside this device, so the result must not
// outlive it.
QVector<StatusBit> HartDeviceCommon::statusExpandBits()
{
    DeviceParameterStatusExpand &s = statusExpand;
    return {
        {&s.status_expand_maintenance, "statusExpand.status_expand_maintenance", "Требуется обслуживание",
         48},
        {&s.status_expand_var_alert, "statusExpand.status_expand_var_alert",
         "Выход за диапазон одной из переменных устройства", 49},
        {&s.status_expand_critical_pow, "statusExpand.status_expand_critical_pow", "Критический сбой питания",
         50},
        {&s.status_expand_failure, "statusExpand.status_expand_failure", "Отказ", 51},
        {&s.status_expand_out_of_spec, "statusExpand.status_expand_out_of_spec", "Вне спецификации", 52},
        {&s.status_expand_function_check, "statusExpand.status_expand_function_check", "Проверка работы", 53},
    };
}

void HartDeviceCommon::buildParameters()
{
    // The choice lists must be filled by now. Values set in this step are presets that stand until
    // a reply replaces them.
    markBuilt(enumBuildId::parameters);
    DeviceParameterInfoCommon &info = infoCommon;
    const quint16 rw = HParameter::AccessReadWrite;
    const quint16 ro = HParameter::AccessReadOnly;

    createInt(info.info_device_type, infoKey("info_device_type"), "Код модели", 0, fullRange, ro)
        ->displayMode = 1;
    createInt(info.info_manufacture_id, infoKey("info_manufacture_id"), "Код производителя", 0, fullRange, ro)
        ->displayMode = 1;
    createString(info.info_device_type_text, infoKey("info_device_type_text"), "Модель", 255, ro)
        ->setText(modelName);
    createString(info.info_manufacture_id_text, infoKey("info_manufacture_id_text"), "Производитель", 255, ro)
        ->setText(makerName);
    // The name comes from the program and not from the reply, so no command would ever mark it as
    // read. Copying the state of the code makes the text count as read, or as failed, together
    // with the code it belongs to.
    addReferenceRule(info.info_device_type, [this] {
        infoCommon.info_device_type_text->setText(modelName);
        infoCommon.info_device_type_text->readState = infoCommon.info_device_type->readState;
    });
    addReferenceRule(info.info_manufacture_id, [this] {
        // Before revision 7 the reply ends ahead of the two-byte maker code: the maker is the
        // one-byte code in byte 1, the high byte of the expanded device type.
        ParameterInt *code = infoCommon.info_manufacture_id;
        const HartIdentity id = identity();
        // A failed state is what tells that the reply had no two-byte code. Revision 0 is left out
        // here, and the choice of commands 6 and 38 likewise treats it as a newer revision.
        if (code->readState == HParameter::StateFailed && id.universalRevision() != 0 &&
            id.universalRevision() < 7) {
            // An expanded device type of 0x1234 has 0x12 in byte 1, so the maker code becomes 18.
            // The steps that follow put the parameter in the state of a value that was read, and
            // the text below then takes over that state.
            code->setValueUnclamped(id.bytes[1]);
            code->commit();
            code->setInitialized(true);
            code->setHidden(false);
            code->readState = HParameter::StateRead;
        }
        infoCommon.info_manufacture_id_text->setText(makerName);
        infoCommon.info_manufacture_id_text->readState = infoCommon.info_manufacture_id->readState;
    });

    createInt(info.info_device_max_var, infoKey("info_device_max_var"), "Кол-во переменных", 0, 99, ro)
        ->setValue(11);
    createInt(info.info_prb_request, infoKey("info_prb_request"), "Преамбул в запросе", 0, 99, ro)
        ->setValue(5);
    // The limits of 5 and 20 hold for what the user may type; command 59 writes the value and
    // command 0 brings it back.
    createInt(info.info_prb_response, infoKey("info_prb_response"), "Преамбул в ответе", 5, 20, rw)
        ->setValue(5);
    createInt(info.device_address, infoKey("device_address"), "Адрес опроса", 0, 63, rw)->setValue(0);
    createInt(info.info_config_change, infoKey("info_config_change"), "Счётчик изменения настроек", 0,
              fullRange, ro);

    createInt(info.info_serial_number, infoKey("info_serial_number"), "Идентификатор устройства", fullRange,
              fullRange, ro);
    createInt(info.info_device_version, infoKey("info_device_version"), "Версия полевого устройства",
              fullRange, fullRange, ro);
    createInt(info.info_soft_version, infoKey("info_soft_version"), "Версия ПО", fullRange, fullRange, ro);
    createInt(info.info_hard_version, infoKey("info_hard_version"), "Версия оборудования", fullRange,
              fullRange, ro);
    createInt(info.info_hart_version, infoKey("info_hart_version"), "Версия протокола HART", 0, fullRange,
              ro);

    createEnum(info.info_out_profile, infoKey("info_out_profile"), "Профиль устройства", &listDeviceProfile,
               ro);
    createEnum(info.info_phys_signal, infoKey("info_phys_signal"), "Физический интерфейс", &listPhysSignal,
               ro);
    createEnum(info.info_pv_transf_func, infoKey("info_pv_transf_func"), "Функция передачи",
               &listTransferFunction, ro);
    createEnum(info.info_pv_alarm_code, infoKey("info_pv_alarm_code"), "Уровень тока ошибки", &listAlarmCode,
               ro);
    createEnum(info.info_pv_range_units, infoKey("info_pv_range_units"), "Единицы диапазона", &listUnits, ro);

    // Upper below lower until command 15 brings the device's range.
    createFloat(info.info_pv_range_val_hi, infoKey("info_pv_range_val_hi"), "Максимум преобразования PV",
                unbounded, unbounded, rw)
        ->setValue(-200.0f);
    createFloat(info.info_pv_range_val_lo, infoKey("info_pv_range_val_lo"), "Минимум преобразования PV",
                unbounded, unbounded, rw)
        ->setValue(850.0f);
    // The two ends carry no unit of their own in the reply, so the rule gives them the text of the
    // range unit whenever that changes.
    addUnitRule(info.info_pv_range_units, {info.info_pv_range_val_hi, info.info_pv_range_val_lo});

    createEnum(info.info_write_protect, infoKey("info_write_protect"), "Блокировка записи", &listYesNo, ro);
    createEnum(info.info_write_protect_write, infoKey("info_write_protect_write"), "Блокировка записи",
               &listYesNo, rw);
    // The upper limit is 2^24 - 1, the largest number that fits the 24-bit field of command 49.
    createInt(info.conf_pv_serial_num, infoKey("conf_pv_serial_num"), "Серийный номер сенсора", 0, 16777215,
              rw)
        ->setValue(0);

    createString(info.info_tag, infoKey("info_tag"), "Тег", 8, rw);
    createString(info.info_long_tag, infoKey("info_long_tag"), "Длинный Тег", 32, rw);
    // The whole 24-bit field of commands 16 and 19.
    createInt(info.info_asm_number, infoKey("info_asm_number"), "Номер сборки", 0, 0xFFFFFF, rw)->setValue(0);
    // HART dates count their years from 1900, so the preset is the start of what the field can
    // hold.
    createDate(info.info_date, infoKey("info_date"), "Дата", rw)->setValue(QDate(1900, 1, 1));
    createString(info.info_descriptor, infoKey("info_descriptor"), "Дескриптор", 16, rw);
    createString(info.info_message, infoKey("info_message"), "Сообщение", 32, rw);

    createEnum(info.info_out_type, infoKey("info_out_type"), "Тип выхода", &listOutType, ro);
    createEnum(info.info_out_current_mode, infoKey("info_out_current_mode"), "Режим токовой петли",
               &listOffOn, ro);

    createInt(info.info_pv_serial_num, infoKey("info_pv_serial_num"), "Серийный номер", 0, fullRange, ro)
        ->setValue(0);
    createEnum(info.info_pv_class, infoKey("info_pv_class"), "Класс", &listClassification, ro);
    createFloat(info.info_pv_limit_utl, infoKey("info_pv_limit_utl"), "Верхняя граница сенсора", unbounded,
                unbounded, ro)
        ->setValue(0.0f);
    createFloat(info.info_pv_limit_ltl, infoKey("info_pv_limit_ltl"), "Нижняя граница сенсора", unbounded,
                unbounded, ro)
        ->setValue(0.0f);
    createFloat(info.info_pv_min_spawn, infoKey("info_pv_min_spawn"), "Мин диапазон", unbounded, unbounded,
                ro)
        ->setValue(0.0f);
    createEnum(info.info_pv_limit_units, infoKey("info_pv_limit_units"), "Единицы диапазона", &listUnits, ro);
    addUnitRule(info.info_pv_limit_units,
                {info.info_pv_limit_utl, info.info_pv_limit_ltl, info.info_pv_min_spawn});

    // The editable twin of info_out_current_mode. An edit waits in this one while the other goes
    // on showing what the device last reported; replies to commands 6 and 7 fill both.
    createEnum(info.conf_out_current_mode, infoKey("conf_out_current_mode"), "Режим токовой петли",
               &listOffOn, rw);
    ParameterFloat *damping =
        createFloat(info.info_pv_damping, infoKey("info_pv_damping"), "Демпфирование", 0.0f, 5000.0f, rw);
    damping->setValue(3.0f);
    damping->unitText = secondsText();

    // Until this loop has run the slots are null, which is why handleResponse tests them. The bits
    // are adopted directly and not through createEnum, so they get no key and no first item
    // selected.
    for (int bit = 0; bit < int(fieldDeviceStatus.size()); ++bit) {
        const QString caption = fieldDeviceStatusCaption(bit);
        adopt(fieldDeviceStatus[bit], new ParameterEnum(&caption, CommonTexts::instance()->list(4), ro));
    }

    DeviceParameterMeasCommon &meas = measCommon;
    const quint16 measured = HParameter::AccessMeasured;
    createEnum(meas.prUnitsVI, measKey("prUnitsVI"), "Единица", &listUnits, measured);
    createDouble(meas.prValueVI, measKey("prValueVI"), "Ток", unbounded, unbounded, measured);
    createFloat(meas.prValueViInit, measKey("prValueViInit"), "Ток", unbounded, unbounded, measured);
    createEnum(meas.prUnitsPV, measKey("prUnitsPV"), "Единица", &listUnits, measured);
    createDouble(meas.prValuePV, measKey("prValuePV"), "PV", unbounded, unbounded, measured);
    createEnum(meas.prUnitsSV, measKey("prUnitsSV"), "Единица", &listUnits, measured);
    createDouble(meas.prValueSV, measKey("prValueSV"), "SV", unbounded, unbounded, measured);
    createEnum(meas.prUnitsTV, measKey("prUnitsTV"), "Единица", &listUnits, measured);
    createDouble(meas.prValueTV, measKey("prValueTV"), "TV", unbounded, unbounded, measured);
    createEnum(meas.prUnitsQV, measKey("prUnitsQV"), "Единица", &listUnits, measured);
    createDouble(meas.prValueQV, measKey("prValueQV"), "QV", unbounded, unbounded, measured);
    // The mark has to follow the creation of the five values; setMeasureEnabled later switches it
    // for the same five.
    for (ParameterDouble *value : measuredValues())
        value->setMeasured(true);
    // Command 3 sends no unit for the loop current, so its unit is fixed here to code 39. The text
    // is borrowed from the list item; when the model's list lacks code 39 there may be no item,
    // and the value then keeps its unit text as it is.
    meas.prUnitsVI->setValue(39);
    if (const ListItem *milliampere = meas.prUnitsVI->currentItem())
        meas.prValueVI->unitText = &milliampere->text;
    addUnitRule(meas.prUnitsPV, {meas.prValuePV});
    addUnitRule(meas.prUnitsSV, {meas.prValueSV});
    addUnitRule(meas.prUnitsTV, {meas.prValueTV});
    addUnitRule(meas.prUnitsQV, {meas.prValueQV});

    StatusBit::createAll(*this, statusExpandBits());

    DeviceParameterCommonActions &act = dataCommonActions;
    createEnum(act.prFixedCurrentMode, actionsKey("prFixedCurrentMode"), "Режим фиксированного тока",
               &listFixedCurrentMode, rw);
    // Starts read-only, because the value follows from the mode; syncFixedCurrentMode makes it
    // writable when it switches to the manual mode.
    createFloat(act.prFixedCurrentValue, actionsKey("prFixedCurrentValue"), "Значение фиксированного тока",
                0.0f, 20.0f, ro);
    // The first letter of this caption is the Latin C.
    createEnum(act.prFixedCurrentExitMode, actionsKey("prFixedCurrentExitMode"), "Cброс после закрытия меню",
               &listFixedCurrentExitMode, rw);
    createFloat(act.prTrimCurrentLo, actionsKey("prTrimCurrentLo"), "Измеренное значение для 4  мА", 3.0f,
                6.0f, rw);
    createFloat(act.prTrimCurrentHi, actionsKey("prTrimCurrentHi"), "Измеренное значение для 20 мА", 15.0f,
                25.0f, rw);
    act.fixedCurrentMin = 3.5;
    act.fixedCurrentMax = 23.0;
    act.prFixedCurrentMode->setValue(DeviceParameterCommonActions::ModeOff);
    act.prFixedCurrentValue->setValue(0.0f);
    act.prFixedCurrentValue->unitText = milliampereText();
    act.prFixedCurrentExitMode->setValue(0);
    // Committing the presets makes them the stored values, so that they are not taken for edits by
    // the user. The trim values below are treated the same way.
    act.prFixedCurrentMode->commit();
    act.prFixedCurrentValue->commit();
    act.prTrimCurrentLo->setValue(4.0f);
    act.prTrimCurrentLo->unitText = milliampereText();
    act.prTrimCurrentLo->commit();
    act.prTrimCurrentHi->setValue(20.0f);
    act.prTrimCurrentHi->unitText = milliampereText();
    act.prTrimCurrentHi->commit();

    registerFixedCurrentRules();
}

// Registered last, in this order: they rely on every parameter above.
void HartDeviceCommon::registerFixedCurrentRules()
{
    DeviceParameterCommonActions &act = dataCommonActions;

    // A mode or value changed on the device page takes effect at once: the procedure that sends
    // the fixed current runs as the device's next task.
    addUserChangeRule(act.prFixedCurrentMode, [this] {
        dataCommonActions.applyModePreset();
        // None of the commands built here sends the mode, so it is committed now and does not
        // remain as an edit that no write could clear. The preset is applied first, so the
        // procedure finds the value that belongs to the new mode.
        dataCommonActions.prFixedCurrentMode->commit();
        startFunction(ActionFixedCurrentSet);
    });
    addUserChangeRule(act.prFixedCurrentValue, [this] { startFunction(ActionFixedCurrentSet); });

    // Showing the fixed current needs the loop current and the loop-current mode it is derived from.
    addEnsureInitList(act.prFixedCurrentValue, measCommon.prValueVI);
    addEnsureInitList(act.prFixedCurrentValue, infoCommon.info_out_current_mode);

    // This copy of the loop current is filled by command 3 along with the shown one. The flag
    // tells syncFixedCurrentMode that the call comes from a reading, which may set the mode just
    // once.
    addReferenceRule(measCommon.prValueViInit, [this] {
        fixedCurrentSyncPending = 1;
        syncFixedCurrentMode();
    });

    // A fixed current needs the loop current switched on (multidrop devices have it off).
    addReferenceRule(infoCommon.info_out_current_mode, [this] {
        // A device that follows the loop current all the time gets its mode from
        // syncFixedCurrentMode, and this rule stays out of the way.
        if (fixedCurrentSyncAlways)
            return;
        ParameterEnum *mode = dataCommonActions.prFixedCurrentMode;
        const bool loopCurrentOn = infoCommon.info_out_current_mode->value() == 1;
        // The mode is locked while the loop current is off and unlocked when it comes back.
        // Switching off also puts it to ModeOff, committed so that this does not look like an
        // edit.
        mode->setWritable(loopCurrentOn);
        if (!loopCurrentOn) {
            mode->setValue(DeviceParameterCommonActions::ModeOff);
            mode->commit();
        }
    });

    // HART drives the loop current only at polling address 0. Before revision 6 the address command
    // carries no mode: the device sets it by itself, and the user has no mode to write, so none
    // becomes an edit (it could never be written, and the next address typed would drop it).
    addUserChangeRule(infoCommon.device_address, [this] {
        ParameterEnum *mode = infoCommon.conf_out_current_mode;
        // Looks for the mode among the items that the device's write and action commands send.
        // With command 6 in its older form the address is sent alone, the search finds nothing and
        // the mode is left untouched.
        const bool written = std::any_of(commands.cbegin(), commands.cend(), [mode](const HartCommand *command) {
            return command->kind != HartCommand::Read &&
                   std::any_of(command->requestItems.cbegin(), command->requestItems.cend(),
                               [mode](const HartCommandData *item) {
                                   return item->itemKind == HartCommandData::ParameterItem && item->parameter == mode;
                               });
        });
        // A mode the user chose is no rule's to overwrite; once it is written or typed back it is.
        if (!mode->isChanged())
            loopModeChosen = false;
        // Without an earlier choice, typing address 5 sets the mode to 0 and typing 0 sets it back
        // to 1. Once the user has typed or copied in a mode, that mode stays whatever address
        // follows.
        if (written && !loopModeChosen)
            mode->setValue(infoCommon.device_address->value() == 0 ? 1 : 0);
    });
    addUserChangeRule(infoCommon.conf_out_current_mode, [this] { loopModeChosen = true; });
    // When the address is read or written, the driver must go on talking to the device at the new
    // one. The comparison leaves out the call when nothing changed, as after a read that confirms
    // the current address.
    addReferenceRule(infoCommon.device_address, [this] {
        const int address = infoCommon.device_address->value();
        if (address != pollingAddress())
            setPollingAddress(quint8(address & 0xFF));
    });
}

// Derives the mode and the value of the fixed current from the last loop current and status bit 3.
// The result tells whether they were brought up to date; false leaves both as they are.
bool HartDeviceCommon::syncFixedCurrentMode()
{
    DeviceParameterCommonActions &act = dataCommonActions;
    // Unless the device syncs always, a reading may set the mode only while it is uninitialized.
    // Later readings stop here, so that they do not overwrite a mode the user has picked since. A
    // call made without a pending reading passes this test.
    if (!fixedCurrentSyncAlways && fixedCurrentSyncPending) {
        if (act.prFixedCurrentMode->isInitialized())
            return false;
        fixedCurrentSyncPending = 0;
    }

    ParameterFloat *loopCurrent = measCommon.prValueViInit;
    ParameterEnum *currentFixed = fieldDeviceStatus[3];
    // Both inputs must have been read; a preset current or an unknown bit would produce a mode
    // that the device is not in.
    if (!loopCurrent || !currentFixed || loopCurrent->readState != HParameter::StateRead ||
        currentFixed->readState != HParameter::StateRead)
        return false;

    int mode = act.prFixedCurrentMode->value();
    float current = 0.0f;
    // Without a fixed output the value becomes 0, the number with which command 40 leaves the
    // fixed-current mode.
    if (currentFixed->value() == 1) {
        current = loopCurrent->value;
        // The comparison can be exact, because 4, 12, 16 and 20 are held in a float without
        // rounding and a device fixed at one of them reports it so. A reading of 4.01 counts as
        // manual. A mode that is already manual stays so even at 12 mA, since the user may have
        // typed just that number.
        if (mode != DeviceParameterCommonActions::ModeManual) {
            if (current == 4.0f)
                mode = DeviceParameterCommonActions::Mode4mA;
            else if (current == 12.0f)
                mode = DeviceParameterCommonActions::Mode12mA;
            else if (current == 16.0f)
                mode = DeviceParameterCommonActions::Mode16mA;
            else if (current == 20.0f)
                mode = DeviceParameterCommonActions::Mode20mA;
            else
                mode = DeviceParameterCommonActions::ModeManual;
        }
    }

    // The mode is stored before the range is updated, and the range before the value below is set,
    // so that the new value meets the limits of its own mode.
    if (mode != act.prFixedCurrentMode->value()) {
        act.prFixedCurrentMode->setValue(qint16(mode));
        act.prFixedCurrentMode->commit();
        act.updateValueRange();
        act.prFixedCurrentValue->setWritable(mode == DeviceParameterCommonActions::ModeManual);
    }
    // A NaN on either side counts as different.
    if (!(act.prFixedCurrentValue->value == current)) {
        act.prFixedCurrentValue->setValue(current);
        act.prFixedCurrentValue->commit();
    }
    // Both are derived and not read by a command of their own, so their read state stays open. The
    // initialized mark is what stops later readings at the test near the top.
    act.prFixedCurrentValue->readState = HParameter::StateNotRead;
    act.prFixedCurrentMode->readState = HParameter::StateNotRead;
    act.prFixedCurrentMode->setInitialized(true);
    return true;
}

// Hands an action to the starter by its index. Nothing happens when the action was not built or
// when no starter is set, so a device can be used without the part that runs procedures.
void HartDeviceCommon::startFunction(int actionIndex)
{
    HartAction *action = commonActions[actionIndex];
    if (!action || !functionStarter())
        return;
    // From a user-change rule: queued once the device's values are unlocked.
    const int index = action->index;
    // The queued call holds the index and not the action pointer. It asks for the starter again,
    // because that may have been replaced or cleared before the call runs.
    afterValueRules([this, index] {
        if (functionStarter())
            functionStarter()(this, index);
    });
}

void HartDeviceCommon::buildCommands()
{
    // The commands store pointers to the parameters, so buildParameters must be finished. The
    // numbers after each wire type are the bit offset in the data and the width in bits.
    markBuilt(enumBuildId::commands);
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterMeasCommon &meas = measCommon;
    using F = CommandField;

    // Offsets count from the low bit within a byte: 56 with width 3 is the low part of byte 7 and
    // 59 with width 5 the rest. A byte of 0x2A gives 2 for the physical interface and 5 for the
    // hardware version. The constant 254 in byte 0 is the HART mark of an expanded reply.
    addReadCommand(0, {F::replyConstant(254, 0), F::reply(info.info_device_type, WireUnsigned, 8, 16),
                       F::reply(info.info_prb_request, WireUnsigned, 24, 8),
                       F::reply(info.info_hart_version, WireUnsigned, 32, 8),
                       F::reply(info.info_device_version, WireUnsigned, 40, 8),
                       F::reply(info.info_soft_version, WireUnsigned, 48, 8),
                       F::reply(info.info_hard_version, WireUnsigned, 59, 5),
                       F::reply(info.info_phys_signal, WireUnsigned, 56, 3),
                       F::reply(info.info_serial_number, WireUnsigned, 72, 24),
                       // A revision 5 reply ends here, a revision 6 reply after byte 16.
                       F::reply(info.info_prb_response, WireUnsigned, 96, 8).optional(),
                       F::reply(info.info_device_max_var, WireUnsigned, 104, 8).optional(),
                       F::reply(info.info_config_change, WireUnsigned, 112, 16).optional(),
                       F::reply(info.info_manufacture_id, WireUnsigned, 136, 16).optional(),
                       F::reply(info.info_out_profile, WireInteger, 168, 8).optional()});
    // The loop current goes twice: the shown value and the copy the fixed-current rule watches.
    addReadCommand(
        3, {F::reply(meas.prValueVI, WireFloat, 0, 32), F::reply(meas.prValueViInit, WireFloat, 0, 32),
            F::reply(meas.prUnitsPV, WireUnsigned, 32, 8), F::reply(meas.prValuePV, WireFloat, 40, 32),
            F::reply(meas.prUnitsSV, WireUnsigned, 72, 8), F::reply(meas.prValueSV, WireFloat, 80, 32),
            F::reply(meas.prUnitsTV, WireUnsigned, 112, 8), F::reply(meas.prValueTV, WireFloat, 120, 32),
            F::reply(meas.prUnitsQV, WireUnsigned, 152, 8), F::reply(meas.prValueQV, WireFloat, 160, 32)});
    // The loop-current mode byte goes to the value to write and to the value shown.
    const QVector<CommandField> addressAndMode = {F::both(info.device_address, WireUnsigned, 0, 8),
                                                  F::both(info.conf_out_current_mode, WireInteger, 8, 8),
                                                  F::reply(info.info_out_current_mode, WireInteger, 8, 8)};
    // Before revision 6 the command carries the address alone, and no read gives the address
    // back: it is the one the device answered at.
    if (universalRevision() != 0 && universalRevision() < 6) {
        addWriteCommand(6, {F::both(info.device_address, WireUnsigned, 0, 8)});
        // The address is taken as it is, without the limits for typed values, and committed, so
        // that it does not count as an edit to be written. Marking it as read stands in for the
        // read command that this revision lacks.
        info.device_address->setValueUnclamped(HartDevice::pollingAddress());
        info.device_address->commit();
        info.device_address->setInitialized(true);
        info.device_address->readState = HParameter::StateRead;
    } else {
        addWriteCommand(6, addressAndMode);
    }
    // One byte fills two parameters here as well: the mode the user may edit and the one that is
    // only shown.
    addReadCommand(7, {F::reply(info.device_address, WireUnsigned, 0, 8),
                       F::reply(info.conf_out_current_mode, WireInteger, 8, 8),
                       F::reply(info.info_out_current_mode, WireInteger, 8, 8)});
    addReadCommand(8, {F::reply(info.info_pv_class, WireInteger, 0, 8)});

    const QVector<CommandField> message = {F::both(info.info_message, WirePackedAscii, 0, 192)};
    // The widths follow from packed ASCII, which takes 6 bits per character: 8 characters of tag
    // fill 48 bits and 16 of descriptor 96, so the date starts at 48 + 96 = 144. The message of 32
    // characters fills 192 bits above, while the long tag takes 8 bits each, 256 in all.
    const QVector<CommandField> tagDescriptorDate = {F::both(info.info_tag, WirePackedAscii, 0, 48),
                                                     F::both(info.info_descriptor, WirePackedAscii, 48, 96),
                                                     F::both(info.info_date, WireDate, 144, 24)};
    const QVector<CommandField> assemblyNumber = {F::both(info.info_asm_number, WireUnsigned, 0, 24)};
    const QVector<CommandField> longTag = {F::both(info.info_long_tag, WireLatin1, 0, 256)};

    // A read sends no data: the values of the write that shares its items may be the user's unsent
    // edits, and one packed ASCII cannot carry would stop the read from going out at all.
    const auto replyOnly = [](QVector<CommandField> fields) {
        // The list was passed by value, so this changes a copy; the write commands below still get
        // the original fields, which go both ways.
        for (CommandField &field : fields)
            field.place = CommandField::Reply;
        return fields;
    };
    addReadCommand(12, replyOnly(message));
    addReadCommand(13, replyOnly(tagDescriptorDate));
    // The transducer serial number goes to the value shown and to the value command 49 writes.
    addReadCommand(14, {F::reply(info.info_pv_serial_num, WireUnsigned, 0, 24),
                        F::reply(info.conf_pv_serial_num, WireUnsigned, 0, 24),
                        F::reply(info.info_pv_limit_units, WireInteger, 24, 8),
                        F::reply(info.info_pv_limit_utl, WireFloat, 32, 32),
                        F::reply(info.info_pv_limit_ltl, WireFloat, 64, 32),
                        F::reply(info.info_pv_min_spawn, WireFloat, 96, 32)});
    addReadCommand(15, {F::reply(info.info_pv_alarm_code, WireInteger, 0, 8),
                        F::reply(info.info_pv_transf_func, WireInteger, 8, 8),
                        F::reply(info.info_pv_range_units, WireInteger, 16, 8),
                        F::reply(info.info_pv_range_val_hi, WireFloat, 24, 32),
                        F::reply(info.info_pv_range_val_lo, WireFloat, 56, 32),
                        F::reply(info.info_pv_damping, WireFloat, 88, 32),
                        F::reply(info.info_write_protect, WireInteger, 120, 8)});
    addReadCommand(16, replyOnly(assemblyNumber));
    addWriteCommand(17, message);
    addWriteCommand(18, tagDescriptorDate);
    addWriteCommand(19, assemblyNumber);
    addReadCommand(20, replyOnly(longTag));
    addWriteCommand(22, longTag);
    // Sends the counter as command 0 last read it; before revision 7 the command carries no data.
    if (universalRevision() == 0 || universalRevision() >= 7)
        addActionCommand(38, {F::both(info.info_config_change, WireUnsigned, 0, 16)});
    else
        addActionCommand(38, {});
    addWriteCommand(59, {F::both(info.info_prb_response, WireUnsigned, 0, 8)});
    addWriteCommand(34, {F::both(info.info_pv_damping, WireFloat, 0, 32)});
    // The unit and both ends travel together, so editing one end also sends the stored values of
    // the other end and of the unit.
    addWriteCommand(35, {F::both(info.info_pv_range_units, WireInteger, 0, 8),
                         F::both(info.info_pv_range_val_hi, WireFloat, 8, 32),
                         F::both(info.info_pv_range_val_lo, WireFloat, 40, 32)});
    // The value is taken into the request alone. What the device really drives comes back with
    // command 3 and reaches the parameter through syncFixedCurrentMode.
    addActionCommand(40, {F::request(dataCommonActions.prFixedCurrentValue, WireFloat, 0, 32)});
    addActionCommand(42, {});
    addActionCommand(45, {F::both(dataCommonActions.prTrimCurrentLo, WireFloat, 0, 32)});
    addActionCommand(46, {F::both(dataCommonActions.prTrimCurrentHi, WireFloat, 0, 32)});
    addWriteCommand(49, {F::both(info.conf_pv_serial_num, WireUnsigned, 0, 24)});
    // Command 14 shows the sensor's number a second time, read-only: read back after 49, so
    // that both rows show what the device took.
    addEnsureReadOnWrite(info.conf_pv_serial_num, info.info_pv_serial_num);
}

void HartDeviceCommon::buildActions()
{
    markBuilt(enumBuildId::actions);
    using Run = bool (HartDeviceCommon::*)(HartAction &);
    // The position in the table is the action's index, so the order has to match the enumeration
    // behind commonActions. A new action needs its row at the same place; a missing row would
    // leave a null procedure.
    static const struct
    {
        const char *name;
        Run run;
    } procedures[CommonActionCount] = {
        {"Сброс флага изменения настроек", &HartDeviceCommon::runResetConfigChanged},
        {"Перезагрузить устройство", &HartDeviceCommon::runRestart},
        {"Меню режима фиксированного тока", &HartDeviceCommon::runFixedCurrentMenu},
        {"Установка значения фиксированного тока", &HartDeviceCommon::runFixedCurrentSet},
        {"Подстройка тока", &HartDeviceCommon::runTrimCurrent},
        {"Записать заводские параметры из файла", &HartDeviceCommon::runLoadFactoryConfig},
    };
    for (int i = 0; i < CommonActionCount; ++i) {
        const Run run = procedures[i].run;
        // The member pointer is copied into the stored function, which runs long after this loop.
        // The procedure's own result is passed on as the result of the action.
        commonActions[i] = addAction(QString::fromUtf8(procedures[i].name), [this, run](HartAction &action) {
            // Without a port there is nobody to ask and nothing to send.
            return handler && (this->*run)(action);
        });
    }
    // Started by an edit of the fixed current on the page: it writes that edit.
    commonActions[ActionFixedCurrentSet]->givenInputs = {dataCommonActions.prFixedCurrentMode,
                                                         dataCommonActions.prFixedCurrentValue};
}

// Adds no menus, since their layout is the model's business. A model still has to call it, because
// build() checks for the mark.
void HartDeviceCommon::buildMenuList()
{
    markBuilt(enumBuildId::menulist);
}

// The order is that of command 3: loop current, PV, SV, TV, QV. Before buildParameters has run the
// pointers are null, so a caller that may come earlier has to test them.
std::array<ParameterDouble *, 5> HartDeviceCommon::measuredValues() const
{
    return {measCommon.prValueVI, measCommon.prValuePV, measCommon.prValueSV, measCommon.prValueTV,
            measCommon.prValueQV};
}

// A device that is not attached to a port is logged with -1, which cannot be taken for the index
// of a real port.
int HartDeviceCommon::portIndexForLog() const
{
    return handler ? handler->portIndex() : -1;
}

// Creates the parameters of one variable record and links them by rules. Call it after
// HartDeviceCommon::buildParameters, because codes 245 to 249 change the format of the measured
// values made there, and before the rules at the end of build(), which use the unit and damping
// lists filled here. The caption must not be null.
void HartDeviceCommon::formatVariableParameters(DeviceParameterVariable *record, quint8 code,
                                                const QString *caption, bool precisionEditable,
                                                bool dampingWritable)
{
    const quint16 ro = HParameter::AccessReadOnly;
    record->code = code;
    // The caller's prefix is back once the record's keys are made.
    const QByteArray callerPrefix = std::exchange(keyPrefix, QByteArray::number(code));
    // The code in front keeps the keys of different variables apart: for code 246 the field
    // prValue gets the key 246varData.prValue. The prefix is read at each call, so it must stay in
    // place until the last key is made.
    auto key = [this](const char *field) { return keyPrefix + "varData." + field; };

    createDouble(record->prValue, key("prValue"), *caption, unbounded, unbounded, ro)->setFormat(2);
    createEnum(record->prUnits, key("prUnits"), "Единица", &listUnits, ro);
    createEnum(record->prPdq, key("prPdq"), "Статус данных", &listPdq, ro);
    createEnum(record->prLs, key("prLs"), "Ограничение данных", &listLimitStatus, ro);
    createInt(record->prSerial, key("prSerial"), "Серийный номер", fullRange, fullRange, ro)->setValue(0);
    addUnitSerial(record->prSerial);
    createEnum(record->prLimitUnits, key("prLimitUnits"), "Единица диапазона", &listUnits, ro);
    createFloat(record->prUtl, key("prUtl"), "Верхняя граница сенсора", unbounded, unbounded, ro)
        ->setValue(0.0f);
    createFloat(record->prLtl, key("prLtl"), "Нижняя граница сенсора", unbounded, unbounded, ro)
        ->setValue(0.0f);
    ParameterFloat *damping =
        createFloat(record->prDamping, key("prDamping"), "Демпфирование", 0.0f, 99.0f, ro);
    damping->setValue(0.0f);
    // Created read-only and opened here on request. formatVariableCommands later looks at this
    // flag to decide whether the variable gets command 55.
    damping->setWritable(dampingWritable);
    damping->precision = 1;
    damping->unitText = secondsText();
    createFloat(record->prMinSpan, key("prMinSpan"), "Мин диапазон", unbounded, unbounded, ro)
        ->setValue(0.0f);
    createEnum(record->prClass, key("prClass"), "Класс", &listClassification, ro);
    createEnum(record->prFamily, key("prFamily"), "Семейство", &listFamily, ro);
    createTime(record->prPeriod, key("prPeriod"), "Обновление", ro)->setValue(QTime(0, 0, 0, 0));
    const QString precisionCaption =
        precisionEditable ? QStringLiteral("Формат «%1»").arg(*caption) : QStringLiteral("Формат");
    ParameterEnum *precision =
        createEnum(record->prPresicion, key("prPresicion"), precisionCaption, &listPrecision,
                   precisionEditable ? quint16(HParameter::AccessReadWrite) : ro);
    // Six decimals are shown until the device or the user gives another precision. The commit
    // keeps the preset from looking like an edit.
    precision->setValue(6);
    precision->commit();

    // Kept for the read-back rules: after a write that may change units or dampings, these are the
    // ones of this record to be read again.
    m_variableUnits << record->prUnits << record->prLimitUnits;
    m_variableDampings << record->prDamping;
    addUnitRule(record->prUnits, {record->prValue});
    addUnitRule(record->prLimitUnits, {record->prUtl, record->prLtl, record->prMinSpan});
    registerVariablePrecisionRules(record, precisionEditable);
    keyPrefix = callerPrefix;
}

// The rules capture the parameters, not the record: a device may keep its records in a vector that
// moves them.
void HartDeviceCommon::registerVariablePrecisionRules(DeviceParameterVariable *record, bool precisionEditable)
{
    ParameterEnum *precision = record->prPresicion;
    ParameterDouble *value = record->prValue;
    addReferenceRule(precision,
                     [precision, value] { value->setPrecision(quint8(precision->value() & 0xFF)); });
    if (precisionEditable) {
        // The precision concerns the display and has no write command here, so a choice takes
        // effect at once and is committed on the spot.
        addUserChangeRule(precision, [precision, value] {
            value->setPrecision(quint8(precision->value() & 0xFF));
            precision->commit();
        });
    }

    // The loop current and the dynamic variables show the precision of their own variable records.
    ParameterDouble *measured = nullptr;
    // HART reserves these codes for the loop current and the four dynamic variables. A record with
    // any other code formats its own value alone.
    switch (record->code) {
    case 245:
        measured = measCommon.prValueVI;
        break;
    case 246:
        measured = measCommon.prValuePV;
        break;
    case 247:
        measured = measCommon.prValueSV;
        break;
    case 248:
        measured = measCommon.prValueTV;
        break;
    case 249:
        measured = measCommon.prValueQV;
        break;
    default:
        return;
    }
    auto apply = [precision, measured] {
        measured->setPrecision(quint8(precision->value() & 0xFF));
        measured->setFormat(2);
    };
    // Two rules are needed: the first follows a precision that comes from the device, the second
    // one that the user picks.
    addReferenceRule(precision, apply);
    addUserChangeRule(precision, apply);
    // The preset was set before these rules existed and has not set them off, so it is applied
    // once by hand.
    record->applyPrecision(measured);
}

// Adds the commands of one variable after formatVariableParameters has filled its record. Writes
// are added only for what is writable at this moment, so a model that makes the unit writable has
// to do so before the call.
void HartDeviceCommon::formatVariableCommands(DeviceParameterVariable &variable, int extraCommand)
{
    using F = CommandField;
    const quint8 code = variable.code;

    // Older firmware may lack command 54: its parameters then become read-only instead of failing.
    HartCommand *command54 = addReadCommand(
        54,
        {F::requestConstant(code, 0), F::reply(variable.prSerial, WireUnsigned, 8, 24),
         F::reply(variable.prLimitUnits, WireInteger, 32, 8), F::reply(variable.prUtl, WireFloat, 40, 32),
         F::reply(variable.prLtl, WireFloat, 72, 32), F::reply(variable.prDamping, WireFloat, 104, 32),
         F::reply(variable.prMinSpan, WireFloat, 136, 32), F::reply(variable.prClass, WireInteger, 168, 8),
         F::reply(variable.prFamily, WireUnsigned, 176, 8), F::reply(variable.prPeriod, WireTime, 184, 32)});
    command54->optional = true;

    // The value -1 stands for a device without a command for the precision. Otherwise the request
    // names the variable in byte 0 and the precision is taken from reply byte 1.
    if (extraCommand != -1) {
        addReadCommand(quint16(extraCommand & 0xFFFF),
                       {F::requestConstant(code, 0), F::reply(variable.prPresicion, WireUnsigned, 8, 8)});
    }
    // The unit is created read-only, so command 53 appears just for variables whose model opened
    // it.
    if (variable.prUnits->isWritable()) {
        addWriteCommand(53, {F::requestConstant(code, 0), F::both(variable.prUnits, WireUnsigned, 8, 8)});
    }
    if (variable.prDamping->isWritable()) {
        addWriteCommand(55, {F::requestConstant(code, 0), F::both(variable.prDamping, WireFloat, 8, 32)});
    }
}

// Each variable has an 8-byte slot from reply byte 1: code, classification, units, value, status
// (data quality in bits 6-7, limit status in bits 4-5).
void HartDeviceCommon::formatVariableReadCommand(const QList<DeviceParameterVariable *> &variables)
{
    using F = CommandField;
    QVector<CommandField> fields;
    // The request holds one byte per variable, so the third code sits at bit 16. The reply slots
    // below follow the same order.
    for (int i = 0; i < variables.size(); ++i)
        fields.append(F::requestConstant(variables[i]->code, 8 * i));
    for (int i = 0; i < variables.size(); ++i) {
        const DeviceParameterVariable *v = variables[i];
        // The base points at the unit byte: 24 is byte 3 for the first variable and 88 is byte 11
        // for the second. The value follows 8 bits later. The status byte starts at base + 40, so
        // base + 46 reaches its bits 6-7 and base + 44 its bits 4-5.
        const int base = 24 + 64 * i;
        fields.append(
            {F::reply(v->prUnits, WireInteger, base, 8), F::reply(v->prValue, WireFloat, base + 8, 32),
             F::reply(v->prPdq, WireInteger, base + 46, 2), F::reply(v->prLs, WireInteger, base + 44, 2)});
    }
    addReadCommand(9, fields);
}

// The slot is passed by reference so that adopt can store the new parameter in the record's own
// field, while the device takes ownership. The other create methods follow the same pattern and
// return the parameter, so that the caller can set a preset or a unit.
ParameterInt *HartDeviceCommon::createInt(ParameterInt *&slot, const QByteArray &key, const QString &caption,
                                          int minimum, int maximum, quint16 access)
{
    ParameterInt *parameter = adopt(slot, new ParameterInt(&caption, minimum, maximum, access));
    parameter->key = key;
    return parameter;
}

ParameterFloat *HartDeviceCommon::createFloat(ParameterFloat *&slot, const QByteArray &key,
                                              const QString &caption, float minimum, float maximum,
                                              quint16 access)
{
    ParameterFloat *parameter = adopt(slot, new ParameterFloat(&caption, minimum, maximum, access));
    parameter->key = key;
    return parameter;
}

ParameterDouble *HartDeviceCommon::createDouble(ParameterDouble *&slot, const QByteArray &key,
                                                const QString &caption, double minimum, double maximum,
                                                quint16 access)
{
    ParameterDouble *parameter = adopt(slot, new ParameterDouble(&caption, minimum, maximum, access));
    parameter->key = key;
    return parameter;
}

ParameterEnum *HartDeviceCommon::createEnum(ParameterEnum *&slot, const QByteArray &key,
                                            const QString &caption, QList<ListItem> *items, quint16 access)
{
    ParameterEnum *parameter = adopt(slot, new ParameterEnum(&caption, items, access));
    parameter->key = key;
    // Gives the parameter a defined choice before a reply arrives. The list must be filled by
    // then, which is why buildListItems comes first.
    parameter->selectFirstItem();
    return parameter;
}

ParameterString *HartDeviceCommon::createString(ParameterString *&slot, const QByteArray &key,
                                                const QString &caption, quint8 maxLength, quint16 access)
{
    ParameterString *parameter = adopt(slot, new ParameterString(&caption, maxLength, access));
    parameter->key = key;
    return parameter;
}

ParameterDate *HartDeviceCommon::createDate(ParameterDate *&slot, const QByteArray &key,
                                            const QString &caption, quint16 access)
{
    ParameterDate *parameter = adopt(slot, new ParameterDate(&caption, access));
    parameter->key = key;
    return parameter;
}

ParameterTime *HartDeviceCommon::createTime(ParameterTime *&slot, const QByteArray &key,
                                            const QString &caption, quint16 access)
{
    ParameterTime *parameter = adopt(slot, new ParameterTime(&caption, access));
    parameter->key = key;
    return parameter;
}

// The base creates the command under its number and the fields are attached afterwards. The
// returned pointer lets the caller adjust it, as formatVariableCommands does to make command 54
// optional.
HartCommand *HartDeviceCommon::addReadCommand(quint16 number, const QVector<CommandField> &fields)
{
    HartCommand *command = HartDevice::addReadCommand(number);
    CommandField::addTo(command, fields);
    return command;
}

HartCommand *HartDeviceCommon::addWriteCommand(quint16 number, const QVector<CommandField> &fields)
{
    HartCommand *command = HartDevice::addWriteCommand(number);
    CommandField::addTo(command, fields);
    return command;
}

HartCommand *HartDeviceCommon::addActionCommand(quint16 number, const QVector<CommandField> &fields)
{
    HartCommand *command = HartDevice::addActionCommand(number);
    CommandField::addTo(command, fields);
    return command;
}

HartMenu *HartDeviceCommon::addMenu(const QString &name, const QVector<MenuEntry> &entries)
{
    HartMenu *menu = HartDevice::addMenu(name);
    MenuEntry::addTo(menu, entries);
    return menu;
}

// Keeps the shown unit of the targets in step with a unit parameter. The targets are copied into
// the rule, since callers pass temporary lists.
void HartDeviceCommon::addUnitRule(ParameterEnum *units, const QList<HParameter *> &targets)
{
    addReferenceRule(units, [units, targets] {
        const ListItem *item = units->currentItem();
        // A code that the list does not contain has no item; the targets then keep the unit text
        // they had.
        if (!item)
            return;
        for (HParameter *target : targets)
            target->unitText = &item->text;
    });
}
