// КАВТОН-ДАЛМ and КАВТОН-ТЕСК end to end: their procedures found by a search on a simulated line,
// run to the end and left by every way out, each time with the simulated flowmeter as it should be.
// Reads and writes are in tst_moldr_values_e2e.
#include "MoldR/devicedalm.h"
#include "MoldR/devicetesk.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "harthandler.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simframe.h"
#include "simmoldr.h"
#include "simfailure.h"
#include "hartdevicecommon.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// Reads one named block of the first simulated device's memory. A name nothing has been stored
// under gives an empty array, which is how wrongPasswordFails shows that a reset counter was left
// untouched.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// The insert replaces the whole block stored under the name, so a caller that wants to alter a few
// bytes takes a copy with state(), patches it and hands the full block back, as
// freshUnitGetsItsNumber does with the sensor block.
void setState(ModelLine &line, const QString &name, const QByteArray &value)
{
    line.sim.updateDevice(0, [&](SimulatedDevice &d) { d.memory.insert(name, value); });
}

// The offset counts bytes, so neighbouring floats lie 4 apart: the calibration block is read at 0
// and at 4.
float stateFloat(const ModelLine &line, const QString &name, int offset)
{
    return SimFrame::toFloat(state(line, name), offset);
}

// The user types the password digits.
User::Step typePassword(DeviceMoldR *device, ParameterInt *DeviceMoldR::*password, int digits)
{
    // The step runs later, when the procedure opens its window, so the lambda captures by value: a
    // reference to this function's arguments would dangle by then. The member pointer is resolved
    // against the device only when the step runs.
    return User::edit([=] { (device->*password)->setValue(digits); });
}

// The user changes a value the procedure watches: the window hands control back at once.
User::Step change(HParameter *parameter, const std::function<void()> &set)
{
    // The edit is applied first and the record is marked after it, so the procedure finds the new
    // value in place when it looks at which parameter changed. Both fields are set: one names the
    // parameter, the other says that a change, not a button, ended the wait.
    return [=](HartActionInput &record) {
        User::edit(set)(record);
        record.changedParameter = parameter;
        record.parameterChanged = true;
    };
}

} // namespace

// Every test builds its own ModelLine, adds a simulated flowmeter, searches for it and queues the
// user's steps before run(), because the steps are played while the procedure is running.
// Afterwards it checks three sides: the commands sent, the simulated device's memory and the
// values the program holds. Tests share no devices, so their order does not matter; within one
// test, clear() drops the commands recorded so far.
class TestMoldREndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once, before the first test, so the program-wide set-up is in place
    // for every ModelLine made later.
    void initTestCase() { ModelLine::setUpProgram(); }
    void failedProcedureKeepsEdit_data();
    void failedProcedureKeepsEdit();

    void guardedProcedures_data();
    void guardedProcedures();
    void wrongPasswordFails();
    void changePasswordAndWriteProtect();
    void serialNumber();
    void serialNumberNeedsProductionDate();
    void freshUnitGetsItsNumber();
    void testValueProgress_data();
    void testValueProgress();
    void outputTestStopsOnEveryWayOut_data();
    void outputTestStopsOnEveryWayOut();
    void outputCheckRestoresType();
    void outputCheckFailedTypeWrite();
    void outputCheckPutsOutputBack_data();
    void outputCheckPutsOutputBack();
    void outputCheckKeepsTheTypedType();
    void outputConfiguration();
    void flowmeterProcedures();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
};

// Each row names a procedure, the button that confirms it, the exact commands expected in order,
// the device's counter that must reach 1 and the last progress value. The key is stored as int and
// narrowed to quint8 when the button is pressed.
void TestMoldREndToEnd::guardedProcedures_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QString>("counter");
    QTest::addColumn<int>("lastProgress");

    QTest::newRow("totalizers") << "Сбросить все сумматоры" << int(HartActionInput::KeyReset)
                                << QList<int>{165} << SimMoldR::totalizerResets << 100;
    QTest::newRow("alarm flags") << "Сбросить флаги сигнализации" << int(HartActionInput::KeyReset)
                                 << QList<int>{166} << SimMoldR::alarmResets << 100;
    QTest::newRow("factory restore") << "Восстановить заводскую конфигурацию"
                                     << int(HartActionInput::KeyRestore) << QList<int>{164}
                                     << SimMoldR::restores << 100;
    // The operation itself is one command; the row also expects a command 0, HART's identity
    // request, after it.
    QTest::newRow("operating time") << "Сбросить время наработки" << int(HartActionInput::KeySave)
                                    << QList<int>{122, 0} << SimMoldR::operatingResets << 100;
    // Command 123 is expected twice, yet the counter is still compared with "1": the two requests
    // together make one save.
    QTest::newRow("factory save") << "Сохранить заводскую конфигурацию" << int(HartActionInput::KeySave)
                                  << QList<int>{123, 123, 0} << SimMoldR::factorySaves << 100;
}

