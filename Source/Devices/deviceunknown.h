#pragma once

#include "hartdevicecommon.h"

#include <vector>

// The generic HART device: any device that no model claims, served with the universal and
// common-practice commands, the full engineering-unit list and command 48. Named from the
// device-type catalogue; it keeps one record per device variable the device announces but reads none
// of them.
class DeviceUnknown : public HartDeviceCommon
{
public:
    explicit DeviceUnknown(quint16 deviceType);

    // The full HART engineering-unit list as this program names the units.
    static QList<ListItem> engineeringUnits();

    std::vector<DeviceParameterVariable> variables;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildMenuList() override;

private:
    // Byte 13 of the command-0 reply; 0 when the reply was too short to hold it.
    int announcedVariableCount() const;
};
