/*
 * Builds the main window from a device tree and a page area, and joins them to the port, task, log
 * and graph models. The constructor's order matters: the appearance hooks come first, then the
 * system handler with its models, then the widgets, then the connections. From there signals drive
 * the work: a new current tree item opens its page, and port updates rebuild the tree around its
 * saved state. Closing saves the settings before it interrupts the ports, so the user can still
 * stay; the destructor ends the system handler.
 */
#include "mainwindow.h"

#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"
#include "commontexts.h"
#include "configurator.h"
#include "harttaskhandler.h"
#include "hmenubar.h"
#include "hmessagebox.h"
#include "hsplitter.h"
#include "hstatusbar.h"
#include "htreeview.h"
#include "menuactioninput.h"
#include "menugraphic.h"
#include "menulog.h"
#include "modeldevices.h"
#include "modelgraphic.h"
#include "modellog.h"
#include "modelports.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>

namespace {

// The pointer turns null by itself when the window is destroyed, so instance() never returns a
// dangling one.
QPointer<MainWindow> s_mainWindow;

// Roles of the device tree's items.
const int roleItemKind = Qt::UserRole + 11;
const int rolePortPosition = Qt::UserRole + 12;
const int roleDevicePosition = Qt::UserRole + 13;

// Where idLogDisplay puts the log window.
const uint displaySeparate = 0;
const uint displayRight = 1;

const char *const extendedModeSuffix = QT_TRANSLATE_NOOP("MainWindow", " (расширенный режим)");

SystemHandler *systemHandler()
{
    return SystemHandler::instance();
}

// Null while there is no system handler or it has no port model, so callers test the result.
ModelPorts *portModel()
{
    SystemHandler *system = systemHandler();
    return system ? system->modelPorts : nullptr;
}

bool askQuestion(const QString &text, const QString &acceptText, const QString &rejectText)
{
    HMessageBox box;
    box.setText(text);
    QPushButton *accept = box.addButton(acceptText, QMessageBox::AcceptRole);
    box.addButton(rejectText, QMessageBox::RejectRole);
    box.exec();
    // Any way out of the box other than the accept button counts as a refusal.
    return box.clickedButton() == accept;
}

} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    // The first window registers itself; another one created during its life leaves the
    // registration alone.
    if (!s_mainWindow)
        s_mainWindow = this;
    AppStyle::setMainWindow(this);
    installHooks();
    // Before the stored settings are read: their geometry, when there is one, wins.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(startSize(screen->availableGeometry()));
    SystemHandler::create(this);
    AppStyle::instance()->setRefreshHandler([this] { refreshAppearance(); });
    buildInterface();
    applyStoredSizes();
    // The connections made in buildInterface already exist here, so update signals from this
    // refresh reach the tree.
    if (Settings::instance()->value(idIsUpdatePortOnStart).toBool()) {
        if (ModelPorts *ports = portModel())
            ports->refresh();
    }
}

MainWindow::~MainWindow()
{
    // The port workers end before any window or page they report to: interrupted first, then
    // waited for, without any model lock held.
    SystemHandler *system = systemHandler();
    // Only the window that owns the handler deletes it. The deletion also takes the handler off
    // this window's child list, so QObject does not delete it a second time.
    if (system && system->parent() == this)
        delete system;
    // The handler's lambda captures this window and must not be called once the window is gone.
    if (AppStyle *style = AppStyle::instance())
        style->setRefreshHandler({});
    SystemHandler::setAppearanceHooks({});
}

QSize MainWindow::startSize(const QRect &available)
{
    const QSize wanted(1280, 800);
    // The minimum is applied last and so wins over the screen. An available area of 1920 x 1040
    // gives 1280 x 800; one of 1024 x 728 gives 1024 x 728, unless the minimum is larger.
    return wanted.boundedTo(available.size()).expandedTo(QSize(minimumWidth, minimumHeight));
}

MainWindow *MainWindow::instance()
{
    return s_mainWindow.data();
}

