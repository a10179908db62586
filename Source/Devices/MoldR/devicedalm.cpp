#include "devicedalm.h"

DeviceDalm::DeviceDalm() : DeviceMoldR(Variant::Dalm)
{
    modelName = QStringLiteral("КАВТОН-ДАЛМ");
    makerName = QStringLiteral("КАВТОН");
}

void DeviceDalm::buildListItems()
{
    DeviceMoldR::buildListItems();
}

void DeviceDalm::buildParameters()
{
    DeviceMoldR::buildParameters();
}

void DeviceDalm::buildCommands()
{
    DeviceMoldR::buildCommands();
}
