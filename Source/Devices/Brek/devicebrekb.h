#pragma once

#include "hartdevicecommon.h"

class DeviceBrekB : public HartDeviceCommon
{
public:
    DeviceBrekB();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
