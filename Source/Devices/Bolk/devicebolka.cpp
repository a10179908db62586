#include "devicebolka.h"

DeviceBolkA::DeviceBolkA()
{
    modelName = QStringLiteral("БОЛК-А");
    makerName = QStringLiteral("КАВТОН");
}

qint64 DeviceBolkA::pollPeriod() const
{
    return 2500;
}

void DeviceBolkA::buildListItems()
{
    HartDeviceCommon::buildListItems();
}

void DeviceBolkA::buildParameters()
{
    HartDeviceCommon::buildParameters();
}

void DeviceBolkA::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceBolkA::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceBolkA::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
