#include "devicebreka.h"

DeviceBrekA::DeviceBrekA()
{
    modelName = QStringLiteral("БРЕК-А");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceBrekA::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceBrekA::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceBrekA::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceBrekA::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceBrekA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
