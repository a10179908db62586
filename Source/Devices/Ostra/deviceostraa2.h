#pragma once

#include "hartdevicecommon.h"

class DeviceOstraA2 : public HartDeviceCommon
{
public:
    DeviceOstraA2();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
