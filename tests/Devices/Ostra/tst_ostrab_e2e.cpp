// ОСТРА-Б2 and КВЕНТ-К end to end: found by a search on a simulated line, read, written, and every
// procedure run to its end and left by every way out, each time with the simulated transmitter as
// it should be; a firmware without the optional commands is read all the same.
#include "Ostra/deviceostrab2.h"
#include "Ostra/devicevexork.h"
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
#include "simmodels.h"
#include "simostraa2.h"
#include "simostrab.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;
using namespace ProcedureChecks;

// Raw bytes held under a name in the memory of device 0, the one transmitter a test here puts on
// its line. A name that is not held gives an empty array. Checks made on it see what the
// transmitter stores, independently of what the program's own parameters show.
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Builds a step for the scripted window and changes nothing by itself: setValue runs when the
// window plays the step. The pointer and the number are captured by value because the step is
// played after this function has returned. The number is given as its decimal digits, so 42 stands
// for the code 0042.
User::Step typeCode(ParameterInt *code, int digits)
{
    return User::edit([code, digits] { code->setValue(digits); });
}

// A transmitter of the family found on a line of its own.
DeviceOstraB *found(ModelLine &line, quint16 type = SimOstraB::deviceTypeB2, const QSet<int> &lacking = {})
{
    // The lacking commands are set before the transmitter joins the line, so the search already
    // meets the reduced firmware.
    SimulatedDevice transmitter = SimModels::make(type, 0, 0x000101);
    transmitter.lackingCommands = lacking;
    line.add(transmitter);
    // A QVERIFY cannot be used here, since it leaves with a plain return and this function returns
    // a pointer. A failed search therefore gives null, and callers check the pointer before using
    // it.
    if (!line.search())
        return nullptr;
    return line.device<DeviceOstraB>();
}

} // namespace

// The tests share no line: each builds its own ModelLine, finds the transmitter and starts from
// the simulator's initial values. For a procedure, a test queues steps in line.user(), starts the
// procedure by its menu name with line.run(), and then compares the commands sent, the bytes in
// the simulator and the parameters of the device object. line.clear() before a phase keeps the
// earlier traffic out of the exact command lists, and line.newUser() gives the next run a fresh
// script.
class TestOstraBEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void firmwareWithoutOptionalCommands();
    void zeroSetAndPeakReset();
    void writeProtection();
    void passwordChange();
    void factoryConfiguration();
    void serialNumber();
    void polarity();
    void visualSearch();
    void leavingEveryWay_data();
    void leavingEveryWay();
};

// Both models go through the same list of expected values; the row decides which device type is
// put on the line and which name must come back.
void TestOstraBEndToEnd::readAll_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("model");
    QTest::newRow("ОСТРА-Б2") << SimOstraB::deviceTypeB2 << "ОСТРА-Б2";
    QTest::newRow("КВЕНТ-К") << SimOstraB::deviceTypeK << "КВЕНТ-К";
}

