// The procedures of the two-input temperature transmitters on a simulated line: each run to its
// end and left by Cancel, with the simulated transmitter as it should be afterwards.
#include "dualinputline.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"

#include "simdualinput.h"
#include "simframe.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// The user types the four digits of a code.
User::Step typeCode(ParameterInt *code, int digits)
{
    // The lambda runs later, when the window of the procedure is open, so the parameter must live
    // until then. The number is read as decimal digits: 12 goes out as the bytes 00 12, not as
    // 0x000C.
    return User::edit([code, digits] { code->setValue(digits); });
}

// A transmitter of the type whose safety profile is the code; its profile block.
QByteArray addWithProfile(ModelLine &line, quint16 type, int profile)
{
    // Call this before the search, so that the program meets the transmitter with the profile
    // already in place. Only byte 5 of the block changes; a value above 127, such as 137, still
    // lands as the single byte 0x89 whether char is signed or not. The returned copy lets a test
    // check later that the block was left alone.
    line.addModel(type);
    QByteArray block = state(line, SimDualInput::profile);
    block[5] = char(profile);
    setState(line, SimDualInput::profile, block);
    return block;
}

} // namespace

// Each test builds its own ModelLine, so no transmitter state passes from one to the next. The
// pattern is the same throughout: queue the user's steps first, then run the procedure, which
// plays them in its window, then compare the commands sent and the state of the simulated device.
class TestDualInputProcedures : public QObject
{
    Q_OBJECT

private slots:
    // Done once for the whole class, before any test creates a line.
    void initTestCase() { ModelLine::setUpProgram(); }

    void restoreAndSaveFactory();
    void writeProtection_data();
    void writeProtection();
    void passwordChange_data();
    void passwordChange();
    void serialNumber();
    void calibration();
    void relayTest_data();
    void relayTest();
    void fixedCurrentGuard_data();
    void fixedCurrentGuard();
    void fixedCurrentGuardPendingProfile_data();
    void fixedCurrentGuardPendingProfile();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
    void anotherKeyIsNoConfirmation_data();
    void anotherKeyIsNoConfirmation();
};

void TestDualInputProcedures::restoreAndSaveFactory()
{
    ModelLine line;
    line.addModel(SimDualInput::fennB);
    // The stored code is given as two bytes with one decimal digit in each half byte, so it
    // matches the digits 12 typed below.
    setState(line, SimDualInput::password, QByteArray::fromHex("0012"));
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);

    // Typed 12: shown as 0012, sent as 0x0012.
    line.user().add(typeCode(p.action_password, 12));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(actions(device).actionSaveFactory));
    // The device takes the save up with a delayed response and stores on the repeated request.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    // One zero byte comes before the two bytes of the code.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("000012"));
    QCOMPARE(line.progress().contains(30), true);
    QCOMPARE(line.progress().last(), 100);
    // The counter is kept as text. It stands at 1 although command 123 was sent twice, so the
    // repeated request did not store a second time.
    QCOMPARE(state(line, SimDualInput::factorySaves), QByteArray("1"));
    // Nothing typed stays behind.
    QCOMPARE(line.value(p.action_password), QVariant(0));

    // The relay block is copied and then overwritten with 0x01 bytes, so that the restore has a
    // visible difference to undo.
    const QByteArray relay = state(line, SimDualInput::relay);
    setState(line, SimDualInput::relay, QByteArray(relay.size(), '\x01'));
    // Clearing drops the commands recorded so far; the comparison after the restore then sees only
    // its own.
    line.clear();
    // A fresh script is needed for each further run. The code is typed again because the first run
    // reset it to 0.
    line.newUser().add(typeCode(p.action_password, 12));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(actions(device).actionRestoreFactory));
    QCOMPARE(line.commands(), QList<int>{164});
    QCOMPARE(state(line, SimDualInput::relay), relay);

    // A wrong code: the device refuses, the procedure fails.
    line.clear();
    line.newUser().add(typeCode(p.action_password, 13));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(actions(device).actionRestoreFactory));
    // Still 1 from the successful restore above: the refused attempt was not counted.
    QCOMPARE(state(line, SimDualInput::factoryRestores), QByteArray("1"));
}

