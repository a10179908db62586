/*
 * Runs the actions a port performs over its devices (saving, loading, copying settings to like
 * devices, writing serial numbers) and checks the simulated devices, the log and the files
 * afterwards. A test fills a HartSimulator, opens it with a PortRunner and searches it, then hands
 * the handler a target or a list of numbers and runs the action on the port. A target holds a
 * device's key and a file path, and is given to each port that takes part, which decides for
 * itself whether it is concerned. Settings, log and device builder are shared between tests, so
 * init() puts back what a test may have changed.
 */
#include "hartactiontarget.h"
#include "hartdevicebuilder.h"
#include "hartdevicekey.h"
#include "hartportactions.h"
#include "hartdeviceserialentry.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "configtestdevice.h"
#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"

#include "commontexts.h"
#include "configurator.h"
#include "parameters.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

const quint16 maker = SimulatedDevice::makerCode;
// makerType and otherType belong to the same maker, so a test can tell a wrong type from a wrong
// maker, for which otherMaker stands.
const quint16 makerType = 0xEB0C;
const quint16 otherType = 0xEB01;
const quint16 otherMaker = 0x26;
const int busy = 32;

// Addresses that answer command 0 with an error code: one short exchange each, never a device,
// so a search over 0 ... 15 stays quick.
void answerBusy(HartSimulator &sim, int from)
{
    // With from = 2 this fills addresses 2 to 15. The failure is tied to command 0 and to one
    // polling address, so the real devices below from still answer. The address is also part of
    // the id, which keeps the ids different.
    for (int address = from; address <= 15; ++address) {
        sim.addDevice(SimulatedDevice::other(address, 0x99, 0x9999, quint32(0x500 + address)));
        Failure failure = Failure::code(busy, 0);
        failure.pollingAddress = address;
        sim.addFailure(failure);
    }
}

// The starting state shared by the tests. A check for "ORIG" or 4321 later means that the device
// kept, or got back, what was set here.
SimulatedDevice original(int address, quint16 type, quint32 id)
{
    SimulatedDevice device = SimulatedDevice::maker(address, type, id);
    device.tag = QStringLiteral("ORIG");
    device.descriptor = QStringLiteral("ORIGINAL DESCR");
    device.message = QStringLiteral("ORIGINAL MESSAGE");
    device.finalAssembly = 4321;
    return device;
}

// Searches the port and switches polling on for every device found; the devices in list order.
QList<ConfigTestDevice *> search(PortRunner &port)
{
    // The cast holds because the registered types and the fallback creator set in initTestCase()
    // all create ConfigTestDevice. The pointers are good until the next search of the same port,
    // which replaces the device objects.
    QList<ConfigTestDevice *> found;
    port.run([&](HartHandler &handler) {
        handler.search();
        for (HartDevice *device : handler.devices()) {
            device->setMeasureEnabled(true);
            found.append(static_cast<ConfigTestDevice *>(device));
        }
    });
    return found;
}

HartActionTargetPtr targetOf(PortRunner &port, HartDevice *device, const QString &path = QString())
{
    // The key is taken on the port, where the device object belongs. It outlives that object, so a
    // target still works after a new search. The path stays empty for actions that use no file.
    HartActionTargetPtr target;
    port.run([&](HartHandler &) { target = HartActionTargetPtr::create(HartDeviceKey::of(*device), path); });
    return target;
}

bool runAction(PortRunner &port, const std::function<bool(HartHandler &)> &action)
{
    // False either when the action reports failure or when run() itself does not succeed, so a
    // test that expects true covers both.
    bool ok = false;
    return port.run([&](HartHandler &handler) { ok = action(handler); }) && ok;
}

// Write commands the simulator received.
int writeRequests(const HartSimulator &sim)
{
    int count = 0;
    // Commands 17, 18 and 19 write the message, the tag with the descriptor, and the final
    // assembly number, which are the values the tests change. Callers clear the requests first, so
    // that the count covers one action.
    for (const SimRequest &request : sim.requests()) {
        if (request.command == 17 || request.command == 18 || request.command == 19)
            ++count;
    }
    return count;
}

} // namespace

