/*
 * Declares the DeviceMoldR variant that adds two discrete channel frequencies.
 */
#pragma once

#include "devicemoldr.h"

class DeviceDalm : public DeviceMoldR
{
public:
    DeviceDalm();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
};