void TestMoldREndToEnd::guardedProcedures()
{
    QFETCH(QString, procedure);
    QFETCH(int, key);
    QFETCH(QList<int>, commands);
    QFETCH(QString, counter);
    QFETCH(int, lastProgress);

    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    // The device object is fetched after search(), which is what finds it on the line. The steps
    // below need its parameters, so they cannot be queued earlier.
    auto *device = line.device<DeviceMoldR>();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::press(quint8(key)));
    QVERIFY(line.run(procedure));
    // The whole list is compared, so an extra read or a repeated command fails the test. There is
    // no clear() after the search, and still the list is expected to hold the procedure's commands
    // alone.
    QCOMPARE(line.commands(), commands);
    QCOMPARE(state(line, counter), QByteArray("1"));
    QCOMPARE(line.progress().last(), lastProgress);
    // The typed digits go out as the same hexadecimal digits, and are forgotten after.
    QCOMPARE(line.sent().first().data.right(2), QByteArray::fromHex("1234"));
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// The other tests use 1234 as the password the simulated device accepts; here 1111 is typed. The
// device answers command 165 with error 9, run() returns false, and the error must be logged
// exactly once. The reset counter stays empty, and the typed password returns to 0 after a failure
// just as it does after success.
void TestMoldREndToEnd::wrongPasswordFails()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1111));
    line.user().add(User::press(HartActionInput::KeyReset));
    QVERIFY(!line.run(QStringLiteral("Сбросить все сумматоры")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 165 - ошибка 9 «Invalid Password»!")), 1);
    QVERIFY(state(line, SimMoldR::totalizerResets).isEmpty());
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// Two procedures on one device, where the second depends on the first: once the password has gone
// from 1234 to 4321, setting the write protection has to be confirmed with 4321.
void TestMoldREndToEnd::changePasswordAndWriteProtect()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    line.user().add(User::edit([device] {
        device->action_password_old->setValue(1234);
        device->action_password_new->setValue(4321);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    QCOMPARE(state(line, SimMoldR::password), QByteArray::fromHex("4321"));

    // Without this the list compared below would also hold the password change's commands.
    line.clear();
    line.user().add(User::edit([device] {
        device->infoCommon.info_write_protect_write->setValue(1);
        device->action_password->setValue(4321);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    // Command 15 is the read made before the window opens, 162 the write. No second 15 follows, so
    // the program's own protection value, checked below, has to be brought up to date without
    // another read.
    QCOMPARE(line.commands(), (QList<int>{15, 162}));
    QCOMPARE(int(line.sim.device(0).writeProtect), 1);
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(1));
    // Write-protected, the device refuses a write.
    QVERIFY(!line.write(device->conf_sensor_display, 0));
}

// Writes a new device ID over 0x000101. Reading the menu first is what fills in the production
// date; because of that the expected list starts at 124, while serialNumberNeedsProductionDate,
// which skips the menu, expects a 132 in front.
void TestMoldREndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();
    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0xABCDEF); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    // The write is followed by two identity requests. In HART the device ID is part of the long
    // address, so the program has to take up the new ID to go on talking to the device;
    // device->deviceId() is checked for that below.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    // Three bytes of number, then day, month and year less 1900: 01 07 7B is 1 July 2023, since
    // 0x7B is 123.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF01077B"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QCOMPARE(device->deviceId(), quint32(0xABCDEF));
    QCOMPARE(line.progress().last(), 100);
}

// The number goes out with the production date; a device date never read is read first, and
// without one nothing is written.
void TestMoldREndToEnd::serialNumberNeedsProductionDate()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType, 0, 0x000202);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.commands(), (QList<int>{132, 124, 0, 0}));
    // mid(3) skips the three bytes of the number and leaves the date that command 132 has just
    // brought. Index 1 is the 124, after the read at index 0.
    QCOMPARE(line.sent()[1].data.mid(3), QByteArray::fromHex("01077B"));

    // The user clears the date the window offers: refused after the window.
    auto *device = line.device<DeviceMoldR>();
    // Kept from after the first run, which may have changed the ID, so that the last check
    // compares with what the device held just before the refused attempt.
    const quint32 identifier = line.sim.device(0).deviceId;
    line.clear();
    line.user().add(User::edit([device] { device->action_profile_date_write->setValue(QDate()); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Запись серийного номера")));
    // Other commands are allowed here; what matters is that the number's own write, 124, never
    // goes out.
    QVERIFY(!line.commands().contains(124));
    QCOMPARE(line.log.count(
                 QStringLiteral("Запись серийного номера: дата производства не задана, номер не записан")),
             1);
    // The count runs on across clear(): one window in the first run and one in this one. A refusal
    // made before opening the window would leave it at 1.
    QCOMPARE(line.user().opens(), 2);
    QCOMPARE(line.sim.device(0).deviceId, identifier);
}

// A fresh unit reports no production date: the window offers today's, which goes out with the
// number; the factory batch, with no window, writes it too.
void TestMoldREndToEnd::freshUnitGetsItsNumber()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType, 0, 0x000303);
    // The three date bytes, day, month and year, are zeroed inside a copy of the sensor block, and
    // the rest of the block is kept. The copy is used again further down to bring the device back
    // to this state.
    QByteArray sensor = state(line, SimMoldR::sensor);
    sensor.replace(SimMoldR::SensorDeviceDate, 3, QByteArray(3, '\0'));
    setState(line, SimMoldR::sensor, sensor);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    // Builds the date as the device carries it, one byte each: 1 July 2023 becomes 01 07 7B. The
    // year byte is the year less 1900, here 123.
    const auto wireDate = [](const QDate &date) {
        return QByteArray(1, char(date.day())) + char(date.month()) + char(date.year() - 1900);
    };
    const auto madeToday = [&](const QByteArray &sent) {
        // Either side of a midnight the run may cross.
        const QDate today = QDate::currentDate();
        return sent == wireDate(today) || sent == wireDate(today.addDays(-1));
    };

    QDate offered;
    // One step does three things in order: it notes the date the window offers before touching
    // anything, types the number, then presses the write button. The locals are captured by
    // reference, which holds because run() is called while they are still alive.
    line.user().add([&](HartActionInput &record) {
        User::edit([&] { offered = device->action_profile_date_write->value(); })(record);
        User::edit([device] { device->action_info_serial_number_write->setValue(0xABCDEF); })(record);
        User::press(HartActionInput::KeyWrite)(record);
    });
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.user().opens(), 1);
    QVERIFY(madeToday(wireDate(offered)));
    QCOMPARE(line.commands(), (QList<int>{132, 124, 0, 0}));
    // The date sent must be today's as well, not just the one shown: the user did not edit the
    // date field, so the offered value has to reach the wire by itself.
    QVERIFY(madeToday(line.sent()[1].data.mid(3)));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QVERIFY(madeToday(state(line, SimMoldR::sensor).mid(SimMoldR::SensorDeviceDate, 3)));

    // The first run stored today's date in the device, so the batch would find one. The zeroed
    // block goes back into the device, and below the program's own copy is set to an invalid
    // QDate; if either kept the date, the batch would not have to supply one.
    setState(line, SimMoldR::sensor, sensor);
    line.read<bool>([&] {
        device->conf_sensor_device_date->setValueUnclamped(QDate());
        return true;
    });
    line.clear();
    QVERIFY(line.writeSerialNumbers({0x123456}));
    // Still 1, the window of the first run: the batch opened none.
    QCOMPARE(line.user().opens(), 1);
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x123456));
    QVERIFY(madeToday(state(line, SimMoldR::sensor).mid(SimMoldR::SensorDeviceDate, 3)));
}

