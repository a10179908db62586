#include "modelgraphic.h"

#include "appicons.h"
#include "appstyle.h"
#include "commontexts.h"
#include "configuratorbackend.h"
#include "deviceparametermeascommon.h"
#include "graphdatalock.h"
#include "graphlinestyle.h"
#include "graphsamplestore.h"
#include "hartdevicecommon.h"
#include "modelgraphicexportgroup.h"
#include "modelgraphicitem.h"
#include "modellog.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterstring.h"
#include "parameterstyle.h"
#include "settings.h"

#include <QDebug>
#include <QFile>
#include <QMetaObject>
#include <QThread>
#include <QVector>
#include <chrono>
#include <cmath>
#include <limits>

namespace {
constexpr int textEmpty = 1;
// The scheme colour behind device rows.
constexpr int deviceBackgroundColor = 3;
// Rows are written to the file in blocks of about this size, so an export of any length needs
// the same memory.
constexpr int exportBlockSize = 1 << 18;
// Samples per column copied under the mutex at a time while exporting.
constexpr int exportChunkRows = 1024;
// Shortest time between two repaints of the values in the variables' names.
constexpr int namesInterval = 250;
const char *const variableTexts[ModelGraphicItem::kindCount] = {"Ток", "PV", "SV", "TV", "QV"};

bool settingOn(int id)
{
    const Settings *settings = Settings::instance();
    return settings && settings->value(id).toBool();
}

// What the rebuild needs of a device, copied under its value lock.
struct DeviceRows
{
    bool common = false;
    QString idText;
    // Which of loop current, PV .. QV get a row.
    std::array<bool, ModelGraphicItem::kindCount> rows{};
};

DeviceRows deviceRows(HartDevice *device)
{
    DeviceRows result;
    auto *common = dynamic_cast<HartDeviceCommon *>(device);
    if (!common)
        return result;
    result.common = true;
    result.idText = device->deviceIdText();
    if (!device->measureEnabled)
        return result;
    std::lock_guard<std::mutex> values(device->valueMutex);
    const ModelGraphic::DeviceReadings readings = ModelGraphic::readingsOf(common->measCommon);
    for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
        // Loop current and PV always; SV to QV only while the device reports them.
        const ModelGraphic::VariableReading &reading = readings[size_t(kind)];
        result.rows[size_t(kind)] = kind < 2 || (reading.present && !reading.hidden);
    }
    return result;
}

// Numbers of the export always with a point, 8 decimals.
void appendNumber(QByteArray &out, double value)
{
    if (std::isnan(value))
        out += '-';
    else
        out += QByteArray::number(value, 'f', 8);
}

// What names a variable's device in an export heading: its model and identifier.
QString exportDeviceName(const ModelGraphicItem *node)
{
    const auto *device = static_cast<const ModelGraphicItem *>(node->parentItem());
    if (!device || device->type() != ModelGraphicItem::TypeDevice)
        return QString();
    QString name = device->text() + QLatin1Char(' ');
    if (!device->deviceIdText().isEmpty())
        name += device->deviceIdText() + QLatin1Char(' ');
    return name;
}
} // namespace

ModelGraphic::ModelGraphic(QObject *parent) : HTreeModel(parent)
{
    qRegisterMetaType<QVector<int>>();
    m_rootItem = new ModelGraphicItem(nullptr);
    m_rootItem->setType(ModelGraphicItem::TypeRoot);
    m_rootItem->setText(tr("Список переменных"));
    m_timeBase.start();
    m_namesTimer.setSingleShot(true);
    connect(&m_namesTimer, &QTimer::timeout, this, &ModelGraphic::showFedNames);
}

ModelGraphic::~ModelGraphic()
{
    delete m_rootItem;
}

ModelGraphicItem *ModelGraphic::rootItem() const
{
    return static_cast<ModelGraphicItem *>(m_rootItem);
}

ModelGraphicItem *ModelGraphic::nodeAt(const QModelIndex &index) const
{
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<ModelGraphicItem *>(index.internalPointer());
}