class TestPortActions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void saveChangeLoadRestoresDevice();
    void saveHoldsDeviceValuesNotEdits();
    void fileOfAnotherTypeIsRefused();
    void saveIntoUnwritableFile_data();
    void saveIntoUnwritableFile();
    void otherPortHasNothingToDo();
    void portWithoutTarget();
    void writeSelectedCopiesToLikeDevices();
    void writeSelectedFailsWhenSourceUnread();
    void factoryConfigurationBesideProgram();
    void serialNumbersWithoutWindow();
    void serialNumberEntryMissing();
    void serialNumbersLeaveOutWithReason_data();
    void serialNumbersLeaveOutWithReason();
    void copyTakesOnlyDeviceValues_data();
    void copyTakesOnlyDeviceValues();

private:
    std::unique_ptr<LogRecorder> m_log;
    QTemporaryDir m_documents;
    std::unique_ptr<Configurator> m_configurator;
};

void TestPortActions::initTestCase()
{
    CommonTexts::create();
    Settings::create(this);
    initDefaultResponseCodes();
    HartDeviceBuilder::clear();
    HartDeviceBuilder::registerDevice<ConfigTestDevice>(maker, makerType);
    HartDeviceBuilder::registerDevice<ConfigTestDevice>(maker, otherType);
    // Devices of an unregistered maker or type also become ConfigTestDevice. Without this, the
    // device of otherMaker in writeSelectedCopiesToLikeDevices() would not fit the cast in
    // search().
    HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new ConfigTestDevice; });
    m_log = std::make_unique<LogRecorder>();
    QVERIFY(m_documents.isValid());
    // Set before the Configurator is created, so that it works in the temporary folder from the
    // start and not in the user's documents.
    Configurator::setDocumentsFolder(m_documents.path());
    m_configurator = std::make_unique<Configurator>();
}

void TestPortActions::cleanupTestCase()
{
    // The folder is a static setting that would outlive this object, so it is put back once the
    // configurator that used it is gone.
    m_configurator.reset();
    Configurator::setDocumentsFolder(QString());
}

void TestPortActions::init()
{
    m_log->clear();
    // Some tests raise the limit to 1, which makes a search go on to address 15. Left at 1, it
    // would make later tests search addresses where they have placed nothing to answer.
    Settings::instance()->prSearchLimit.setValue(0);
    Settings::instance()->prSearchMode.setValue(1);
}

void TestPortActions::saveChangeLoadRestoresDevice()
{
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x111111));
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    QCOMPARE(devices.size(), 1);
    const QString path = m_documents.filePath("device.pelconf");
    const HartActionTargetPtr target = targetOf(port, devices[0], path);
    // The handler keeps the target between actions: the save and the later load both use this one,
    // with its path.
    port.visit([&](HartHandler *handler) { handler->setActionTarget(target); });

    // Nothing has been read yet: the action reads the device first.
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAndSave(); }));
    QVERIFY(QFile::exists(path));
    const auto saved =
        m_log->withText(QStringLiteral("Конфигурация HART-устройства сохранена в файл %1").arg(path));
    QCOMPARE(saved.size(), 1);
    QCOMPARE(saved.first().level, 1);

    // Changes the device behind the program's back. The read that follows brings the new values
    // into the device object; without it the object would still hold "ORIG" from the save, and the
    // check after the load would prove nothing.
    sim.updateDevice(0, [](SimulatedDevice &d) {
        d.tag = QStringLiteral("CHANGED");
        d.message = QStringLiteral("SOMETHING ELSE");
        d.finalAssembly = 99;
    });
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAllDevices(); }));
    // Drops the requests of the save and the read, so that the count below belongs to the load.
    sim.clearRequests();
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAndLoad(); }));
    QCOMPARE(m_log->count(QStringLiteral("Конфигурация HART-устройства загружена из файла %1").arg(path)), 1);
    // Loaded into the device object only.
    QCOMPARE(writeRequests(sim), 0);
    QString tag;
    port.run([&](HartHandler &) { tag = devices[0]->tag->value(); });
    QCOMPARE(tag, QStringLiteral("ORIG"));

    // Sends the values of the device object to the device. This is the step that brings the final
    // assembly number back from 99 to 4321, as the load alone changed nothing there.
    QVERIFY(runAction(port, [](HartHandler &h) { return h.rewriteAllDevices(); }));
    const SimulatedDevice restored = sim.device(0);
    QCOMPARE(restored.tag, QStringLiteral("ORIG"));
    QCOMPARE(restored.descriptor, QStringLiteral("ORIGINAL DESCR"));
    QCOMPARE(restored.message, QStringLiteral("ORIGINAL MESSAGE"));
    QCOMPARE(restored.finalAssembly, quint32(4321));
}