// The end value is the share of the progress bar given to the step, and half is its middle by
// integer division: 75 / 2 gives 37, not 37.5.
void TestMoldREndToEnd::testValueProgress_data()
{
    QTest::addColumn<int>("end");
    QTest::addColumn<int>("half");
    QTest::newRow("100") << 100 << 50;
    QTest::newRow("70") << 70 << 35;
    QTest::newRow("75") << 75 << 37;
}

// Calls applyDigitalOutputTestValue directly instead of running a whole procedure, to see how it
// spreads progress from 0 to the given end. The halfway value must appear and the last one must be
// exactly the end, so a caller can continue from there.
void TestMoldREndToEnd::testValueProgress()
{
    QFETCH(int, end);
    QFETCH(int, half);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    line.read<bool>([&] {
        second.act_relay_test->setValue(1);
        return true;
    });
    bool ok = false;
    // The function's own result is carried out through ok, because onPort() returns a result of
    // its own; both are checked.
    QVERIFY(line.onPort([&](HartHandler &) { ok = device->applyDigitalOutputTestValue(second, 0, end); }));
    QVERIFY(ok);
    QCOMPARE(line.sent().size(), 1);
    QCOMPARE(line.sent().first().command, 155);
    // The first byte is the output's index counted from 0, so output 2 is 01; the second is the
    // relay test value set above.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("0101"));
    QVERIFY(line.progress().contains(half));
    QCOMPARE(line.progress().last(), end);
    // The test is still running: stopping it belongs to the procedures that open a window, not to
    // this function.
    QVERIFY(SimMoldR::testRunning(line.sim.device(0), 1));
}

