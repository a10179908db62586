#include "commontexts.h"
#include "configuratorbackenddirect.h"
#include "deviceparametermeascommon.h"
#include "deviceunknown.h"
#include "graphsamplestore.h"
#include "largestnew.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modelgraphicsettings.h"
#include "modellog.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parameterstyle.h"
#include "settings.h"
#include "watchdog.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <limits>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A generic device as a search leaves it: built, with its polling address, polling on or off.
std::unique_ptr<DeviceUnknown> makeDevice(quint8 address, bool measure, quint16 type = 0xA1)
{
    auto device = std::make_unique<DeviceUnknown>(type);
    HartIdentity identity;
    identity.bytes[1] = quint8(type >> 8);
    identity.bytes[2] = quint8(type);
    identity.bytes[11] = address; // a distinct device id per address
    identity.pollingAddress = address;
    device->setIdentity(identity);
    device->build();
    device->setMeasureEnabled(measure);
    return device;
}

// A device that is not a common device: it gets a device row and nothing else.
class ForeignDevice : public HartDevice
{
public:
    ForeignDevice() { modelName = QStringLiteral("Чужое"); }
};

int key(int port, int address, int kind)
{
    return ModelGraphicItem::sourceKey(port, address, kind);
}

// The values of one poll, as a command-3 reply leaves them.
void setPoll(DeviceParameterMeasCommon &meas, double current, double pv, quint8 state = HParameter::StateRead)
{
    meas.prValueVI->setValue(current);
    meas.prValuePV->setValue(pv);
    for (ParameterDouble *value :
         {meas.prValueVI, meas.prValuePV, meas.prValueSV, meas.prValueTV, meas.prValueQV})
        value->readState = state;
}

// How an export heading names the device at port, address: its model and identifier.
QString deviceHeading(ModelGraphic &model, int port, int address)
{
    const ModelGraphicItem *device = model.findItem(ModelGraphicItem::sourceKey(port, address, ModelGraphicItem::kindDevice));
    return device->text() + QLatin1Char(' ') + device->deviceIdText() + QLatin1Char(' ');
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// A port thread polling one device's PV (port 0, address 1) as fast as it can, from the moment
// `begun` says so until halted.
class FastPort
{
public:
    FastPort(ModelGraphic &model, const QString &units, std::function<bool()> begun)
        : m_thread([this, &model, units, begun] {
              ModelGraphic::DeviceReadings readings;
              readings[1].present = true;
              readings[1].value = -1.0;
              readings[1].units = units;
              while (!stop && !begun())
                  std::this_thread::yield();
              while (!stop) {
                  model.appendReadings(readings, 0, 1);
                  ++fed;
              }
          })
    {
    }
    ~FastPort() { halt(); }
    void halt()
    {
        stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }

    std::atomic<bool> stop{false};
    std::atomic<int> fed{0};

private:
    // Last, so that the counters exist when it starts.
    std::thread m_thread;
};

} // namespace

class TestModelGraphic : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void treeShape();
    void treeFollowsMeasureFlag();
    void hiddenVariableTakesNoColour();
    void headerData_data();
    void headerData();
    void roles();
    void deviceTextFollowsSettings();
    void checkState();
    void feedLandsInItsVariables();
    void feedRepaintsOnlyItsDevicesNames();
    void feedOfSteadyValuesRepaintsNoName();
    void feedFailedPoll_data();
    void feedFailedPoll();
    void feedWithoutRowsChangesNothing();
    void feedOfHiddenVariableRebuilds();
    void unitChangeKeepsOldSamples();
    void exportRowsHoldValuesOfTheirTime();
    void clearSamples();
    void saveTmpConfigAddsRows();
    void restoreLeavesExtraDevices();
    void rebuildAppliesStoredDrawing();
    void rebuildKeepsEditedDrawing_data();
    void rebuildKeepsEditedDrawing();
    void iniEmpty();
    void iniContent();
    void iniRoundTrip();
    void iniClampsAndFillsMissing();
    void iniDrawingOutOfRangeTakesDefault_data();
    void iniDrawingOutOfRangeTakesDefault();
    void exportColumns();
    void exportHeaderOnly();
    void exportNothingChecked();
    void exportGroupsByDevice();
    void exportUnwritablePath();
    void exportWhilePortsAppend();
    void portCrossesHalfDuringExport();
    void exportEndsColumnAtUnitChange();
    void dataWhileLockHeld();
    void feederDuringRebuilds();

private:
    struct Port
    {
        int index;
        QList<HartDevice *> devices;
    };
    void attach(ModelGraphic &model);
    // Devices at addresses 1 and 2 of port 0 and at address 1 of port 1, in the model's tree.
    std::array<DeviceUnknown *, 3> attachThreeDevices(ModelGraphic &model);
    QString iniPath() const { return m_dir.filePath(QStringLiteral("graphic.ini")); }
    bool saveIni(ModelGraphic &model);
    // The values the store did not take go to replaced when given.
    bool loadIni(ModelGraphic &model, QStringList *replaced = nullptr);
    // One device whose PV alone is checked, its buffer of `count` samples full of history before
    // the model's time base, valued first, first + 1 ...
    ModelGraphicItem *pvWithFullHistory(ModelGraphic &model, int count, double first);

    QTemporaryDir m_dir;
    QList<Port> m_ports;
    std::vector<std::unique_ptr<HartDevice>> m_owned;
};

void TestModelGraphic::initTestCase()
{
    CommonTexts::create();
    Settings::create();
    QVERIFY(m_dir.isValid());
}

void TestModelGraphic::init()
{
    m_ports.clear();
    m_owned.clear();
    Settings::instance()->setValue(idTreeDisplayAddress, false);
    Settings::instance()->setValue(idTreeDisplayId, false);
    Settings::instance()->setValue(idFloatDec, 1);
}

void TestModelGraphic::cleanup()
{
    QFile::remove(iniPath());
}

std::array<DeviceUnknown *, 3> TestModelGraphic::attachThreeDevices(ModelGraphic &model)
{
    std::array<DeviceUnknown *, 3> devices{};
    const quint8 addresses[] = {1, 2, 1};
    for (size_t i = 0; i < devices.size(); ++i) {
        auto device = makeDevice(addresses[i], true);
        devices[i] = device.get();
        m_owned.push_back(std::move(device));
    }
    m_ports = {{0, {devices[0], devices[1]}}, {1, {devices[2]}}};
    attach(model);
    model.rebuild();
    return devices;
}

void TestModelGraphic::attach(ModelGraphic &model)
{
    model.setPortWalker([this](const ModelGraphic::PortVisitor &visit) {
        for (const Port &port : qAsConst(m_ports))
            visit(port.index, port.devices);
    });
}

bool TestModelGraphic::saveIni(ModelGraphic &model)
{
    ConfiguratorBackendDirect store;
    if (!store.open(ConfiguratorBackend::ModeWrite, iniPath()))
        return false;
    model.serialize(&store);
    return store.close();
}

bool TestModelGraphic::loadIni(ModelGraphic &model, QStringList *replaced)
{
    ConfiguratorBackendDirect store;
    if (!store.open(ConfiguratorBackend::ModeRead, iniPath()))
        return false;
    model.serialize(&store);
    if (replaced)
        *replaced = store.replacedValues();
    return store.close();
}

