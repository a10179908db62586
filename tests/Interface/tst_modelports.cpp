/*
 * Checks ModelPorts, the list of ports with a worker for those in use: how a refresh matches
 * adapters to known ports, how the list is edited, saved and loaded, and how an action over
 * several ports ends in one result. The system's port list comes from the lister given to the
 * model, so a test plugs or unplugs an adapter by changing m_available and calling refresh(). Some
 * tests start no worker and emit the ports' signals by hand, while others search simulated lines.
 * Ticking a port changes its settings at once, but its thread follows only with updateThreads(),
 * refresh() or a similar call.
 */
#include "configuratorbackenddirect.h"
#include "hartactioninput.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartsimulator.h"
#include "harttaskhandler.h"
#include "logrecorder.h"
#include "modellog.h"
#include "modelports.h"
#include "parameterstring.h"
#include "porthandler.h"
#include "settings.h"
#include "testhartdevice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

// Has to stand outside the unnamed namespace, because the macro specialises a template that
// belongs to the global one.
Q_DECLARE_METATYPE(QList<PortSettings>)

namespace {

// The least a found device needs.
class PlainDevice : public HartDevice
{
protected:
    // The builders stay empty: the port tests need devices that can be found and counted, not
    // their contents.
    void buildListItems() override {}
    void buildParameters() override {}
    void buildCommands() override {}
    void buildActions() override {}
    void buildMenuList() override {}
};

// Stands for one adapter as the system would list it. An empty serial number leaves the port name
// to recognise it by, and type 1 is the type refresh() switches on by itself.
PortSettings listed(const QString &portName, const QString &serial = QString(), quint8 type = 0)
{
    PortSettings s;
    s.portName = portName;
    s.serialNumber = serial;
    s.description = QStringLiteral("Адаптер");
    s.type = type;
    return s;
}

// Gives the system names in the order of the rows, not the names the user has given to the ports.
QStringList portNames(ModelPorts &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.index(row, 0).data(ModelPorts::PortNameRole).toString();
    return names;
}

// A file that cannot be opened gives an empty array, so a missing file fails the comparison that
// follows instead of needing a check of its own.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The group is read first in write mode too, then filled by serialize() and written with
// writeGroup(). The function returns nothing because QVERIFY leaves it with a bare return.
void savePorts(ModelPorts &model, const QString &path)
{
    ConfiguratorBackendDirect backend;
    backend.open(ConfiguratorBackend::ModeWrite, path);
    backend.readGroup(QStringLiteral("PORTS"));
    model.serialize(&backend);
    backend.writeGroup();
    QVERIFY(backend.close());
}

// Uses the same serialize() as savePorts(); the mode the backend was opened in decides the
// direction. Nothing is written back, so there is no writeGroup() here.
void loadPorts(ModelPorts &model, const QString &path)
{
    ConfiguratorBackendDirect backend;
    backend.open(ConfiguratorBackend::ModeRead, path);
    backend.readGroup(QStringLiteral("PORTS"));
    model.serialize(&backend);
    backend.close();
}

} // namespace

class TestModelPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<uchar>("uchar");
        Settings::create();
        m_log = new ModelLog(this);
        // One test replaces this creator for its own devices and puts this one back at its end,
        // because the creator is shared by the whole run.
        HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new PlainDevice; });
    }

    void init()
    {
        // Reset for every test, as switchingOffDuringASearchNeverHangs() raises the limit to make
        // its search long.
        Settings::instance()->prSearchLimit.setValue(0);
        m_available.clear();
    }

    void refreshKeepsTheSettingsOfKnownPorts()
    {
        ModelPorts model;
        model.setPortLister([this]() { return m_available; });
        m_available = {listed(QStringLiteral("ttyS1"), QStringLiteral("B"))};
        model.refresh();
        // Almost every field gets a value unlike its default, so a field that a refresh forgets to
        // carry over fails a check below.
        PortSettings named = model.ports().at(0)->settings();
        named.name = QStringLiteral("Линия");
        named.timeout = 900;
        named.resend = 3;
        named.flow = PortSettings::FlowRtsKeying;
        named.dynamicOpen = true;
        named.logPortData = true;
        named.check = false;
        model.ports().at(0)->setSettings(named);

        // The adapter now appears under another port name, among two new ones.
        PortSettings moved = listed(QStringLiteral("ttyUSB4"), QStringLiteral("B"));
        moved.description = QStringLiteral("Новое описание");
        m_available = {listed(QStringLiteral("ttyS0"), QStringLiteral("A")), moved,
                       listed(QStringLiteral("ttyS2"), QStringLiteral("C"))};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({"ttyUSB4", "ttyS0", "ttyS2"}));
        const PortSettings first = model.ports().at(0)->settings();
        QCOMPARE(first.name, QStringLiteral("Линия"));
        QCOMPARE(first.timeout, 900);
        QCOMPARE(first.resend, 3);
        QCOMPARE(int(first.flow), int(PortSettings::FlowRtsKeying));
        QVERIFY(first.dynamicOpen);
        QVERIFY(first.logPortData);
        QVERIFY(!first.check);
        QVERIFY(!first.absent);
        // The description comes from the new listing, while the name is the user's and is kept.
        QCOMPARE(first.description, QStringLiteral("Новое описание"));
        // A port seen for the first time is named after its port name and gets the default
        // timeout.
        QCOMPARE(model.ports().at(1)->settings().name, QStringLiteral("ttyS0"));
        QCOMPARE(model.ports().at(1)->settings().timeout, PortSettings::defaultTimeout);
        QCOMPARE(model.ports().at(2)->settings().name, QStringLiteral("ttyS2"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(model.ports().at(i)->handlerIndex(), i);
    }

    void refreshSwitchesOnTheFirstFtdiPort()
    {
        ModelPorts model;
        // Two ports have type 1, and just the first of them may be switched on. The plain port
        // before them shows that the choice goes by type and not by position.
        m_available = {listed(QStringLiteral("ttyS0"), QStringLiteral("A"), 0),
                       listed(QStringLiteral("ttyUSB0"), QStringLiteral("B"), 1),
                       listed(QStringLiteral("ttyUSB1"), QStringLiteral("C"), 1)};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        QList<bool> checks;
        for (const PortHandler *port : model.ports())
            checks << port->settings().check;
        QCOMPARE(checks, QList<bool>({false, true, false}));
        QCOMPARE(model.switchedOnCount(), 1);
        QCOMPARE(model.index(1, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // Here refresh() itself starts the worker; no updateThreads() is needed.
        QTRY_VERIFY(model.ports().at(1)->isRunning());
    }

    void refreshKeepsGonePortsMarkedAbsentAndTellsAdaptersWithoutSerialApart()
    {
        ModelPorts model;
        model.setPortLister([this]() { return m_available; });
        // None of the three has a serial number, so they can be told apart by port name alone.
        m_available = {listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1")),
                       listed(QStringLiteral("ttyS2"))};
        model.refresh();
        model.setData(model.index(0, 0), QStringLiteral("Модем"), Qt::EditRole);
        model.setData(model.index(1, 0), QStringLiteral("Вторая"), Qt::EditRole);
        PortSettings modem = model.ports().at(0)->settings();
        modem.check = true;
        modem.timeout = 700;
        modem.flow = PortSettings::FlowRtsKeying;
        model.ports().at(0)->setSettings(modem);
        model.rebuild();

        // The modem is unplugged: it stays with its settings, marked absent, and no worker
        // opens its port name.
        m_available = {listed(QStringLiteral("ttyS2")), listed(QStringLiteral("ttyS1"))};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({"ttyS0", "ttyS1", "ttyS2"}));
        PortSettings gone = model.ports().at(0)->settings();
        QVERIFY(gone.absent);
        QCOMPARE(gone.name, QStringLiteral("Модем"));
        // Being switched on and being absent are separate: the tick is kept for the day the
        // adapter returns, but an absent port neither runs nor counts in switchedOnCount().
        QVERIFY(gone.check);
        QCOMPARE(gone.timeout, 700);
        QCOMPARE(int(gone.flow), int(PortSettings::FlowRtsKeying));
        QVERIFY(!model.ports().at(0)->isRunning());
        QCOMPARE(model.switchedOnCount(), 0);
        QVERIFY(model.index(0, 0).data(ModelPorts::DetailsRole).toString().contains(QStringLiteral("нет в системе")));
        QVERIFY(!model.ports().at(1)->settings().absent);
        QCOMPARE(model.ports().at(1)->settings().name, QStringLiteral("Вторая"));
        QVERIFY(!model.index(1, 0).data(ModelPorts::DetailsRole).toString().contains(QStringLiteral("нет в системе")));

        // The stored list keeps it too.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("conf.ini"));
        savePorts(model, path);
        // The doubled backslashes are single ones in the file. The entry of the absent port must
        // be there with its own timeout, or a restart would lose it.
        QVERIFY(readFile(path).contains("p\\0\\timeout=700"));

        // Plugged in again: present, switched on, its settings as they were.
        m_available = {listed(QStringLiteral("ttyS0")), listed(QStringLiteral("ttyS1")),
                       listed(QStringLiteral("ttyS2"))};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({"ttyS0", "ttyS1", "ttyS2"}));
        const PortSettings back = model.ports().at(0)->settings();
        QVERIFY(!back.absent);
        QVERIFY(back.check);
        QCOMPARE(back.timeout, 700);
        QCOMPARE(model.switchedOnCount(), 1);
        model.ports().at(0)->interrupt();
    }

    void rowData()
    {
        ModelPorts model;
        PortSettings s = listed(QStringLiteral("ttyS3"), QStringLiteral("SN7"));
        m_available = {s};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        const QModelIndex row = model.index(0, 0);
        QCOMPARE(row.data(Qt::DisplayRole).toString(), QString());
        // The roles are written as numbers here, so the test also fails when a role is renumbered.
        // An unnamed port shows its port name, and its details are the description followed by the
        // serial number.
        QCOMPARE(row.data(268).toString(), QStringLiteral("ttyS3"));
        QCOMPARE(row.data(269).toString(), QStringLiteral("Адаптер SN7"));
        QCOMPARE(row.data(270).toString(), QStringLiteral("ttyS3"));
        QCOMPARE(row.data(Qt::SizeHintRole).toSize(), QSize(0, 25));
        QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Список портов"));
        QVERIFY(model.flags(row) & Qt::ItemIsDragEnabled);
        QVERIFY(model.flags(row) & Qt::ItemIsUserCheckable);
        // The space outside the rows accepts drops but cannot be dragged itself.
        QVERIFY(!(model.flags(QModelIndex()) & Qt::ItemIsDragEnabled));
        QVERIFY(model.flags(QModelIndex()) & Qt::ItemIsDropEnabled);
        QVERIFY(!model.index(1, 0).isValid());
        QCOMPARE(model.portAt(row), model.ports().at(0));
        QVERIFY(!model.portAt(QModelIndex()));
    }

    void renameAndEmptyName()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("ttyS0"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        QSignalSpy updated(&model, &ModelPorts::signalModelUpdated);
        QVERIFY(model.setData(model.index(0, 0), QStringLiteral("Стенд"), Qt::EditRole));
        // A rename is announced once. The empty name below is accepted as well, and after a
        // rebuild the row reads as the port name again.
        QCOMPARE(updated.count(), 1);
        QCOMPARE(model.ports().at(0)->settings().name, QStringLiteral("Стенд"));
        QVERIFY(model.setData(model.index(0, 0), QString(), Qt::EditRole));
        model.rebuild();
        QCOMPARE(model.index(0, 0).data(Qt::EditRole).toString(), QStringLiteral("ttyS0"));
    }

    void reorder()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("a")), listed(QStringLiteral("b")), listed(QStringLiteral("c"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        // The caller owns the object that mimeData() returns, hence the scoped pointer.
        QScopedPointer<QMimeData> data(model.mimeData({model.index(0, 0)}));
        // Row -1 with a valid parent is how a view reports a drop onto an item. Dropping "a" on
        // "c" takes it out and puts it in the place of "c", giving b, c, a.
        QVERIFY(model.dropMimeData(data.data(), Qt::MoveAction, -1, 0, model.index(2, 0)));
        QCOMPARE(portNames(model), QStringList({"b", "c", "a"}));
        // The ports keep the indexes they were created with.
        QCOMPARE(model.ports().at(2)->handlerIndex(), 0);
        // A drop between rows has no destination.
        QVERIFY(!model.moveItem(model.index(0, 0), QModelIndex()));
    }

    // Another thread holds the list's mutex during the move. moveItem() has to give up with false:
    // if it waited for the mutex it would wait forever, since the holder lets go only after
    // moveItem() has returned.
    void reorderGivesUpWhenTheListIsBusy()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("a")), listed(QStringLiteral("b"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        std::atomic<bool> locked{false};
        std::atomic<bool> release{false};
        std::thread holder([&]() {
            model.mutex().lock();
            locked = true;
            while (!release)
                std::this_thread::yield();
            model.mutex().unlock();
        });
        // Without this wait the move could run before the other thread has the mutex, and would
        // succeed.
        while (!locked)
            std::this_thread::yield();
        const bool moved = model.moveItem(model.index(0, 0), model.index(1, 0));
        // The thread is released and joined before the checks, because a failed check returns at
        // once and destroying a joinable std::thread ends the program.
        release = true;
        holder.join();
        QVERIFY(!moved);
        QCOMPARE(portNames(model), QStringList({"a", "b"}));
    }

    void overallResult_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("overall");
        // The rule behind the rows is that a nonzero result replaces the one so far and a zero
        // leaves it: 2 then 0 stays 2, 1 then 2 ends as 2, and 2 then 1 ends as 1.
        QTest::newRow("0 0") << 0 << 0 << 0;
        QTest::newRow("2 0") << 2 << 0 << 2;
        QTest::newRow("1 2") << 1 << 2 << 2;
        QTest::newRow("2 1") << 2 << 1 << 1;
        QTest::newRow("0 1") << 0 << 1 << 1;
    }

    void overallResult()
    {
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(int, overall);
        ModelPorts model;
        // The first and last ports are switched on below and the middle one is not, so the action
        // must wait for exactly two reports.
        m_available = {listed(QStringLiteral("a")), listed(QStringLiteral("b")), listed(QStringLiteral("c"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        // Switched on without workers: the main window's answer to signalModelUpdated is missing.
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model.setData(model.index(2, 0), Qt::Checked, Qt::CheckStateRole);
        QSignalSpy start(&model, &ModelPorts::signalActionStart);
        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        // Rewrite-all: a read-all over ports without devices reads nothing and starts on none.
        model.startRewriteAll();
        QCOMPARE(start.count(), 1);
        // The switched-on port has been asked for action 4, while the one switched off has no
        // request.
        QCOMPARE(model.ports().at(0)->requestedAction(), 4);
        QCOMPARE(model.ports().at(1)->requestedAction(), 0);

        emit model.ports().at(0)->signalActionResult(4, uchar(first));
        // A port the action did not start reports nothing that counts.
        emit model.ports().at(1)->signalActionResult(4, 1);
        // Lets the event loop deliver reports that may be queued. The action must still be open
        // then: the report of the middle port does not stand in for the missing one of the last
        // port.
        QTest::qWait(20);
        QCOMPARE(finish.count(), 0);
        emit model.ports().at(2)->signalActionResult(4, uchar(second));
        QTRY_COMPARE(finish.count(), 1);
        // The finish signal carries the action first and the joined result second.
        QCOMPARE(finish.first().at(0).value<uchar>(), uchar(4));
        QCOMPARE(int(finish.first().at(1).value<uchar>()), overall);
    }

    void portsSwitchedOffBeforeReportingCountAsInterrupted()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("a")), listed(QStringLiteral("b"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        // No worker has been started, so no port will report by itself and the search stays open
        // until the ports are switched off.
        model.startSearch();
        QVERIFY(model.isSearching());
        model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        model.setData(model.index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
        // Both ports are now off without having reported. This call has to close the action at
        // once, as there is nobody left to wait for.
        model.updateThreads();
        QCOMPARE(finish.count(), 1);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
        QVERIFY(!model.isSearching());
        // A late report of the finished action changes nothing.
        emit model.ports().at(0)->signalActionResult(1, 0);
        QTest::qWait(20);
        QCOMPARE(finish.count(), 1);
    }

    void refreshDuringAnActionEndsIt()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("a"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        // An action that starts on a port without devices.
        model.startRewriteAll();
        // The port has not reported, and a refresh ends the running action as interrupted instead
        // of leaving it open. The finish is counted right after the call, without waiting for
        // events.
        model.refresh();
        QCOMPARE(finish.count(), 1);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
    }

    void progressIsTheMeanOverSwitchedOnPorts()
    {
        ModelPorts model;
        m_available = {listed(QStringLiteral("a")), listed(QStringLiteral("b"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
        QSignalSpy progress(&model, &ModelPorts::signalProgress);
        // The other port has reported nothing and counts as 0, so the mean is (0 + 50) / 2 = 25.
        emit model.ports().at(1)->signalProgress(1, 50);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.first().at(0).toInt(), 25);
    }

    // The model has no ports here. Start and finish still come as a pair, so a listener that
    // reacts to the start also gets its end, with the failure code 1. The separate signal for the
    // end of a search is not sent, since no search ran.
    void actionWithoutSwitchedOnPortFailsAtOnce()
    {
        ModelPorts model;
        QSignalSpy start(&model, &ModelPorts::signalActionStart);
        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        QSignalSpy searchEnd(&model, &ModelPorts::signalSeachFinish);
        model.startSearch();
        QVERIFY(!model.isSearching());
        QCOMPARE(start.count(), 1);
        QCOMPARE(finish.count(), 1);
        QCOMPARE(finish.first().at(0).value<uchar>(), uchar(1));
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(1));
        QCOMPARE(searchEnd.count(), 0);
        model.startRewriteAll();
        // The same holds for action 4: the count grows by one more finish.
        QCOMPARE(finish.count(), 2);
        QCOMPARE(finish.last().at(0).value<uchar>(), uchar(4));
    }

    void portsRoundTripByteExactly()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.ini"));
        const QString second = dir.filePath(QStringLiteral("second.ini"));
        {
            // The inner scope destroys the first model with its worker before the loaded model
            // starts one for the same port name.
            ModelPorts model;
            m_available = {listed(QStringLiteral("ttyS0"), QStringLiteral("A")),
                           listed(QStringLiteral("ttyS1"), QStringLiteral("@B")),
                           listed(QStringLiteral("ttyS2"), QString(), 1)};
            model.setPortLister([this]() { return m_available; });
            model.refresh();
            PortSettings s = model.ports().at(0)->settings();
            s.name = QStringLiteral("Линия = 1");
            s.flow = 3;
            s.timeout = 1500;
            s.resend = 4;
            s.dynamicOpen = true;
            s.logPortData = true;
            model.ports().at(0)->setSettings(s);
            savePorts(model, first);
        }
        ModelPorts loaded;
        loadPorts(loaded, first);
        QCOMPARE(loaded.ports().size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(loaded.ports().at(i)->handlerIndex(), i);
        QCOMPARE(portNames(loaded), QStringList({"ttyS0", "ttyS1", "ttyS2"}));
        const PortSettings s = loaded.ports().at(0)->settings();
        QCOMPARE(s.name, QStringLiteral("Линия = 1"));
        QCOMPARE(int(s.flow), 3);
        QCOMPARE(s.timeout, 1500);
        QCOMPARE(s.resend, 4);
        QVERIFY(s.dynamicOpen && s.logPortData);
        QCOMPARE(loaded.ports().at(1)->settings().serialNumber, QStringLiteral("@B"));
        // Type 1 made refresh() switch this port on before saving. The loaded model must take over
        // the tick and start the worker from it, without a refresh.
        QVERIFY(loaded.ports().at(2)->settings().check);
        QTRY_VERIFY(loaded.ports().at(2)->isRunning());
        savePorts(loaded, second);
        // Saving what was loaded must give the same bytes, so a field lost or changed on the way
        // in either direction is noticed even if no check above names it.
        QCOMPARE(readFile(second), readFile(first));
        QVERIFY(readFile(first).contains("portsCount=3"));
    }

    void uncheckingStopsOnlyWhenThreadsFollow()
    {
        ModelPorts model;
        // Type 1 makes refresh() switch the port on and start its thread. The name cannot be
        // opened, but the thread runs all the same.
        m_available = {listed(QStringLiteral("/nonexistent/ttyX"), QString(), 1)};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        PortHandler *port = model.ports().at(0);
        QVERIFY(port->isRunning());
        QVERIFY(model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!port->settings().check);
        QCOMPARE(model.switchedOnCount(), 0);
        // The setting and the count have changed already, yet the thread still runs. Whoever
        // unticks a port has to let updateThreads() follow to stop it.
        QVERIFY(port->isRunning());
        model.updateThreads();
        QVERIFY(!port->isRunning());
    }

    void actionMenuRequests()
    {
        ModelPorts model;
        HartActionInputPtr input = HartActionInput::create(1);
        model.openActionMenu(input);
        // Nobody to answer: the procedure is released as if the window was closed.
        QVERIFY(input->finished);
        QCOMPARE(int(input->resultKey), int(HartActionInput::KeyCancel));

        HartActionInputPtr opened;
        model.setActionMenuOpener([&opened](const HartActionInputPtr &record) { opened = record; });
        HartActionInputPtr second = HartActionInput::create(2);
        model.onOpenActionMenu(second);
        QCOMPARE(opened, second);
        // With an opener set, the record is handed over unfinished, and finishing it is left to
        // whoever shows the input.
        QVERIFY(!second->finished);
    }

    // Search on a simulated line, a port switched off during a long search while another thread
    // walks the running ports as task registration does: the switch returns within a second.
    void switchingOffDuringASearchNeverHangs()
    {
        // Declared before the model, so it is destroyed after it, and the line is still there
        // while the worker stops.
        HartSimulator simulator;
        QVERIFY2(simulator.isOpen(), qPrintable(simulator.errorString()));
        Settings::instance()->prSearchLimit.setValue(2); // 64 silent addresses
        PortSettings port = listed(simulator.portName(), QStringLiteral("SIM"), 1);
        ModelPorts model;
        m_available = {port};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        PortHandler *handler = model.ports().at(0);
        PortSettings fast = handler->settings();
        fast.timeout = 300;
        fast.resend = 0;
        handler->setSettings(fast);
        QTRY_VERIFY(handler->isWorkerAlive());

        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        model.startSearch();
        QVERIFY(model.isSearching());
        // Waits until requests have gone out, so the port is switched off in the middle of the
        // search and not before it began.
        QVERIFY(simulator.waitForRequests(2, 5000));

        std::atomic<bool> walking{true};
        std::atomic<int> visits{0};
        // Keeps walking the running ports from a second thread, so the switch below has to compete
        // for whatever protects them. The test waits for a first visit to be sure that this has
        // started.
        std::thread walker([&]() {
            while (walking)
                model.visitRunningPorts([&visits](HartHandler *) { ++visits; });
        });
        QTRY_VERIFY(visits > 0);

        // Both steps are timed together: unticking the port and stopping its thread.
        QElapsedTimer timer;
        timer.start();
        model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        model.updateThreads();
        const qint64 elapsed = timer.elapsed();
        // The walker is stopped and joined before the checks, because a failed check would leave
        // the function while the thread still uses its local variables.
        walking = false;
        walker.join();
        QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed)));
        QVERIFY(!handler->isRunning());
        // The interrupted search still reports, as interrupted.
        QTRY_COMPARE(finish.count(), 1);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
        QVERIFY(!model.isSearching());
    }

    // A procedure waits for its input window, which nobody answers; switching the port off must
    // not wait for that answer.
    void switchingOffWhileAProcedureWaitsForInput()
    {
        // The search needs to find a device that has a procedure which asks for input, so the
        // creator is replaced for this test.
        HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new TestHartDevice; });
        HartSimulator simulator;
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 5));
        ModelPorts model;
        m_available = {listed(simulator.portName(), QStringLiteral("SIM"), 1)};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        HartTaskHandler tasks;
        // Gives the task handler its way to the devices: it visits the running ports through the
        // model.
        tasks.setPortWalker(
            [&model](const HartTaskHandler::PortVisitor &visit) { model.visitRunningPorts(visit); });
        HartActionInputPtr opened;
        // Keeps the record and does not answer it, so the procedure stays waiting until the port
        // is switched off.
        model.setActionMenuOpener([&opened](const HartActionInputPtr &input) { opened = input; });

        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
        HartDevice *device = nullptr;
        model.visitRunningPorts([&device](HartHandler *handler) {
            // The handler's device list is read under its lock. value(0) gives null for an empty
            // list, which the check below catches.
            handler->lock();
            device = handler->devices().value(0);
            handler->unlock();
        });
        QVERIFY(device);
        QVERIFY(tasks.startFunction(device, TestHartDevice::ProcedureAsks));
        // Once the opener has been called, the procedure has asked for its input, which is the
        // moment the test needs.
        QTRY_VERIFY_WITH_TIMEOUT(opened, 5000);

        QElapsedTimer timer;
        timer.start();
        model.setData(model.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
        model.updateThreads();
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QString::number(timer.elapsed())));
        QVERIFY(!model.ports().at(0)->isRunning());
        // Later tests expect the plain device from the shared creator.
        HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new PlainDevice; });
    }

    void searchOnAllPortsReportsOneResult()
    {
        HartSimulator first;
        HartSimulator second;
        first.addDevice(SimulatedDevice::maker(0, 0x1234, 1));
        second.addDevice(SimulatedDevice::maker(0, 0x1234, 2));
        ModelPorts model;
        // Both have type 0, so refresh() switches neither on. They are ticked by hand, and
        // updateThreads() starts their workers.
        m_available = {listed(first.portName(), QStringLiteral("1")),
                       listed(second.portName(), QStringLiteral("2"))};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole);
        model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
        model.updateThreads();

        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        QSignalSpy searchEnd(&model, &ModelPorts::signalSeachFinish);
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        // Two ports searched, but one finish and one end of search, because the results are
        // joined.
        QCOMPARE(searchEnd.count(), 1);
        QCOMPARE(finish.first().at(0).value<uchar>(), uchar(1));
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
        QVERIFY(first.requestCount() > 0);
        QVERIFY(second.requestCount() > 0);
        // The workers go on after the search, so the test waits for several of their pauses to
        // show that none of them reports the finished search again.
        QTest::qWait(3 * PortHandler::passPauseMs);
        QCOMPARE(finish.count(), 1);
    }

    void portNamedByAPathIsSearchedAfterARefresh_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<bool>("underDev");
        QTest::newRow("pseudo-terminal") << false << false;
        QTest::newRow("symbolic link to it") << true << false;
        // "pts/3" opens as /dev/pts/3, as "ttyUSB0" opens as /dev/ttyUSB0.
        QTest::newRow("named under /dev") << false << true;
    }

    // The system never lists a pseudo-terminal nor a link such as /dev/serial/by-id/...: a port
    // named by one is a port as long as its name opens.
    void portNamedByAPathIsSearchedAfterARefresh()
    {
        QFETCH(bool, throughLink);
        QFETCH(bool, underDev);
        HartSimulator simulator;
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 1));
        QTemporaryDir dir;
        // The link is just a path in the temporary directory at this point and comes into being
        // with linkPort() below. In the other two cases the name leads to the simulator's own
        // terminal.
        QString path = throughLink ? dir.filePath(QStringLiteral("modem")) : simulator.portName();
        if (underDev) {
            QVERIFY(path.startsWith(QLatin1String("/dev/")));
            // Cuts off "/dev/", which is five characters long, and leaves the short form of the
            // name.
            path = path.mid(5);
        }
        if (throughLink)
            QVERIFY(simulator.linkPort(path));
        ModelPorts model;
        model.setPortLister([this]() { return m_available; });
        m_available = {listed(path, QStringLiteral("SIM"), 1), listed(QStringLiteral("ttyS1"))};
        model.refresh();
        QCOMPARE(model.switchedOnCount(), 1);

        // The port is missing from the listing now, just like an unplugged adapter. What must keep
        // it present is that its name can still be opened.
        m_available = {listed(QStringLiteral("ttyS1"))};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({path, "ttyS1"}));
        QVERIFY(!model.ports().at(0)->settings().absent);
        QVERIFY(!model.index(0, 0).data(ModelPorts::DetailsRole).toString().contains(QStringLiteral("нет в системе")));
        QCOMPARE(model.switchedOnCount(), 1);

        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
        QVERIFY(simulator.requestCount() > 0);
        // Counts the devices over the running ports, so the result 1 also shows that no other port
        // found the device.
        int found = 0;
        model.visitRunningPortDevices([&found](int, const QList<HartDevice *> &devices) { found += devices.size(); });
        QCOMPARE(found, 1);
    }

    // A switched-on port whose name does not open is named by the search, which then does not end
    // in success; once its name opens again the next search takes it.
    void searchNamesTheSwitchedOnPortItSkips()
    {
        LogRecorder log;
        HartSimulator working;
        working.addDevice(SimulatedDevice::maker(0, 0x1234, 1));
        HartSimulator unplugged;
        unplugged.addDevice(SimulatedDevice::maker(0, 0x1234, 2));
        QTemporaryDir dir;
        // Nothing exists at this path yet, so the port named by it cannot be opened until
        // linkPort() makes the link.
        const QString link = dir.filePath(QStringLiteral("by-id-modem"));
        ModelPorts model;
        model.setPortLister([this]() { return m_available; });
        m_available = {listed(working.portName(), QStringLiteral("1"), 1), listed(link, QStringLiteral("2"), 1)};
        model.refresh();
        // Both ports have type 1, but refresh() switches on the first one only, so the second is
        // ticked by hand.
        model.setData(model.index(1, 0), Qt::Checked, Qt::CheckStateRole);
        m_available = {listed(working.portName(), QStringLiteral("1"), 1)};
        model.refresh();
        QVERIFY(model.ports().at(1)->settings().absent);
        QVERIFY(model.ports().at(1)->settings().check);

        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        // The other port was searched successfully, but a skipped port that is switched on must
        // not be hidden behind that success.
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultError));
        QVERIFY(working.requestCount() > 0);
        // arg() fills both places marked %1 with the same text, here the name and the path of the
        // port, as it was not renamed.
        const QString skipped = QStringLiteral("«Поиск устройств» не выполнен на порту «%1»: порт %1 не "
                                               "открывается, его нет в системе")
                                    .arg(link);
        QCOMPARE(log.count(skipped), 1);

        // Plugged in: the link is there again, and the search opens it without a refresh.
        QVERIFY(unplugged.linkPort(link));
        // Spy and recorder are emptied, so the counts below belong to the second search alone.
        finish.clear();
        log.clear();
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
        QVERIFY(unplugged.requestCount() > 0);
        QCOMPARE(log.count(skipped), 0);
        // The absent mark has gone without a refresh; opening the port for the search was enough.
        QVERIFY(!model.ports().at(1)->settings().absent);
    }

    // A port given by the user's own path to a listed adapter keeps that name while it names the
    // adapter; an adapter's old bare name taken by another adapter is not that port.
    void refreshKeepsAPathToAListedAdapter()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("usb-FTDI_A-if00-port0"));
        const QString target = dir.filePath(QStringLiteral("ttyUSB9"));
        // An empty ordinary file stands in for the adapter's device file, since the test needs a
        // target for the link and no line behind it.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(QFile::link(target, link));
        ModelPorts model;
        model.setPortLister([this]() { return m_available; });
        m_available = {listed(link, QStringLiteral("A"), 1)};
        model.refresh();
        // The listing names the link's target and the same serial number, so this is the known
        // adapter and not a second port. The user's own path stays as its name.
        m_available = {listed(target, QStringLiteral("A"), 1)};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({link}));
        QVERIFY(!model.ports().at(0)->settings().absent);

        // Another adapter now at the file the link names: the old one is absent.
        m_available = {listed(target, QStringLiteral("B"), 1)};
        model.refresh();
        QCOMPARE(portNames(model), QStringList({link, target}));
        QVERIFY(model.ports().at(0)->settings().absent);
        QVERIFY(!model.ports().at(1)->settings().absent);
        model.interruptAll();
    }

    // Nobody to ask (no window): a refresh that drops a device holding an edit names it in the log.
    void droppedEditsAreLoggedWhenNobodyIsAsked()
    {
        // A type of its own, registered for this test, makes the search create a TestHartDevice
        // without touching the fallback creator the other tests use.
        constexpr quint16 editedType = 0x7A01;
        HartDeviceBuilder::registerDevice<TestHartDevice>(SimulatedDevice::makerCode, editedType);
        HartSimulator simulator;
        simulator.addDevice(SimulatedDevice::maker(0, editedType, 5));
        ModelPorts model;
        m_available = {listed(simulator.portName(), QStringLiteral("1"), 1)};
        model.setPortLister([this]() { return m_available; });
        model.refresh();
        QSignalSpy finish(&model, &ModelPorts::signalActionFinish);
        model.startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        TestHartDevice *device = nullptr;
        model.visitRunningPortDevices([&device](int, const QList<HartDevice *> &devices) {
            // The cast gives null for a device of another class, so the check below fails before
            // the tag is used.
            device = devices.isEmpty() ? nullptr : dynamic_cast<TestHartDevice *>(devices.first());
        });
        QVERIFY(device);
        QVERIFY(model.pendingEdits().isEmpty());
        {
            // The tag is changed under the mutex that guards the device's values. The inner scope
            // releases it before pendingEdits() goes through the same device.
            std::lock_guard<std::mutex> values(device->valueMutex);
            device->tag->setText(QStringLiteral("EDITED"));
            device->tag->markEdited();
        }
        const QStringList edits = model.pendingEdits();
        QCOMPARE(edits.size(), 1);
        QVERIFY2(edits.first().contains(simulator.portName()), qPrintable(edits.first()));
        // There is no window to ask, so the answer has to be yes and the refresh may go on.
        QVERIFY(model.confirmDroppingEdits(QStringLiteral("Обновление списка портов")));

        // Created after the call above, so the count below covers only what refresh() writes.
        LogRecorder log;
        model.refresh();
        // Uses the description of the edit taken before the refresh, because the device it came
        // from is gone afterwards.
        const QString line = QStringLiteral("Обновление списка портов: незаписанные изменения отброшены вместе с "
                                            "устройством ") +
                             edits.first();
        QCOMPARE(log.count(line), 1);
        QVERIFY(model.pendingEdits().isEmpty());
    }

private:
    ModelLog *m_log = nullptr;
    // What the lister returns at the next refresh. Changing it has no effect on a model until
    // refresh() is called.
    QList<PortSettings> m_available;
};

// Creates an application object without a user interface, which is enough because the ports,
// workers and signals need an event loop but no widgets.
QTEST_GUILESS_MAIN(TestModelPorts)
#include "tst_modelports.moc"