void TestMoldREndToEnd::outputTestStopsOnEveryWayOut_data()
{
    QTest::addColumn<int>("way"); // 0 "Закрыть", 1 title bar, 2 stop button
    QTest::newRow("close") << 0;
    QTest::newRow("title bar") << 1;
    QTest::newRow("stop button") << 2;
}

// Output 2 is a pulse output: the test sends the pulses, and every way out sends 0 pulses.
void TestMoldREndToEnd::outputTestStopsOnEveryWayOut()
{
    QFETCH(int, way);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    line.user().add(User::edit([&second] { second.act_pulse_test->setValue(25.0f); }));
    // pressContinue sends the pulses and leaves the procedure waiting for the next step, which is
    // one of the ways out below.
    line.user().add(User::pressContinue(HartActionInput::KeySet));
    if (way == 0)
        line.user().add(User::press(HartActionInput::KeyClose));
    else if (way == 1)
        line.user().add(User::closeByTitleBar());
    else
        line.user().add(line.user().stopButton());
    bool interrupted = false;
    // Closing the window is the test's normal end: the stop went out.
    QVERIFY(line.run(QStringLiteral("Тест дискретного выхода 2"), &interrupted));
    // The title bar and the stop button are reported as an interruption, the close button is not.
    // run() returns true for all three, so a caller has to look at the flag to tell them apart.
    QCOMPARE(interrupted, way != 0);
    // Two reads, then 156 twice: the first starts the pulses and the second stops them.
    QCOMPARE(line.commands(), (QList<int>{130, 131, 156, 156}));
    // Output index 1 followed by a big-endian float: 41 C8 00 00 is 25.0. The stop has the same
    // form with 0.0.
    QCOMPARE(line.sent()[2].data, QByteArray::fromHex("0141C80000"));
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("0100000000"));
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 1));
    QCOMPARE(line.user().titles().first(), QString("Тест дискретного выхода 2"));
}

// The user switches output 1 from relay to frequency and closes the window: the frequency test
// stops with -1 Hz and the relay type is written back.
void TestMoldREndToEnd::outputCheckRestoresType()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    // Two changes in turn: the type first, so that the output is a frequency output when the
    // frequency is picked. Each change makes the procedure act at once, which gives the 140 and
    // then the first 157.
    line.user().add(change(first.output_type, [&first] { first.output_type->setValue(2); }));
    line.user().add(
        change(first.act_freq_test_select, [&first] { first.act_freq_test_select->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Проверка дискретного выхода 1")));
    // The order of the last two matters: the frequency test is stopped while the output is still a
    // frequency output, and only then is the old type written.
    QCOMPARE(line.commands(), (QList<int>{130, 140, 157, 157, 140}));
    QCOMPARE(line.sent()[1].data.left(2), QByteArray::fromHex("0002"));
    // Output index 0 and a big-endian float: 45 9C 40 00 is 5000.0, and the stop's BF 80 00 00 is
    // -1.0.
    QCOMPARE(line.sent()[2].data, QByteArray::fromHex("00459C4000"));
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("00BF800000"));
    QCOMPARE(line.sent()[4].data.left(2), QByteArray::fromHex("0000"));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 0);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 0));
    QCOMPARE(line.progress().last(), 100);
}

// A type the user typed on the page and has not written: the check works on the output as the
// device has it, and the typed type stays pending, written by nobody.
void TestMoldREndToEnd::outputCheckKeepsTheTypedType()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    // The edit needs a known starting point: after readAll() the type is 0, as on the device, so
    // setting 2 makes it a pending change and not a first value.
    QVERIFY(line.readAll());
    QCOMPARE(line.value(first.output_type), QVariant(0));
    QVERIFY(line.edit(first.output_type, 2));
    line.clear();
    line.user().add(change(first.act_relay_test, [&first] { first.act_relay_test->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Проверка дискретного выхода 1")));
    // The relay test of a relay output, started and stopped; no type written.
    QCOMPARE(line.commands(), (QList<int>{130, 155, 155}));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 0);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 0));
    // The check worked with the device's type 0 in between, so the typed 2 must be back afterwards
    // and still marked as changed; losing the mark would silently drop the user's edit from the
    // next write.
    QCOMPARE(line.value(first.output_type), QVariant(2));
    QVERIFY(line.read<bool>([&first] { return first.output_type->isChanged(); }));
}

