/*
 * Extends the shared MOLD-R device model with the variables 11 to 15 of one variant: pressure,
 * Reynolds number, vortex frequency and two discrete channel frequencies. Each build method also
 * runs its base version; the lists and parameters are added after it, the variable read commands
 * before it. The codes tie the parts together, as the same 11 to 15 appear in the name lists, the
 * parameter rows and the read groups.
 */
#include "devicetesk.h"

#include "parameterenum.h"
#include "parameterfloat.h"

DeviceTesk::DeviceTesk() : DeviceMoldR(Variant::Tesk)
{
    modelName = QStringLiteral("КАВТОН-ТЕСК");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceTesk::buildListItems()
{
    DeviceMoldR::buildListItems();
    const ListItem pressure{"Давление среды", 11};
    const ListItem vortex{"Частота вихреобразования", 13};
    setVariableNameLists({pressure,
                          {"Число Рейнольдса", 12},
                          vortex,
                          {"Частота дискретного канала 1", 14},
                          {"Частота дискретного канала 2", 15}},
                         {{"Давление", 11}}, {pressure}, {pressure, vortex});
}

void DeviceTesk::buildParameters()
{
    DeviceMoldR::buildParameters();
    const bool ro = false;
    // Rows meet variables by position: 11 common rows, these 5, then 6 dynamic ones, so code 11
    // lands at index 11 and code 244 at index 16.
    formatModelVariables({
        {11, "Давление среды", false, true, &DeviceMoldR::listUnitsPressure, true},
        {12, "Число Рейнольдса", false, false, &DeviceMoldR::listUnitsOther, ro},
        {13, "Частота вихреобразования", false, true, &DeviceMoldR::listUnitsOther, ro},
        {14, "Частота дискретного канала 1", false, false, &DeviceMoldR::listUnitsOther, ro},
        {15, "Частота дискретного канала 2", false, false, &DeviceMoldR::listUnitsOther, ro},
    });

    // The pressure input: its units are also the units the fixed pressure is written in.
    ParameterEnum *pressureUnits = findVariable(11)->prUnits;
    addEnsureInitList(conf_pressure_value, pressureUnits);
    addEnsureReadOnWrite(pressureUnits, conf_pressure_value);
    // unitText holds the address of the found item's text, not a copy, so that item has to outlive
    // it.
    addReferenceRule(pressureUnits, [this, pressureUnits] {
        conf_write_only_units_pressure->assign(*pressureUnits);
        conf_pressure_value->unitText = &findListItem(listUnitsPressure, pressureUnits->value())->text;
    });

    addFlowSimulationUnitRule();
}

void DeviceTesk::buildCommands()
{
    // Ahead of the common table: a full read starts with the variables, and command 9 finds the
    // group of 244 to 249.
    addVariableReadCommands(
        {{244, 245, 246, 247, 248, 249}, {0, 1, 2, 3, 4, 5, 6, 7}, {8, 9, 10, 11, 12, 13, 14, 15}});
    DeviceMoldR::buildCommands();
}
