// The device variables as ДАЛМ and ТЕСК format them: unit lists, the rules that keep the units of
// PV to QV with the variables mapped to them, and the command-9 groups.
#include "devicemoldr.h"

#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"

void DeviceMoldR::setVariableNameLists(const QList<ListItem> &own, const QList<ListItem> &ownPv,
                                       const QList<ListItem> &ownRelay, const QList<ListItem> &ownFrequency)
{
    // The lists name the temperatures 6 and 9 otherwise than the variables do.
    const ListItem flow{"Объемный расход", 0}, flowModule{"Модуль объемного расхода", 1},
        forward{"Объем прямого потока", 2}, reverse{"Объем обратного потока", 3}, total{"Суммарный объем", 4},
        accumulation{"Время накопления", 5}, electronics{"Температура электронного блока МОЛД", 6},
        operating{"Время наработки", 7}, medium{"Температура измеряемой среды", 8},
        sensorElectronics{"Температура электронного блока ППР", 9}, velocity{"Скорость потока", 10};
    listVariablePv = QList<ListItem>{flow, flowModule, medium, velocity} + ownPv;
    listVariable = QList<ListItem>{flow,        flowModule, forward, reverse,           total,   accumulation,
                                   electronics, operating,  medium,  sensorElectronics, velocity} +
                   own;
    listVariableRelay = QList<ListItem>{flow,        flowModule, forward,           reverse, total,
                                        electronics, medium,     sensorElectronics, velocity} +
                        ownRelay;
    listVariablePulse = {forward, reverse, total};
    listVariableFrequency =
        QList<ListItem>{flow, flowModule, electronics, medium, sensorElectronics, velocity} + ownFrequency;
}

void DeviceMoldR::formatModelVariables(const QVector<VariableRow> &own)
{
    const bool rw = true;
    const bool ro = false;
    const QVector<VariableRow> rows =
        QVector<VariableRow>{
            {0, "Объемный расход", false, true, &DeviceMoldR::listUnitsFlow, rw},
            {1, "Модуль объемного расхода", false, true, &DeviceMoldR::listUnitsFlow, rw},
            {2, "Объем прямого потока", false, false, &DeviceMoldR::listUnitsVolume, rw},
            {3, "Объем обратного потока", false, false, &DeviceMoldR::listUnitsVolume, rw},
            {4, "Суммарный объем", false, false, &DeviceMoldR::listUnitsVolume, rw},
            {5, "Время накопления", false, false, &DeviceMoldR::listUnitsTime, rw},
            {6, "Температура электронного блока ТЕСК", false, true, &DeviceMoldR::listUnitsTemperature, ro},
            {7, "Время наработки", false, false, &DeviceMoldR::listUnitsTime, ro},
            {8, "Температура измеряемой среды", false, true, &DeviceMoldR::listUnitsTemperature, ro},
            {9, "Температура электронного блока БИ", false, true, &DeviceMoldR::listUnitsTemperature, ro},
            {10, "Скорость потока", false, true, &DeviceMoldR::listUnitsVelocity, rw},
        } +
        own +
        QVector<VariableRow>{
            // Percent of range and loop current keep the units they were formatted with.
            {244, "Процент от диапазона", true, false, nullptr, ro},
            {245, "Ток петли", true, false, nullptr, ro},
            {246, "PV", true, false, &DeviceMoldR::listUnitsFlow, rw},
            {247, "SV", true, false, &DeviceMoldR::listUnitsVolume, rw},
            {248, "TV", true, false, &DeviceMoldR::listUnitsTime, rw},
            {249, "QV", true, false, &DeviceMoldR::listUnitsTemperature, ro},
        };

    measure_pv_mode->setValue(0);
    measure_sv_mode->setValue(2);
    measure_tv_mode->setValue(5);
    measure_qv_mode->setValue(6);

    for (int i = 0; i < rows.size() && i < variables.size(); ++i) {
        const VariableRow &row = rows[i];
        const QString caption = QString::fromUtf8(row.name);
        formatVariableParameters(&variables[i], row.code, &caption, row.precisionEditable,
                                 row.dampingEditable);
    }
    for (const VariableRow &row : rows) {
        if (row.units)
            setVariableUnits(row.code, &(this->*row.units), row.unitsWritable);
    }

    const std::pair<ParameterEnum *, int> mappings[] = {
        {measure_pv_mode, 246}, {measure_sv_mode, 247}, {measure_tv_mode, 248}, {measure_qv_mode, 249}};
    // A mapping read from the device and one the user or a file set change the units alike.
    for (const auto &mapping : mappings) {
        addReferenceRule(mapping.first, [this, mapping] {
            updateDynamicVariableUnits(mapping.second, quint8(mapping.first->value()));
        });
    }
    for (const auto &mapping : mappings) {
        addUserChangeRule(mapping.first, [this, mapping] {
            updateDynamicVariableUnits(mapping.second, quint8(mapping.first->value()));
        });
    }

    DeviceParameterMeasCommon &meas = measCommon;
    const std::pair<HParameter *, int> shown[] = {{meas.prValueVI, 245},
                                                  {meas.prValuePV, 246},
                                                  {meas.prValueSV, 247},
                                                  {meas.prValueTV, 248},
                                                  {meas.prValueQV, 249}};
    for (const auto &value : shown)
        addEnsureInitList(value.first, findVariable(quint8(value.second))->prPresicion);
    for (int i = 0; i < 4; ++i)
        addEnsureInitList(shown[i + 1].first, mappings[i].first);
    addEnsureInitList(infoCommon.info_pv_range_units, measure_pv_mode);
    addEnsureInitList(infoCommon.info_pv_limit_units, measure_pv_mode);

    // The fixed temperature stands in for the medium's: it is written (160) and shown in the unit the
    // device reports for that temperature, never in a unit nobody read; until that unit is read, the
    // fixed temperature is neither shown nor written.
    ParameterEnum *temperatureUnits = findVariable(8)->prUnits;
    addEnsureInitList(conf_temperature_value, temperatureUnits);
    addReferenceRule(temperatureUnits, [this, temperatureUnits] {
        conf_write_only_units_temperature->assign(*temperatureUnits);
        conf_temperature_value->unitText = &findListItem(listUnits, temperatureUnits->value())->text;
    });
}

