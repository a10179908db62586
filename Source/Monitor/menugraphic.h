#pragma once

#include "graphmeanline.h"

#include <QElapsedTimer>
#include <QList>
#include <QModelIndex>
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class HCustomPlot;
class HSplitter;
class HTreeView;
class ModelGraphic;
class QAction;
class QCPAbstractPlottable;
class QFrame;
class QMenu;

// The graph window: the graph model's variable tree beside a plot of the checked variables. Redraws
// at most once a second on new samples, rescales unless the user dragged or zoomed within the last
// five seconds, shows mean lines and single values, clears the samples and exports the plot as an
// image or the samples as text. Deletes itself when closed; the graph model's menu-open state is
// true while it exists.
//
// GUI thread only. The graphs draw the variables' sample stores, which port threads append to
// under the graph model's mutex; every read of them here holds that mutex, taken once and for a
// short step: drawing works on the graphs' own copies of what they show.
class MenuGraphic : public QWidget
{
    Q_OBJECT

public:
    static constexpr qint64 redrawInterval = 1000;
    static constexpr qint64 autoscalePause = 5000;

    // The model defaults to the application's.
    explicit MenuGraphic(QWidget *parent = nullptr, ModelGraphic *model = nullptr);
    ~MenuGraphic() override;

    // A separate window: the log window's stored geometry, or 70 % by 50 % of the main window,
    // centred over it.
    void restoreWindowGeometry();

    // Writes the plot (PNG, BMP, PDF) or the samples (TXT, CSV): by the path's extension when it
    // is one of these, else by the ending of the chosen filter, whose extension the path then
    // gets. Logs the result and opens the file on success. `path` becomes the final path.
    bool exportTo(QString &path, const QString &filter);
    static QStringList exportFilters();

    HCustomPlot *plot() const { return m_plot; }
    HTreeView *tree() const { return m_tree; }
    QMenu *parametersMenu() const { return m_parametersMenu; }
    const QList<GraphMeanLine> &meanLines() const { return m_meanLines; }
    bool isUpdate() const { return m_isUpdate; }
    bool isAutoscale() const { return m_isAutoscale; }
    bool isDisplayTree() const { return m_isDisplayTree; }
    bool isDisplayMidValue() const { return m_isDisplayMidValue; }

public slots:
    void onDataChanged();
    void onModelUpdate();
    void onCurrentItemChanged(const QModelIndex &current, const QModelIndex &previous);
    void onSelectionChanged();
    void onMousePress();
    void onMouseWheel();
    void onContextMenuRequest(const QPoint &pos);
    void onGraphClicked(QCPAbstractPlottable *plottable, int dataIndex);
    void onClearData();
    void onSaveData();
    void onUpdateFlagCheck();
    void onAutoscaleFlagCheck();
    void onDisplayTreeFlagCheck();
    void onDisplayMidValueFlagCheck();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // A window nobody sees (hidden, minimised) draws when it shows again.
    bool isSeen() const { return isVisible() && !isMinimized(); }
    QFrame *createToolBar();
    QMenu *createContextMenu();
    void addFlagEntries(QMenu *menu);
    // Take the graph model's mutex per graph, for its ranges and mean only.
    void rebuildGraphs();
    void updateMeanLines();

    // The main window's destructor deletes the model before its child windows.
    QPointer<ModelGraphic> m_model;
    HCustomPlot *m_plot = nullptr;
    HSplitter *m_splitter = nullptr;
    HTreeView *m_tree = nullptr;
    QMenu *m_parametersMenu = nullptr;
    // Re-entry guard of the redraw: the modal dialogs' nested event loops deliver notifications.
    bool m_redrawing = false;
    // Samples arrived while the window was not seen.
    bool m_redrawWhenSeen = false;
    QElapsedTimer m_redrawTimer;
    // The redraw of samples that arrived within a second of the last one.
    QTimer m_pendingRedraw;
    QElapsedTimer m_interactionTimer;
    QList<GraphMeanLine> m_meanLines;
    bool m_isUpdate = true;
    bool m_isAutoscale = true;
    bool m_isDisplayTree = true;
    bool m_isDisplayMidValue = false;
};
