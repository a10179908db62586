#include "devicegaldv.h"

DeviceGaldV::DeviceGaldV()
{
    modelName = QStringLiteral("ГАЛД В");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceGaldV::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceGaldV::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceGaldV::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceGaldV::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceGaldV::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