// Port 0: a measured device, an unmeasured one and a foreign one; port 3: a measured device.
void TestModelGraphic::treeShape()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, false);
    ForeignDevice foreign;
    foreign.setPollingAddress(4);
    auto c = makeDevice(5, true, 0xB2);
    m_ports = {{0, {a.get(), b.get(), &foreign}}, {3, {c.get()}}};

    ModelGraphic model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    attach(model);
    QSignalSpy updates(&model, &ModelGraphic::signalModelUpdate);
    model.rebuild();
    QCOMPARE(updates.count(), 1);

    QCOMPARE(model.rowCount(), 4);
    const QStringList names{"Ток", "PV", "SV", "TV", "QV"};
    struct Row
    {
        int port;
        int address;
        QString text;
        int children;
    };
    const QList<Row> rows{
        {0, 1, a->modelName, 5}, {0, 2, b->modelName, 0}, {0, 4, "Чужое", 0}, {3, 5, c->modelName, 5}};
    int color = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QModelIndex device = model.index(r, 0);
        QCOMPARE(device.data().toString(), rows[r].text);
        QCOMPARE(device.data(ModelGraphic::TypeRole).toInt(), 1);
        QCOMPARE(device.data(HTreeModel::KeyRole).toInt(), key(rows[r].port, rows[r].address, -1));
        QVERIFY(!device.data(Qt::CheckStateRole).isValid());
        QVERIFY(!(model.flags(device) & Qt::ItemIsUserCheckable));
        QCOMPARE(model.rowCount(device), rows[r].children);
        for (int k = 0; k < rows[r].children; ++k) {
            const QModelIndex variable = model.index(k, 0, device);
            QCOMPARE(variable.data().toString(), names[k] + "  -");
            QCOMPARE(variable.data(ModelGraphic::TypeRole).toInt(), 2);
            QCOMPARE(variable.data(HTreeModel::KeyRole).toInt(), key(rows[r].port, rows[r].address, k));
            QCOMPARE(variable.data(Qt::CheckStateRole).toInt(),
                     k == 1 ? int(Qt::Checked) : int(Qt::Unchecked));
            ModelGraphicItem *item = model.findItem(key(rows[r].port, rows[r].address, k));
            QVERIFY(item);
            QCOMPARE(item->styleParameter()->color(), ParameterStyle::presetColor(color++));
        }
    }
    // Device rows first in the flat list, each followed by its variables.
    QCOMPARE(model.items().size(), 4 + 10);
    QCOMPARE(model.items().at(6)->key(), key(0, 2, -1));
}

// The measuring check box of the device tree switches the polling flag and rebuilds the graph tree.
void TestModelGraphic::treeFollowsMeasureFlag()
{
    auto a = makeDevice(1, false);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);

    a->setMeasureEnabled(true);
    model.rebuild();
    QCOMPARE(model.rowCount(model.index(0, 0)), 5);

    // A new search replaces the device list.
    auto b = makeDevice(7, true);
    m_ports = {{0, {b.get()}}};
    model.rebuild();
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.findItem(key(0, 1, 1)));
    QVERIFY(model.findItem(key(0, 7, 1)));

    m_ports.clear();
    model.rebuild();
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(model.items().isEmpty());
}

