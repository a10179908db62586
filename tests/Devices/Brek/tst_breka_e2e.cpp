// БРЕК-А end to end: found by a search on a simulated line, read, written, and every procedure run
// to its end and left every way, each time with the simulated transmitter as it should be.
#include "Brek/devicebreka.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "modelsteps.h"
#include "simbrek.h"
#include "simmodels.h"
#include "simostraa2.h"
#include "simfailure.h"

#include <QtTest>

using namespace ModelSteps;
using User = ScriptedActionWindow;

// Drives the БРЕК-А device class against a simulated transmitter and checks both ends of the line
// after each exchange. Each test builds its own ModelLine, adds a transmitter and searches, and
// only then asks for the device object, since the search is what finds it. User actions are queued
// as steps before run() starts a procedure by its displayed title. Results are checked in the
// commands sent, in the program's parameter values and in the simulator's stored state, with
// clear() dropping earlier traffic where exact command lists matter.
class TestBrekAEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this slot once before the test slots, so the program-wide setup is done before
    // the first ModelLine is built.
    void initTestCase() { ModelLine::setUpProgram(); }
    // Qt Test pairs a slot ending in _data with the slot of the same name and runs the latter once
    // per row, so both names must change together.
    void calibrationFailedKeepsEdit_data();
    void calibrationFailedKeepsEdit();

    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void passportMissingInOlderFirmware();
    void factoryConfiguration();
    void serialNumber();
    void calibration();
    void calibrationWithoutAnswer();
    void calibrationWritesWholePassport();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

// A full read must end with the device's own commands in a fixed order and bring the simulator's
// preset values into the parameters.
void TestBrekAEndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    QVERIFY(device);
    QCOMPARE(device->modelName, QString("БРЕК-А"));

    QVERIFY(line.readAll());
    // Only the last five commands are compared, so the search and the reads before them may change
    // without breaking this check.
    QCOMPARE(line.commands().mid(line.commands().size() - 5), (QList<int>{9, 48, 128, 180, 145}));
    QCOMPARE(line.value(device->variableByCode(246).prValue), QVariant(1250.0));
    QCOMPARE(line.value(device->variableByCode(245).prValue), QVariant(12.0));
    QCOMPARE(line.value(device->variableByCode(244).prValue), QVariant(50.0));
    // Unit code 49 is millimetres, which agrees with the unit text checked at the end of this
    // test.
    QCOMPARE(line.value(device->variableByCode(246).prUnits), QVariant(49));
    QCOMPARE(line.value(device->iout_alarm_low_value), QVariant(3.75));
    QCOMPARE(line.value(device->loop_alarm_code), QVariant(1));
    QCOMPARE(line.value(device->info_sensor_type), QVariant(1));
    QCOMPARE(line.value(device->info_materials_assembly), QVariant("PTFE probe, AISI 316 rod"));
    QCOMPARE(line.value(device->info_temperature_max), QVariant(125.0));
    QCOMPARE(line.value(device->conf_pressure_shift), QVariant(0.0));
    QCOMPARE(line.value(device->status_snr_k1_k2_open), QVariant(1));
    QCOMPARE(line.value(device->status_deff_wd_reset), QVariant(1));
    // The same number returns in calibration(), where the block stores it as the three bytes 00 A1
    // B2.
    QCOMPARE(line.value(device->infoCommon.conf_pv_serial_num), QVariant(0xA1B2));
    // The device's texts replace the defaults.
    QCOMPARE(line.value(device->infoCommon.info_tag), QVariant("SIM"));
    // unitText is a pointer, so it must already lead to a text when the read has finished.
    QCOMPARE(line.read<QString>([&] { return *device->conf_pressure_shift->unitText; }), QString("мм"));
}

