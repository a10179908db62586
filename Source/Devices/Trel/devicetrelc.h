#pragma once

#include "hartdevicecommon.h"

class DeviceTrelC : public HartDeviceCommon
{
public:
    DeviceTrelC();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
