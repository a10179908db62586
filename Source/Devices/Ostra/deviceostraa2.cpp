#include "deviceostraa2.h"

DeviceOstraA2::DeviceOstraA2()
{
    modelName = QStringLiteral("ОСТРА-А2");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceOstraA2::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceOstraA2::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceOstraA2::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceOstraA2::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceOstraA2::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
