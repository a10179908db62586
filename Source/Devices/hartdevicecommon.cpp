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
#include <atomic>
#include <iterator>
#include <utility>

namespace {

HartDeviceCommon::BuildFailureHandler &buildFailureHandler()
{
    static HartDeviceCommon::BuildFailureHandler handler;
    return handler;
}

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

const char buildCheckSource[] = "Source/Devices/hartdevicecommon";

} // namespace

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
    if (ms <= 0)
        return ms;
    return qMax<qint64>(1, ms * procedureTimePercent.load() / 100);
}

void HartDeviceCommon::setProcedureTimePercent(int percent)
{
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
    HartDevice::build();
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
    if (!infoCommon.info_device_type || !infoCommon.info_manufacture_id)
        return {};
    return QList<HParameter *>() << infoCommon.info_device_type << infoCommon.info_manufacture_id;
}

QList<HParameter *> HartDeviceCommon::ownValues() const
{
    const DeviceParameterInfoCommon &info = infoCommon;
    QList<HParameter *> values{info.device_address, info.info_tag,  info.info_long_tag,  info.info_descriptor,
                               info.info_message,   info.info_date, info.info_asm_number};
    values.removeAll(nullptr);
    return values;
}

bool HartDeviceCommon::handleResponse(HartCommand &command, const char *data, int length)
{
    // The frame reader has stored the reply's second status byte in the base's byte of this name.
    const quint8 status = HartDevice::fieldDeviceStatus;
    for (int bit = 0; bit < int(fieldDeviceStatus.size()); ++bit) {
        ParameterEnum *parameter = fieldDeviceStatus[bit];
        if (!parameter)
            continue;
        parameter->setValue((status >> bit) & 1);
        parameter->readState = HParameter::StateRead;
        parameter->commit();
    }
    return HartDevice::handleResponse(command, data, length);
}

