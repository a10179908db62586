#include "devicetesk.h"

DeviceTesk::DeviceTesk() : DeviceMoldR(Variant::Tesk)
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
