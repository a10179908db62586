#pragma once

#include "hartdevicecommon.h"

class DeviceBrekA : public HartDeviceCommon
{
public:
    DeviceBrekA();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