void MainWindow::installHooks()
{
    // The appearance objects are created between the settings and the models, and conf.ini is
    // read before the constructor returns: the settings reach the window through these hooks.
    SystemHandler::setAppearanceHooks({[this] {
                                           AppStyle::create();
                                           AppFonts::create();
                                           AppIcons::create();
                                           // The settings object must exist by the time this hook
                                           // runs, since its pointer is used without a test.
                                           Settings *settings = Settings::instance();
                                           settings->mainWindowGeometry = [this] { return saveGeometry(); };
                                           settings->restoreMainWindowGeometry =
                                               [this](const QByteArray &geometry) {
                                                   // With no stored geometry the window keeps the size
                                                   // the constructor gave it.
                                                   if (!geometry.isEmpty())
                                                       restoreGeometry(geometry);
                                               };
                                           settings->askQuestion = askQuestion;
                                       },
                                       [] { AppStyle::instance()->applySavedColorScheme(); }});
}

void MainWindow::buildInterface()
{
    AppStyle::instance()->buildPalette(this);
    setWindowTitle(CommonTexts::programTitle());

    m_menuBar = new HMenuBar(this);
    m_statusBar = new HStatusBar(this);
    m_devices = new ModelDevices(this);
    // The graph's variables follow the devices and their measuring check boxes.
    m_devices->setGraphRebuild([] {
        // The graph is looked up at each call instead of being captured, so a missing graph is
        // simply skipped.
        if (ModelGraphic *graph = systemHandler()->modelGraphic)
            graph->rebuild();
    });
    m_screen = new Screen(this);
    setMenuBar(m_menuBar);
    setStatusBar(m_statusBar);
    setMinimumSize(minimumWidth, minimumHeight);

    m_mainSplitter = new HSplitter(Qt::Horizontal, this);
    m_pageSplitter = new HSplitter(Qt::Vertical, this);
    m_pageSplitter->addWidget(m_screen);
    // The user cannot drag the divider until the page disappears; a docked log or graph window
    // gets no such protection here.
    m_pageSplitter->setCollapsible(0, false);

    m_tree = new HTreeView(this);
    m_tree->setModel(m_devices);
    // If nothing has been stored, the stored current key is -1, and a node whose own key is -1
    // becomes current here.
    m_tree->restoreExpandedState(m_devices, true);
    m_tree->setMidLineWidth(150);

    m_mainSplitter->addWidget(m_tree);
    m_mainSplitter->addWidget(m_pageSplitter);
    // Spare width is shared 1 to 5 between the tree and the page area; the stored divider position
    // is applied on top of this by applyStoredSizes.
    m_mainSplitter->setStretchFactor(0, 1);
    m_mainSplitter->setStretchFactor(1, 5);
    m_mainSplitter->setCollapsible(0, false);
    m_mainSplitter->setCollapsible(1, false);
    m_mainSplitter->setContentsMargins(0, 0, 0, 0);
    setCentralWidget(m_mainSplitter);
    setContentsMargins(0, 0, 0, 0);

    // The tree's signals are connected only in the next call, so making a row current above opened
    // no page. The first page is therefore opened directly.
    m_screen->openItem(0, 0, 0);
    connectModels();
}

