/*
 * Checks the tree that ModelDevices builds from the ports and their devices, using real port
 * handlers that talk to simulated lines. A test first stores the settings that shape the tree,
 * then startPorts() creates the lines and waits for the workers, searchAll() lets them find the
 * devices, and after that the model is built. The order matters: a search needs live workers, and
 * the model keeps its rows until rebuild(), even if a later search replaces the devices. Switching
 * measurement goes the other way, from a row's check box down to the device.
 */
#include "appearancesetup.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartsimulator.h"
#include "modeldevices.h"
#include "modellog.h"
#include "modelports.h"
#include "porthandler.h"
#include "settings.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

namespace {

// Named after its device type, so that rows can be told apart.
class NamedDevice : public HartDevice
{
public:
    // The type is written in decimal: 0x1111 gives "Прибор 4369". Tests build the expected text
    // with the same arg() call.
    explicit NamedDevice(quint16 type) { modelName = QStringLiteral("Прибор %1").arg(type); }

protected:
    // The builders stay empty because the rows tested here use nothing but the device's name,
    // address, id and measurement flag.
    void buildListItems() override {}
    void buildParameters() override {}
    void buildCommands() override {}
    void buildActions() override {}
    void buildMenuList() override {}
};

// A copy of the roles of one model row, so that a test can compare plain values after reading a
// whole level of the tree.
struct Row
{
    int type;
    int port;
    int device;
    // Counts the rows of the whole tree from top to bottom, children included. With two port nodes
    // holding one device each, the second node is 3, its device 4 and the monitor 5.
    int sequence;
    // The expected keys of port and device rows fit sequence * 1000 + port position: sequence 3 at
    // port 2 gives 3002. The settings row has -1 and the monitor row 999 instead.
    int key;
    QString text;
};

// Reads one level of the tree. Without a parent it gives the top rows; the devices under a port
// node need a second call with that node's index.
QList<Row> rows(ModelDevices &model, const QModelIndex &parent = QModelIndex())
{
    QList<Row> out;
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        out.append({i.data(ModelDevices::TypeRole).toInt(), i.data(ModelDevices::PortPositionRole).toInt(),
                    i.data(ModelDevices::DevicePositionRole).toInt(), i.data(ModelDevices::SequenceRole).toInt(),
                    i.data(HTreeModel::KeyRole).toInt(), i.data().toString()});
    }
    return out;
}

// Asks the device itself and not the model, so a test can tell a changed check box from a changed
// device. The handler is locked while its device list is read. A device must exist at the given
// position; if the callback is not run, the answer is false.
bool deviceMeasure(ModelPorts &ports, int position, int device)
{
    bool on = false;
    ports.ports().at(position)->withHartHandler([&](HartHandler *handler) {
        handler->lock();
        on = handler->devices().value(device)->measureEnabled;
        handler->unlock();
    });
    return on;
}

} // namespace

class TestModelDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<uchar>("uchar");
        setupAppearance();
        m_log = new ModelLog(this);
        // Gives the devices found in a search a name that shows their type, which is how the tests
        // recognise which device stands in a row.
        HartDeviceBuilder::setFallbackCreator([](quint16 type) -> HartDevice * { return new NamedDevice(type); });
        // Set once here and not in init(), because no test in this class changes it.
        Settings::instance()->prSearchLimit.setValue(0);
    }

    // The baseline is port nodes, monitor shown, plain device names and measurement on after a
    // search. A test then changes just the settings it is about, and nothing leaks in from the
    // test before it.
    void init()
    {
        Settings *settings = Settings::instance();
        settings->setValue(idDisplayType, 1u);
        settings->setValue(idDisplayMonitor, true);
        settings->setValue(idTreeDisplayAddress, false);
        settings->setValue(idTreeDisplayId, false);
        settings->setValue(idMeasureAfterSearch, true);
        // The lines of the previous test are closed only now, when its local ModelPorts and the
        // workers using those lines are already gone.
        m_simulators.clear();
        m_available.clear();
    }

    void noPortGivesSettingsAndMonitor()
    {
        ModelPorts ports;
        ModelDevices model(nullptr, &ports);
        const QList<Row> list = rows(model);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).text, QStringLiteral("Настройки"));
        QCOMPARE(list.at(0).key, -1);
        QCOMPARE(list.at(1).text, QStringLiteral("Монитор"));
        QCOMPARE(list.at(1).type, 3);
        QCOMPARE(list.at(1).key, 999);
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Список меню"));
        // Only device rows have a check box.
        for (int r = 0; r < model.rowCount(); ++r) {
            QVERIFY(!model.index(r, 0).data(Qt::CheckStateRole).isValid());
            QVERIFY(!(model.flags(model.index(r, 0)) & Qt::ItemIsUserCheckable));
        }

        Settings::instance()->setValue(idDisplayMonitor, false);
        // The monitor setting shapes the rows, so it takes effect with a rebuild, unlike the text
        // options in deviceTextOptions().
        model.rebuild();
        QCOMPARE(model.rowCount(), 1);
    }

    void portsAsNodesOrFlat_data()
    {
        // The column is unsigned like the stored setting: 1 puts devices under port nodes, 0 lists
        // them at the top level.
        QTest::addColumn<uint>("displayType");
        QTest::newRow("port nodes") << 1u;
        QTest::newRow("flat") << 0u;
    }

    // Switched-on ports at positions 0 and 2 with one device each; the port between is off.
    void portsAsNodesOrFlat()
    {
        QFETCH(uint, displayType);
        Settings::instance()->setValue(idDisplayType, displayType);
        ModelPorts ports;
        startPorts(ports, {0x1111, -1, 0x2222});
        searchAll(ports);
        // A port whose name the user cleared goes by its port's own name.
        PortSettings unnamed = ports.ports().at(0)->settings();
        // The name is cleared after startPorts() has given the port one, and before the model is
        // built, so the node must fall back to portName.
        unnamed.name.clear();
        ports.ports().at(0)->setSettings(unnamed);
        ModelDevices model(nullptr, &ports);

        const QList<Row> top = rows(model);
        if (displayType == 1) {
            // Settings, two port nodes and the monitor. The switched-off port in the middle gets
            // no row.
            QCOMPARE(top.size(), 4);
            QCOMPARE(top.at(1).type, 1);
            QCOMPARE(top.at(1).text, unnamed.portName);
            QCOMPARE(top.at(1).port, 0);
            QCOMPARE(top.at(1).key, 1000);
            QCOMPARE(top.at(2).type, 1);
            // The position is that of the port in ModelPorts, not a count of visible nodes, so it
            // stays 2 although the port before it is hidden.
            QCOMPARE(top.at(2).port, 2);
            QCOMPARE(top.at(2).sequence, 3);
            QCOMPARE(top.at(2).key, 3002);
            QCOMPARE(top.at(2).text, QStringLiteral("Линия 2"));
            const QList<Row> second = rows(model, model.index(2, 0));
            QCOMPARE(second.size(), 1);
            QCOMPARE(second.at(0).type, 2);
            QCOMPARE(second.at(0).port, 2);
            QCOMPARE(second.at(0).device, 0);
            QCOMPARE(second.at(0).sequence, 4);
            QCOMPARE(second.at(0).text, QStringLiteral("Прибор %1").arg(0x2222));
            QCOMPARE(top.at(3).sequence, 5);
        } else {
            QCOMPARE(top.size(), 4);
            QCOMPARE(top.at(1).type, 2);
            QCOMPARE(top.at(1).sequence, 1);
            QCOMPARE(top.at(1).text, QStringLiteral("Прибор %1").arg(0x1111));
            QCOMPARE(top.at(2).type, 2);
            QCOMPARE(top.at(2).port, 2);
            QCOMPARE(top.at(2).sequence, 2);
            // Without port nodes the same port's row comes second after the settings, so its key
            // is 2002 here against 3002 for the node in the tree.
            QCOMPARE(top.at(2).key, 2002);
            QCOMPARE(top.at(3).type, 3);
        }
    }

    void deviceTextOptions_data()
    {
        QTest::addColumn<bool>("address");
        QTest::addColumn<bool>("id");
        QTest::addColumn<QString>("text");
        // The options add to the name in a fixed order, address before id. The address is 0
        // because startPorts() puts its device there, and 1234 is the id the test passes to it.
        const QString name = QStringLiteral("Прибор %1").arg(0x3333);
        QTest::newRow("plain") << false << false << name;
        QTest::newRow("address and id") << true << true << name + QStringLiteral(", 0, 1234");
        QTest::newRow("id only") << false << true << name + QStringLiteral(", 1234");
        QTest::newRow("address only") << true << false << name + QStringLiteral(", 0");
    }

    void deviceTextOptions()
    {
        QFETCH(bool, address);
        QFETCH(bool, id);
        QFETCH(QString, text);
        Settings::instance()->setValue(idDisplayType, 0u);
        ModelPorts ports;
        startPorts(ports, {0x3333}, 1234);
        searchAll(ports);
        // Built while both options are still off, so the expected text can come only from settings
        // read later, in data().
        ModelDevices model(nullptr, &ports);
        // Read at every paint: no rebuild needed.
        Settings::instance()->setValue(idTreeDisplayAddress, address);
        Settings::instance()->setValue(idTreeDisplayId, id);
        QCOMPARE(model.index(1, 0).data().toString(), text);
    }

    // The port's worker has not created its handler yet: its node, no device row.
    void portWithoutWorkerHasNoDevices()
    {
        ModelPorts ports;
        m_available = {listed(QStringLiteral("/dev/null-port"), QStringLiteral("A"))};
        ports.setPortLister([this]() { return m_available; });
        ports.refresh();
        // Ticking the box marks the port as switched on but starts no thread; updateThreads() is
        // not called here. The port therefore has a node and no handler to ask for devices.
        ports.setData(ports.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        ModelDevices model(nullptr, &ports);
        const QList<Row> top = rows(model);
        QCOMPARE(top.size(), 3);
        QCOMPARE(top.at(1).type, 1);
        QCOMPARE(model.rowCount(model.index(1, 0)), 0);
    }

    void checkBoxSwitchesMeasurement()
    {
        Settings::instance()->setValue(idDisplayType, 0u);
        ModelPorts ports;
        startPorts(ports, {0x4444});
        searchAll(ports);
        ModelDevices model(nullptr, &ports);
        int graphRebuilds = 0;
        model.setGraphRebuild([&graphRebuilds]() { ++graphRebuilds; });
        // This index is used up to the next rebuild(). After that the row is looked up anew, as a
        // rebuilt model need not keep old indexes valid.
        const QModelIndex row = model.index(1, 0);
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(model.flags(row) & Qt::ItemIsUserCheckable);
        QVERIFY(deviceMeasure(ports, 0, 0));

        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QVERIFY(model.setData(row, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!deviceMeasure(ports, 0, 0));
        QCOMPARE(row.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // One click must give one dataChanged and one rebuild of the graphs, while the flag in the
        // device is already switched.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(graphRebuilds, 1);

        model.setData(row, Qt::Checked, Qt::CheckStateRole);
        QVERIFY(deviceMeasure(ports, 0, 0));
        // The tick survives a rebuild because the state lives in the device and not in the row.
        model.rebuild();
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    }

    // A search since the rebuild put another device at the row's position: the row's check box
    // must not switch that device.
    void staleRowLeavesNewDeviceAlone()
    {
        Settings::instance()->setValue(idDisplayType, 0u);
        ModelPorts ports;
        startPorts(ports, {0x5555});
        searchAll(ports);
        ModelDevices model(nullptr, &ports);
        // The new device answers at the same address but has another type and id. After the second
        // search it takes position 0 in the handler, while the model still holds the row made for
        // 0x5555.
        m_simulators.front()->removeDevices();
        m_simulators.front()->addDevice(SimulatedDevice::other(0, 0x0026, 0x5556, 99));
        searchAll(ports);

        model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        // Measurement of the new device is still on, as the search left it. The rebuild after this
        // check brings the row in line with the device.
        QVERIFY(deviceMeasure(ports, 0, 0));
        model.rebuild();
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Прибор %1").arg(0x5556));
    }

private:
    static PortSettings listed(const QString &portName, const QString &serial)
    {
        PortSettings s;
        s.portName = portName;
        s.serialNumber = serial;
        return s;
    }

    // One port per entry: a simulated line with one device of that type at address 0, or a
    // switched-off port for -1. Ports are named "Линия <position>".
    void startPorts(ModelPorts &ports, const QList<int> &types, quint32 deviceId = 1)
    {
        for (int i = 0; i < types.size(); ++i) {
            if (types.at(i) < 0) {
                m_available.append(listed(QStringLiteral("/dev/absent%1").arg(i), QString::number(i)));
                continue;
            }
            // Held through unique_ptr, so a simulator stays at its address when the vector grows
            // and the reference taken below remains valid.
            m_simulators.emplace_back(std::make_unique<HartSimulator>());
            HartSimulator &simulator = *m_simulators.back();
            QVERIFY2(simulator.isOpen(), qPrintable(simulator.errorString()));
            simulator.addDevice(SimulatedDevice::other(0, 0x0026, quint16(types.at(i)), deviceId));
            m_available.append(listed(simulator.portName(), QString::number(i)));
        }
        // The lister reads m_available at every refresh(), so the list has to be complete before
        // the call below.
        ports.setPortLister([this]() { return m_available; });
        ports.refresh();
        // Relies on the ports standing in the order in which they were listed, so that index i
        // means the same in types and in ports().
        for (int i = 0; i < types.size(); ++i) {
            PortHandler *port = ports.ports().at(i);
            PortSettings s = port->settings();
            s.name = QStringLiteral("Линия %1").arg(i);
            s.check = types.at(i) >= 0;
            s.timeout = 300;
            port->setSettings(s);
        }
        // The settings were written straight into the handlers, so the model is told once, after
        // the last of them. The loop below then waits for the workers of the switched-on ports,
        // since a search needs them.
        ports.rebuild();
        for (int i = 0; i < types.size(); ++i) {
            if (types.at(i) >= 0)
                QTRY_VERIFY(ports.ports().at(i)->isWorkerAlive());
        }
    }

    void searchAll(ModelPorts &ports)
    {
        // The spy has to exist before the search starts, or an early finish would go unrecorded.
        // The wait gives up after 10 seconds.
        QSignalSpy finish(&ports, &ModelPorts::signalSeachFinish);
        ports.startSearch();
        QVERIFY(finish.wait(10000));
    }

    ModelLog *m_log = nullptr;
    // Must outlive the ports of a test, which is why the lines are members and the ModelPorts
    // objects are local.
    std::vector<std::unique_ptr<HartSimulator>> m_simulators;
    QList<PortSettings> m_available;
};

QTEST_MAIN(TestModelDevices)
#include "tst_modeldevices.moc"
