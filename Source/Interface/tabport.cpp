#include "tabport.h"

#include <QLabel>

TabPort::TabPort(PortHandler *port, QWidget *parent) : Tab(tr("Порт"), kindPort, parent), m_port(port)
{
    addRowWidget(new QLabel(title(), contentWidget()));
    addRowSpacer(QSizePolicy::Expanding);
    finishBuild();
}