void MainWindow::connectModels()
{
    // setModel gives the view a new selection model, so this connection must come after it, and
    // would have to be made again if the tree got another model.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MainWindow::onCurrentItemChanged);
    connect(m_mainSplitter, &HSplitter::splitterMoved, this, &MainWindow::onSplitterMoved);
    connect(m_statusBar, &HStatusBar::signalLockWindow, this, &MainWindow::onLockStateRequest);
    connect(m_screen, &Screen::signalClearDeivceSelection, this, &MainWindow::onClearDeviceSelection);

    SystemHandler *system = systemHandler();
    if (ModelPorts *ports = system->modelPorts) {
        connect(ports, &ModelPorts::signalModelUpdated, this, &MainWindow::onDeviceModelUpdateRequest);
        connect(ports, &ModelPorts::signalModelUpdateExpand, this,
                &MainWindow::onDeviceModelUpdateRequestExpand);
        connect(ports, &ModelPorts::signalSeachFinish, this, &MainWindow::onDeviceSearchFinish);
        connect(ports, &ModelPorts::signalUpdateTreeData, this, &MainWindow::onDeviceModelUpdateData);
        connect(ports, &ModelPorts::signalProgress, m_statusBar, &HStatusBar::onProgressChanged);
        connect(ports, &ModelPorts::signalActionStart, m_statusBar, &HStatusBar::onActionStart);
        connect(ports, &ModelPorts::signalActionFinish, m_statusBar, &HStatusBar::onActionFinish);
        // A procedure's input record opens its window over this one.
        ports->setActionMenuOpener([this, ports](const HartActionInputPtr &input) {
            auto *window = new MenuActionInput(input, this);
            // Each input window gets its own connection, which Qt removes together with the
            // window.
            connect(ports, &ModelPorts::signalCloseActionMenu, window, &MenuActionInput::onCloseRequest);
            window->showOver(this);
        });
    }
    if (HartTaskHandler *tasks = system->taskHandler) {
        connect(tasks, &HartTaskHandler::signalTaskStart, m_statusBar, &HStatusBar::onTaskStart);
        connect(tasks, &HartTaskHandler::signalTaskFinish, m_statusBar, &HStatusBar::onTaskFinish);
    }
    if (ModelGraphic *graph = system->modelGraphic) {
        connect(graph, &ModelGraphic::signalOpenMenuRquest, this, &MainWindow::onOpenGraphicMenu);
        connect(graph, &ModelGraphic::signalUpdateOpenState, this, &MainWindow::onUpdateActionStates);
    }
    if (ModelLog *log = system->modelLog) {
        log->setStyle(AppStyle::instance()->logStyle());
        connect(log, &ModelLog::signalOpenLogMenuRquest, this, &MainWindow::onOpenLogMenu);
        connect(log, &ModelLog::signalUpdateOpenState, this, &MainWindow::onUpdateActionStates);
        // An error logged while the program started (a damaged conf.ini) is shown as any later
        // one: the log window opens once this window is up.
        if (log->takeOpenRequest())
            QMetaObject::invokeMethod(this, &MainWindow::onOpenLogMenu, Qt::QueuedConnection);
    }

    Settings *settings = Settings::instance();
    connect(settings, &Settings::signalReopenCurrentItem, this, &MainWindow::reopenCurrentItem);
    connect(settings, &Settings::signalReselectCurrentItem, this, &MainWindow::reselectCurrentItem);
    connect(settings, &Settings::signalDeviceModelUpdate, this, &MainWindow::requestDeviceModelUpdate);
    connect(settings, &Settings::signalUpdateActionStates, this, &MainWindow::onUpdateActionStates);
    connect(settings, &Settings::signalOpenLogMenuRequest, this, [] {
        // Emitting the log's own signal sends the request down the same path as one from the log
        // itself, ending in onOpenLogMenu.
        if (ModelLog *log = ModelLog::instance())
            emit log->signalOpenLogMenuRquest();
    });
    connect(settings, &Settings::signalCloseLogMenuRequest, this, [] {
        if (ModelLog *log = ModelLog::instance())
            emit log->signalCloseLogMenuRquest();
    });
}

void MainWindow::applyExtendedMode()
{
    // main calls this after it has parsed the arguments, which is later than the constructor, so
    // the title set in buildInterface is replaced here.
    if (Settings::instance()->extendedMode)
        setWindowTitle(CommonTexts::programTitle() + tr(extendedModeSuffix));
    m_menuBar->removeExtendedEntries();
}

void MainWindow::applyStoredSizes()
{
    // Resize and show events also lead here, so the widgets are tested before use.
    if (m_mainSplitter)
        m_mainSplitter->setFirstSize(Settings::instance()->value(idSplitterMain).toInt());
    // The narrowest tree is three times as wide as this word in the current font and language: a
    // word of 60 pixels gives 180.
    if (m_tree)
        m_tree->setMinimumWidth(3 * QFontMetrics(font()).horizontalAdvance(tr("Настройки")));
}

void MainWindow::onUpdateActionStates()
{
    if (m_menuBar)
        m_menuBar->updateActionStates();
}

void MainWindow::onLockStateRequest(bool state)
{
    // The status bar sends the request and is left enabled, so it can still take the click that
    // ends a lock. Here true means enabled, not locked.
    m_menuBar->setEnabled(state);
    m_screen->setEnabled(state);
    m_tree->setEnabled(state);
}

void MainWindow::onCurrentItemChanged(const QModelIndex &indexSelect, const QModelIndex &)
{
    // Clearing the selection also arrives here; -1 in all three places tells the screen that no
    // tree item is meant.
    if (!indexSelect.isValid()) {
        m_screen->openItem(-1, -1, -1);
        return;
    }
    m_screen->openItem(indexSelect.data(roleItemKind).toInt(), indexSelect.data(rolePortPosition).toInt(),
                       indexSelect.data(roleDevicePosition).toInt());
}

