/*
 * Gives each entry a number parameter of its own, deleted with the entry.
 */
#include "hartdeviceserialentry.h"

#include "parameterint.h"

#include <climits>

HartDeviceSpecItem::HartDeviceSpecItem(const HartDeviceKey &owner, const QString &caption)
    : owner(owner), value(new ParameterInt(&caption, INT_MAX, INT_MAX, HParameter::AccessReadWrite))
{
}

// Defaulted here because unique_ptr needs the complete ParameterInt to delete it.
HartDeviceSpecItem::~HartDeviceSpecItem() = default;
