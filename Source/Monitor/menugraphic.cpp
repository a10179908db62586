/*
 * Builds the graph window and keeps its plot in step with the graph model. Two paths lead from the
 * model to the screen. New samples go through onDataChanged(), which limits the rate and refreshes
 * ranges, mean lines and the picture; a changed set of variables or a clicked check box goes
 * through onModelUpdate(), which discards the graphs and builds them anew. Selection runs both
 * ways between tree and plot, matched by the variables' order in one direction and by item key in
 * the other. The menu flags and two elapsed timers, shared by the handlers, decide whether a
 * notification redraws and whether it rescales.
 */
#include "menugraphic.h"

#include "appicons.h"
#include "appstyle.h"
#include "commontexts.h"
#include "graphdatalock.h"
#include "graphexportfile.h"
#include "graphlinestyle.h"
#include "hbutton.h"
#include "hcustomplot.h"
#include "hmessagebox.h"
#include "hsplitter.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modellog.h"
#include "reentryguard.h"
#include "samplegraph.h"
#include "settings.h"
#include "systemhandler.h"
#include "titlestrip.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

namespace {

constexpr int legendIconSize = 15;
constexpr int tooltipDecimals = 9;

// QCPGraph draws its legend icon for the legend only; the tree shows the same picture.
struct LegendIconAccess : QCPGraph
{
    using QCPGraph::drawLegendIcon;
};

// Null while there is no SystemHandler instance; the constructor asserts that it got a model one
// way or the other.
ModelGraphic *applicationModel()
{
    const SystemHandler *system = SystemHandler::instance();
    return system ? system->modelGraphic : nullptr;
}

} // namespace

MenuGraphic::MenuGraphic(QWidget *parent, ModelGraphic *model)
    : QWidget(parent), m_model(model ? model : applicationModel())
{
    Q_ASSERT(m_model);
    setWindowTitle(tr("График"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    setMinimumSize(200, 200);

    QFrame *toolBar = createToolBar();

    m_tree = new HTreeView(this);
    m_tree->setModel(m_model);
    // Leaves only the columns before ColumnGraph, so the tree shows the name column, whose text
    // also carries a variable's last value and units.
    for (int column = ModelGraphic::ColumnGraph; column < ModelGraphic::ColumnCount; ++column)
        m_tree->setColumnHidden(column, true);
    m_tree->expandAll();

    m_plot = new HCustomPlot(this, m_model);

    m_splitter = new HSplitter(Qt::Horizontal, this);
    m_splitter->addWidget(m_tree);
    m_splitter->addWidget(m_plot);
    m_splitter->setCollapsible(0, false);
    m_splitter->setCollapsible(1, false);
    m_splitter->setStretchFactor(1, 5);

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    grid->addWidget(toolBar, 0, 0);
    grid->addWidget(m_splitter, 1, 0);

    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom | QCP::iSelectPlottables);
    m_plot->setupAxes();
    // The legend is never shown (the tree shows each graph's picture), yet QCustomPlot lays out an
    // item per graph in every replot and lays the whole legend out again after each item a
    // rebuild removes: with 64 graphs a check box click stalled the window for over 100 ms.
    m_plot->setAutoAddPlottableToLegend(false);
    // Scheme 0 leaves the plot's own colours alone; the other schemes hand it the window's
    // palette.
    if (Settings::instance()->value(idColorScheme).toUInt() != 0)
        m_plot->applyPalette(palette());
    m_plot->rescaleAxes(false);

    connect(m_model, &ModelGraphic::signalDataChanged, this, &MenuGraphic::onDataChanged);
    connect(m_model, &ModelGraphic::signalModelUpdate, this, &MenuGraphic::onModelUpdate);
    connect(m_model, &ModelGraphic::signalCloseMenuRquest, this, &QWidget::close);
    // setModel() gives a view a new selection model, so this connection has to come after it.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &MenuGraphic::onCurrentItemChanged);
    connect(m_plot, &QCustomPlot::selectionChangedByUser, this, &MenuGraphic::onSelectionChanged);
    connect(m_plot, &QCustomPlot::mousePress, this, &MenuGraphic::onMousePress);
    connect(m_plot, &QCustomPlot::mouseWheel, this, &MenuGraphic::onMouseWheel);
    connect(m_plot, &QCustomPlot::plottableClick, this, &MenuGraphic::onGraphClicked);
    // The second pair of axes has no range of its own: it copies each change of the first pair, so
    // opposite sides of the plot show the same scale.
    connect(m_plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), m_plot->xAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));
    connect(m_plot->yAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), m_plot->yAxis2,
            qOverload<const QCPRange &>(&QCPAxis::setRange));
    // The window's own menu on a right click: save, clear and the display switches.
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plot, &QWidget::customContextMenuRequested, this, &MenuGraphic::onContextMenuRequest);

    m_pendingRedraw.setSingleShot(true);
    connect(&m_pendingRedraw, &QTimer::timeout, this, &MenuGraphic::onDataChanged);

    m_model->setMenuOpenState(true);
    // Started here so that elapsed() is valid at the first notification; samples arriving within
    // the first second are put off like those after any redraw.
    m_redrawTimer.start();
    // The model may have been filled long before the window opened and sends no signal for that,
    // so the first build is called directly.
    onModelUpdate();
}

