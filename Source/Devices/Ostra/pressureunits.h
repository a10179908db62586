#pragma once

#include "listitem.h"

#include <QList>

class HartDeviceCommon;
class ParameterEnum;

// The ten pressure units every pressure transmitter model knows. Their table position (0-9) is
// the row and column of pressureUnitFactors and the code some devices store for a unit; the
// HART unit code is what travels in the common commands.
constexpr int pressureUnitCount = 10;

// Entry [from][to]: how many `to` units make one `from` unit.
extern const double pressureUnitFactors[pressureUnitCount][pressureUnitCount];

// The units with their HART codes, in the order they are offered.
QList<ListItem> pressureUnitList();
// The units with their table positions as codes, in table order.
QList<ListItem> pressureUnitIndexList();

// The table position of a HART unit code, -1 for a code that is no pressure unit of the table.
int pressureUnitIndex(quint16 code);
// The factor from one table position to another; 1 when either is no table position or both are
// the same.
double pressureUnitFactor(int from, int to);

// The user-change rule on the pressure variable's unit: converts the device's range into the new
// unit, sets the range unit and runs its reference rules, and leaves the unit marked changed so
// the next write of changed values sends it. Nothing happens before the range has been read.
void applyPressureUnitChange(HartDeviceCommon &device, ParameterEnum *pressureUnit);
// Sets the range unit to `unit`'s value (no conversion) and runs the range unit's reference rules;
// `unit` keeps the value the device holds.
void putRangeInUnit(HartDeviceCommon &device, ParameterEnum *unit);
// Runs the range unit's reference rules after it changed; `unit` keeps the value the device holds.
void runRangeUnitRules(HartDeviceCommon &device, ParameterEnum *unit);
