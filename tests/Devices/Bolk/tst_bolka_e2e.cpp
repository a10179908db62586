// БОЛК-А end to end: found by a search on a simulated line, read, written, and every procedure run
// to its end and left by Cancel, each time with the simulated meter as it should be.
#include "Bolk/devicebolka.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simbolka.h"
#include "simframe.h"
#include "simfailure.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// Gives the stored bytes of one named image in the simulated meter, past the program's own
// parameters. A name with no entry gives an empty array, whose toInt() is 0, so a counter that was
// never written reads as zero.
QByteArray memory(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Only the named command goes unanswered, so the search and the steps before it still work.
Failure silentAt(int command)
{
    Failure f;
    f.mode = FailureMode::Silence;
    f.command = command;
    return f;
}

// The user types a code as the four digits it is (the device's own is 1234).
User::Step typeCode(DeviceBolkA *device, ParameterInt *DeviceBolkA::*field, int digits = 1234)
{
    // The edit runs when the script reaches this step, not when it is added. The code is typed as
    // a decimal number and goes out with one digit in each half byte, so 1234 is sent as the bytes
    // 12 34.
    return User::edit([device, field, digits] { (device->*field)->setValue(digits); });
}

// The data tables are filled before a device exists, so their rows name a parameter by its key and
// the test looks it up here. The search goes through the request items of the device's commands
// and returns the first match. Items without a parameter are skipped, and an unknown key gives
// nullptr, which the caller has to check.
HParameter *parameterByKey(DeviceBolkA *device, const QByteArray &key)
{
    for (const HartCommand *command : device->commands) {
        for (const HartCommandData *item : command->requestItems) {
            if (item->parameter && item->parameter->key == key)
                return item->parameter;
        }
    }
    return nullptr;
}

} // namespace

// Every test builds its own ModelLine with one simulated meter, so settings, counters and failures
// of one test do not reach the next.
class TestBolkAEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }
    void pvZeroFailedKeepsEdit_data();
    void pvZeroFailedKeepsEdit();

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void pvUnitTakesTheRangeAlong();
    void restoreFactory_data();
    void restoreFactory();
    void indicatorTest_data();
    void indicatorTest();
    void indicatorTestWithoutDisplayAnswer();
    void passwordProcedures();
    void pvZero();
    void serialNumber();
    void saveFactory();
    void levelTrim();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
};

// The second row takes command 194 away from the meter before the search, as on a device whose
// firmware does not have it.
void TestBolkAEndToEnd::readAll_data()
{
    QTest::addColumn<bool>("lacking");
    QTest::newRow("full") << false;
    QTest::newRow("without modification") << true;
}

