// БРЕК-Б end to end: found by a search on a simulated line, read, written, and every procedure run
// to its end and left every way, each time with the simulated transmitter as it should be.
#include "Brek/devicebrekb.h"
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

#include <QtTest>

using namespace ModelSteps;
using User = ScriptedActionWindow;

// Drives the БРЕК-Б device class against a simulated transmitter, from search and reading to
// multi-step procedures such as restore, trim and password change. Each test works on its own
// ModelLine, and run() plays the user steps queued before it. The checks compare the commands sent
// with the parameter values in the program and the simulator's memory. Several procedures depend
// on state left by earlier steps of the same test, such as a saved configuration or a changed
// password, so the order inside a test matters.
class TestBrekBEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void unitChangeCarriesTheRangeOver();
    void olderFirmware();
    void zeroSetAndPeakReset();
    void factoryConfiguration();
    void restoreNeedsDelayedResponse();
    void serialNumber();
    void visualSearch();
    void levelTrim();
    void protectionAndPassword();
    void leavingSendsNothing_data();
    void leavingSendsNothing();
};

// Besides the values, this test pins down which commands a full read may send and which it must
// not.
void TestBrekBEndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    QCOMPARE(line.value(device->findVariable(0).prValue), QVariant(1250.0));
    QCOMPARE(line.value(device->findVariable(1).prValue), QVariant(24.5));
    QCOMPARE(line.value(device->findVariable(245).prValue), QVariant(12.0));
    QCOMPARE(line.value(device->findVariable(0).prUtl), QVariant(4000.0));
    QCOMPARE(line.value(device->measure_sv_mode), QVariant(1));
    QCOMPARE(line.value(device->info_out_alarm_value_hi), QVariant(22.5));
    QCOMPARE(line.value(device->display_precision), QVariant(2));
    QCOMPARE(line.value(device->display_type), QVariant(1));
    QCOMPARE(line.value(device->conf_button_zero), QVariant(1));
    QCOMPARE(line.value(device->conf_current_shift), QVariant(0.0));
    QCOMPARE(line.value(device->loop_alarm_hold_type), QVariant(1));
    QCOMPARE(line.value(device->loop_alarm_hold_duration), QVariant(2.0));
    QCOMPARE(line.value(device->peak_p_hi_abs), QVariant(2450.0));
    QCOMPARE(line.value(device->peak_tdev_up), QVariant(48.5));
    QCOMPARE(line.value(device->info_materials_assembly), QVariant("PTFE probe, AISI 316 rod"));
    QCOMPARE(line.value(device->status_spec_p_range), QVariant(1));
    QCOMPARE(line.value(device->statusExpand.status_expand_var_alert), QVariant(1));
    QCOMPARE(line.value(device->status_deff_conf_lock), QVariant(1));
    // The peak has no unit of its own in this check: its text comes through a pointer and must be
    // the millimetres of the level.
    QCOMPARE(line.read<QString>([&] { return *device->peak_p_lo->unitText; }), QString("мм"));
    // Unlike the БРЕК-А test, this one asks only that each command was sent, not in what order.
    for (int number : {9, 48, 50, 54, 128, 132, 134, 145, 147, 174, 176, 180})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    // A plain read must change nothing, and several of these act on the device: 43 sets the zero,
    // 72 starts an indication, 123 saves and 136 restores the configuration, 177 resets the peaks.
    for (int number : {43, 49, 72, 123, 124, 136, 162, 163, 177})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestBrekBEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    // The number of the command that must carry the value; the same command may serve several
    // parameters.
    QTest::addColumn<int>("command");

    QTest::newRow("129 alarm level") << QByteArray("loop_alarm_code") << QVariant(241) << 129;
    QTest::newRow("133 display type") << QByteArray("display_type") << QVariant(2) << 133;
    QTest::newRow("135 reed contact") << QByteArray("conf_sealed_contact") << QVariant(1) << 135;
    QTest::newRow("146 level shift") << QByteArray("conf_pressure_shift") << QVariant(4.5) << 146;
    // -0.25, like 4.5 and 3.5, is exact in binary, so equality holds after the trip through a
    // float.
    QTest::newRow("148 current shift") << QByteArray("conf_current_shift") << QVariant(-0.25) << 148;
    QTest::newRow("175 hold") << QByteArray("loop_alarm_hold_duration") << QVariant(3.5) << 175;
}

void TestBrekBEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    QVERIFY(line.readAll());
    HParameter *parameter = requestParameter(device, key);
    // A mistyped key in a row ends here instead of passing null to write().
    QVERIFY(parameter);
    // Without this, a command sent while reading could satisfy the check after the write.
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

// The range read in metres is written in millimetres together with the new unit.
void TestBrekBEndToEnd::unitChangeCarriesTheRangeOver()
{
    ModelLine line;
    SimulatedDevice inMetres = SimModels::make(SimBrek::deviceTypeB, 0, 0);
    // The variable and its range must start in the same unit, here 45, metres; otherwise the
    // limits below would not mean 0.5 m and 2.5 m.
    inMetres.units[0] = inMetres.rangeUnits = 45;
    inMetres.lowerRange = 0.5f;
    inMetres.upperRange = 2.5f;
    line.add(inMetres);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // Only this menu is read, so its read has to bring the unit and the range limits that the
    // conversion needs.
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    ParameterEnum *pvUnits = device->findVariable(246).prUnits;
    QCOMPARE(line.value(pvUnits), QVariant(45));
    // edit() changes the value in the program without writing it, and the limits must follow at
    // once: 2.5 m becomes 2500 mm and 0.5 m becomes 500 mm.
    QVERIFY(line.edit(pvUnits, 49));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_hi), QVariant(2500.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_lo), QVariant(500.0));
    QVERIFY(line.writeChanged());
    QVERIFY(line.commands().contains(44));
    const SimulatedDevice after = line.sim.device(0);
    // The new unit and the converted limits must reach the device together: unit 49 with the old
    // numbers would shrink the range to 0.5 to 2.5 mm.
    QCOMPARE(after.rangeUnits, quint8(49));
    QCOMPARE(after.upperRange, 2500.0f);
    QCOMPARE(after.lowerRange, 500.0f);
}

// A device without 54 and 174 to 180: their values unread and read-only, everything else read.
void TestBrekBEndToEnd::olderFirmware()
{
    ModelLine line;
    SimulatedDevice older = SimModels::make(SimBrek::deviceTypeB, 0, 0);
    // The list holds reads, such as 176 and 180, and also 175, which writes the hold, and 177,
    // which resets the peaks.
    older.lackingCommands = {54, 174, 175, 176, 177, 180};
    line.add(older);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    QVERIFY(line.readAll());
    // One refusal gives one message; a second request for 176 would raise the count.
    QCOMPARE(line.log.count(QStringLiteral(
                 "Команда 176 - в текущей версии прошивки устройства команда не поддерживается!")),
             1);
    // Base pointers are named in the list type because these parameters have different classes.
    for (const HParameter *missing : std::initializer_list<const HParameter *>{
             device->peak_p_lo_abs, device->peak_tdev_up, device->loop_alarm_hold_type, device->info_sensor_type}) {
        // Not read, not editable, and out of the tables: no reply will ever bring it.
        QVERIFY(line.read<bool>([&] {
            return missing->readState != HParameter::StateRead && !missing->isWritable() && missing->isHidden();
        }));
    }
    // This shift does not depend on the lacking commands, so it must still have been read.
    QCOMPARE(line.value(device->conf_current_shift), QVariant(0.0));

    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // With 177 lacking, the procedure still ends as done; the request goes out once and the code
    // is cleared as usual.
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands().count(177), 1);
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

void TestBrekBEndToEnd::zeroSetAndPeakReset()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();

    // The zero is set with one key and no code, unlike the peak reset below.
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    QCOMPARE(line.commands(), QList<int>{43});
    // The simulator counts zero settings as text, so "1" also rules out a second one.
    QCOMPARE(state(line, SimOstraA2::zeroSets), QByteArray("1"));
    QCOMPARE(line.progress().last(), 100);

    line.clear();
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    // Four decimal digits are packed into two bytes, one digit per half byte.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    // Bytes 8 to 15 of the stored peaks must be zero after the reset; the first eight are not part
    // of this check.
    QCOMPARE(state(line, SimOstraA2::peaks).mid(8, 8), QByteArray(8, '\0'));
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

void TestBrekBEndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();

    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // The save request goes out twice before command 0, while БРЕК-А sends it once.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    // The restore below needs this copy, so an empty one is caught here first.
    QVERIFY(!state(line, SimOstraA2::factoryCopy).isEmpty());
    QCOMPARE(errors(line), 0);

    QVERIFY(line.readAll());
    // 240 differs from the saved alarm level, so the restore has something to undo; the output
    // byte checked later must be 01 again.
    QVERIFY(line.write(device->loop_alarm_code, 240));
    line.clear();
    // Asked twice: the code, then the same window once more.
    line.newUser().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // The first press only leads to the second window and sends nothing, as the "second window"
    // row of leavingSendsNothing() shows. Both 136 requests follow this press.
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.user().opens(), 2);
    QCOMPARE(line.user().titles(), (QStringList{"Восстановить заводскую конфигурацию",
                                                "Восстановить заводскую конфигурацию"}));
    QCOMPARE(line.commands(), (QList<int>{136, 136}));
    // The repeated request must carry the code as well, so it may be cleared only after the last
    // one.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("1234"));
    QCOMPARE(state(line, SimOstraA2::output).mid(1, 1), QByteArray::fromHex("01"));
    QCOMPARE(line.progress().last(), 100);
    // The answer to the first 136 is part of the normal course and must not be counted as an
    // error.
    QCOMPARE(errors(line), 0);
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// A device that answers the first request with a plain success restored nothing.
void TestBrekBEndToEnd::restoreNeedsDelayedResponse()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // Replaces the simulator's handling of 136 with an immediate success. The procedure must fail
    // after this one request and not send the second.
    line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &) { return SimReply::ok(); });
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
}

void TestBrekBEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    int shown = 0;
    ParameterInt *number = device->action_info_serial_number_write;
    // The offered number is recorded before it is overwritten, which proves the window was filled
    // from the device.
    line.user().add(User::edit([number, &shown] {
        shown = number->value();
        // This number has the top bit of its three bytes set, so treating it as signed somewhere
        // on the way would show.
        number->setValue(0xABCDEF);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(shown, 0x000101);
    // The long address contains the number, so the device has to be identified again after 124
    // before the program can go on talking to it.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QVERIFY(line.sim.requests().last().longFrame);
}

// Three indications with the count 3, then the window again; closing it ends the search, as a
// failure: the search has no outcome to report.
void TestBrekBEndToEnd::visualSearch()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // The count is set in the same window as the key press that follows, and no step is queued for
    // the window that opens afterwards.
    line.user().add(User::edit([device] { device->action_squawk_count->setValue(3); }));
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), (QList<int>{72, 72, 72}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("02"));
    QCOMPARE(state(line, SimOstraA2::squawks), QByteArray("3"));
    // Each indication takes a span of 33: from 3 to 33, from 36 to 66 and from 69 to 99.
    QVERIFY(inOrder(line.progress(), {3, 33, 36, 66, 69, 99}));
    QCOMPARE(line.user().opens(), 2);
    // The count is kept after the run, unlike the codes, which are set back to 0.
    QCOMPARE(line.value(device->action_squawk_count), QVariant(3));

    // By Cancel it ends as well; a failed indication fails it.
    line.clear();
    line.newUser().add(User::press(HartActionInput::KeyCancel));
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QVERIFY(line.commands().isEmpty());
    line.newUser().add(User::press(HartActionInput::KeySet));
    // The handler refuses the indication. The count is still 3, yet only one 72 is expected, so
    // the first failure must stop the series.
    line.sim.setDeviceHandler(0, 72, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::fail(SimCommands::invalidSelection);
    });
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), QList<int>{72});
}

void TestBrekBEndToEnd::levelTrim()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // A button number passed to press() in the same way as the named keys; it chooses the lower
    // trim point.
    const quint8 lowerPoint = 99;
    line.user().add(User::press(lowerPoint));
    line.user().add(User::edit([device] { device->levelTrim.prTrimPointValue->setValue(10.0f); }));
    // The steps follow the windows: choose the point, enter its value, trim, close. Another order
    // would answer the wrong window.
    line.user().add(User::press(HartActionInput::KeyTrim));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Подстройка переменной «Уровень»")));
    // 80 and 81 go out before anything is trimmed, since leaving the procedure sends them too;
    // only 82 changes the device, moving the lower point to 10.0.
    QCOMPARE(line.commands(), (QList<int>{80, 81, 82}));
    QCOMPARE(line.sim.device(0).trimLowerPoint, 10.0f);
    QCOMPARE(line.read<QString>([&] { return device->levelTrim.prArchUnitsPoint->toString(); }), QString("мм"));
}

