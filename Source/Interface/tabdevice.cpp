#include "tabdevice.h"

#include "appicons.h"
#include "appmodelparameters.h"
#include "appstyle.h"
#include "hartaction.h"
#include "hartdevice.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartrule.h"
#include "harttaskhandler.h"
#include "hbutton.h"
#include "hparameter.h"
#include "hsplitter.h"
#include "htableedititem.h"
#include "htableview.h"
#include "htreeview.h"
#include "modellog.h"
#include "modelmenu.h"
#include "settings.h"
#include "valueguard.h"

#include <QFrame>
#include <QGridLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLinearGradient>
#include <QSet>
#include <QSpacerItem>

namespace {
bool setting(int id)
{
    const Settings *settings = Settings::instance();
    return settings && settings->value(id).toBool();
}

const char actionSlot[] = "1onActionButtonPressed(int)";
} // namespace

struct TabDevice::MenuRow
{
    quint8 itemKind = 0;
    HParameter *parameter = nullptr;
    bool hasRule = false;
    QString text;
    int actionIndex = -1;
    bool userItem = false;
    int position = 0;
};

TabDevice::TabDevice(HartDevice *device, QWidget *parent)
    : Tab(tr("Устройство"), kindDevice, parent), m_device(device),
      m_guard(std::make_shared<ValueGuard>(device ? &device->valueMutex : nullptr))
{
    m_menuModel = new ModelMenu(this);
    m_tableModel = new AppModelParameters(this);
    m_tableModel->setCheckable(setting(idSelectUserParameters));
    m_tableModel->setDevice(device);
    m_tableModel->setValueGuard(m_guard);
    contentGrid()->setContentsMargins(0, 0, 0, 0);

    buildHeader();

    m_splitter = new HSplitter(Qt::Horizontal, contentWidget());
    m_splitter->setContentsMargins(0, 0, 0, 0);
    {
        ValueGuard::Lock values(m_guard);
        if (values && m_device)
            m_menuModel->rebuild(m_device);
    }
    m_menuView = new HTreeView(m_splitter);
    m_menuView->setModel(m_menuModel);
    m_menuView->expandAll();
    m_tableView = createTable(m_tableModel);
    m_delegate = new HTableEditItem(m_tableModel);
    m_tableView->setItemDelegateForColumn(0, m_delegate);
    m_tableView->setItemDelegateForColumn(1, m_delegate);
    connect(m_delegate, &HTableEditItem::signalChangePr, this, &TabDevice::onParameterChange);
    m_splitter->addWidget(m_menuView);
    m_splitter->addWidget(m_tableView);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 5);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);

    contentGrid()->addWidget(m_headerFrame, 0, 0);
    contentGrid()->addWidget(m_splitter, 1, 0);
    finishBuild();

    // The creator holds the port's device list, so the device is alive here and cannot go
    // before its end notice reaches the page.
    HartHandler *handler = nullptr;
    {
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        if (alive && m_device)
            handler = m_device->handler;
    }
    if (handler) {
        // Runs in the worker thread, which deletes the device right after: it only closes the gate
        // (waiting at most for a copy in progress) and cancels the device's tasks. The functor keeps
        // the gate alive even while the page is being deleted.
        const std::shared_ptr<ValueGuard> guard = m_guard;
        HartDevice *gone = m_device;
        m_notice = connect(
            handler, &HartHandler::signalDestroyDeviceAction, handler,
            [guard, gone] {
                guard->close();
                if (HartTaskHandler *tasks = HartTaskHandler::instance())
                    tasks->interruptDeviceTasks(gone);
            },
            Qt::DirectConnection);
        connect(handler, &HartHandler::signalDestroyDeviceAction, this, &TabDevice::onDeviceDestroy,
                Qt::QueuedConnection);
    }
    connect(m_menuView->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &TabDevice::onCurrentItemChanged, Qt::QueuedConnection);
    connect(m_splitter, &QSplitter::splitterMoved, this, &TabDevice::onSplitterMoved);
    if (HartTaskHandler *tasks = HartTaskHandler::instance()) {
        connect(tasks, &HartTaskHandler::signalTaskFinish, this, &TabDevice::onTaskFinish,
                Qt::QueuedConnection);
        connect(
            tasks, &HartTaskHandler::signalTaskStart, this, [this] { followProcedure(); },
            Qt::QueuedConnection);
    }
    if (handler) {
        connect(handler, &HartHandler::signalUpdateParameterState, this,
                &TabDevice::onUpdateParametersRequest);
        connect(handler, &HartHandler::signalReopenMenu, this, &TabDevice::onReopenMenuRequest);
        connect(handler, &HartHandler::signalDevicePresenceChanged, this, &TabDevice::onPresenceChanged);
    }
    onPresenceChanged();
    if (Settings *settings = Settings::instance())
        connect(settings, &Settings::signalSelectUserParametersChanged, this,
                &TabDevice::onSelectUserParametersChanged);
    connect(m_tableModel, &AppModelParameters::signalCheckStateChanged, this,
            &TabDevice::onCheckStateChanged);
    connect(m_tableModel, &AppModelParameters::signalMoveItems, this, &TabDevice::onMoveUserParameters);
    // Queued: a change of the user menu is stored with the device locked; the tree is rebuilt
    // after that.
    connect(m_menuModel, &ModelMenu::signalUpdateRequest, this, &TabDevice::onMenuModelUpdateRequest,
            Qt::QueuedConnection);

    // Back to the menu that was open last time; the selection reaches the page queued.
    std::vector<int> path;
    {
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        if (alive && m_device)
            path = m_device->menuRowPath;
    }
    QModelIndex index;
    for (int row : path) {
        const QModelIndex next = m_menuModel->index(row, 0, index);
        if (!next.isValid())
            break;
        index = next;
    }
    if (index.isValid())
        m_menuView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select |
                                                                 QItemSelectionModel::Current);
}