MenuGraphic::~MenuGraphic()
{
    // While the state is true, ModelGraphic::setMenuOpen(true) returns early; clearing it lets a
    // later call request the window again.
    if (m_model)
        m_model->setMenuOpenState(false);
}

QFrame *MenuGraphic::createToolBar()
{
    auto *frame = new TitleStrip(AppIcons::iconGraph, tr("График"), this);
    QHBoxLayout *strip = frame->strip();
    const AppIcons *icons = AppIcons::instance();

    auto *parameters = new HButton(tr("Параметры"), frame);
    m_parametersMenu = new QMenu(parameters);
    addFlagEntries(m_parametersMenu);
    parameters->setMenu(m_parametersMenu);
    strip->addWidget(parameters);

    struct ToolButton
    {
        const char *toolTip;
        AppIcons::IconId icon;
        void (MenuGraphic::*slot)();
    };
    const ToolButton buttons[] = {
        {QT_TR_NOOP("Сохранить как..."), AppIcons::iconSave, &MenuGraphic::onSaveData},
        {QT_TR_NOOP("Очистить"), AppIcons::iconClear, &MenuGraphic::onClearData},
        {QT_TR_NOOP("Закрыть"), AppIcons::iconClose, nullptr}};
    for (const ToolButton &entry : buttons) {
        auto *button = new HButton(frame);
        button->setToolTip(tr(entry.toolTip));
        button->setIcon(icons->icon(entry.icon));
        button->updateMinimumSize(0);
        strip->addWidget(button);
        // A null slot stands for closing the window: QWidget::close() returns bool and does not
        // fit the table's pointer type.
        if (entry.slot)
            connect(button, &QPushButton::clicked, this, entry.slot);
        else
            connect(button, &QPushButton::clicked, this, &QWidget::close);
    }
    return frame;
}

void MenuGraphic::addFlagEntries(QMenu *menu)
{
    struct Flag
    {
        const char *text;
        bool checked;
        void (MenuGraphic::*slot)();
    };
    const Flag flags[] = {
        {QT_TR_NOOP("Обновление графика"), m_isUpdate, &MenuGraphic::onUpdateFlagCheck},
        {QT_TR_NOOP("Автомасштабирование графика"), m_isAutoscale, &MenuGraphic::onAutoscaleFlagCheck},
        {QT_TR_NOOP("Отображать список переменных"), m_isDisplayTree, &MenuGraphic::onDisplayTreeFlagCheck},
        {QT_TR_NOOP("Отображать среднее значение"), m_isDisplayMidValue,
         &MenuGraphic::onDisplayMidValueFlagCheck}};
    for (const Flag &flag : flags) {
        QAction *action = menu->addAction(tr(flag.text));
        action->setShortcut(QKeySequence());
        action->setCheckable(true);
        action->setChecked(flag.checked);
        // triggered() comes from the user's activation and not from setChecked(), so setting the
        // initial tick cannot flip a flag.
        connect(action, &QAction::triggered, this, flag.slot);
    }
}

// Builds a new menu for each request, with ticks taken from the current flags. The menu deletes
// itself when it closes, so a caller must not keep the pointer.
QMenu *MenuGraphic::createContextMenu()
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(tr("Сохранить график...")), &QAction::triggered, this, &MenuGraphic::onSaveData);
    connect(menu->addAction(tr("Очистить график")), &QAction::triggered, this, &MenuGraphic::onClearData);
    addFlagEntries(menu);
    return menu;
}

void MenuGraphic::onContextMenuRequest(const QPoint &pos)
{
    // popup() returns at once, while the menu is still open; that is why the menu lives on the
    // heap. The position arrives in plot coordinates and is mapped to the screen.
    createContextMenu()->popup(m_plot->mapToGlobal(pos));
}

