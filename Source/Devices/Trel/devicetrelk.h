/*
 * Declares a DeviceTrelAX variant that adds only its own constructor.
 */
#pragma once

#include "devicetrelax.h"

class DeviceTrelK : public DeviceTrelAX
{
public:
    DeviceTrelK();
};