void TestDualInputProcedures::writeProtection_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<bool>("service");
    QTest::newRow("ТРЕЛ В-H protection") << SimDualInput::trelC << false;
    QTest::newRow("ГАЛД В service lock") << SimDualInput::galdV << true;
    QTest::newRow("ФЕНН Б protection") << SimDualInput::fennB << false;
}

void TestDualInputProcedures::writeProtection()
{
    QFETCH(quint16, type);
    QFETCH(bool, service);
    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);
    HartDeviceCommon *common = static_cast<HartDeviceCommon *>(device);
    // Two parameters take part: one holds the state read from the device, the other the choice
    // made in the window. Keeping them apart lets the test tell a refused choice from the state
    // that still holds.
    ParameterEnum *read = service ? p.info_write_protect_service : common->infoCommon.info_write_protect;
    ParameterEnum *wanted = service ? p.info_write_protect_service_write : common->infoCommon.info_write_protect_write;
    HartAction *action = service ? actions(device).actionServiceLock : actions(device).actionWriteProtect;

    // No code is typed in this run, so it stays 0 and goes out as 00 00.
    line.user().add(User::edit([wanted] { wanted->setValue(1); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(action));
    // The state is read before the window opens on it.
    QCOMPARE(line.commands(), (QList<int>{service ? 154 : 15, service ? 155 : 162}));
    // The first byte is the wanted state, 1 for on, and the two after it are the code.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("010000"));
    // Typing in the window hands nothing back: the code goes out only with "Записать".
    QVERIFY(line.user().records().first()->reportedParameters.isEmpty());
    QCOMPARE(line.value(read), QVariant(1));
    // The simulator keeps the two locks in different places: the service lock in a state block of
    // its own, the ordinary protection in a field of the device.
    if (service)
        QCOMPARE(state(line, SimDualInput::serviceLock), QByteArray::fromHex("01"));
    else
        QCOMPARE(int(line.sim.device(0).writeProtect), 1);

    // Wrong code: refused, the state as read stays.
    line.clear();
    // The user asks for 0 with code 1. The value read must remain 1, which shows that the choice
    // is not taken over as the device state when the write fails.
    line.newUser().add(User::edit([wanted] { wanted->setValue(0); }));
    line.user().add(typeCode(p.action_password, 1));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(action));
    QCOMPARE(line.value(read), QVariant(1));
}

void TestDualInputProcedures::passwordChange_data()
{
    QTest::addColumn<bool>("service");
    QTest::newRow("password") << false;
    QTest::newRow("service password") << true;
}

void TestDualInputProcedures::passwordChange()
{
    QFETCH(bool, service);
    ModelLine line;
    line.addModel(SimDualInput::trelC);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);
    line.user().add(typeCode(p.action_password_new, 4321));
    line.user().add(User::press(HartActionInput::KeyWrite));
    // Both rows type into the same new-password parameter; the action alone decides between
    // command 156 for the service password and 163 for the ordinary one.
    QVERIFY(line.run(service ? actions(device).actionServicePassword : actions(device).actionPassword));
    QCOMPARE(line.commands(), QList<int>{service ? 156 : 163});
    // 4321 is stored as the bytes 43 21, one digit in each half byte.
    QCOMPARE(state(line, service ? SimDualInput::servicePassword : SimDualInput::password), QByteArray::fromHex("4321"));
    // The typed password is wiped after a successful change too, so the next window does not open
    // with it.
    QCOMPARE(line.value(p.action_password_new), QVariant(0));
    QVERIFY(line.user().records().first()->reportedParameters.isEmpty());
}

