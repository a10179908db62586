#include "deviceostrab.h"

DeviceOstraB::DeviceOstraB() {}

void DeviceOstraB::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceOstraB::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceOstraB::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceOstraB::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceOstraB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