void TestModelGraphic::hiddenVariableTakesNoColour()
{
    auto a = makeDevice(1, true);
    a->measCommon.prValueSV->setHidden(true);
    auto b = makeDevice(2, true);
    m_ports = {{0, {a.get(), b.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();

    const QModelIndex device = model.index(0, 0);
    QCOMPARE(model.rowCount(device), 4);
    QCOMPARE(model.index(2, 0, device).data().toString(), QStringLiteral("TV  -"));
    QVERIFY(!model.findItem(key(0, 1, 2)));
    QCOMPARE(model.findItem(key(0, 1, 3))->styleParameter()->color(), ParameterStyle::presetColor(2));
    QCOMPARE(model.findItem(key(0, 2, 0))->styleParameter()->color(), ParameterStyle::presetColor(4));
}

void TestModelGraphic::headerData_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("role");
    QTest::addColumn<QVariant>("expected");

    const int h = Qt::Horizontal;
    QTest::newRow("0") << 0 << h << int(Qt::DisplayRole) << QVariant("Список переменных");
    QTest::newRow("1") << 1 << h << int(Qt::DisplayRole) << QVariant("График");
    QTest::newRow("2") << 2 << h << int(Qt::DisplayRole) << QVariant("Стиль");
    QTest::newRow("3") << 3 << h << int(Qt::DisplayRole) << QVariant("Формат");
    QTest::newRow("4") << 4 << h << int(Qt::DisplayRole) << QVariant("Описание");
    QTest::newRow("5") << 5 << h << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("vertical") << 0 << int(Qt::Vertical) << int(Qt::DisplayRole) << QVariant();
    QTest::newRow("edit role") << 0 << h << int(Qt::EditRole) << QVariant();
}

void TestModelGraphic::headerData()
{
    QFETCH(int, section);
    QFETCH(int, orientation);
    QFETCH(int, role);
    QFETCH(QVariant, expected);
    ModelGraphic model;
    QCOMPARE(model.headerData(section, Qt::Orientation(orientation), role), expected);
    QCOMPARE(model.columnCount(), 5);
}

void TestModelGraphic::roles()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();

    const QModelIndex device = model.index(0, 0);
    const QModelIndex pv = model.index(1, 0, device);
    ModelGraphicItem *item = model.findItem(key(0, 1, 1));
    item->appendSample(1.0, 4.5, 100);
    item->setUnitsText(QStringLiteral("кПа"));
    QCOMPARE(pv.data().toString(), QStringLiteral("PV  ") + formatFixed(4.5, 5) + QStringLiteral(" кПа"));
    item->formatParameter()->setValue(1);
    QCOMPARE(pv.data(Qt::EditRole).toString(),
             QStringLiteral("PV  ") + formatFixed(4.5, 1) + QStringLiteral(" кПа"));

    // Columns 1..4 carry the drawing parameters for the table delegate.
    const HParameter *expected[] = {nullptr, item->graphParameter(), item->styleParameter(),
                                    item->formatParameter(), item->descriptionParameter()};
    for (int column = 0; column < 5; ++column) {
        const QModelIndex cell = model.index(1, column, device);
        QCOMPARE(cell.data(ModelGraphic::ParameterRole).value<void *>(),
                 static_cast<const void *>(expected[column]));
        QCOMPARE(model.columnParameter(cell), expected[column]);
        QCOMPARE(bool(model.flags(cell) & Qt::ItemIsEditable), column > 0);
        QCOMPARE(bool(model.flags(cell) & Qt::ItemIsUserCheckable), column == 0);
    }
    QCOMPARE(model.index(1, 1, device).data().toString(), QStringLiteral("график 1"));
    QCOMPARE(model.index(1, 3, device).data().toString(), QStringLiteral("#X.X"));
    item->descriptionParameter()->setText(QStringLiteral("давление"));
    QCOMPARE(model.index(1, 4, device).data().toString(), QStringLiteral("давление"));
    QVERIFY(!model.index(0, 1).data().isValid());

    QCOMPARE(device.data(ModelGraphic::EditableRole).toBool(), false);
    QCOMPARE(pv.data(ModelGraphic::EditableRole).toBool(), true);
    QCOMPARE(pv.data(Qt::SizeHintRole).toSize(), QSize(0, 25));
    QVERIFY(!model.data(QModelIndex(), Qt::DisplayRole).isValid());
}

void TestModelGraphic::deviceTextFollowsSettings()
{
    auto a = makeDevice(12, false);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    const QModelIndex device = model.index(0, 0);
    Settings::instance()->setValue(idTreeDisplayAddress, true);
    QCOMPARE(device.data().toString(), a->modelName + ", 12");
    Settings::instance()->setValue(idTreeDisplayId, true);
    QCOMPARE(device.data().toString(), a->modelName + ", 12, " + a->deviceIdText());
}

void TestModelGraphic::checkState()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    QSignalSpy updates(&model, &ModelGraphic::signalModelUpdate);
    const QModelIndex current = model.index(0, 0, model.index(0, 0));

    QVERIFY(model.setData(current, Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(updates.count(), 1);
    QVERIFY(model.findItem(key(0, 1, 0))->isChecked());
    QCOMPARE(current.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(model.setData(current, Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!model.findItem(key(0, 1, 0))->isChecked());

    QVERIFY(!model.setData(current, QStringLiteral("x"), Qt::EditRole));
    QVERIFY(!model.setData(QModelIndex(), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(updates.count(), 2);
}

ModelGraphicItem *TestModelGraphic::pvWithFullHistory(ModelGraphic &model, int count, double first)
{
    m_owned.push_back(makeDevice(1, true));
    m_ports = {{0, {m_owned.back().get()}}};
    attach(model);
    model.rebuild();
    model.settings()->prMaxPoint->setValue(count);
    model.settings()->commit();
    ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    for (ModelGraphicItem *item : model.items())
        item->setChecked(item == pv);
    // Before the model's time base, so the port's samples follow it.
    for (int i = 0; i < count; ++i)
        pv->appendSample(i - count, first + i, count);
    return pv;
}

// Three devices on two ports: each poll lands in its own device's variables only.
void TestModelGraphic::feedLandsInItsVariables()
{
    ModelGraphic model;
    const auto [a, b, c] = attachThreeDevices(model);
    QSignalSpy fed(&model, &ModelGraphic::signalDataChanged);

    a->measCommon.prUnitsPV->setValue(12); // a listed unit code
    setPoll(a->measCommon, 4.0, 1.25);
    model.appendDeviceValues(a->measCommon, 0, 1);
    setPoll(a->measCommon, 5.0, 1.5);
    model.appendDeviceValues(a->measCommon, 0, 1);
    setPoll(c->measCommon, 20.0, 99.0);
    model.appendDeviceValues(c->measCommon, 1, 1);
    QTRY_VERIFY(fed.count() >= 1);

    auto samples = [&](int port, int address, int kind) {
        QVector<double> values;
        const ModelGraphicItem *item = model.findItem(key(port, address, kind));
        for (auto it = item->samples()->constBegin(); it != item->samples()->constEnd(); ++it)
            values.append(it->value);
        return values;
    };
    QCOMPARE(samples(0, 1, 0), (QVector<double>{4.0, 5.0}));
    QCOMPARE(samples(0, 1, 1), (QVector<double>{1.25, 1.5}));
    QCOMPARE(samples(0, 2, 1), QVector<double>());
    QCOMPARE(samples(1, 1, 0), QVector<double>{20.0});
    QCOMPARE(samples(1, 1, 1), QVector<double>{99.0});
    // SV..QV were never read: their NaN values are samples too.
    QCOMPARE(model.findItem(key(0, 1, 4))->sampleCount(), 2);

    const ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    QCOMPARE(pv->lastValue(), 1.5);
    QCOMPARE(pv->unitsText(), a->measCommon.prUnitsPV->currentItem()->text);
    QVERIFY(!pv->unitsText().isEmpty());
    // A device that is not a common device has nothing to feed.
    ForeignDevice foreign;
    model.appendDeviceValues(&foreign, 0, 1);
    model.appendDeviceValues(b, 0, 2);
    QCOMPARE(model.findItem(key(0, 2, 1))->sampleCount(), 1);
    QCOMPARE(pv->sampleCount(), 2);
    // A unit code outside the list shows no unit.
    a->measCommon.prUnitsPV->setValue(32000);
    model.appendDeviceValues(a->measCommon, 0, 1);
    QCOMPARE(pv->unitsText(), QString());
    // Keys are seconds on the model's time base, in order.
    QVERIFY(pv->samples()->constBegin()->key <= (pv->samples()->constEnd() - 1)->key);
}

// A feed tells the views which names changed: the variables of the devices fed, column 0, and
// nothing of the devices that were not, so a view does not repaint the whole tree on every poll.
// Feeds that follow soon after are shown together a moment later.
void TestModelGraphic::feedRepaintsOnlyItsDevicesNames()
{
    ModelGraphic model;
    const auto [a, b, c] = attachThreeDevices(model);
    QSignalSpy fed(&model, &ModelGraphic::signalDataChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    setPoll(a->measCommon, 4.0, 1.25);
    model.appendDeviceValues(a->measCommon, 0, 1);
    model.appendDeviceValues(a->measCommon, 0, 1);
    model.appendDeviceValues(c->measCommon, 1, 1);
    QTRY_COMPARE(fed.count(), 1);

    QSet<int> devices;
    for (const QList<QVariant> &signal : qAsConst(changed)) {
        const QModelIndex first = signal.at(0).value<QModelIndex>();
        const QModelIndex last = signal.at(1).value<QModelIndex>();
        QVERIFY(first.isValid() && last.isValid());
        QCOMPARE(first.parent(), last.parent());
        QCOMPARE(first.row(), 0);
        QCOMPARE(last.row(), model.rowCount(first.parent()) - 1);
        QCOMPARE(first.column(), int(ModelGraphic::ColumnName));
        QCOMPARE(last.column(), int(ModelGraphic::ColumnName));
        devices.insert(first.parent().data(HTreeModel::KeyRole).toInt());
    }
    QCOMPARE(changed.count(), 2);
    QCOMPARE(devices,
             (QSet<int>{key(0, 1, ModelGraphicItem::kindDevice), key(1, 1, ModelGraphicItem::kindDevice)}));

    setPoll(a->measCommon, 4.5, 1.5);
    model.appendDeviceValues(a->measCommon, 0, 1);
    QTRY_COMPARE(changed.count(), 3);
    const QModelIndex shown = changed.last().at(0).value<QModelIndex>();
    QCOMPARE(shown.parent().data(HTreeModel::KeyRole).toInt(), key(0, 1, ModelGraphicItem::kindDevice));
    QVERIFY(shown.siblingAtRow(1).data().toString().contains(QStringLiteral("1.5")));
}

// A poll that brings the values the names show already repaints none of them; a name a view was
// given with another text meanwhile is announced again, so every view comes back to the value.
void TestModelGraphic::feedOfSteadyValuesRepaintsNoName()
{
    ModelGraphic model;
    const auto [a, b, c] = attachThreeDevices(model);
    Q_UNUSED(b);
    Q_UNUSED(c);
    QSignalSpy fed(&model, &ModelGraphic::signalDataChanged);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Each feed's names are shown at once, as after a quiet quarter of a second.
    auto feed = [&](double current, double pv) {
        setPoll(a->measCommon, current, pv);
        model.appendDeviceValues(a->measCommon, 0, 1);
        QTRY_COMPARE(fed.count(), 1);
        fed.clear();
        QTest::qWait(300);
    };
    feed(4.0, 1.25);
    QVERIFY(!changed.isEmpty());
    changed.clear();
    feed(4.0, 1.25);
    QCOMPARE(changed.count(), 0);

    // The PV alone changes: its row is repainted.
    feed(4.0, 1.5);
    QCOMPARE(changed.count(), 1);
    const QModelIndex first = changed.first().at(0).value<QModelIndex>();
    const QModelIndex last = changed.first().at(1).value<QModelIndex>();
    QVERIFY(first.row() <= 1 && last.row() >= 1);
    QVERIFY(first.sibling(1, ModelGraphic::ColumnName).data().toString().contains(QStringLiteral("1.5")));
    changed.clear();

    // Within a quarter of a second of the names shown, a view repaints the PV's name while it
    // reads 1.75, and the PV comes back to 1.5 before the names are announced: the view showing
    // 1.75 is told.
    auto feedSoon = [&](double pv) {
        setPoll(a->measCommon, 4.0, pv);
        model.appendDeviceValues(a->measCommon, 0, 1);
        QTRY_COMPARE(fed.count(), 1);
        fed.clear();
    };
    feedSoon(1.5);
    QCOMPARE(changed.count(), 0);
    feedSoon(1.75);
    QVERIFY(first.sibling(1, ModelGraphic::ColumnName).data().toString().contains(QStringLiteral("1.75")));
    feedSoon(1.5);
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1);
    QVERIFY(first.sibling(1, ModelGraphic::ColumnName).data().toString().contains(QStringLiteral("1.5")));
}

void TestModelGraphic::feedFailedPoll_data()
{
    QTest::addColumn<int>("drawErrors");
    QTest::addColumn<int>("samples");
    QTest::newRow("drawn as gaps") << 1 << 2;
    QTest::newRow("skipped") << 0 << 1;
}

void TestModelGraphic::feedFailedPoll()
{
    QFETCH(int, drawErrors);
    QFETCH(int, samples);
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.settings()->prDrawErrors->setValue(qint16(drawErrors));
    model.settings()->commit();

    setPoll(a->measCommon, 4.0, 1.0);
    model.appendDeviceValues(a->measCommon, 0, 1);
    setPoll(a->measCommon, 4.0, 1.0, HParameter::StateFailed);
    model.appendDeviceValues(a->measCommon, 0, 1);

    const ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    QCOMPARE(pv->sampleCount(), samples);
    const QModelIndex pvIndex = model.index(1, 0, model.index(0, 0));
    if (drawErrors) {
        QVERIFY(std::isnan((pv->samples()->constEnd() - 1)->value));
        QVERIFY(pvIndex.data().toString().endsWith(QStringLiteral("  -")));
    } else {
        QCOMPARE(pv->lastValue(), 1.0);
        QVERIFY(!pvIndex.data().toString().endsWith(QStringLiteral("  -")));
    }
}

void TestModelGraphic::feedWithoutRowsChangesNothing()
{
    auto a = makeDevice(1, false);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    a->setMeasureEnabled(true); // polling on, no rebuild yet
    setPoll(a->measCommon, 4.0, 1.0);
    model.appendDeviceValues(a->measCommon, 0, 1);
    model.appendDeviceValues(a->measCommon, 0, 9);
    QCOMPARE(model.items().size(), 1);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
}

// A reply too short for SV hides it; the next feed asks for a rebuild, made in the GUI thread.
void TestModelGraphic::feedOfHiddenVariableRebuilds()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    QSignalSpy updates(&model, &ModelGraphic::signalModelUpdate);

    a->measCommon.prValueSV->setHidden(true);
    setPoll(a->measCommon, 4.0, 1.0);
    std::thread port([&] { model.appendDeviceValues(a->measCommon, 0, 1); });
    port.join();
    QVERIFY(model.findItem(key(0, 1, 2))); // not in the port thread
    QTRY_COMPARE(updates.count(), 1);
    QVERIFY(!model.findItem(key(0, 1, 2)));
    QCOMPARE(model.rowCount(model.index(0, 0)), 4);
    // The rebuilt tree does not ask again.
    model.appendDeviceValues(a->measCommon, 0, 1);
    QTest::qWait(20);
    QCOMPARE(updates.count(), 1);
}

// A variable's unit changes while it is plotted: the samples in the old unit stay, on the plot
// and in the export, where each unit has a column of its own; the mean is the present unit's.
void TestModelGraphic::unitChangeKeepsOldSamples()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    DeviceParameterMeasCommon &meas = a->measCommon;
    meas.prUnitsPV->setValue(12); // кПа
    for (double kpa : {178.0, 179.0, 180.0}) {
        setPoll(meas, 4.0, kpa);
        model.appendDeviceValues(meas, 0, 1);
        QTest::qWait(3); // a time of its own for each poll
    }
    meas.prUnitsPV->setValue(237); // МПа
    for (double mpa : {0.181, 0.182}) {
        setPoll(meas, 4.0, mpa);
        model.appendDeviceValues(meas, 0, 1);
        QTest::qWait(3); // a time of its own for each poll
    }

    const ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    QCOMPARE(pv->unitsText(), QStringLiteral("МПа"));
    QVector<double> values;
    for (auto it = pv->samples()->constBegin(); it != pv->samples()->constEnd(); ++it)
        values.append(it->value);
    QCOMPARE(values, (QVector<double>{178.0, 179.0, 180.0, 0.181, 0.182}));
    QCOMPARE(pv->meanValue(), 0.1815);
    QCOMPARE(model.findItem(key(0, 1, 0))->sampleCount(), 5);

    const QString path = m_dir.filePath(QStringLiteral("units.csv"));
    QVERIFY(model.exportData(path));
    QList<QByteArray> rows = readFile(path).split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    QCOMPARE(rows.size(), 6);
    const QString name = deviceHeading(model, 0, 1);
    QCOMPARE(rows.at(0), QString("Время мс;" + name + "PV кПа;" + name + "PV МПа\r").toUtf8());
    const QByteArray expected[] = {"178.00000000;-", "179.00000000;-", "180.00000000;-", "-;0.18100000",
                                   "-;0.18200000"};
    for (int i = 0; i < 5; ++i) {
        const QByteArray time = QByteArray::number(pv->samples()->at(i).key * 1000.0, 'f', 8);
        QCOMPARE(rows.at(i + 1), time + ';' + expected[i] + '\r');
    }

    // Trimmed out of the buffer, the old unit's column goes.
    model.lock();
    const_cast<ModelGraphicItem *>(pv)->samples()->removeOldest(3);
    model.unlock();
    QVERIFY(model.exportData(path));
    QVERIFY(readFile(path).startsWith(QString("Время мс;" + name + "PV МПа\r\n").toUtf8()));
}

// Two devices polled apart, one of them twice as often: every value on a row was measured at the
// row's time, the variables of one poll share their row, and each heading names its device.
void TestModelGraphic::exportRowsHoldValuesOfTheirTime()
{
    ModelGraphic model;
    const auto [a, b, c] = attachThreeDevices(model);
    Q_UNUSED(b);
    QVERIFY(model.setData(model.index(0, 0, model.index(0, 0)), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.setData(model.index(1, 0, model.index(1, 0)), Qt::Unchecked, Qt::CheckStateRole));
    a->measCommon.prUnitsPV->setValue(12);
    c->measCommon.prUnitsPV->setValue(12);
    for (int poll = 0; poll < 4; ++poll) {
        setPoll(a->measCommon, 4.0 + poll, 100.0 + poll);
        model.appendDeviceValues(a->measCommon, 0, 1);
        QTest::qWait(3);
        if (poll % 2 == 0) {
            setPoll(c->measCommon, 12.0, 200.0 + poll);
            model.appendDeviceValues(c->measCommon, 1, 1);
            QTest::qWait(3);
        }
    }
    const QString path = m_dir.filePath(QStringLiteral("aligned.csv"));
    QVERIFY(model.exportData(path));
    QList<QByteArray> rows = readFile(path).split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    const QString nameA = deviceHeading(model, 0, 1);
    const QString nameC = deviceHeading(model, 1, 1);
    QCOMPARE(rows.takeFirst(),
             QString("Время мс;" + nameA + "Ток мА;" + nameA + "PV кПа;" + nameC + "PV кПа\r").toUtf8());
    const ModelGraphicItem *columns[] = {model.findItem(key(0, 1, 0)), model.findItem(key(0, 1, 1)),
                                         model.findItem(key(1, 1, 1))};
    QCOMPARE(rows.size(), 6);
    QSet<QByteArray> times;
    int values = 0;
    for (const QByteArray &row : qAsConst(rows)) {
        const QList<QByteArray> fields = row.trimmed().split(';');
        QCOMPARE(fields.size(), 4);
        QVERIFY2(!times.contains(fields.at(0)), row.constData());
        times.insert(fields.at(0));
        QVERIFY2(fields.at(1) == "-" ? fields.at(2) == "-" : fields.at(2) != "-", row.constData());
        QVERIFY2((fields.at(2) == "-") != (fields.at(3) == "-"), row.constData());
        for (int column = 0; column < 3; ++column) {
            if (fields.at(column + 1) == "-")
                continue;
            ++values;
            bool found = false;
            const GraphSampleStore &store = *columns[column]->samples();
            for (int i = 0; i < store.size(); ++i) {
                found = found || (QByteArray::number(store.at(i).key * 1000.0, 'f', 8) == fields.at(0) &&
                                  QByteArray::number(store.at(i).value, 'f', 8) == fields.at(column + 1));
            }
            QVERIFY2(found, row.constData());
        }
    }
    QCOMPARE(values, 4 + 4 + 2);
}

void TestModelGraphic::clearSamples()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    setPoll(a->measCommon, 4.0, 1.0);
    model.appendDeviceValues(a->measCommon, 0, 1);
    QTest::qWait(30);
    QVERIFY(model.elapsedSeconds() >= 0.03);
    model.clearSamples();
    QVERIFY(model.elapsedSeconds() < 0.03);
    const ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    QCOMPARE(pv->sampleCount(), 0);
    QCOMPARE(pv->lastValue(), 1.0);
}

void TestModelGraphic::saveTmpConfigAddsRows()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, false);
    auto c = makeDevice(3, true);
    auto d = makeDevice(1, true);
    m_ports = {{0, {a.get(), b.get(), c.get()}}, {1, {d.get()}}};
    ModelGraphic model;
    attach(model);
    // One stored row, as graphic.ini would leave it.
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[COMMON]\nconfCount=1\n\n[G0]\nv\\1\\m=0305ff0000ff02\nv\\1\\i=first\n\n");
    file.close();
    QVERIFY(loadIni(model));
    QVERIFY(!model.isChanged());
    model.rebuild();

    model.lock();
    model.saveTmpConfig();
    model.unlock();
    QVERIFY(model.isChanged());
    QCOMPARE(model.storedConfig().size(), 3);
    QCOMPARE(model.storedConfig()[0][1].toText(), QStringLiteral("0305ff0000ff02"));
    QCOMPARE(model.storedConfig()[0][1].description, QStringLiteral("first"));
    // Device c is row 1 (b has no variables), d on the next port row 2; colours by creation order.
    QCOMPARE(model.storedConfig()[1][0].color, ParameterStyle::presetColor(5).rgba());
    QCOMPARE(model.storedConfig()[2][4].color, ParameterStyle::presetColor(14).rgba());
    QCOMPARE(model.storedConfig()[2][4].format, quint8(5));
}

void TestModelGraphic::restoreLeavesExtraDevices()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, true);
    m_ports = {{0, {a.get(), b.get()}}};
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[COMMON]\nconfCount=1\n\n[G0]\nv\\0\\m=0003010203ff09\nv\\0\\i=ток\n\n");
    file.close();
    ModelGraphic model;
    attach(model);
    QVERIFY(loadIni(model));
    model.rebuild();

    const ModelGraphicItem *current = model.findItem(key(0, 1, 0));
    QCOMPARE(current->graphParameter()->value(), qint16(0));
    QCOMPARE(int(current->styleParameter()->width()), 3);
    QCOMPARE(current->styleParameter()->color(), QColor(3, 2, 1));
    QCOMPARE(current->formatParameter()->value(), qint16(9));
    QCOMPARE(current->descriptionParameter()->value(), QStringLiteral("ток"));
    // The row's other entries were missing from the file: those variables keep their own drawing.
    const ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    QCOMPARE(pv->graphParameter()->value(), qint16(1));
    QCOMPARE(pv->formatParameter()->value(), qint16(5));
    QVERIFY(pv->styleParameter()->color().alpha() != 0);
    const ModelGraphicItem *extra = model.findItem(key(0, 2, 0));
    QCOMPARE(extra->graphParameter()->value(), qint16(1));
    QCOMPARE(extra->formatParameter()->value(), qint16(5));
    QCOMPARE(extra->styleParameter()->color(), ParameterStyle::presetColor(5));
}