void TestOstraBEndToEnd::readAll()
{
    QFETCH(quint16, type);
    QFETCH(QString, model);

    ModelLine line;
    DeviceOstraB *device = found(line, type);
    QVERIFY(device);
    QCOMPARE(device->modelName, model);
    // Checked in both directions: the К type must be found as the narrower class, and the Б2 type
    // must not be.
    QCOMPARE(bool(line.device<DeviceVexorK>()), type == SimOstraB::deviceTypeK);

    QVERIFY(line.readAll());
    QCOMPARE(logErrors(line), 0);
    const OstraPressureCommon &s = device->shared;
    QCOMPARE(line.value(s.measure_tv_mode), QVariant(2));
    // The fractions expected here, such as 3.75 and 0.25, are exact in binary, so a value carried
    // as a four-byte float still equals the double written in the test.
    QCOMPARE(line.value(s.info_out_alarm_value_lo), QVariant(3.75));
    QCOMPARE(line.value(s.info_out_alarm_value_hi), QVariant(22.5));
    QCOMPARE(line.value(s.conf_root_hysteresis), QVariant(0.25));
    QCOMPARE(line.value(s.display_type), QVariant(1));
    QCOMPARE(line.value(s.conf_sealed_contact), QVariant(0));
    QCOMPARE(line.value(device->conf_button_zero), QVariant(1));
    QCOMPARE(line.value(device->conf_current_shift), QVariant(0.25));
    QCOMPARE(line.value(s.loop_alarm_hold_type), QVariant(1));
    QCOMPARE(line.value(s.peak_p_hi_abs), QVariant(120.0));
    QCOMPARE(line.value(s.peak_tsens_low), QVariant(-20.0));
    QCOMPARE(line.value(s.info_sensor_code), QVariant(1));
    QCOMPARE(line.value(s.info_materials_assembly), QVariant("316L stainless steel, FKM seal"));
    QCOMPARE(line.value(s.info_temperature_max), QVariant(85.0));
    QCOMPARE(line.value(device->status_spec_p_range), QVariant(1));
    QCOMPARE(line.value(device->status_snr_not_ready), QVariant(1));
    // One flag expected clear among flags expected set: a decoder that raised all of them would
    // fail here.
    QCOMPARE(line.value(device->status_spec_p_limit), QVariant(0));
    QCOMPARE(line.value(device->status_deff_simulation), QVariant(1));
    QCOMPARE(line.value(device->statusExpand.status_expand_var_alert), QVariant(1));
    QCOMPARE(line.value(device->variableByCode(0).prUtl), QVariant(250.0));
    // Code 12 is the kilopascal in the HART unit table, the unit whose text is expected from the
    // pressure shift on the next line.
    QCOMPARE(line.value(device->infoCommon.info_pv_range_units), QVariant(12));
    QCOMPARE(line.read<QString>([&] { return *s.conf_pressure_shift->unitText; }), QString("кПа"));
    // Read commands only: nothing a procedure sends, no command 49.
    for (int number : {43, 49, 72, 123, 124, 136, 162, 163, 177, 178, 179})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
    // The loop above would also pass if the read had skipped half of its work, so the reads that
    // must take place are required by number as well.
    for (int number : {9, 48, 50, 54, 128, 130, 132, 134, 145, 147, 174, 176, 180})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
}

void TestOstraBEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    QTest::newRow("129 alarm level") << QByteArray("loop_alarm_code") << QVariant(241) << 129;
    QTest::newRow("131 linearization") << QByteArray("conf_root_linearization") << QVariant(1.5) << 131;
    QTest::newRow("133 display type") << QByteArray("display_type") << QVariant(2) << 133;
    QTest::newRow("135 zero-set button") << QByteArray("conf_button_zero") << QVariant(0) << 135;
    QTest::newRow("146 pressure shift") << QByteArray("conf_pressure_shift") << QVariant(-0.5) << 146;
    QTest::newRow("148 current shift") << QByteArray("conf_current_shift") << QVariant(0.125) << 148;
    QTest::newRow("175 hold") << QByteArray("loop_alarm_hold_type") << QVariant(3) << 175;
    QTest::newRow("47 transfer function")
        << QByteArray("infoCommon.info_pv_transf_func") << QVariant(1) << 47;
    // The key begins with the variable's code. 246 is the HART code of the primary variable, so
    // this row changes the PV unit.
    QTest::newRow("44 PV unit") << QByteArray("246varData.prUnits") << QVariant(237) << 44;
}

void TestOstraBEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    DeviceOstraB *device = found(line, SimOstraB::deviceTypeK);
    QVERIFY(device);
    QVERIFY(line.readAll());
    // The parameter is looked for among the request items of the commands, so finding it proves
    // that some command can send it; one that is merely received would leave the pointer null. An
    // item need not have a parameter, hence the test before its key is read.
    HParameter *parameter = nullptr;
    for (const HartCommand *c : device->commands) {
        for (const HartCommandData *item : c->requestItems) {
            if (item->parameter && item->parameter->key == key)
                parameter = item->parameter;
        }
    }
    QVERIFY(parameter);
    // Forgets the commands of the full read, so that the number found below must come from the
    // write itself.
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