void TestBrekAEndToEnd::writeAndReadBack_data()
{
    // Rows name the parameter by key because they are built before a device exists; the test body
    // turns the key into a parameter.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    // readAll() finds unit 49, so writing 45, metres, is a real change and not a repeat of what
    // the device holds.
    QTest::newRow("44 PV unit") << QByteArray("246varData.prUnits") << QVariant(45) << 44;
    QTest::newRow("129 alarm level") << QByteArray("loop_alarm_code") << QVariant(240) << 129;
    QTest::newRow("129 high alarm current") << QByteArray("iout_alarm_high_value") << QVariant(21.5) << 129;
    // The fractions in these rows, such as -12.5 and 21.5, have exact binary forms, so the value
    // survives storage as a float and can be compared for equality.
    QTest::newRow("146 level shift") << QByteArray("conf_pressure_shift") << QVariant(-12.5) << 146;
    QTest::newRow("34 damping") << QByteArray("infoCommon.info_pv_damping") << QVariant(2.0) << 34;
}

void TestBrekAEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    QVERIFY(line.readAll());
    HParameter *parameter = requestParameter(device, key);
    // Stops a row whose key finds no parameter before a null pointer reaches write().
    QVERIFY(parameter);
    // Drops the traffic of the search and the read, so the command looked for below can only come
    // from the write.
    line.clear();
    QVERIFY(line.write(parameter, value));
    // Other commands may go along with the write; the row only demands that its own is among them.
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

// Command 180 answered "not implemented": the passport is unread and read-only, the rest is read.
void TestBrekAEndToEnd::passportMissingInOlderFirmware()
{
    ModelLine line;
    SimulatedDevice older = SimModels::make(SimBrek::deviceTypeA, 0, 0);
    // Set before the device joins the line, so it lacks the command from the first request on.
    older.lackingCommands = {180};
    line.add(older);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    QVERIFY(line.readAll());
    // Exactly one message is expected: asking again for a command already refused as unsupported
    // would raise the count.
    QCOMPARE(line.log.count(QStringLiteral(
                 "Команда 180 - в текущей версии прошивки устройства команда не поддерживается!")),
             1);
    // The list type is spelled out as base pointers because the members have different parameter
    // classes, from which a braced list could not deduce one type.
    for (const HParameter *passport : std::initializer_list<const HParameter *>{
             device->info_sensor_type, device->info_materials_assembly, device->info_temperature_min,
             device->info_temperature_max}) {
        // Not read, not editable, and out of the tables: no reply will ever bring it.
        QVERIFY(line.read<bool>([&] {
            return passport->readState != HParameter::StateRead && !passport->isWritable() && passport->isHidden();
        }));
    }
    QCOMPARE(line.value(device->conf_pressure_shift), QVariant(0.0));
}