// The device refuses the new type: the check fails, and still stops the relay test it started and
// writes the old type back.
void TestMoldREndToEnd::outputCheckFailedTypeWrite()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &first = device->outputs[0];
    int writes = 0;
    // Replaces the simulator's handler for the type write. The first call fails with code 16;
    // later ones go to the model's ordinary handler, so the write that restores the type can
    // succeed and change the memory.
    line.sim.setDeviceHandler(0, 140, [&writes](SimulatedDevice &d, const QByteArray &data) {
        if (++writes == 1)
            return SimReply::fail(16);
        return SimMoldR::handlers(SimMoldR::dalmType).value(140)(d, data);
    });
    line.user().add(change(first.act_relay_test, [&first] { first.act_relay_test->setValue(1); }));
    line.user().add(change(first.output_type, [&first] { first.output_type->setValue(1); }));
    QVERIFY(!line.run(QStringLiteral("Проверка дискретного выхода 1")));
    // Read, relay test started, new type refused, relay test stopped, old type written. No closing
    // step is queued: the refusal itself ends the check, and run() returns false even though the
    // clean-up went through.
    QCOMPARE(line.commands(), (QList<int>{130, 155, 140, 155, 140}));
    // Output 0 with value 2, which ends the relay test; 1 started it.
    QCOMPARE(line.sent()[3].data, QByteArray::fromHex("0002"));
    QCOMPARE(line.sent()[4].data.left(2), QByteArray::fromHex("0000"));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 0);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), 0));
}

// The restore column is the exact data of the last type write: output index, type, assigned
// variable. 01 01 02 is output 2 as a pulse output with variable 2; 00 00 00 is output 1 as a
// relay with variable 0. In the type lists 0 is relay, 1 pulse and 2 frequency.
void TestMoldREndToEnd::outputCheckPutsOutputBack_data()
{
    QTest::addColumn<quint16>("model");
    QTest::addColumn<int>("channel");
    QTest::addColumn<QList<int>>("types"); // picked by the user in turn
    QTest::addColumn<int>("way"); // 0 "Закрыть", 1 "Отмена", 2 title bar, 3 stop button, 4 a failed test
    QTest::addColumn<QByteArray>("restore");

    const quint16 dalm = SimMoldR::dalmType;
    const quint16 tesk = SimMoldR::teskType;
    // A pulse output takes forward volume: back to relay, the flow's relay must follow the flow again.
    QTest::newRow("relay, pulse; Закрыть")
        << dalm << 0 << QList<int>{1} << 0 << QByteArray::fromHex("000000");
    QTest::newRow("relay, pulse, relay; Отмена")
        << tesk << 0 << QList<int>{1, 0} << 1 << QByteArray::fromHex("000000");
    // A frequency output takes the flow: the pulse output on forward volume with it is refused.
    QTest::newRow("pulse, frequency; title bar")
        << tesk << 1 << QList<int>{2} << 2 << QByteArray::fromHex("010102");
    QTest::newRow("pulse, frequency, relay; stop button")
        << dalm << 1 << QList<int>{2, 0} << 3 << QByteArray::fromHex("010102");
    // The device lacks the relay test: the check fails there and still puts the output back.
    QTest::newRow("relay, pulse, relay; no relay test")
        << dalm << 0 << QList<int>{1, 0} << 4 << QByteArray::fromHex("000000");
}