TabDevice::~TabDevice()
{
    disconnect(m_notice);
}

void TabDevice::buildHeader()
{
    const QFontMetrics metrics = fontMetrics();
    m_itemHeight = 2 * metrics.height();
    const int h = m_itemHeight;
    const int lineSpacing = metrics.lineSpacing();

    m_headerFrame = new QFrame(contentWidget());
    m_headerFrame->setLineWidth(1);
    m_headerFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    QPalette palette = m_headerFrame->palette();
    palette.setColor(QPalette::Window, AppStyle::instance()->color(3));
    m_headerFrame->setPalette(palette);
    m_headerFrame->setAutoFillBackground(true);
    auto *grid = new QGridLayout(m_headerFrame);
    grid->setContentsMargins(5, 2, 2, 2);
    m_headerFrame->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Maximum);

    const AppIcons *icons = AppIcons::instance();
    m_readButton = new HButton(tr("Считать"), 0, icons->icon(AppIcons::iconRead), m_headerFrame);
    m_writeButton = new HButton(tr("Записать"), 1, icons->icon(AppIcons::iconWrite), m_headerFrame);
    for (HButton *button : {m_readButton, m_writeButton}) {
        button->setMinimumHeight(2 * lineSpacing + h);
        connect(button, &QPushButton::clicked, this, &TabDevice::onButtonPressed);
    }

    quint16 manufacturer = 0;
    quint16 type = 0;
    QString identity;
    {
        ValueGuard::Lock values(m_guard);
        if (values && m_device) {
            const HartIdentity id = m_device->identity();
            manufacturer = id.manufacturerId();
            type = id.expandedDeviceType();
            identity = QStringLiteral("%1 %2\nСерийный номер: %3 \tАдрес: %4")
                           .arg(m_device->modelName, m_device->makerName, id.deviceIdText())
                           .arg(id.pollingAddress);
        }
    }

    int column = 0;
    if (setting(idIsDisplayIconDevice)) {
        auto *picture = new QLabel(m_headerFrame);
        picture->setPixmap(icons->deviceIcon(manufacturer, type).pixmap(h, h));
        grid->addWidget(picture, 0, 0);
        column = 1;
    }
    if (setting(idIsDisplayInfoDevice)) {
        grid->addWidget(new QLabel(identity, m_headerFrame), 0, column);
        ++column;
    }
    if (setting(idIsDisplayIconManufacture)) {
        grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column);
        auto *logo = new QLabel(m_headerFrame);
        const QIcon icon = icons->makerIcon(manufacturer);
        const QList<QSize> sizes = icon.availableSizes();
        if (!icon.isNull() && !sizes.isEmpty()) {
            const QSize first = sizes.first();
            const QPixmap pixmap = icon.pixmap(first.width() * first.height() / qMax(h, 1), h);
            logo->setPixmap(pixmap);
            if (Settings::instance() && Settings::instance()->isDarkColorScheme()) {
                // Dark logos stay visible on a light band.
                QLinearGradient gradient(0, 0, pixmap.width(), 0);
                gradient.setColorAt(0, QColor(201, 182, 204));
                gradient.setColorAt(1, QColor(125, 217, 227));
                QPalette logoPalette = logo->palette();
                logoPalette.setBrush(QPalette::Window, gradient);
                logo->setPalette(logoPalette);
                logo->setAutoFillBackground(true);
            }
        }
        grid->addWidget(logo, 0, column + 1);
        column += 2;
    }
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, column);
    grid->addWidget(m_readButton, 0, column + 1);
    grid->addWidget(m_writeButton, 0, column + 2);

    m_presenceLabel = new QLabel(m_headerFrame);
    m_presenceLabel->setWordWrap(true);
    QPalette warning = m_presenceLabel->palette();
    // The error colour of the log, which follows the colour scheme.
    warning.setColor(QPalette::WindowText, AppStyle::instance()->color(10));
    m_presenceLabel->setPalette(warning);
    m_presenceLabel->hide();
    grid->addWidget(m_presenceLabel, 1, 0, 1, column + 3);

    m_procedureLabel = new QLabel(tr("Выполняется процедура: значения устройства не изменить до её окончания"),
                                  m_headerFrame);
    m_procedureLabel->setWordWrap(true);
    m_procedureLabel->hide();
    grid->addWidget(m_procedureLabel, 2, 0, 1, column + 3);
}

