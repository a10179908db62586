// КАВТОН-ФЕНН А-Ex end to end: found by a search on a simulated line, read, written, and every
// procedure run to its end and left by Cancel, the title bar or the stop button, each time with
// the simulated transmitter as it should be.
#include "Fenn/devicefenna.h"
#include "hartactioninput.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"

#include "modelline.h"
#include "simfenna.h"
#include "simframe.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using Sim = SimSingleInput;

// Returns the stored bytes by value, so a result taken before an operation stays a valid snapshot
// to compare with afterwards.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Data rows are created before any device exists, so they name a parameter by key and this turns
// the key into a pointer on the device under test. Only the listed parameters are found; a new row
// in writeAndReadBack_data() also needs its parameter here, or the null result fails the test.
HParameter *parameterByKey(DeviceFennA *device, const QByteArray &key)
{
    // The element type is spelled out because the pointers are of different parameter classes, and
    // a plain braced list could not deduce a common one.
    const SingleInputTemperature &c = device->core;
    for (HParameter *p : std::initializer_list<HParameter *>{
             device->relay_test, device->relay_setpoint_source, device->relay_setpoint_error,
             device->relay_setpoint_type, device->relay_setpoint_value2, device->relay_delay, c.loop_alarm_code,
             c.conf_root_linearization, c.conf_spec_usc, c.sensor_type, device->infoCommon.info_pv_limit_utl,
             device->infoCommon.info_pv_transf_func, device->variableByCode(246).prUnits}) {
        if (p->key == key)
            return p;
    }
    return nullptr;
}

} // namespace

// Each test builds its own ModelLine, so changes to a simulated transmitter do not carry over to
// the next test or data row.
class TestFennAEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void setpointRefused();
    void factoryConfiguration();
    void sensorSerialNumber();
    void serialNumber();
    void batchSerialNumbers();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

void TestFennAEndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType);
    // The status bits are set before the search, so that the later read finds them. 08 is bit 3 of
    // the first byte and 10 is bit 4 of the second; they must come back as status_relay_active and
    // status_snr_k3_k4_open.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus[0] = char(0x08); // relay on
        d.additionalStatus[1] = char(0x10); // K3 K4 open
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    // The fractional values, such as 3.75, 0.125 and 21.25, are exact in single precision. They
    // survive the trip from float to double unchanged and can be compared without a tolerance; a
    // value like 0.1 would not.
    QCOMPARE(line.value(device->relay_test), QVariant(0));
    QCOMPARE(line.value(device->relay_setpoint_source), QVariant(1));
    QCOMPARE(line.value(device->relay_setpoint_error), QVariant(2));
    QCOMPARE(line.value(device->relay_setpoint_type), QVariant(2));
    QCOMPARE(line.value(device->relay_setpoint_value1), QVariant(80.0));
    QCOMPARE(line.value(device->relay_setpoint_value2), QVariant(120.0));
    QCOMPARE(line.value(device->relay_setpoint_hysteresis), QVariant(2.5));
    QCOMPARE(line.value(device->relay_delay), QVariant(1.5));
    QCOMPARE(line.value(device->core.info_out_alarm_value_lo), QVariant(3.75));
    QCOMPARE(line.value(device->core.sensor_type), QVariant(7));
    QCOMPARE(line.value(device->core.conf_wire_rx), QVariant(0.125));
    QCOMPARE(line.value(device->variableByCode(246).prValue), QVariant(double(21.25f)));
    QCOMPARE(line.value(device->status_relay_active), QVariant(1));
    QCOMPARE(line.value(device->status_snr_k3_k4_open), QVariant(1));
    QCOMPARE(line.value(device->status_snr_adc_failure), QVariant(0));

    // Reading everything must use the model's read commands but none that act on the transmitter.
    // 124, 136, 137 and 141 belong to procedures, and 49 is not in this model's table.
    for (int number : {9, 48, 125, 128, 130, 138, 149, 151, 153, 155})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    for (int number : {49, 124, 136, 137, 141})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestFennAEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    // Each row gives the key, the new value and the write command that must carry it. Use values
    // that a float holds exactly, since the read-back is compared for equality.
    QTest::newRow("relay test") << QByteArray("relay_test") << QVariant(1) << 150;
    QTest::newRow("setpoint action") << QByteArray("relay_setpoint_source") << QVariant(2) << 152;
    QTest::newRow("setpoint 2") << QByteArray("relay_setpoint_value2") << QVariant(95.5) << 154;
    QTest::newRow("relay delay") << QByteArray("relay_delay") << QVariant(4.0) << 156;
    QTest::newRow("alarm level") << QByteArray("loop_alarm_code") << QVariant(240) << 129;
    QTest::newRow("linearisation") << QByteArray("conf_root_linearization") << QVariant(0.75) << 131;
    QTest::newRow("characteristic") << QByteArray("conf_spec_usc") << QVariant(4) << 139;
    QTest::newRow("upper sensor limit") << QByteArray("infoCommon.info_pv_limit_utl") << QVariant(600.0) << 140;
    QTest::newRow("input signal") << QByteArray("sensor_type") << QVariant(2) << 126;
    QTest::newRow("transfer function") << QByteArray("infoCommon.info_pv_transf_func") << QVariant(1) << 47;
    QTest::newRow("PV unit") << QByteArray("246varData.prUnits") << QVariant(33) << 44;
}

void TestFennAEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimFennA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(line.readAll());
    HParameter *parameter = parameterByKey(device, key);
    QVERIFY(parameter);

    // Forgets the commands of the search and the full read, so that the check below sees only what
    // the write itself sent.
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    // Reading the value back shows that the transmitter took it, which the parameter's own value
    // after a write would not prove.
    QCOMPARE(line.readBack(parameter), value);
}

void TestFennAEndToEnd::setpointRefused()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(line.readAll());
    const QByteArray setpoints = state(line, SimFennA::relaySetpoints);
    // The replaced handler answers every command 154 with code 12, whatever the data. The refusal
    // therefore comes from here and not from the value 1000 written below.
    line.sim.setDeviceHandler(0, 154, [](SimulatedDevice &, const QByteArray &) { return SimReply::fail(12); });
    QVERIFY(!line.write(device->relay_setpoint_value2, 1000.0));
    // Exactly one message is expected, with the model's own text for code 12 of command 154. The
    // setpoints in the simulator must then equal the snapshot taken before the write.
    QCOMPARE(line.log.count(QStringLiteral("Команда 154 - ошибка 12 «Setpoint 2 Too High»!")), 1);
    QCOMPARE(state(line, SimFennA::relaySetpoints), setpoints);
}

void TestFennAEndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(line.readAll());
    QVERIFY(line.write(device->core.conf_reff_r0, 50.0));
    // The snapshot is taken with the resistance at 50, before the save. It is what the restore
    // must bring back byte for byte.
    const QByteArray saved = state(line, Sim::sensor);

    line.clear();
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // The save sends 137 with a single zero byte and is followed by command 0. The restore further
    // down sends 136 alone, without data.
    QCOMPARE(line.commands(), (QList<int>{137, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("00"));
    QCOMPARE(state(line, Sim::factorySaves), QByteArray("1"));

    // Moving the value to 500 after the save is what gives the restore something to undo. Without
    // it the final comparisons would pass even if command 136 changed nothing.
    QVERIFY(line.write(device->core.conf_reff_r0, 500.0));
    line.clear();
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
    QCOMPARE(line.sent().first().data, QByteArray());
    QCOMPARE(state(line, Sim::sensor), saved);
    QCOMPARE(line.readBack(device->core.conf_reff_r0), QVariant(50.0));
}

void TestFennAEndToEnd::sensorSerialNumber()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    // The start value of -1 cannot be mistaken for a serial number, so it shows if the edit step
    // never ran. The lambda holds a reference to this variable and is called during run(), while
    // it is still in scope.
    float offered = -1.0f;
    // The scripted steps are queued before run() and played in the order added: first the edit,
    // then the Write button.
    line.user().add(User::edit([device, &offered] {
        offered = device->conf_sensor_serial_w->value;
        device->conf_sensor_serial_w->setValue(1000.0f);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Записать серийный номер сенсора")));
    // 0x457 is 1111, the number the simulated transmitter starts with. The window must offer the
    // current number rather than an empty field.
    QCOMPARE(offered, float(0x457));
    // Command 14 reads the transducer information again after the write. That is how
    // info_pv_serial_num reaches 1000 in the last check.
    QCOMPARE(line.commands(), (QList<int>{141, 14}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("447A0000"));
    QCOMPARE(line.sim.device(0).transducerSerial, quint32(1000));
    QCOMPARE(line.value(device->infoCommon.info_pv_serial_num), QVariant(1000));
}

void TestFennAEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennA>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0x00BEEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    // The long address contains the device identifier, so the old one stops working once 124 has
    // changed it. The first command 0 goes out in a short frame to find the transmitter again, and
    // the second uses the long address built from 0x00BEEF.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x00BEEF));
    const QList<SimRequest> requests = line.sim.requests();
    QVERIFY(!requests[1].longFrame);
    QCOMPARE(requests[2].address, SimFrame::longAddress(SimFennA::deviceType, 0x00BEEF));
}

void TestFennAEndToEnd::batchSerialNumbers()
{
    ModelLine line;
    line.addModel(SimFennA::deviceType, 0, 0x000101);
    line.addModel(SimFennA::deviceType, 1, 0x000102);
    QVERIFY(line.search());
    // Numbers are handed out in list order: the first device gets 7000 and the second 7001. The
    // batch must run without opening a window, hence the zero count at the end.
    QVERIFY(line.writeSerialNumbers({7000, 7001}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(7000));
    QCOMPARE(line.sim.device(1).deviceId, quint32(7001));
    QCOMPARE(line.user().opens(), 0);
}

void TestFennAEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    // These are the four procedures that change the transmitter. The name serves both as the row
    // tag and as the text by which the procedure is found.
    for (const char *name : {"Запись серийного номера", "Сохранить заводскую конфигурацию",
                             "Восстановить заводскую конфигурацию", "Записать серийный номер сенсора"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestFennAEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);

    ModelLine line;
    line.addModel(SimFennA::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    // This is a copy, not a reference, so it keeps the state from before the procedure while the
    // simulator goes on.
    const SimulatedDevice before = line.sim.device(0);
    // The helper reports its outcome as text, so a failure appears directly in the comparison
    // output. The checks after it compare memory, identifier and sensor serial number separately,
    // because the last two are fields of their own.
    QCOMPARE(line.leaveEveryWay(procedure), QString());
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    QCOMPARE(after.transducerSerial, before.transducerSerial);
}

// QTEST_MAIN picks the application class from the Qt modules the test is linked with, unlike the
// guiless variant, which always uses QCoreApplication.
QTEST_MAIN(TestFennAEndToEnd)
#include "tst_fenna_e2e.moc"
