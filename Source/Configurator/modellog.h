#pragma once

#include "modellogitem.h"

#include <QAbstractTableModel>
#include <QList>
#include <QMutex>
#include <QPointer>

class LogStyle;

// The event log: a bounded list of entries shown as a four-column table (time, port, device
// address, message). It lives in the GUI thread; the global log functions below reach it from
// any thread through its own signals, which arrive queued when sent from a port thread.
class ModelLog : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        ColumnTime = 0,
        ColumnPort,
        ColumnDevice,
        ColumnMessage,
        ColumnCount
    };

    // The role under which the port model gives a port's display name at (portIndex, 0).
    static constexpr int PortNameRole = Qt::UserRole + 14;
    // The level of an entry, for the log window's filter; any column.
    static constexpr int LevelRole = Qt::UserRole;

    // More than this many entries are cut down to trimmedSize before the next one is added,
    // so the list holds at most maxSize + 1 entries.
    static constexpr int maxSize = 500;
    static constexpr int trimmedSize = 470;

    explicit ModelLog(QObject *parent = nullptr);
    ~ModelLog() override;

    // The log the global log functions write to: the model constructed last, null when none
    // exists.
    static ModelLog *instance();

    // Not owned; both must outlive the model or be set back to null. A null style gives the
    // light-scheme defaults without icons.
    void setStyle(const LogStyle *style);
    void setPortModel(const QAbstractItemModel *ports);

    void addItem(quint8 level, const QString &text, int portIndex, int deviceIndex);
    void clear();
    QList<ModelLogItem> items() const;

    // Asks for the log window to be opened or closed; nothing when it already is.
    void setMenuOpen(bool open);
    bool isMenuOpen() const { return m_menuOpen; }
    // The log window reports that it was created (true) or destroyed (false).
    void setMenuOpenState(bool open);
    // Whether an entry asked for the log window before anybody listened for the request (an
    // error while the program starts, before the main window is up); the request is then taken.
    bool takeOpenRequest();

    void updateColumnWidths();

    // Writes the entries, oldest first, as TAB-separated lines ended by CR LF in UTF-8 without
    // a byte-order mark. False when the file cannot be opened or any byte fails to reach it.
    bool saveToFile(const QString &fileName) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void signalOpenLogMenuRquest();
    void signalCloseLogMenuRquest();
    void signalUpdateOpenState();
    void signalDataChanged();
    void signalAddItem(uchar key, const QString &text, int portIndex, int deviceIndex);
    void signalClear();

public slots:
    void onAddItem(uchar key, const QString &text, int portIndex, int deviceIndex);
    void onClearRequest();

private:
    QVariant displayText(const ModelLogItem &item, int column) const;
    const LogStyle &style() const;

    bool m_menuOpen = false;
    bool m_openRequested = false;
    int m_timeWidth = 0;
    int m_portWidth = 0;
    int m_deviceWidth = 0;
    QList<ModelLogItem> m_items;
    // Guards m_items while it changes or is copied for saving; it is never held while the
    // model emits a signal, so a slot that logs again cannot lock it twice.
    mutable QMutex m_mutex;
    const LogStyle *m_style = nullptr;
    QPointer<const QAbstractItemModel> m_ports;
};

// Callable from any thread; port -1 and device -1 mean none. Each only emits a signal of the
// log model and returns at once.
void logError(const QString &text, int port = -1, int device = -1);
void logSuccess(const QString &text, int port = -1, int device = -1);
// A success that opens the log window only when notify is set.
void logCompleted(bool notify, const QString &text, int port = -1, int device = -1);
void logDetail(const QString &text, int port = -1, int device = -1);
void logInfo(const QString &text, int port = -1, int device = -1);
void logErrorOrInfo(bool error, const QString &text, int port = -1, int device = -1);
void clearLog();
