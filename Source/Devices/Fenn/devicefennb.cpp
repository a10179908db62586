#include "devicefennb.h"

DeviceFennB::DeviceFennB()
{
    modelName = QStringLiteral("КАВТОН-ФЕНН Б-Ex");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceFennB::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceFennB::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceFennB::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceFennB::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceFennB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
