#pragma once

#include "hartdevicecommon.h"

// Family base of the ZildA and ZildB normalising transducers; not registered itself.
class DeviceZild : public HartDeviceCommon
{
public:
    DeviceZild();

    qint64 pollPeriod() const override;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