// Reads the whole device once and compares the parameters with what the simulated meter starts
// with. A changed starting value in the simulator needs the same change here.
void TestBolkAEndToEnd::readAll()
{
    QFETCH(bool, lacking);

    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    if (lacking)
        line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(194); });
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    QVERIFY(device);
    QCOMPARE(line.value(device->infoCommon.info_device_type_text), QVariant("БОЛК-А"));

    QVERIFY(line.readAll());
    QCOMPARE(line.value(device->conf_level1_shift), QVariant(12.5));
    QCOMPARE(line.value(device->conf_level2_shift), QVariant(-4.0));
    QCOMPARE(line.value(device->iout_type), QVariant(1));
    QCOMPARE(line.value(device->info_out_alarm_value_lo), QVariant(3.75));
    QCOMPARE(line.value(device->info_out_saturation_hi), QVariant(20.5));
    QCOMPARE(line.value(device->conf_display_presicion), QVariant(2));
    QCOMPARE(line.value(device->conf_hold_mode), QVariant(2));
    QCOMPARE(line.value(device->conf_hold_time), QVariant(5.0));
    QCOMPARE(line.value(device->peaks[1]), QVariant(2400.0));
    QCOMPARE(line.value(device->conf_sensor_polarity), QVariant(1));
    QCOMPARE(line.value(device->info_sensor_type), QVariant(2));
    // The passport's material whole, all 63 characters.
    QCOMPARE(line.value(device->info_materials_assembly).toString().size(), 63);
    // The text begins after the first three bytes of the sensor image, so it is compared with
    // bytes 3 to 65 of what the meter holds. The size is checked separately so that a text cut on
    // both sides could not pass.
    QCOMPARE(line.value(device->info_materials_assembly).toString(),
             QString::fromLatin1(memory(line, SimBolkA::sensor).mid(3, 63)));
    QCOMPARE(line.value(device->info_accuracy_class), QVariant("0.5%"));
    QCOMPARE(line.value(device->conf_display_state), QVariant(1));
    QCOMPARE(line.value(device->mask_alarm_hardware_fail), QVariant(1));
    QCOMPARE(line.value(device->mask_alarm_sensor_fail), QVariant(0));
    QCOMPARE(line.value(device->mask_alarm_config_error), QVariant(1));
    QCOMPARE(line.value(device->conf_profile), QVariant(1));
    QCOMPARE(line.value(device->measure_qv_mode), QVariant(1));
    QCOMPARE(line.value(device->status_sequence_error), QVariant(1));
    QCOMPARE(line.value(device->status_l1_range), QVariant(1));
    QCOMPARE(line.value(device->status_device_configuration_locked), QVariant(1));
    // Device variables are found by their number, not by their position. 246 is the HART code for
    // the primary variable, so its unit is read in the same way as that of a numbered variable.
    QCOMPARE(line.value(device->findVariable(1).prValue), QVariant(800.0));
    QCOMPARE(line.value(device->findVariable(3).prUnits), QVariant(32));
    QCOMPARE(line.value(device->findVariable(0).prUtl), QVariant(6000.0));
    QCOMPARE(line.value(device->measCommon.prValuePV), QVariant(1250.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_hi), QVariant(2500.0));
    QCOMPARE(line.value(device->findVariable(246).prUnits), QVariant(49));
    // A missing command must not fail the read: readAll() above has already succeeded in both
    // rows. It is reported exactly once, and the parameter it would have filled is closed for
    // writing.
    if (lacking) {
        QCOMPARE(line.log.count("Команда 194 - в текущей версии прошивки устройства команда не поддерживается!"), 1);
        QVERIFY(!line.read<bool>([device] { return device->info_modification->isWritable(); }));
    } else {
        QCOMPARE(line.value(device->info_modification), QVariant(1));
    }

    // Procedures' own commands never go out with a read.
    for (int number : {43, 123, 124, 136, 162, 163, 177, 183, 185, 189})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
}

// Each row names a parameter, its new value, the command that has to carry it, and the meter's
// image with the bytes expected there. An empty last column means the image is not compared, and
// the row relies on reading the value back.
void TestBolkAEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QByteArray>("stored");

    // HART command 51 carries the assignments of all four dynamic variables together. QV is the
    // last byte, 03, and the first three have to be sent along with the values they already have.
    QTest::newRow("51 QV") << QByteArray("measure_qv_mode") << QVariant(3) << 51 << SimBolkA::modes
                           << QByteArray::fromHex("00020303");
    QTest::newRow("129 alarm") << QByteArray("loop_alarm_code") << QVariant(241) << 129 << SimBolkA::output
                               << QByteArray();
    QTest::newRow("133 display") << QByteArray("conf_display_mode") << QVariant(1) << 133 << SimBolkA::display
                                 << QByteArray::fromHex("0201");
    // Both levels are written with command 146 but kept in separate images numbered from 0: level
    // 1 ends in "0", level 2 in "1". The two rows together show that a write reaches the right
    // one.
    QTest::newRow("146 level 1") << QByteArray("conf_level1_shift") << QVariant(7.5) << 146 << SimBolkA::shift + "0"
                                 << SimFrame::floatBytes(7.5f);
    QTest::newRow("146 level 2") << QByteArray("conf_level2_shift") << QVariant(-0.5) << 146
                                 << SimBolkA::shift + "1" << SimFrame::floatBytes(-0.5f);
    QTest::newRow("175 hold") << QByteArray("conf_hold_mode") << QVariant(3) << 175 << SimBolkA::hold << QByteArray();
    QTest::newRow("179 polarity") << QByteArray("conf_sensor_polarity") << QVariant(0) << 179 << SimBolkA::polarity
                                  << QByteArray::fromHex("00");
    QTest::newRow("186 saturation") << QByteArray("info_out_saturation_lo") << QVariant(3.9) << 186
                                    << SimBolkA::output << QByteArray();
    // Several masks share one byte. 2f is 101111 in binary, so switching on this one mask must
    // leave the others set.
    QTest::newRow("188 masks") << QByteArray("mask_alarm_sensor_fail") << QVariant(1) << 188 << SimBolkA::masks
                               << QByteArray::fromHex("2f");
    QTest::newRow("191 profile") << QByteArray("conf_profile") << QVariant(0) << 191 << SimBolkA::profile
                                 << QByteArray::fromHex("00");
    // Device variable 1 is level 2. The unit has no image of its own in this table, so only the
    // command and the value read back are checked.
    QTest::newRow("53 level 2 unit") << QByteArray("1varData.prUnits") << QVariant(45) << 53 << QString()
                                     << QByteArray();
}

void TestBolkAEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);
    QFETCH(QString, image);
    QFETCH(QByteArray, stored);

    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    QVERIFY(line.readAll());
    HParameter *parameter = parameterByKey(device, key);
    QVERIFY(parameter);
    // Forgets the commands of the search and the read, so that the first one recorded below is the
    // write itself.
    line.clear();

    QVERIFY(line.write(parameter, value));
    // Only the first command is fixed here; what may follow the write is left open.
    QCOMPARE(line.commands().first(), command);
    if (!stored.isEmpty())
        QCOMPARE(memory(line, image), stored);
    const QVariant back = line.readBack(parameter);
    // The meter holds four-byte floats, so a number such as 3.9 comes back slightly changed as a
    // double. Both sides are reduced to float before they are compared; the other values are whole
    // numbers.
    if (value.type() == QVariant::Double)
        QCOMPARE(float(back.toDouble()), value.toFloat());
    else
        QCOMPARE(back.toInt(), value.toInt());
}

// The PV unit changed on the page converts the range with it; writing sends the unit with W44.
void TestBolkAEndToEnd::pvUnitTakesTheRangeAlong()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    QVERIFY(line.readAll());
    ParameterEnum *pvUnit = device->findVariable(246).prUnits;
    const DeviceParameterInfoCommon &info = device->infoCommon;

    // The conversion happens on the page before anything is sent: 2500 in unit 49, millimetres,
    // becomes 2.5 in unit 45, metres, and the range's unit follows.
    QVERIFY(line.edit(pvUnit, 45));
    QCOMPARE(line.value(info.info_pv_range_val_hi), QVariant(2.5));
    QCOMPARE(line.value(info.info_pv_range_units), QVariant(45));
    line.clear();
    QVERIFY(line.writeChanged());
    QVERIFY(line.commands().contains(44));
    // The simulated meter is asked directly, which shows that unit and range arrived there
    // together and not only on the page.
    QCOMPARE(line.sim.device(0).rangeUnits, quint8(45));
    QCOMPARE(line.sim.device(0).upperRange, 2.5f);

    // The way back must restore exactly 2500, first on the page and then in the value read from
    // the meter.
    QVERIFY(line.edit(pvUnit, 49));
    QCOMPARE(line.value(info.info_pv_range_val_hi), QVariant(2500.0));
    QVERIFY(line.writeChanged());
    QCOMPARE(line.sim.device(0).rangeUnits, quint8(49));
    QCOMPARE(line.readBack(info.info_pv_range_val_hi), QVariant(2500.0));
}

// The last two columns are the number of 136 requests sent and the number of restores the meter
// carried out. A request count of -1 is not checked, since a silent meter may be asked more than
// once.
void TestBolkAEndToEnd::restoreFactory_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("requests");
    QTest::addColumn<int>("restores");

    // The first answer says the work is delayed, so the same command is sent again until it is
    // done: two requests, but only one restore.
    QTest::newRow("delayed, then done") << "delayed" << true << 2 << 1;
    // The replaced handler only answers and restores nothing, so the procedure succeeds while the
    // meter's counter stays at 0.
    QTest::newRow("done at once") << "done" << true << 1 << 0;
    QTest::newRow("silent") << "silent" << false << -1 << 0;
    QTest::newRow("wrong code") << "wrong code" << false << 1 << 0;
}

