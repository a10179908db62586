#include "devicezild.h"

DeviceZild::DeviceZild() {}

qint64 DeviceZild::pollPeriod() const
{
    return 6000;
}

void DeviceZild::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceZild::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceZild::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceZild::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceZild::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