// The user changes the output's type and leaves the window: type and assignment go back together,
// whatever way, and the device holds its output as before.
void TestMoldREndToEnd::outputCheckPutsOutputBack()
{
    QFETCH(quint16, model);
    QFETCH(int, channel);
    QFETCH(QList<int>, types);
    QFETCH(int, way);
    QFETCH(QByteArray, restore);
    ModelLine line;
    line.addModel(model);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    DeviceMoldRDigitalOutput &o = device->outputs[size_t(channel)];
    // The full block is kept, not just the type, so the comparison at the end also catches a
    // changed assignment or any other setting of the output.
    const QByteArray before = state(line, SimMoldR::output(channel));
    // With command 155 lacking, the check ends by failing, so no leaving step is queued for this
    // row.
    if (way == 4)
        line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(155); });
    for (int type : types)
        line.user().add(change(o.output_type, [&o, type] { o.output_type->setValue(qint16(type)); }));
    // Indexed by way, so the order must match the numbers in the data function: 0 close, 1 cancel,
    // 2 title bar, 3 stop button. Way 4 is kept out of the array by the condition below.
    const User::Step leave[] = {User::press(HartActionInput::KeyClose),
                                User::press(HartActionInput::KeyCancel), User::closeByTitleBar(),
                                line.user().stopButton()};
    if (way < 4)
        line.user().add(leave[way]);
    bool interrupted = false;
    QCOMPARE(line.run(QStringLiteral("Проверка дискретного выхода %1").arg(channel + 1), &interrupted),
             way != 4);
    // Cancel counts as an interruption here, like the title bar and the stop button. The close
    // button does not, and neither does the failed test, which shows in run()'s result instead.
    QCOMPARE(interrupted, way != 0 && way != 4);
    // One type write for each type picked and one to restore: picking 2 and then 0 gives three.
    // The restoring write must also be the last command of all.
    QCOMPARE(line.commands().count(140), types.size() + 1);
    QCOMPARE(line.commands().last(), 140);
    QCOMPARE(line.sent().last().data, restore);
    QCOMPARE(state(line, SimMoldR::output(channel)), before);
    QVERIFY(!SimMoldR::testRunning(line.sim.device(0), channel));
    // The program's values have to follow the device back. The bytes go through quint8 first so
    // that a value above 127 would not turn negative.
    QCOMPARE(line.value(o.output_type), QVariant(int(quint8(before[SimMoldR::OutputType]))));
    QCOMPARE(line.value(o.variable_index), QVariant(int(quint8(before[SimMoldR::OutputVariable]))));
    // Type and assignment are restored by one accepted write, so the log must hold no restore
    // error for this output.
    QCOMPARE(
        line.log.count(QStringLiteral("Ошибка восстановления типа дискретного выхода %1").arg(channel + 1)),
        0);
}

// Pressing the button for the pulse type leads to one type write straight away; closing afterwards
// sends nothing more. Unlike the output check, the new type stays in the device.
void TestMoldREndToEnd::outputConfiguration()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    line.user().add(User::pressContinue(HartActionInput::KeyApply)); // "Задать «Импульсный»", key 1
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Конфигурация дискретного выхода 1")));
    QCOMPARE(line.commands(), (QList<int>{130, 140}));
    QCOMPARE(int(quint8(state(line, SimMoldR::output(0))[SimMoldR::OutputType])), 1);
    // The record of the first opening keeps the buttons as the user saw them, so their number and
    // the first caption can be checked after the run.
    const HartActionInputPtr record = line.user().records().first();
    QCOMPARE(record->buttons.first().text, QString("Задать «Релейный»"));
    QCOMPARE(record->buttons.size(), 5);
}