// The new identifier goes out with the date; the device is found again under its new long address.
void TestDualInputProcedures::serialNumber()
{
    ModelLine line;
    // The starting identifier differs in all three bytes from the one written below, so a partly
    // written identifier would show.
    line.addModel(SimDualInput::galdV, 0, 0x000101);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);
    // Everything is read first and the record then cleared, so the commands compared below belong
    // to the procedure alone.
    QVERIFY(line.readAll());
    line.clear();

    line.user().add(User::edit([&p] {
        p.action_info_serial_number_write->setValue(0x0A0B0C);
        p.action_profile_date_write->setValue(QDate(2024, 3, 15));
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(actions(device).actionSerialNumber));
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    // Three bytes of identifier, then the date as day, month and year less 1900: 15 is 0F, 3 is
    // 03, and 2024 gives 124, which is 7C.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("0A0B0C0F037C"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x0A0B0C));
    QCOMPARE(state(line, SimDualInput::profile).left(3), QByteArray::fromHex("0F037C"));
    // The program's own device object must carry the new identifier as well. The long address is
    // built from it, so the menu read that follows would get no answer under the old one.
    QCOMPARE(device->deviceId(), quint32(0x0A0B0C));
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
}

void TestDualInputProcedures::calibration()
{
    ModelLine line;
    line.addModel(SimDualInput::trelC);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);
    // 0.125 is a power of two and exact in binary, so the stored bytes can be compared without a
    // tolerance.
    line.user().add(User::edit([&p] { p.prCalibCoeffIntCJC_offset->setValue(0.125f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(actions(device).actionCalibration));
    // The coefficients are read with 125 before the window opens and written back with 126 after
    // the edit.
    QCOMPARE(line.commands(), (QList<int>{125, 126}));
    // The edited offset occupies the four bytes from position 71 of the calibration block.
    QCOMPARE(state(line, SimDualInput::calibration).mid(71, 4), SimFrame::floatBytes(0.125f));
    QCOMPARE(line.user().records().first()->parameters.size(), 25);

    // Without a read, nothing is shown and nothing written.
    line.clear();
    // The simulated device now lacks command 125, so the read that has to come first fails and the
    // procedure must stop there, without sending 126.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(125); });
    QVERIFY(!line.run(actions(device).actionCalibration));
    QCOMPARE(line.commands(), QList<int>{125});
    QCOMPARE(line.newUser().opens(), 0);
}

void TestDualInputProcedures::relayTest_data()
{
    // The three rows run the same two relay settings and differ only in how the window is left.
    QTest::addColumn<QString>("exit");
    QTest::newRow("Закрыть") << "close";
    QTest::newRow("title bar") << "title";
    QTest::newRow("stop button") << "stop";
}

// Whatever way the window goes, the relay is given back to its normal work (250).
void TestDualInputProcedures::relayTest()
{
    QFETCH(QString, exit);
    ModelLine line;
    line.addModel(SimDualInput::fennB);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    DualInputParameters &p = dual(device);
    line.user().add(User::edit([&p] { p.relay_test->setValue(1); }));
    // This press leaves the window open for the next step, unlike the plain press that ends a
    // procedure.
    line.user().add(User::pressContinue(HartActionInput::KeySet));
    line.user().add(User::edit([&p] { p.relay_test->setValue(0); }));
    line.user().add(User::pressContinue(HartActionInput::KeySet));
    if (exit == QLatin1String("close"))
        line.user().add(User::press(HartActionInput::KeyClose));
    else if (exit == QLatin1String("title"))
        line.user().add(User::closeByTitleBar());
    else
        line.user().add(line.user().stopButton());
    bool interrupted = false;
    // Even the stop button must count as done here, because what matters is that the relay was
    // released.
    const bool done = line.run(actions(device).actionRelayTest, &interrupted);
    // The relay went back to its normal work: the test is done however the window went.
    QVERIFY(done);
    // Two commands come from the settings made by the user and the third is sent by the procedure
    // itself on leaving.
    QCOMPARE(line.commands(), (QList<int>{135, 135, 135}));
    QList<QByteArray> sent;
    for (const ModelLine::Sent &request : line.sent())
        sent << request.data;
    // The payloads in order: 1 and 0 as set in the window, then FA, which is 250.
    QCOMPARE(sent, (QList<QByteArray>{QByteArray::fromHex("01"), QByteArray::fromHex("00"), QByteArray::fromHex("FA")}));
    QCOMPARE(state(line, SimDualInput::relayTest), QByteArray::fromHex("FA"));
}

void TestDualInputProcedures::fixedCurrentGuard_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("profile");
    QTest::addColumn<bool>("refused");
    // The third column is the expected outcome: profile 85 blocks the fixed current, profile 137
    // lets it through.
    QTest::newRow("ТРЕЛ В-H SIL") << SimDualInput::trelC << 85 << true;
    QTest::newRow("ФЕНН Б SIL") << SimDualInput::fennB << 85 << true;
    QTest::newRow("ГАЛД В NAMUR") << SimDualInput::galdV << 137 << false;
}

void TestDualInputProcedures::fixedCurrentGuard()
{
    QFETCH(quint16, type);
    QFETCH(int, profile);
    QFETCH(bool, refused);
    ModelLine line;
    addWithProfile(line, type, profile);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    HartAction *guarded = actions(device).actionFixedCurrentMenu;
    QCOMPARE(guarded->name, QStringLiteral("Меню режима фиксированного тока"));
    QVERIFY(guarded->index != 2);

    line.user().add(User::press(HartActionInput::KeyCancel));
    // The result is checked only for the refused rows. In the other row the user cancels the
    // window that opens, so the window count below is the evidence there.
    const bool ran = line.run(guarded);
    if (refused)
        QVERIFY(!ran);
    // The profile has not been read yet, so the guard has to ask the device for it before anything
    // else, whatever the outcome.
    QCOMPARE(line.commands().first(), 146);
    const QString refusal =
        QStringLiteral("Требуется изменить значение параметра «Профиль безопасности» для установки фиксированного тока!");
    // The refusal must be logged exactly once, and not at all when the window is allowed.
    QCOMPARE(line.log.count(refusal), refused ? 1 : 0);
    // Refused: no window; otherwise the common fixed-current window opened and was cancelled.
    QCOMPARE(line.user().opens(), refused ? 0 : 1);

    // Once read, the profile is not asked again.
    line.clear();
    line.newUser().add(User::press(HartActionInput::KeyCancel));
    line.run(guarded);
    // Only the absence of 146 is checked, since an allowed run may send commands of its own.
    QVERIFY(!line.commands().contains(146));
}

void TestDualInputProcedures::fixedCurrentGuardPendingProfile_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<int>("profile");
    QTest::addColumn<int>("edit");
    // The typed profile would give the opposite outcome to the held one in every row: 85 held with
    // 137 or 150 typed, or 137 held with 85 typed. A guard that looked at the typed value would
    // therefore fail each of them.
    QTest::newRow("ТРЕЛ В-H SIL, NAMUR typed") << SimDualInput::trelC << 85 << 137;
    QTest::newRow("ФЕНН Б SIL, standard typed") << SimDualInput::fennB << 85 << 150;
    QTest::newRow("ГАЛД В NAMUR, SIL typed") << SimDualInput::galdV << 137 << 85;
}

// The guard decides on the profile the device holds, not on one the user typed and has not written.
void TestDualInputProcedures::fixedCurrentGuardPendingProfile()
{
    QFETCH(quint16, type);
    QFETCH(int, profile);
    QFETCH(int, edit);
    ModelLine line;
    const QByteArray block = addWithProfile(line, type, profile);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    // The full read comes before the edit, so the program knows the held profile as well as the
    // typed one.
    QVERIFY(line.readAll());
    QVERIFY(line.edit(dual(device).conf_safety_profile, edit));
    line.clear();

    line.user().add(User::press(HartActionInput::KeyCancel));
    line.run(actions(device).actionFixedCurrentMenu);
    // The expectation follows the held profile, never the edit.
    const bool refused = profile == 85;
    const QString refusal = QStringLiteral(
        "Требуется изменить значение параметра «Профиль безопасности» для установки фиксированного тока!");
    QCOMPARE(line.log.count(refusal), refused ? 1 : 0);
    QCOMPARE(line.user().opens(), refused ? 0 : 1);
    // The guard must not write the pending edit on its way: the block in the device is the same as
    // before, while the typed value is still waiting in the program.
    QCOMPARE(state(line, SimDualInput::profile), block);
    QCOMPARE(line.value(dual(device).conf_safety_profile), QVariant(edit));
}

void TestDualInputProcedures::cancelSendsNothing_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("procedure");
    // The rows are named after the procedures, which are looked up by that same text when run.
    for (const char *name : {"Запись серийного номера", "Сохранить заводскую конфигурацию", "Установка защиты от записи",
                             "Установка сервисной блокировки", "Смена сервисного пароля", "Смена пароля",
                             "Восстановить заводскую конфигурацию"})
        QTest::newRow(name) << SimDualInput::trelC << QString::fromUtf8(name);
    // This row has its own name because the same procedure is listed again for fennB below, where
    // the name serves as the row title.
    QTest::newRow("ТРЕЛ В-H cold junction") << SimDualInput::trelC << "Подстроить компенсатор холодного спая";
    for (const char *name : {"Подстроить компенсатор холодного спая", "Градуировка R 0...400 Ом",
                             "Градуировка R 0...4000 Ом", "Градуировка U 0...100 мВ", "Градуировка U 0...1000 мВ"})
        QTest::newRow(name) << SimDualInput::fennB << QString::fromUtf8(name);
}