void MainWindow::onSplitterMoved(int pos, int)
{
    // The position has to be stored on every move: resizeEvent applies the stored value again, and
    // without this the next resize would put the divider back where it was.
    Settings::instance()->setValue(idSplitterMain, pos);
}

void MainWindow::onConfurationLoad()
{
    applyStoredSizes();
}

void MainWindow::onDeviceModelUpdateRequest()
{
    // Without a current item (a port page opened from the port list) nothing is made current
    // again: the stored "none" would match the settings node and replace the open page.
    const bool hadCurrent = m_tree->selectionModel()->currentIndex().isValid();
    // The state is saved before the model is rebuilt, because a reset makes the view forget its
    // expanded branches and its current row.
    m_tree->saveExpandedState(m_devices);
    if (ModelPorts *ports = portModel())
        ports->updateThreads();
    m_devices->onUpdateRequest();
    // This call also clears the stored keys, even when no row is made current, so nothing stale is
    // left for the next update.
    m_tree->restoreExpandedState(m_devices, hadCurrent);
}

void MainWindow::onDeviceModelUpdateRequestExpand()
{
    if (ModelPorts *ports = portModel())
        ports->updateThreads();
    // Every branch is opened afterwards, so the expanded state is not saved. The current item is
    // not stored or restored either, unlike in onDeviceModelUpdateRequest.
    m_devices->onUpdateRequest();
    m_tree->expandAll();
}

void MainWindow::onDeviceModelUpdateData()
{
    QAbstractItemModel *model = m_tree->model();
    // An empty model has no corner indexes to announce.
    if (!model || model->rowCount() == 0)
        return;
    // Announces new values without a reset, so expanded branches, the selection and the open page
    // stay as they are.
    emit model->dataChanged(model->index(0, 0),
                            model->index(model->rowCount() - 1, model->columnCount() - 1));
}

void MainWindow::onDeviceSearchFinish()
{
    // The tree is rebuilt before any reading starts, so the devices found are already listed. This
    // variant also keeps the current item, then opens all branches.
    onDeviceModelUpdateRequest();
    m_tree->expandAll();
    if (Settings::instance()->value(idReadAfterSearch).toBool()) {
        if (ModelPorts *ports = portModel())
            ports->startReadAll();
    }
}

