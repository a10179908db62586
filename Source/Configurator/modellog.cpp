/*
 * Collects log entries from any thread and shows them as a table in the GUI thread. The free log
 * functions turn their kind into a level and emit a signal on the current model; its slot then
 * appends the entry, cuts the list when it is too long and may ask for the log window. Only the
 * GUI thread changes the list, so the table methods read it without the mutex and must be called
 * there. The level set at the start of this path later decides the font, the colour and whether
 * the window opens.
 */
#include "modellog.h"

#include "commontexts.h"
#include "logstyle.h"
#include "settings.h"

#include <QFile>
#include <QFontMetrics>
#include <QMetaMethod>
#include <QSize>
#include <QTime>

#include <atomic>

namespace {

// Read by the log functions in port threads, written when the GUI thread creates or
// destroys the model.
std::atomic<ModelLog *> s_instance{nullptr};

// Without a settings object the answer is false.
bool settingOn(int id)
{
    const Settings *settings = Settings::instance();
    return settings && settings->value(id).toBool();
}

// Indexes of the shared captions the log uses.
enum Caption
{
    captionTime = 4,
    captionMessage = 5,
    captionPort = 6,
    captionDevice = 7,
    captionAddress = 8
};

// Dereferences the shared text unchecked, so the texts must exist by now; the model's constructor
// sees to that.
QString caption(int index)
{
    return *CommonTexts::instance()->text(index);
}

// With no model the message is dropped.
void post(quint8 level, const QString &text, int port, int device)
{
    if (ModelLog *log = s_instance.load())
        emit log->signalAddItem(level, text, port, device);
}

} // namespace

ModelLog::ModelLog(QObject *parent) : QAbstractTableModel(parent)
{
    // Start-up has made the shared texts already; a model on its own makes them here.
    CommonTexts::create();
    // Automatic connections: a call from the GUI thread is handled at once, one from a port
    // thread is queued into the GUI thread in the order that thread made it.
    connect(this, &ModelLog::signalAddItem, this, &ModelLog::onAddItem);
    connect(this, &ModelLog::signalClear, this, &ModelLog::onClearRequest);
    // Published last: a port thread that finds the model here can rely on the connections above,
    // so its entry is not lost.
    s_instance.store(this);
}

ModelLog::~ModelLog()
{
    ModelLog *self = this;
    // Clears the pointer only if it still names this model, so a model constructed later stays in
    // place. The exchange writes to its first argument on failure, hence the local variable.
    s_instance.compare_exchange_strong(self, nullptr);
}

ModelLog *ModelLog::instance()
{
    return s_instance.load();
}

void ModelLog::setStyle(const LogStyle *style)
{
    // A style affects each row's message cell, so the whole model is reset. The column widths are
    // not measured again here; that takes a call of updateColumnWidths.
    beginResetModel();
    m_style = style;
    endResetModel();
}

void ModelLog::setPortModel(const QAbstractItemModel *ports)
{
    beginResetModel();
    m_ports = ports;
    endResetModel();
}

const LogStyle &ModelLog::style() const
{
    static const LogStyle defaultStyle;
    return m_style ? *m_style : defaultStyle;
}

void ModelLog::onAddItem(uchar key, const QString &text, int portIndex, int deviceIndex)
{
    addItem(key, text, portIndex, deviceIndex);
}

void ModelLog::onClearRequest()
{
    clear();
}

void ModelLog::addItem(quint8 level, const QString &text, int portIndex, int deviceIndex)
{
    // One reset covers both the cut at the front and the append at the end.
    beginResetModel();
    {
        // For example, 501 entries are over the limit of 500: the oldest 31 go, 470 stay, and the
        // append makes 471.
        QMutexLocker lock(&m_mutex);
        // Cut about thirty entries at once so that not every entry costs a removal.
        if (m_items.size() > maxSize)
            m_items.erase(m_items.begin(), m_items.end() - trimmedSize);
        // The time is taken when the entry is handled, so a queued entry carries the time of its
        // arrival in the GUI thread.
        m_items.append({level, QTime::currentTime().msecsSinceStartOfDay(), portIndex, deviceIndex, text});
    }
    endResetModel();

    // Level 0 asks for the window regardless of settings, level 1 only if the user's setting is
    // on, other levels not at all. If nothing is connected to the signal yet, the wish is kept for
    // takeOpenRequest.
    if (!m_menuOpen && (level == 0 || (level == 1 && settingOn(idIsOpenLogOnSuccess)))) {
        if (isSignalConnected(QMetaMethod::fromSignal(&ModelLog::signalOpenLogMenuRquest)))
            emit signalOpenLogMenuRquest();
        else
            m_openRequested = true;
    }
    emit signalDataChanged();
}

void ModelLog::clear()
{
    beginResetModel();
    {
        QMutexLocker lock(&m_mutex);
        m_items = QList<ModelLogItem>();
    }
    endResetModel();
    emit signalDataChanged();
}

QList<ModelLogItem> ModelLog::items() const
{
    // QList shares its data until one side changes, so the lock is held only briefly and the
    // caller's copy is unaffected by later entries.
    QMutexLocker lock(&m_mutex);
    return m_items;
}

void ModelLog::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    // Only a request: m_menuOpen changes when the window reports back through setMenuOpenState, so
    // a second call before that emits again.
    if (open)
        emit signalOpenLogMenuRquest();
    else
        emit signalCloseLogMenuRquest();
}

