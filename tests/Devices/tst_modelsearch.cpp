// The search, the poll and a full read with the program's own device classes: the maker's
// registered models and the generic device, end to end over a pseudo-terminal.

#include "Trel/devicetrela.h"
#include "deviceparametermeascommon.h"
#include "deviceunknown.h"
#include "hartcommand.h"
#include "harthandler.h"

#include "modelline.h"

#include "parameters.h"
#include "settings.h"

#include <QMutex>
#include <QTest>

#include <memory>

namespace {

QMutex feedMutex;
QList<QPair<HartDevice *, double>> fed;

// The graph model's feed reads the loop current of the polled device.
void recordFeed(HartDevice *device, int, int)
{
    auto *common = dynamic_cast<HartDeviceCommon *>(device);
    const double current =
        common && common->measCommon.prValueVI ? common->measCommon.prValueVI->value() : -1;
    QMutexLocker locker(&feedMutex);
    fed.append({device, current});
}

} // namespace

class TestModelSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searchBuildsTheModels();

private:
    // Sees the search's own log lines, which the line forgets once its search is done.
    std::unique_ptr<LogRecorder> m_log;
};

void TestModelSearch::initTestCase()
{
    ModelLine::setUpProgram();
    Settings::instance()->setValue(idMeasureAfterSearch, true);
    HartHandler::setValueFeed(recordFeed);
    m_log = std::make_unique<LogRecorder>();
}

void TestModelSearch::cleanupTestCase()
{
    HartHandler::setValueFeed(nullptr);
}

void TestModelSearch::searchBuildsTheModels()
{
    ModelLine line;
    SimulatedDevice trel = SimulatedDevice::maker(0, 0xEB0C, 0x000101);
    trel.loopCurrent = 12.25f;
    line.add(trel);
    line.add(SimulatedDevice::other(1, 0x26, 0xE0A, 0x000102));
    // The other addresses of the search (2 to 15) answer busy: not devices, and quick to pass.
    QVERIFY(line.search());
    const QList<HartDevice *> devices = line.devices();
    QCOMPARE(devices.size(), 2);
    bool polled = false;
    QVERIFY(line.onPort([&](HartHandler &handler) { polled = handler.poll(devices.first()); }));
    QVERIFY(dynamic_cast<DeviceTrelA *>(devices[0]));
    auto *generic = dynamic_cast<DeviceUnknown *>(devices[1]);
    QVERIFY(generic);
    QCOMPARE(generic->pollingAddress(), quint8(1));
    QCOMPARE(generic->expandedDeviceType(), quint16(0xE0A));
    QVERIFY(!generic->modelName.isEmpty());
    QCOMPARE(m_log->count(QStringLiteral("Найдено устройство: 0x6C3B 0xEB0C")), 1);
    QCOMPARE(m_log->count(QStringLiteral("Найдено устройство: 0x26 0xE0A")), 1);

    // The poll reads command 3 into the model's measured values and hands them to the graph.
    QVERIFY(polled);
    {
        QMutexLocker locker(&feedMutex);
        QCOMPARE(fed.size(), 1);
        QCOMPARE(fed.first().first, devices[0]);
        QCOMPARE(fed.first().second, 12.25);
    }

    // A full read of the generic device exchanges every read command it registered, in order
    // (the simulator lacks a few of them, so the read as a whole fails).
    line.clear();
    QList<int> readCommands;
    for (HartCommand *command : qAsConst(devices[1]->commands)) {
        if (command->kind == HartCommand::Read)
            readCommands << command->number;
    }
    QVERIFY(readCommands.contains(3) && readCommands.contains(48));
    line.readAll(devices[1]);
    QCOMPARE(line.commands(), readCommands);
}

QTEST_GUILESS_MAIN(TestModelSearch)
#include "tst_modelsearch.moc"