void HartDeviceCommon::buildListItems()
{
    markBuilt(enumBuildId::listItems);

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
    QList<ListItem> classification{{"Не используется", 0}};
    for (int i = 0; i < int(std::size(classes64)); ++i)
        classification.append({QString::fromUtf8(classes64[i]), qint16(64 + i)});
    for (int i = 0; i < int(std::size(classes96)); ++i)
        classification.append({QString::fromUtf8(classes96[i]), qint16(96 + i)});
    listClassification = classification;

    listOutType = {{"Активный", 0}, {"Пассивный", 1}};
    listOffOn = {{"Отключено", 0}, {"Включено", 1}};
    listPdq = {{"Отказ", 0}, {"Низкое качество", 1}, {"Зафиксировано", 2}, {"Нет ошибок", 3}};
    listLimitStatus = {{"Не ограничено", 0}, {"Нижний предел", 1}, {"Верхний предел", 2}, {"Константа", 3}};
    listFamily = {{"Температура", 4},  {"Давление", 5},     {"Aктуатор", 6},       {"ПИД", 7},
                  {"PH", 8},           {"Проводимость", 9}, {"Сумматор", 10},      {"Уровень", 11},
                  {"Vortex flow", 12}, {"Mag flow", 13},    {"Coriolis flow", 14}, {"Не используется", 250}};

    QList<ListItem> precision;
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
    addReferenceRule(info.info_device_type, [this] {
        infoCommon.info_device_type_text->setText(modelName);
        infoCommon.info_device_type_text->readState = infoCommon.info_device_type->readState;
    });
    addReferenceRule(info.info_manufacture_id, [this] {
        // Before revision 7 the reply ends ahead of the two-byte maker code: the maker is the
        // one-byte code in byte 1, the high byte of the expanded device type.
        ParameterInt *code = infoCommon.info_manufacture_id;
        const HartIdentity id = identity();
        if (code->readState == HParameter::StateFailed && id.universalRevision() != 0 &&
            id.universalRevision() < 7) {
            code->setDeviceValue(id.bytes[1]);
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
    addUnitRule(info.info_pv_range_units, {info.info_pv_range_val_hi, info.info_pv_range_val_lo});

    createEnum(info.info_write_protect, infoKey("info_write_protect"), "Блокировка записи", &listYesNo, ro);
    createEnum(info.info_write_protect_write, infoKey("info_write_protect_write"), "Блокировка записи",
               &listYesNo, rw);
    createInt(info.conf_pv_serial_num, infoKey("conf_pv_serial_num"), "Серийный номер сенсора", 0, 16777215,
              rw)
        ->setValue(0);

    createString(info.info_tag, infoKey("info_tag"), "Тег", 8, rw);
    createString(info.info_long_tag, infoKey("info_long_tag"), "Длинный Тег", 32, rw);
    // The whole 24-bit field of commands 16 and 19.
    createInt(info.info_asm_number, infoKey("info_asm_number"), "Номер сборки", 0, 0xFFFFFF, rw)->setValue(0);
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

    createEnum(info.conf_out_current_mode, infoKey("conf_out_current_mode"), "Режим токовой петли",
               &listOffOn, rw);
    ParameterFloat *damping =
        createFloat(info.info_pv_damping, infoKey("info_pv_damping"), "Демпфирование", 0.0f, 5000.0f, rw);
    damping->setValue(3.0f);
    damping->unitText = secondsText();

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
    for (ParameterDouble *value : measuredValues())
        value->setMeasured(true);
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
        dataCommonActions.prFixedCurrentMode->commit();
        startFunction(ActionFixedCurrentSet);
    });
    addUserChangeRule(act.prFixedCurrentValue, [this] { startFunction(ActionFixedCurrentSet); });

    // Showing the fixed current needs the loop current and the loop-current mode it is derived from.
    addEnsureInitList(act.prFixedCurrentValue, measCommon.prValueVI);
    addEnsureInitList(act.prFixedCurrentValue, infoCommon.info_out_current_mode);

    addReferenceRule(measCommon.prValueViInit, [this] {
        fixedCurrentSyncPending = 1;
        syncFixedCurrentMode();
    });

    // A fixed current needs the loop current switched on (multidrop devices have it off).
    addReferenceRule(infoCommon.info_out_current_mode, [this] {
        if (fixedCurrentSyncAlways)
            return;
        ParameterEnum *mode = dataCommonActions.prFixedCurrentMode;
        const bool loopCurrentOn = infoCommon.info_out_current_mode->value() == 1;
        mode->setWritable(loopCurrentOn);
        if (!loopCurrentOn) {
            mode->setValue(DeviceParameterCommonActions::ModeOff);
            mode->commit();
        }
    });

    // HART drives the loop current only at polling address 0.
    addUserChangeRule(infoCommon.device_address, [this] {
        infoCommon.conf_out_current_mode->setValue(infoCommon.device_address->value() == 0 ? 1 : 0);
    });
    addReferenceRule(infoCommon.device_address, [this] {
        const int address = infoCommon.device_address->value();
        if (address != pollingAddress())
            setPollingAddress(quint8(address & 0xFF));
    });
}

bool HartDeviceCommon::syncFixedCurrentMode()
{
    DeviceParameterCommonActions &act = dataCommonActions;
    if (!fixedCurrentSyncAlways && fixedCurrentSyncPending) {
        if (act.prFixedCurrentMode->isInitialized())
            return false;
        fixedCurrentSyncPending = 0;
    }

    ParameterFloat *loopCurrent = measCommon.prValueViInit;
    ParameterEnum *currentFixed = fieldDeviceStatus[3];
    if (!loopCurrent || !currentFixed || loopCurrent->readState != HParameter::StateRead ||
        currentFixed->readState != HParameter::StateRead)
        return false;

    int mode = act.prFixedCurrentMode->value();
    float current = 0.0f;
    if (currentFixed->value() == 1) {
        current = loopCurrent->value;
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
    act.prFixedCurrentValue->readState = HParameter::StateNotRead;
    act.prFixedCurrentMode->readState = HParameter::StateNotRead;
    act.prFixedCurrentMode->setInitialized(true);
    return true;
}

void HartDeviceCommon::startFunction(int actionIndex)
{
    HartAction *action = commonActions[actionIndex];
    if (!action || !functionStarter())
        return;
    // From a user-change rule: queued once the device's values are unlocked.
    const int index = action->index;
    afterValueRules([this, index] {
        if (functionStarter())
            functionStarter()(this, index);
    });
}

void HartDeviceCommon::buildCommands()
{
    markBuilt(enumBuildId::commands);
    DeviceParameterInfoCommon &info = infoCommon;
    DeviceParameterMeasCommon &meas = measCommon;
    using F = CommandField;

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
        info.device_address->setDeviceValue(HartDevice::pollingAddress());
        info.device_address->commit();
        info.device_address->setInitialized(true);
        info.device_address->readState = HParameter::StateRead;
    } else {
        addWriteCommand(6, addressAndMode);
    }
    addReadCommand(7, {F::reply(info.device_address, WireUnsigned, 0, 8),
                       F::reply(info.conf_out_current_mode, WireInteger, 8, 8),
                       F::reply(info.info_out_current_mode, WireInteger, 8, 8)});
    addReadCommand(8, {F::reply(info.info_pv_class, WireInteger, 0, 8)});

    const QVector<CommandField> message = {F::both(info.info_message, WirePackedAscii, 0, 192)};
    const QVector<CommandField> tagDescriptorDate = {F::both(info.info_tag, WirePackedAscii, 0, 48),
                                                     F::both(info.info_descriptor, WirePackedAscii, 48, 96),
                                                     F::both(info.info_date, WireDate, 144, 24)};
    const QVector<CommandField> assemblyNumber = {F::both(info.info_asm_number, WireUnsigned, 0, 24)};
    const QVector<CommandField> longTag = {F::both(info.info_long_tag, WireLatin1, 0, 256)};

    // A read sends no data: the values of the write that shares its items may be the user's unsent
    // edits, and one packed ASCII cannot carry would stop the read from going out at all.
    const auto replyOnly = [](QVector<CommandField> fields) {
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
    addWriteCommand(35, {F::both(info.info_pv_range_units, WireInteger, 0, 8),
                         F::both(info.info_pv_range_val_hi, WireFloat, 8, 32),
                         F::both(info.info_pv_range_val_lo, WireFloat, 40, 32)});
    addActionCommand(40, {F::request(dataCommonActions.prFixedCurrentValue, WireFloat, 0, 32)});
    addActionCommand(42, {});
    addActionCommand(45, {F::both(dataCommonActions.prTrimCurrentLo, WireFloat, 0, 32)});
    addActionCommand(46, {F::both(dataCommonActions.prTrimCurrentHi, WireFloat, 0, 32)});
    addWriteCommand(49, {F::both(info.conf_pv_serial_num, WireUnsigned, 0, 24)});
}

void HartDeviceCommon::buildActions()
{
    markBuilt(enumBuildId::actions);
    using Run = bool (HartDeviceCommon::*)(HartAction &);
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
        commonActions[i] = addAction(QString::fromUtf8(procedures[i].name), [this, run](HartAction &action) {
            // Without a port there is nobody to ask and nothing to send.
            return handler && (this->*run)(action);
        });
    }
}

HartAction *HartDeviceCommon::addProcedure(const QString &name, std::function<bool(HartAction &)> run)
{
    return addAction(name, [this, run](HartAction &action) { return handler && run(action); });
}

HartActionInputPtr HartDeviceCommon::newInput(quint8 buttonSet, const HartAction &action)
{
    HartActionInputPtr input = HartActionInput::create(buttonSet);
    input->title = action.name;
    return input;
}

bool HartDeviceCommon::ask(const HartActionInputPtr &input)
{
    return handler && input->exec(handler);
}

bool HartDeviceCommon::send(int number, int *progress, int progressEnd)
{
    return send(number >= 0 && number <= 0xFFFF ? findCommand(quint16(number)) : nullptr, progress, progressEnd);
}

bool HartDeviceCommon::send(HartCommand *command, int *progress, int progressEnd)
{
    if (!handler || !command || !handler->executeCommand(this, command, progress, progressEnd))
        return false;
    // A write or action the device's firmware lacks (code 64 on an optional command) did nothing:
    // the procedure that sent it has not done its work.
    return command->kind == HartCommand::Read || !command->isUnsupported();
}

bool HartDeviceCommon::wait(qint64 ms, int *progress, int progressEnd)
{
    return handler && handler->delayWithProgress(procedureTime(ms), progress, progressEnd);
}

bool HartDeviceCommon::sendDelayed(int number, int *progress, int firstEnd, int waitEnd, int end)
{
    HartCommand *command = number >= 0 && number <= 0xFFFF ? findCommand(quint16(number)) : nullptr;
    // The first answer is judged by its code, not by the exchange's result.
    send(command, progress, firstEnd);
    if (!command || command->responseCode != delayedResponseCode)
        return false;
    return wait(delayedResponseMs, progress, waitEnd) && send(command, progress, end);
}

bool HartDeviceCommon::runVisualSearch(HartAction &action, ParameterInt *count, quint16 squawkCommand)
{
    for (;;) {
        HartActionInputPtr input = newInput(0, action);
        input->buttons.append({QStringLiteral("Запустить"), HartActionInput::KeySet, false});
        input->buttons.append({HartActionInput::buttonText(HartActionInput::KeyCancel), HartActionInput::KeyCancel,
                               false});
        {
            std::lock_guard<std::mutex> values(valueMutex);
            count->commit();
        }
        input->addParameter(count);
        if (!ask(input))
            return input->finished && input->resultKey == HartActionInput::KeyCancel;
        int times = 1;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            times = qBound(1, count->value(), 25);
        }
        int progress = 0;
        for (int i = 0; i < times; ++i) {
            const int base = 100 * i / times;
            if (!send(squawkCommand, &progress, base + 10 / times) ||
                !wait(squawkWaitMs, &progress, base + 100 / times))
                return false;
        }
    }
}