void TestPortActions::saveHoldsDeviceValuesNotEdits()
{
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x161616));
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    QCOMPARE(devices.size(), 1);
    ConfigTestDevice *device = devices[0];
    const QString path = m_documents.filePath("held.pelconf");
    const HartActionTargetPtr target = targetOf(port, device, path);
    port.visit([&](HartHandler *handler) { handler->setActionTarget(target); });
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAllDevices(); }));

    // A message typed and not written: the file says what the device holds, and says that the
    // edit is not in it; the edit stays pending.
    const QString typed = QStringLiteral("TYPED NOT WRITTEN");
    // setText() changes what is shown, and markEdited() makes it the user's edit. Both are done
    // under valueMutex, like the other accesses to the values in this test.
    port.run([&](HartHandler &) {
        std::lock_guard<std::mutex> values(device->valueMutex);
        device->message->setText(typed);
        device->message->markEdited();
    });
    m_log->clear();
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAndSave(); }));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    QVERIFY2(saved.contains("ORIGINAL MESSAGE"), saved.constData());
    QVERIFY2(!saved.contains(typed.toLatin1()), saved.constData());
    bool told = false;
    // The warning has to name the device whose edit was left out, so the text and the name are
    // looked for in the same entry.
    for (const LogRecorder::Entry &entry : m_log->entries())
        told = told || (entry.level == 0 && entry.text.contains(QStringLiteral("в файл не сохранены")) &&
                        entry.text.contains(QStringLiteral("«test»")));
    QVERIFY(told);
    QString shown;
    bool pending = false;
    // Saving had to put the edit aside to reach the device's value, so the test makes sure that
    // both the typed text and its mark came back.
    port.run([&](HartHandler &) {
        std::lock_guard<std::mutex> values(device->valueMutex);
        shown = device->message->value();
        pending = device->message->isChanged();
    });
    QCOMPARE(shown, typed);
    QVERIFY(pending);
    QCOMPARE(writeRequests(sim), 0);

    // Without edits the save says nothing of the kind.
    port.run([&](HartHandler &) {
        std::lock_guard<std::mutex> values(device->valueMutex);
        // Takes the message back to the device's value. A second save then has nothing to warn
        // about, which shows that the warning depends on pending edits.
        device->message->revert();
    });
    m_log->clear();
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAndSave(); }));
    for (const LogRecorder::Entry &entry : m_log->entries())
        QVERIFY2(!entry.text.contains(QStringLiteral("в файл не сохранены")), qPrintable(entry.text));
}

void TestPortActions::fileOfAnotherTypeIsRefused()
{
    HartSimulator simOther, sim;
    simOther.addDevice(original(0, otherType, 0x222222));
    sim.addDevice(original(0, makerType, 0x333333));
    PortRunner portOther(simOther.portName());
    PortRunner::Options options;
    // The second port gets an index of its own, so that its log entries and devices can be told
    // from those of port 0.
    options.portIndex = 1;
    PortRunner port(sim.portName(), options);
    const QList<ConfigTestDevice *> others = search(portOther);
    const QList<ConfigTestDevice *> devices = search(port);
    QCOMPARE(others.size(), 1);
    QCOMPARE(devices.size(), 1);

    const QString path = m_documents.filePath("other-type.pelconf");
    const HartActionTargetPtr targetOther = targetOf(portOther, others[0], path);
    portOther.visit([&](HartHandler *h) { h->setActionTarget(targetOther); });
    QVERIFY(runAction(portOther, [](HartHandler &h) { return h.readAndSave(); }));

    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAllDevices(); }));
    // Both devices come from original() and hold the same values, so a value leaking from the file
    // could not be seen. With the tag changed, "ORIG" would come from the file and "KEPT" from the
    // device.
    sim.updateDevice(0, [](SimulatedDevice &d) { d.tag = QStringLiteral("KEPT"); });
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAllDevices(); }));
    m_log->clear();
    sim.clearRequests();
    const HartActionTargetPtr target = targetOf(port, devices[0], path);
    port.visit([&](HartHandler *h) { h->setActionTarget(target); });
    QVERIFY(!runAction(port, [](HartHandler &h) { return h.readAndLoad(); }));
    // Two entries are expected: the reason for the refusal and, after it, the failed load with the
    // file name.
    QCOMPARE(m_log->count(QStringLiteral("Файл не содержит данные для выбранного устройства!")), 1);
    const auto failed =
        m_log->withText(QStringLiteral("Ошибка загрузки конфигурации HART-устройства из файла %1").arg(path));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().level, 0);
    QCOMPARE(writeRequests(sim), 0);
    // Nothing of the file reached the device object: a rewrite sends the device its own values.
    QVERIFY(runAction(port, [](HartHandler &h) { return h.rewriteAllDevices(); }));
    QCOMPARE(sim.device(0).tag, QStringLiteral("KEPT"));
    QCOMPARE(sim.device(0).finalAssembly, quint32(4321));
}

