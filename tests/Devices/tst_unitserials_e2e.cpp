// A sensor's serial number belongs to one unit, as its address and tag do: every model keeps each
// of its serial numbers among its own values, and against simulated devices neither the write of
// like devices nor the file of another device brings one over; only the device's own file does.
#include "deviceconfigfile.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "harttask.h"
#include "harttaskhandler.h"
#include "hparameter.h"

#include "modelline.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The first test builds each registered model and checks the captions of the values its commands
// carry against the device's own values, without any line. The second puts two simulated devices
// of one type on a line and passes settings between them in a fixed order: a write from the
// selected device, the other device's file, then the target's own file. Damping serves as the
// control: it has to move while the sensor number stays, so a transfer that did nothing can't
// pass. Expected results are read from the simulator, not from the program's copy of the values.
class TestUnitSerials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyModelKeepsItsSerialNumbers_data();
    void everyModelKeepsItsSerialNumbers();
    void likeDevicesKeepTheirSensorNumber_data();
    void likeDevicesKeepTheirSensorNumber();

private:
    // The rows share this directory and the same two file names, so a row has to save both files
    // before it loads either, or it would pick up those of the row before.
    QTemporaryDir m_dir;
};

namespace {
constexpr quint32 sourceSerial = 0x0A0A0A;
constexpr quint32 likeSerial = 0x0B0B0B;

// The lambda hands its result out through a captured local that starts false, so an action that
// never ran counts as a failure. The && matters too: loaded is looked at after onPort has
// returned.
bool load(ModelLine &line, HartDevice *device, const QString &path)
{
    bool loaded = false;
    return line.onPort([&](HartHandler &) { loaded = loadDeviceConfigFile(device, path); }) && loaded;
}

// Reads the whole device first, so the file gets what the device holds now; if that read fails, no
// file is written.
bool save(ModelLine &line, HartDevice *device, const QString &path)
{
    bool saved = false;
    return line.readAll(device) && line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(device, path); }) &&
           saved;
}
} // namespace

void TestUnitSerials::initTestCase()
{
    ModelLine::setUpProgram();
    // A failure here makes QtTest skip the test functions, so none runs without a place for its
    // files.
    QVERIFY(m_dir.isValid());
}

void TestUnitSerials::everyModelKeepsItsSerialNumbers_data()
{
    QTest::addColumn<quint16>("maker");
    QTest::addColumn<quint16>("type");
    // Row names are hexadecimal, padded with spaces to four places: type 0x2601 shows as 2601,
    // maker 0x26 as two spaces and 26.
    for (const auto &entry : HartDeviceBuilder::registeredTypes())
        QTest::newRow(qPrintable(QStringLiteral("%1:%2").arg(entry.manufacturerId, 4, 16).arg(entry.deviceType, 4, 16)))
            << entry.manufacturerId << entry.deviceType;
}

// Every value a command carries whose caption names a serial number is among the device's own.
void TestUnitSerials::everyModelKeepsItsSerialNumbers()
{
    QFETCH(quint16, maker);
    QFETCH(quint16, type);
    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(maker, type));
    QVERIFY(device);
    device->build();
    // Without commands the loops below would find nothing missing and the model would pass
    // unexamined.
    QVERIFY(!device->commands.isEmpty());
    const QList<HParameter *> own = device->ownValues();
    QStringList missing;
    for (const HartCommand *command : qAsConst(device->commands)) {
        for (const QList<HartCommandData *> *items : {&command->requestItems, &command->responseItems}) {
            for (const HartCommandData *item : *items) {
                const HParameter *parameter =
                    item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
                // Items that carry no parameter, and parameters without a caption, end up as null
                // here and are passed over.
                const QString *name = parameter ? parameter->name() : nullptr;
                if (name && name->startsWith(QStringLiteral("Серийный номер")) &&
                    !own.contains(const_cast<HParameter *>(parameter)))
                    missing << QStringLiteral("%1 (%2)").arg(*name, QString::fromLatin1(parameter->key));
            }
        }
    }
    // A value carried by several commands is collected once for each; the message names it once.
    missing.removeDuplicates();
    QVERIFY2(missing.isEmpty(), qPrintable(device->modelName + ": " + missing.join(", ")));
}

