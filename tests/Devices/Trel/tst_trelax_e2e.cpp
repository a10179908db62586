// ТРЕЛ А-H and ТРЕЛ К end to end: found by a search on a simulated line, read, written (the sensor
// type through command 31), and every procedure run to its end and left by Cancel, the title bar
// or the stop button, each time with the simulated transmitter as it should be.
#include "Trel/devicetrelax.h"
#include "hartactioninput.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simframe.h"
#include "simtrelax.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using Sim = SimTrelAX;

// Every test here puts its device on the line first, so index 0 is the model under test. The tests
// compare these raw bytes to learn what the transmitter holds, apart from what the program
// believes.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

} // namespace

// Each test builds its own ModelLine and searches it anew, so nothing written in one test reaches
// the next and the slots may run in any order. The _data slots feed the slot of the same name,
// which QtTest runs once for each row.
class TestTrelAXEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void factorySave();
    void factoryRestore();
    void restoreWithoutDelayedResponse();
    void calibration();
    void serialNumber();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

void TestTrelAXEndToEnd::readAll_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("model");
    // The type is cast to int because QtTest checks at run time that a row's value has exactly the
    // type its column was declared with; readAll() turns it back into quint16 for addModel().
    QTest::newRow("А") << int(Sim::deviceTypeA) << "ТРЕЛ А-H";
    QTest::newRow("К") << int(Sim::deviceTypeK) << "ТРЕЛ К";
}

void TestTrelAXEndToEnd::readAll()
{
    QFETCH(int, deviceType);
    QFETCH(QString, model);
    ModelLine line;
    line.addModel(quint16(deviceType));
    // One bit is raised in each of two status bytes before anything is read. The checks below
    // expect the two matching parameters at 1 and status_snr_adc_failure still at 0, so a reading
    // that raised every flag would fail too.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus[1] = char(0x04); // break K1 K2
        d.additionalStatus[8] = char(0x10); // bad supply
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    QVERIFY(device);
    QCOMPARE(device->modelName, model);
    // The search alone leaves this text in the tag. The last check on the values wants it gone,
    // which shows that the full read replaced it.
    QCOMPARE(line.value(device->infoCommon.info_tag), QVariant("*KAVTON*"));

    QVERIFY(line.readAll());
    QCOMPARE(line.value(device->iout_type), QVariant(1));
    QCOMPARE(line.value(device->iout_alarm_low_value), QVariant(3.75));
    QCOMPARE(line.value(device->iout_alarm_high_value), QVariant(22.0));
    QCOMPARE(line.value(device->two_wire_resistance), QVariant(1.5));
    QCOMPARE(line.value(device->probe_type), QVariant(12));
    QCOMPARE(line.value(device->sensor_connection), QVariant(3));
    // 6.27 has no exact binary form, so the expected value must pass through float as the
    // transmitted one does; a plain 6.27 would differ after widening to double. 3.75, 22.0 and 1.5
    // are exact and need no such step.
    QCOMPARE(line.value(device->measCommon.prValueVI), QVariant(double(6.27f)));
    QCOMPARE(line.value(device->status_snr_k1_k2_open), QVariant(1));
    QCOMPARE(line.value(device->status_deff_voltage_rng), QVariant(1));
    QCOMPARE(line.value(device->status_snr_adc_failure), QVariant(0));
    QVERIFY(line.value(device->infoCommon.info_tag) != QVariant("*KAVTON*"));

    // The sensor block travels inside command 31, its number high byte first ahead of the data.
    const QList<SimRequest> requests = line.sim.requests();
    // The request is looked up by its full number, 1025, although the command byte on the wire is
    // 31.
    const auto sensor = std::find_if(requests.begin(), requests.end(),
                                     [](const SimRequest &r) { return r.command == 1025; });
    // QVERIFY leaves the function on failure, so the iterator is not dereferenced when no such
    // request was sent.
    QVERIFY(sensor != requests.end());
    QVERIFY(sensor->extended);
    // Index 6 is the command byte, behind the delimiter and the five-byte long address. 1F is 31,
    // 03 the byte count, 04 01 the number (0x0401 = 1025) and 00 the single data byte; the count
    // of 3 includes the two bytes of the number.
    QCOMPARE(sensor->frame.mid(6, 5), QByteArray::fromHex("1F03040100"));
    // These are the commands the procedures below send: 123 saves, 124 writes the serial number,
    // 125 and 126 serve the calibration, 136 restores. A plain read must send none of them.
    for (int number : {123, 124, 125, 126, 136})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestTrelAXEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");
    // Sensor type and wiring share command 1152, and both alarm rows share 129, so a row checks
    // one value of a block written as a whole. 1152 is 0x0480, too large for a one-byte command
    // number.
    QTest::newRow("sensor type") << QByteArray("probe_type") << QVariant(137) << 1152;
    QTest::newRow("wiring") << QByteArray("sensor_connection") << QVariant(2) << 1152;
    QTest::newRow("line resistance") << QByteArray("two_wire_resistance") << QVariant(3.25) << 161;
    QTest::newRow("alarm level") << QByteArray("loop_alarm_code") << QVariant(0) << 129;
    QTest::newRow("high alarm") << QByteArray("iout_alarm_high_value") << QVariant(21.5) << 129;
}

void TestTrelAXEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);
    ModelLine line;
    line.addModel(Sim::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    // The whole device is read first, because a command that carries several values needs the
    // neighbours of the changed one as well.
    QVERIFY(line.readAll());
    HParameter *parameter = nullptr;
    // The parameters are pointers to different classes, so the list names the base type
    // explicitly; a bare braced list would have no common type to deduce. A row whose key matches
    // none of the five leaves the pointer null and stops at the QVERIFY.
    for (HParameter *p : std::initializer_list<HParameter *>{device->probe_type, device->sensor_connection,
                                                             device->two_wire_resistance, device->loop_alarm_code,
                                                             device->iout_alarm_high_value})
        if (p->key == key)
            parameter = p;
    QVERIFY(parameter);
    line.clear();
    QVERIFY(line.write(parameter, value));
    // Only the presence of the command is asked for, so other commands may go out around the
    // write.
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

// The first request starts a delayed response (33); the second, a second later, saves.
void TestTrelAXEndToEnd::factorySave()
{
    ModelLine line;
    line.addModel(Sim::deviceTypeK);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    QVERIFY(line.readAll());
    // Changes a value before the save. The factory copy must later hold 4.0 and not the 1.5 the
    // model starts with, which shows that the current settings were saved.
    QVERIFY(line.write(device->two_wire_resistance, 4.0));
    line.clear();
    // The key press is queued before run(), since the procedure's window opens and takes its
    // answer inside that call.
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    QCOMPARE(state(line, Sim::factorySaves), QByteArray("1"));
    QCOMPARE(state(line, Sim::factoryCopy).mid(10, 4), SimFrame::floatBytes(4.0f));
    const QList<int> marks = line.progress();
    // Each mark is searched for behind the place of the previous one, so the order counts and
    // other marks may lie between. With 0, 25, 40, 50, 70, 100 the position goes 1, 3, 4, 5. A
    // missing mark gives -1, which is not above at even at the start, when at is -1 itself.
    int at = -1;
    for (int mark : {25, 50, 70, 100}) {
        const int next = marks.indexOf(mark, at + 1);
        QVERIFY2(next > at, qPrintable(QString::number(mark)));
        at = next;
    }
}

void TestTrelAXEndToEnd::factoryRestore()
{
    ModelLine line;
    line.addModel(Sim::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    QVERIFY(line.readAll());
    // No save comes before this, so the restore has to bring back the configuration the model was
    // created with.
    QVERIFY(line.write(device->probe_type, 129));
    line.clear();
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    // Two requests as with the save: the first starts the delayed response, the second collects
    // the result. Here no command 0 follows.
    QCOMPARE(line.commands(), (QList<int>{136, 136}));
    // 0C is sensor type 12 and 03 the three-wire connection, the pair readAll() finds on a fresh
    // model; 129 is gone.
    QCOMPARE(state(line, Sim::probe), QByteArray::fromHex("0C03"));
    QCOMPARE(line.readBack(device->probe_type), QVariant(12));
}

// A device that restores at once, without the delayed response, is not taken for one that did.
void TestTrelAXEndToEnd::restoreWithoutDelayedResponse()
{
    ModelLine line;
    line.addModel(Sim::deviceTypeA);
    QVERIFY(line.search());
    // Replaces the model's own answer to 136 with an immediate success. The procedure must report
    // failure and must not send the second request.
    line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &) { return SimReply::ok(); });
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
}

// The dialog offers the block and the limits just read; the write sends all fourteen values.
void TestTrelAXEndToEnd::calibration()
{
    ModelLine line;
    line.addModel(Sim::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    // Changed after the search and with no readAll(), so -100 can reach the dialog only through
    // the procedure's own reading.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lowerTransducerLimit = -100.0f; });
    line.clear();

    float offeredLimit = 0.0f;
    float offeredA = 0.0f;
    // The lambda runs inside run(), while the captured locals are still alive. It notes what the
    // dialog offers before it overwrites two of the values; the key press queued after it then
    // sends them.
    line.user().add(User::edit([device, &offeredLimit, &offeredA] {
        offeredLimit = device->info_pv_limit_ltl_wr->value;
        offeredA = device->prCalibCoeffA->value;
        device->prCalibCoeffA->setValue(42.0f);
        device->info_pv_limit_utl_wr->setValue(600.0f);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    // 125 fetches the coefficients and 14 the transducer limits before the dialog opens; 126
    // writes the result.
    QCOMPARE(line.commands(), (QList<int>{125, 14, 126}));
    QCOMPARE(offeredLimit, -100.0f);
    QCOMPARE(offeredA, 9.5f);
    QCOMPARE(line.sent().last().data.size(), 52);
    QCOMPARE(SimFrame::toFloat(state(line, Sim::calibration), 33), 42.0f);
    QCOMPARE(line.sim.device(0).upperTransducerLimit, 600.0f);
    // The serial number was not edited, so the block write must leave it as it was.
    QCOMPARE(line.sim.device(0).transducerSerial, quint32(0x457));
}

void TestTrelAXEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(Sim::deviceTypeK, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelAX>();
    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0x00ABCD); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    // The identifier is part of the long address, so after 124 the old address no longer works and
    // command 0 goes out twice to find the device again.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x00ABCD));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0x00ABCD));
}

void TestTrelAXEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    for (const char *name : {"Запись серийного номера", "Сохранить заводскую конфигурацию",
                             "Восстановить заводскую конфигурацию"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestTrelAXEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);
    ModelLine line;
    line.addModel(Sim::deviceTypeA, 0, 0x000101);
    QVERIFY(line.search());
    // A copy by value, so the later comparison is made against the state before the procedure was
    // opened.
    const SimulatedDevice before = line.sim.device(0);
    // The result is compared with an empty string instead of being tested as a flag, so a failure
    // prints the text that leaveEveryWay() returned.
    QCOMPARE(line.leaveEveryWay(procedure), QString());
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
}

QTEST_MAIN(TestTrelAXEndToEnd)
#include "tst_trelax_e2e.moc"
