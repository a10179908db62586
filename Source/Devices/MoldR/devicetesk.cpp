#include "devicetesk.h"

DeviceTesk::DeviceTesk() : DeviceMoldR(1)
{
    modelName = QStringLiteral("КАВТОН-ТЕСК");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceTesk::buildListItems()
{
    DeviceMoldR::buildListItems();
}

void DeviceTesk::buildParameters()
{
    DeviceMoldR::buildParameters();
}

void DeviceTesk::buildCommands()
{
    DeviceMoldR::buildCommands();
}
