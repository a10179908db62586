#include "devicezolt.h"

DeviceZolt::DeviceZolt()
{
    // The echo gauge needs the longer pause between commands.
    interCommandDelay = 300;
    makerName = QStringLiteral("КАВТОН");
}

qint64 DeviceZolt::pollPeriod() const
{
    return 6000;
}

void DeviceZolt::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceZolt::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceZolt::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceZolt::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceZolt::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
