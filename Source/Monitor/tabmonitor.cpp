/*
 * Builds the monitor page, which shows the model's checked variables as value tiles and as up to
 * five plots, and swaps them for a settings tree and table on request. Model updates, mode
 * switches and changes of the tile column count lead to rebuild(), which discards the widgets and
 * makes new ones; new data leads to onDataChanged(), which only refreshes those in place at a
 * limited rate. Both run on the GUI thread and share m_busy, so neither starts while the other, a
 * confirmation or an image export is under way. The samples come from port threads, so ranges and
 * values are read under the model's lock.
 */
#include "tabmonitor.h"

#include "appicons.h"
#include "appmodelparameters.h"
#include "graphdatalock.h"
#include "graphexportfile.h"
#include "graphlinestyle.h"
#include "hbutton.h"
#include "hcustomplot.h"
#include "hmessagebox.h"
#include "hmonitorvaluedisplay.h"
#include "hsplitter.h"
#include "htableedititem.h"
#include "htableview.h"
#include "htreeview.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modellog.h"
#include "parameterenum.h"
#include "parameterstring.h"
#include "reentryguard.h"
#include "settings.h"
#include "systemhandler.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace {

// A variable's graph parameter picks its plot: 1 to 5 name one of these, other values mean no
// plot.
constexpr int graphCount = 5;
constexpr int displaySpacing = 3;
constexpr int treeStretch = 5;
constexpr int plotStretch = 10;
constexpr int settingsColumnsStored = 3;
// 96 dots per inch in dots per metre, the resolution the graph window's images carry too.
constexpr int imageDotsPerMetre = 3780;

// The model used when the constructor is given none; null while there is no system handler.
ModelGraphic *applicationModel()
{
    const SystemHandler *system = SystemHandler::instance();
    return system ? system->modelGraphic : nullptr;
}

} // namespace

TabMonitor::TabMonitor(QWidget *parent, ModelGraphic *model)
    : Tab(tr("Мониток"), kindSettings, parent), m_model(model ? model : applicationModel())
{
    Q_ASSERT(m_model);
    contentGrid()->setContentsMargins(0, 0, 0, 0);
    m_settingsModel = new AppModelParameters(this);

    const AppIcons *icons = AppIcons::instance();
    QFrame *toolBar = createPanel();
    beginGrid(toolBar);
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icons->icon(AppIcons::iconMonitor).pixmap(icons->buttonIconSize()));
    addGridWidget(iconLabel, 0, 0);
    auto *caption = new QLabel(tr("Монитор"), toolBar);
    caption->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    addGridWidget(caption, 0, 1);

    m_saveButton = new HButton(toolBar);
    m_saveButton->setToolTip(tr("Сохранить как..."));
    m_saveButton->setIcon(icons->icon(AppIcons::iconSave));
    m_saveButton->updateMinimumSize(0);
    connect(m_saveButton, &QPushButton::clicked, this, &TabMonitor::onSaveData);
    addGridWidget(m_saveButton, 0, 2);

    m_clearButton = new HButton(toolBar);
    m_clearButton->setToolTip(tr("Очистить"));
    m_clearButton->setIcon(icons->icon(AppIcons::iconClear));
    m_clearButton->updateMinimumSize(0);
    connect(m_clearButton, &QPushButton::clicked, this, &TabMonitor::onClearData);
    addGridWidget(m_clearButton, 0, 3);

    m_settingsButton = new HButton(QStringLiteral(" ") + tr("Настройка отображения"), keySettings, toolBar);
    m_settingsButton->setCheckable(true);
    m_settingsButton->updateMinimumSize(2);
    m_settingsButton->setChecked(false);
    connect(m_settingsButton, &QPushButton::clicked, this, &TabMonitor::onButtonPressed);
    addGridWidget(m_settingsButton, 0, 4);

    createSettingsPanel();
    createDisplayPanel();
    // Needs the buttons and both panels to exist already. The page is not yet visible, so this
    // sets the mode without building plots or tiles.
    setSettingsMode(false);

    beginGrid(contentWidget());
    addRowWidget(toolBar);
    addRowWidget(m_settingsPanel);
    addRowWidget(m_displayScroll);
    finishBuild();

    connect(m_model, &ModelGraphic::signalDataChanged, this, &TabMonitor::onDataChanged);
    connect(m_model, &ModelGraphic::signalModelUpdate, this, &TabMonitor::onModelUpdate);
    // Single shot: onDataChanged() starts it for one late refresh, and starts it again only if
    // more data comes too early.
    m_pendingRedraw.setSingleShot(true);
    connect(&m_pendingRedraw, &QTimer::timeout, this, &TabMonitor::onDataChanged);
    m_redrawTimer.start();
    // Until this is set updateLayout() stops before the column count, so a resize during
    // construction cannot trigger a rebuild.
    m_isBuilt = true;
}