void TestDualInputProcedures::cancelSendsNothing()
{
    QFETCH(quint16, type);
    QFETCH(QString, procedure);
    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    // The user types into every code the window asks for, then cancels.
    line.user().add([](HartActionInput &record) {
        // The record's mutex is held for the whole loop, since the values belong to a window
        // record that the procedure also works with.
        std::lock_guard<std::mutex> values(*record.valueMutex);
        for (HParameter *parameter : record.parameters) {
            // Masked integers are the codes. The type is tested before the cast, so the cast to
            // ParameterInt is valid.
            if (parameter->type() == HParameter::TypeInt && parameter->isMasked())
                static_cast<ParameterInt *>(parameter)->setValue(1234);
        }
    });
    line.user().add(User::press(HartActionInput::KeyCancel));
    bool interrupted = false;
    // A cancelled run gives both signs: no success, and the interrupted flag set, which keeps it
    // apart from a plain failure.
    QVERIFY(!line.run(procedure, &interrupted));
    QVERIFY(interrupted);
    // Only the reads the window opens on.
    const QList<int> reads = procedure == QStringLiteral("Установка защиты от записи")       ? QList<int>{15}
                             : procedure == QStringLiteral("Установка сервисной блокировки") ? QList<int>{154}
                                                                                            : QList<int>();
    QCOMPARE(line.commands(), reads);
    // The 1234 typed above must be gone from every code after the cancel, just as after a
    // completed run. In windows that asked for no code the values are simply still 0.
    const DualInputParameters &p = dual(line.device());
    for (ParameterInt *code : {p.action_password, p.action_password_old, p.action_password_new})
        QCOMPARE(line.value(code), QVariant(0));
}

