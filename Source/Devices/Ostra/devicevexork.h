/*
 * A DeviceOstraB that declares nothing of its own but a constructor.
 */
#pragma once

#include "deviceostrab.h"

class DeviceVexorK : public DeviceOstraB
{
public:
    DeviceVexorK();
};
