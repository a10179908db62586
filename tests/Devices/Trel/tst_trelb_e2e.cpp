// КИВА Б-H end to end: found by a search on a simulated line, read, written, and every procedure
// run to its end and left by Cancel, the title bar or the stop button, each time with the
// simulated transmitter as it should be.
#include "Trel/devicetrelb.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterstring.h"
#include "parameterfloat.h"
#include "parameterint.h"

#include "modelline.h"
#include "simframe.h"
#include "simtrelb.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using Sim = SimSingleInput;

// Gives the raw bytes of one block of the first device, so a test can check the transmitter
// without going through the program's parameters.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Finds the parameter a data row names by its full key, including a prefix such as "infoCommon."
// or "246varData.". Keys of the core block, such as "iout_type", carry none. An unlisted key gives
// nullptr, which the caller must check, so a new data row may need its parameter added to this
// list.
HParameter *parameterByKey(DeviceTrelB *device, const QByteArray &key)
{
    const SingleInputTemperature &c = device->core;
    const DeviceParameterInfoCommon &info = device->infoCommon;
    for (HParameter *p : std::initializer_list<HParameter *>{
             device->variableByCode(246).prUnits, info.info_pv_transf_func, c.iout_type, c.loop_alarm_code,
             c.info_out_alarm_value_lo, c.info_out_alarm_value_hi, c.conf_root_linearization, c.conf_root_cutoff,
             c.conf_root_hysteresis, c.conf_spec_usc, c.conf_reff_r0, c.conf_wire_rx, info.info_pv_limit_ltl,
             info.info_pv_limit_utl, info.info_pv_min_spawn, c.sensor_type, info.info_pv_damping, info.info_tag}) {
        if (p->key == key)
            return p;
    }
    return nullptr;
}

} // namespace

// Each test sets up its own line and device, so a refusal handler or a changed identifier ends
// with the test that made it. Most procedure tests follow one pattern: queue the answers of the
// window, run the procedure by its menu name, then compare the commands sent, the state of the
// model and the values the program shows.
class TestTrelBEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void refusedWrite();
    void zeroSet();
    void writeProtection();
    void writeProtectionRefused();
    void factoryConfiguration();
    void restoreRefused();
    void sensorSerialNumber();
    void serialNumber();
    void batchSerialNumbers();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

void TestTrelBEndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    // Raised before the read so that it picks them up. status_rom is expected to stay 0, which
    // shows that the two bits land in their own parameters only.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.additionalStatus[1] = char(0x04); // sensor error
        d.additionalStatus[8] = char(0x10); // power out of range
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    const SingleInputTemperature &c = device->core;
    QCOMPARE(line.value(c.iout_type), QVariant(1));
    QCOMPARE(line.value(c.loop_alarm_code), QVariant(1));
    QCOMPARE(line.value(c.info_out_alarm_value_lo), QVariant(3.75));
    QCOMPARE(line.value(c.info_out_alarm_value_hi), QVariant(22.0));
    QCOMPARE(line.value(c.conf_root_linearization), QVariant(0.5));
    QCOMPARE(line.value(c.conf_root_cutoff), QVariant(1.0));
    QCOMPARE(line.value(c.conf_root_hysteresis), QVariant(0.25));
    QCOMPARE(line.value(c.conf_spec_usc), QVariant(2));
    QCOMPARE(line.value(c.conf_reff_r0), QVariant(100.0));
    QCOMPARE(line.value(c.conf_wire_rx), QVariant(0.125));
    QCOMPARE(line.value(c.sensor_type), QVariant(7));
    // The device sends floats, and 21.25 survives that exactly, but 6.27 and 14.17 below do not;
    // their expected values are rounded to float first so that the doubles match bit for bit.
    QCOMPARE(line.value(device->variableByCode(246).prValue), QVariant(double(21.25f)));
    QCOMPARE(line.value(device->variableByCode(246).prUnits), QVariant(32));
    QCOMPARE(line.value(device->variableByCode(245).prValue), QVariant(double(6.27f)));
    QCOMPARE(line.value(device->variableByCode(244).prValue), QVariant(double(14.17f)));
    QCOMPARE(line.value(device->infoCommon.info_pv_limit_ltl), QVariant(-200.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_serial_num), QVariant(0x457));
    QCOMPARE(line.value(device->status_sensor), QVariant(1));
    QCOMPARE(line.value(device->status_pow_out_of_range), QVariant(1));
    QCOMPARE(line.value(device->status_rom), QVariant(0));

    // Command 125 belongs to the ordinary reading of this transmitter, while for ТРЕЛ А-H it goes
    // out only with the calibration.
    for (int number : {0, 3, 9, 14, 15, 48, 125, 128, 130, 138})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    // Procedure commands never go out with a read.
    for (int number : {43, 49, 124, 135, 136, 137, 141})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestTrelBEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    // 34, 44 and 47 are common practice commands of HART; the other numbers are the transmitter's
    // own. Where readAll() checks the same parameter, the value here differs from the one the
    // model starts with (unit 35 against 32, R0 500 against 100), so a write that does nothing
    // cannot pass.
    QTest::newRow("PV unit") << QByteArray("246varData.prUnits") << QVariant(35) << 44;
    QTest::newRow("transfer function") << QByteArray("infoCommon.info_pv_transf_func") << QVariant(1) << 47;
    QTest::newRow("output direction") << QByteArray("iout_type") << QVariant(3) << 129;
    QTest::newRow("high alarm") << QByteArray("info_out_alarm_value_hi") << QVariant(21.5) << 129;
    QTest::newRow("cut-off") << QByteArray("conf_root_cutoff") << QVariant(2.0) << 131;
    QTest::newRow("R0") << QByteArray("conf_reff_r0") << QVariant(500.0) << 139;
    QTest::newRow("lower sensor limit") << QByteArray("infoCommon.info_pv_limit_ltl") << QVariant(-50.0) << 140;
    QTest::newRow("input signal") << QByteArray("sensor_type") << QVariant(6) << 126;
    QTest::newRow("damping") << QByteArray("infoCommon.info_pv_damping") << QVariant(4.5) << 34;
}

// The write command carries the whole block; the others of the block go back as the device holds
// them.
void TestTrelBEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readAll());
    // Kept from before the write, for the comparison of the output block at the end.
    const QByteArray output = state(line, Sim::output);
    HParameter *parameter = parameterByKey(device, key);
    QVERIFY(parameter);

    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
    // Of the rows sent with 129 only the high alarm remains here. Its value lies behind the first
    // six bytes, so those must come back unchanged; the iout_type row is left out because it
    // changes another part of the block.
    if (command == 129 && key != "iout_type")
        QCOMPARE(state(line, Sim::output).left(6), output.left(6));
}

// A value the device refuses: the exchange fails with the model's text, the device keeps its own.
void TestTrelBEndToEnd::refusedWrite()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readAll());
    // Installed after readAll(), so the program already holds valid values and only the write
    // meets the refusal.
    line.sim.setDeviceHandler(0, 131, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::fail(Sim::hysteresisTooLow);
    });
    QVERIFY(!line.write(device->core.conf_root_hysteresis, 7.0));
    // The count must be exactly 1: the error is reported, and it is not reported twice.
    QCOMPARE(line.log.count(QStringLiteral("Команда 131 - ошибка 12 «Hysteresis Too Low»!")), 1);
    // The block holds linearization, cut-off and hysteresis as four-byte floats, so the hysteresis
    // starts at 8. It is still the 0.25 of the fresh model and not 7.0.
    QCOMPARE(Sim::blockFloat(state(line, Sim::root), 8), 0.25f);
}

