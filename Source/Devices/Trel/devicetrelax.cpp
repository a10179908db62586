#include "devicetrelax.h"

DeviceTrelAX::DeviceTrelAX() {}

void DeviceTrelAX::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceTrelAX::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceTrelAX::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceTrelAX::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceTrelAX::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