void TestBrekBEndToEnd::protectionAndPassword()
{
    ModelLine line;
    line.addModel(SimBrek::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // Bound by reference, so the step below edits the device's own parameters and not a copy.
    DeviceParameterInfoCommon &info = device->infoCommon;
    line.user().add(User::edit([&info] { info.info_write_protect_write->setValue(1); }));
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    // 15 is sent before the window is accepted, and 162 sets the protection.
    QCOMPARE(line.commands(), (QList<int>{15, 162}));
    // The first byte is the chosen protection, 01, followed by the code 1234 as two bytes.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("011234"));
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
    // The value chosen in the window and the value shown for the device are separate parameters;
    // the shown one must follow after success.
    QCOMPARE(line.value(info.info_write_protect), QVariant(1));

    line.clear();
    line.user().add(typeCode(device->action_password_old, 1234));
    line.user().add(typeCode(device->action_password_new, 9876));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    // The old code comes first and the new one after it, two bytes each: 1234 and 9876 give 12 34
    // 98 76.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("12349876"));
    QCOMPARE(state(line, SimOstraA2::code), QByteArray::fromHex("9876"));
    QCOMPARE(line.value(device->action_password_old), QVariant(0));
    QCOMPARE(line.value(device->action_password_new), QVariant(0));

    // The old code no longer opens the device.
    line.clear();
    // The code that worked at the start of this test must now be refused with error 9, which shows
    // that the device checks the new one.
    line.user().add(typeCode(device->action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(line.log.count(QStringLiteral("Команда 162 - ошибка 9 «Invalid Password»!")), 1);
}

void TestBrekBEndToEnd::leavingSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    // How many windows are accepted before the user leaves; 1 gets to the second window of the
    // restore.
    QTest::addColumn<int>("confirmations");
    QTest::addColumn<bool>("code");
    QTest::addColumn<QList<int>>("sent");
    QTest::newRow("zero") << "Установка нуля" << 0 << false << QList<int>();
    QTest::newRow("peaks") << "Сбросить пользовательские пиковые значения" << 0 << true << QList<int>();
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << 0 << true << QList<int>();
    QTest::newRow("restore, second window") << "Восстановить заводскую конфигурацию" << 1 << true << QList<int>();
    QTest::newRow("serial number") << "Запись серийного номера" << 0 << false << QList<int>();
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << 0 << true << QList<int>();
    // 80 and 81 are sent before the user can leave; the trim command 82 must be absent.
    QTest::newRow("trim") << "Подстройка переменной «Уровень»" << 0 << false << QList<int>{80, 81};
    // Reading with 15 comes before the window, so it is allowed here, while 162 is not.
    QTest::newRow("protection") << "Установка защиты от записи" << 0 << true << QList<int>{15};
    QTest::newRow("password") << "Смена пароля" << 0 << true << QList<int>();
}

void TestBrekBEndToEnd::leavingSendsNothing()
{
    QFETCH(QString, procedure);
    QFETCH(int, confirmations);
    QFETCH(bool, code);
    QFETCH(QList<int>, sent);

    ModelLine line;
    line.addModel(SimBrek::deviceTypeB, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBrekB>();
    // A copy of the device before both ways of leaving, compared once after the loop.
    const SimulatedDevice before = line.sim.device(0);
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        line.newUser();
        // Codes typed and left: forgotten all the same.
        if (code) {
            // The password change asks for the old code in a parameter of its own, so the step has
            // to fill that one instead of action_password.
            const bool change = procedure == QStringLiteral("Смена пароля");
            line.user().add(User::edit([device, change] {
                (change ? device->action_password_old : device->action_password)->setValue(1234);
            }));
        }
        // Runs once for the second restore window and not at all for the other rows.
        for (int i = 0; i < confirmations; ++i)
            line.user().add(User::press(HartActionInput::KeyRestore));
        line.user().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), sent);
        // Both code parameters are checked for each procedure, whichever one was typed into.
        QCOMPARE(line.value(device->action_password), QVariant(0));
        QCOMPARE(line.value(device->action_password_old), QVariant(0));
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    // The protection is a field of the device outside its memory, so comparing the memory alone
    // would miss a change in it.
    QCOMPARE(after.writeProtect, before.writeProtect);
}

QTEST_MAIN(TestBrekBEndToEnd)
#include "tst_brekb_e2e.moc"
