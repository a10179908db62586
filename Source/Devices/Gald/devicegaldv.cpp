/*
 * Assembles the device by running the HartDeviceCommon step first in each build method and then
 * the DualInputFamily step for the GaldV model. The same members pass from step to step: the lists
 * go into the parameters, the parameters and variable records into the commands, and the actions
 * into the menus, so the steps depend on that order.
 */
#include "devicegaldv.h"

#include "hartcommand.h"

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
    DualInputFamily::buildCommands(*this, dual, variables.data(), variables.size(), DualInputModel::GaldV);
}

// The codes depend on the command's number alone, not on its data.
QList<HartResponseCode> DeviceGaldV::deviceResponseCodes(const HartCommand &command) const
{
    return DualInputFamily::responseCodes(command.number, DualInputModel::GaldV);
}

void DeviceGaldV::buildActions()
{
    HartDeviceCommon::buildActions();
    DualInputFamily::buildActions(*this, dual, actions, variables.data(), variables.size(), DualInputModel::GaldV);
}

void DeviceGaldV::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DualInputFamily::buildMenus(*this, dual, actions, variables.data(), variables.size(), DualInputModel::GaldV);
}
