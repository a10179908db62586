// ЗИЛД А-H and Б-H end to end: found by a search on a simulated line, read, written, and every
// procedure run to its end and left by Cancel, the title bar or the stop button, each time with
// the simulated transducer as it should be.
#include "Zild/devicezild.h"
#include "hartactioninput.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"

#include "modelline.h"
#include "simframe.h"
#include "simzild.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using Sim = SimSingleInput;

// Reads the simulated transducer's own memory, past the program, so that a test can tell what
// really reached the device from what the program believes. It looks at device 0 only.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// The rows of writeAndReadBack_data() are made before any device exists, so they carry a key, and
// this turns it into the parameter of the device that was found. A key outside the list gives
// null; a setting needs an entry here before a row can use it.
HParameter *parameterByKey(DeviceZild *device, const QByteArray &key)
{
    const SingleInputTemperature &c = device->core;
    const DeviceParameterInfoCommon &info = device->infoCommon;
    // The element type is spelled out because the pointers are of different parameter classes, and
    // no common type could be deduced from them.
    for (HParameter *p : std::initializer_list<HParameter *>{
             device->variableByCode(246).prUnits, info.info_pv_transf_func, c.iout_type, c.loop_alarm_code,
             c.info_out_alarm_value_lo, c.info_out_alarm_value_hi, c.conf_root_linearization, c.conf_root_cutoff,
             c.conf_root_hysteresis, c.conf_spec_usc, c.conf_reff_r0, c.conf_wire_rx, info.info_pv_limit_ltl,
             info.info_pv_limit_utl, info.info_pv_min_spawn, c.sensor_type, info.info_pv_damping}) {
        if (p->key == key)
            return p;
    }
    return nullptr;
}

} // namespace

// Each test puts its own models on its own line, so nothing carries over from one to the next. The
// usual course is to search, read, clear the record of the traffic, queue the user's answers, run
// a procedure by its caption, and then compare both the commands sent and the state of the
// simulated device.
class TestZildEndToEnd : public QObject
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
    void saveRefused();
    void sensorSerialNumber();
    void serialNumber();
    void batchSerialNumbers();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

void TestZildEndToEnd::readAll_data()
{
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<QString>("model");
    QTest::newRow("А") << int(SimZild::deviceTypeA) << "ЗИЛД А-H";
    QTest::newRow("Б") << int(SimZild::deviceTypeB) << "ЗИЛД Б-H";
}

