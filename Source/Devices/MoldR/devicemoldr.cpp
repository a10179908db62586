#include "devicemoldr.h"

DeviceMoldR::DeviceMoldR(quint8 variant) : variant(variant) {}

qint64 DeviceMoldR::pollPeriod() const
{
    return 2000;
}

void DeviceMoldR::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceMoldR::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceMoldR::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceMoldR::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceMoldR::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
