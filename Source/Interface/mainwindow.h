#pragma once

#include <QMainWindow>
#include <QModelIndex>
#include <functional>

class HartDevice;
class HMenuBar;
class HSplitter;
class HStatusBar;
class HTreeView;
class ModelDevices;
class Screen;

// The program's window: menu bar, status bar, the device tree on the left and, on the right, the
// page host in a splitter that can also hold the docked log window. It wires the shared models
// to the widgets, saves and loads device configuration files and runs the close sequence.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // The first main window constructed; it is never reset.
    static MainWindow *instance();

    // The size of a first start, before any stored geometry: the names of the device parameters read
    // whole beside the trees. Never above the screen's free area, never below the minimum size.
    static QSize startSize(const QRect &available);
    static constexpr int minimumWidth = 800;
    static constexpr int minimumHeight = 600;

    // After the command line was parsed: the title suffix, or the group serial-number entry goes.
    void applyExtendedMode();
    void applyStoredSizes();
    void requestDeviceModelUpdate();
    void reselectCurrentItem();
    void reopenCurrentItem();
    // After a colour-scheme change.
    void refreshAppearance();

    // The device of the open device page; logs an error and gives null when none is open.
    HartDevice *currentDevice();
    void writeSelectedSettings();
    void saveDeviceConfiguration();
    void loadDeviceConfiguration();

    // What a file dialog gave: the first selected file (empty when cancelled) and the selected
    // name filter.
    struct FileChoice
    {
        QString file;
        QString filter;
    };
    // Runs a modal file dialog; the window's own by default. Tests put theirs in place.
    using FileDialogRunner = std::function<FileChoice(
        QWidget *parent, const QString &caption, const QString &folder, const QString &filter, bool save)>;
    void setFileDialogRunner(FileDialogRunner runner) { m_fileDialogRunner = std::move(runner); }
    static FileChoice runFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                                    const QString &filter, bool save);

    // What the user chose when files could not be saved on closing.
    enum class SaveFailureChoice
    {
        Retry,
        CloseWithoutSaving,
        StayOpen
    };
    // Tells the user, before the window goes, which files could not be saved on closing, and asks
    // whether to try again, close without saving or stay in the program; a warning box by default.
    using SaveFailureNotice = std::function<SaveFailureChoice(QWidget *parent, const QString &text)>;
    void setSaveFailureNotice(SaveFailureNotice notice) { m_saveFailureNotice = std::move(notice); }
    static SaveFailureChoice showSaveFailure(QWidget *parent, const QString &text);

    // The chosen file with the suffix appended when the suffix's filter was selected and the name
    // lacks it (letter case ignored).
    static QString configFileWithSuffix(const QString &fileName, const QString &selectedFilter,
                                        const QString &suffix);

    HMenuBar *menu() const { return m_menuBar; }
    HStatusBar *statusBarWidget() const { return m_statusBar; }
    Screen *screen() const { return m_screen; }
    HTreeView *deviceTree() const { return m_tree; }
    ModelDevices *deviceModel() const { return m_devices; }
    HSplitter *mainSplitter() const { return m_mainSplitter; }
    HSplitter *pageSplitter() const { return m_pageSplitter; }

signals:
    void signalAboutToClose();

public slots:
    void onUpdateActionStates();
    void onLockStateRequest(bool state);
    void onCurrentItemChanged(const QModelIndex &indexSelect, const QModelIndex &indexDeselect);
    void onSplitterMoved(int pos, int index);
    void onConfurationLoad();
    void onDeviceModelUpdateRequest();
    void onDeviceModelUpdateRequestExpand();
    void onDeviceModelUpdateData();
    void onDeviceSearchFinish();
    void onClearDeviceSelection();
    void onOpenLogMenu();
    void onOpenGraphicMenu();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void installHooks();
    void buildInterface();
    void connectModels();
    // Places a log or graph window as idLogDisplay says: docked right, docked below or alone.
    void placeSideWindow(QWidget *window);
    // Runs the save or load dialog of a device configuration file; empty when cancelled.
    QString chooseDeviceConfigFile(bool save);
    // Interrupts every port, so that their workers are already ending when they are waited for.
    void interruptPorts();

    HMenuBar *m_menuBar = nullptr;
    HStatusBar *m_statusBar = nullptr;
    HSplitter *m_mainSplitter = nullptr;
    HSplitter *m_pageSplitter = nullptr;
    HTreeView *m_tree = nullptr;
    ModelDevices *m_devices = nullptr;
    Screen *m_screen = nullptr;
    FileDialogRunner m_fileDialogRunner = &MainWindow::runFileDialog;
    SaveFailureNotice m_saveFailureNotice = &MainWindow::showSaveFailure;
};