namespace {
void keepLongest(std::atomic<qint64> &longest, qint64 value)
{
    for (qint64 known = longest.load(); value > known && !longest.compare_exchange_weak(known, value);) {
    }
}
} // namespace

void ModelGraphic::lock()
{
    m_mutex.lock();
    m_lockOwner.store(std::this_thread::get_id());
    m_lockedAt = std::chrono::steady_clock::now();
}

void ModelGraphic::unlock()
{
    const qint64 held =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_lockedAt).count();
    keepLongest(QThread::currentThread() == thread() ? m_longestGuiHold : m_longestFeedHold, held);
    m_lockOwner.store(std::thread::id());
    m_mutex.unlock();
}

int ModelGraphic::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant ModelGraphic::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case ColumnName:
        return tr("Список переменных");
    case ColumnGraph:
        return tr("График");
    case ColumnStyle:
        return tr("Стиль");
    case ColumnFormat:
        return tr("Формат");
    case ColumnDescription:
        return tr("Описание");
    default:
        return QVariant();
    }
}

QString ModelGraphic::nodeText(const ModelGraphicItem *node) const
{
    QString text = node->text();
    if (node->type() == ModelGraphicItem::TypeDevice) {
        if (settingOn(idTreeDisplayAddress))
            text += QStringLiteral(", ") + QString::number(node->address());
        if (settingOn(idTreeDisplayId))
            text += QStringLiteral(", ") + node->deviceIdText();
        return text;
    }
    if (node->type() != ModelGraphicItem::TypeVariable)
        return text;

    // The last value and units are the feed's: read them under the mutex unless this thread
    // already holds it (a view painting during a redraw or an export).
    const bool held = isLockedByCaller();
    auto *self = const_cast<ModelGraphic *>(this);
    if (!held)
        self->m_mutex.lock();
    const double value = node->lastValue();
    const QString units = node->unitsText();
    if (!held)
        self->m_mutex.unlock();

    if (std::isnan(value))
        return text + QStringLiteral("  -");
    const int decimals = node->formatParameter() ? node->formatParameter()->value() : 0;
    return text + QStringLiteral("  ") + formatFixed(value, decimals) + QLatin1Char(' ') + units;
}

QVariant ModelGraphic::data(const QModelIndex &index, int role) const
{
    ModelGraphicItem *node = nodeAt(index);
    if (!node)
        return QVariant();
    const bool variable = node->type() == ModelGraphicItem::TypeVariable;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (index.column() == ColumnName) {
            QString text = nodeText(node);
            if (variable && role == Qt::DisplayRole && text != m_announcedNames.value(node->key()))
                m_namesGivenOtherwise.insert(node->key());
            return text;
        }
        if (variable) {
            if (HParameter *parameter = columnParameter(index))
                return parameter->toString();
        }
        break;
    case Qt::DecorationRole:
        if (index.column() == ColumnName)
            return node->icon();
        break;
    case Qt::BackgroundRole:
        if (node->type() == ModelGraphicItem::TypeDevice && AppStyle::instance())
            return AppStyle::instance()->color(deviceBackgroundColor);
        break;
    case Qt::CheckStateRole:
        if (index.column() == ColumnName && variable)
            return node->isChecked() ? Qt::Checked : Qt::Unchecked;
        break;
    case ParameterRole:
        return QVariant::fromValue(static_cast<void *>(columnParameter(index)));
    case EditableRole:
        return node->type() != ModelGraphicItem::TypeDevice;
    case TypeRole:
        return node->type();
    default:
        break;
    }
    return HTreeModel::data(index, role);
}

bool ModelGraphic::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ModelGraphicItem *node = nodeAt(index);
    if (!node || role != Qt::CheckStateRole)
        return QAbstractItemModel::setData(index, value, role);
    node->setChecked(value.toBool());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit signalModelUpdate();
    return true;
}

Qt::ItemFlags ModelGraphic::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractItemModel::flags(index);
    const ModelGraphicItem *node = nodeAt(index);
    if (node && node->type() == ModelGraphicItem::TypeVariable) {
        if (index.column() == ColumnName)
            result |= Qt::ItemIsUserCheckable;
        else if (index.column() < ColumnCount)
            result |= Qt::ItemIsEditable;
    }
    return result;
}

