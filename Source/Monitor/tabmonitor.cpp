#include "tabmonitor.h"

#include <QGridLayout>
#include <QLabel>

TabMonitor::TabMonitor(QWidget *parent) : Tab(tr("Мониток"), kindSettings, parent)
{
    contentGrid()->setContentsMargins(0, 0, 0, 0);
    addRowWidget(new QLabel(tr("Монитор"), contentWidget()));
    addRowSpacer(QSizePolicy::Expanding);
    finishBuild();
}