bool HartDeviceCommon::runFactorySave(HartAction &action, ParameterInt *&code)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(6, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    // The first answer is the delayed response that starts the save.
    send(123, &progress, 10);
    return wait(delayedResponseMs, &progress, 70) && send(123, &progress, 90) && send(0, &progress, 100);
}

bool HartDeviceCommon::runFactoryRestore(HartAction &action, ParameterInt *&code, bool confirmTwice)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(7, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    if (confirmTwice) {
        // A finished record answers at once, so the second confirmation is a window of its own.
        // The code is still as typed there and is converted only after it.
        HartActionInputPtr again = newInput(7, action);
        again->addParameter(code);
        if (!ask(again))
            return false;
    }
    typed.convert();
    int progress = 0;
    if (!sendDelayed(136, &progress, 30, 70, 100))
        return false;
    setMenuInitState(false);
    return true;
}

bool HartDeviceCommon::runZeroSet(HartAction &action)
{
    if (!ask(newInput(9, action)))
        return false;
    int progress = 0;
    return send(43, &progress, 50) && wait(300, &progress, 100);
}

bool HartDeviceCommon::runCodeCommand(HartAction &action, quint8 buttonSet, ParameterInt *&code, int number)
{
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(buttonSet, action);
    input->addParameter(code);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    if (!send(number, &progress, 100))
        return false;
    setMenuInitState(false);
    return true;
}

bool HartDeviceCommon::runWriteProtection(HartAction &action, ParameterInt *&code)
{
    DeviceParameterInfoCommon &info = infoCommon;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        info.info_write_protect_write->setValue(info.info_write_protect->value());
        info.info_write_protect_write->commit();
    }
    PasswordScope typed(*this, {&code});
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(info.info_write_protect_write);
    input->addParameter(code);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    if (!send(162, &progress, 100))
        return false;
    std::lock_guard<std::mutex> values(valueMutex);
    info.info_write_protect->assign(*info.info_write_protect_write);
    return true;
}

bool HartDeviceCommon::runPasswordChange(HartAction &action, ParameterInt *&oldCode, ParameterInt *&newCode)
{
    PasswordScope typed(*this, {&oldCode, &newCode});
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(oldCode);
    input->addParameter(newCode);
    if (!ask(input))
        return false;
    typed.convert();
    int progress = 0;
    return send(163, &progress, 100);
}

bool HartDeviceCommon::pause(qint64 ms)
{
    return handler && handler->delay(procedureTime(ms));
}

bool HartDeviceCommon::reidentify(int *progress, int progressEnd)
{
    const FrameModeScope shortFrame(*protocol, HartProtocol::ShortAddress);
    return send(0, progress, progressEnd);
}