void TestPortActions::saveIntoUnwritableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("error");
    // The save does not create the missing folder but fails with the system's error.
    QTest::newRow("missing folder") << "missing-folder/device.pelconf" << false << ENOENT;
    QTest::newRow("full disk") << "full.pelconf" << true << ENOSPC;
}

// The log names the system's reason after the file, as the settings' saves do.
void TestPortActions::saveIntoUnwritableFile()
{
    QFETCH(QString, name);
    QFETCH(bool, fullDisk);
    QFETCH(int, error);
    const QString path = m_documents.filePath(name);
    if (fullDisk) {
        // /dev/full is a Linux device that refuses each write with "no space left". Where it does
        // not exist, this row is skipped.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        QFile::remove(path + QLatin1String(".save"));
        // The save writes to a file with the suffix .save beside the target. A link under that
        // name sends the data to /dev/full, so opening succeeds and writing fails.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path + QLatin1String(".save")));
    }
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x444444));
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    const HartActionTargetPtr target = targetOf(port, devices.value(0), path);
    port.visit([&](HartHandler *h) { h->setActionTarget(target); });
    QVERIFY(!runAction(port, [](HartHandler &h) { return h.readAndSave(); }));
    const auto failed =
        m_log->withText(QStringLiteral("Ошибка сохранения конфигурации HART-устройства в файл %1: %2")
                            .arg(path, QString::fromLocal8Bit(std::strerror(error))));
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().level, 0);
    // A failed save must not leave a file under the final name, where a later load could take it
    // for a complete one.
    QVERIFY(!QFile::exists(path));
}

void TestPortActions::otherPortHasNothingToDo()
{
    HartSimulator simA, simB;
    simA.addDevice(original(0, makerType, 0x555555));
    simB.addDevice(original(0, makerType, 0x666666));
    PortRunner portA(simA.portName());
    PortRunner::Options options;
    options.portIndex = 1;
    PortRunner portB(simB.portName(), options);
    const QList<ConfigTestDevice *> devicesA = search(portA);
    search(portB);
    const HartActionTargetPtr target = targetOf(portA, devicesA.value(0), m_documents.filePath("a.pelconf"));
    // Port B gets a target whose device is on port A. That is a success with nothing done: no
    // request and no log entry, since the action is offered to ports that it does not concern.
    portB.visit([&](HartHandler *h) { h->setActionTarget(target); });
    simB.clearRequests();
    m_log->clear();
    QVERIFY(runAction(portB, [](HartHandler &h) { return h.readAndSave(); }));
    QCOMPARE(simB.requestCount(), 0);
    QVERIFY(m_log->entries().isEmpty());

    // A device replaced by a search is found again by its key; one that left the port is not.
    QVERIFY(search(portA).size() == 1);
    // The target is the one made before the second search, so the device object it was made from
    // has been replaced. The save works because the device is looked up by key.
    portA.visit([&](HartHandler *h) { h->setActionTarget(target); });
    QVERIFY(runAction(portA, [](HartHandler &h) { return h.readAndSave(); }));
    simA.removeDevices();
    search(portA);
    // On port A, where the target's device was found, its absence is a failure, while port B
    // reported success for a device that was not its own.
    QVERIFY(!runAction(portA, [](HartHandler &h) { return h.readAndSave(); }));
}

void TestPortActions::portWithoutTarget()
{
    // A port whose worker started after the device was handed out has none: with no devices it
    // has nothing to do; with devices the action cannot know what to write and fails.
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x575757));
    PortRunner port(sim.portName());
    // No search has been made, so the port has no devices yet, and both actions succeed without a
    // single request.
    QVERIFY(runAction(port, [](HartHandler &h) { return h.writeSelected(); }));
    QVERIFY(runAction(port, [](HartHandler &h) { return h.readAndSave(); }));
    QCOMPARE(sim.requestCount(), 0);
    QCOMPARE(search(port).size(), 1);
    QVERIFY(!runAction(port, [](HartHandler &h) { return h.writeSelected(); }));
}