void MenuGraphic::restoreWindowGeometry()
{
    const QByteArray geometry = Settings::instance()->value(idGeometryLog).toByteArray();
    if (!geometry.isEmpty()) {
        restoreGeometry(geometry);
        return;
    }
    const QWidget *main = MainWindow::instance();
    if (!main)
        return;
    // A main window of 1000 by 800 at (100, 50) gives 700 by 400, placed at 100 + 300 / 2 = 250
    // and 50 + 400 / 2 = 250.
    const int w = int(main->width() * 0.7);
    const int h = int(main->height() * 0.5);
    resize(w, h);
    // Centred over the main window, as the log window opens.
    move(main->x() + (main->width() - w) / 2, main->y() + (main->height() - h) / 2);
}

// Runs for the model's notifications, for the pending timer and when the window is seen again.
// Each caller passes the same checks, so none of them can draw while updating is switched off or
// sooner than the interval allows.
void MenuGraphic::onDataChanged()
{
    if (!m_isUpdate)
        return;
    ReentryGuard guard(m_redrawing);
    if (!guard.owned())
        return;
    if (!isSeen()) {
        m_redrawWhenSeen = true;
        return;
    }
    m_redrawWhenSeen = false;
    const qint64 sinceRedraw = m_redrawTimer.elapsed();
    // With a redraw at 0 ms and samples at 300 ms, the timer is set to 1000 - 300 + 1 = 701 ms.
    // The extra millisecond matters because exactly 1000 ms still counts as too early. Further
    // samples leave the running timer alone; restarting it could postpone the redraw.
    if (sinceRedraw <= redrawInterval) {
        // Samples of the last second still appear when no poll follows them.
        if (!m_pendingRedraw.isActive())
            m_pendingRedraw.start(int(redrawInterval - sinceRedraw) + 1);
        return;
    }
    m_redrawTimer.restart();
    // The interaction timer is invalid until the first press or wheel turn, so a new window
    // rescales from the start. After a press, a redraw at 4 s keeps the user's ranges and one at 6
    // s rescales.
    const bool autoscale =
        m_isAutoscale && (!m_interactionTimer.isValid() || m_interactionTimer.elapsed() > autoscalePause);
    // The ranges and means come from the stores' summaries, each graph's under the mutex of its
    // own; the replot takes it per graph only to copy what it draws. So the port threads wait
    // for one graph's short step at most, not for all 64.
    if (autoscale) {
        HCustomPlot::rescaleAxis(m_plot->xAxis, false);
        HCustomPlot::rescaleAxis(m_plot->yAxis, true);
    }
    updateMeanLines();
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void MenuGraphic::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Queued, so the redraw runs after the show event has been handled rather than inside it.
    if (m_redrawWhenSeen)
        QMetaObject::invokeMethod(this, &MenuGraphic::onDataChanged, Qt::QueuedConnection);
}

void MenuGraphic::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Minimising the window gets here as well; onDataChanged() then finds it unseen and sets the
    // flag again.
    if (event->type() == QEvent::WindowStateChange && m_redrawWhenSeen)
        QMetaObject::invokeMethod(this, &MenuGraphic::onDataChanged, Qt::QueuedConnection);
}

// Sets position and visibility of the mean lines without drawing, so callers replot afterwards.
// Items are looked up by key because a model rebuild deletes the old nodes; a key that is gone
// just hides its line.
void MenuGraphic::updateMeanLines()
{
    for (const GraphMeanLine &record : qAsConst(m_meanLines)) {
        const ModelGraphicItem *item = m_model->findItem(record.itemKey);
        if (item && m_isDisplayMidValue && record.graph->visible()) {
            double mean = 0.0;
            {
                GraphDataLock lock(m_model);
                mean = item->meanValue();
            }
            // Both points have the same height, which makes the line level: a mean of 4.2 gives
            // (0, 4.2) and (1, 4.2).
            record.line->point1->setCoords(0, mean);
            record.line->point2->setCoords(1, mean);
            record.line->setVisible(true);
        } else {
            record.line->setVisible(false);
        }
    }
}

