#include "devicefennb.h"

#include "hartcommand.h"

DeviceFennB::DeviceFennB()
{
    modelName = QStringLiteral("КАВТОН-ФЕНН Б-Ex");
    makerName = QStringLiteral("КАВТОН");
}

DeviceParameterVariable &DeviceFennB::findVariable(int code)
{
    return *variableByCode(variables, code);
}

bool DeviceFennB::checkTolerance(long double value, long double nominal, long double tolerance)
{
    const long double lower = nominal - tolerance;
    const long double upper = nominal + tolerance;
    return !(lower > value) && !(value > upper);
}

void DeviceFennB::buildListItems()
{
    HartDeviceCommon::buildListItems();
    DualInputFamily::buildLists(*this, lists, DualInputModel::FennB);
}

void DeviceFennB::buildParameters()
{
    HartDeviceCommon::buildParameters();
    DualInputFamily::buildParameters(*this, lists, dual, variables.data(), variables.size(), DualInputModel::FennB);
}

void DeviceFennB::buildCommands()
{
    HartDeviceCommon::buildCommands();
    DualInputFamily::buildCommands(*this, dual, variables.data(), variables.size(), DualInputModel::FennB);
}

QList<HartResponseCode> DeviceFennB::deviceResponseCodes(const HartCommand &command) const
{
    return DualInputFamily::responseCodes(command.number, DualInputModel::FennB);
}

void DeviceFennB::buildActions()
{
    HartDeviceCommon::buildActions();
    DualInputFamily::buildActions(*this, dual, actions, DualInputModel::FennB);
}

void DeviceFennB::buildMenuList()
{
    HartDeviceCommon::buildMenuList();
    DualInputFamily::buildMenus(*this, dual, actions, variables.data(), variables.size(), DualInputModel::FennB);
}