TabMonitor::~TabMonitor() = default;

void TabMonitor::createSettingsPanel()
{
    m_settingsPanel = new HSplitter(Qt::Vertical, contentWidget());
    m_settingsPanel->setContentsMargins(0, 0, 0, 0);

    m_tree = new HTreeView(m_settingsPanel);
    m_tree->setModel(m_model);
    m_tree->setEditTriggers(QAbstractItemView::AllEditTriggers);
    auto *treeDelegate = new HTableEditItem(m_tree);
    treeDelegate->cellBorders = true;
    // Columns before ColumnGraph keep the view's default delegate.
    for (int column = ModelGraphic::ColumnGraph; column < ModelGraphic::ColumnCount; ++column)
        m_tree->setItemDelegateForColumn(column, treeDelegate);
    m_tree->expandAll();
    QHeaderView *header = m_tree->header();
    // The stored widths are applied before sectionResized is connected, so restoring them is not
    // written back to the model as if the user had dragged the header.
    for (int column = 0; column < settingsColumnsStored; ++column)
        header->resizeSection(column, m_model->columnWidth(column));
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionResized, this, &TabMonitor::onHeaderResize);
    connect(treeDelegate, &HTableEditItem::signalChange, this, &TabMonitor::onParameterChange);

    m_table = new HTableView(contentWidget());
    m_table->setupDefault();
    for (HParameter *parameter : m_model->settings()->parameters())
        m_settingsModel->addParameter(parameter, 0);
    m_table->setModel(m_settingsModel);
    auto *tableDelegate = new HTableEditItem(m_table);
    m_table->setItemDelegateForColumn(0, tableDelegate);
    m_table->setItemDelegateForColumn(1, tableDelegate);
    connect(tableDelegate, &HTableEditItem::signalChange, this, &TabMonitor::onParameterChange);

    m_settingsPanel->addWidget(m_tree);
    m_settingsPanel->addWidget(m_table);
    m_settingsPanel->setStretchFactor(0, treeStretch);
    m_settingsPanel->setStretchFactor(1, 1);
    m_settingsPanel->setCollapsible(0, false);
    m_settingsPanel->setCollapsible(1, false);
}

void TabMonitor::createDisplayPanel()
{
    m_displayPanel = new HSplitter(Qt::Vertical, contentWidget());
    m_displayPanel->setContentsMargins(0, 0, 0, 0);

    m_displayArea = new QWidget(m_displayPanel);
    m_displayArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto *displayGrid = new QGridLayout(m_displayArea);
    displayGrid->setContentsMargins(0, 0, 0, 0);
    displayGrid->setSpacing(displaySpacing);

    m_plotArea = new QWidget(m_displayPanel);
    m_plotArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto *plotGrid = new QGridLayout(m_plotArea);
    plotGrid->setContentsMargins(0, 0, 0, 0);
    plotGrid->setSpacing(0);

    m_displayPanel->addWidget(m_displayArea);
    m_displayPanel->addWidget(m_plotArea);
    m_displayPanel->setStretchFactor(1, plotStretch);
    m_displayPanel->setCollapsible(0, false);
    m_displayPanel->setCollapsible(1, false);

    // The tiles keep the height of their header and value font, the plots theirs: on a page too
    // low for all of them (the log and the graph docked below it) the panel scrolls rather than
    // pressing them onto each other, and the page leaves the docked windows the room they are
    // given.
    m_displayScroll = new QScrollArea(contentWidget());
    m_displayScroll->setFrameShape(QFrame::NoFrame);
    m_displayScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The panel follows the viewport's size but is not squeezed below its minimum height; past
    // that point the vertical bar appears.
    m_displayScroll->setWidgetResizable(true);
    m_displayScroll->setWidget(m_displayPanel);
}

// The width one tile is reckoned to need, from the page's font: with digits 8 pixels wide, 15 of
// them make 120, and 120 * 2.5 + 3 gives 303.
int TabMonitor::tileColumnWidth() const
{
    const int digits = 15 * QFontMetrics(font()).horizontalAdvance(QLatin1Char('0'));
    return int(float(digits) * 2.5f + 3.0f);
}

