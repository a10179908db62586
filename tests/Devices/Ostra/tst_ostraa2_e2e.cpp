// ОСТРА-А2 end to end: found by a search on a simulated line, read, written, and every procedure
// run to its end and left by Cancel, each time with the simulated transmitter as it should be.
#include "Ostra/deviceostraa2.h"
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
#include "procedurechecks.h"
#include "simostraa1.h"
#include "simostraa2.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using namespace ProcedureChecks;

// Takes what the first simulated device on the line holds under the given name. A name it holds
// nothing under gives an empty array, which is what the isEmpty() check after the factory save
// relies on.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Scripts the typing of an action code. The step runs only when the procedure's window plays it,
// so the parameter must outlive the run. The digits go out as packed decimal: 1234 is sent as the
// two bytes 12 34, not as 04 D2.
User::Step typeCode(ParameterInt *code, int digits)
{
    return User::edit([code, digits] { code->setValue(digits); });
}

} // namespace

// Each test builds its own ModelLine, so nothing written to one simulated transmitter reaches the
// next test and the order of tests is free. Within a test the order matters: add the model,
// search, take the device, and queue the user's steps before run(), which plays them in that
// order.
class TestOstraA2EndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other slots.
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void zeroSetAndPeakReset();
    void factoryConfiguration();
    void restoreNeedsDelayedResponse();
    void serialNumber();
    void polarity();
    void visualSearch();
    void serviceParameters();
    void calibrationCheckFails();
    void cancelLeavesDeviceAsItWas_data();
    void cancelLeavesDeviceAsItWas();
};

// Compares the decoded parameters with what the simulated model holds, then looks at which
// commands the reading used.
void TestOstraA2EndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    const OstraPressureCommon &s = device->shared;
    QCOMPARE(line.value(s.measure_sv_mode), QVariant(1));
    QCOMPARE(line.value(s.loop_alarm_code), QVariant(1));
    // 22.5, like the other fractional values compared here except the accuracy class text, has an
    // exact binary form, so it stays the same in single and double precision.
    QCOMPARE(line.value(s.info_out_alarm_value_hi), QVariant(22.5));
    QCOMPARE(line.value(device->info_out_saturation_hi), QVariant(20.5));
    QCOMPARE(line.value(s.conf_root_cutoff), QVariant(1.0));
    QCOMPARE(line.value(s.display_precision), QVariant(2));
    QCOMPARE(line.value(s.loop_alarm_hold_duration), QVariant(2.0));
    QCOMPARE(line.value(s.peak_p_hi_abs), QVariant(120.0));
    QCOMPARE(line.value(s.peak_tdev_up), QVariant(45.0));
    QCOMPARE(line.value(s.info_sensor_code), QVariant(1));
    QCOMPARE(line.value(s.info_materials_assembly), QVariant("316L stainless steel, FKM seal"));
    QCOMPARE(line.value(s.info_accuracy_class), QVariant("0.1%"));
    QCOMPARE(line.value(device->conf_display_state), QVariant(1));
    QCOMPARE(line.value(device->mask_alarm_config_error), QVariant(1));
    QCOMPARE(line.value(device->status_spec_p_range), QVariant(1));
    QCOMPARE(line.value(device->status_deff_conf_lock), QVariant(1));
    QCOMPARE(line.value(device->status_snr_break), QVariant(0));
    QCOMPARE(line.value(device->variableByCode(0).prUtl), QVariant(250.0));
    // The pressure peaks are shown in the pressure variable's unit.
    QCOMPARE(line.read<QString>([&] { return *s.peak_p_lo->unitText; }), QString("кПа"));
    // Read commands only: no procedure command, no block, no command 49.
    for (int number : {43, 49, 123, 124, 125, 126, 136, 162, 163, 177, 178, 179, 185, 189})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
    // This list is a minimum: another command among those sent does not fail the test, unless it
    // is in the forbidden list above. On failure the message is the number of the missing command.
    for (int number : {9, 48, 50, 54, 128, 130, 132, 134, 145, 174, 176, 180, 184, 187, 190})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
}