// Runs six procedures one after another on the same device, with clear() between them so that each
// command list belongs to one procedure. The device keeps its state throughout, so a procedure
// added in the middle can affect those after it.
void TestMoldREndToEnd::flowmeterProcedures()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    // The status is set before the search so that the first procedure has flags to reset.
    line.sim.updateDevice(
        0, [](SimulatedDevice &d) { d.additionalStatus = QByteArray::fromHex("0300000000000000A0"); });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();

    line.user().add(User::press(HartActionInput::KeyReset));
    QVERIFY(line.run(QStringLiteral("Сброс флага дополнительного статуса")));
    // Command 48 goes out twice: first to read the status, then with the nine bytes just read as
    // its data. Sending them back is what clears them in the device.
    QCOMPARE(line.commands(), (QList<int>{48, 48}));
    QCOMPARE(line.sent()[1].data, QByteArray::fromHex("0300000000000000A0"));
    QCOMPARE(line.sim.device(0).additionalStatus, QByteArray(9, '\0'));

    line.clear();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::edit([device] { device->conf_reverse_mode_w->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Задать состояние реверса расхода")));
    // Read, write, read again. The value compared below comes from a device that has already taken
    // the change.
    QCOMPARE(line.commands(), (QList<int>{132, 177, 132}));
    QVERIFY(line.progress().contains(50));
    QCOMPARE(line.value(device->conf_reverse_mode), QVariant(1));

    line.clear();
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Очистка электродов: СТАРТ")));
    QCOMPARE(state(line, SimMoldR::cleaningRunning), QByteArray("1"));

    line.clear();
    line.user().add(User::edit([device] {
        device->test_flow_volume_mode->setValue(1);
        device->test_flow_volume_value->setValue(3.5f);
    }));
    line.user().add(User::press(HartActionInput::KeyApply));
    QVERIFY(line.run(QStringLiteral("Симуляция объемного расхода")));
    // Mode 1 followed by a big-endian float: 40 60 00 00 is 3.5.
    QCOMPARE(state(line, SimMoldR::simulation), QByteArray::fromHex("0140600000"));
    QCOMPARE(line.progress().last(), 50);

    line.clear();
    line.user().add(User::edit([device] { device->prCalibCoeffB->setValue(0.75f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    // Both coefficients share one block: they are read by 125 and written by 126. The user edits
    // just the second, so the first must go back as read, 1.25, and not as a default.
    QCOMPARE(line.commands(), (QList<int>{125, 126}));
    QCOMPARE(stateFloat(line, SimMoldR::calibration, 0), 1.25f);
    QCOMPARE(stateFloat(line, SimMoldR::calibration, 4), 0.75f);

    line.clear();
    line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
    line.user().add(User::edit([device] { device->conf_sensor_tech_plug_w->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка состояния тех. разъема")));
    // Here the write is not followed by a second read, unlike the reverse mode procedure above.
    QCOMPARE(line.commands(), (QList<int>{132, 175}));
    QCOMPARE(int(state(line, SimMoldR::sensor)[SimMoldR::SensorTechPlug]), 1);
}

// An empty list means that the window opens before anything is sent; otherwise the list holds the
// one read that fills the window. Either way nothing may follow once the user leaves.
void TestMoldREndToEnd::cancelSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QList<int>>("before"); // reads before the window
    QTest::newRow("password") << "Смена пароля" << QList<int>{};
    QTest::newRow("protection") << "Установка защиты от записи" << QList<int>{15};
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << QList<int>{};
    QTest::newRow("totalizers") << "Сбросить все сумматоры" << QList<int>{};
    QTest::newRow("plug") << "Установка состояния тех. разъема" << QList<int>{132};
    QTest::newRow("reverse") << "Задать состояние реверса расхода" << QList<int>{132};
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << QList<int>{125};
    QTest::newRow("serial number") << "Запись серийного номера" << QList<int>{132};
    QTest::newRow("simulation") << "Симуляция объемного расхода" << QList<int>{};
    QTest::newRow("cleaning") << "Очистка электродов: СТОП" << QList<int>{};
    QTest::newRow("operating time") << "Сбросить время наработки" << QList<int>{};
    QTest::newRow("status") << "Сброс флага дополнительного статуса" << QList<int>{};
}

void TestMoldREndToEnd::cancelSendsNothing()
{
    QFETCH(QString, procedure);
    QFETCH(QList<int>, before);
    // Both ways of leaving are tried on a new line and device, so the first pass cannot influence
    // the second.
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        ModelLine line;
        line.addModel(SimMoldR::dalmType);
        QVERIFY(line.search());
        auto *device = line.device<DeviceMoldR>();
        // Typed for every procedure, even those whose window does not ask for it; the check at the
        // end of the loop therefore looks first at whether the window's record contains the
        // password.
        line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
        line.user().add(leave);
        bool interrupted = false;
        // Leaving these windows makes run() return false, whereas leaving an output test counts as
        // its normal end.
        QVERIFY(!line.run(procedure, &interrupted));
        QCOMPARE(line.commands(), before);
        // A password typed into the window is forgotten.
        if (line.user().records().first()->parameters.contains(device->action_password))
            QCOMPARE(line.value(device->action_password), QVariant(0));
    }
}

// Four procedures with three outcomes each, twelve rows: refused with code 16, refused with code
// 7, or no answer. The number in each procedure's entry is the command that is made to fail.
void TestMoldREndToEnd::failedProcedureKeepsEdit_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code"); // -1 silent
    const struct
    {
        const char *name;
        int command;
    } procedures[] = {{"Сброс флага дополнительного статуса", 48},
                      {"Очистка электродов: СТАРТ", 171},
                      {"Симуляция объемного расхода", 161},
                      {"Установка состояния тех. разъема", 175}};
    for (const auto &p : procedures) {
        for (int code : {16, 7, -1})
            QTest::newRow(qPrintable(QStringLiteral("%1; %2").arg(QString::fromUtf8(p.name)).arg(code)))
                << QString::fromUtf8(p.name) << p.command << code;
    }
}

// The procedure's command refused or unanswered: the device holds what it held, the user's pending
// edit stays with its value, and the next write sends that edit and nothing else.
void TestMoldREndToEnd::failedProcedureKeepsEdit()
{
    QFETCH(QString, procedure);
    QFETCH(int, command);
    QFETCH(int, code);
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    // Gives the status procedure something to reset; with no flags set, its failing command would
    // have nothing to change in the device.
    line.sim.updateDevice(
        0, [](SimulatedDevice &d) { d.additionalStatus = QByteArray::fromHex("0300000000000000A0"); });
    QVERIFY(line.search());
    QVERIFY(line.readAll());
    auto *device = line.device<DeviceMoldR>();
    ParameterString *tag = device->infoCommon.info_tag;
    QVERIFY(line.edit(tag, QStringLiteral("EDIT")));
    // A picture of the device's state before the failing run. The pending tag edit has not been
    // written yet, so it is not part of the picture.
    const QByteArray image = line.sim.device(0).stateImage();
    // Some values may differ from the device's before the procedure even starts. Their keys are
    // noted here so that the check at the end blames the procedure only for differences it added.
    QSet<QByteArray> differing;
    line.read<bool>([device, &differing] {
        for (HParameter *p : device->carriedValues()) {
            if (p->differs())
                differing.insert(p->key);
        }
        return true;
    });

    // Both kinds of failure get the same command and count afterwards, whatever the helper
    // functions set, so a row differs from its neighbours only in how the device fails.
    Failure failure = code < 0 ? Failure::silentOnce(command) : Failure::refuseWrites(quint8(code));
    failure.command = command;
    failure.count = -1;
    line.sim.setFailure(failure);
    line.clear();
    // Each procedure needs its own typing and confirming button to get as far as the failing
    // command. The last branch serves 175, so a new row with another command needs a branch of its
    // own.
    if (command == 48) {
        line.user().add(User::press(HartActionInput::KeyReset));
    } else if (command == 171) {
        line.user().add(User::press(HartActionInput::KeySet));
    } else if (command == 161) {
        line.user().add(User::edit([device] {
            device->test_flow_volume_mode->setValue(1);
            device->test_flow_volume_value->setValue(3.5f);
        }));
        line.user().add(User::press(HartActionInput::KeyApply));
    } else {
        line.user().add(typePassword(device, &DeviceMoldR::action_password, 1234));
        line.user().add(User::edit([device] { device->conf_sensor_tech_plug_w->setValue(1); }));
        line.user().add(User::press(HartActionInput::KeyWrite));
    }
    QVERIFY(!line.run(procedure));
    // Lifted here so that the closing write of the user's edit meets a device that answers
    // normally.
    line.sim.clearFailures();
    // Shows that the procedure really reached the command under test; one that gave up earlier
    // would pass the checks on unchanged state without proving anything.
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.sim.device(0).stateImage(), image);

    QCOMPARE(line.value(tag), QVariant(QStringLiteral("EDIT")));
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }));
    // Nothing else is pending: the next write sends the edit alone.
    QStringList pending;
    // isChanged() asks what the next write would send. The tag's key must be the sole one, so a
    // value typed into the procedure's window must not be left behind as a pending edit.
    line.read<bool>([device, &pending] {
        for (HParameter *p : device->carriedValues()) {
            if (p->isChanged())
                pending << QString::fromLatin1(p->key);
        }
        return true;
    });
    QCOMPARE(pending, QStringList{QString::fromLatin1(tag->key)});
    // What the window forced is gone: no value other than the edit differs from the device's.
    QStringList forced;
    // differs() is asked separately from isChanged(): a value can disagree with the device without
    // being pending, and the user would then see something the device does not hold. The tag and
    // the keys noted at the start are left out.
    line.read<bool>([device, tag, &forced, &differing] {
        for (HParameter *p : device->carriedValues()) {
            if (p != tag && p->differs() && !differing.contains(p->key))
                forced << QString::fromLatin1(p->key);
        }
        return true;
    });
    // On failure the message lists the keys of the values left behind.
    QVERIFY2(forced.isEmpty(), qPrintable(forced.join(QStringLiteral(", "))));
    line.clear();
    QVERIFY(line.writeChanged());
    // Command 18 is HART's write of tag, descriptor and date. The list is compared whole, so a
    // second write would fail the test even if the tag itself arrived.
    QCOMPARE(line.writesSent(device), QList<int>{18});
    QCOMPARE(line.readBack(tag), QVariant(QStringLiteral("EDIT")));
}

// Runs on QCoreApplication with no display, which is enough because the windows are played by
// scripted steps. The .moc include after it is needed because the Q_OBJECT class is defined in a
// .cpp file.
QTEST_GUILESS_MAIN(TestMoldREndToEnd)
#include "tst_moldr_e2e.moc"