HParameter *ModelGraphic::columnParameter(const QModelIndex &index) const
{
    const ModelGraphicItem *node = nodeAt(index);
    if (!node)
        return nullptr;
    switch (index.column()) {
    case ColumnGraph:
        return node->graphParameter();
    case ColumnStyle:
        return node->styleParameter();
    case ColumnFormat:
        return node->formatParameter();
    case ColumnDescription:
        return node->descriptionParameter();
    default:
        return nullptr;
    }
}

ModelGraphicItem *ModelGraphic::findItem(int key) const
{
    for (ModelGraphicItem *node : m_items) {
        if (node->key() == key)
            return node;
    }
    return nullptr;
}

void ModelGraphic::rebuild()
{
    // The new tree is built aside from the devices, then swapped in under the mutex; views read
    // data() only after the swap, with the mutex free.
    QList<ModelGraphicItem *> deviceNodes;
    QList<ModelGraphicItem *> flat;
    int colorIndex = 0;
    ModelGraphicItem *root = rootItem();
    if (m_portWalker) {
        m_portWalker([&](int portIndex, const QList<HartDevice *> &devices) {
            for (HartDevice *device : devices) {
                const HartIdentity identity = device->identity();
                auto *deviceNode = new ModelGraphicItem(root);
                deviceNode->setText(device->modelName);
                deviceNode->setType(ModelGraphicItem::TypeDevice);
                deviceNode->setSource(portIndex, identity.pollingAddress, ModelGraphicItem::kindDevice);
                deviceNode->setChecked(false);
                if (const AppIcons *icons = AppIcons::instance())
                    deviceNode->setIcon(
                        icons->deviceIcon(identity.manufacturerId(), identity.expandedDeviceType()));
                deviceNodes.append(deviceNode);
                flat.append(deviceNode);

                const DeviceRows rows = deviceRows(device);
                if (!rows.common)
                    continue;
                deviceNode->setDeviceIdText(rows.idText);
                for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
                    if (!rows.rows[size_t(kind)])
                        continue;
                    auto *node = new ModelGraphicItem(deviceNode);
                    node->setText(QString::fromUtf8(variableTexts[kind]));
                    node->setType(ModelGraphicItem::TypeVariable);
                    node->setSource(portIndex, identity.pollingAddress, kind);
                    node->setChecked(kind == 1);
                    node->createParameters(colorIndex++);
                    deviceNode->appendChild(node);
                    flat.append(node);
                }
            }
        });
    }

    beginResetModel();
    lock();
    // The stored rows hold what graphic.ini held; what the user has set since then stays.
    for (const ModelGraphicItem *node : qAsConst(m_items)) {
        if (node->type() == ModelGraphicItem::TypeVariable)
            m_shownConfig.insert(node->key(), configOf(node));
    }
    m_items = flat;
    restoreTmpConfig();
    for (ModelGraphicItem *node : qAsConst(m_items)) {
        const auto shown = m_shownConfig.constFind(node->key());
        if (node->type() == ModelGraphicItem::TypeVariable && shown != m_shownConfig.cend())
            applyConfig(node, *shown);
    }
    unlock();
    // The old nodes are out of the flat list, so no feed reaches them any more.
    root->clearChildren();
    for (ModelGraphicItem *node : deviceNodes)
        root->appendChild(node);
    endResetModel();
    m_rebuildNeeded = false;
    emit signalModelUpdate();
}

ModelGraphic::DeviceReadings ModelGraphic::readingsOf(const DeviceParameterMeasCommon &meas)
{
    const std::pair<ParameterEnum *, ParameterDouble *> sources[ModelGraphicItem::kindCount] = {
        {meas.prUnitsVI, meas.prValueVI},
        {meas.prUnitsPV, meas.prValuePV},
        {meas.prUnitsSV, meas.prValueSV},
        {meas.prUnitsTV, meas.prValueTV},
        {meas.prUnitsQV, meas.prValueQV}};
    DeviceReadings readings;
    for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
        const ParameterDouble *value = sources[kind].second;
        if (!value)
            continue;
        VariableReading &reading = readings[size_t(kind)];
        reading.present = true;
        reading.value = value->value();
        reading.readState = value->readState;
        reading.hidden = value->isHidden();
        const ListItem *unit = sources[kind].first ? sources[kind].first->currentItem() : nullptr;
        reading.units = unit ? unit->text : *CommonTexts::instance()->text(textEmpty);
    }
    return readings;
}