bool HartDeviceCommon::writeIdentifier(int *progress, bool showPause)
{
    if (!send(124, progress, 30))
        return false;
    if (!(showPause ? wait(300, progress, 40) : pause(300)))
        return false;
    reidentify(progress, 60);
    send(0, progress, 100);
    setMenuInitState(false);
    return true;
}

bool HartDeviceCommon::runIdentifierWrite(HartAction &action, ParameterInt *identifier)
{
    if (!HartActionInput::isUnattended()) {
        // The identifier of the last command 0, known since the search even before any read.
        const int present = int(deviceId());
        std::lock_guard<std::mutex> values(valueMutex);
        identifier->setValue(present);
        identifier->commit();
    }
    HartActionInputPtr input = newInput(3, action);
    input->addParameter(identifier);
    if (!ask(input))
        return false;
    int progress = 0;
    return writeIdentifier(&progress);
}

bool HartDeviceCommon::runResetConfigChanged(HartAction &action)
{
    HartActionInputPtr input = newInput(5, action);
    input->addParameter(infoCommon.info_config_change);
    if (!ask(input))
        return false;
    // Command 38 names the counter that the first command 0 has just read.
    int progress = 0;
    return send(0, &progress, 20) && send(38, &progress, 40) && wait(300, &progress, 80) &&
           send(0, &progress, 100);
}

bool HartDeviceCommon::runRestart(HartAction &action)
{
    HartActionInputPtr input = newInput(8, action);
    input->addParameter(infoCommon.info_device_type);
    input->addParameter(infoCommon.info_manufacture_id);
    if (!ask(input))
        return false;
    // The device is silent while it starts again.
    int progress = 0;
    if (!send(42, &progress, restartCommandProgress) || !wait(restartDelayMs, &progress, 100))
        return false;
    setMenuInitState(false);
    return true;
}

void HartDeviceCommon::setFixedCurrent(int mode, float value)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    std::lock_guard<std::mutex> values(valueMutex);
    act.prFixedCurrentMode->setValue(qint16(mode));
    act.prFixedCurrentMode->commit();
    act.updateValueRange();
    act.prFixedCurrentValue->setValue(value);
    act.prFixedCurrentValue->commit();
}

std::unique_ptr<HartModeHold> HartDeviceCommon::fixedCurrentHold()
{
    return std::make_unique<HartModeHold>(
        handler, this, findCommand(40),
        [this] { setFixedCurrent(DeviceParameterCommonActions::ModeOff, 0.0f); },
        [this](bool released) {
            if (released)
                return;
            DeviceParameterCommonActions &act = dataCommonActions;
            std::lock_guard<std::mutex> values(valueMutex);
            act.prFixedCurrentMode->setValid(false);
            act.prFixedCurrentMode->readState = HParameter::StateFailed;
            act.prFixedCurrentValue->readState = HParameter::StateFailed;
        },
        QStringLiteral("Ошибка отключения режима фиксированного тока"));
}

QList<HartCommand *> HartDeviceCommon::readBackCommands(HParameter *parameter) const
{
    QList<HParameter *> collected;
    for (const HartEnsureEntry *entry : ensureReadOnWriteEntries) {
        if (entry->parameter == parameter)
            collected += entry->parameters;
    }
    collected.removeAll(nullptr);
    QList<HartCommand *> list;
    if (collected.isEmpty())
        return list;
    for (HartCommand *command : commands) {
        if (command->kind == HartCommand::Read && !command->isUnsupported() &&
            command->hasResponseParameter(collected) && !list.contains(command))
            list.append(command);
    }
    return list;
}

bool HartDeviceCommon::writeFixedCurrentValue(int *progress, int progressEnd)
{
    return writeFixedCurrent(progress, progressEnd, nullptr);
}

bool HartDeviceCommon::writeFixedCurrent(int *progress, int progressEnd, HartModeHold *release)
{
    int local = 0;
    if (!progress)
        progress = &local;
    HartCommand *command40 = findCommand(40);
    const auto send40 = [&](int end) {
        if (release)
            return release->release(progress, end);
        return handler && handler->executeCommand(this, command40, progress, end);
    };
    const QList<HartCommand *> readBack = readBackCommands(dataCommonActions.prFixedCurrentValue);
    if (readBack.isEmpty())
        return send40(progressEnd);

    const int step = (progressEnd - *progress) / (readBack.size() + 1);
    bool ok = send40(*progress + step);
    for (int i = 0; ok && i < readBack.size(); ++i)
        ok = handler && handler->executeCommand(this, readBack[i], progress, *progress + step);
    // The bar reaches its end also after a failure.
    wait(1, progress, progressEnd);
    return ok;
}

