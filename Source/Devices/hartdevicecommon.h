#pragma once

#include "hartdevice.h"

// The common base of every device model and of the generic device. For now it only carries the
// build check: each of its five steps marks that it ran, and build() stops the program when a
// model's override forgot to call one of them.
class HartDeviceCommon : public HartDevice
{
public:
    enum class enumBuildId : quint8
    {
        listItems = 0x01,
        parameters = 0x02,
        commands = 0x04,
        actions = 0x08,
        menulist = 0x10,
    };

    HartDeviceCommon();

    void build() override;

    quint8 buildFlags = 0;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;

    bool checkBuildId(enumBuildId id) const { return buildFlags & quint8(id); }

private:
    void markBuilt(enumBuildId id) { buildFlags |= quint8(id); }
};