void ModelGraphic::appendDeviceValues(HartDevice *device, int portIndex, int address)
{
    auto *common = dynamic_cast<HartDeviceCommon *>(device);
    if (!common)
        return;
    DeviceReadings readings;
    {
        std::lock_guard<std::mutex> values(device->valueMutex);
        readings = readingsOf(common->measCommon);
    }
    const QString absence = HartDevice::presenceWord(device->presence.load());
    for (VariableReading &reading : readings)
        reading.absence = absence;
    appendReadings(readings, portIndex, address);
}

void ModelGraphic::appendDeviceValues(const DeviceParameterMeasCommon &meas, int portIndex, int address)
{
    appendReadings(readingsOf(meas), portIndex, address);
}

void ModelGraphic::appendReadings(const DeviceReadings &readings, int portIndex, int address)
{
    {
        const auto asked = std::chrono::steady_clock::now();
        std::lock_guard<ModelGraphic> guard(*this);
        keepLongest(m_longestFeedWait, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                           std::chrono::steady_clock::now() - asked)
                                           .count());
        const bool drawErrors = m_settings.committedDrawErrors();
        // The variables of one poll were measured together: one time for all of them, so that
        // they share a row of the export.
        const double now = elapsedSeconds();
        for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
            const VariableReading &reading = readings[size_t(kind)];
            if (!reading.present)
                continue;
            ModelGraphicItem *node = nullptr;
            for (ModelGraphicItem *candidate : qAsConst(m_items)) {
                if (candidate->type() == ModelGraphicItem::TypeVariable && candidate->port() == portIndex &&
                    candidate->address() == address && candidate->kind() == kind) {
                    node = candidate;
                    break;
                }
            }
            if (!node)
                continue;
            m_fedDevices.insert(
                ModelGraphicItem::sourceKey(portIndex, address, ModelGraphicItem::kindDevice));
            // Also when the failed value itself leaves no sample.
            node->setAbsenceText(reading.absence);
            double value = reading.value;
            if (reading.readState == HParameter::StateFailed) {
                // A failed poll is a gap in the graph, or nothing at all.
                if (!drawErrors)
                    continue;
                value = std::numeric_limits<double>::quiet_NaN();
            }
            if (node->unitsText() != reading.units)
                node->continueInUnits(reading.units);
            node->appendSample(now, value, sampleLimit(), maxPoints());
            // A reply too short for this variable hid it: its row must go.
            if (reading.hidden)
                m_rebuildNeeded = true;
        }
    }
    // One queued notification at a time; it covers every feed until it runs.
    if (!m_notifyPending.exchange(true))
        QMetaObject::invokeMethod(
            this, [this] { deliverFeeds(); }, Qt::QueuedConnection);
}

void ModelGraphic::deliverFeeds()
{
    m_notifyPending = false;
    emit signalDataChanged();
    const qint64 since = m_namesShown.isValid() ? m_namesShown.elapsed() : namesInterval;
    if (since >= namesInterval)
        showFedNames();
    else if (!m_namesTimer.isActive())
        m_namesTimer.start(int(namesInterval - since));
    if (m_rebuildNeeded)
        rebuild();
}