void TestUnitSerials::likeDevicesKeepTheirSensorNumber_data()
{
    QTest::addColumn<SimulatedDevice>("source");
    QTest::addColumn<SimulatedDevice>("like");
    const auto pair = [](SimulatedDevice a, SimulatedDevice b) {
        a.transducerSerial = sourceSerial;
        a.damping = 2.5f;
        b.transducerSerial = likeSerial;
        b.damping = 0.5f;
        return std::make_pair(a, b);
    };
    auto generic = pair(SimulatedDevice::other(0, 0x26, 0x2601, 0x010101),
                        SimulatedDevice::other(1, 0x26, 0x2601, 0x010102));
    QTest::newRow("generic") << generic.first << generic.second;
    auto lacking = generic;
    lacking.first.lackingCommands = lacking.second.lackingCommands = {14, 16};
    QTest::newRow("lacking 14 and 16") << lacking.first << lacking.second;
    auto hart5 = pair(SimulatedDevice::hart5(0, 0x26, 0x18, 0x020201), SimulatedDevice::hart5(1, 0x26, 0x18, 0x020202));
    QTest::newRow("HART 5") << hart5.first << hart5.second;
}

void TestUnitSerials::likeDevicesKeepTheirSensorNumber()
{
    QFETCH(SimulatedDevice, source);
    QFETCH(SimulatedDevice, like);
    ModelLine line;
    line.add(source);
    line.add(like);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    HartDevice *selected = line.device(0);
    HartDevice *target = line.device(1);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));

    // The write of like devices: the settings move, the sensor's number stays.
    const bool ok = line.writeIntoLikeDevices(selected);
    QVERIFY2(ok, qPrintable(line.log.texts().join('\n')));
    QCOMPARE(line.sim.device(1).damping, 2.5f);
    QCOMPARE(line.sim.device(1).transducerSerial, likeSerial);

    // Another device's file: the same.
    line.sim.updateDevice(1, [](SimulatedDevice &d) { d.damping = 0.5f; });
    const QString sourceFile = m_dir.filePath(QStringLiteral("source.pelconf"));
    const QString ownFile = m_dir.filePath(QStringLiteral("own.pelconf"));
    // This save stores damping 2.5, the next one 0.5. The full read in the next save also shows
    // the program the 0.5 just set in the simulator, so loading 2.5 afterwards leaves a difference
    // to write.
    QVERIFY(save(line, selected, sourceFile));
    QVERIFY(save(line, target, ownFile));
    QVERIFY(load(line, target, sourceFile));
    QVERIFY(line.writeChanged(target));
    QCOMPARE(line.sim.device(1).damping, 2.5f);
    QCOMPARE(line.sim.device(1).transducerSerial, likeSerial);

    // The device's own file restores its own number.
    line.sim.updateDevice(1, [](SimulatedDevice &d) { d.transducerSerial = 0x0C0C0C; });
    // Lets the program learn 0x0C0C0C where the device tells it; otherwise it would still hold
    // 0x0B0B0B, the same number as in the device's own file.
    QVERIFY(line.readAll(target));
    QVERIFY(load(line, target, ownFile));
    QVERIFY(line.writeChanged(target));
    // A device that lacks command 14 never told its number: nothing restores one.
    QCOMPARE(line.sim.device(1).transducerSerial, like.lackingCommands.contains(14) ? 0x0C0C0C : likeSerial);
    QCOMPARE(line.sim.device(0).transducerSerial, sourceSerial);
}

QTEST_GUILESS_MAIN(TestUnitSerials)
#include "tst_unitserials_e2e.moc"
