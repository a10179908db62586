#include "pressureunits.h"

#include "hartdevicecommon.h"
#include "hartrule.h"
#include "parameterenum.h"
#include "parameterfloat.h"

namespace {

struct PressureUnit
{
    quint16 code;
    const char *text;
};

// Table order.
const PressureUnit units[pressureUnitCount] = {
    {11, "Па"},     {12, "кПа"},        {237, "МПа"},        {10, "кгс/см²"}, {176, "кгс/м²"},
    {5, "мм рт. ст."}, {239, "мм вод. ст."}, {7, "бар"}, {8, "мбар"},        {14, "атм"},
};

// Display order, as table positions.
const int offered[pressureUnitCount] = {0, 1, 2, 7, 8, 9, 3, 4, 5, 6};

} // namespace

// Pascals in one unit over pascals in the other, to ten significant digits; 1 мм рт. ст. is taken
// as 133.322 Па, and кгс/м² and мм вод. ст. are the same pressure.
const double pressureUnitFactors[pressureUnitCount][pressureUnitCount] = {
    {1, 0.001, 1e-06, 1.019716213e-05, 0.1019716213, 0.007500637554, 0.1019716213, 1e-05, 0.01,
     9.869232667e-06},
    {1000, 1, 0.001, 0.01019716213, 101.9716213, 7.500637554, 101.9716213, 0.01, 10, 0.009869232667},
    {1000000, 1000, 1, 10.19716213, 101971.6213, 7500.637554, 101971.6213, 10, 10000, 9.869232667},
    {98066.5, 98.0665, 0.0980665, 1, 10000, 735.5612727, 10000, 0.980665, 980.665, 0.9678411054},
    {9.80665, 0.00980665, 9.80665e-06, 0.0001, 1, 0.07355612727, 1, 9.80665e-05, 0.0980665,
     9.678411054e-05},
    {133.322, 0.133322, 0.000133322, 0.001359506049, 13.59506049, 1, 13.59506049, 0.00133322, 1.33322,
     0.001315785838},
    {9.80665, 0.00980665, 9.80665e-06, 0.0001, 1, 0.07355612727, 1, 9.80665e-05, 0.0980665,
     9.678411054e-05},
    {100000, 100, 0.1, 1.019716213, 10197.16213, 750.0637554, 10197.16213, 1, 1000, 0.9869232667},
    {100, 0.1, 0.0001, 0.001019716213, 10.19716213, 0.7500637554, 10.19716213, 0.001, 1, 0.0009869232667},
    {101325, 101.325, 0.101325, 1.033227453, 10332.27453, 760.0021002, 10332.27453, 1.01325, 1013.25, 1},
};

QList<ListItem> pressureUnitList()
{
    QList<ListItem> list;
    for (int position : offered)
        list.append({QString::fromUtf8(units[position].text), qint16(units[position].code)});
    return list;
}

QList<ListItem> pressureUnitIndexList()
{
    QList<ListItem> list;
    for (int position = 0; position < pressureUnitCount; ++position)
        list.append({QString::fromUtf8(units[position].text), qint16(position)});
    return list;
}

int pressureUnitIndex(quint16 code)
{
    for (int position = 0; position < pressureUnitCount; ++position) {
        if (units[position].code == code)
            return position;
    }
    return -1;
}

double pressureUnitFactor(int from, int to)
{
    // A unit the table lacks converts nothing; it must never index past the table.
    if (from < 0 || from >= pressureUnitCount || to < 0 || to >= pressureUnitCount || from == to)
        return 1.0;
    return pressureUnitFactors[from][to];
}

void applyPressureUnitChange(HartDeviceCommon &device, ParameterEnum *pressureUnit)
{
    DeviceParameterInfoCommon &info = device.infoCommon;
    ParameterEnum *rangeUnits = info.info_pv_range_units;
    if (!pressureUnit || rangeUnits->readState != HParameter::StateRead)
        return;
    const int newIndex = pressureUnitIndex(quint16(pressureUnit->value()));
    const int oldIndex = pressureUnitIndex(quint16(rangeUnits->value()));
    if (oldIndex == -1 || newIndex == -1 || newIndex == oldIndex)
        return;

    const double factor = pressureUnitFactor(oldIndex, newIndex);
    // A bound that is the device's own number shown in another unit converts from the device's
    // number, not from the rounded one: back in the device's unit it is the device's again, to
    // the bit, and nothing of it is left to write.
    const int heldIndex = pressureUnitIndex(quint16(rangeUnits->deviceValue()));
    for (ParameterFloat *bound : {info.info_pv_range_val_hi, info.info_pv_range_val_lo}) {
        const double held = double(bound->deviceValue());
        if (heldIndex != -1 && bound->value == float(held * pressureUnitFactor(heldIndex, oldIndex)))
            bound->setValue(float(held * pressureUnitFactor(heldIndex, newIndex)));
        else
            bound->setValue(float(double(bound->value) * factor));
    }
    putRangeInUnit(device, pressureUnit);
}

void putRangeInUnit(HartDeviceCommon &device, ParameterEnum *unit)
{
    device.infoCommon.info_pv_range_units->setValue(unit->value());
    runRangeUnitRules(device, unit);
}

void runRangeUnitRules(HartDeviceCommon &device, ParameterEnum *unit)
{
    ParameterEnum *rangeUnits = device.infoCommon.info_pv_range_units;
    // The range unit's rules copy it into the pressure unit as the device's: what the device holds
    // stays its own, the chosen unit stays the user's edit.
    const qint16 held = unit->deviceValue();
    for (const HartRule *rule : qAsConst(device.referenceRules)) {
        if (rule->parameter == rangeUnits && rule->function)
            rule->function();
    }
    unit->setStoredValue(held);
}
