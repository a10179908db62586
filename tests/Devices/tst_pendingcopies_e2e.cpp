// What leaves a device for like devices or a file is what the device holds, against simulated
// devices: damping typed on the selected device and not written goes nowhere and stays pending.
#include "deviceconfigfile.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "parameterfloat.h"

#include "modelline.h"
#include "simmodels.h"
#include "simtrelb.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPendingCopies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void copiesHoldWhatTheDeviceHolds_data();
    void copiesHoldWhatTheDeviceHolds();

private:
    QTemporaryDir m_dir;
};

void TestPendingCopies::initTestCase()
{
    ModelLine::setUpProgram();
    QVERIFY(m_dir.isValid());
}

void TestPendingCopies::copiesHoldWhatTheDeviceHolds_data()
{
    QTest::addColumn<SimulatedDevice>("first");
    QTest::addColumn<SimulatedDevice>("second");
    const SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x030301);
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const auto at1 = [](SimulatedDevice d, quint32 id) {
        d.pollingAddress = 1;
        d.deviceId = id;
        return d;
    };
    QTest::newRow("generic") << generic << at1(generic, 0x030302);
    QTest::newRow("lacking 14 and 16") << lacking << at1(lacking, 0x030303);
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, 0x030304)
                            << SimulatedDevice::hart5(1, 0x26, 0x18, 0x030305);
    QTest::newRow("КИВА Б-H") << SimModels::make(SimTrelB::deviceType, 0, 0x030306)
                              << SimModels::make(SimTrelB::deviceType, 1, 0x030307);
}

void TestPendingCopies::copiesHoldWhatTheDeviceHolds()
{
    QFETCH(SimulatedDevice, first);
    QFETCH(SimulatedDevice, second);
    ModelLine line;
    line.add(first);
    line.add(second);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    auto *selected = line.device<HartDeviceCommon>(0);
    QVERIFY(selected);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));
    const float held = line.sim.device(0).damping;
    ParameterFloat *damping = selected->infoCommon.info_pv_damping;
    QVERIFY(line.edit(damping, 7.0, selected));

    // Into like devices: the second takes what the first holds; the first keeps its edit.
    line.sim.updateDevice(1, [](SimulatedDevice &d) { d.damping = 3.25f; });
    QVERIFY(line.writeIntoLikeDevices(selected));
    QCOMPARE(line.sim.device(1).damping, held);
    QCOMPARE(line.sim.device(0).damping, held);
    QCOMPARE(line.value(damping, selected).toDouble(), 7.0);
    QVERIFY(line.read<bool>([damping] { return damping->isChanged(); }, selected));

    // Into a file: the device's value, and a word that the edit is not in it.
    const QString path = m_dir.filePath(QStringLiteral("pending.pelconf"));
    line.log.clear();
    bool saved = false;
    QVERIFY(line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(selected, path); }));
    QVERIFY(saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY2(text.contains("infoCommon.info_pv_damping=" + QByteArray::number(double(held))), text.constData());
    QCOMPARE(line.log.count(QStringLiteral("Изменения, не записанные в устройство, в файл не сохранены: "
                                           "«Демпфирование»; файл содержит значения устройства")),
             1);
    QCOMPARE(line.value(damping, selected).toDouble(), 7.0);
}

QTEST_GUILESS_MAIN(TestPendingCopies)
#include "tst_pendingcopies_e2e.moc"
