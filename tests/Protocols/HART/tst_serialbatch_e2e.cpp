// "Запись заводских номеров..." against two simulated transmitters of a model, the first of which
// does not take its number: the second still gets its own, the first's number is never shown as
// the device's, and the end names which device took which number.
#include "hartdevice.h"
#include "parameterint.h"

#include "modelline.h"
#include "simbrek.h"
#include "simdualinput.h"
#include "simostrac.h"
#include "simtrelb.h"

#include <QTest>

class TestSerialBatch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void failureGoesOnWithTheNext_data();
    void failureGoesOnWithTheNext();
};

void TestSerialBatch::initTestCase()
{
    ModelLine::setUpProgram();
}

void TestSerialBatch::failureGoesOnWithTheNext_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("reply"); // -1 silent, else the response code
    QTest::newRow("КИВА Б-H, silent") << SimTrelB::deviceType << 124 << -1;
    QTest::newRow("КИВА Б-H, refused") << SimTrelB::deviceType << 124 << 7;
    QTest::newRow("ОСТРА-В, silent") << SimOstraC::deviceType << 124 << -1;
    QTest::newRow("БРЕК-А, silent") << SimBrek::deviceTypeA << 124 << -1;
    QTest::newRow("dual input, silent") << SimDualInput::trelC << 124 << -1;
}

void TestSerialBatch::failureGoesOnWithTheNext()
{
    QFETCH(quint16, type);
    QFETCH(int, command);
    QFETCH(int, reply);

    ModelLine line;
    line.addModel(type, 0, 0x000101);
    line.addModel(type, 1, 0x000102);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    Failure failure = reply < 0 ? Failure() : Failure::code(quint8(reply), command);
    if (reply < 0) {
        failure.mode = FailureMode::Silence;
        failure.command = command;
    }
    failure.pollingAddress = 0;
    line.sim.setFailure(failure);

    QVERIFY(!line.writeSerialNumbers({5000, 5001}));
    QVERIFY2(line.commands().contains(command), qPrintable(QTest::toString(line.commands())));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000101));
    QCOMPARE(line.sim.device(1).deviceId, quint32(5001));

    // The first device's number is not shown as its own.
    HartDevice *first = line.devices().value(0);
    const auto *number = static_cast<const ParameterInt *>(first->serialNumberParameter);
    QVERIFY(line.read<bool>([number] { return number->deviceValue() != 5000; }, first));

    const QString model = first->modelName;
    QCOMPARE(line.log.count(QStringLiteral("Заводские номера приняты: «%1» (адрес 1) - 5001").arg(model)), 1);
    QCOMPARE(line.log.count(QStringLiteral("Заводские номера не приняты: «%1» (адрес 0) - 5000").arg(model)), 1);
}

QTEST_GUILESS_MAIN(TestSerialBatch)
#include "tst_serialbatch_e2e.moc"
