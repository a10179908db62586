/*
 * Copies the low byte of the chosen precision into a value and sets format 2, through setters for
 * a double and directly for a float.
 */
#include "deviceparametervariable.h"

#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parametertime.h"

void DeviceParameterVariable::applyPrecision(ParameterDouble *value) const
{
    value->setPrecision(quint8(prPresicion->value() & 0xFF));
    value->setFormat(2);
}

void DeviceParameterVariable::applyPrecision(ParameterFloat *value) const
{
    value->precision = quint8(prPresicion->value() & 0xFF);
    value->format = 2;
}
