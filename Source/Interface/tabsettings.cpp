#include "tabsettings.h"

#include <QLabel>

TabSettings::TabSettings(QWidget *parent) : Tab(tr("Настройки"), kindSettings, parent)
{
    addRowWidget(new QLabel(title(), contentWidget()));
    addRowSpacer(QSizePolicy::Expanding);
    finishBuild();
}
