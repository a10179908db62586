#pragma once

#include "hartdevicecommon.h"

class DeviceBolkA : public HartDeviceCommon
{
public:
    DeviceBolkA();

    qint64 pollPeriod() const override;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
