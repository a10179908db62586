#pragma once

#include "hartdevicecommon.h"

class DeviceGaldV : public HartDeviceCommon
{
public:
    DeviceGaldV();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
