#include "devicegaldv.h"

DeviceGaldV::DeviceGaldV()
{
    modelName = QStringLiteral("ГАЛД В");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceGaldV::findVariable(int code)
{
    return *variableByCode(variables, code);
}

void DeviceGaldV::buildListItems()
{
    HartDeviceCommon::buildListItems();
    DualInputFamily::buildLists(*this, lists, DualInputModel::GaldV);
}

void DeviceGaldV::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DualInputFamily::buildParameters(*this, lists, dual, variables.data(), variables.size(), DualInputModel::GaldV);
}

void DeviceGaldV::buildCommands()
{
    HartDeviceCommon::buildCommands();
}

void DeviceGaldV::buildActions()
{
    HartDeviceCommon::buildActions();
}

void DeviceGaldV::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
}
