#include "hartdevicecommon.h"

HartDeviceCommon::HartDeviceCommon() = default;

void HartDeviceCommon::build()
{
    HartDevice::build();

    static const struct
    {
        enumBuildId id;
        const char *expression;
        const char *message;
    } steps[] = {
        {enumBuildId::listItems, "checkBuildId(enumBuildId::listItems)",
         "build fail: HartDeviceCommon::buildListItems  method was not called in child device!"},
        {enumBuildId::parameters, "checkBuildId(enumBuildId::parameters)",
         "build fail: HartDeviceCommon::buildParameters method was not called in child device!"},
        {enumBuildId::commands, "checkBuildId(enumBuildId::commands)",
         "build fail: HartDeviceCommon::buildCommands   method was not called in child device!"},
        {enumBuildId::actions, "checkBuildId(enumBuildId::actions)",
         "build fail: HartDeviceCommon::buildActions    method was not called in child device!"},
        {enumBuildId::menulist, "checkBuildId(enumBuildId::menulist)",
         "build fail: HartDeviceCommon::buildMenuList   method was not called in child device!"},
    };
    // A model that skips a base step is a programming error that would leave the device half
    // built: stop at once, in release builds too, naming the first step missing.
    for (const auto &step : steps) {
        if (!checkBuildId(step.id))
            qt_assert_x(step.expression, step.message, "Source/Devices/hartdevicecommon", __LINE__);
    }
}

void HartDeviceCommon::buildListItems()
{
    markBuilt(enumBuildId::listItems);
}

void HartDeviceCommon::buildParameters()
{
    markBuilt(enumBuildId::parameters);
}

void HartDeviceCommon::buildCommands()
{
    markBuilt(enumBuildId::commands);
}

void HartDeviceCommon::buildActions()
{
    markBuilt(enumBuildId::actions);
}

void HartDeviceCommon::buildMenuList()
{
    markBuilt(enumBuildId::menulist);
}
