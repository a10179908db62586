#include "devicetrelb.h"

DeviceTrelB::DeviceTrelB()
{
    modelName = QStringLiteral("КИВА Б-H");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceTrelB::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceTrelB::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceTrelB::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceTrelB::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceTrelB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
