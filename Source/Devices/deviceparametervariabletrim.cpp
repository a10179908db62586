#include "deviceparametervariabletrim.h"

#include "parameterenum.h"
#include "parameterfloat.h"

// Last field first, the reverse of the order of creation.
DeviceParameterVariableTrim::~DeviceParameterVariableTrim()
{
    delete prTrimPointValue;
    delete prTrimPointUnits;
    delete prTrimPointCode;
    delete prInfoMinDiff;
    delete prInfoUpperHi;
    delete prInfoUpperLo;
    delete prInfoLowerHi;
    delete prInfoLowerLo;
    delete prInfoUnits;
    delete prInfoMode;
    delete prArchUpperPoint;
    delete prArchLowerPoint;
    delete prArchUnitsPoint;
}

void DeviceParameterVariableTrim::setUnitsList(QList<ListItem> *list)
{
    for (ParameterEnum *units : {prInfoUnits, prTrimPointUnits, prArchUnitsPoint}) {
        if (units)
            units->setItems(list);
    }
}
