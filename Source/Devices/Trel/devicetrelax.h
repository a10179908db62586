#pragma once

#include "hartdevicecommon.h"

// Family base of the TrelA and TrelK temperature transmitters; not registered itself.
class DeviceTrelAX : public HartDeviceCommon
{
public:
    DeviceTrelAX();

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
