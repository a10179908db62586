#pragma once

#include "hartdevicecommon.h"

class DeviceOstraC : public HartDeviceCommon
{
public:
    DeviceOstraC();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