void TestTrelBEndToEnd::zeroSet()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    // The whole list is compared, so setting the zero sends this one command and reads nothing
    // before or after it.
    QCOMPARE(line.commands(), QList<int>{43});
    QCOMPARE(line.progress().last(), 100);
    // The model counts the zero settings it carried out as text; "1" means that the command took
    // effect once.
    QCOMPARE(state(line, SimTrelB::zeroSets), QByteArray("1"));
}

void TestTrelBEndToEnd::writeProtection()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    line.clear();

    // The window offers what the device holds.
    int offered = -1;
    // The window edits a parameter of its own, info_write_protect_write; info_write_protect holds
    // the state of the device and is checked separately at the end.
    line.user().add(User::edit([device, &offered] {
        offered = device->infoCommon.info_write_protect_write->value();
        device->infoCommon.info_write_protect_write->setValue(1);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(offered, 0);
    // The state is read before the window opens on it.
    QCOMPARE(line.commands(), (QList<int>{15, 135}));
    // The state travels in the last of three bytes, with two zero bytes before it.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("000001"));
    QCOMPARE(int(line.sim.device(0).writeProtect), 1);
    // No command 15 follows 135 in the list above, so this parameter is brought up to date by the
    // write itself.
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(1));

    // Protected: the transmitter refuses settings.
    QVERIFY(!line.write(device->core.conf_reff_r0, 200.0));
    QCOMPARE(line.log.count(QStringLiteral("Команда 139 - ошибка 7 «Устройство в режиме защиты от записи»!")), 1);
}

void TestTrelBEndToEnd::writeProtectionRefused()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    // The model refuses although it is not protected, which tests how the procedure deals with the
    // answer to 135 alone.
    line.sim.setDeviceHandler(0, 135, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::fail(SimCommands::writeProtected);
    });
    line.user().add(User::edit([device] { device->infoCommon.info_write_protect_write->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 135 - ошибка 7 «Устройство в режиме защиты от записи»!")), 1);
    // The window's parameter was set to 1, but the refused write must not carry it over into the
    // state shown.
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(0));
}

void TestTrelBEndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readAll());
    // Moves the output block away from its initial 22.0, so the restore below can be told from a
    // return to the model's first configuration.
    QVERIFY(line.write(device->core.info_out_alarm_value_hi, 21.0));
    const QByteArray saved = state(line, Sim::output);

    line.clear();
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // One request is enough here, where ТРЕЛ А-H and ТРЕЛ К need two; command 0 follows the save.
    QCOMPARE(line.commands(), (QList<int>{137, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("00"));
    QCOMPARE(state(line, Sim::factorySaves), QByteArray("1"));
    const QList<int> marks = line.progress();
    // Only the presence of these marks is checked, not their order.
    for (int mark : {10, 70, 100})
        QVERIFY2(marks.contains(mark), qPrintable(QString::number(mark)));

    // Changed after the save; the restore brings the saved settings back, whatever key was set.
    QVERIFY(line.write(device->core.info_out_alarm_value_hi, 23.0));
    QVERIFY(line.write(device->core.sensor_type, 1));
    // A key other than 0 is set on purpose: the request below must still carry 00.
    line.read<void>([device] { device->restore_conf_key->setValue(1); });
    line.clear();
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("00"));
    QCOMPARE(state(line, Sim::output), saved);
    // The sensor type was 7 when the configuration was saved and 1 before the restore, so 07 can
    // only come from the saved copy. Checking it beside the output block shows that more than one
    // block is restored.
    QCOMPARE(state(line, Sim::sensorType), QByteArray::fromHex("07"));
    QCOMPARE(line.readBack(device->core.info_out_alarm_value_hi), QVariant(21.0));
}

void TestTrelBEndToEnd::restoreRefused()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    // The failure is set for 136 alone; the search before it has gone through normally, so the run
    // fails on the restore and on nothing else.
    line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::fail(Sim::invalidActionIndex);
    });
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 136 - ошибка 9 «Invalid Resrote Action Index»!")), 1);
}

