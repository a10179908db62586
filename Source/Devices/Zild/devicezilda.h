/*
 * Declares a DeviceZild variant that adds only its own constructor.
 */
#pragma once

#include "devicezild.h"

class DeviceZildA : public DeviceZild
{
public:
    DeviceZildA();
};