// Edits since the last load or save are replaced by the stored rows on every rebuild.
void TestModelGraphic::rebuildAppliesStoredDrawing()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    {
        ModelGraphic model;
        attach(model);
        model.rebuild();
        model.findItem(key(0, 1, 1))->graphParameter()->setValue(4);
        QVERIFY(saveIni(model));
    }
    // The next start: the rows are read before any device is there.
    ModelGraphic model;
    attach(model);
    QVERIFY(loadIni(model));
    model.rebuild();
    QCOMPARE(model.findItem(key(0, 1, 1))->graphParameter()->value(), qint16(4));
}

void TestModelGraphic::rebuildKeepsEditedDrawing_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("rebuild") << "rebuild";
    QTest::newRow("device list grows") << "grow";
    QTest::newRow("measuring of the first device off") << "off";
    QTest::newRow("measuring of the first device off and on") << "off on";
}

// Drawing settings edited on the monitor page since graphic.ini was read survive whatever makes
// the tree rebuild; each device keeps its own.
void TestModelGraphic::rebuildKeepsEditedDrawing()
{
    QFETCH(QString, change);
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, true);
    auto c = makeDevice(3, true);
    m_ports = {{0, {a.get(), b.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.findItem(key(0, 1, 1))->graphParameter()->setValue(4);
    model.findItem(key(0, 2, 1))->graphParameter()->setValue(4);
    QVERIFY(saveIni(model));

    ModelGraphicItem *pvA = model.findItem(key(0, 1, 1));
    pvA->descriptionParameter()->setText(QStringLiteral("расход"));
    ModelGraphicItem *pvB = model.findItem(key(0, 2, 1));
    pvB->graphParameter()->setValue(2);
    pvB->styleParameter()->setWidth(5);
    pvB->formatParameter()->setValue(3);
    pvB->descriptionParameter()->setText(QStringLiteral("давление"));

    if (change == "rebuild") {
        model.rebuild();
    } else if (change == "grow") {
        m_ports = {{0, {a.get(), b.get(), c.get()}}};
        model.rebuild();
    } else {
        a->setMeasureEnabled(false);
        model.rebuild();
        if (change == "off on") {
            a->setMeasureEnabled(true);
            model.rebuild();
        }
    }

    pvB = model.findItem(key(0, 2, 1));
    QCOMPARE(pvB->graphParameter()->value(), qint16(2));
    QCOMPARE(pvB->styleParameter()->width(), quint8(5));
    QCOMPARE(pvB->formatParameter()->value(), qint16(3));
    QCOMPARE(pvB->descriptionParameter()->value(), QStringLiteral("давление"));
    if (ModelGraphicItem *pv = model.findItem(key(0, 1, 1))) {
        QCOMPARE(pv->graphParameter()->value(), qint16(4));
        QCOMPARE(pv->descriptionParameter()->value(), QStringLiteral("расход"));
    }
}

void TestModelGraphic::iniEmpty()
{
    ModelGraphic model;
    QVERIFY(saveIni(model));
    QCOMPARE(readFile(iniPath()), QByteArray("[COMMON]\nconfCount=0\n&*prMaxPoint=10000\n&*prDrawErrors=1\n"
                                             "&*prHeaderFormat=0\n\n"));
    QVERIFY(!model.isChanged());
}

void TestModelGraphic::iniContent()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.settings()->prMaxPoint->setValue(500);
    model.settings()->prHeaderFormat->setValue(2);
    ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    pv->descriptionParameter()->setText(QStringLiteral("давление; @x"));
    pv->styleParameter()->setWidth(4);
    QVERIFY(saveIni(model));
    QVERIFY(model.isChanged());

    const QByteArray expected = QByteArray("[COMMON]\nconfCount=1\n&*prMaxPoint=500\n&*prDrawErrors=1\n"
                                           "&*prHeaderFormat=2\n\n[G0]\n") +
                                "v\\0\\m=01023c3cfaff05\nv\\0\\i=\n"
                                "v\\1\\m=0104ff3c1eff05\nv\\1\\i=" +
                                QString("давление; @x").toUtf8() +
                                "\n"
                                "v\\2\\m=0102008000ff05\nv\\2\\i=\n"
                                "v\\3\\m=01022882f0ff05\nv\\3\\i=\n"
                                "v\\4\\m=01028cd200ff05\nv\\4\\i=\n\n";
    QCOMPARE(readFile(iniPath()), expected);
}

// Saved, loaded into a fresh model (no devices yet, as at start-up) and saved again: the same bytes.
void TestModelGraphic::iniRoundTrip()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, true);
    m_ports = {{0, {a.get()}}, {2, {b.get()}}};
    ModelGraphic first;
    attach(first);
    first.rebuild();
    first.settings()->prMaxPoint->setValue(777);
    first.settings()->prDrawErrors->setValue(0);
    first.settings()->prHeaderFormat->setValue(1);
    ModelGraphicItem *qv = first.findItem(key(2, 2, 4));
    qv->descriptionParameter()->setText(QStringLiteral("@уровень=1"));
    qv->styleParameter()->setColor(QColor(1, 2, 3, 4));
    qv->formatParameter()->setValue(0);
    QVERIFY(saveIni(first));
    const QByteArray saved = readFile(iniPath());

    ModelGraphic second;
    QVERIFY(loadIni(second));
    QCOMPARE(second.settings()->prMaxPoint->value(), 777);
    QCOMPARE(second.maxPoints(), 777);
    QCOMPARE(second.settings()->prDrawErrors->value(), qint16(0));
    QCOMPARE(second.settings()->prHeaderFormat->value(), qint16(1));
    QVERIFY(!second.settings()->prMaxPoint->isChanged());
    QCOMPARE(second.storedConfig().size(), 2);
    QCOMPARE(second.storedConfig()[1][4].description, QStringLiteral("@уровень=1"));
    QVERIFY(saveIni(second));
    QCOMPARE(readFile(iniPath()), saved);

    // And into the tree once the devices are there.
    attach(second);
    second.rebuild();
    const ModelGraphicItem *restored = second.findItem(key(2, 2, 4));
    QCOMPARE(restored->styleParameter()->color(), QColor(1, 2, 3, 4));
    QCOMPARE(restored->descriptionParameter()->value(), QStringLiteral("@уровень=1"));
    QVERIFY(saveIni(second));
    QCOMPARE(readFile(iniPath()), saved);
}

