#pragma once

#include "hartdevicecommon.h"

class DeviceOstraA1 : public HartDeviceCommon
{
public:
    DeviceOstraA1();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