void TabMonitor::updateLayout()
{
    m_settingsButton->updateMinimumSize(0);
    if (!m_isBuilt)
        return;
    const int width = tileColumnWidth();
    // A page narrower than one tile still shows one tile per row.
    const int columns = qMax(1, this->width() / qMax(1, width));
    // Only a change in the number of columns costs a rebuild. With tiles of 303 pixels, widths
    // from 909 to 1211 all give 3 columns, so dragging the window edge within them leaves the
    // widgets alone.
    if (columns == m_columnCount)
        return;
    m_columnCount = columns;
    // In settings mode the new count is just remembered; leaving that mode rebuilds with it.
    if (!m_isSettingsMode)
        rebuild();
}

void TabMonitor::resizeEvent(QResizeEvent *event)
{
    Tab::resizeEvent(event);
    updateLayout();
}

// Catches up on data that arrived while the page was hidden. The call is queued so that it runs
// from the event loop, after the show event has been handled; onDataChanged() clears the flag
// itself.
void TabMonitor::showEvent(QShowEvent *event)
{
    Tab::showEvent(event);
    if (m_redrawWhenShown)
        QMetaObject::invokeMethod(this, &TabMonitor::onDataChanged, Qt::QueuedConnection);
}

void TabMonitor::clearWidgets()
{
    // m_widgets holds the plots and the tiles alike, so this loop covers both; the other two lists
    // are typed views of the same widgets. Deletion waits for the event loop, as a widget may
    // still have events or calls in progress, but the lists are emptied at once so that nothing
    // here reaches a dying widget.
    for (QWidget *widget : qAsConst(m_widgets))
        widget->deleteLater();
    m_widgets.clear();
    m_plots.clear();
    m_displays.clear();
}

// Sorts the model's items in one pass into device names, shown variables and variables per plot,
// then creates the plots and after them the tiles. Does nothing while m_busy is held, so callers
// that hold the guard must let go of it first.
void TabMonitor::rebuild()
{
    ReentryGuard guard(m_busy);
    if (!guard.owned())
        return;
    // The variables' list, names and drawing parameters are the GUI thread's; no sample is read
    // here, so the port threads' feeds go on while the plots and tiles are built.
    clearWidgets();

    // 1 names a device by its text, 2 by its text and id; any other value leaves the name empty.
    const int naming = m_model->settings()->prHeaderFormat->value();
    struct DeviceName
    {
        int port;
        int address;
        QString name;
    };
    QList<DeviceName> deviceNames;
    QList<ModelGraphicItem *> shown;
    QList<ModelGraphicItem *> graphs[graphCount];
    for (ModelGraphicItem *item : m_model->items()) {
        if (item->type() == ModelGraphicItem::TypeDevice) {
            QString name;
            if (naming == 1)
                name = item->text();
            else if (naming == 2)
                name = item->text() + QLatin1Char(' ') + item->deviceIdText();
            // Kept by port and address, the pair by which a variable finds its device when the
            // captions are made below.
            deviceNames.append({item->port(), item->address(), name});
            continue;
        }
        if (item->type() != ModelGraphicItem::TypeVariable || !item->isChecked())
            continue;
        shown.append(item);
        // A variable without the parameter counts as 0: it gets a tile but no plot.
        const int graph = item->graphParameter() ? item->graphParameter()->value() : 0;
        if (graph >= 1 && graph <= graphCount)
            graphs[graph - 1].append(item);
    }

    auto *plotGrid = static_cast<QGridLayout *>(m_plotArea->layout());
    const bool schemeColors = Settings::instance()->value(idColorScheme).toUInt() != 0;
    for (const QList<ModelGraphicItem *> &items : graphs) {
        if (items.isEmpty())
            continue;
        auto *plot = new HCustomPlot(m_plotArea, m_model);
        plot->setInteractions(QCP::Interactions());
        plot->setupAxes();
        // The page shows no legend, yet QCustomPlot would lay out an item per graph in every
        // replot.
        plot->setAutoAddPlottableToLegend(false);
        if (schemeColors)
            plot->applyPalette(palette());
        // The row is the number of plots made so far, not the graph's number, so unused graphs
        // leave no gap: with only graphs 2 and 5 in use, they take rows 0 and 1.
        plotGrid->addWidget(plot, m_plots.size(), 0);
        for (ModelGraphicItem *item : items) {
            GraphLineStyle style;
            ModelGraphic::itemLineStyle(item, style);
            plot->addItemGraph(item, style);
        }
        m_plots.append(plot);
        m_widgets.append(plot);
    }

    auto *displayGrid = static_cast<QGridLayout *>(m_displayArea->layout());
    int row = 0;
    int column = 0;
    for (ModelGraphicItem *item : qAsConst(shown)) {
        QString caption = item->descriptionParameter() ? item->descriptionParameter()->value() : QString();
        // The variable's own description wins; without one the caption is put together from the
        // device's name and the variable's text.
        if (caption.isEmpty()) {
            QString deviceName;
            for (const DeviceName &device : qAsConst(deviceNames)) {
                if (device.port == item->port() && device.address == item->address()) {
                    deviceName = device.name;
                    break;
                }
            }
            caption = deviceName + QLatin1Char(' ') + item->text();
        }
        GraphLineStyle style;
        ModelGraphic::itemLineStyle(item, style);
        // The tile keeps the item's key rather than a pointer, and onDataChanged() looks the item
        // up by it at each refresh.
        auto *display = new HMonitorValueDisplay(caption, item->key(), m_displayArea);
        // The same style as the variable's line in the plot, so the tile's colour tells which line
        // it belongs to.
        display->setColor(style.pen.color());
        displayGrid->addWidget(display, row, column);
        m_displays.append(display);
        m_widgets.append(display);
        // Fills row by row: with 3 columns the fifth tile lands in row 1, column 1.
        if (++column >= m_columnCount) {
            column = 0;
            ++row;
        }
    }
}