void ModelGraphic::showFedNames()
{
    m_namesTimer.stop();
    m_namesShown.start();
    QSet<int> fed;
    {
        GraphDataLock guard(this);
        fed.swap(m_fedDevices);
    }
    // Only the variables' names show what a feed changed: their values and units. Those whose
    // text stays (a steady value at the shown decimals) are not repainted.
    const ModelGraphicItem *root = rootItem();
    for (int row = 0; row < root->childCount() && !fed.isEmpty(); ++row) {
        const auto *device = static_cast<const ModelGraphicItem *>(root->child(row));
        if (device->childCount() == 0 || !fed.remove(device->key()))
            continue;
        int first = device->childCount();
        int last = -1;
        for (int child = 0; child < device->childCount(); ++child) {
            const auto *node = static_cast<const ModelGraphicItem *>(device->child(child));
            const QString text = nodeText(node);
            QString &announced = m_announcedNames[node->key()];
            const bool givenOtherwise = m_namesGivenOtherwise.remove(node->key());
            if (text == announced && !givenOtherwise)
                continue;
            announced = text;
            first = qMin(first, child);
            last = child;
        }
        if (last < 0)
            continue;
        const QModelIndex parent = index(row, ColumnName);
        emit dataChanged(index(first, ColumnName, parent), index(last, ColumnName, parent), {Qt::DisplayRole});
    }
}

void ModelGraphic::clearSamples()
{
    GraphDataLock guard(this);
    for (ModelGraphicItem *node : qAsConst(m_items)) {
        if (node->type() == ModelGraphicItem::TypeVariable)
            node->clearSamples();
    }
    m_timeBase.restart();
}

void ModelGraphic::setMenuOpen(bool open)
{
    if (open == m_menuOpen)
        return;
    if (open)
        emit signalOpenMenuRquest();
    else
        emit signalCloseMenuRquest();
}

void ModelGraphic::setMenuOpenState(bool open)
{
    m_menuOpen = open;
    emit signalUpdateOpenState();
}

template <typename Visit> void ModelGraphic::walkConfigRows(Visit visit)
{
    // Rows are devices with variables, counted in flat-list order; a row follows its device only
    // by this ordinal.
    int row = -1;
    int port = -1;
    int address = -1;
    for (ModelGraphicItem *node : qAsConst(m_items)) {
        if (node->type() != ModelGraphicItem::TypeVariable)
            continue;
        if (node->port() != port || node->address() != address) {
            ++row;
            port = node->port();
            address = node->address();
        }
        visit(node, row);
    }
}

void ModelGraphic::saveTmpConfig()
{
    qDebug() << "void ModelGraphic::saveTmpConfig()";
    walkConfigRows([this](ModelGraphicItem *node, int row) {
        while (row >= m_config.size()) {
            m_config.append(ModelGraphicConfigRow());
            m_changed = true;
        }
        if (node->kind() < 0 || node->kind() >= ModelGraphicItem::kindCount)
            return;
        m_config[row][size_t(node->kind())] = configOf(node);
    });
}

void ModelGraphic::restoreTmpConfig()
{
    walkConfigRows([this](ModelGraphicItem *node, int row) {
        if (row >= m_config.size() || node->kind() < 0 || node->kind() >= ModelGraphicItem::kindCount)
            return;
        const ModelGraphicConfigEntry &entry = m_config[row][size_t(node->kind())];
        if (entry.stored)
            applyConfig(node, entry);
        else if (!entry.description.isEmpty())
            node->descriptionParameter()->setText(entry.description);
    });
}

ModelGraphicConfigEntry ModelGraphic::configOf(const ModelGraphicItem *node)
{
    ModelGraphicConfigEntry entry;
    entry.graph = quint8(node->graphParameter()->value());
    entry.color = node->styleParameter()->color().rgba();
    entry.width = node->styleParameter()->width();
    entry.format = quint8(node->formatParameter()->value());
    entry.description = node->descriptionParameter()->value();
    return entry;
}

void ModelGraphic::applyConfig(ModelGraphicItem *node, const ModelGraphicConfigEntry &entry)
{
    node->descriptionParameter()->setText(entry.description);
    node->formatParameter()->setValue(entry.format);
    node->graphParameter()->setValue(entry.graph);
    node->styleParameter()->setColor(QColor::fromRgba(entry.color));
    node->styleParameter()->setWidth(entry.width);
}

