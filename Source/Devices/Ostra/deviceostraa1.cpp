#include "deviceostraa1.h"

DeviceOstraA1::DeviceOstraA1()
{
    modelName = QStringLiteral("ОСТРА-А1");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceOstraA1::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceOstraA1::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceOstraA1::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceOstraA1::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceOstraA1::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