void TestBolkAEndToEnd::restoreFactory()
{
    QFETCH(QString, answer);
    QFETCH(bool, result);
    QFETCH(int, requests);
    QFETCH(int, restores);

    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    // Settings changed since the factory copy was taken.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.memory.insert(SimBolkA::polarity, QByteArray::fromHex("00")); });
    if (answer == "done")
        line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &data) {
            // Echoes the two code bytes as a normal answer and leaves the settings alone.
            return SimReply::ok(data.left(2));
        });
    else if (answer == "silent")
        line.sim.setFailure(silentAt(136));
    // The steps are queued before run() and are played in this order: the code has to be typed
    // before the button is pressed.
    line.user().add(typeCode(device, &DeviceBolkA::action_password, answer == "wrong code" ? 4321 : 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QCOMPARE(line.run(QStringLiteral("Восстановить заводскую конфигурацию")), result);

    // Every request, including a repeated one, must carry exactly the two code bytes and nothing
    // else.
    for (const ModelLine::Sent &s : line.sent()) {
        if (s.command == 136)
            QCOMPARE(s.data, QByteArray::fromHex(answer == "wrong code" ? "4321" : "1234"));
    }
    if (requests >= 0)
        QCOMPARE(line.commands().count(136), requests);
    QCOMPARE(memory(line, SimBolkA::restores).toInt(), restores);
    // The polarity was changed to 00 above and the factory copy has 01, so 01 appears only if the
    // restore really took place.
    QCOMPARE(memory(line, SimBolkA::polarity), QByteArray::fromHex(restores ? "01" : "00"));
    // The typed code is forgotten whatever came of it.
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// The presses are the keys of the window's buttons: 0 stops, 1 runs, 2 runs once. The last column
// lists the bytes the meter accepted with command 189, one for each request.
void TestBolkAEndToEnd::indicatorTest_data()
{
    QTest::addColumn<QList<int>>("presses");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("taken");

    // Closing during a run adds the stop: 01 for the start, then 00.
    QTest::newRow("run, close") << QList<int>{1} << "close" << true << QByteArray::fromHex("0100");
    // A single run needs no stop, so closing the window sends nothing more after 02.
    QTest::newRow("once, close") << QList<int>{2} << "close" << true << QByteArray::fromHex("02");
    // The test was already stopped by its button, so closing must not send a second 00.
    QTest::newRow("run, stop, close") << QList<int>{1, 0} << "close" << true << QByteArray::fromHex("0100");
    QTest::newRow("run, title bar") << QList<int>{1} << "title bar" << true << QByteArray::fromHex("0100");
    QTest::newRow("run, stop button") << QList<int>{1} << "stop button" << true << QByteArray::fromHex("0100");
    // The single run takes the place of the continuous one, and after it there is nothing left to
    // stop.
    QTest::newRow("run, once, close") << QList<int>{1, 2} << "close" << true << QByteArray::fromHex("0102");
    // The refused 01 is not among the accepted bytes; only the stop that follows it is.
    QTest::newRow("run refused") << QList<int>{1} << "refused" << false << QByteArray::fromHex("00");
}

// The test lights the display while it runs; whatever way the window is left, a running test is
// stopped with C189 0.
void TestBolkAEndToEnd::indicatorTest()
{
    QFETCH(QList<int>, presses);
    QFETCH(QString, leave);
    QFETCH(bool, result);
    QFETCH(QByteArray, taken);

    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    if (leave == "refused") {
        // The first request is refused by the device: the stop goes out all the same.
        Failure refused = Failure::code(6, 189);
        // Exactly one refusal: the start uses it up, and the stop that comes next gets through.
        refused.count = 1;
        line.sim.setFailure(refused);
    }
    for (int key : presses)
        line.user().add(User::pressContinue(quint8(key)));
    // The refused row gets no leaving step, because there the procedure has to end by itself.
    if (leave == "close")
        line.user().add(User::press(HartActionInput::KeyClose));
    else if (leave == "title bar")
        line.user().add(User::closeByTitleBar());
    else if (leave == "stop button")
        line.user().add(line.user().stopButton());
    QCOMPARE(line.run(QStringLiteral("Проверка индикатора")), result);
    // One window serves all the presses; it must not be opened again after each command.
    QCOMPARE(line.user().opens(), 1);
    QCOMPARE(line.user().titles().value(0), QString("Проверка индикатора"));
    const HartActionInputPtr record = line.user().records().value(0);
    QStringList buttons;
    // Key and caption are joined into one string, so a single comparison covers the order, the
    // keys and the texts.
    for (const HartActionButton &button : record->buttons)
        buttons << QString::number(button.key) + button.text;
    QCOMPARE(buttons, (QStringList{"0Остановить проверку", "1Запустить проверку", "2Запустить проверку однократно",
                                   "7Закрыть"}));
    QCOMPARE(line.commands().first(), 184);
    QCOMPARE(memory(line, SimBolkA::indicator), taken);
}

// The display state is asked with command 184 before the window opens. If that is not answered,
// the procedure ends without a window and without lighting anything.
void TestBolkAEndToEnd::indicatorTestWithoutDisplayAnswer()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    line.sim.setFailure(silentAt(184));
    QVERIFY(!line.run(QStringLiteral("Проверка индикатора")));
    QCOMPARE(line.user().opens(), 0);
    QVERIFY(!line.commands().contains(189));
}

// The steps build on each other on one meter: protection is set with code 1234, the code is
// changed to 4321, then the old code must fail and the new one must work. Changing their order
// changes which code is valid.
void TestBolkAEndToEnd::passwordProcedures()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();

    // Write protection on, with the device's code.
    line.user().add(User::edit([device] { device->infoCommon.info_write_protect_write->setValue(1); }));
    line.user().add(typeCode(device, &DeviceBolkA::action_password));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    // The first byte is the new protection state, 01, followed by the two code bytes 12 34.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("011234"));
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(1));

    // A new code; the old one no longer opens the device.
    line.clear();
    // Starts a new script for the next procedure; the steps added through user() afterwards belong
    // to it.
    line.newUser().add(typeCode(device, &DeviceBolkA::action_password_old));
    line.user().add(typeCode(device, &DeviceBolkA::action_password_new, 4321));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    // The change is a single request, with no separate check of the old code before it.
    QCOMPARE(line.commands(), QList<int>{163});
    QCOMPARE(memory(line, SimBolkA::code), QByteArray::fromHex("4321"));
    QCOMPARE(line.value(device->action_password_new), QVariant(0));

    line.clear();
    line.newUser().add(typeCode(device, &DeviceBolkA::action_password));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // The peak reset is tried with 1234, which is no longer valid: the meter refuses it, the
    // refusal is logged once, and the reset counter stays at 0.
    QVERIFY(!line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.log.count("Команда 177 - ошибка 9 «Invalid Password»!"), 1);
    QCOMPARE(memory(line, SimBolkA::peakResets).toInt(), 0);

    line.clear();
    line.newUser().add(typeCode(device, &DeviceBolkA::action_password, 4321));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(memory(line, SimBolkA::peakResets).toInt(), 1);
    // The codes never show in the exchange log.
    for (const QString &text : line.log.texts())
        QVERIFY2(!text.contains("43 21") && !text.contains("4321"), qPrintable(text));
}