void ModelGraphic::serialize(ConfiguratorBackend *backend)
{
    std::lock_guard<ModelGraphic> guard(*this);
    const bool writing = backend->isWriting();
    backend->readGroup(QStringLiteral("COMMON"));
    if (writing)
        saveTmpConfig();
    const int count = backend->valueInt(QStringLiteral("confCount"), m_config.size(), maxConfigRows, 0);
    if (!writing)
        m_config.resize(count);
    m_settings.serialize(backend);
    backend->writeGroup();

    for (int i = 0; i < count; ++i) {
        backend->readGroup(QLatin1Char('G') + QString::number(i));
        backend->beginGroup(QStringLiteral("v"), 0);
        for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
            backend->setArrayIndex(kind);
            ModelGraphicConfigEntry &entry = m_config[i][size_t(kind)];
            if (writing) {
                QString description = entry.description;
                QString style = entry.toText();
                backend->string(QStringLiteral("m"), style);
                backend->string(QStringLiteral("i"), description);
                continue;
            }
            // A missing or unreadable drawing leaves the variable its own; the entry is a fresh one
            // rather than the previous load's.
            entry = ModelGraphicConfigEntry();
            QString style;
            if (!backend->findText(QStringLiteral("m"), style)) {
                entry.stored = false;
            } else if (!entry.fromText(style)) {
                entry.stored = false;
                backend->noteReplaced(QStringLiteral("m"), style, tr("оформление переменной по умолчанию"));
            } else {
                // A hand-edited file: a value the plot cannot take (a pen 255 wide paints the
                // whole area) takes its default, and the store notes which.
                QStringList fields;
                for (const ModelGraphicConfigEntry::Mended &mended : entry.defaultOutOfRange())
                    fields << tr("%1 %2 вне допустимого диапазона, взято %3")
                                  .arg(mended.field)
                                  .arg(mended.stored)
                                  .arg(mended.taken);
                if (!fields.isEmpty())
                    backend->noteReplaced(QStringLiteral("m"), style,
                                          entry.toText() + QLatin1String(" (") + fields.join(QLatin1String(", ")) +
                                              QLatin1Char(')'));
            }
            QString description;
            backend->string(QStringLiteral("i"), description);
            entry.description = description;
        }
        backend->endGroup();
        backend->writeGroup();
    }

    if (!writing) {
        restoreTmpConfig();
        m_settings.commit();
    }
}