// Each row is one run of writeAndReadBack: the parameter's key, the value to write and the command
// that must carry it. The row's name starts with that same command number, so a new row needs it
// in both places.
void TestOstraA2EndToEnd::writeAndReadBack_data()
{
    // The column names and types must match the QFETCH lines of the test, otherwise Qt Test stops
    // the run.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    QTest::newRow("129 alarm level") << QByteArray("loop_alarm_code") << QVariant(240) << 129;
    QTest::newRow("131 cutoff") << QByteArray("conf_root_cutoff") << QVariant(2.5) << 131;
    QTest::newRow("133 display type") << QByteArray("display_type") << QVariant(0) << 133;
    // The fractions in these rows (2.5, 0.25, 3.5, 3.625) are exact in binary, so the value read
    // back can be compared with no allowance for rounding.
    QTest::newRow("135 reed switch") << QByteArray("conf_sealed_contact") << QVariant(1) << 135;
    QTest::newRow("146 shift") << QByteArray("conf_pressure_shift") << QVariant(0.25) << 146;
    QTest::newRow("175 hold") << QByteArray("loop_alarm_hold_duration") << QVariant(3.5) << 175;
    QTest::newRow("186 saturation") << QByteArray("info_out_saturation_lo") << QVariant(3.625) << 186;
    QTest::newRow("188 alarm mask") << QByteArray("mask_alarm_power_low") << QVariant(0) << 188;
    QTest::newRow("191 profile") << QByteArray("conf_profile") << QVariant(1) << 191;
    // The key is compared whole, so a parameter of the common information needs its prefix here.
    QTest::newRow("47 transfer function") << QByteArray("infoCommon.info_pv_transf_func") << QVariant(1) << 47;
}

void TestOstraA2EndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    QVERIFY(line.readAll());
    // The parameter is found by its key among the request items of the device's commands, so only
    // one that some command sends can be found. Starting from null makes a mistyped key fail the
    // check after the loop instead of reaching write().
    HParameter *parameter = nullptr;
    for (const HartCommand *c : device->commands) {
        for (const HartCommandData *item : c->requestItems) {
            // An item may have no parameter, so the pointer is tested before the key is read.
            if (item->parameter && item->parameter->key == key)
                parameter = item->parameter;
        }
    }
    QVERIFY(parameter);
    // Starts the record of commands afresh, so the command found below comes from the write and
    // not from readAll().
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

void TestOstraA2EndToEnd::zeroSetAndPeakReset()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();

    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    // The whole list is compared, so one extra or repeated command fails the test too.
    QCOMPARE(line.commands(), QList<int>{43});
    // The simulator keeps this count as text: "1" means the zero was set once.
    QCOMPARE(state(line, SimOstraA2::zeroSets), QByteArray("1"));

    line.clear();
    // The code has to be queued before the button, as the button ends the window's input.
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    // The user peaks start again at the zeroed pressure; the typed code is forgotten.
    QCOMPARE(state(line, SimOstraA2::peaks).mid(8, 8), QByteArray(8, '\0'));
    // Zero is the parameter's cleared value, so the next procedure cannot start with the code
    // typed for this one.
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraA2EndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();

    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // The first 123 is answered with a delayed response and the second asks for the outcome.
    // Command 0 then reads the device's identity again.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    QVERIFY(!state(line, SimOstraA2::factoryCopy).isEmpty());
    // The delayed response that starts the save is a notice, not an error.
    const QList<LogRecorder::Entry> delayed =
        line.log.withText(QStringLiteral("Команда 123 - ошибка 33 «Delayed Response Initiated»!"));
    // One entry for two requests: only one of the two 123 commands was answered with code 33.
    QCOMPARE(delayed.size(), 1);
    QCOMPARE(delayed.first().level, 4);
    QCOMPARE(logErrors(line), 0);

    QVERIFY(line.readAll());
    // Changes the reed switch after the save, so the restore has something to undo. Without this,
    // the 00 expected at the end would hold even if nothing had been restored.
    QVERIFY(line.write(device->shared.conf_sealed_contact, 1));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("01"));
    line.clear();
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{136, 136}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    // The repeated 136 must carry the same code as the first one.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("1234"));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("00"));
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(logErrors(line), 0);
}