void TestPortActions::writeSelectedCopiesToLikeDevices()
{
    // A search with this limit goes past address 0, which is needed to find the second device of
    // port B at address 1. answerBusy() fills the addresses up to 15.
    Settings::instance()->prSearchLimit.setValue(1);
    HartTaskHandler tasks;
    HartSimulator simA, simB;
    SimulatedDevice source = original(0, makerType, 0x0A0A0A);
    // Tag, message and assembly number differ from those of the device on port B, so each shows
    // whether it was copied. The descriptor is the same on both.
    source.tag = QStringLiteral("SOURCE");
    source.message = QStringLiteral("COPIED MESSAGE");
    source.finalAssembly = 777;
    simA.addDevice(source);
    answerBusy(simA, 1);
    simB.addDevice(original(0, makerType, 0x0B0B0B));
    simB.addDevice(SimulatedDevice::other(1, otherMaker, 0xE0A, 0x0C0C0C));
    answerBusy(simB, 2);
    PortRunner portA(simA.portName());
    PortRunner::Options options;
    options.portIndex = 1;
    PortRunner portB(simB.portName(), options);
    // startTask() finds the port of the selected device through this walker, so it has to be in
    // place before the task is started.
    tasks.setPortWalker([&](const HartTaskHandler::PortVisitor &visit) {
        portA.visit(visit);
        portB.visit(visit);
    });
    const QList<ConfigTestDevice *> devicesA = search(portA);
    QCOMPARE(devicesA.size(), 1);
    QCOMPARE(search(portB).size(), 2);

    // The user read the selected device, typed a message there and has not written it: like
    // devices take what the selected device holds, and the edit stays pending where it was typed.
    QVERIFY(runAction(portA, [](HartHandler &h) { return h.readAllDevices(); }));
    const QString typed = QStringLiteral("TYPED NOT WRITTEN");
    ConfigTestDevice *selected = devicesA[0];
    // The typed message now differs from the one the device holds, "COPIED MESSAGE". If the copy
    // took what is shown, the typed text would turn up on port B.
    portA.run([&](HartHandler &) {
        std::lock_guard<std::mutex> values(selected->valueMutex);
        selected->message->setText(typed);
        selected->message->markEdited();
    });
    const HartActionTargetPtr target = targetOf(portA, devicesA[0]);
    portA.visit([&](HartHandler *h) { h->setActionTarget(target); });
    portB.visit([&](HartHandler *h) { h->setActionTarget(target); });
    // The read of the source is registered and queued before either port starts writeSelected(),
    // so both find it there.
    QVERIFY(tasks.startTask(HartTask::ReadForWrite, devicesA[0], nullptr));
    simA.clearRequests();
    simB.clearRequests();

    // Both ports run the action at once, as the port model asks them to.
    std::atomic<int> okA{-1}, okB{-1};
    // post() returns without waiting, so the two ports really work side by side; run() would let
    // port A end before port B began. The variables are atomic because the ports' threads set
    // them, and -1 means that the action has not ended.
    portA.post([&](HartHandler &h) { okA = h.writeSelected(); });
    portB.post([&](HartHandler &h) { okB = h.writeSelected(); });
    // An empty job queued behind the posted action: when it returns, the action is over and its
    // result can be read. The long limit leaves time for reading the source and writing the copy.
    QVERIFY(portA.run([](HartHandler &) {}, 60000));
    QVERIFY(portB.run([](HartHandler &) {}, 60000));
    QCOMPARE(okA.load(), 1);
    QCOMPARE(okB.load(), 1);
    bool pending = false;
    QString shown;
    portA.run([&](HartHandler &) {
        std::lock_guard<std::mutex> values(selected->valueMutex);
        pending = selected->message->isChanged();
        shown = selected->message->value();
    });
    QVERIFY(pending);
    QCOMPARE(shown, typed);
    QCOMPARE(simA.device(0).message, QStringLiteral("COPIED MESSAGE"));

    const SimulatedDevice copy = simB.device(0);
    // The device's own tag stays; its settings are the selected device's.
    QCOMPARE(copy.tag, QStringLiteral("ORIG"));
    QCOMPARE(copy.message, QStringLiteral("COPIED MESSAGE"));
    QCOMPARE(copy.finalAssembly, quint32(777));
    QCOMPARE(copy.descriptor, QStringLiteral("ORIGINAL DESCR"));
    QCOMPARE(simB.device(1).tag, QStringLiteral("SIM"));
    // The selected device itself is not written.
    QCOMPARE(writeRequests(simA), 0);
    const auto skipped =
        m_log->withText(QStringLiteral("Пропуск устройства - не соответсвует код производителя"));
    // Port B logs the skip once, for its device of the other maker. Skipping it does not make the
    // action fail.
    QCOMPARE(skipped.size(), 1);
    QCOMPARE(skipped.first().level, 4);
    QCOMPARE(skipped.first().port, 1);
}