void TabDevice::followProcedure()
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    bool running = false;
    {
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        running = alive && tasks && tasks->isFunctionRunning(m_device);
    }
    if (running == m_tableModel->editsBlocked())
        return;
    // The cell being typed into closes with nothing taken: the page shows the device's values now.
    if (running)
        m_tableView->cancelEditing();
    m_tableModel->setEditsBlocked(running);
    m_procedureLabel->setVisible(running);
    m_tableModel->updateAll();
}

bool TabDevice::isDetached() const
{
    return m_guard->isClosed();
}

void TabDevice::updateLayout()
{
    Tab::updateLayout();
    if (m_splitter && Settings::instance())
        m_splitter->setFirstSize(Settings::instance()->value(idSplitterDev).toInt());
    if (m_readButton)
        m_readButton->updateMinimumSize(0);
    if (m_writeButton)
        m_writeButton->updateMinimumSize(0);
}

void TabDevice::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    updateLayout();
}

void TabDevice::resizeEvent(QResizeEvent *event)
{
    Tab::resizeEvent(event);
    updateLayout();
}

void TabDevice::clearTable()
{
    m_tableModel->clear();
    for (int row : qAsConst(m_spannedRows))
        m_tableView->setSpan(row, 0, 1, 1);
    m_spannedRows.clear();
}

void TabDevice::showMenu(HartMenu *menu)
{
    const bool sameMenu = menu && menu == m_currentMenu;
    m_currentMenu = menu;
    if (!menu) {
        clearTable();
        return;
    }

    // Copied with the device locked; the table is filled after, since filling it repaints it and
    // painting takes the lock again.
    bool menuRead = false;
    QList<MenuRow> rows;
    {
        ValueGuard::Lock values(m_guard);
        if (!values) {
            clearTable();
            return;
        }
        menuRead = menu->initState;
        QSet<const HParameter *> ruled;
        for (const HartRule *rule : qAsConst(m_device->userChangeRules)) {
            if (rule && rule->parameter)
                ruled.insert(rule->parameter);
        }
        int position = 0;
        for (const HartMenuItem &item : qAsConst(menu->items)) {
            MenuRow row;
            row.itemKind = item.kind;
            row.position = position++;
            switch (item.kind) {
            case HartMenuItem::Parameter:
                row.parameter = item.parameter();
                // A hidden value has no row but still counts in the positions behind it.
                if (!row.parameter || row.parameter->isHidden())
                    continue;
                row.hasRule = ruled.contains(row.parameter);
                break;
            case HartMenuItem::Action:
                if (const HartAction *action = item.action()) {
                    row.text = action->name;
                    row.actionIndex = action->index;
                } else {
                    continue;
                }
                break;
            default:
                row.text = item.text();
                break;
            }
            row.userItem = m_menuModel->isUserItem(item);
            rows.append(row);
        }
    }

    m_writeButton->setEnabled(menuRead);
    m_tableModel->setReadState(menuRead);
    // The same menu with the same rows (any task's end shows it again): the rows stay, and with
    // them the cell the user is typing into; rebuilt, its editor would go with half a number taken.
    if (sameMenu && sameRows(rows)) {
        m_tableModel->updateAll();
        readIfUnread(menuRead);
        return;
    }
    clearTable();
    for (const MenuRow &row : qAsConst(rows)) {
        int index = -1;
        switch (row.itemKind) {
        case HartMenuItem::Parameter:
            index = m_tableModel->addParameter(row.parameter, row.hasRule ? ParameterRow::KindReported
                                                                          : ParameterRow::KindParameter);
            break;
        case HartMenuItem::Action:
            index = m_tableModel->addAction(row.text, this, QLatin1String(actionSlot), row.actionIndex);
            // The name cell of a procedure is empty: its button takes the whole row, so a long
            // name ("Задать полярность датчика дифференциального давления") reads whole.
            m_tableView->setSpan(index, 0, 1, 2);
            m_spannedRows.append(index);
            break;
        default:
            index = m_tableModel->addCaption(row.text);
            m_tableView->setSpan(index, 0, 1, 2);
            m_spannedRows.append(index);
            break;
        }
        const QModelIndex cell = m_tableModel->index(index, 0);
        m_tableModel->setData(cell, row.position, AppModelParameters::MenuPositionRole);
        m_tableModel->setData(cell, row.userItem ? int(Qt::Checked) : int(Qt::Unchecked),
                              AppModelParameters::SilentCheckRole);
    }
    m_tableModel->updateAll();
    updateReorderMode();
    readIfUnread(menuRead);
}