// A firmware that lacks the optional commands: their reads are noticed once and the read goes on,
// their settings become read-only, and a peak reset has no user peaks to reset: done.
void TestOstraBEndToEnd::firmwareWithoutOptionalCommands()
{
    ModelLine line;
    // 174, 176 and 180 are among the reads that readAll expects; 175 writes the hold and 177
    // resets the peaks. The set thus covers reading, writing and a procedure.
    DeviceOstraB *device = found(line, SimOstraB::deviceTypeB2, {174, 175, 176, 177, 180});
    QVERIFY(device);
    QVERIFY(line.readAll());
    QCOMPARE(logErrors(line), 0);
    const QString notice =
        QStringLiteral("Команда 176 - в текущей версии прошивки устройства команда не поддерживается!");
    // The notice must stand in the log exactly once and at a level other than 0, although
    // logErrors counts no error for the same read.
    QCOMPARE(line.log.withText(notice).size(), 1);
    QVERIFY(line.log.withText(notice).first().level != 0);
    const OstraPressureCommon &s = device->shared;
    // The parameters have different classes, and a braced list in a range-for needs one element
    // type, so each pointer is cast to the common base.
    for (HParameter *parameter :
         {static_cast<HParameter *>(s.peak_p_lo), static_cast<HParameter *>(s.loop_alarm_hold_type),
          static_cast<HParameter *>(s.info_sensor_type)})
        QVERIFY(
            !line.read<bool>([parameter] { return parameter->isWritable() || parameter->isInitialized(); }));
    // The rest was read.
    QCOMPARE(line.value(device->conf_current_shift), QVariant(0.25));

    // 177 is on the list of lacking commands, yet the procedure must report success: the request
    // goes out once, is not repeated and logs no error.
    line.clear();
    line.user().add(typeCode(s.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    QCOMPARE(logErrors(line), 0);

    // The code is still typed for the procedures the firmware has.
    line.clear();
    // Writability is asked inside the step, while the window is open, and carried out in a
    // variable: a QVERIFY inside the lambda would leave only the lambda and the test would go on.
    bool typable = false;
    line.newUser().add(User::edit([device, &s, &typable] {
        device->infoCommon.info_write_protect_write->setValue(1);
        typable = s.action_password->isWritable();
        s.action_password->setValue(1234);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    QVERIFY(typable);
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
}

void TestOstraBEndToEnd::zeroSetAndPeakReset()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);

    // The zero set has to come before the peak reset: the peaks restart at the present pressure,
    // and the check below for eight zero bytes, two floats of 0.0, relies on that pressure having
    // been zeroed.
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    QCOMPARE(line.commands(), QList<int>{43});
    QCOMPARE(state(line, SimOstraA2::zeroSets), QByteArray("1"));

    line.clear();
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    // The code travels as packed decimal, two digits to a byte: 1234 goes as 12 34 and not as its
    // binary value 04 D2.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    // The user peaks start again at the zeroed pressure; the typed code is forgotten.
    QCOMPARE(state(line, SimOstraA2::peaks).mid(8, 8), QByteArray(8, '\0'));
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraBEndToEnd::writeProtection()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    DeviceParameterInfoCommon &info = device->infoCommon;
    QVERIFY(line.readAll());

    // Starts at -1, which is neither of the two states, so the comparison with 0 also fails if the
    // editing step was never played.
    int shown = -1;
    line.clear();
    line.user().add(User::edit([&info, &shown] {
        shown = info.info_write_protect_write->value();
        info.info_write_protect_write->setValue(1);
    }));
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(shown, 0);
    // The state is read before the window opens on it.
    QCOMPARE(line.commands(), (QList<int>{15, 162}));
    // last() because the read with command 15 stands before it. The first byte is the wanted
    // state, 01 for on, and the two bytes after it are the code.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("011234"));
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
    // The program's own parameter shows the new state although the list above ends with 162 and
    // holds no second read with 15.
    QCOMPARE(line.value(info.info_write_protect), QVariant(1));
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
    // An ordinary setting is tried next to show that the protection really works in the
    // transmitter: the write of command 129 must fail, with error 7 logged once.
    QVERIFY(!line.write(device->shared.loop_alarm_code, 0));
    QCOMPARE(line.log.count(QStringLiteral("Команда 129 - ошибка 7 «In Write Protect Mode»!")), 1);

    // A wrong code leaves the protection on; the window starts at the device's state.
    line.clear();
    // A new script is needed because the steps of the first one have been played. The variable now
    // has to become 1, the state left by the successful run.
    line.newUser().add(User::edit([&info, &shown] {
        shown = info.info_write_protect_write->value();
        info.info_write_protect_write->setValue(0);
    }));
    line.user().add(typeCode(device->shared.action_password, 1111));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(shown, 1);
    QCOMPARE(line.log.count(QStringLiteral("Команда 162 - ошибка 9 «Invalid Password»!")), 1);
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
    QCOMPARE(line.value(info.info_write_protect), QVariant(1));
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraBEndToEnd::passwordChange()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    // The simulator is given a code of its own so that leading zeros are tested: the number 42
    // must match the stored bytes 00 42.
    line.sim.updateDevice(
        0, [](SimulatedDevice &d) { d.memory.insert(SimOstraA2::code, QByteArray::fromHex("0042")); });
    const OstraPressureCommon &s = device->shared;

    line.user().add(typeCode(s.action_password_old, 42));
    line.user().add(typeCode(s.action_password_new, 9876));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    QCOMPARE(line.commands(), QList<int>{163});
    // The old code goes first and the new one second, two bytes each: 42 and 9876 make 00 42 98
    // 76.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("00429876"));
    QCOMPARE(state(line, SimOstraA2::code), QByteArray::fromHex("9876"));
    QCOMPARE(line.value(s.action_password_old), QVariant(0));
    QCOMPARE(line.value(s.action_password_new), QVariant(0));
    QVERIFY(line.read<bool>(
        [&s] { return s.action_password_new->isMasked() && s.action_password_old->isMasked(); }));

    // The old code no longer opens the device.
    line.clear();
    line.newUser().add(typeCode(s.action_password_old, 42));
    line.user().add(typeCode(s.action_password_new, 1));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Смена пароля")));
    // The text of an error depends on the command: code 9 reads "Invalid Current Password" here
    // and "Invalid Password" for command 162.
    QCOMPARE(line.log.count(QStringLiteral("Команда 163 - ошибка 9 «Invalid Current Password»!")), 1);
    // The refused change must leave the code of the first run, 98 76, and not store the 00 01
    // typed now.
    QCOMPARE(state(line, SimOstraA2::code), QByteArray::fromHex("9876"));
}

void TestOstraBEndToEnd::factoryConfiguration()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    ParameterInt *code = device->shared.action_password;

    line.user().add(typeCode(code, 1234));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // Saving takes two requests with 123 and then command 0. The restore further down repeats its
    // 136 in the same way but sends no command 0 after it.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    QVERIFY(!state(line, SimOstraA2::factoryCopy).isEmpty());
    QCOMPARE(logErrors(line), 0);

    QVERIFY(line.readAll());
    // Changed after the save, so that the restore has something to bring back: the stored bytes go
    // from 00 01 to 00 00 here and must be 00 01 again afterwards.
    QVERIFY(line.write(device->conf_button_zero, 0));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("0000"));
    line.clear();
    line.user().add(typeCode(code, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), (QList<int>{136, 136}));
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("1234"));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("0001"));
    QVERIFY(progressedThrough(line, {30, 70, 100}));
    QCOMPARE(logErrors(line), 0);

    // A device that answers the restore at once restored nothing: no wait, no second request.
    line.clear();
    line.sim.setDeviceHandler(0, 136, [](SimulatedDevice &, const QByteArray &) { return SimReply::ok(); });
    line.user().add(typeCode(code, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
    // The typed code is cleared on this failing path as well.
    QCOMPARE(line.value(code), QVariant(0));
}

void TestOstraBEndToEnd::serialNumber()
{
    ModelLine line;
    DeviceOstraB *device = found(line, SimOstraB::deviceTypeK);
    QVERIFY(device);

    // Starts at 0, which differs from the expected 0x000101, so a window that never opened is
    // noticed.
    int shown = 0;
    ParameterInt *number = device->shared.action_info_serial_number_write;
    line.user().add(User::edit([number, &shown] {
        shown = number->value();
        number->setValue(0x0A0B0C);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(shown, 0x000101);
    // The device id is part of the HART long address, so after 124 the transmitter answers to a
    // new address; two requests with command 0 follow the write.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    // Three bytes, the most significant first: 0x0A0B0C goes as 0A 0B 0C.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("0A0B0C"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x0A0B0C));
    // The long frame carries the address that contains the device id, so the last request was made
    // with a long address and not with the short polling one.
    QVERIFY(line.sim.requests().last().longFrame);
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0x0A0B0C));

    // The group write keeps the batch's number.
    line.clear();
    QVERIFY(line.writeSerialNumbers({0x000777}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("000777"));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000777));
}

void TestOstraBEndToEnd::polarity()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    int shown = -1;
    ParameterEnum *polarity = device->shared.diff_pressure_polarity;
    line.user().add(User::edit([polarity, &shown] {
        shown = polarity->value();
        polarity->setValue(0);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Задать полярность датчика дифференциального давления")));
    // The window must open on the polarity held by the transmitter, which 178 has just read; the
    // step then replaces 2 with 0, and 179 writes it.
    QCOMPARE(shown, 2);
    QCOMPARE(line.commands(), (QList<int>{178, 179}));
    QCOMPARE(state(line, SimOstraA2::polarity), QByteArray::fromHex("00"));

    // A device that does not answer the read: no window.
    line.clear();
    // The count of opened windows belongs to the script, so a new one makes the zero below speak
    // of this run alone.
    line.newUser();
    line.sim.setDeviceHandler(0, 178, [](SimulatedDevice &, const QByteArray &) {
        return SimReply{0, {}, true};
    });
    QVERIFY(!line.run(QStringLiteral("Задать полярность датчика дифференциального давления")));
    QCOMPARE(line.user().opens(), 0);
}

// Three indications, then the window again; closing it ends the search as a failure.
void TestOstraBEndToEnd::visualSearch()
{
    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    // The script spans two windows: the count and Set belong to the first, and Cancel answers the
    // one that opens after the indications.
    line.user().add(User::edit([device] { device->shared.action_squawk_count->setValue(3); }));
    line.user().add(User::press(HartActionInput::KeySet));
    line.user().add(User::press(HartActionInput::KeyCancel));
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), (QList<int>{72, 72, 72}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("02"));
    QCOMPARE(state(line, SimOstraA2::squawks), QByteArray("3"));
    // Three indications share the hundred, 33 each with the fraction dropped: they end at 33, 66
    // and 99, and a mark 3 after each start gives 3, 36 and 69.
    QVERIFY(progressedThrough(line, {3, 33, 36, 66, 69, 99}));
    QCOMPARE(line.user().opens(), 2);
}

// The polarity procedure has no row because it sends 178 before its window opens, while the test
// accepts no command before a window except 15 for the protection.
void TestOstraBEndToEnd::leavingEveryWay_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QByteArrayList>("codes"); // the codes its window asks for
    const QByteArrayList code{"action_password"};
    QTest::newRow("zero") << "Установка нуля" << QByteArrayList();
    QTest::newRow("peaks") << "Сбросить пользовательские пиковые значения" << code;
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << code;
    QTest::newRow("serial number") << "Запись серийного номера" << QByteArrayList();
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << code;
    QTest::newRow("protection") << "Установка защиты от записи" << code;
    QTest::newRow("code change") << "Смена пароля"
                                 << QByteArrayList{"action_password_old", "action_password_new"};
}

// Cancel, the title bar or the stop button in the first window: nothing sent, the device as it was,
// every code forgotten.
void TestOstraBEndToEnd::leavingEveryWay()
{
    QFETCH(QString, procedure);
    QFETCH(QByteArrayList, codes);

    ModelLine line;
    DeviceOstraB *device = found(line);
    QVERIFY(device);
    // A snapshot taken after the search and before any procedure; the end of the test compares the
    // transmitter with it.
    const SimulatedDevice before = line.sim.device(0);
    // The helper answers with a text, empty when all went well, so a failed comparison prints what
    // went wrong.
    QCOMPARE(line.leaveEveryWay(procedure), QString());
    // Codes typed and left all the same.
    const OstraPressureCommon &s = device->shared;
    QList<ParameterInt *> typed;
    for (ParameterInt *code : {s.action_password, s.action_password_old, s.action_password_new}) {
        if (codes.contains(code->key))
            typed << code;
    }
    // A key misspelt in a row would match no parameter and the test would type nothing; comparing
    // the sizes turns that into a failure.
    QCOMPARE(typed.size(), codes.size());
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        line.newUser();
        for (ParameterInt *code : typed)
            line.user().add(typeCode(code, 1234));
        line.user().add(leave);
        QVERIFY(!line.run(procedure));
        // Only the state the protection window opens on is read.
        QCOMPARE(line.commands(), procedure == QStringLiteral("Установка защиты от записи") ? QList<int>{15}
                                                                                          : QList<int>());
        // Leaving the window must clear the codes too, so that the next window does not open with
        // digits typed earlier.
        for (ParameterInt *code : typed)
            QCOMPARE(line.value(code), QVariant(0));
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    QCOMPARE(after.writeProtect, before.writeProtect);
}

QTEST_MAIN(TestOstraBEndToEnd)
#include "tst_ostrab_e2e.moc"
