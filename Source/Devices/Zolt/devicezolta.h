/*
 * Adds only a constructor to DeviceZolt; everything else is inherited.
 */
#pragma once

#include "devicezolt.h"

class DeviceZoltA : public DeviceZolt
{
public:
    DeviceZoltA();
};
