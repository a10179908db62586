#pragma once

#include "fairmutex.h"
#include "htreemodel.h"
#include "modelgraphicconfigentry.h"
#include "modelgraphicsettings.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QTimer>
#include <QVector>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

class ConfiguratorBackend;
struct DeviceParameterMeasCommon;
class HartDevice;
class ModelGraphicItem;
class ParameterDouble;
class ParameterEnum;
struct GraphLineStyle;

// Everything that can be plotted: one node per device on a running port and, under each device
// whose polling is on, one node per polled quantity with its samples and drawing parameters. The
// port threads feed it after every poll; the graph window and the monitor page show it; graphic.ini
// keeps the drawing parameters by device ordinal and the settings.
//
// Threads. The tree, the flat item list and the drawing parameters change only in the GUI thread.
// Port threads append samples through appendDeviceValues with the model's mutex held; every GUI
// reader of samples, last values and units takes the mutex too, through lock()/unlock(). data()
// takes it only when the calling thread does not already hold it, so a view may paint while the
// GUI thread holds the lock (a redraw, an export), and a reset never holds it while views read.
//
// Lock order: a view's own guard, then this model's mutex, then the port model's mutex, then a
// port's mutex, then the port's device list. Nothing that holds one of the later locks takes
// this model's mutex.
class ModelGraphic : public HTreeModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnName = 0,
        ColumnGraph,
        ColumnStyle,
        ColumnFormat,
        ColumnDescription,
        ColumnCount
    };
    static constexpr int ParameterRole = Qt::UserRole;
    static constexpr int EditableRole = Qt::UserRole + 8;
    static constexpr int TypeRole = Qt::UserRole + 11;
    static constexpr int defaultColumnWidth = 250;
    static constexpr int maxConfigRows = 9999;

    // The running ports as the rebuild walks them: `visit` is called once per port whose worker
    // runs, in the port model's order, with that port's index and a copy of its device list, while
    // the walker holds the locks that keep those devices alive.
    using PortVisitor = std::function<void(int portIndex, const QList<HartDevice *> &devices)>;
    using PortWalker = std::function<void(const PortVisitor &visit)>;

    // One polled quantity as a poll left it, copied out of the device.
    struct VariableReading
    {
        bool present = false;
        double value = 0.0;
        quint8 readState = 0;
        bool hidden = false;
        QString units;
        // Why the device's values are not current (its line is down, it is gone, another device
        // answers at its address); empty while it is the device on the line.
        QString absence;
    };
    // Kinds 0..4: loop current, PV, SV, TV, QV.
    using DeviceReadings = std::array<VariableReading, 5>;

    explicit ModelGraphic(QObject *parent = nullptr);
    ~ModelGraphic() override;

    void setPortWalker(PortWalker walker) { m_portWalker = std::move(walker); }

    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // GUI thread: the tree anew from the devices of the running ports; all samples are dropped.
    void rebuild();

    // Any thread (a port thread after every poll, whatever its result): one sample per quantity
    // of the device that has a node. The device's values are copied under its value lock first,
    // so the model's mutex and the value lock are never held together.
    void appendDeviceValues(HartDevice *device, int portIndex, int address);
    // The same for a caller that owns the values (the port thread of the device).
    void appendDeviceValues(const DeviceParameterMeasCommon &meas, int portIndex, int address);
    void appendReadings(const DeviceReadings &readings, int portIndex, int address);
    // The caller holds the device's value lock, or is the only thread that touches the values.
    static DeviceReadings readingsOf(const DeviceParameterMeasCommon &meas);

    // GUI thread: empties every variable's samples and restarts the time axis.
    void clearSamples();

    // The model's mutex, for GUI code that reads samples (redraw, export). Non-recursive: data()
    // knows whether its caller's thread holds it.
    void lock();
    void unlock();
    // True when the calling thread holds the mutex through lock(): code that may run inside a
    // locked section (a replot, a plot's mouse handler, an export) takes it only when this is false.
    bool isLockedByCaller() const { return m_lockOwner.load() == std::this_thread::get_id(); }
    // The longest a feed waited for the mutex since the last call, in nanoseconds; starts again
    // from zero. For the benchmarks: a port thread must never wait long on a redraw.
    qint64 takeLongestFeedWait() { return m_longestFeedWait.exchange(0); }
    // The longest the GUI thread, and a port thread's feed, held the mutex since the last call, in
    // nanoseconds; starts again from zero. A feed's wait far longer than the holds before it is the
    // hand-over: a thread whose turn it was did not run.
    qint64 takeLongestGuiHold() { return m_longestGuiHold.exchange(0); }
    qint64 takeLongestFeedHold() { return m_longestFeedHold.exchange(0); }
    // The flat list of every node in creation order. Only the GUI thread changes it (under the
    // mutex): the GUI thread reads it freely, other threads with the mutex held.
    const QList<ModelGraphicItem *> &items() const { return m_items; }

    ModelGraphicItem *findItem(int key) const;
    HParameter *columnParameter(const QModelIndex &index) const;
    // Mutex held: seconds on the time base of all samples.
    double elapsedSeconds() const { return m_timeBase.elapsed() / 1000.0; }
    int maxPoints() const { return m_settings.committedMaxPoint(); }
    // Mutex held: the samples a variable may keep now. An export in progress reads the oldest
    // ones, so until it ends the stores grow instead of being trimmed.
    int sampleLimit() const { return m_holdTrims ? std::numeric_limits<int>::max() : maxPoints(); }
    ModelGraphicSettings *settings() { return &m_settings; }

    int columnWidth(int column) const { return m_columnWidths.value(column, defaultColumnWidth); }
    void setColumnWidth(int column, int width) { m_columnWidths.insert(column, width); }

    void setMenuOpen(bool open);
    bool isMenuOpen() const { return m_menuOpen; }
    void setMenuOpenState(bool open);
    bool isChanged() const { return m_changed; }
    void setChanged() { m_changed = true; }

    // Mutex held: copy the drawing parameters between the variables and the stored rows.
    void saveTmpConfig();
    void restoreTmpConfig();
    const QVector<ModelGraphicConfigRow> &storedConfig() const { return m_config; }

    // graphic.ini: group "COMMON" with "confCount" and the settings, then one group "G<i>" per row.
    void serialize(ConfiguratorBackend *backend);

    // One text file, UTF-8, CR LF: a time column and one column per checked variable, as the
    // samples were when it began. Streams the rows, so memory does not grow with the file, and
    // holds the mutex only while it copies a chunk of them. False when the file cannot be opened or
    // written, or when no variable is checked.
    bool exportData(const QString &path);

    static void itemLineStyle(ModelGraphicItem *item, GraphLineStyle &style);

