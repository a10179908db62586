#include "devicebrekb.h"

DeviceBrekB::DeviceBrekB()
{
    modelName = QStringLiteral("БРЕК-Б");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceBrekB::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceBrekB::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceBrekB::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceBrekB::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceBrekB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