bool TabDevice::sameRows(const QList<MenuRow> &rows) const
{
    if (m_tableModel->rowCount() != rows.size())
        return false;
    for (int i = 0; i < rows.size(); ++i) {
        const ParameterRow *shown = m_tableModel->row(i);
        const MenuRow &row = rows.at(i);
        if (!shown || shown->menuPosition != row.position || shown->ticked != row.userItem ||
            (row.itemKind == HartMenuItem::Parameter && shown->parameter != row.parameter))
            return false;
    }
    return true;
}

void TabDevice::readIfUnread(bool menuRead)
{
    if (!menuRead && m_autoRead) {
        if (HartTaskHandler *tasks = HartTaskHandler::instance())
            tasks->interruptTasks(0);
        startTask(0);
    }
}

void TabDevice::updateReorderMode()
{
    // The user menu outlives every device, so the test needs no lock.
    const bool reorder =
        m_currentMenu && m_currentMenu == ModelMenu::userMenu() && setting(idSelectUserParameters);
    if (reorder == m_reorderMode)
        return;
    m_reorderMode = reorder;
    m_tableModel->setReorderable(reorder);
    m_tableView->setDragDropEnabled(reorder);
}

void TabDevice::startTask(uchar kind)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    if (!tasks || !m_currentMenu)
        return;
    // Held while the task is registered, so a device that has just gone is never named by a task.
    ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
    if (!alive)
        return;
    tasks->startTask(kind, m_device, m_currentMenu);
}

void TabDevice::onDeviceDestroy()
{
    // The gate is closed already; the page only has to go.
    m_tableModel->setBlocked(true);
    deleteLater();
}

void TabDevice::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    // The task handler may refuse; it logs why.
    if (button->key() == 0) {
        dropMenuEdits();
        startTask(0);
    } else if (button->key() == 1) {
        startTask(3);
    }
}

void TabDevice::dropMenuEdits()
{
    // Other reads keep what the user typed; asking for this menu's values is asking for the
    // device's, so its unwritten edits go.
    {
        ValueGuard::Lock values(m_guard);
        if (!values || !m_currentMenu)
            return;
        for (const HartMenuItem &item : qAsConst(m_currentMenu->items)) {
            HParameter *parameter = item.kind == HartMenuItem::Parameter ? item.parameter() : nullptr;
            if (parameter && parameter->isWritable())
                parameter->revert();
        }
    }
    m_tableModel->updateAll();
}

void TabDevice::onActionButtonPressed(int key)
{
    HartTaskHandler *tasks = HartTaskHandler::instance();
    if (!tasks)
        return;
    {
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        if (!alive)
            return;
        if (tasks->isFunctionRunning(m_device)) {
            logInfo(QStringLiteral("Запуск задачи прерван - активна другая задача!"), -1, -1);
            return;
        }
        tasks->startFunction(m_device, key);
    }
    followProcedure();
}

