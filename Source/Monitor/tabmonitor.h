#pragma once

#include "tab.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>

class AppModelParameters;
class HButton;
class HCustomPlot;
class HMonitorValueDisplay;
class HSplitter;
class HTableView;
class HTreeView;
class ModelGraphic;
class QScrollArea;

// The monitor page: a value tile for every checked graph variable and, below the tiles, one plot
// for each graph number (1 to 5) that a checked variable has chosen. The settings mode shows the
// variable tree, whose drawing columns are edited there, and the graph settings instead. Refreshes
// at most once a second; exports the samples as text or all plots as one image.
//
// GUI thread only. The plots draw the variables' sample stores; every read of them, and of the
// last values, holds the graph model's mutex, taken once and for a short step: drawing works on
// the graphs' own copies of what they show.
class TabMonitor : public Tab
{
    Q_OBJECT

public:
    static constexpr qint64 redrawInterval = 1000;
    enum ButtonKey : uchar
    {
        keySettings = 1
    };

    // The model defaults to the application's.
    explicit TabMonitor(QWidget *parent, ModelGraphic *model = nullptr);
    ~TabMonitor() override;

    void updateLayout() override;

    // Writes the samples (TXT, CSV) or the image of all plots (PNG, BMP): by the path's extension
    // when it is one of these, else by the ending of the chosen filter, whose extension the path
    // then gets. Logs the result and opens the file on success. `path` becomes the final path.
    bool exportTo(QString &path, const QString &filter);
    static QStringList exportFilters();
    // All plots one below the other on white; each graph takes the graph model's mutex while it
    // copies what it draws, unless the caller holds it.
    bool saveImage(const QString &path, const char *format);

    void setSettingsMode(bool on);
    bool isSettingsMode() const { return m_isSettingsMode; }
    int columnCount() const { return m_columnCount; }
    // Width of one column of tiles, from the page's font.
    int tileColumnWidth() const;

    const QList<HCustomPlot *> &plots() const { return m_plots; }
    const QList<HMonitorValueDisplay *> &displays() const { return m_displays; }
    HButton *saveButton() const { return m_saveButton; }
    HButton *clearButton() const { return m_clearButton; }
    HButton *settingsButton() const { return m_settingsButton; }
    HSplitter *settingsPanel() const { return m_settingsPanel; }
    HSplitter *displayPanel() const { return m_displayPanel; }
    HTreeView *variableTree() const { return m_tree; }
    HTableView *settingsTable() const { return m_table; }

public slots:
    void onButtonPressed();
    void onDataChanged();
    void onModelUpdate();
    void onHeaderResize(int logicalIndex, int oldSize, int newSize);
    void onParameterChange();
    void onClearData();
    void onSaveData();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createSettingsPanel();
    void createDisplayPanel();
    void clearWidgets();
    void rebuild();

    bool m_isSettingsMode = false;
    bool m_isBuilt = false;
    int m_columnCount = 999;
    // Re-entry guard of the page's widget lists: the clear question's nested event loop delivers
    // notifications while it is open.
    bool m_busy = false;
    // Samples arrived while the page was hidden (another page shown): it draws when shown.
    bool m_redrawWhenShown = false;
    HButton *m_saveButton = nullptr;
    HButton *m_clearButton = nullptr;
    HButton *m_settingsButton = nullptr;
    HSplitter *m_settingsPanel = nullptr;
    HSplitter *m_displayPanel = nullptr;
    QScrollArea *m_displayScroll = nullptr;
    QWidget *m_displayArea = nullptr;
    QWidget *m_plotArea = nullptr;
    ModelGraphic *m_model = nullptr;
    AppModelParameters *m_settingsModel = nullptr;
    HTreeView *m_tree = nullptr;
    HTableView *m_table = nullptr;
    QList<QWidget *> m_widgets;
    QList<HCustomPlot *> m_plots;
    QList<HMonitorValueDisplay *> m_displays;
    QElapsedTimer m_redrawTimer;
    // The redraw of samples that arrived within a second of the last one.
    QTimer m_pendingRedraw;
};
