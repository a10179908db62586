#include "hartdevicecommon.h"

HartDeviceCommon::HartDeviceCommon() = default;

// A model that skips a base step is a programming error that would leave the device half built;
// stop at once, in release builds too, naming the step.
#define PELMIX_CHECK_BUILD(step, message)                                                                    \
    if (!checkBuildId(enumBuildId::step))                                                                    \
    qt_assert_x("checkBuildId(enumBuildId::" #step ")", message, "Source/Devices/hartdevicecommon", __LINE__)

void HartDeviceCommon::build()
{
    HartDevice::build();
    PELMIX_CHECK_BUILD(
        listItems, "build fail: HartDeviceCommon::buildListItems  method was not called in child device!");
    PELMIX_CHECK_BUILD(
        parameters, "build fail: HartDeviceCommon::buildParameters method was not called in child device!");
    PELMIX_CHECK_BUILD(
        commands, "build fail: HartDeviceCommon::buildCommands   method was not called in child device!");
    PELMIX_CHECK_BUILD(
        actions, "build fail: HartDeviceCommon::buildActions    method was not called in child device!");
    PELMIX_CHECK_BUILD(
        menulist, "build fail: HartDeviceCommon::buildMenuList   method was not called in child device!");
}

#undef PELMIX_CHECK_BUILD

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