void MainWindow::onClearDeviceSelection()
{
    // If a row was current, this fires currentChanged at once, and onCurrentItemChanged calls
    // openItem(-1, -1, -1) before this method returns. If none was, nothing happens.
    if (QItemSelectionModel *selection = m_tree->selectionModel())
        selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void MainWindow::requestDeviceModelUpdate()
{
    onDeviceModelUpdateRequest();
}

void MainWindow::reselectCurrentItem()
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    if (!selection)
        return;
    const QModelIndex current = selection->currentIndex();
    // Setting the index that is already current emits nothing, so the selection first goes through
    // "none"; the second call then counts as a change and opens the page again.
    onClearDeviceSelection();
    selection->setCurrentIndex(current, QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void MainWindow::reopenCurrentItem()
{
    QItemSelectionModel *selection = m_tree->selectionModel();
    if (!selection)
        return;
    const QModelIndex current = selection->currentIndex();
    // The same detour through "none" as in reselectCurrentItem. Without a current item both calls
    // change nothing, and the page stays open.
    selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::Select | QItemSelectionModel::Current);
    selection->setCurrentIndex(current, QItemSelectionModel::Select | QItemSelectionModel::Current);
}

void MainWindow::refreshAppearance()
{
    // The refresh handler is installed before the widgets are built, so a refresh may come early.
    // The status bar is created before the tree, so testing the tree covers both.
    if (m_tree) {
        m_tree->updateHeaderStyle();
        m_statusBar->updateStopIcon();
        reopenCurrentItem();
    }
    ModelLog *log = ModelLog::instance();
    if (log && log->isMenuOpen())
        log->setMenuOpen(false);
    ModelGraphic *graph = systemHandler() ? systemHandler()->modelGraphic : nullptr;
    if (graph && graph->isMenuOpen())
        graph->setMenuOpen(false);
}

HartDevice *MainWindow::currentDevice()
{
    // A missing device is logged here, so the callers only have to return on null.
    HartDevice *device = m_screen ? m_screen->currentDevice() : nullptr;
    if (!device)
        logError(tr("Выбранно некорректное устройство!"));
    return device;
}

void MainWindow::writeSelectedSettings()
{
    HartDevice *device = currentDevice();
    if (!device)
        return;
    if (ModelPorts *ports = portModel())
        ports->startWriteSelected(device);
}

QString MainWindow::configFileWithSuffix(const QString &fileName, const QString &selectedFilter,
                                         const QString &suffix)
{
    // The suffix is added only under a filter that ends with it and a closing bracket, in the form
    // chooseDeviceConfigFile builds. With suffix ".abc" and the filter "Name (*.abc)", "pump"
    // becomes "pump.abc", while "pump.ABC" is left as it is because case is ignored.
    const bool suffixFilter = selectedFilter.endsWith(suffix + QLatin1Char(')'), Qt::CaseInsensitive);
    if (suffixFilter && !fileName.endsWith(suffix, Qt::CaseInsensitive))
        return fileName + suffix;
    return fileName;
}

MainWindow::FileChoice MainWindow::runFileDialog(QWidget *parent, const QString &caption,
                                                 const QString &folder, const QString &filter, bool save)
{
    QFileDialog dialog(parent, caption, folder, filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A cancelled dialog gives an empty file name, which callers take as "do nothing".
    if (dialog.exec() != QDialog::Accepted)
        return FileChoice();
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return FileChoice();
    return FileChoice{files.first(), dialog.selectedNameFilter()};
}

QString MainWindow::chooseDeviceConfigFile(bool save)
{
    const QString suffix = Configurator::deviceConfigSuffix();
    const Configurator *configurator = Configurator::instance();
    // The dialog is run through a function member that takes the same arguments as runFileDialog,
    // so another runner can stand in for the real dialog.
    const FileChoice choice = m_fileDialogRunner(this,
                                                 save ? tr("Сохранение конфигурации HART-устройства...")
                                                      : tr("Загрузка конфигурации HART-устройства..."),
                                                 configurator ? configurator->userDataPath() : QString(),
                                                 tr("Конфигурация HART-устройства (*%1)").arg(suffix), save);
    if (choice.file.isEmpty())
        return QString();
    return configFileWithSuffix(choice.file, choice.filter, suffix);
}

void MainWindow::saveDeviceConfiguration()
{
    HartDevice *device = currentDevice();
    if (!device)
        return;
    const QString file = chooseDeviceConfigFile(true);
    if (file.isEmpty())
        return;
    // The port call below is given only the device, so the chosen path goes to the configurator
    // first.
    Configurator::instance()->setDeviceConfigPath(file);
    if (ModelPorts *ports = portModel())
        ports->startReadAndSave(device);
}

void MainWindow::loadDeviceConfiguration()
{
    HartDevice *device = currentDevice();
    if (!device)
        return;
    const QString file = chooseDeviceConfigFile(false);
    if (file.isEmpty())
        return;
    // As with saving, the path must be set before the read starts, since startReadAndLoad does not
    // receive it.
    Configurator::instance()->setDeviceConfigPath(file);
    if (ModelPorts *ports = portModel())
        ports->startReadAndLoad(device);
}

void MainWindow::onOpenLogMenu()
{
    ModelLog *log = ModelLog::instance();
    // At most one log window exists at a time; a repeated request is ignored.
    if (!log || log->isMenuOpen())
        return;
    auto *window = new MenuLog(this);
    connect(this, &MainWindow::signalAboutToClose, window, &QWidget::close);
    placeSideWindow(window);
}

void MainWindow::onOpenGraphicMenu()
{
    ModelGraphic *graph = systemHandler() ? systemHandler()->modelGraphic : nullptr;
    if (!graph || graph->isMenuOpen())
        return;
    auto *window = new MenuGraphic(this, graph);
    connect(this, &MainWindow::signalAboutToClose, window, &QWidget::close);
    placeSideWindow(window);
}

void MainWindow::placeSideWindow(QWidget *window)
{
    // A stored value that is not a number converts to 0 and so opens a separate window.
    const uint place = Settings::instance()->value(idLogDisplay).toUInt();
    if (place == displaySeparate) {
        if (auto *log = qobject_cast<MenuLog *>(window))
            log->placeWindow();
        else if (auto *graph = qobject_cast<MenuGraphic *>(window))
            graph->restoreWindowGeometry();
        window->show();
        window->raise();
        return;
    }
    // A stored value the menu does not offer counts as "below", the setting's default.
    const Qt::Orientation orientation = place == displayRight ? Qt::Horizontal : Qt::Vertical;
    // The log and the graph share this splitter, so docking one of them can also turn the other if
    // the setting has changed since.
    m_pageSplitter->setOrientation(orientation);
    // The splitter becomes the window's parent and puts it last, which is why the new window's
    // size is the last entry below.
    m_pageSplitter->addWidget(window);
    window->show();
    // The docked window starts with a third of the room, taken from the page, so that the open
    // page stays usable; a window docked before keeps its share. Pages scroll rather than hold
    // more room than that, so the dividers move as far as the user drags them.
    const int room = orientation == Qt::Horizontal ? m_pageSplitter->width() : m_pageSplitter->height();
    QList<int> sizes = m_pageSplitter->sizes();
    // With 900 pixels of room and one docked window, that window gets 300 and the page 600. If
    // another window already holds 200, the new one gets 300, docked adds up to 500 and the page
    // keeps 400.
    sizes.last() = room / 3;
    int docked = sizes.last();
    for (int i = 1; i < sizes.size() - 1; ++i)
        docked += sizes.at(i);
    // Windows docked earlier may hold more than the remaining two thirds; the page's share then
    // stops at 0 instead of going negative, and the splitter still respects its minimum size.
    sizes.first() = qMax(0, room - docked);
    m_pageSplitter->setSizes(sizes);
    // The docked window can raise the minimum width of the page side and so shift the main
    // divider; the stored position is applied again.
    applyStoredSizes();
}

void MainWindow::interruptPorts()
{
    if (ModelPorts *ports = portModel())
        ports->interruptAll();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (Configurator *configurator = Configurator::instance()) {
        QStringList failures = configurator->saveOnClose();
        // Each pass shows what is still unsaved. If two files fail and a retry saves one, the next
        // notice names only the other. Without a notice function the loop is skipped and closing
        // goes on.
        while (!failures.isEmpty() && m_saveFailureNotice) {
            const SaveFailureChoice choice = m_saveFailureNotice(
                this, tr("Не удалось сохранить настройки:\n%1\n\nБез сохранения изменения этого сеанса будут потеряны.")
                          .arg(failures.join(QLatin1Char('\n'))));
            if (choice == SaveFailureChoice::StayOpen) {
                // The user may free the disk or save elsewhere; nothing has stopped yet.
                event->ignore();
                return;
            }
            // Leaves only the loop: the steps that close the window still run, with the failed
            // files left unsaved.
            if (choice == SaveFailureChoice::CloseWithoutSaving)
                break;
            failures = configurator->saveOnClose();
        }
    }
    // Only once the window goes: a user who stays keeps his log and graph windows.
    emit signalAboutToClose();
    // This only asks the workers to stop; waiting for them is left to the destructor, so the close
    // event does not block on a port.
    interruptPorts();
    QMainWindow::closeEvent(event);
}

MainWindow::SaveFailureChoice MainWindow::showSaveFailure(QWidget *parent, const QString &text)
{
    HMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(CommonTexts::programTitle());
    box.setText(text);
    QAbstractButton *retry = box.addButton(tr("Сохранить"), QMessageBox::AcceptRole);
    QAbstractButton *discard = box.addButton(tr("Не сохранять"), QMessageBox::DestructiveRole);
    QPushButton *stay = box.addButton(tr("Отмена"), QMessageBox::RejectRole);
    // Both Enter and Escape lead to staying open, so settings are discarded only by an explicit
    // press of that button.
    box.setDefaultButton(stay);
    box.setEscapeButton(stay);
    box.exec();
    if (box.clickedButton() == retry)
        return SaveFailureChoice::Retry;
    if (box.clickedButton() == discard)
        return SaveFailureChoice::CloseWithoutSaving;
    return SaveFailureChoice::StayOpen;
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // The base class lays the window out first; the stored divider position then goes back on, so
    // a resize does not leave the tree with a stretched share.
    applyStoredSizes();
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The sizes set in the constructor were applied before the window was laid out for display, so
    // they are applied again once it is shown.
    applyStoredSizes();
}