// A device that restores nothing and says so with a plain success fails the restore at once.
void TestOstraA2EndToEnd::restoreNeedsDelayedResponse()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    // Replaces the simulator's own answer to 136 for this device with an immediate success, with
    // no delayed response before it.
    line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &) { return SimReply::ok(); });
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    // A single 136 shows that the procedure gave up on the first answer and did not repeat the
    // command.
    QCOMPARE(line.commands(), QList<int>{136});
}

void TestOstraA2EndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();

    int shown = 0;
    ParameterInt *number = device->shared.action_info_serial_number_write;
    // The step runs inside run(), so capturing shown by reference is valid. It notes the number
    // offered before replacing it.
    line.user().add(User::edit([number, &shown] {
        shown = number->value();
        number->setValue(0xABCDEF);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    // The window opens with the device's present number already filled in.
    QCOMPARE(shown, 0x000101);
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    // The number goes out as three bytes, highest first.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    const QList<SimRequest> requests = line.sim.requests();
    // A long frame address contains the device id, so the closing request has to use the new
    // number to be answered.
    QVERIFY(requests.last().longFrame);
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));
}

void TestOstraA2EndToEnd::polarity()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    // -1 differs from the expected 2, so a step that never ran cannot pass for a value read.
    int shown = -1;
    ParameterEnum *polarity = device->shared.diff_pressure_polarity;
    line.user().add(User::edit([polarity, &shown] {
        shown = polarity->value();
        polarity->setValue(1);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Задать полярность датчика дифференциального давления")));
    QCOMPARE(shown, 2);
    // 178 reads the polarity before the window opens, which gives the 2 shown in it; 179 writes
    // the choice.
    QCOMPARE(line.commands(), (QList<int>{178, 179}));
    QCOMPARE(state(line, SimOstraA2::polarity), QByteArray::fromHex("01"));
}

// Five indications, then the window again; closing it ends the search, which has no outcome to
// report: a failure.
void TestOstraA2EndToEnd::visualSearch()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    // The first press starts the indications; the second step is for the window that opens again
    // after them, hence two opens below.
    line.user().add(User::press(HartActionInput::KeySet));
    line.user().add(User::press(HartActionInput::KeyCancel));
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), (QList<int>{189, 189, 189, 189, 189}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("02"));
    QCOMPARE(state(line, SimOstraA2::squawks), QByteArray("5"));
    // Each indication adds two marks, 20 apart from the previous pair: the first gives 2 and 20,
    // the third 42 and 60.
    QVERIFY(progressedThrough(line, {2, 20, 22, 40, 42, 60, 62, 80, 82, 100}));
    QCOMPARE(line.user().opens(), 2);

    // The stop button while the device indicates fails it.
    line.clear();
    line.newUser().add(User::press(HartActionInput::KeySet));
    // The device now refuses 189, so the run ends after one command and the window does not need a
    // second step.
    line.sim.setDeviceHandler(0, 189, [](SimulatedDevice &, const QByteArray &) {
        return SimReply::fail(SimCommands::invalidSelection);
    });
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), QList<int>{189});
}