bool ModelGraphic::exportData(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;

    // The samples go out in chunks copied under the mutex, so the port threads wait for one copy
    // at most, not for the whole file. The file holds the samples there were when it began: the
    // chunks follow sample numbers, and nothing is trimmed from the stores until it is written.
    // A column is one variable in one unit: a change of unit starts another column.
    struct Column
    {
        const GraphSampleStore *samples;
        // Numbers of the next sample to copy and of the first one past the column.
        qint64 next;
        qint64 end;
        QVector<QCPGraphData> chunk;
        int taken = 0;
        bool exhausted() const { return taken >= chunk.size(); }
        bool finished() const { return exhausted() && next >= end; }
    };
    QVector<Column> columns;
    QString header;
    {
        // Taken here unless the caller holds it already.
        GraphDataLock guard(this);
        QVector<ModelGraphicExportGroup> groups;
        ModelGraphicExportGroup current;
        for (const ModelGraphicItem *node : qAsConst(m_items)) {
            if (node->type() != ModelGraphicItem::TypeVariable || !node->isChecked())
                continue;
            if (!current.matchesDevice(node)) {
                if (!current.kinds.isEmpty())
                    groups.append(current);
                current = ModelGraphicExportGroup{node->port(), node->address(), {}};
            }
            current.kinds.append(node->kind());
        }
        if (!current.kinds.isEmpty())
            groups.append(current);
        for (const ModelGraphicExportGroup &group : qAsConst(groups)) {
            for (const ModelGraphicItem *node : qAsConst(m_items)) {
                if (!group.matchesDevice(node) || !group.containsKind(node))
                    continue;
                if (header.isEmpty())
                    header = QStringLiteral("Время мс");
                const QString name = exportDeviceName(node) + node->text() + QLatin1Char(' ');
                const GraphSampleStore *samples = node->samples().data();
                const qint64 first = samples ? samples->firstNumber() : 0;
                const qint64 last = samples ? first + samples->size() : 0;
                const QVector<ModelGraphicItem::UnitRun> runs = node->unitRuns();
                for (int i = 0; i < runs.size(); ++i) {
                    const qint64 runEnd = i + 1 < runs.size() ? runs.at(i + 1).from : last;
                    // A run without samples has no column, unless the variable has no other.
                    if (runEnd <= runs.at(i).from && (i + 1 < runs.size() || i > 0))
                        continue;
                    header += QLatin1Char(';') + name + runs.at(i).units;
                    columns.append({samples, runs.at(i).from, runEnd, {}});
                }
            }
        }
        if (!columns.isEmpty())
            m_holdTrims = true;
    }
    if (columns.isEmpty()) {
        logInfo(QStringLiteral("Список данных пуст!"));
        return false;
    }

    bool written = true;
    QByteArray block;
    // Reserved, so emptying it after each write keeps the allocation.
    block.reserve(exportBlockSize + 4096);
    block += header.toUtf8() + "\r\n";
    // A row per time at which some column has a sample, in time order; a column without a sample
    // at that time shows "-". Samples of one poll share their time, so a device's variables share
    // a row while two devices polled apart keep their own.
    for (;;) {
        bool refill = false;
        for (const Column &column : qAsConst(columns))
            refill = refill || (column.exhausted() && column.next < column.end);
        if (refill) {
            GraphDataLock guard(this);
            for (Column &column : columns) {
                if (!column.samples || !column.exhausted() || column.next >= column.end)
                    continue;
                column.chunk.clear();
                column.taken = 0;
                // Nothing is trimmed meanwhile, so samples gone from the front were cleared by
                // the user: the column ends there.
                if (column.next < column.samples->firstNumber()) {
                    column.next = column.end;
                    continue;
                }
                // An older sample put in its place moves the later ones on by one: never past the end.
                const qint64 from = column.next - column.samples->firstNumber();
                const qint64 count = qMin<qint64>(qMin<qint64>(exportChunkRows, column.end - column.next),
                                                  column.samples->size() - from);
                for (int i = 0; i < count; ++i)
                    column.chunk.append(column.samples->at(int(from + i)));
                column.next = count > 0 ? column.next + count : column.end;
            }
        }
        // Rows while every column that goes on has samples at hand.
        for (;;) {
            bool wait = false;
            double time = std::numeric_limits<double>::infinity();
            for (const Column &column : qAsConst(columns)) {
                if (column.finished())
                    continue;
                if (column.exhausted()) {
                    wait = true;
                    break;
                }
                time = qMin(time, column.chunk.at(column.taken).key);
            }
            if (wait || std::isinf(time))
                break;
            appendNumber(block, time * 1000.0);
            for (Column &column : columns) {
                block += ';';
                if (!column.exhausted() && column.chunk.at(column.taken).key == time)
                    appendNumber(block, column.chunk.at(column.taken++).value);
                else
                    block += '-';
            }
            block += "\r\n";
            if (block.size() >= exportBlockSize) {
                written = file.write(block) == block.size();
                block.resize(0);
                if (!written)
                    break;
            }
        }
        bool finished = true;
        for (const Column &column : qAsConst(columns))
            finished = finished && column.finished();
        if (finished || !written)
            break;
    }
    if (written && file.write(block) != block.size())
        written = false;
    {
        GraphDataLock guard(this);
        m_holdTrims = false;
    }
    // Buffered bytes that do not reach the disk are a short write too.
    if (!file.flush())
        written = false;
    file.close();
    return written;
}

void ModelGraphic::itemLineStyle(ModelGraphicItem *item, GraphLineStyle &style)
{
    const ParameterStyle *parameter = item->styleParameter();
    const QColor color = parameter ? parameter->color() : QColor(Qt::black);
    const double width = parameter ? double(parameter->width()) : 0.0;
    style.pen = QPen(QBrush(color, Qt::SolidPattern), width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    style.meanPen = style.pen;
    style.meanPen.setStyle(Qt::DashDotDotLine);
    style.lineStyle = QCPGraph::lsLine;
    style.scatterShape = QCPScatterStyle::ssNone;
    style.scatterSize = 3.0;
}
