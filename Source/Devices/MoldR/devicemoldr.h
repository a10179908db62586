#pragma once

#include "hartdevicecommon.h"

// Family base of the Dalm and Tesk flowmeters; not registered itself. The variant (0 Dalm,
// 1 Tesk) selects the set of device variables.
class DeviceMoldR : public HartDeviceCommon
{
public:
    explicit DeviceMoldR(quint8 variant);

    qint64 pollPeriod() const override;

    const quint8 variant;

protected:
    void buildListItems() override;
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
    void buildMenuList() override;
};
