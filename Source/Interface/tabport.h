#pragma once

#include "tab.h"

class PortHandler;

// The page of one port's settings. For now its title only.
class TabPort : public Tab
{
    Q_OBJECT

public:
    TabPort(PortHandler *port, QWidget *parent);

private:
    PortHandler *m_port;
};
