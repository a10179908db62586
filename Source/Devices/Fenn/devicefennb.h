#pragma once

#include "hartdevicecommon.h"

class DeviceFennB : public HartDeviceCommon
{
public:
    DeviceFennB();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