// Saves, changes a value, restores it, then tries a wrong code, all on one line, so the later
// parts rely on the copy saved by the first.
void TestBrekAEndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();

    // Steps are played in the order queued, so the code must come before the key that accepts the
    // window.
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{123, 0}));
    // The code travels with one decimal digit per half byte: 1234 becomes 12 34, not the binary 04
    // D2.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    QCOMPARE(state(line, SimBrek::factorySaves), QByteArray("1"));
    QVERIFY(line.progress().contains(10) && line.progress().contains(70));
    QCOMPARE(line.progress().last(), 100);
    // The code is set back to 0 after the run, so the next procedure cannot start with it already
    // filled in.
    QCOMPARE(line.value(device->action_password), QVariant(0));

    QVERIFY(line.readAll());
    // The copy was saved with a shift of 0.0. Writing 7.5 makes the restore visible: the bytes
    // checked afterwards must be those of 0.0 again.
    QVERIFY(line.write(device->conf_pressure_shift, 7.5));
    QCOMPARE(state(line, SimOstraA2::shift), SimOstraA2::floatBytes(7.5f));
    line.clear();
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
    QCOMPARE(state(line, SimOstraA2::shift), SimOstraA2::floatBytes(0.0f));
    QCOMPARE(line.value(device->action_password), QVariant(0));

    // A wrong code: the device refuses with its text, the procedure fails.
    line.clear();
    // 4321 is not the code the simulator accepts, so 136 comes back with error 9 and the run
    // fails; the code must be cleared on this path too.
    line.user().add(typeCode(device->action_password, 4321));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 136 - ошибка 9 «Restore Failed»!")), 1);
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// The number is part of the HART long address, so changing it also changes how the device is
// addressed afterwards.
void TestBrekAEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();

    int shown = 0;
    ParameterInt *number = device->action_info_serial_number_write;
    // The step runs while the window is open, so it first records the number the window offers,
    // 0x000101, and only then replaces it.
    line.user().add(User::edit([number, &shown] {
        shown = number->value();
        number->setValue(0x123456);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(shown, 0x000101);
    // After 124 the device is identified again by two requests of command 0; the last one uses the
    // long frame, which carries the new number.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x123456));
    QVERIFY(line.sim.requests().last().longFrame);

    // The group write gives the number without a window.
    line.clear();
    // No user step is queued here, so the number has to come from the list alone.
    QVERIFY(line.writeSerialNumbers({0x000777}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000777));
}

// Read, shown, changed, written in the same layout; the passport fields stay the device's.
void TestBrekAEndToEnd::calibration()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    QStringList shown;
    line.user().add(User::edit([device, &shown] {
        shown << device->prCalibMaterialsAssembly->value() << device->prCalibRrefLevel->toString();
        device->prCalibLmax->setValue(3980.0f);
        device->prCalibCoeffI20->setValue(1.001f);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    // 125 and 14 go out before the window opens, as leavingSendsNothing() shows; 126 carries the
    // coefficients back after the key is pressed.
    QCOMPARE(line.commands(), (QList<int>{125, 14, 126}));
    QCOMPARE(line.user().records().first()->parameters.size(), 16);
    QCOMPARE(shown.first(), QString("PTFE probe, AISI 316 rod"));
    const QByteArray block = state(line, SimBrek::calibration);
    QCOMPARE(block.size(), SimBrek::calibrationSize);
    // Both edited values are four-byte floats at fixed places after calibrationTail, 16 and 24, so
    // a shifted layout would fail here.
    QCOMPARE(block.mid(SimBrek::calibrationTail + 16, 4), SimOstraA2::floatBytes(3980.0f));
    QCOMPARE(block.mid(SimBrek::calibrationTail + 24, 4), SimOstraA2::floatBytes(1.001f));
    // A field nobody edited must return as it was read: 0xA1B2 as three bytes with a leading zero.
    QCOMPARE(block.mid(SimBrek::calibrationSerial, 3), QByteArray::fromHex("00A1B2"));
    // The write sends the whole block, not just the two edited coefficients.
    QCOMPARE(line.sent().last().data.size(), SimBrek::calibrationSize);
}

void TestBrekAEndToEnd::calibrationWithoutAnswer()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    // The handler leaves 125 without a reply. With no block read there is nothing true to show, so
    // the window must not open and 126 must not go out over the device's data.
    line.sim.setDeviceHandler(0, 125, [](SimulatedDevice &, const QByteArray &) { return SimReply{0, {}, true}; });
    QVERIFY(!line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.user().opens(), 0);
    QVERIFY(!line.commands().contains(126));
}

// A passport whose material fills its 63 bytes goes back whole to a transmitter that stores the
// block as it was sent.
void TestBrekAEndToEnd::calibrationWritesWholePassport()
{
    const QByteArray material("PTFE probe, AISI 316 rod, FKM sealing ring, 12X18H10T flange 50");
    // At 63 characters the text fills its field and leaves no room for a terminating zero.
    QCOMPARE(material.size(), 63);
    // Twelve bytes of floats and one of sensor type put the text at bytes 13 to 75 of the block.
    constexpr int materialAt = 13; // after three floats and the sensor type
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    line.sim.updateDevice(0, [&material](SimulatedDevice &d) {
        // value() returns a copy, so the changed block has to be inserted back to take effect.
        QByteArray block = d.memory.value(SimBrek::calibration);
        block.replace(materialAt, 63, material);
        d.memory.insert(SimBrek::calibration, block);
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    QString shown;
    // This step only looks and edits nothing, so what is written must equal what was read.
    line.user().add(User::edit([device, &shown] { shown = device->prCalibMaterialsAssembly->value(); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(shown, QString::fromLatin1(material));
    // Cutting the text or ending it with a zero would show in the last byte.
    QCOMPARE(state(line, SimBrek::calibration).mid(materialAt, 63), material);
}

void TestBrekAEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<bool>("code");
    // The commands allowed before the window is left; for the calibration these are the reads 125
    // and 14, never the write 126.
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("serial number") << "Запись серийного номера" << false << QList<int>();
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << true << QList<int>();
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << true << QList<int>();
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << false << QList<int>{125, 14};
}

void TestBrekAEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);
    QFETCH(bool, code);
    QFETCH(QList<int>, sent);

    ModelLine line;
    line.addModel(SimBrek::deviceTypeA, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekA>();
    // A copy taken before both ways of leaving, so a change made by either one shows in the
    // comparison after the loop.
    const SimulatedDevice before = line.sim.device(0);
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        // Each pass gets a new scripted user, so no step from the previous pass can answer this
        // window.
        line.newUser();
        // A code typed and left: forgotten all the same.
        if (code)
            line.user().add(typeCode(device->action_password, 1234));
        line.user().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), sent);
        QCOMPARE(line.value(device->action_password), QVariant(0));
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
}

// The macro needs only the class declaration, so the slots defined below it run as well.
QTEST_MAIN(TestBrekAEndToEnd)
void TestBrekAEndToEnd::calibrationFailedKeepsEdit_data()
{
    QTest::addColumn<int>("code"); // -1 silent
    QTest::newRow("refused 16") << 16;
    QTest::newRow("refused 7") << 7;
    QTest::newRow("silent") << -1;
}

// The coefficients' write refused or unanswered: the device keeps its block, the user's pending
// edit stays and goes alone with the next write; what the window forced shows nowhere as the
// device's, and a read brings back what the device holds.
void TestBrekAEndToEnd::calibrationFailedKeepsEdit()
{
    QFETCH(int, code);
    ModelLine line;
    line.addModel(SimBrek::deviceTypeA);
    QVERIFY(line.search());
    QVERIFY(line.readAll());
    auto *device = line.device<DeviceBrekA>();
    ParameterString *tag = device->infoCommon.info_tag;
    QVERIFY(line.edit(tag, QStringLiteral("EDIT")));
    // Taken after the local edit, which has not been sent, so the image still has the old tag.
    const QByteArray image = line.sim.device(0).stateImage();
    const QByteArray block = state(line, SimBrek::calibration);
    // The sign is tested before the cast, because quint8 would turn -1 into 255. Thus 16 gives a
    // refusal with code 16, and -1 gives silence.
    Failure failure = code < 0 ? Failure::silentOnce(126) : Failure::code(quint8(code), 126);
    // A count of -1 replaces the single shot of silentOnce, so repeated requests fail too, until
    // clearFailures() is called.
    failure.count = -1;
    line.sim.setFailure(failure);
    line.clear();
    line.user().add(User::edit([device] {
        device->prCalibLmax->setValue(3980.0f);
        device->prCalibCoeffI20->setValue(1.001f);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    line.sim.clearFailures();
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QCOMPARE(line.value(tag), QVariant(QStringLiteral("EDIT")));
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }));
    QStringList pending;
    line.read<bool>([device, &pending] {
        // The tag must be the only changed value left: a coefficient still marked as changed would
        // be sent with the next write.
        for (HParameter *p : device->carriedValues()) {
            if (p->isChanged())
                pending << QString::fromLatin1(p->key);
        }
        return true;
    });
    QCOMPARE(pending, QStringList{QString::fromLatin1(tag->key)});
    const float lmax = line.read<float>([device] { return device->prCalibLmax->value; });
    const bool lmaxRead = line.read<bool>([device] { return device->prCalibLmax->readState == HParameter::StateRead; });
    // Either outcome is accepted: the value is no longer 3980, or it is still there but not marked
    // as read.
    QVERIFY2(!(lmaxRead && lmax == 3980.0f), "the forced coefficient shows as read");
    line.clear();
    QVERIFY(line.writeChanged());
    // Command 18 writes the tag; a 126 beside it would mean the abandoned coefficients went along.
    QCOMPARE(line.writesSent(device), QList<int>{18});
    QCOMPARE(state(line, SimBrek::calibration), block);
    QCOMPARE(line.readBack(tag), QVariant(QStringLiteral("EDIT")));
}

#include "tst_breka_e2e.moc"