// Follows a model reset, a clicked check box or cleared samples. It obeys neither the update flag
// nor the one-second limit, so the user's own action shows at once. A reset collapses the tree,
// hence the expanding.
void MenuGraphic::onModelUpdate()
{
    m_tree->expandAll();
    // The graphs, their pictures and the variables' list are the GUI thread's: only the means
    // and the ranges read samples, and they take the mutex for that alone. Held across the whole
    // build, it kept the port threads' feeds waiting for tens of milliseconds.
    rebuildGraphs();
    m_plot->replot(QCustomPlot::rpRefreshHint);
    // The row pictures changed under the tree.
    m_tree->viewport()->update();
}

// The mean line records hold bare pointers to graphs and items the plot owns, so all three are
// emptied together. Every variable gets a graph, checked or not, in the order of the model's
// items; onCurrentItemChanged() counts on that order, and skipping a variable here would shift its
// matches.
void MenuGraphic::rebuildGraphs()
{
    m_plot->clearGraphs();
    m_plot->clearItems();
    m_meanLines.clear();
    for (ModelGraphicItem *item : m_model->items()) {
        if (item->type() != ModelGraphicItem::TypeVariable)
            continue;
        GraphLineStyle style;
        ModelGraphic::itemLineStyle(item, style);
        QCPGraph *graph = m_plot->addItemGraph(item, style);

        QPixmap picture(legendIconSize, legendIconSize);
        picture.fill(Qt::transparent);
        // drawLegendIcon() is protected in QCPGraph. Its address taken through LegendIconAccess is
        // still a pointer to a QCPGraph member, so it can be called on the plain graph, and no
        // LegendIconAccess object is created.
        QCPPainter painter(&picture);
        (graph->*(&LegendIconAccess::drawLegendIcon))(&painter, QRectF(picture.rect()));
        // Painting has to end before the pixmap is copied into the icon.
        painter.end();
        item->setIcon(QIcon(picture));

        auto *line = new MeanLineItem(m_plot);
        line->setPen(style.meanPen);
        line->setSelectable(false);
        line->point1->setCoords(0, 0);
        line->point2->setCoords(0, 0);
        // Placeholder position, hidden until updateMeanLines() below supplies the mean and decides
        // on visibility.
        line->setVisible(false);
        m_meanLines.append({graph, line, item->key()});
    }
    updateMeanLines();
    // Each graph's ranges take the mutex themselves.
    m_plot->rescaleAxes(true);
}

// Selects the graph of the current variable and deselects the others. A device row matches no
// variable, so it clears the selection of all graphs.
void MenuGraphic::onCurrentItemChanged(const QModelIndex &current, const QModelIndex &)
{
    if (!current.isValid())
        return;
    // The graphs' points are their own copies: no lock for the selection.
    int graphIndex = 0;
    // Graphs are counted by variables only. With two devices of two variables each, the last
    // variable is item 5 of the list, as the device rows take 0 and 3, but graph 3 of the plot.
    for (const ModelGraphicItem *item : m_model->items()) {
        if (item->type() != ModelGraphicItem::TypeVariable)
            continue;
        // The model's list may already be longer than the set of graphs built from it last.
        if (graphIndex < m_plot->graphCount()) {
            QCPGraph *graph = m_plot->graph(graphIndex);
            if (item == current.internalPointer())
                graph->setSelection(QCPDataSelection(QCPDataRange(0, graph->dataCount())));
            else
                graph->setSelection(QCPDataSelection());
        }
        ++graphIndex;
    }
    m_plot->replot(QCustomPlot::rpRefreshHint);
}

void MenuGraphic::onSelectionChanged()
{
    int key = -1;
    // A click on a graph selects the whole graph.
    for (int i = 0; i < m_plot->graphCount(); ++i) {
        QCPGraph *graph = m_plot->graph(i);
        if (!graph->selection().isEmpty())
            graph->setSelection(QCPDataSelection(QCPDataRange(0, graph->dataCount())));
    }
    // The records tie a graph to its item key; the first selected graph in their order decides the
    // row.
    for (const GraphMeanLine &record : qAsConst(m_meanLines)) {
        if (!record.graph->selection().isEmpty()) {
            key = record.itemKey;
            break;
        }
    }
    // Nothing is selected in the plot: the tree keeps its selection.
    if (key == -1)
        return;
    QItemSelectionModel *selection = m_tree->selectionModel();
    const QList<QModelIndex> indexes = collectModelIndexes(m_model);
    for (const QModelIndex &index : indexes) {
        if (index.data(HTreeModel::KeyRole).toInt() != key)
            continue;
        // Selecting does not move the current item, so onCurrentItemChanged() is not called back
        // from here.
        if (!selection->selectedIndexes().contains(index))
            selection->select(index, QItemSelectionModel::Select);
        break;
    }
}