// The procedure asks for no code: one button press sends a single command 43 and the progress ends
// at 100.
void TestBolkAEndToEnd::pvZero()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeyTrim));
    QVERIFY(line.run(QStringLiteral("Установка нуля PV")));
    QCOMPARE(line.commands(), QList<int>{43});
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(memory(line, SimBolkA::zeroSets).toInt(), 1);
}

void TestBolkAEndToEnd::serialNumber()
{
    ModelLine line;
    // The meter starts with number 000101, which differs from both numbers written below.
    line.addModel(SimBolkA::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    line.clear();
    // The number fills three bytes, the size of a HART device ID. The long address contains this
    // ID, so after the write the program has to change the address it uses, or the meter would
    // stop answering.
    line.user().add(User::edit([device] { device->action_info_serial_number_write->setValue(0x0A0B0C); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(line.commands().first(), 124);
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x0A0B0C));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0x0A0B0C));
    // The device answers under its new long address.
    QVERIFY(line.readMenu(QStringLiteral("Информация")));

    // The group write sends the number it was given, not the device's own.
    QVERIFY(line.writeSerialNumbers({0x123456}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x123456));
}

// The profile is changed to 00 first, because an untouched meter has 01 and a copy of that would
// not show whether the current settings were saved.
void TestBolkAEndToEnd::saveFactory()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.memory.insert(SimBolkA::profile, QByteArray::fromHex("00")); });
    line.user().add(typeCode(device, &DeviceBolkA::action_password));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // The save command goes out twice, as the delayed restore does, and command 0 then identifies
    // the device again. The save counter below is still 1, so the second request did not save
    // again.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    QCOMPARE(memory(line, SimBolkA::saves).toInt(), 1);
    QVERIFY(memory(line, SimBolkA::factoryCopy).endsWith(QByteArray::fromHex("00")));
}

