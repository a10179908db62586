// "Перезаписать все данные" against simulated devices whose read of command 15 fails: what the
// read should have brought never goes out as the program's starting values.
#include "hartdevice.h"
#include "harthandler.h"
#include "hartportactions.h"

#include "modelline.h"
#include "simmodels.h"
#include "simtrelb.h"

#include <QTest>

// Drives HartPortActions::rewriteAll end to end on a ModelLine holding one simulated device, once
// with command 15 failing and once with nothing set to fail. Both data-driven tests follow the
// same path: add the device, search so that the program has its own HartDevice, run the rewrite
// through onPort, then judge by the commands sent and the state left in the simulator. The failing
// case must return false and hold back 34 and 35; the other must return true and send 34.
// Program-wide setup runs once, before the first test.
class TestRewriteAll : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void unreadValuesAreNotWritten_data();
    void unreadValuesAreNotWritten();
    void everythingReadIsWritten_data();
    void everythingReadIsWritten();
};

void TestRewriteAll::initTestCase()
{
    ModelLine::setUpProgram();
}

void TestRewriteAll::unreadValuesAreNotWritten_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<int>("reply"); // -1 silent, else the response code of 15

    SimulatedDevice generic = SimulatedDevice::other(0, 0x26, 0x2601, 0x0A0B0C);
    // Copied before the loop below sets damping and range, so the loop has to visit both objects.
    SimulatedDevice lacking = generic;
    lacking.lackingCommands = {14, 16};
    const SimulatedDevice hart5 = SimulatedDevice::hart5(0, 0x26, 0x18, 0x0A0B0D);
    const SimulatedDevice kiva = SimModels::make(SimTrelB::deviceType, 0, 0x0A0B0E);
    // Going through pointers changes the named devices themselves; this must come before newRow,
    // which stores copies.
    for (SimulatedDevice *d : {&generic, &lacking}) {
        d->damping = 1.0f;
        d->upperRange = 42.0f;
    }
    QTest::newRow("generic, 15 silent") << generic << -1;
    QTest::newRow("generic, 15 refused") << generic << 16;
    QTest::newRow("lacking 14 and 16, 15 silent") << lacking << -1;
    QTest::newRow("HART 5, 15 refused") << hart5 << 6;
    QTest::newRow("КИВА Б-H, 15 silent") << kiva << -1;
}

void TestRewriteAll::unreadValuesAreNotWritten()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(int, reply);

    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    HartDevice *found = line.device();
    QVERIFY(found);
    Failure failure;
    // A negative reply cannot be a response code, so it selects silence; 16, for instance, becomes
    // Failure::code(16, 15), an answer to 15 that carries code 16.
    if (reply < 0) {
        failure.mode = FailureMode::Silence;
        failure.command = 15;
    } else {
        failure = Failure::code(quint8(reply), 15);
    }
    // Set only after the search, so that finding the device does not depend on the failure. The
    // snapshot that follows is what the device held just before the rewrite.
    line.sim.setFailure(failure);
    const SimulatedDevice before = line.sim.device(0);

    // Starts as the opposite of the expected result, so the check below passes only if rewriteAll
    // itself returned false.
    bool ok = true;
    QVERIFY(line.onPort([&](HartHandler &handler) { ok = HartPortActions::rewriteAll(handler, found); }));
    QVERIFY(!ok);
    const QList<int> sent = line.commands();
    QVERIFY2(sent.contains(15), qPrintable(QTest::toString(sent)));
    // Damping and range come from 15 only: never sent, the device keeps what it held.
    QVERIFY2(!sent.contains(34) && !sent.contains(35), qPrintable(QTest::toString(sent)));
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.damping, before.damping);
    QCOMPARE(after.upperRange, before.upperRange);
    QCOMPARE(after.lowerRange, before.lowerRange);
    QCOMPARE(after.rangeUnits, before.rangeUnits);
    // The tag was read: its write still goes out, and the log says what was left out.
    QVERIFY(sent.contains(18));
    // Each held-back command needs its own level 0 entry: for 34, one that begins "Команда 34 не
    // отправлена". Reaching end() means none was found.
    for (const int command : {34, 35})
        QVERIFY2(line.log.entries().end() !=
                     std::find_if(line.log.entries().begin(), line.log.entries().end(),
                                  [command](const LogRecorder::Entry &entry) {
                                      return entry.level == 0 &&
                                             entry.text.startsWith(
                                                 QStringLiteral("Команда %1 не отправлена").arg(command));
                                  }),
                 qPrintable(QString::number(command)));
}

void TestRewriteAll::everythingReadIsWritten_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x26, 0x2601, 0x0A0B0C);
    lacking.lackingCommands = {14, 16};
    QTest::newRow("lacking 14 and 16") << lacking;
    QTest::newRow("HART 5") << SimulatedDevice::hart5(0, 0x26, 0x18, 0x0A0B0D);
    QTest::newRow("КИВА Б-H") << SimModels::make(SimTrelB::deviceType, 0, 0x0A0B0E);
}

// What a device does not tell (a field of a later revision, a command it lacks) stops no write.
void TestRewriteAll::everythingReadIsWritten()
{
    QFETCH(SimulatedDevice, device);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    HartDevice *found = line.device();
    QVERIFY(found);
    // Starts false here, since success is what has to be proved.
    bool ok = false;
    QVERIFY(line.onPort([&](HartHandler &handler) { ok = HartPortActions::rewriteAll(handler, found); }));
    QVERIFY2(ok, qPrintable(line.log.texts().join('\n')));
    QVERIFY(line.commands().contains(34));
    // The fetched row still has the damping the device began with, so a write of 34 carrying any
    // other value would show up here.
    QCOMPARE(line.sim.device(0).damping, device.damping);
}

QTEST_GUILESS_MAIN(TestRewriteAll)
#include "tst_rewriteall_e2e.moc"
