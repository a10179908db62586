#include "devicetrelc.h"

DeviceTrelC::DeviceTrelC()
{
    modelName = QStringLiteral("ТРЕЛ В-H");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceTrelC::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceTrelC::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceTrelC::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceTrelC::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceTrelC::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