// The script follows the window: choose the lower point, enter its value, trim, then close.
void TestBolkAEndToEnd::levelTrim()
{
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    // Key of the button that chooses the lower trim point.
    const quint8 lowerPoint = 99;
    line.user().add(User::press(lowerPoint));
    line.user().add(User::edit([device] { device->trims[1].prTrimPointValue->setValue(0.5f); }));
    line.user().add(User::press(HartActionInput::KeyTrim));
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Подстройка переменной «Уровень 2»")));
    // The last command on the line is the trim itself, so closing the window afterwards sends
    // nothing.
    QCOMPARE(line.commands().last(), 82);
    // Device variable 1, level 2, is trimmed, in millimetres.
    QCOMPARE(line.sent().last().data.left(3), QByteArray::fromHex("010131"));
    // In the three bytes above, 01 is the device variable, the second 01 the lower point, and 31
    // hex is 49, the unit. The entered value of 0.5 has to arrive as that point.
    QCOMPARE(line.sim.device(0).trimLowerPoint, 0.5f);
    QCOMPARE(line.value(device->trims[1].prTrimPointUnits), QVariant(49));
}

void TestBolkAEndToEnd::cancelSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    // The indicator check is not among these procedures, because it sends command 184 before its
    // window opens.
    for (const char *name : {"Восстановить заводскую конфигурацию", "Смена пароля", "Установка защиты от записи",
                             "Сбросить пользовательские пиковые значения", "Установка нуля PV",
                             "Запись серийного номера",
                             "Сохранить заводскую конфигурацию"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TestBolkAEndToEnd::cancelSendsNothing()
{
    QFETCH(QString, procedure);
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceBolkA>();
    // The result is a description of what went wrong and is empty if nothing did, so it also
    // serves as the failure message.
    const QString fault = line.leaveEveryWay(procedure);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    // Checked for every procedure in the table, including those that do not ask for a code.
    QCOMPARE(line.value(device->action_password), QVariant(0));
}

// Test functions may be defined after this line: Qt Test finds them through the slots declared in
// the class.
QTEST_GUILESS_MAIN(TestBolkAEndToEnd)

void TestBolkAEndToEnd::pvZeroFailedKeepsEdit_data()
{
    QTest::addColumn<int>("code"); // -1 silent
    // Two different refusal codes and a missing answer must all have the same outcome.
    QTest::newRow("refused 16") << 16;
    QTest::newRow("refused 7") << 7;
    QTest::newRow("silent") << -1;
}

// The zero refused or unanswered: the device unchanged, the user's pending edit still pending,
// the next write sends it alone.
void TestBolkAEndToEnd::pvZeroFailedKeepsEdit()
{
    QFETCH(int, code);
    ModelLine line;
    line.addModel(SimBolkA::deviceType);
    QVERIFY(line.search());
    QVERIFY(line.readAll());
    auto *device = line.device<DeviceBolkA>();
    ParameterString *tag = device->infoCommon.info_tag;
    QVERIFY(line.edit(tag, QStringLiteral("EDIT")));
    // The meter's state is recorded after the read and before the failed zero. The tag edit exists
    // only on the page so far and is not in this image.
    const QByteArray image = line.sim.device(0).stateImage();
    Failure failure = code < 0 ? Failure::silentOnce(43) : Failure::code(quint8(code), 43);
    // Removes the limit of one failure that silentOnce() sets, so repeated requests fail as well
    // until clearFailures().
    failure.count = -1;
    line.sim.setFailure(failure);
    line.clear();
    line.user().add(User::press(HartActionInput::KeyTrim));
    QVERIFY(!line.run(QStringLiteral("Установка нуля PV")));
    // The failures have to be gone before the tag is written, and the test then shows that the
    // line works again.
    line.sim.clearFailures();
    QCOMPARE(line.sim.device(0).stateImage(), image);
    QCOMPARE(line.value(tag), QVariant(QStringLiteral("EDIT")));
    // The value alone would not prove enough: the parameter must also still count as changed, or
    // writeChanged() would pass it over.
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }));
    line.clear();
    QVERIFY(line.writeChanged());
    // Command 18 writes the tag. It is the only write, so neither the failed zero nor another
    // parameter is sent with it.
    QCOMPARE(line.writesSent(device), QList<int>{18});
    QCOMPARE(line.readBack(tag), QVariant(QStringLiteral("EDIT")));
    // Read again, the page shows what the device holds.
    QVERIFY(line.readAll());
}

#include "tst_bolka_e2e.moc"
