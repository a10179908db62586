/*
 * Builds a two-input transmitter by running the common HART step first and then passing this
 * object's own members to DualInputFamily, with DualInputModel::TrelC choosing the variant in each
 * call. The list step fills lists before the parameter step takes them, and the command, action
 * and menu steps go on working with the same dual and variables members.
 */
#include "devicetrelc.h"

#include "hartcommand.h"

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
    DualInputFamily::buildCommands(*this, dual, variables.data(), variables.size(), DualInputModel::TrelC);
}

QList<HartResponseCode> DeviceTrelC::deviceResponseCodes(const HartCommand &command) const
{
    // The codes depend on the command number and the model alone.
    return DualInputFamily::responseCodes(command.number, DualInputModel::TrelC);
}

void DeviceTrelC::buildActions()
{
    HartDeviceCommon::buildActions();
    DualInputFamily::buildActions(*this, dual, actions, variables.data(), variables.size(), DualInputModel::TrelC);
}

void DeviceTrelC::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DualInputFamily::buildMenus(*this, dual, actions, variables.data(), variables.size(), DualInputModel::TrelC);
}