void TestPortActions::writeSelectedFailsWhenSourceUnread()
{
    HartTaskHandler tasks;
    HartSimulator simA, simB;
    simA.addDevice(original(0, makerType, 0x0D0D0D));
    // The source never answers command 13, so its tag is never read.
    simA.addFailure(Failure::code(busy, 13));
    simB.addDevice(original(0, makerType, 0x0E0E0E));
    PortRunner portA(simA.portName());
    PortRunner::Options options;
    options.portIndex = 1;
    PortRunner portB(simB.portName(), options);
    tasks.setPortWalker([&](const HartTaskHandler::PortVisitor &visit) {
        portA.visit(visit);
        portB.visit(visit);
    });
    const QList<ConfigTestDevice *> devicesA = search(portA);
    search(portB);
    const HartActionTargetPtr target = targetOf(portA, devicesA.value(0));
    portA.visit([&](HartHandler *h) { h->setActionTarget(target); });
    portB.visit([&](HartHandler *h) { h->setActionTarget(target); });
    QVERIFY(tasks.startTask(HartTask::ReadForWrite, devicesA[0], nullptr));
    // Requests from the search are dropped, so that a write command found later can only come from
    // the action.
    simB.clearRequests();

    std::atomic<int> okA{-1}, okB{-1};
    portA.post([&](HartHandler &h) { okA = h.writeSelected(); });
    portB.post([&](HartHandler &h) { okB = h.writeSelected(); });
    QVERIFY(portA.run([](HartHandler &) {}, 60000));
    QVERIFY(portB.run([](HartHandler &) {}, 60000));
    QCOMPARE(okA.load(), 0);
    // Port B fails too, although its own device is in order: without a complete source it must not
    // write a part of the settings. The count of write commands below confirms that none was sent.
    QCOMPARE(okB.load(), 0);
    QCOMPARE(writeRequests(simB), 0);
}

void TestPortActions::factoryConfigurationBesideProgram()
{
    // Folder names are the maker and the type in hexadecimal. The comparison below ties this path
    // to the one the configurator builds.
    const QString folder = QCoreApplication::applicationDirPath() + QLatin1String("/devices/6C3B/EB0C/");
    const QString path = folder + QLatin1String("def.pelconf");
    QCOMPARE(m_configurator->devicePath(maker, makerType) + "def" + Configurator::deviceConfigSuffix(), path);
    const bool folderExisted = QDir(folder).exists();
    QVERIFY(QDir().mkpath(folder));
    // A file already there would be overwritten and then deleted by this test, so the test stops
    // instead.
    QVERIFY(!QFile::exists(path));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The ids are the folder names in decimal: 27707 is 6C3B and 60172 is EB0C. The file holds
        // a tag, which must not reach the device, and no message, so the device's own message must
        // stay.
        file.write("[DEVICE]\n"
                   "infoCommon.info_device_type=60172\n"
                   "infoCommon.info_manufacture_id=27707\n"
                   "infoCommon.info_tag=FACTORY\n"
                   "infoCommon.info_asm_number=100\n"
                   "\n");
    }

    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x777777));
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    bool ok = false;
    // Unlike readAndLoad(), this call also writes the values to the device, so the checks below
    // look at the simulator. The result is kept and not checked at once, because a failed check
    // leaves the function.
    port.run([&](HartHandler &h) { ok = h.loadDeviceConfiguration(devices.value(0)); });
    // The clean-up comes before QVERIFY(ok), or a failure would leave the file beside the program
    // and stop the next run at the check that no such file exists. The folders are removed only if
    // this test made them.
    QFile::remove(path);
    if (!folderExisted)
        QDir(QCoreApplication::applicationDirPath()).rmpath(QStringLiteral("devices/6C3B/EB0C"));
    QVERIFY(ok);

    const SimulatedDevice written = sim.device(0);
    // A factory file is no file of this one device: it sets the settings, never the name.
    QCOMPARE(written.tag, QStringLiteral("ORIG"));
    QCOMPARE(written.finalAssembly, quint32(100));
    QCOMPARE(written.message, QStringLiteral("ORIGINAL MESSAGE"));
    const auto loaded =
        m_log->withText(QStringLiteral("Конфигурация HART-устройства загружена из файла %1").arg(path));
    QCOMPARE(loaded.size(), 1);
    QCOMPARE(loaded.first().level, 3);
}