void TestTrelBEndToEnd::sensorSerialNumber()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    // Only this menu is read, which is enough for the window to offer the serial number the sensor
    // has now.
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    int offered = -1;
    line.user().add(User::edit([device, &offered] {
        offered = device->conf_sensor_serial_w->value();
        device->conf_sensor_serial_w->setValue(4660);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Записать серийный номер сенсора")));
    QCOMPARE(offered, 0x457);
    // 141 writes the number and 14 reads the transducer information again, which is where
    // info_pv_serial_num gets its new value.
    QCOMPARE(line.commands(), (QList<int>{141, 14}));
    // 4660 is 0x1234, sent as three bytes with the high byte first: 00 12 34.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("001234"));
    QCOMPARE(line.sim.device(0).transducerSerial, quint32(4660));
    QCOMPARE(line.value(device->infoCommon.info_pv_serial_num), QVariant(4660));
}

// The long address holds the identifier: the program finds the transmitter again through its
// polling address and talks to it under the new one afterwards.
void TestTrelBEndToEnd::serialNumber()
{
    ModelLine line;
    // Polling address 0 and identifier 0x000101; the latter is what the window must offer below.
    line.addModel(SimTrelB::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceTrelB>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();

    int offered = -1;
    line.user().add(User::edit([device, &offered] {
        offered = device->action_info_serial_number_write->value();
        device->action_info_serial_number_write->setValue(0xABCDEF);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(offered, 0x000101);
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    const QList<SimRequest> requests = line.sim.requests();
    // The size is checked before the requests are indexed. Request 0 is the write of the number, 1
    // the search by polling address in a short frame, 2 the identification in a long frame.
    QCOMPARE(requests.size(), 3);
    QVERIFY(!requests[1].longFrame);
    QVERIFY(requests[2].longFrame);
    // The address is built from the device type and the new identifier, so a program that kept the
    // old address would fail here even if the values it showed were right.
    QCOMPARE(requests[2].address, SimFrame::longAddress(SimTrelB::deviceType, 0xABCDEF));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));
}

// The group write gives every transmitter its own number, without a window.
void TestTrelBEndToEnd::batchSerialNumbers()
{
    ModelLine line;
    line.addModel(SimTrelB::deviceType, 0, 0x000101);
    // The second device needs its own polling address and identifier, otherwise the two could not
    // be told apart on one line.
    line.addModel(SimTrelB::deviceType, 1, 0x000102);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);

    // The numbers go out in the order of the devices: 5000 to the first, 5001 to the second.
    QVERIFY(line.writeSerialNumbers({5000, 5001}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(5000));
    QCOMPARE(line.sim.device(1).deviceId, quint32(5001));
    // No user steps are queued in this test, and none may be needed: the count of opened windows
    // has to stay at 0.
    QCOMPARE(line.user().opens(), 0);
}

void TestTrelBEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    // The names are the menu texts by which the procedures are found, so they must match the
    // program letter for letter.
    for (const char *name : {"Установка нуля", "Установка защиты от записи", "Восстановить заводскую конфигурацию",
                             "Записать серийный номер сенсора", "Запись серийного номера",
                             "Сохранить заводскую конфигурацию"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestTrelBEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);

    ModelLine line;
    line.addModel(SimTrelB::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    // A copy by value of the whole model, taken after the search so that only the procedure can
    // cause a difference.
    const SimulatedDevice before = line.sim.device(0);
    QCOMPARE(line.leaveEveryWay(procedure), QString());
    const SimulatedDevice after = line.sim.device(0);
    // The counters of zero settings and factory saves live in memory too, so this also catches a
    // procedure that ran without changing a setting. The identifier, write protection and sensor
    // serial number are fields of their own and are compared one by one.
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    QCOMPARE(after.writeProtect, before.writeProtect);
    QCOMPARE(after.transducerSerial, before.transducerSerial);
}

QTEST_MAIN(TestTrelBEndToEnd)
#include "tst_trelb_e2e.moc"