void TestModelGraphic::iniClampsAndFillsMissing()
{
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[COMMON]\nconfCount=-5\n&*prMaxPoint=5\n\n[G0]\nv\\0\\m=0105\n\n");
    file.close();
    ModelGraphic model;
    model.settings()->prDrawErrors->setValue(0);
    QVERIFY(loadIni(model));
    QCOMPARE(model.storedConfig().size(), 0);
    // A buffer size outside its limits takes the default, not the limit.
    QCOMPARE(model.settings()->prMaxPoint->value(), ModelGraphicSettings::defaultMaxPoint);
    QCOMPARE(model.settings()->prDrawErrors->value(), qint16(0)); // missing key: unchanged

    // A drawing missing or cut off is none: the variable keeps its own (a cut-off one would read
    // its missing bytes as 0, a format of no decimals).
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[COMMON]\nconfCount=2\n\n[G1]\nv\\2\\m=0105\nv\\3\\m=0102ff0000ff03\n\n");
    file.close();
    QStringList replaced;
    QVERIFY(loadIni(model, &replaced));
    QCOMPARE(model.storedConfig().size(), 2);
    QVERIFY(!model.storedConfig()[0][0].stored);
    QVERIFY(!model.storedConfig()[1][2].stored);
    QVERIFY(model.storedConfig()[1][3].stored);
    QCOMPARE(model.storedConfig()[1][3].toText(), QStringLiteral("0102ff0000ff03"));
    QCOMPARE(replaced.size(), 1);
    QVERIFY2(replaced.first().startsWith(QStringLiteral("[G1] v\\2\\m=0105 → ")), qPrintable(replaced.first()));

    // A choice outside its list, or blank, takes its default.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[COMMON]\nconfCount=0\n&*prDrawErrors=7\n&*prHeaderFormat=-3\n\n");
    file.close();
    model.settings()->prHeaderFormat->setValue(2);
    QVERIFY(loadIni(model));
    QCOMPARE(model.settings()->prDrawErrors->value(), qint16(1));
    QCOMPARE(model.settings()->prHeaderFormat->value(), qint16(0));
    QVERIFY(model.settings()->committedDrawErrors());

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[COMMON]\nconfCount=0\n&*prDrawErrors=\n&*prHeaderFormat=77\n&*prMaxPoint=999999999\n\n");
    file.close();
    model.settings()->prDrawErrors->setValue(0);
    model.settings()->prHeaderFormat->setValue(2);
    model.settings()->prMaxPoint->setValue(500);
    QVERIFY(loadIni(model, &replaced));
    QCOMPARE(model.settings()->prDrawErrors->value(), qint16(1));
    QCOMPARE(model.settings()->prHeaderFormat->value(), qint16(0));
    QCOMPARE(model.settings()->prMaxPoint->value(), ModelGraphicSettings::defaultMaxPoint);
    QCOMPARE(replaced.size(), 3);
}