void TestPortActions::serialNumbersWithoutWindow()
{
    HartSimulator simA, simB;
    simA.addDevice(original(0, makerType, 0x0F0F0F));
    simB.addDevice(original(0, otherType, 0x101010));
    PortRunner portA(simA.portName());
    PortRunner::Options options;
    options.portIndex = 1;
    PortRunner portB(simB.portName(), options);
    const QList<ConfigTestDevice *> devicesA = search(portA);
    const QList<ConfigTestDevice *> devicesB = search(portB);
    const QString caption = QStringLiteral("Серийный номер");
    // An entry with an empty key belongs to no device and has to be passed over without harm.
    HartDeviceSpecItem itemA(HartDeviceKey(), caption);
    std::unique_ptr<HartDeviceSpecItem> first, second;
    portA.run([&](HartHandler &) {
        first.reset(new HartDeviceSpecItem(HartDeviceKey::of(*devicesA.value(0)), caption));
    });
    portB.run([&](HartHandler &) {
        second.reset(new HartDeviceSpecItem(HartDeviceKey::of(*devicesB.value(0)), caption));
    });
    first->value->setValue(1001);
    second->value->setValue(2002);
    // The order differs from that of the ports on purpose: the number for port B stands before the
    // one for port A. Each device finds its number by key, not by position, so 1001 goes to port A
    // and 2002 to port B.
    QList<HartDeviceSpecItem *> items{&itemA, second.get(), first.get()};

    std::atomic<int> windows{0};
    for (PortRunner *port : {&portA, &portB}) {
        port->visit([&](HartHandler *h) {
            // Both handlers get the address of the same local list. It stays alive until the empty
            // jobs below have returned, so neither port can still be working with it when the test
            // ends.
            h->setSerialNumberList(&items);
            // A direct connection counts the signal on the thread that sends it, so no event loop
            // is needed and no window request can be missed. This is also why the counter is
            // atomic.
            connect(
                h, &HartHandler::signalOpenActionMenu, h, [&] { ++windows; }, Qt::DirectConnection);
        });
    }
    std::atomic<int> okA{-1}, okB{-1};
    portA.post([&](HartHandler &h) { okA = h.writeSerialNumbers(); });
    portB.post([&](HartHandler &h) { okB = h.writeSerialNumbers(); });
    QVERIFY(portA.run([](HartHandler &) {}, 20000));
    QVERIFY(portB.run([](HartHandler &) {}, 20000));
    QCOMPARE(okA.load(), 1);
    QCOMPARE(okB.load(), 1);
    QCOMPARE(windows.load(), 0);
    QCOMPARE(simA.device(0).finalAssembly, quint32(1001));
    QCOMPARE(simB.device(0).finalAssembly, quint32(2002));
}

void TestPortActions::serialNumberEntryMissing()
{
    Settings::instance()->prSearchLimit.setValue(1);
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x121212));
    sim.addDevice(original(1, makerType, 0x131313));
    answerBusy(sim, 2);
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    QCOMPARE(devices.size(), 2);
    const QString caption = QStringLiteral("Серийный номер");
    std::unique_ptr<HartDeviceSpecItem> entry;
    port.run(
        [&](HartHandler &) { entry.reset(new HartDeviceSpecItem(HartDeviceKey::of(*devices[0]), caption)); });
    entry->value->setValue(55);
    // The list has an entry for the device at address 0 but none for the one at address 1. The
    // first still gets 55 and the second keeps 4321, but the action as a whole reports failure.
    QList<HartDeviceSpecItem *> items{entry.get()};
    port.visit([&](HartHandler *h) { h->setSerialNumberList(&items); });
    QVERIFY(!runAction(port, [](HartHandler &h) { return h.writeSerialNumbers(); }));
    QCOMPARE(sim.device(0).finalAssembly, quint32(55));
    QCOMPARE(sim.device(1).finalAssembly, quint32(4321));
}