void TestOstraA2EndToEnd::serviceParameters()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    line.user().add(User::edit([device] { device->blocks.calib_par_fPmax->setValue(160.0f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись сервисных параметров")));
    // The block is read to fill the window, written with 126, and read again as a check after the
    // identity request.
    QCOMPARE(line.commands(), (QList<int>{125, 126, 0, 125}));
    QCOMPARE(SimOstraA1::blockFloat(state(line, SimOstraA1::par), 13), 160.0f);
    // Rewriting the block must leave the device's id alone.
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000101));
}

// Both parts written, but the check read fails: the procedure fails with the error in the log.
void TestOstraA2EndToEnd::calibrationCheckFails()
{
    ModelLine line;
    line.addModel(SimOstraA2::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    line.user().add(User::edit([device] { device->blocks.abc[2][1]->setValue(1.0f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    // Both parts are read, both are written, then both are read again to check them.
    QCOMPARE(line.commands(), (QList<int>{125, 125, 126, 126, 125, 125}));
    // ABC21 = 1.0 lies as 00 00 | 80 3F across the two parts.
    QCOMPARE(state(line, SimOstraA1::calib1).mid(62, 2), QByteArray::fromHex("0000"));
    // 1.0 is 3F800000 as a single precision number and is stored lowest byte first, so its two
    // zero bytes end up in the first part and 80 3F opens the second.
    QCOMPARE(state(line, SimOstraA1::calib2).left(2), QByteArray::fromHex("803F"));

    line.clear();
    // The successful run above has already moved the counter, so its present value is the base to
    // compare with. Comparing with zero would silence the reads that fill the window as well.
    const quint16 written = line.sim.device(0).configChangeCounter;
    line.sim.setDeviceHandler(0, 125, [written](SimulatedDevice &d, const QByteArray &data) {
        // Silent once this run wrote a part.
        if (d.configChangeCounter > written)
            return SimReply{0, {}, true};
        // Before the first write of this run the ordinary handler answers, so the window can open
        // with real data.
        return SimOstraA1::handlers().value(125)(d, data);
    });
    // No value is edited this time: pressing the button is enough to have the parts written.
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.log.count(QStringLiteral("Ошибка записи калибровочных коэффициентов!")), 1);
}

// The sent column lists what a procedure asks before its window opens: nothing for most, 178 for
// the polarity, 125 for the service block and twice 125 for the two calibration parts. The code
// column marks the procedures that ask for the action code.
void TestOstraA2EndToEnd::cancelLeavesDeviceAsItWas_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<bool>("code");
    QTest::newRow("zero") << "Установка нуля" << QList<int>() << false;
    QTest::newRow("peaks") << "Сбросить пользовательские пиковые значения" << QList<int>() << true;
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << QList<int>() << true;
    QTest::newRow("serial number") << "Запись серийного номера" << QList<int>() << false;
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << QList<int>() << true;
    QTest::newRow("polarity") << "Задать полярность датчика дифференциального давления" << QList<int>{178}
                              << false;
    QTest::newRow("service") << "Запись сервисных параметров" << QList<int>{125} << false;
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << QList<int>{125, 125} << false;
}

void TestOstraA2EndToEnd::cancelLeavesDeviceAsItWas()
{
    QFETCH(QString, procedure);
    QFETCH(QList<int>, sent);
    QFETCH(bool, code);

    ModelLine line;
    line.addModel(SimOstraA2::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraA2>();
    // A copy taken after the search, so that the search itself cannot show up as a difference.
    const SimulatedDevice before = line.sim.device(0);
    // Both ways of leaving run on the same line, so the comparison after the loop covers the two
    // together.
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        // Each pass gets a new scripted user, so no step or window of the previous pass is carried
        // over.
        line.newUser();
        // A code typed and left: forgotten all the same.
        if (code)
            line.user().add(typeCode(device->shared.action_password, 1234));
        line.user().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), sent);
        // Checked in every row; where no code was typed it just has to be still zero.
        QCOMPARE(line.value(device->shared.action_password), QVariant(0));
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    // The id is held apart from the memory map, so it needs its own comparison.
    QCOMPARE(after.deviceId, before.deviceId);
}

// Provides main(). The moc include after it is needed because the Q_OBJECT class is defined in
// this source and not in a header.
QTEST_MAIN(TestOstraA2EndToEnd)
#include "tst_ostraa2_e2e.moc"