void TestZildEndToEnd::readAll()
{
    QFETCH(int, deviceType);
    QFETCH(QString, model);
    ModelLine line;
    line.addModel(quint16(deviceType));
    // The flags are set before the search, so whichever status reply comes first already carries
    // them.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus[1] = char(0x10); // break between К1 and К2
        d.additionalStatus[8] = char(0x10); // power out of range
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    // Stops the test before the pointer is used, should the search have produced no ЗИЛД device.
    QVERIFY(device);
    QCOMPARE(device->modelName, model);

    QVERIFY(line.readAll());
    const SingleInputTemperature &c = device->core;
    // Enumerations and whole numbers are compared as int, floats as double.
    QCOMPARE(line.value(c.iout_type), QVariant(1));
    QCOMPARE(line.value(c.info_out_alarm_value_lo), QVariant(3.75));
    QCOMPARE(line.value(c.info_out_alarm_value_hi), QVariant(22.0));
    QCOMPARE(line.value(c.conf_root_linearization), QVariant(0.5));
    QCOMPARE(line.value(c.conf_root_hysteresis), QVariant(0.25));
    QCOMPARE(line.value(c.conf_spec_usc), QVariant(2));
    QCOMPARE(line.value(c.conf_wire_rx), QVariant(0.125));
    QCOMPARE(line.value(c.sensor_type), QVariant(7));
    QCOMPARE(line.value(device->variableByCode(246).prValue), QVariant(double(21.25f)));
    // 6.27 has no exact float form. The device sends a float, so the expected number is narrowed
    // to float first and then widened; a plain 6.27 would differ in the last digits.
    QCOMPARE(line.value(device->variableByCode(245).prValue), QVariant(double(6.27f)));
    QCOMPARE(line.value(device->variableByCode(244).prValue), QVariant(double(14.17f)));
    QCOMPARE(line.value(device->infoCommon.info_pv_limit_utl), QVariant(850.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_serial_num), QVariant(0x457));
    QCOMPARE(line.value(device->status_cut_K1K2), QVariant(1));
    QCOMPARE(line.value(device->status_power_out_of_range), QVariant(1));
    QCOMPARE(line.value(device->status_power_supp_range), QVariant(0));

    // The number is passed as the message, since a bare failure inside the loop would not tell
    // which command is missing.
    for (int number : {0, 3, 9, 14, 15, 48, 125, 128, 130, 138})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    // Commands 124, 136, 137 and 141 belong to the procedures that change the device, so merely
    // reading it must not send them. Command 49 is not in the model's table at all.
    for (int number : {49, 124, 136, 137, 141})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestZildEndToEnd::writeAndReadBack_data()
{
    // The command is the one expected to carry the write. The value's type matters as well: int
    // for enumerations and double for floats, as the program hands them back.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    QTest::newRow("PV unit") << QByteArray("246varData.prUnits") << QVariant(35) << 44;
    QTest::newRow("transfer function") << QByteArray("infoCommon.info_pv_transf_func") << QVariant(1) << 47;
    QTest::newRow("alarm level") << QByteArray("loop_alarm_code") << QVariant(0) << 129;
    // Where readAll() checks the same setting, the new value differs from the one found there: 0.5
    // becomes 1.5 here, the characteristic goes from 2 to 4 and the input signal from 7 to 9. A
    // write that was lost would read back the old value and fail.
    QTest::newRow("linearisation") << QByteArray("conf_root_linearization") << QVariant(1.5) << 131;
    QTest::newRow("characteristic") << QByteArray("conf_spec_usc") << QVariant(4) << 139;
    QTest::newRow("minimum span") << QByteArray("infoCommon.info_pv_min_spawn") << QVariant(20.0) << 140;
    QTest::newRow("input signal") << QByteArray("sensor_type") << QVariant(9) << 126;
}

void TestZildEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimZild::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(line.readAll());
    HParameter *parameter = parameterByKey(device, key);
    QVERIFY(parameter);

    // Drops the commands of the search and the full read, so that the list holds only what the
    // write causes.
    line.clear();
    QVERIFY(line.write(parameter, value));
    // The check is for presence and not for an exact list, so other commands may go out alongside
    // the write.
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

// Saved in two steps, a second apart, then the device is asked who it is.
void TestZildEndToEnd::factorySave()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(line.readAll());
    // The upper alarm level is changed first, so that the copy must hold the new setting and not
    // one that was there from the start.
    QVERIFY(line.write(device->core.info_out_alarm_value_hi, 21.0));
    const QByteArray output = state(line, Sim::output);

    line.clear();
    // The answer is queued before run(), because run() returns only when the procedure has ended.
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{137, 137, 0}));
    QCOMPARE(line.sent()[0].data, QByteArray::fromHex("00"));
    QCOMPARE(line.sent()[1].data, QByteArray::fromHex("01"));
    // Index 0 prepares, index 1 saves: one save.
    QCOMPARE(state(line, Sim::factorySaves), QByteArray("1"));
    // Only the beginning of the copy is compared, as many bytes as the output settings take.
    QCOMPARE(state(line, Sim::factoryCopy).left(output.size()), output);
    const QList<int> marks = line.progress();
    // Each mark must appear after the one before it, with other marks allowed between. With 10,
    // 30, 50 the search finds 10 at index 0 and 50 at index 2. A missing mark gives -1, which is
    // never greater than at, not even at its starting value of -1.
    int at = -1;
    for (int mark : {10, 50, 70, 90, 100}) {
        const int next = marks.indexOf(mark, at + 1);
        QVERIFY2(next > at, qPrintable(QString::number(mark)));
        at = next;
    }
}

void TestZildEndToEnd::factoryRestore()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(line.readAll());
    // Taken before the two writes: this is the state the restore has to bring back.
    const QByteArray output = state(line, Sim::output);
    QVERIFY(line.write(device->core.info_out_alarm_value_hi, 23.0));
    // Output settings and sensor type are kept under separate names in the model, so one of each
    // is changed to show that both come back.
    QVERIFY(line.write(device->core.sensor_type, 1));

    line.clear();
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{136, 136, 0}));
    QCOMPARE(line.sent()[0].data, QByteArray::fromHex("00"));
    QCOMPARE(line.sent()[1].data, QByteArray::fromHex("01"));
    QVERIFY(line.progress().contains(30));
    QCOMPARE(state(line, Sim::output), output);
    QCOMPARE(state(line, Sim::sensorType), QByteArray::fromHex("07"));
    // The comparisons above look into the model; this one asks the device again, because the
    // program itself last wrote 23.0.
    QCOMPARE(line.readBack(device->core.info_out_alarm_value_hi), QVariant(22.0));
}