bool HartDeviceCommon::runFixedCurrentMenu(HartAction &action)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    // Both live in this thread: the window's edits of the mode reach the slot through the loop.
    QEventLoop loop;
    HartDeviceCommonActionSlots actionSlots(this);
    HartActionInputPtr input = newInput(0, action);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        act.prFixedCurrentMode->commit();
        act.prFixedCurrentValue->commit();
        act.prFixedCurrentExitMode->commit();
    }
    input->addParameter(act.prFixedCurrentMode);
    input->addParameter(act.prFixedCurrentValue);
    input->addParameter(act.prFixedCurrentExitMode);
    input->addContinueButton(HartActionInput::KeySet);
    input->addButton(HartActionInput::KeyClose);
    input->addConnection(act.prFixedCurrentMode, &actionSlots, SLOT(onFixedCurrentModeChange()));

    std::unique_ptr<HartModeHold> hold = fixedCurrentHold();
    bool result = true;
    while (handler && input->execWithEventLoop(handler, &loop)) {
        // A closing button ends the window whatever its key.
        if (input->finished)
            break;
        if (input->continueRequested) {
            input->continueRequested = false;
            if (input->continueKey != HartActionInput::KeySet)
                continue;
            float value;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                value = act.prFixedCurrentValue->value;
            }
            hold->arm();
            int progress = 0;
            if (!writeFixedCurrentValue(&progress, 100)) {
                result = false;
                break;
            }
            if (value == 0.0f)
                hold->disarm();
            std::lock_guard<std::mutex> values(valueMutex);
            act.prFixedCurrentMode->commit();
            continue;
        }
        input->parameterChanged = false;
    }
    // The window is closing: it creates no editor bound to the slots object, which goes with this
    // procedure.
    input->releaseValues();

    int exitMode;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        exitMode = act.prFixedCurrentExitMode->value();
    }
    if (exitMode != 0) {
        // The user asked the device to keep driving the current.
        hold->disarm();
        return result;
    }
    {
        std::lock_guard<std::mutex> values(valueMutex);
        act.prFixedCurrentMode->setValue(DeviceParameterCommonActions::ModeOff);
    }
    actionSlots.onFixedCurrentModeChange();
    int progress = 0;
    // Sent even when the window was closed by its title bar or the port is being stopped.
    if (!writeFixedCurrent(&progress, 100, hold.get()))
        result = false;
    return result;
}

bool HartDeviceCommon::runFixedCurrentSet(HartAction &)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    float current;
    {
        std::lock_guard<std::mutex> values(valueMutex);
        current = act.prFixedCurrentValue->value;
    }
    int progress = 0;
    const bool ok = writeFixedCurrentValue(&progress, 100);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        if (ok) {
            act.prFixedCurrentValue->readState = HParameter::StateNotRead;
            act.prFixedCurrentMode->readState = HParameter::StateNotRead;
            act.prFixedCurrentValue->commit();
            act.prFixedCurrentMode->commit();
        } else {
            act.prFixedCurrentMode->setValid(false);
            act.prFixedCurrentValue->readState = HParameter::StateFailed;
            act.prFixedCurrentMode->readState = HParameter::StateFailed;
        }
    }
    const int port = portIndexForLog();
    const QString milliamperes = formatFixedTrimmed(current, 3);
    if (ok) {
        logDetail(current == 0.0f
                      ? QStringLiteral("Режим фиксированного тока отключён")
                      : QStringLiteral("Установлено значение фиксированного тока %1 мА").arg(milliamperes),
                  port, pollingAddress());
    } else {
        logError(
            current == 0.0f
                ? QStringLiteral("Ошибка отключения режима фиксированного тока")
                : QStringLiteral("Ошибка установки значения фиксированного тока %1 мА").arg(milliamperes),
            port, pollingAddress());
    }
    return ok;
}

bool HartDeviceCommon::runTrimCurrent(HartAction &action)
{
    DeviceParameterCommonActions &act = dataCommonActions;
    HartActionInputPtr input = newInput(0, action);
    {
        std::lock_guard<std::mutex> values(valueMutex);
        const float low = float(act.fixedCurrentMin);
        const float high = float(act.fixedCurrentMax);
        act.prTrimCurrentLo->setRange(low, high);
        act.prTrimCurrentHi->setRange(low, high);
        act.prTrimCurrentLo->setValue(4.0f);
        act.prTrimCurrentHi->setValue(20.0f);
        act.prTrimCurrentLo->commit();
        act.prTrimCurrentHi->commit();
    }
    input->addParameter(act.prTrimCurrentLo);
    input->addParameter(act.prTrimCurrentHi);
    enum : quint8
    {
        Key4mA = 0,
        Key20mA = 1
    };
    input->buttons.append({QStringLiteral("Установить ток 4 мА"), Key4mA, true});
    input->buttons.append({QStringLiteral("Установить ток 20 мА"), Key20mA, true});
    input->addButton(HartActionInput::KeyTrim);
    input->addButton(HartActionInput::KeyClose);

    std::unique_ptr<HartModeHold> hold = fixedCurrentHold();
    bool fixed = false;
    bool result = true;
    int progress = 0;
    for (;;) {
        // Closed by its title bar or the port stopped: only the way back below is sent.
        if (!ask(input))
            break;
        if (input->finished) {
            if (input->resultKey != HartActionInput::KeyTrim)
                break;
            // The user has typed what the reference meter showed at 4 and at 20 mA.
            progress = 0;
            hold->arm();
            setFixedCurrent(DeviceParameterCommonActions::Mode4mA, 4.0f);
            bool ok = send(40, &progress, 20);
            ok = send(45, &progress, 40) && ok;
            setFixedCurrent(DeviceParameterCommonActions::Mode20mA, 20.0f);
            ok = send(40, &progress, 60) && ok;
            ok = send(46, &progress, 80) && ok;
            ok = hold->release(&progress, 100) && ok;
            result = ok;
            break;
        }
        if (input->continueRequested) {
            input->continueRequested = false;
            const quint8 key = input->continueKey;
            if (key != Key4mA && key != Key20mA) {
                result = false;
                break;
            }
            if (key == Key4mA)
                setFixedCurrent(DeviceParameterCommonActions::Mode4mA, 4.0f);
            else
                setFixedCurrent(DeviceParameterCommonActions::Mode20mA, 20.0f);
            progress = 0;
            hold->arm();
            const bool ok = send(40, &progress, 100);
            wait(100, &progress, 100);
            fixed = true;
            if (!ok) {
                result = false;
                break;
            }
            continue;
        }
        input->parameterChanged = false;
    }
    if (fixed || hold->isArmed()) {
        progress = 0;
        if (!hold->release(&progress, 100))
            result = false;
        wait(100, &progress, 100);
    }
    return result;
}

