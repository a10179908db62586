/*
 * Hands one shared unit list to the three unit parameters, skipping those that are null.
 */
#include "deviceparametervariabletrim.h"

#include "parameterenum.h"
#include "parameterfloat.h"

void DeviceParameterVariableTrim::setUnitsList(QList<ListItem> *list)
{
    for (ParameterEnum *units : {prInfoUnits, prTrimPointUnits, prArchUnitsPoint}) {
        if (units)
            units->setItems(list);
    }
}
