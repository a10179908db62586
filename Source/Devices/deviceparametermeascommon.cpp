#include "deviceparametermeascommon.h"

#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"

// Last field first, the reverse of the member order.
DeviceParameterMeasCommon::~DeviceParameterMeasCommon()
{
    delete prValueQV;
    delete prUnitsQV;
    delete prValueTV;
    delete prUnitsTV;
    delete prValueSV;
    delete prUnitsSV;
    delete prValuePV;
    delete prUnitsPV;
    delete prValueViInit;
    delete prValueVI;
    delete prUnitsVI;
}