bool HartDeviceCommon::runLoadFactoryConfig(HartAction &)
{
    // The factory file of the device's type, beside the program; the handler logs the outcome.
    const bool ok = handler->loadDeviceConfiguration(this);
    if (ok)
        setMenuInitState(false);
    return ok;
}

void HartDeviceCommon::preparePasswordInput(ParameterInt *&parameter)
{
    parameter->setValue(0);
    parameter->setRange(0, 9999);
    parameter->displayMode = 2;
    parameter->commit();
    parameter->readState = HParameter::StateNotRead;
    parameter->setFlag(HParameter::FlagMasked);
    // Typed whatever the device said of a command that carries it (code 64 makes its values read-only).
    parameter->setWritable(true);
}

void HartDeviceCommon::convertPasswordInput(ParameterInt *&parameter)
{
    // The digits as shown, leading zeros included, read as hexadecimal.
    const QByteArray bytes = QByteArray::fromHex(parameter->toString().toLatin1());
    const int high = bytes.size() > 0 ? quint8(bytes[0]) : 0;
    const int low = bytes.size() > 1 ? quint8(bytes[1]) : 0;
    parameter->setRange(0, 0xFFFF);
    parameter->setValue(high << 8 | low);
}

void HartDeviceCommon::clearPasswordInput(ParameterInt *&parameter)
{
    parameter->setRange(0, 9999);
    parameter->setValue(0);
    parameter->commit();
    parameter->readState = HParameter::StateNotRead;
}

void HartDeviceCommon::buildMenuList()
{
    markBuilt(enumBuildId::menulist);
}

std::array<ParameterDouble *, 5> HartDeviceCommon::measuredValues() const
{
    return {measCommon.prValueVI, measCommon.prValuePV, measCommon.prValueSV, measCommon.prValueTV,
            measCommon.prValueQV};
}

int HartDeviceCommon::portIndexForLog() const
{
    return handler ? handler->portIndex() : -1;
}

void HartDeviceCommon::formatVariableParameters(DeviceParameterVariable *record, quint8 code,
                                                const QString *caption, bool precisionEditable,
                                                bool dampingWritable)
{
    const quint16 ro = HParameter::AccessReadOnly;
    record->code = code;
    // The caller's prefix is back once the record's keys are made.
    const QByteArray callerPrefix = std::exchange(keyPrefix, QByteArray::number(code));
    auto key = [this](const char *field) { return keyPrefix + "varData." + field; };

    createDouble(record->prValue, key("prValue"), *caption, unbounded, unbounded, ro)->setFormat(2);
    createEnum(record->prUnits, key("prUnits"), "Единица", &listUnits, ro);
    createEnum(record->prPdq, key("prPdq"), "Статус данных", &listPdq, ro);
    createEnum(record->prLs, key("prLs"), "Ограничение данных", &listLimitStatus, ro);
    createInt(record->prSerial, key("prSerial"), "Серийный номер", fullRange, fullRange, ro)->setValue(0);
    createEnum(record->prLimitUnits, key("prLimitUnits"), "Единица диапазона", &listUnits, ro);
    createFloat(record->prUtl, key("prUtl"), "Верхняя граница сенсора", unbounded, unbounded, ro)
        ->setValue(0.0f);
    createFloat(record->prLtl, key("prLtl"), "Нижняя граница сенсора", unbounded, unbounded, ro)
        ->setValue(0.0f);
    ParameterFloat *damping =
        createFloat(record->prDamping, key("prDamping"), "Демпфирование", 0.0f, 99.0f, ro);
    damping->setValue(0.0f);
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
    precision->setValue(6);
    precision->commit();

    addUnitRule(record->prUnits, {record->prValue});
    addUnitRule(record->prLimitUnits, {record->prUtl, record->prLtl, record->prMinSpan});
    registerVariablePrecisionRules(record, precisionEditable);
    keyPrefix = callerPrefix;
}