void TestDualInputProcedures::anotherKeyIsNoConfirmation_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("commands");
    // The last column lists the commands allowed before the key is pressed.
    QTest::newRow("password closed") << "Смена пароля" << int(HartActionInput::KeyClose) << QList<int>();
    QTest::newRow("restore with write") << "Восстановить заводскую конфигурацию" << int(HartActionInput::KeyWrite)
                                        << QList<int>();
    // The read 125 is expected because the window opens on its result; the write 126 must not
    // follow.
    QTest::newRow("coefficients set") << "Запись калибровочных коэффициентов" << int(HartActionInput::KeySet)
                                      << QList<int>{125};
}

// A window handed back by a button other than the procedure's own writes nothing and is no success.
void TestDualInputProcedures::anotherKeyIsNoConfirmation()
{
    QFETCH(QString, procedure);
    QFETCH(int, key);
    QFETCH(QList<int>, commands);
    ModelLine line;
    line.addModel(SimDualInput::trelC);
    QVERIFY(line.search());
    // The key travels through the data table as an int and is narrowed back here for the script.
    line.user().add(User::press(quint8(key)));
    // No code is typed and the device refuses nothing, so the failure comes from the key alone.
    QVERIFY(!line.run(procedure));
    QCOMPARE(line.commands(), commands);
}

// No widgets are created in these tests, as the window is played by the script, so an application
// object without a GUI is enough.
QTEST_GUILESS_MAIN(TestDualInputProcedures)
#include "tst_dualinput_procedures.moc"
