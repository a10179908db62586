#include "devicetrelc.h"

DeviceTrelC::DeviceTrelC()
{
    modelName = QStringLiteral("ТРЕЛ В-H");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceTrelC::findVariable(int code)
{
    return *variableByCode(variables, code);
}

void DeviceTrelC::buildListItems()
{
    HartDeviceCommon::buildListItems();
    DualInputFamily::buildLists(*this, lists, DualInputModel::TrelC);
}

void DeviceTrelC::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DualInputFamily::buildParameters(*this, lists, dual, variables.data(), variables.size(), DualInputModel::TrelC);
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