void HartDeviceCommon::formatVariableTrimAction(HartAction *&action, DeviceParameterVariableTrim *trim,
                                                DeviceParameterVariable *variable, int code,
                                                bool withCommand80)
{
    const quint16 ro = HParameter::AccessReadOnly;
    if (code == -1)
        code = variable->code;
    trim->code = quint8(code);
    const QByteArray trimPrefix = QByteArray::number(trim->code);
    auto key = [&trimPrefix](const char *field) { return trimPrefix + "varTrim." + field; };

    if (listTrimPoints.isEmpty()) {
        listTrimPoints = {{"Точки подстройки не поддерживаются", 0},
                          {"Подстройка нижней точки", 1},
                          {"Подстройка верхней точки", 2},
                          {"Подстройка нижней и верхней точки", 3}};
    }

    createEnum(trim->prArchUnitsPoint, key("prArchUnitsPoint"), "Единицы", &listUnits, ro);
    createFloat(trim->prArchLowerPoint, key("prArchLowerPoint"), "Значение нижней точки подстройки",
                unbounded, unbounded, ro);
    createFloat(trim->prArchUpperPoint, key("prArchUpperPoint"), "Значение верхней точки подстройки",
                unbounded, unbounded, ro);
    addUnitRule(trim->prArchUnitsPoint, {trim->prArchLowerPoint, trim->prArchUpperPoint});
    createEnum(trim->prInfoMode, key("prInfoMode"), "Режим подстройки", &listTrimPoints, ro);
    createEnum(trim->prInfoUnits, key("prInfoUnits"), "Единицы", &listUnits, ro);
    createFloat(trim->prInfoLowerLo, key("prInfoLowerLo"), "Нижняя точка мин", unbounded, unbounded, ro);
    createFloat(trim->prInfoLowerHi, key("prInfoLowerHi"), "Нижняя точка макс", unbounded, unbounded, ro);
    createFloat(trim->prInfoUpperLo, key("prInfoUpperLo"), "Верхняя точка мин", unbounded, unbounded, ro);
    createFloat(trim->prInfoUpperHi, key("prInfoUpperHi"), "Верхняя точка макс", unbounded, unbounded, ro);
    createFloat(trim->prInfoMinDiff, key("prInfoMinDiff"), "Мин диапазон", unbounded, unbounded, ro);
    createEnum(trim->prTrimPointCode, key("prTrimPointCode"), "Режим подстройки", &listTrimPoints, ro);
    createEnum(trim->prTrimPointUnits, key("prTrimPointUnits"), "Единицы", &listUnits, ro);
    createFloat(trim->prTrimPointValue, key("prTrimPointValue"), "Эталонное значение", unbounded, unbounded,
                HParameter::AccessReadWrite);

    using F = CommandField;
    const F variableCode = F::requestConstant(trim->code, 0);
    trim->command80 = trim->command81 = trim->command82 = trim->command83 = nullptr;
    if (withCommand80) {
        trim->command80 =
            addActionCommand(80, {variableCode, F::reply(trim->prArchUnitsPoint, WireUnsigned, 8, 8),
                                  F::reply(trim->prArchLowerPoint, WireFloat, 16, 32),
                                  F::reply(trim->prArchUpperPoint, WireFloat, 48, 32)});
    } else {
        trim->prArchLowerPoint->setHidden(true);
        trim->prArchUpperPoint->setHidden(true);
    }
    trim->command81 = addActionCommand(81, {variableCode, F::reply(trim->prInfoMode, WireUnsigned, 8, 8),
                                            F::reply(trim->prInfoUnits, WireUnsigned, 16, 8),
                                            F::reply(trim->prInfoLowerLo, WireFloat, 24, 32),
                                            F::reply(trim->prInfoLowerHi, WireFloat, 56, 32),
                                            F::reply(trim->prInfoUpperLo, WireFloat, 88, 32),
                                            F::reply(trim->prInfoUpperHi, WireFloat, 120, 32),
                                            F::reply(trim->prInfoMinDiff, WireFloat, 152, 32)});
    trim->command82 =
        addActionCommand(82, {variableCode, F::request(trim->prTrimPointCode, WireUnsigned, 8, 8),
                              F::request(trim->prTrimPointUnits, WireUnsigned, 16, 8),
                              F::request(trim->prTrimPointValue, WireFloat, 24, 32)});
    trim->command83 = addActionCommand(83, {variableCode});

    // The procedure keeps the pointers, not the records: a model may keep its records where they move.
    const DeviceParameterVariableTrim *t = trim;
    struct Binding
    {
        ParameterEnum *archUnits;
        ParameterFloat *archLower, *archUpper;
        ParameterEnum *mode, *units;
        ParameterFloat *lowerLo, *lowerHi, *upperLo, *upperHi, *minDiff;
        ParameterEnum *pointCode, *pointUnits;
        ParameterFloat *pointValue;
        HartCommand *command80, *command81, *command82, *command83;
        ParameterEnum *variableUnits;
    };
    const Binding b{t->prArchUnitsPoint, t->prArchLowerPoint, t->prArchUpperPoint, t->prInfoMode,
                    t->prInfoUnits,      t->prInfoLowerLo,    t->prInfoLowerHi,    t->prInfoUpperLo,
                    t->prInfoUpperHi,    t->prInfoMinDiff,    t->prTrimPointCode,  t->prTrimPointUnits,
                    t->prTrimPointValue, t->command80,        t->command81,        t->command82,
                    t->command83,        variable->prUnits};
    const QString name = QStringLiteral("Подстройка переменной «%1»").arg(*variable->prValue->name());

    action = addAction(name, [this, b](HartAction &self) {
        enum : quint8
        {
            KeyLower = 99,
            KeyUpper = 100,
            KeyReset = 101
        };
        int progress = 0;
        if (b.command80 && !handler->executeCommand(this, b.command80, &progress, 50))
            return false;
        if (!handler->executeCommand(this, b.command81, &progress, 100) || !wait(100, &progress, 100))
            return false;
        int mode;
        {
            std::lock_guard<std::mutex> values(valueMutex);
            mode = b.mode->value();
        }
        const bool lowerAllowed = mode == 1 || mode == 3;
        const bool upperAllowed = mode == 2 || mode == 3;

        for (;;) {
            HartActionInputPtr input = newInput(0, self);
            if (b.command80) {
                input->addParameter(b.archUnits);
                input->addParameter(b.archLower);
                input->addParameter(b.archUpper);
            }
            for (HParameter *p : std::initializer_list<HParameter *>{b.mode, b.units, b.lowerLo, b.lowerHi,
                                                                     b.upperLo, b.upperHi, b.minDiff})
                input->addParameter(p);
            input->addButton(HartActionInput::KeyClose);
            if (lowerAllowed)
                input->buttons.append({QStringLiteral("Подстройка нижней точки"), KeyLower, false});
            if (upperAllowed)
                input->buttons.append({QStringLiteral("Подстройка верхней точки"), KeyUpper, false});
            input->buttons.append({QStringLiteral("Сбросить подстройку"), KeyReset, false});
            if (!ask(input))
                return false;

            const quint8 key = input->resultKey;
            float lowest, highest;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                const qint16 units = b.units->hasValidValue() ? b.units->value() : b.variableUnits->value();
                b.pointUnits->setValue(units);
                if (const ListItem *item = b.pointUnits->currentItem())
                    b.pointValue->unitText = &item->text;
                lowest = key == KeyUpper ? b.upperLo->value : b.lowerLo->value;
                highest = key == KeyUpper ? b.upperHi->value : b.lowerHi->value;
            }
            if (key == HartActionInput::KeyClose)
                return true;
            if (key == KeyLower || key == KeyUpper) {
                {
                    // The middle of the device's guidelines, as a proposal the user overwrites.
                    std::lock_guard<std::mutex> values(valueMutex);
                    b.pointValue->setValue(lowest + (highest - lowest) * 0.5f);
                    b.pointValue->commit();
                }
                HartActionInputPtr reference = newInput(4, self);
                reference->addParameter(b.pointValue);
                if (!ask(reference))
                    return false;
                {
                    std::lock_guard<std::mutex> values(valueMutex);
                    b.pointCode->setValue(key == KeyLower ? 1 : 2);
                }
                progress = 0;
                if (!handler->executeCommand(this, b.command82, &progress, 100))
                    return false;
                wait(100, &progress, 100);
            } else if (key == KeyReset) {
                progress = 0;
                if (!handler->executeCommand(this, b.command83, &progress, 100))
                    return false;
                wait(100, &progress, 100);
            }
        }
    });
}

