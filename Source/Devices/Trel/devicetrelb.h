#pragma once

#include "hartdevicecommon.h"

class DeviceTrelB : public HartDeviceCommon
{
public:
    DeviceTrelB();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
