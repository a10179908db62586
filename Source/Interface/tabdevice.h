#pragma once

#include "tab.h"

class HartDevice;

// The page of one device: menus, parameters, procedures. For now its title only; it does not
// touch the device.
class TabDevice : public Tab
{
    Q_OBJECT

public:
    TabDevice(HartDevice *device, QWidget *parent);

private:
    HartDevice *m_device;
};
