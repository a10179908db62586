/*
 * Declares a model that adds nothing but its constructor.
 */
#pragma once

#include "devicetrelax.h"

class DeviceTrelA : public DeviceTrelAX
{
public:
    DeviceTrelA();
};