void TabDevice::onSplitterMoved(int pos, int)
{
    if (Settings *settings = Settings::instance())
        settings->setValue(idSplitterDev, pos);
}

void TabDevice::onCurrentItemChanged(QModelIndex, QModelIndex)
{
    // The change arrives queued: a rebuild of the tree in between (a changed user menu) leaves the
    // index it carries pointing at deleted rows. The view's current row is the one selected now.
    const QModelIndex indexSelect = m_menuView->currentIndex();
    HartMenu *menu = m_menuModel->menuAt(indexSelect);
    const bool other = menu != m_currentMenu;
    showMenu(menu);
    // Another menu starts at its top: rows kept scrolled to where the last menu's were would put
    // a click meant for one row of it on another.
    if (other)
        m_tableView->scrollToTop();
    std::vector<int> path;
    for (QModelIndex index = indexSelect; index.isValid(); index = index.parent())
        path.insert(path.begin(), index.row());
    ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
    if (alive && m_device)
        m_device->menuRowPath = path;
}

void TabDevice::onTaskFinish(uchar, uchar)
{
    followProcedure();
    // A read that failed leaves the menu unread; it must not start itself again from here.
    m_autoRead = false;
    showMenu(m_currentMenu);
    m_autoRead = true;
}

void TabDevice::onUpdateParametersRequest()
{
    m_tableModel->updateAll();
}

void TabDevice::onReopenMenuRequest()
{
    // Something was done to the device (a write, a reset, a loaded configuration), which then
    // cleared its own menus: the menu read again shows what the device holds now beneath the
    // user's edits. Every page of the port hears the request.
    // The user's edits stay: only the user drops them ("Считать").
    if (HartMenu *user = ModelMenu::userMenu())
        user->setInitState(false);
    showMenu(m_currentMenu);
}

void TabDevice::onSelectUserParametersChanged(bool state)
{
    m_tableModel->setCheckable(state);
    updateReorderMode();
}

void TabDevice::onCheckStateChanged(int indexMenuData, bool state)
{
    if (!m_currentMenu)
        return;
    {
        ValueGuard::Lock values(m_guard);
        if (!values)
            return;
        const std::vector<int> path = m_currentMenu->indexPath();
        m_menuModel->setUserItem(m_device, QVector<int>(path.begin(), path.end()), indexMenuData, state,
                                 true);
    }
    // Shown again after the click that changed it has been handled by the view.
    if (m_currentMenu == ModelMenu::userMenu())
        QMetaObject::invokeMethod(
            this, [this] { showMenu(m_currentMenu); }, Qt::QueuedConnection);
}

void TabDevice::onMoveUserParameters(int rowFrom, int rowTo)
{
    // A hidden value of the user menu has no row: the items move by their own positions, which the
    // rows carry (a drop between rows gives no target and moves nothing).
    const ParameterRow *from = m_tableModel->row(rowFrom);
    const ParameterRow *to = m_tableModel->row(rowTo);
    if (!from || !to)
        return;
    {
        ValueGuard::Lock values(m_guard);
        if (!values)
            return;
        m_menuModel->moveUserItem(from->menuPosition, to->menuPosition, m_device);
    }
    emit m_menuModel->signalUpdateRequest();
}

void TabDevice::onMenuModelUpdateRequest()
{
    m_menuView->saveExpandedState(m_menuModel);
    {
        ValueGuard::Lock values(m_guard);
        if (!values)
            return;
        m_menuModel->rebuild(m_device);
    }
    m_menuView->restoreExpandedState(m_menuModel, true);
}

void TabDevice::onPresenceChanged()
{
    HartDevice::Presence presence = HartDevice::Presence::Present;
    {
        ValueGuard::Lock alive(m_guard, ValueGuard::DeviceOnly);
        if (!alive || !m_device)
            return;
        presence = m_device->presence.load();
    }
    const QString notice = HartDevice::presenceNotice(presence);
    m_presenceLabel->setText(notice);
    m_presenceLabel->setVisible(!notice.isEmpty());
    // The values' marks changed with it.
    m_tableModel->updateAll();
}

void TabDevice::onParameterChange(HParameter *parameter)
{
    {
        // The gate keeps the device; the rules take its value lock themselves.
        ValueGuard::Lock device(m_guard, ValueGuard::DeviceOnly);
        if (!device)
            return;
        m_device->runUserChangeRules(parameter, true);
    }
    // A rule may have changed other values of the table.
    m_tableModel->updateAll();
}