void ModelLog::setMenuOpenState(bool open)
{
    if (open == m_menuOpen)
        return;
    m_menuOpen = open;
    emit signalUpdateOpenState();
}

bool ModelLog::takeOpenRequest()
{
    const bool requested = m_openRequested && !m_menuOpen;
    // Cleared even when the answer is false because the window is open, so an old request cannot
    // reopen it later.
    m_openRequested = false;
    return requested;
}

void ModelLog::updateColumnWidths()
{
    const QFontMetrics metrics(style().mainFont());
    m_timeWidth = metrics.horizontalAdvance(CommonTexts::dateFormat()) + 15;
    m_portWidth = metrics.horizontalAdvance(caption(captionPort)) + 65;
    m_deviceWidth = metrics.horizontalAdvance(caption(captionDevice)) + 25;
    // Makes views ask headerData for the new size hints, which are 0 before the first call. The
    // message column has no width of its own and is left out.
    emit headerDataChanged(Qt::Horizontal, ColumnTime, ColumnDevice);
}

// An existing file is truncated on opening, and a failed save leaves what was written so far.
bool ModelLog::saveToFile(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    // A copy, so that the port names are asked for without holding the lock.
    const QList<ModelLogItem> entries = items();
    bool ok = true;
    for (const ModelLogItem &item : entries) {
        QString line;
        for (int column = 0; column < ColumnCount; ++column) {
            if (column > 0)
                line += QLatin1Char('\t');
            // A missing port or device is an invalid QVariant and becomes an empty string, so the
            // tabs still mark four columns.
            line += displayText(item, column).toString();
        }
        line += QLatin1String("\r\n");
        const QByteArray bytes = line.toUtf8();
        // Catches both an error, reported as -1, and a short write.
        if (file.write(bytes) != bytes.size()) {
            ok = false;
            break;
        }
    }
    // Buffered bytes may fail only now, for example on a full disk.
    if (!file.flush())
        ok = false;
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

int ModelLog::rowCount(const QModelIndex &parent) const
{
    // A table has no children, so any valid parent has no rows.
    return parent.isValid() ? 0 : m_items.size();
}

int ModelLog::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ModelLog::displayText(const ModelLogItem &item, int column) const
{
    switch (column) {
    case ColumnTime:
        return QTime::fromMSecsSinceStartOfDay(item.time).toString(CommonTexts::logTimeFormat());
    case ColumnPort:
        if (item.portIndex == -1 || !m_ports)
            return QVariant();
        // The entry stores only the index; the name is asked for at each call, so the text follows
        // the port model's present content.
        return m_ports->data(m_ports->index(item.portIndex, 0), PortNameRole);
    case ColumnDevice:
        return item.deviceIndex == -1 ? QVariant() : QVariant(item.deviceIndex);
    case ColumnMessage:
        return item.text;
    default:
        return QVariant();
    }
}

QVariant ModelLog::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_items.size() ||
        index.column() >= ColumnCount)
        return QVariant();
    const ModelLogItem &item = m_items.at(index.row());

    // The text and the level are answered for each column; the roles after them concern the
    // message column only.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return displayText(item, index.column());
    if (role == LevelRole)
        return int(item.level);
    if (index.column() != ColumnMessage)
        return QVariant();

    switch (role) {
    case Qt::DecorationRole: {
        const QIcon icon = style().levelIcon(item.level);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    case Qt::FontRole:
        // Levels 0 to 2 are errors and successes; details and plain information keep the view's
        // own font and colour.
        return item.level <= 2 ? QVariant(style().emphasisFont()) : QVariant();
    case Qt::ForegroundRole:
        if (item.level == 0)
            return style().errorColor();
        if (item.level <= 2)
            return style().successColor();
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant ModelLog::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return QVariant();
    if (role == Qt::DisplayRole) {
        switch (section) {
        case ColumnTime:
            return caption(captionTime);
        case ColumnPort:
            return caption(captionPort);
        case ColumnDevice:
            return caption(captionAddress);
        case ColumnMessage:
            return caption(captionMessage);
        default:
            return QVariant();
        }
    }
    if (role == Qt::SizeHintRole) {
        switch (section) {
        case ColumnTime:
            return QSize(m_timeWidth, 0);
        case ColumnPort:
            return QSize(m_portWidth, 0);
        case ColumnDevice:
            return QSize(m_deviceWidth, 0);
        // No hint for the message column, so its width is left to the view.
        default:
            return QVariant();
        }
    }
    return QVariant();
}

void logError(const QString &text, int port, int device)
{
    post(0, text, port, device);
}

void logSuccess(const QString &text, int port, int device)
{
    post(1, text, port, device);
}

void logCompleted(bool notify, const QString &text, int port, int device)
{
    // Levels 1 and 2 look alike in the table, but only level 1 can open the window.
    post(notify ? 1 : 2, text, port, device);
}

void logDetail(const QString &text, int port, int device)
{
    post(3, text, port, device);
}

void logInfo(const QString &text, int port, int device)
{
    post(4, text, port, device);
}

void logErrorOrInfo(bool error, const QString &text, int port, int device)
{
    post(error ? 0 : 4, text, port, device);
}

void clearLog()
{
    // Sent as a signal like the entries, so a thread's clear keeps its place among them: entries
    // it logged earlier are removed, later ones stay.
    if (ModelLog *log = s_instance.load())
        emit log->signalClear();
}