// Refreshes the existing plots and tiles, at most once per redrawInterval. Called for new data, by
// the pending timer and after the page is shown.
void TabMonitor::onDataChanged()
{
    ReentryGuard guard(m_busy);
    if (!guard.owned())
        return;
    // A hidden page does no work; it only notes that showEvent() has a refresh to ask for.
    if (!isVisible()) {
        m_redrawWhenShown = true;
        return;
    }
    m_redrawWhenShown = false;
    const qint64 sinceRefresh = m_redrawTimer.elapsed();
    if (sinceRefresh <= redrawInterval) {
        // The last values of a burst still appear when no poll follows them.
        if (!m_pendingRedraw.isActive())
            m_pendingRedraw.start(int(redrawInterval - sinceRefresh) + 1);
        return;
    }
    // Restarted before the work, so the interval runs from the start of one refresh to the start
    // of the next.
    m_redrawTimer.restart();
    {
        // Ranges and last values only; the replots below take the mutex per graph to copy what
        // they draw.
        GraphDataLock lock(m_model);
        // All axes are rescaled and all values read under one lock, so that plots and tiles show
        // the same moment of the data.
        for (HCustomPlot *plot : qAsConst(m_plots)) {
            HCustomPlot::rescaleAxis(plot->xAxis, false);
            HCustomPlot::rescaleAxis(plot->yAxis, true);
        }
        for (HMonitorValueDisplay *display : qAsConst(m_displays)) {
            const ModelGraphicItem *item = m_model->findItem(display->key());
            // The item may have left the model since the tile was made; the tile then keeps what
            // it last showed.
            if (!item)
                continue;
            display->setUnit(item->unitsText());
            display->setDecimals(item->formatParameter() ? item->formatParameter()->value() : 0);
            display->setValue(item->lastValue());
            display->setAbsence(item->absenceText());
        }
    }
    for (HCustomPlot *plot : qAsConst(m_plots))
        plot->replot(QCustomPlot::rpRefreshHint);
}

void TabMonitor::setSettingsMode(bool on)
{
    {
        // Showing and hiding the panels can bring on resizes and so a rebuild; the guard turns
        // those away until the mode is fully set. Its scope ends before the rebuild() below, which
        // would otherwise return at once.
        ReentryGuard guard(m_busy);
        m_saveButton->setVisible(!on);
        m_clearButton->setVisible(!on);
        m_settingsButton->setIcon(AppIcons::instance()->checkIcon(on));
        m_settingsPanel->setVisible(on);
        m_displayScroll->setVisible(!on);
        m_displayPanel->setVisible(!on);
        m_isSettingsMode = on;
    }
    if (!on && isVisible())
        rebuild();
}

