#pragma once

#include "hartdevicecommon.h"

class DeviceFennA : public HartDeviceCommon
{
public:
    DeviceFennA();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
