/*
 * Puts the search controls and the port list on one page and passes clicks to the shared port
 * model. Both buttons end in one slot, which picks the action by the key of the button that sent
 * the click; setSearchState switches the search button's key, and with it what the next click
 * does. Actions that drop found devices first ask the model for consent. The end of a search comes
 * back as a signal from the model, and a visible page then asks its screen to open the settings
 * anew.
 */
#include "tabsettings.h"

#include "appicons.h"
#include "commontexts.h"
#include "hbutton.h"
#include "hflowlayout.h"
#include "hgroupbox.h"
#include "htableview.h"
#include "modelports.h"
#include "modelportsitemdelegate.h"
#include "porthandler.h"
#include "prfield.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"

#include <QVBoxLayout>

namespace {

// Shared texts of the search button.
constexpr int searchText = 10;
constexpr int stopText = 11;

ModelPorts *portModel()
{
    return SystemHandler::instance()->modelPorts;
}

QString commonText(int index)
{
    return *CommonTexts::instance()->text(index);
}

} // namespace

TabSettings::TabSettings(QWidget *parent) : Tab(tr("Настройки"), kindSettings, parent)
{
    ModelPorts *ports = portModel();
    Settings *settings = Settings::instance();
    AppIcons *icons = AppIcons::instance();

    auto *group = new HGroupBox(tr("Поиск устройств"), contentWidget());
    auto *box = new QVBoxLayout(group);
    box->setContentsMargins(5, 5, 5, 5);
    auto *flow = new HFlowLayout;
    box->addLayout(flow);

    m_searchButton = new HButton(commonText(searchText), keySearch, icons->icon(AppIcons::iconSearch), group);
    m_searchMode = new PrField(&settings->prSearchMode, group, 1);
    m_searchMode->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_addressRange = new PrField(&settings->prSearchLimit, group, 1);
    m_addressRange->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_refreshButton =
        new HButton(tr("Обновить список портов"), keyRefresh, icons->icon(AppIcons::iconRefresh), group);
    flow->addWidget(m_searchButton);
    flow->addWidget(m_searchMode);
    flow->addWidget(m_addressRange);
    flow->addWidget(m_refreshButton);

    m_portList = new HTableView(group);
    m_portList->setModel(ports);
    m_delegate = new ModelPortsItemDelegate(ports, m_portList);
    m_portList->setItemDelegate(m_delegate);
    m_portList->setupDragList();
    box->addWidget(m_portList, 1);

    addRowWidget(group);
    addRowSpacer(QSizePolicy::Minimum);
    finishBuild();

    // The page can be opened while a search is running; the button was created with the search
    // key, so the model's state is applied here.
    setSearchState(ports->isSearching());

    if (auto *screen = qobject_cast<Screen *>(parent))
        connect(m_delegate, &ModelPortsItemDelegate::signalEditButton, screen, &Screen::onOpenPortButton);
    connect(ports, &ModelPorts::signalActionFinish, this, &TabSettings::onActionFinish);
    connect(m_searchButton, &HButton::clicked, this, &TabSettings::onButtonPressed);
    connect(m_refreshButton, &HButton::clicked, this, &TabSettings::onButtonPressed);
}

void TabSettings::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    ModelPorts *ports = portModel();
    switch (button->key()) {
    case keyRefresh:
        // Both drop every device found: the user's unwritten edits go only when he agrees.
        if (ports->confirmDroppingEdits(tr("Обновить список портов")))
            ports->refresh();
        break;
    case keySearch:
        if (!ports->confirmDroppingEdits(PortHandler::actionName(PortHandler::ActionSearch)))
            break;
        setSearchState(true);
        ports->startSearch();
        // Refused while another action runs: the page stays as it was.
        if (!ports->isSearching())
            setSearchState(false);
        break;
    case keyStop:
        // The button keeps its stop key here; a visible page is renewed when the model reports the
        // search finished.
        ports->interruptAll();
        break;
    default:
        break;
    }
}

void TabSettings::onActionFinish(uchar action, uchar)
{
    // Without the visibility test the end of a search would pull the user away from the page open
    // by then.
    if (action != PortHandler::ActionSearch || !isVisible())
        return;
    // May replace this page, so nothing of it is touched after the call.
    if (auto *screen = qobject_cast<Screen *>(parentWidget()))
        screen->onOpenSettings();
}

// The key tells which state the button shows, so a repeated call with the same state leaves key
// and text alone.
void TabSettings::setSearchState(bool searching)
{
    if (m_searchButton->key() == keySearch && searching)
        m_searchButton->setKeyAndText(keyStop, commonText(stopText));
    else if (m_searchButton->key() == keyStop && !searching)
        m_searchButton->setKeyAndText(keySearch, commonText(searchText));
    m_portList->setEnabled(!searching);
    m_refreshButton->setEnabled(!searching);
}

void TabSettings::updateLayout()
{
    // The buttons follow the field's current height: 30 gives 28. It is fixed last, so it holds
    // whatever minimum updateMinimumSize leaves.
    const int height = m_searchMode->height() - 2;
    for (HButton *button : {m_searchButton, m_refreshButton}) {
        button->updateMinimumSize(0);
        button->setFixedHeight(height);
    }
}

void TabSettings::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    updateLayout();
}