void DeviceMoldR::addFlowSimulationUnitRule()
{
    ParameterEnum *units = findVariable(0)->prUnits;
    addReferenceRule(units, [this, units] {
        test_flow_volume_value->unitText = &findListItem(listUnitsFlow, units->value())->text;
    });
}

void DeviceMoldR::addVariableReadCommands(std::initializer_list<std::initializer_list<quint8>> groups)
{
    for (const auto &codes : groups) {
        QList<DeviceParameterVariable *> records;
        for (quint8 code : codes)
            records << findVariable(code);
        formatVariableReadCommand(records);
    }
}

void DeviceMoldR::setVariableUnits(int code, QList<ListItem> *list, bool writable)
{
    ParameterEnum *units = findVariable(quint8(code))->prUnits;
    units->setItems(list);
    units->setWritable(writable);
}

namespace {

// A unit the new list lacks becomes its first item only as a placeholder: the device keeps its own
// unit, so the placeholder is no change to write and the unit is read again.
void followList(ParameterEnum *units, QList<ListItem> *list)
{
    const qint16 before = units->value();
    units->setItems(list);
    if (units->value() != before) {
        units->commit();
        units->readState = HParameter::StateNotRead;
    }
}

} // namespace

void DeviceMoldR::updateDynamicVariableUnits(int dynamicCode, quint8 variableCode)
{
    ParameterEnum *target = findVariable(quint8(dynamicCode))->prUnits;
    const ParameterEnum *source = findVariable(variableCode)->prUnits;
    QList<ListItem> *list = source->items();
    followList(target, list);
    // Editable only where a command 53 carries it: QV has none.
    target->setWritable(source->isWritable() && isWrittenByCommand(target));

    // The common parameters that show the same dynamic variable keep their own access.
    QList<ParameterEnum *> shown;
    switch (dynamicCode) {
    case 246:
        shown = {measCommon.prUnitsPV, infoCommon.info_pv_range_units, infoCommon.info_pv_limit_units};
        break;
    case 247:
        shown = {measCommon.prUnitsSV};
        break;
    case 248:
        shown = {measCommon.prUnitsTV};
        break;
    case 249:
        shown = {measCommon.prUnitsQV};
        break;
    default:
        break;
    }
    for (ParameterEnum *units : shown)
        followList(units, list);
}