void TestPortActions::serialNumbersLeaveOutWithReason_data()
{
    QTest::addColumn<bool>("withProcedure");
    QTest::addColumn<bool>("withEntry");
    QTest::addColumn<QString>("reason");
    // Each row takes away just one of the two conditions, so the reason in the log can come from
    // nothing else.
    QTest::newRow("no procedure") << false << true
                                  << QStringLiteral("модель не поддерживает запись заводского номера");
    QTest::newRow("no entry") << true << false << QStringLiteral("его нет в списке заводских номеров");
}

void TestPortActions::serialNumbersLeaveOutWithReason()
{
    QFETCH(bool, withProcedure);
    QFETCH(bool, withEntry);
    QFETCH(QString, reason);
    Settings::instance()->prSearchLimit.setValue(1);
    HartSimulator sim;
    sim.addDevice(original(0, makerType, 0x141414));
    sim.addDevice(original(1, makerType, 0x151515));
    answerBusy(sim, 2);
    PortRunner port(sim.portName());
    const QList<ConfigTestDevice *> devices = search(port);
    QCOMPARE(devices.size(), 2);
    const QString caption = QStringLiteral("Серийный номер");
    std::unique_ptr<HartDeviceSpecItem> skipped, written;
    port.run([&](HartHandler &) {
        // Removes the procedure from this one device object, on the port that owns it; the second
        // device of the same type keeps its own.
        if (!withProcedure)
            devices[0]->serialNumberAction = nullptr;
        skipped.reset(new HartDeviceSpecItem(HartDeviceKey::of(*devices[0]), caption));
        written.reset(new HartDeviceSpecItem(HartDeviceKey::of(*devices[1]), caption));
    });
    skipped->value->setValue(54);
    written->value->setValue(55);
    // The entry of the second device is always there. The first device's entry is added when the
    // row asks for it, so with "no entry" the list holds one item for two devices.
    QList<HartDeviceSpecItem *> items{written.get()};
    if (withEntry)
        items << skipped.get();
    port.visit([&](HartHandler *h) { h->setSerialNumberList(&items); });
    m_log->clear();

    // The device left out is named with the reason, and the devices behind it get their numbers.
    QVERIFY(!runAction(port, [](HartHandler &h) { return h.writeSerialNumbers(); }));
    // The first device keeps 4321 and so did not take 54 from its entry. The second got 55, so
    // leaving one device out does not end the loop, though the action returns false.
    QCOMPARE(sim.device(0).finalAssembly, quint32(4321));
    QCOMPARE(sim.device(1).finalAssembly, quint32(55));
    const auto logged =
        m_log->withText(QStringLiteral("Устройство «%1» пропущено: %2").arg(devices[0]->modelName, reason));
    QCOMPARE(logged.size(), 1);
    QCOMPARE(logged.first().level, 0);
    QCOMPARE(logged.first().device, 0);
}

// Creates a QCoreApplication without a GUI. factoryConfigurationBesideProgram() needs the
// application object for applicationDirPath().
QTEST_GUILESS_MAIN(TestPortActions)
// What a copy or a file takes from a device is the device's value, whatever else shows there: the
// user's edit and a value set without being the device's (a procedure's, say) alike; each comes
// back after, the edit still the user's.
void TestPortActions::copyTakesOnlyDeviceValues_data()
{
    QTest::addColumn<bool>("edit");
    QTest::newRow("the user's edit") << true;
    QTest::newRow("a value nobody typed") << false;
}

void TestPortActions::copyTakesOnlyDeviceValues()
{
    QFETCH(bool, edit);
    ParameterInt p(nullptr, 0, 100, 1);
    p.setValue(10);
    // commit() makes 10 the device's value. The 40 set next is merely shown, since it is not
    // committed.
    p.commit();
    p.setValue(40);
    if (edit)
        p.markEdited();
    // isChanged() follows the user's mark and not the difference: without markEdited() it is false
    // although 40 is shown and the device holds 10.
    QCOMPARE(p.isChanged(), edit);
    {
        // Works for the length of this block: the constructor brings the device's 10 forward, and
        // the destructor puts back 40 together with its mark. edited() lists the parameter only if
        // the user had edited it.
        const DeviceValuesOnly held({&p});
        QCOMPARE(p.value(), 10);
        QVERIFY(!p.differs());
        QCOMPARE(held.edited().contains(&p), edit);
    }
    QCOMPARE(p.value(), 40);
    QCOMPARE(p.isChanged(), edit);
}

#include "tst_portactions.moc"
