#include "deviceparametervariable.h"

#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parametertime.h"

#include <utility>

DeviceParameterVariable::~DeviceParameterVariable()
{
    release();
}

DeviceParameterVariable::DeviceParameterVariable(DeviceParameterVariable &&other) noexcept
{
    takeFrom(other);
}

DeviceParameterVariable &DeviceParameterVariable::operator=(DeviceParameterVariable &&other) noexcept
{
    if (this != &other) {
        release();
        takeFrom(other);
    }
    return *this;
}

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

// Last field first, the reverse of the order of creation.
void DeviceParameterVariable::release()
{
    delete prPresicion;
    delete prPeriod;
    delete prFamily;
    delete prClass;
    delete prMinSpan;
    delete prDamping;
    delete prLtl;
    delete prUtl;
    delete prLimitUnits;
    delete prSerial;
    delete prLs;
    delete prPdq;
    delete prUnits;
    delete prValue;
}

void DeviceParameterVariable::takeFrom(DeviceParameterVariable &other)
{
    code = other.code;
    prValue = std::exchange(other.prValue, nullptr);
    prUnits = std::exchange(other.prUnits, nullptr);
    prPdq = std::exchange(other.prPdq, nullptr);
    prLs = std::exchange(other.prLs, nullptr);
    prSerial = std::exchange(other.prSerial, nullptr);
    prLimitUnits = std::exchange(other.prLimitUnits, nullptr);
    prUtl = std::exchange(other.prUtl, nullptr);
    prLtl = std::exchange(other.prLtl, nullptr);
    prDamping = std::exchange(other.prDamping, nullptr);
    prMinSpan = std::exchange(other.prMinSpan, nullptr);
    prClass = std::exchange(other.prClass, nullptr);
    prFamily = std::exchange(other.prFamily, nullptr);
    prPeriod = std::exchange(other.prPeriod, nullptr);
    prPresicion = std::exchange(other.prPresicion, nullptr);
}
