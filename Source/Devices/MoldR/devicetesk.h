/*
 * Declares the MOLD-R variant that overrides the three building steps.
 */
#pragma once

#include "devicemoldr.h"

class DeviceTesk : public DeviceMoldR
{
public:
    DeviceTesk();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
};