void TabMonitor::onButtonPressed()
{
    // Works only as a slot, since it identifies the button by sender(); a direct call does
    // nothing. The mode is toggled from m_isSettingsMode, not from the button's checked state.
    auto *button = qobject_cast<HButton *>(sender());
    if (button && button->key() == keySettings)
        setSettingsMode(!m_isSettingsMode);
}

void TabMonitor::onModelUpdate()
{
    // Expanded again because the items may be new ones, which a tree view shows collapsed.
    m_tree->expandAll();
    rebuild();
}

void TabMonitor::onHeaderResize(int logicalIndex, int, int newSize)
{
    m_model->setColumnWidth(logicalIndex, newSize);
}

// Serves the delegates of both the tree and the table. Plots and tiles are not rebuilt here;
// leaving settings mode does that.
void TabMonitor::onParameterChange()
{
    m_model->setChanged();
    m_model->settings()->commit();
}

void TabMonitor::onClearData()
{
    // Held while the question is open: the dialog runs its own event loop, in which data signals
    // and timers still arrive, and a refresh or rebuild is turned away until it closes.
    ReentryGuard guard(m_busy);
    if (!guard.owned())
        return;
    HMessageBox box;
    box.setText(tr("Очистить данные графика?"));
    QAbstractButton *clear = box.addButton(tr("Очистить"), QMessageBox::AcceptRole);
    box.addButton(tr("Отмена"), QMessageBox::RejectRole);
    box.exec();
    // Closing the box in any other way than by the clear button keeps the samples.
    if (box.clickedButton() != clear)
        return;
    m_model->clearSamples();
    // rebuild() takes the same guard and would do nothing while it is held here.
    guard.release();
    m_tree->expandAll();
    rebuild();
}

QStringList TabMonitor::exportFilters()
{
    return {tr("Файл CSV (*.csv)"), tr("Файл TXT (*.txt)"), tr("Файл PNG (*.png)"), tr("Файл BMP (*.bmp)")};
}

void TabMonitor::onSaveData()
{
    QString filter;
    QString path = GraphExportFile::ask(this, exportFilters(), &filter);
    // An empty path means no file was chosen.
    if (!path.isEmpty())
        exportTo(path, filter);
}

bool TabMonitor::exportTo(QString &path, const QString &filter)
{
    // The extension decides the writer: the two image types are drawn here, any other one goes to
    // the model's text export. When it comes back empty nothing is written and the report gets
    // false.
    const QString extension = GraphExportFile::completePath(
        path, filter,
        {QStringLiteral(".txt"), QStringLiteral(".csv"), QStringLiteral(".bmp"), QStringLiteral(".png")});
    // The images lock per graph as they draw; the text holds the lock while it writes.
    bool saved = false;
    if (extension == QLatin1String(".bmp"))
        saved = saveImage(path, "BMP");
    else if (extension == QLatin1String(".png"))
        saved = saveImage(path, "PNG");
    else if (!extension.isEmpty())
        saved = m_model->exportData(path);
    return GraphExportFile::report(saved, path);
}

// Stacks the plots from top to bottom in one picture, without the tiles. The guard keeps a rebuild
// from replacing the plots while they are drawn.
bool TabMonitor::saveImage(const QString &path, const char *format)
{
    ReentryGuard guard(m_busy);
    if (!guard.owned())
        return false;
    QSize size(0, 0);
    for (const HCustomPlot *plot : qAsConst(m_plots)) {
        // As wide as the widest plot and as high as all together: plots of 800x200 and 600x300
        // give 800x500, the second drawn from y = 200.
        size.setWidth(qMax(size.width(), plot->width()));
        size.setHeight(size.height() + plot->height());
    }
    // With no plots the size stays 0x0 and there is nothing to save.
    if (size.isEmpty())
        return false;
    QPixmap picture(size);
    // A new pixmap's contents are undefined, and plots narrower than the widest leave a strip at
    // their right that nothing else paints.
    picture.fill(Qt::white);
    QPainter painter(&picture);
    int y = 0;
    for (HCustomPlot *plot : qAsConst(m_plots)) {
        painter.drawPixmap(0, y, plot->toPixmap(plot->width(), plot->height(), 1.0));
        y += plot->height();
    }
    // The painter must be finished with the pixmap before its contents are converted.
    painter.end();
    // The resolution can be set on a QImage but not on a QPixmap.
    QImage image = picture.toImage();
    image.setDotsPerMeterX(imageDotsPerMetre);
    image.setDotsPerMeterY(imageDotsPerMetre);
    return image.save(path, format, -1);
}
