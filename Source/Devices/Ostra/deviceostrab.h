#pragma once

#include "hartdevicecommon.h"

// Family base of the OstraB2 and VexorK pressure transmitters; not registered itself.
class DeviceOstraB : public HartDeviceCommon
{
public:
    DeviceOstraB();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