// QCustomPlot emits this signal before it handles the press itself, so the directions set here
// apply to the drag that begins. A press without a drag also restarts the autoscale pause.
void MenuGraphic::onMousePress()
{
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    m_interactionTimer.start();
}

void MenuGraphic::onMouseWheel()
{
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal | Qt::Vertical);
    m_interactionTimer.start();
}

// Shows name and value of the clicked point in a tooltip placed at the point rather than at the
// mouse. Plottables without one-dimensional data are ignored.
void MenuGraphic::onGraphClicked(QCPAbstractPlottable *plottable, int dataIndex)
{
    QCPPlottableInterface1D *data = plottable ? plottable->interface1D() : nullptr;
    if (!data)
        return;
    // The point clicked is one of the graph's own drawn points.
    if (dataIndex < 0 || dataIndex >= data->dataCount())
        return;
    const QString text = QStringLiteral("%1: %2").arg(
        plottable->name(), formatFixedTrimmed(data->dataMainValue(dataIndex), tooltipDecimals));
    const QPoint position = data->dataPixelPosition(dataIndex).toPoint();
    QToolTip::showText(m_plot->mapToGlobal(position), text);
}

void MenuGraphic::onClearData()
{
    HMessageBox box;
    box.setText(tr("Очистить данные графика?"));
    QAbstractButton *clear = box.addButton(tr("Очистить"), QMessageBox::AcceptRole);
    box.addButton(tr("Отмена"), QMessageBox::RejectRole);
    box.exec();
    // Only the clear button goes on; cancelling or closing the box keeps the samples.
    if (box.clickedButton() != clear)
        return;
    // The model sends no signal for this and restarts its time base, so the graphs and their
    // ranges are renewed here explicitly.
    m_model->clearSamples();
    onModelUpdate();
}

QStringList MenuGraphic::exportFilters()
{
    return {tr("Файл CSV (*.csv)"), tr("Файл TXT (*.txt)"), tr("Файл PNG (*.png)"), tr("Файл BMP (*.bmp)"),
            tr("Файл PDF (*.pdf)")};
}

void MenuGraphic::onSaveData()
{
    QString filter;
    QString path = GraphExportFile::ask(this, exportFilters(), &filter);
    if (!path.isEmpty())
        exportTo(path, filter);
}

bool MenuGraphic::exportTo(QString &path, const QString &filter)
{
    const QString extension =
        GraphExportFile::completePath(path, filter,
                                      {QStringLiteral(".bmp"), QStringLiteral(".png"), QStringLiteral(".pdf"),
                                       QStringLiteral(".txt"), QStringLiteral(".csv")});
    // The images lock per graph as they draw; the text holds the lock while it writes.
    bool saved = false;
    // Zero width and height mean the plot's current size. TXT and CSV both go to exportData(),
    // which writes the same semicolon-separated text for either. With no extension determined,
    // nothing is written and the result is reported as not saved.
    if (extension == QLatin1String(".bmp"))
        saved = m_plot->saveBmp(path, 0, 0, 1.0, 96, QCP::ruDotsPerInch);
    else if (extension == QLatin1String(".png"))
        saved = m_plot->savePng(path, 0, 0, 1.0, -1, 96, QCP::ruDotsPerInch);
    else if (extension == QLatin1String(".pdf"))
        saved = m_plot->savePdf(path, 0, 0, QCP::epAllowCosmetic, QString(), QString());
    else if (!extension.isEmpty())
        saved = m_model->exportData(path);
    return GraphExportFile::report(saved, path);
}

void MenuGraphic::onUpdateFlagCheck()
{
    // Switching on draws nothing by itself; the plot catches up at the next notification.
    m_isUpdate = !m_isUpdate;
}

void MenuGraphic::onAutoscaleFlagCheck()
{
    // Takes effect at the next redraw; the ranges stay as they are until then.
    m_isAutoscale = !m_isAutoscale;
}

void MenuGraphic::onDisplayTreeFlagCheck()
{
    m_isDisplayTree = !m_isDisplayTree;
    m_tree->setVisible(m_isDisplayTree);
}

void MenuGraphic::onDisplayMidValueFlagCheck()
{
    m_isDisplayMidValue = !m_isDisplayMidValue;
    // Applied and drawn immediately, even while updating is switched off.
    updateMeanLines();
    m_plot->replot(QCustomPlot::rpRefreshHint);
}
