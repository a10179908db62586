#include "devicefenna.h"

DeviceFennA::DeviceFennA()
{
    modelName = QStringLiteral("КАВТОН-ФЕНН А-Ex");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceFennA::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceFennA::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceFennA::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceFennA::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceFennA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
