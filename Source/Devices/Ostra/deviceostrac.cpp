#include "deviceostrac.h"

DeviceOstraC::DeviceOstraC()
{
    modelName = QStringLiteral("ОСТРА-В");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceOstraC::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceOstraC::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceOstraC::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceOstraC::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceOstraC::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