// A hand-edited graphic.ini: a graph, pen width or number of decimals the plot cannot take gets
// its default, and the store notes the entry, the field and both values.
void TestModelGraphic::iniDrawingOutOfRangeTakesDefault_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("taken");
    QTest::addColumn<QString>("logged");
    QTest::newRow("graph 255") << QByteArray("ff0200ff00ff05") << "010200ff00ff05" << "номер графика 255";
    QTest::newRow("width 255") << QByteArray("01ff00ff00ff05") << "010200ff00ff05" << "толщина линии 255";
    QTest::newRow("99 decimals") << QByteArray("010200ff00ff63") << "010200ff00ff07" << "число знаков 99";
    QTest::newRow("all in range") << QByteArray("050500ff00ff09") << "050500ff00ff09" << "";
    QTest::newRow("hairline, not shown") << QByteArray("00000000000000") << "00000000000000" << "";
}

void TestModelGraphic::iniDrawingOutOfRangeTakesDefault()
{
    QFETCH(QByteArray, stored);
    QFETCH(QString, taken);
    QFETCH(QString, logged);
    QFile file(iniPath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[COMMON]\nconfCount=1\n\n[G0]\nv\\0\\m=010200ff00ff05\nv\\3\\m=" + stored + "\n\n");
    file.close();
    ModelGraphic model;
    QStringList replaced;
    QVERIFY(loadIni(model, &replaced));
    QCOMPARE(model.storedConfig()[0][3].toText(), taken);
    QCOMPARE(model.storedConfig()[0][0].toText(), QStringLiteral("010200ff00ff05"));
    if (logged.isEmpty()) {
        QCOMPARE(replaced, QStringList());
        return;
    }
    QCOMPARE(replaced.size(), 1);
    const QString text = replaced.first();
    QVERIFY2(text.contains(logged) && text.startsWith(QStringLiteral("[G0] v\\3\\m=") + QString::fromLatin1(stored)),
             qPrintable(text));
}

// Two checked variables of one device with 3 and 5 samples give 5 rows; a gap shows as "-"; the
// numbers keep their point under a decimal-comma locale.
void TestModelGraphic::exportColumns()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    Settings::instance()->setValue(idFloatDec, 2);
    QVERIFY(model.setData(model.index(0, 0, model.index(0, 0)), Qt::Checked, Qt::CheckStateRole));
    ModelGraphicItem *current = model.findItem(key(0, 1, 0));
    ModelGraphicItem *pv = model.findItem(key(0, 1, 1));
    current->setUnitsText(QStringLiteral("мА"));
    pv->setUnitsText(QStringLiteral("кПа"));
    const double gap = std::nan("");
    const double currents[] = {4.0, 4.25, gap};
    for (int i = 0; i < 3; ++i)
        current->appendSample(1.5 + i, currents[i], 100);
    const double pvs[] = {10.125, -0.5, 12.0, 1e-9, 123456.789};
    for (int i = 0; i < 5; ++i)
        pv->appendSample(1.5 + i, pvs[i], 100);

    const QString path = m_dir.filePath(QStringLiteral("columns.csv"));
    QVERIFY(model.exportData(path));
    const QString name = deviceHeading(model, 0, 1);
    const QByteArray expected = QString("Время мс;" + name + "Ток мА;" + name + "PV кПа\r\n"
                                        "1500.00000000;4.00000000;10.12500000\r\n"
                                        "2500.00000000;4.25000000;-0.50000000\r\n"
                                        "3500.00000000;-;12.00000000\r\n"
                                        "4500.00000000;-;0.00000000\r\n"
                                        "5500.00000000;-;123456.78900000\r\n")
                                    .toUtf8();
    QCOMPARE(readFile(path), expected);
}