bool HartDeviceCommon::measureVariableMean(DeviceParameterVariable *variable, long double *mean,
                                           qint64 durationMs, int capacity, int *progress, int progressEnd,
                                           double *spread)
{
    const int port = portIndexForLog();
    if (capacity < 1 || !variable || !handler) {
        logError(QStringLiteral("Ошибка измерений!"), port, pollingAddress());
        return false;
    }
    int local = 0;
    if (!progress)
        progress = &local;
    HartCommand *command = findReadCommand(9, variable->prValue);
    SampleBuffer buffer(capacity);
    QElapsedTimer timer;
    timer.start();
    durationMs = qMax<qint64>(1, procedureTime(durationMs));
    const qint64 start = *progress;
    const qint64 span = progressEnd - start;

    for (;;) {
        const qint64 t = timer.elapsed();
        // The last turn may begin after the duration: the bar stops at its end.
        const int target = int(qMin<qint64>(progressEnd, start + span * t / durationMs + 1));
        if (!handler->delayWithProgress(procedureTime(1000), progress, target))
            return false;
        if (command) {
            std::lock_guard<std::mutex> values(valueMutex);
            variable->prValue->readState = HParameter::StateNotRead;
            variable->prPdq->readState = HParameter::StateNotRead;
        }
        bool ok = command && handler->executeCommand(this, command, progress, *progress);
        if (ok) {
            std::lock_guard<std::mutex> values(valueMutex);
            ok = variable->prValue->readState == HParameter::StateRead &&
                 variable->prPdq->readState == HParameter::StateRead;
        }
        if (ok) {
            QString valueText, qualityText;
            int quality;
            double value;
            {
                std::lock_guard<std::mutex> values(valueMutex);
                quality = variable->prPdq->value();
                value = variable->prValue->value();
                valueText = variable->prValue->toString();
                qualityText = variable->prPdq->toString();
            }
            if (quality == 3) {
                logDetail(QStringLiteral("Измерение: ") + valueText + QLatin1Char(' ') + qualityText, port,
                          pollingAddress());
                buffer.append(value);
            } else {
                logInfo(QStringLiteral("Получены измерения с ошибкой в статусе данных: ") + qualityText, port,
                        pollingAddress());
            }
        } else {
            // A gap in the readings starts the collection again.
            buffer.clear();
        }
        if (t >= durationMs)
            break;
    }
    if (buffer.count() < capacity - 1) {
        logError(QStringLiteral("Ошибка измерений!"), port, pollingAddress());
        return false;
    }
    *mean = buffer.mean();
    if (spread)
        *spread = buffer.spread();
    return true;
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
        addUserChangeRule(precision, [precision, value] {
            value->setPrecision(quint8(precision->value() & 0xFF));
            precision->commit();
        });
    }

    // The loop current and the dynamic variables show the precision of their own variable records.
    ParameterDouble *measured = nullptr;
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
    addReferenceRule(precision, apply);
    addUserChangeRule(precision, apply);
    record->applyPrecision(measured);
}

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

    if (extraCommand != -1) {
        addReadCommand(quint16(extraCommand & 0xFFFF),
                       {F::requestConstant(code, 0), F::reply(variable.prPresicion, WireUnsigned, 8, 8)});
    }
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
    for (int i = 0; i < variables.size(); ++i)
        fields.append(F::requestConstant(variables[i]->code, 8 * i));
    for (int i = 0; i < variables.size(); ++i) {
        const DeviceParameterVariable *v = variables[i];
        const int base = 24 + 64 * i;
        fields.append(
            {F::reply(v->prUnits, WireInteger, base, 8), F::reply(v->prValue, WireFloat, base + 8, 32),
             F::reply(v->prPdq, WireInteger, base + 46, 2), F::reply(v->prLs, WireInteger, base + 44, 2)});
    }
    addReadCommand(9, fields);
}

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

void HartDeviceCommon::addUnitRule(ParameterEnum *units, const QList<HParameter *> &targets)
{
    addReferenceRule(units, [units, targets] {
        const ListItem *item = units->currentItem();
        if (!item)
            return;
        for (HParameter *target : targets)
            target->unitText = &item->text;
    });
}
