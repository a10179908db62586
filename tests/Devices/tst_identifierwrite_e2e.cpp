// The identifier write (command 124) of the models that have it, ended by the stop button right after
// the device took the new identifier: the device answers under its new long address only, so the
// program must find it again on the way out, or every later command would fail.
#include "hartactioninput.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "parameterint.h"

#include "modelline.h"
#include "simbolka.h"
#include "simfenna.h"
#include "simtrelax.h"
#include "simtrelb.h"
#include "simzild.h"

#include <QtTest>

using User = ScriptedActionWindow;

class TestIdentifierWrite : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void stopAfterWriteFindsDeviceAgain_data();
    void stopAfterWriteFindsDeviceAgain();
};

void TestIdentifierWrite::stopAfterWriteFindsDeviceAgain_data()
{
    QTest::addColumn<quint16>("type");
    QTest::newRow("БОЛК-А") << SimBolkA::deviceType;
    QTest::newRow("ТРЕЛ А-H") << SimTrelAX::deviceTypeA;
    QTest::newRow("ТРЕЛ-Б") << SimTrelB::deviceType;
    QTest::newRow("ФЕНН-А") << SimFennA::deviceType;
    QTest::newRow("ЗИЛД-А") << SimZild::deviceTypeA;
}

void TestIdentifierWrite::stopAfterWriteFindsDeviceAgain()
{
    QFETCH(quint16, type);
    constexpr quint32 oldId = 0x000101;
    constexpr quint32 newId = 0x0A0B0C;

    ModelLine line;
    line.addModel(type, 0, oldId);
    QVERIFY(line.search());
    auto *device = line.device<HartDeviceCommon>();
    QVERIFY(device && device->serialNumberAction && device->serialNumberParameter);

    // The stop button, pressed the moment the device has answered the write.
    QObject stopper;
    QVERIFY(line.onPort([&stopper](HartHandler &handler) {
        QObject::connect(
            &handler, &HartHandler::hartCommandHandled, &stopper,
            [&handler](int number, bool result) {
                if (number == 124 && result)
                    handler.onInterrupt();
            },
            Qt::DirectConnection);
    }));
    auto *identifier = dynamic_cast<ParameterInt *>(device->serialNumberParameter);
    QVERIFY(identifier);
    line.user().add(User::edit([identifier] { identifier->setValue(int(newId)); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    bool interrupted = false;
    QVERIFY(!line.run(device->serialNumberAction, &interrupted));
    QVERIFY(interrupted);
    QCOMPARE(line.sim.device(0).deviceId, newId);

    // The program holds the device's new identifier and reaches it under its long address.
    QCOMPARE(device->deviceId(), newId);
    QVERIFY(line.readAll());
}

QTEST_GUILESS_MAIN(TestIdentifierWrite)
#include "tst_identifierwrite_e2e.moc"
