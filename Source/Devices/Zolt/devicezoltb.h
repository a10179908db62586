/*
 * Adds only a constructor to DeviceZolt; everything else is inherited.
 */
#pragma once

#include "devicezolt.h"

class DeviceZoltB : public DeviceZolt
{
public:
    DeviceZoltB();
};