signals:
    void signalOpenMenuRquest();
    void signalCloseMenuRquest();
    void signalUpdateOpenState();
    void signalDataChanged();
    void signalModelUpdate();

private:
    ModelGraphicItem *rootItem() const;
    ModelGraphicItem *nodeAt(const QModelIndex &index) const;
    QString nodeText(const ModelGraphicItem *node) const;
    // Runs in the GUI thread after feeds: one notification covers every feed since the last one.
    void deliverFeeds();
    // The names of the variables of the devices fed since the last call, which show their last
    // values: the views repaint those rows only, a few times a second however often ports poll.
    void showFedNames();
    template <typename Visit> void walkConfigRows(Visit visit);
    static ModelGraphicConfigEntry configOf(const ModelGraphicItem *node);
    static void applyConfig(ModelGraphicItem *node, const ModelGraphicConfigEntry &entry);

    bool m_menuOpen = false;
    std::atomic<bool> m_rebuildNeeded{false};
    std::atomic<bool> m_notifyPending{false};
    bool m_changed = false;
    // Mutex held: a text export is reading the stores, which are then not trimmed.
    bool m_holdTrims = false;
    // Mutex held: keys of the device nodes fed since their names were last shown.
    QSet<int> m_fedDevices;
    QElapsedTimer m_namesShown;
    QTimer m_namesTimer;
    // GUI thread: the name text of each variable last announced to the views, and the variables
    // whose name a view was given with other text since then. A name that reads as announced and
    // was given to no view otherwise is the same on every view: it is not announced again.
    QHash<int, QString> m_announcedNames;
    mutable QSet<int> m_namesGivenOtherwise;
    FairMutex m_mutex;
    // The thread holding m_mutex through lock(), or none.
    std::atomic<std::thread::id> m_lockOwner{};
    std::atomic<qint64> m_longestFeedWait{0};
    std::atomic<qint64> m_longestGuiHold{0};
    std::atomic<qint64> m_longestFeedHold{0};
    // Mutex held: when the holder took it.
    std::chrono::steady_clock::time_point m_lockedAt;
    QList<ModelGraphicItem *> m_items;
    QVector<ModelGraphicConfigRow> m_config;
    // The drawing of every variable the tree has shown, by node key: a rebuild gives a variable
    // back what the user set for it, even after its device was away from the tree for a while.
    QHash<int, ModelGraphicConfigEntry> m_shownConfig;
    QMap<int, int> m_columnWidths;
    QElapsedTimer m_timeBase;
    ModelGraphicSettings m_settings;
    PortWalker m_portWalker;
};