// The second step refused: the procedure fails with the model's text and asks nothing more.
void TestZildEndToEnd::saveRefused()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    // Replaces the model's answer to command 137. The first step, with data 00, is accepted and
    // echoed; only the second, with 01, is refused.
    line.sim.setDeviceHandler(0, 137, [](SimulatedDevice &, const QByteArray &data) {
        return data == QByteArray::fromHex("01") ? SimReply::fail(Sim::restoreError) : SimReply::ok(data);
    });
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(!line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // Command 0 is absent: after the refusal the device is not asked to identify itself.
    QCOMPARE(line.commands(), (QList<int>{137, 137}));
    QCOMPARE(line.log.count(QStringLiteral("Команда 137 - ошибка 8 «Restore Error»!")), 1);
}

void TestZildEndToEnd::sensorSerialNumber()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    // The procedure offers the number already known, so the menu that shows it is read first.
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    // Stays -1 if the editing step is never reached. The lambda writes to it by reference, which
    // holds because run() finishes while the variable is still in scope.
    int offered = -1;
    line.user().add(User::edit([device, &offered] {
        // The offered number has to be taken before the next line overwrites it.
        offered = device->conf_sensor_serial_w->value();
        device->conf_sensor_serial_w->setValue(4660);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Записать серийный номер сенсора")));
    QCOMPARE(offered, 0x457);
    // Command 14 follows the write and reads the sensor data again, which is how the parameter
    // checked at the end gets 4660.
    QCOMPARE(line.commands(), (QList<int>{141, 14}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("001234"));
    QCOMPARE(line.sim.device(0).transducerSerial, quint32(4660));
    QCOMPARE(line.value(device->infoCommon.info_pv_serial_num), QVariant(4660));
}

void TestZildEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeB, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZild>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    // The identifier is part of the long address, so once it has changed the old address no longer
    // reaches the device. The first command 0 therefore goes out in a short frame, and the second
    // already uses the address made from 0xABCDEF.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    const QList<SimRequest> requests = line.sim.requests();
    QVERIFY(!requests[1].longFrame);
    QCOMPARE(requests[2].address, SimFrame::longAddress(SimZild::deviceTypeB, 0xABCDEF));
    // The pause after command 124 shows in the progress.
    QVERIFY(line.progress().contains(40));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));
}

void TestZildEndToEnd::batchSerialNumbers()
{
    ModelLine line;
    line.addModel(SimZild::deviceTypeA, 0, 0x000101);
    line.addModel(SimZild::deviceTypeB, 1, 0x000102);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    // The numbers go to the devices in order, 5000 to the first and 5001 to the second. No
    // procedure window may open on the way, which the last check confirms.
    QVERIFY(line.writeSerialNumbers({5000, 5001}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(5000));
    QCOMPARE(line.sim.device(1).deviceId, quint32(5001));
    QCOMPARE(line.user().opens(), 0);
}

void TestZildEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    for (const char *name : {"Запись серийного номера", "Сохранить заводскую конфигурацию",
                             "Восстановить заводскую конфигурацию", "Записать серийный номер сенсора"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestZildEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);
    ModelLine line;
    line.addModel(SimZild::deviceTypeA, 0, 0x000101);
    QVERIFY(line.search());
    // Held by value, so that it stays a snapshot whatever the procedure does to the model
    // afterwards.
    const SimulatedDevice before = line.sim.device(0);
    // An empty string means success; when the comparison fails, Qt Test prints the text that came
    // back.
    QCOMPARE(line.leaveEveryWay(procedure), QString());
    const SimulatedDevice after = line.sim.device(0);
    // The identifier and the sensor serial are fields apart from the memory, so each needs its own
    // comparison.
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    QCOMPARE(after.transducerSerial, before.transducerSerial);
}

QTEST_MAIN(TestZildEndToEnd)
#include "tst_zild_e2e.moc"
