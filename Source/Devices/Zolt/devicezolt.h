#pragma once

#include "hartdevicecommon.h"

// Family base of the ZoltA and ZoltB echo level gauges; not registered itself.
class DeviceZolt : public HartDeviceCommon
{
public:
    DeviceZolt();

    qint64 pollPeriod() const override;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
