#include "tabdevice.h"

#include <QLabel>

TabDevice::TabDevice(HartDevice *device, QWidget *parent)
    : Tab(tr("Устройство"), kindDevice, parent), m_device(device)
{
    addRowWidget(new QLabel(title(), contentWidget()));
    addRowSpacer(QSizePolicy::Expanding);
    finishBuild();
}