void TestModelGraphic::exportHeaderOnly()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.findItem(key(0, 1, 1))->setUnitsText(QStringLiteral("°C"));
    // A checked device row is not a column.
    QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
    const QString path = m_dir.filePath(QStringLiteral("header.txt"));
    QVERIFY(model.exportData(path));
    QCOMPARE(readFile(path), QString("Время мс;" + deviceHeading(model, 0, 1) + "PV °C\r\n").toUtf8());
}

void TestModelGraphic::exportNothingChecked()
{
    ModelLog log;
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.findItem(key(0, 1, 1))->appendSample(1.0, 2.0, 100);
    QVERIFY(model.setData(model.index(1, 0, model.index(0, 0)), Qt::Unchecked, Qt::CheckStateRole));

    const QString path = m_dir.filePath(QStringLiteral("empty.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();
    QVERIFY(!model.exportData(path));
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), QByteArray());
    QTRY_COMPARE(log.items().size(), 1);
    QCOMPARE(log.items().at(0).text, QStringLiteral("Список данных пуст!"));
    QCOMPARE(int(log.items().at(0).level), 4);
}

// Columns follow the flat list: devices in order, their variables in kind order, whatever order
// they were checked in; a column without a sample at a row's time shows "-".
void TestModelGraphic::exportGroupsByDevice()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, true);
    m_ports = {{0, {a.get()}}, {1, {b.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    const QModelIndex deviceB = model.index(1, 0);
    QVERIFY(model.setData(model.index(4, 0, deviceB), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(model.setData(model.index(1, 0, deviceB), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(model.setData(model.index(2, 0, model.index(0, 0)), Qt::Checked, Qt::CheckStateRole));
    for (int kind : {1, 2})
        model.findItem(key(0, 1, kind))->appendSample(0.001, kind, 100);
    model.findItem(key(0, 1, 1))->appendSample(0.002, 7.0, 100);
    model.findItem(key(1, 2, 4))->appendSample(0.0015, 3.0, 100);
    model.findItem(key(1, 2, 1))->appendSample(0.0015, 9.0, 100); // unchecked

    const QString path = m_dir.filePath(QStringLiteral("groups.txt"));
    QVERIFY(model.exportData(path));
    const QString a1 = deviceHeading(model, 0, 1);
    const QString b2 = deviceHeading(model, 1, 2);
    QCOMPARE(readFile(path), QString("Время мс;" + a1 + "PV ;" + a1 + "SV ;" + b2 + "QV \r\n"
                                     "1.00000000;1.00000000;2.00000000;-\r\n"
                                     "1.50000000;-;-;3.00000000\r\n"
                                     "2.00000000;7.00000000;-;-\r\n")
                                 .toUtf8());
}

void TestModelGraphic::exportUnwritablePath()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    QVERIFY(!model.exportData(m_dir.filePath(QStringLiteral("no/such/folder/x.csv"))));
    QVERIFY(!model.exportData(m_dir.path()));
}

// The export copies the samples a chunk at a time while a port thread goes on appending to the
// full buffer: the file holds exactly the samples there were when it began, none trimmed away
// between chunks, and the buffer is trimmed again afterwards.
void TestModelGraphic::exportWhilePortsAppend()
{
    Watchdog watchdog(30);
    ModelGraphic model;
    const int count = 20000;
    ModelGraphicItem *pv = pvWithFullHistory(model, count, 0.0);

    // What malloc has handed out, by its own count.
    const auto heap = [] {
#ifdef __GLIBC__
        const struct mallinfo2 info = mallinfo2();
        return qint64(info.uordblks + info.hblkhd);
#else
        return qint64(0);
#endif
    };
    const qint64 heapBefore = heap();
    const QString path = m_dir.filePath(QStringLiteral("growing.csv"));
    // From the moment the export opens its file.
    FastPort port(model, QString(), [&] { return QFile::exists(path); });
    const int fedBefore = port.fed;
    const bool saved = model.exportData(path);
    const int fedDuring = port.fed - fedBefore;
    // The buffer grows past its size while the export holds the trims; its room is still the
    // size's, not that of a buffer without bounds.
    // (A sanitizer's malloc leaves glibc's count at zero.)
    const qint64 heapGrowth = heap() - heapBefore;
    if (heapBefore > 0)
        QVERIFY2(heapGrowth < 64 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes more").arg(heapGrowth)));
    const int fedAfterExport = port.fed;
    QTRY_VERIFY(port.fed > fedAfterExport);
    port.halt();
    QVERIFY(saved);
    QVERIFY2(fedDuring > 1, "the port thread waited for the whole export");

    // The oldest samples kept when it began, each once and in order, then the port's.
    QList<QByteArray> rows = readFile(path).split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    rows.removeFirst();
    QVERIFY2(rows.size() > count / 2, qPrintable(QString::number(rows.size())));
    double previous = qQNaN();
    bool portSamples = false;
    for (const QByteArray &row : qAsConst(rows)) {
        const QList<QByteArray> fields = row.trimmed().split(';');
        QCOMPARE(fields.size(), 2);
        const double value = fields.at(1).toDouble();
        if (value == -1.0) {
            portSamples = true;
            continue;
        }
        QVERIFY2(!portSamples, "history after the port's samples");
        if (!qIsNaN(previous))
            QCOMPARE(value, previous + 1);
        previous = value;
    }
    QCOMPARE(previous, double(count - 1));
    model.lock();
    const int kept = pv->sampleCount();
    model.unlock();
    QVERIFY2(kept <= count, qPrintable(QString::number(kept)));
}

// A port thread's feed takes a variable's store past half its buffer while an export holds the
// trims: the summaries take their room for the buffer's size there, and the feeds after the
// export take no block by copying them (a million samples' summaries are megabytes, copied under
// the lock). The export writes into a pipe that is read only once the port has fed, so the feed
// falls within the export, where the trims are held, whatever the threads' timing.
void TestModelGraphic::portCrossesHalfDuringExport()
{
    Watchdog watchdog(30, "the export into a pipe");
    ModelGraphic model;
    const int maxPoints = ModelGraphicSettings::defaultMaxPoint;
    ModelGraphicItem *pv = pvWithFullHistory(model, maxPoints, 0.0);
    // A sample short of half the buffer; more than a pipe holds once written out.
    pv->clearSamples();
    const int history = maxPoints / 2 - 1;
    for (int i = 0; i < history; ++i)
        pv->appendSample(i - history, i, maxPoints, maxPoints);
    const QByteArray path = QFile::encodeName(m_dir.filePath(QStringLiteral("half.csv")));
    ::unlink(path.constData());
    QCOMPARE(::mkfifo(path.constData(), 0600), 0);

    std::mutex mutex;
    std::condition_variable changed;
    // The port is done feeding while the trims are held, or gave up once the export returned.
    bool portFed = false;
    bool exported = false;
    std::atomic<bool> exportReturned{false};
    bool heldAfterFeeds = false;
    size_t largestAfter = 0;
    const auto held = [&model] {
        std::lock_guard<ModelGraphic> guard(model);
        return model.sampleLimit() == std::numeric_limits<int>::max();
    };
    std::thread port([&] {
        ModelGraphic::DeviceReadings readings;
        readings[1].present = true;
        readings[1].value = -1.0;
        // An export that writes without holding the trims blocks in the pipe, and never returns
        // while the port waits: the port gives up in time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        bool sawHold = false;
        while (!(sawHold = held()) && !exportReturned && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        if (sawHold) {
            model.appendReadings(readings, 0, 1);
            model.appendReadings(readings, 0, 1);
            heldAfterFeeds = held();
        }
        std::unique_lock<std::mutex> lock(mutex);
        portFed = true;
        changed.notify_all();
        changed.wait(lock, [&] { return exported; });
        lock.unlock();
        // Past the first trim.
        largestAfter = LargestNew::whileRunning([&] {
            for (int i = 0; i < maxPoints; ++i)
                model.appendReadings(readings, 0, 1);
        });
    });
    qint64 read = 0;
    std::atomic<bool> readerOpened{false};
    std::thread reader([&] {
        const int fd = ::open(path.constData(), O_RDONLY);
        readerOpened = true;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return portFed; });
        }
        char buffer[65536];
        for (ssize_t got; fd >= 0 && (got = ::read(fd, buffer, sizeof buffer)) > 0;)
            read += got;
        if (fd >= 0)
            ::close(fd);
    });
    const bool saved = model.exportData(QFile::decodeName(path));
    exportReturned = true;
    // An export that never opened the pipe leaves the reader waiting for a writer: one comes
    // and goes (it can open only while the reader waits).
    while (!readerOpened) {
        const int unblock = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            ::close(unblock);
        std::this_thread::yield();
    }
    reader.join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        exported = true;
        changed.notify_all();
    }
    port.join();
    ::unlink(path.constData());
    QVERIFY(saved);
    QVERIFY2(heldAfterFeeds, "the export let the trims go before the port fed");
    QVERIFY2(read > 65536, qPrintable(QStringLiteral("the export wrote %1 bytes").arg(read)));
    QVERIFY2(largestAfter <= 1024,
             qPrintable(QStringLiteral("after the export: a block of %1 bytes").arg(largestAfter)));
    model.lock();
    const int kept = pv->sampleCount();
    model.unlock();
    QVERIFY(kept <= maxPoints && kept >= maxPoints * 99 / 100);
}

// The unit changes while an export copies its chunks: the column ends with the samples of the
// unit its heading names, and none of the new unit's samples comes into it.
void TestModelGraphic::exportEndsColumnAtUnitChange()
{
    Watchdog watchdog(30);
    ModelGraphic model;
    ModelGraphicItem *pv = pvWithFullHistory(model, 20000, 1000.0);
    pv->setUnitsText(QStringLiteral("кПа"));

    const QString path = m_dir.filePath(QStringLiteral("unitchange.csv"));
    // Once the first block of rows is in the file: the heading is written, chunks are to come.
    FastPort port(model, QStringLiteral("МПа"), [&] { return QFileInfo(path).size() > 0; });
    const bool saved = model.exportData(path);
    const int fedAfterExport = port.fed;
    // Until the port has fed more than the buffer holds, however few it fed during the export: the
    // old unit's samples are then trimmed away (a slow port, as under a sanitizer, feeds few).
    QTRY_VERIFY_WITH_TIMEOUT(port.fed > fedAfterExport + 2000 && port.fed > 20000, 20000);
    port.halt();
    QVERIFY(saved);

    QList<QByteArray> rows = readFile(path).split('\n');
    QCOMPARE(rows.takeLast(), QByteArray());
    QCOMPARE(rows.takeFirst(), QString("Время мс;" + deviceHeading(model, 0, 1) + "PV кПа\r").toUtf8());
    for (const QByteArray &row : qAsConst(rows)) {
        const QList<QByteArray> fields = row.trimmed().split(';');
        QCOMPARE(fields.size(), 2);
        QVERIFY2(fields.at(1).toDouble() >= 1000.0, row.constData());
    }
    model.lock();
    QCOMPARE(pv->unitsText(), QStringLiteral("МПа"));
    QCOMPARE(pv->samples()->constBegin()->value, -1.0);
    model.unlock();
}

// A view may paint while the GUI thread holds the model's lock (a plot redraw, an export); data()
// must not lock it again.
void TestModelGraphic::dataWhileLockHeld()
{
    auto a = makeDevice(1, true);
    m_ports = {{0, {a.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    Watchdog watchdog(10);
    model.lock();
    const QString text = model.index(1, 0, model.index(0, 0)).data().toString();
    model.unlock();
    QCOMPARE(text, QStringLiteral("PV  -"));
}

// A port thread keeps polling while the GUI thread rebuilds the tree under a view and reads every
// row; run under ThreadSanitizer as well.
void TestModelGraphic::feederDuringRebuilds()
{
    auto a = makeDevice(1, true);
    auto b = makeDevice(2, true);
    m_ports = {{0, {a.get(), b.get()}}};
    ModelGraphic model;
    attach(model);
    model.rebuild();
    model.settings()->prMaxPoint->setValue(100);
    model.settings()->commit();
    QTreeView view;
    view.setModel(&model);
    view.show();
    Watchdog watchdog(60);

    std::atomic<bool> stop{false};
    std::atomic<int> polls{0};
    std::thread port([&] {
        double value = 0.0;
        while (!stop) {
            for (DeviceUnknown *device : {a.get(), b.get()}) {
                // Written under the value lock as a reply's decoding does, then fed as the engine does.
                {
                    std::lock_guard<std::mutex> values(device->valueMutex);
                    setPoll(device->measCommon, value, -value,
                            (polls % 7) ? HParameter::StateRead : HParameter::StateFailed);
                }
                model.appendDeviceValues(device, 0, device->pollingAddress());
            }
            value += 1.0;
            ++polls;
        }
    });

    for (int round = 0; round < 200; ++round) {
        if (round % 50 == 25) {
            model.clearSamples();
            model.settings()->prDrawErrors->setValue(qint16(round % 2));
            model.settings()->commit();
        }
        model.rebuild();
        view.expandAll();
        for (const QModelIndex &index : collectModelIndexes(&model))
            index.data();
        model.lock();
        for (const ModelGraphicItem *item : model.items())
            item->meanValue();
        model.unlock();
        QCoreApplication::processEvents();
    }
    stop = true;
    port.join();
    QVERIFY(polls > 0);
    QCoreApplication::processEvents();
    for (const ModelGraphicItem *item : model.items())
        QVERIFY(item->sampleCount() <= 101);
}

QTEST_MAIN(TestModelGraphic)
#include "tst_modelgraphic.moc"
