/*
 * Declares a DeviceOstraB whose constructor supplies its own names.
 */
#pragma once

#include "deviceostrab.h"

class DeviceOstraB2 : public DeviceOstraB
{
public:
    DeviceOstraB2();
};
