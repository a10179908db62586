// ОСТРА-В end to end: found by a search on a simulated line, read, written, and every procedure
// run to its end and left by Cancel, each time with the simulated transmitter as it should be.
#include "Ostra/deviceostrac.h"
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
#include "simostraa1.h"
#include "simostraa2.h"
#include "simostrac.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// Reads the simulator's memory directly, bypassing the program: what is stored under the name in
// device 0, or an empty array if nothing is. The layouts differ from item to item, so callers cut
// out the bytes they need with mid() or left().
QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// The marks appear in this order among the progress the port reported.
bool inOrder(const QList<int> &progress, const QList<int> &marks)
{
    // Counts the marks met so far. Progress values that are not the awaited mark are passed over:
    // with marks 3 and 33, the progress 3, 20, 33 counts 1, 1, 2 and passes, while 33, 3 stops at
    // 1 and fails.
    int at = 0;
    for (int mark : progress) {
        // The bound is tested first, because after the last mark has been met marks[at] would lie
        // past the end.
        if (at < marks.size() && mark == marks[at])
            ++at;
    }
    return at == marks.size();
}

// Gives a step that types a code when the scripted window plays it; until then the parameter is
// untouched. The digits are decimal and go out packed two to a byte, so 1234 is sent as 12 34 and
// 42 is stored as 00 42.
User::Step typeCode(ParameterInt *code, int digits)
{
    return User::edit([code, digits] { code->setValue(digits); });
}

// The parameter that some command of the device sends, by its key.
HParameter *sentParameter(const DeviceOstraC &device, const QByteArray &key)
{
    // Walks the request items and not the device's parameters, so a parameter that no command
    // sends is not found. Some items have no parameter, so the pointer is tested before the key.
    for (const HartCommand *command : device.commands) {
        for (const HartCommandData *item : command->requestItems) {
            if (item->parameter && item->parameter->key == key)
                return item->parameter;
        }
    }
    // Null for a key that no request uses; the caller has to check it before writing.
    return nullptr;
}

} // namespace

// A test sets up its own line with one simulated transmitter, searches for it and works on the
// resulting device object, so the order of the tests does not matter. Results are judged from
// three sides: the commands and data that went over the line, the bytes and fields the simulator
// holds afterwards, and the values the program shows. Where a test has several phases, clear()
// drops the earlier traffic and newUser() the steps already played.
class TestOstraCEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll();
    void readWithoutVariableInformation();
    void relayAnsweredForTheOtherChannel();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void unitTypedBackLeavesRangeAlone_data();
    void unitTypedBackLeavesRangeAlone();
    void quantityMovedDropsConvertedRange();
    void relayWriteSendsItsChannelOnly();
    void holdSetToNearestValue();
    void zeroSetAndPeakReset();
    void factoryConfiguration();
    void restoreAskedTwice();
    void serialNumber();
    void polarity();
    void visualSearch();
    void writeProtection();
    void passwordChange();
    void flowTrim();
    void serviceParameters();
    void calibration();
    void cancelLeavesDeviceAsItWas_data();
    void cancelLeavesDeviceAsItWas();
};

void TestOstraCEndToEnd::readAll()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(device);

    QVERIFY(line.readAll());
    const OstraPressureCommon &s = device->shared;
    QCOMPARE(line.value(s.measure_sv_mode), QVariant(3));
    QCOMPARE(line.value(device->measure_qv_mode), QVariant(1));
    QCOMPARE(line.value(s.loop_alarm_code), QVariant(1));
    QCOMPARE(line.value(s.info_out_alarm_value_hi), QVariant(22.5));
    QCOMPARE(line.value(device->conf_connection_scheme), QVariant(2));
    // Code 39 is the milliampere in the HART unit table; likewise 49, expected below for variable
    // 2, is the millimetre.
    QCOMPARE(line.value(device->iout_units), QVariant(39));
    QCOMPARE(line.value(device->display_lang), QVariant(1));
    QCOMPARE(line.value(s.display_type), QVariant(3));
    QCOMPARE(line.value(s.peak_pv_hi_user), QVariant(98.0));
    QCOMPARE(line.value(s.peak_tdev_up), QVariant(45.0));
    QCOMPARE(line.value(s.info_materials_assembly), QVariant("316L stainless steel, FKM seal"));
    QCOMPARE(line.value(device->cmp_float_hi), QVariant(250.0));
    QCOMPARE(line.value(device->cmp_level_lo), QVariant(2000.0));
    QCOMPARE(line.value(device->cmp_float_hysteresis), QVariant(0.5));
    QCOMPARE(line.value(device->status_i_output_not_stable), QVariant(1));
    QCOMPARE(line.value(device->status_spec_pv_range), QVariant(1));
    QCOMPARE(line.value(device->status_deff_conf_lock), QVariant(1));
    QCOMPARE(line.value(device->variableByCode(1).prValue), QVariant(42.5));
    QCOMPARE(line.value(device->variableByCode(2).prUnits), QVariant(49));
    QCOMPARE(line.value(device->variableByCode(4).prValue), QVariant(22.5));
    QCOMPARE(line.value(device->variableByCode(0).prUtl), QVariant(250.0));

    // The array counts from 0 and the menus from 1: relays[0] is "Реле 1" with keys beginning
    // "0relay", and relays[1] is "Реле 2", whose channel byte on the line is 01.
    const DeviceOstraCRelay &relay1 = device->relays[0];
    const DeviceOstraCRelay &relay2 = device->relays[1];
    QCOMPARE(line.value(relay1.setPointValue), QVariant(50.0));
    QCOMPARE(line.value(relay1.delayRelay), QVariant(1.5));
    QCOMPARE(line.value(relay1.alarmFunc), QVariant(1));
    QCOMPARE(line.value(relay2.setpointFunc), QVariant(2));
    QCOMPARE(line.value(relay2.hysteresisValue), QVariant(5.0));
    QCOMPARE(line.value(relay2.relayType), QVariant(1));
    // Status 05 02: relay 1 set point active and switched on, relay 2 in error.
    QCOMPARE(line.value(relay1.statusSetpoint), QVariant(1));
    // 05 has bits 0 and 2 set and 02 has bit 1 alone, so the two relays show opposite flags: what
    // is set for one must be clear for the other, and swapped status bytes would be noticed.
    QCOMPARE(line.value(relay1.statusActive), QVariant(1));
    QCOMPARE(line.value(relay1.statusError), QVariant(0));
    QCOMPARE(line.value(relay2.statusError), QVariant(1));
    QCOMPARE(line.value(relay2.statusSetpoint), QVariant(0));

    // Units: the PV is the pressure in kPa, the flow in %, the level in mm, the output in mA.
    QCOMPARE(line.read<QString>([&] { return *s.peak_pv_lo_user->unitText; }), QString("кПа"));
    QCOMPARE(line.read<QString>([&] { return *device->cmp_pressure_hi->unitText; }), QString("кПа"));
    QCOMPARE(line.read<QString>([&] { return *device->cmp_level_hi->unitText; }), QString("мм"));
    QCOMPARE(line.read<QString>([&] { return *s.info_out_alarm_value_lo->unitText; }), QString("мА"));
    // Code 249 is the HART quaternary variable. Its mode was read as 1, the flow, so the unit
    // parameter must offer the flow list. Pointers are compared: it has to be the device's own
    // list, not one with equal contents.
    QCOMPARE(line.read<const QList<ListItem> *>([&] { return device->variableByCode(249).prUnits->items(); }),
             &device->flowUnitList);

    // Read commands only.
    for (int number : {43, 49, 72, 123, 124, 125, 126, 136, 162, 163, 177, 178, 179})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
    // The loop above is satisfied by a read that does too little; this one demands the commands a
    // full read needs.
    for (int number : {9, 48, 50, 54, 128, 132, 134, 145, 164, 168, 170, 172, 174, 176, 180, 182})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
}

// Firmware without command 54: the variables' information stays empty, the rest is read.
void TestOstraCEndToEnd::readWithoutVariableInformation()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    // Inserted before the search, so that no answer to 54 is ever received from this transmitter.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(54); });
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readAll());
    // A value of the second relay stands for the rest of the read, which must go on after the
    // refused command.
    QCOMPARE(line.value(device->relays[1].setPointValue), QVariant(80.0));
    // At least one notice and not exactly one: 54 asks about one device variable at a time.
    QVERIFY(line.log.count(QStringLiteral(
                "Команда 54 - в текущей версии прошивки устройства команда не поддерживается!")) > 0);
}

// An answer for the other relay commits nothing to this one.
void TestOstraCEndToEnd::relayAnsweredForTheOtherChannel()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // The replacement ignores the request and answers with channel byte 01 and the second relay's
    // data, whichever relay was asked for.
    line.sim.setDeviceHandler(0, 164, [](SimulatedDevice &d, const QByteArray &) {
        return SimReply::ok(QByteArray::fromHex("01") + d.memory.value(SimOstraC::relay1));
    });
    QVERIFY(!line.readMenu(QStringLiteral("Реле 1")));
    QVERIFY(
        line.read<bool>([&] { return device->relays[0].setPointValue->readState != HParameter::StateRead; }));
    // A number that was never read is NaN, which equals nothing, not even itself, so it is tested
    // with qIsNaN instead of a comparison.
    QVERIFY(line.read<bool>([&] { return qIsNaN(device->relays[0].setPointValue->value); }));
    // The same handler is still in place, but now its channel byte fits the question: the read
    // succeeds and gives relay 2 its 80.0. The failure above was therefore due to the channel and
    // not to the data.
    QVERIFY(line.readMenu(QStringLiteral("Реле 2")));
    QCOMPARE(line.value(device->relays[1].setPointValue), QVariant(80.0));
}

// Where readAll shows the starting value, the row departs from it: the QV quantity goes from 1 to
// 2, the language from 1 to 0, the set point of relay 2 from 80 to 75 and the high alarm level
// from 22.5 to 21.5. The relay's fields are spread over three commands, 165, 166 and 167, and each
// has a row.
void TestOstraCEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    QTest::newRow("51 QV quantity") << QByteArray("measure_qv_mode") << QVariant(2) << 51;
    QTest::newRow("44 PV unit") << QByteArray("246varData.prUnits") << QVariant(237) << 44;
    QTest::newRow("129 output type") << QByteArray("iout_type") << QVariant(8) << 129;
    QTest::newRow("133 language") << QByteArray("display_lang") << QVariant(0) << 133;
    QTest::newRow("135 reed switch") << QByteArray("conf_sealed_contact") << QVariant(1) << 135;
    QTest::newRow("146 shift") << QByteArray("conf_pressure_shift") << QVariant(0.25) << 146;
    QTest::newRow("165 relay 2 set point") << QByteArray("1relay.set_point_value") << QVariant(75.0) << 165;
    QTest::newRow("166 relay 1 hysteresis") << QByteArray("0relay.hysteresis_value") << QVariant(3.5) << 166;
    QTest::newRow("167 relay 2 power-up") << QByteArray("1relay.powerup_state") << QVariant(1) << 167;
    QTest::newRow("169 level") << QByteArray("cmp_level_hi") << QVariant(150.0) << 169;
    QTest::newRow("171 cut-off") << QByteArray("cmp_float_cutoff") << QVariant(2.5) << 171;
    QTest::newRow("173 alarm level") << QByteArray("info_out_alarm_value_hi") << QVariant(21.5) << 173;
    QTest::newRow("175 hold") << QByteArray("loop_alarm_hold_duration") << QVariant(3.5) << 175;
}

void TestOstraCEndToEnd::writeAndReadBack()
{
    QFETCH(QByteArray, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readAll());
    HParameter *parameter = sentParameter(*device, key);
    QVERIFY(parameter);
    // Drops the commands of the search and the full read; those found below come from the write.
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    QCOMPARE(line.readBack(parameter), value);
}

void TestOstraCEndToEnd::unitTypedBackLeavesRangeAlone_data()
{
    QTest::addColumn<float>("upper");
    QTest::addColumn<float>("lower");
    // The codes are typed in this order. A -1 at the end is no unit but a mark, which the test
    // removes and takes as a wish for a transmitter without 14 and 16.
    QTest::addColumn<QList<int>>("units");

    // The device holds its range in кПа; the last unit typed is кПа again.
    QTest::newRow("кгс/см², back") << 100.0f << 0.0f << QList<int>{10, 12};
    QTest::newRow("атм, back") << 100.0f << 0.0f << QList<int>{14, 12};
    QTest::newRow("мм рт. ст., back") << 100.0f << -100.0f << QList<int>{5, 12};
    // Limits such as 123.456 and -0.7 have no exact binary form, so a range converted to another
    // unit and back could differ in its last digits. Rows with two intermediate units give such an
    // error more chances to appear.
    QTest::newRow("МПа, Па, back") << 123.456f << -1.5f << QList<int>{237, 11, 12};
    QTest::newRow("бар, кгс/м², back") << 2500.0f << 1.0f << QList<int>{7, 176, 12};
    QTest::newRow("кгс/см², мм вод. ст., back") << 123.456f << -0.7f << QList<int>{10, 239, 12};
    QTest::newRow("атм, мм рт. ст., back") << 0.3f << -0.3f << QList<int>{14, 5, 12};
    // The same on a device lacking the optional 14 and 16.
    QTest::newRow("кгс/см², back, lacking 14 and 16") << 100.0f << 0.0f << QList<int>{10, 12, -1};
}

// The user picks another PV unit and then the device's own again: nothing of the range is left
// to write, and "Записать" sends neither 44 nor 35; the device keeps its range to the bit.
void TestOstraCEndToEnd::unitTypedBackLeavesRangeAlone()
{
    QFETCH(float, upper);
    QFETCH(float, lower);
    QFETCH(QList<int>, units);
    // removeAll both takes the mark out and tells whether it was there, so the list holds nothing
    // but unit codes from here on.
    const bool lacking = units.removeAll(-1) > 0;

    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    // The range is put into the simulator before the search, so the program meets it as the
    // transmitter's own and not as something typed.
    line.sim.updateDevice(0, [upper, lower, lacking](SimulatedDevice &d) {
        d.upperRange = upper;
        d.lowerRange = lower;
        if (lacking)
            d.lackingCommands = {14, 16};
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readAll());
    // 246 is the HART code of the primary variable, whose unit decides how the range is shown.
    ParameterEnum *pvUnit = device->variableByCode(246).prUnits;
    for (int unit : units)
        QVERIFY(line.edit(pvUnit, unit));
    const DeviceParameterInfoCommon &info = device->infoCommon;
    line.clear();
    // The result is not checked because nothing should be left to write; the commands and the
    // range in the simulator decide.
    line.writeChanged();
    // To the bit: QCOMPARE of floats forgives the last digits.
    const auto digits = [](float value) { return QByteArray::number(double(value), 'g', 9); };
    // Nine significant digits are enough to tell any two different floats apart, so equal texts
    // mean equal values.
    QCOMPARE(digits(line.sim.device(0).upperRange), digits(upper));
    QCOMPARE(digits(line.sim.device(0).lowerRange), digits(lower));
    QVERIFY(!line.commands().contains(35));
    QVERIFY(!line.commands().contains(44));
    // The unit typed by the test is checked together with the range unit and both limits, which
    // followed it without being typed. The element type is spelled out because the pointers have
    // different classes.
    for (HParameter *range : std::initializer_list<HParameter *>{pvUnit, info.info_pv_range_units,
                                                                 info.info_pv_range_val_hi, info.info_pv_range_val_lo})
        QVERIFY2(!range->isChanged(), range->key.constData());
}

// A pressure unit typed converts the pressure range (nothing typed of it); the PV is then moved to
// the flow by another means and read, and a flow unit typed: the flow range the device holds is no
// number of that conversion, and no range number goes out that nobody typed.
void TestOstraCEndToEnd::quantityMovedDropsConvertedRange()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readAll());
    ParameterEnum *pvUnit = device->variableByCode(246).prUnits;
    // Typed but not written: the converted pressure range now waits in the program while the
    // quantity is moved.
    QVERIFY(line.edit(pvUnit, 237));
    // Four mode bytes, the first belonging to the PV; 1 there makes the flow, device variable 1,
    // the primary variable.
    QByteArray modes = line.sim.device(0).memory.value(SimOstraA2::modes).left(4);
    modes[0] = char(1);
    // The simulator's handler is called directly, as if another master had sent 51, so the program
    // learns of the move only through the read that follows.
    line.sim.updateDevice(0, [modes](SimulatedDevice &d) { SimOstraC::handlers().value(51)(d, modes); });
    QVERIFY(line.readAll());
    // Taken after the move: the range to be preserved is the one the transmitter holds for the
    // flow, not the earlier pressure range.
    const float upper = line.sim.device(0).upperRange;
    const float lower = line.sim.device(0).lowerRange;
    QVERIFY(line.edit(pvUnit, 240));
    line.clear();
    QVERIFY(line.writeChanged());
    QVERIFY(!line.commands().contains(35));
    // The unit typed last must have arrived although the range was not sent, so the write did not
    // simply drop everything. The cast gives both sides of QCOMPARE the same type.
    QCOMPARE(int(line.sim.device(0).units[0]), 240);
    QCOMPARE(line.sim.device(0).upperRange, upper);
    QCOMPARE(line.sim.device(0).lowerRange, lower);
}

// Relay 2's set point goes with its channel byte and its set-point type, and nothing of relay 1;
// a delay beyond 99.9 s goes as 99.9.
void TestOstraCEndToEnd::relayWriteSendsItsChannelOnly()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // Reading this one menu is enough for the write: 165 sends the set-point type along with the
    // set point, and the type has to be known from the transmitter first.
    QVERIFY(line.readMenu(QStringLiteral("Реле 2")));
    line.clear();
    QVERIFY(line.write(device->relays[1].setPointValue, 60.0));
    QCOMPARE(line.commands().count(165), 1);
    QVERIFY(!line.commands().contains(166));
    QVERIFY(!line.commands().contains(167));
    // Other commands may accompany the write, so 165 is picked out. Its data are the channel 01,
    // the type 02 as read, and 60.0 as a float with the high byte first: 60 is 1.875 times 32,
    // which gives 42 70 00 00.
    for (const ModelLine::Sent &sent : line.sent()) {
        if (sent.command == 165)
            QCOMPARE(sent.data, QByteArray::fromHex("01"
                                                    "02"
                                                    "42700000"));
    }
    QCOMPARE(state(line, SimOstraC::relay1).mid(1, 4), QByteArray::fromHex("42700000"));
    // 42 48 00 00 is 50.0, the set point the first relay had from the start.
    QCOMPARE(state(line, SimOstraC::relay0).mid(1, 4), QByteArray::fromHex("42480000"));

    line.clear();
    QVERIFY(line.write(device->relays[1].delayRelay, 120.0));
    // The stored bytes 42 C7 CC CD are the float nearest to 99.9, so the limit is checked to the
    // last bit.
    QCOMPARE(state(line, SimOstraC::relay1).mid(9, 4), QByteArray::fromHex("42C7CCCD"));
}

// Code 8 to command 175 is a warning: the write counts as done and the value the device took stays.
void TestOstraCEndToEnd::holdSetToNearestValue()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    QVERIFY(line.readMenu(QStringLiteral("Аналоговый выход")));
    // The reply carries code 8, repeats the first byte of the request and puts 3.0 in place of the
    // duration sent.
    line.sim.setDeviceHandler(0, 175, [](SimulatedDevice &, const QByteArray &data) {
        return SimReply{8, data.left(1) + SimOstraA2::floatBytes(3.0f), false};
    });
    QVERIFY(line.write(device->shared.loop_alarm_hold_duration, 3.3));
    // 3.3 was typed, but the value shown must be the 3.0 of the reply; keeping the typed number
    // would hide what the transmitter really uses.
    QCOMPARE(line.value(device->shared.loop_alarm_hold_duration), QVariant(3.0));
    QCOMPARE(line.log.count(QStringLiteral("Команда 175 - ошибка 8 «Set to Nearest Possible Value»!")), 1);
}

void TestOstraCEndToEnd::zeroSetAndPeakReset()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();

    // Zeroing comes first on purpose: the peaks restart at the present pressure, so the sixteen
    // zero bytes expected below, four floats of 0.0, depend on this step.
    line.user().add(User::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Установка нуля")));
    QCOMPARE(line.commands(), QList<int>{43});
    QCOMPARE(state(line, SimOstraA2::zeroSets), QByteArray("1"));

    line.clear();
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Сбросить пользовательские пиковые значения")));
    QCOMPARE(line.commands(), QList<int>{177});
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    // The user peaks of the pressure and of the PV start again at the zeroed pressure.
    QCOMPARE(state(line, SimOstraA2::peaks).mid(8, 16), QByteArray(16, '\0'));
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraCEndToEnd::factoryConfiguration()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();

    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводскую конфигурацию")));
    // The save sends 123 twice and closes with command 0; the restore below sends its 136 twice
    // and nothing more.
    QCOMPARE(line.commands(), (QList<int>{123, 123, 0}));
    QVERIFY(!state(line, SimOstraA2::factoryCopy).isEmpty());

    QVERIFY(line.readAll());
    // Alters a setting after the copy was made. The stored byte becomes 01, and only a real
    // restore brings back the 00 checked below.
    QVERIFY(line.write(device->shared.conf_sealed_contact, 1));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("01"));
    line.clear();
    // Besides dropping the old steps, a new script starts its count of windows afresh, which the
    // comparison with 2 needs.
    line.newUser();
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // The second press answers a second window; this procedure asks twice before it sends
    // anything.
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.user().opens(), 2);
    QCOMPARE(line.commands(), (QList<int>{136, 136}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("1234"));
    QCOMPARE(state(line, SimOstraA2::reed), QByteArray::fromHex("00"));
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));

    // A wrong code: the device refuses the first request, nothing is waited for or repeated.
    line.clear();
    line.newUser();
    line.user().add(typeCode(device->shared.action_password, 4321));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // The script still answers both questions, so the run must fail because of the refusal and not
    // because the user left.
    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{136});
}

// The second question is a window of its own: the first answer does not answer it, and Cancel
// there sends nothing.
void TestOstraCEndToEnd::restoreAskedTwice()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    bool fresh = false;
    QString code;
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyRestore));
    // Written out as a function because it must inspect the record before answering: a fresh
    // window is unfinished and has Cancel as its result. Had the first window's Restore remained
    // in the record, fresh would stay false.
    line.user().add([&fresh](HartActionInput &record) {
        fresh = !record.finished && record.resultKey == HartActionInput::KeyCancel;
        record.resultKey = HartActionInput::KeyCancel;
        record.finished = true;
    });
    // Tells a procedure left by the user from one that failed; run() returns false for both.
    bool interrupted = false;
    QVERIFY(!line.run(QStringLiteral("Восстановить заводскую конфигурацию"), &interrupted));
    QVERIFY(fresh);
    QVERIFY(interrupted);
    QCOMPARE(line.user().opens(), 2);
    QVERIFY(line.commands().isEmpty());
    // The code typed in the first window is cleared even though the procedure was left in the
    // second.
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraCEndToEnd::serialNumber()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();

    int shown = 0;
    ParameterInt *number = device->shared.action_info_serial_number_write;
    line.user().add(User::edit([number, &shown] {
        shown = number->value();
        number->setValue(0xABCDEF);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись серийного номера")));
    QCOMPARE(shown, 0x000101);
    // The long address contains the device id, so writing it changes the address of the
    // transmitter; two requests with command 0 follow the 124.
    QCOMPARE(line.commands(), (QList<int>{124, 0, 0}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("ABCDEF"));
    // The number is checked twice: in the simulator, which took it, and below in the program's own
    // parameter, which must show it without another full read.
    QCOMPARE(line.sim.device(0).deviceId, quint32(0xABCDEF));
    QCOMPARE(line.value(device->infoCommon.info_serial_number), QVariant(0xABCDEF));

    // The group write: no window, the number given to the device.
    line.clear();
    QVERIFY(line.writeSerialNumbers({0x000202}));
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000202));
}

void TestOstraCEndToEnd::polarity()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // -1 is not the expected 2, so a window whose editing step was never played cannot pass.
    int shown = -1;
    ParameterEnum *polarity = device->shared.diff_pressure_polarity;
    line.user().add(User::edit([polarity, &shown] {
        shown = polarity->value();
        polarity->setValue(1);
    }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Задать полярность датчика дифференциального давления")));
    QCOMPARE(shown, 2);
    // 178 reads the polarity the window opens on, and 179 writes the one chosen in it.
    QCOMPARE(line.commands(), (QList<int>{178, 179}));
    QCOMPARE(state(line, SimOstraA2::polarity), QByteArray::fromHex("01"));
}

// Three indications with command 72, then the window again.
void TestOstraCEndToEnd::visualSearch()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    ParameterInt *count = device->shared.action_squawk_count;
    // Two windows are scripted: the count and Set for the first, Cancel for the one that returns
    // after the indications. That Cancel is why run() gives false although all three were sent.
    line.user().add(User::edit([count] { count->setValue(3); }));
    line.user().add(User::press(HartActionInput::KeySet));
    line.user().add(User::press(HartActionInput::KeyCancel));
    QVERIFY(!line.run(QStringLiteral("Визуальный поиск")));
    QCOMPARE(line.commands(), (QList<int>{72, 72, 72}));
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("02"));
    QCOMPARE(state(line, SimOstraA2::squawks), QByteArray("3"));
    // Each indication has 33 of the hundred, so the ends are 33, 66 and 99; the other marks lie 3
    // after the start of each, at 3, 36 and 69.
    QVERIFY(inOrder(line.progress(), {3, 33, 36, 66, 69, 99}));
    QCOMPARE(line.user().opens(), 2);
}

void TestOstraCEndToEnd::writeProtection()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // Read first so that the program already knows the state 0, which a refused request must leave
    // unchanged.
    QVERIFY(line.readMenu(QStringLiteral("Сервисные функции")));
    ParameterEnum *protect = device->infoCommon.info_write_protect_write;

    // A wrong code: refused, the state read before stays.
    line.user().add(User::edit([protect] { protect->setValue(1); }));
    line.user().add(typeCode(device->shared.action_password, 1111));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(!line.run(QStringLiteral("Установка защиты от записи")));
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(0));
    QCOMPARE(line.sim.device(0).writeProtect, quint8(0));

    line.clear();
    line.newUser();
    line.user().add(User::edit([protect] { protect->setValue(1); }));
    line.user().add(typeCode(device->shared.action_password, 1234));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Установка защиты от записи")));
    // The state is read before the window opens on it.
    QCOMPARE(line.commands(), (QList<int>{15, 162}));
    // The wanted state 01 comes first, then the code 12 34; last() skips the read with 15, which
    // went out before it.
    QCOMPARE(line.sent().last().data, QByteArray::fromHex("011234"));
    QCOMPARE(line.sim.device(0).writeProtect, quint8(1));
    // Updated without a further read: the command list ends with 162.
    QCOMPARE(line.value(device->infoCommon.info_write_protect), QVariant(1));
    QCOMPARE(line.value(device->shared.action_password), QVariant(0));
}

void TestOstraCEndToEnd::passwordChange()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    line.user().add(typeCode(device->shared.action_password_old, 1234));
    line.user().add(typeCode(device->shared.action_password_new, 42));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Смена пароля")));
    QCOMPARE(line.commands(), QList<int>{163});
    // The new code 42 is stored with its leading zeros, as 00 42.
    QCOMPARE(state(line, SimOstraA2::code), QByteArray::fromHex("0042"));
    QCOMPARE(line.value(device->shared.action_password_old), QVariant(0));
    QCOMPARE(line.value(device->shared.action_password_new), QVariant(0));
}

void TestOstraCEndToEnd::flowTrim()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    const quint8 lowerPoint = 99;
    // A key of the trim window and not of the common set; it chooses the lower point, which the
    // data of command 82 and the simulator confirm below.
    line.user().add(User::press(lowerPoint));
    line.user().add(User::edit([device] { device->trims[1].prTrimPointValue->setValue(0.5f); }));
    line.user().add(User::press(HartActionInput::KeyTrim));
    // Close ends the window as a success, unlike Cancel, so run() gives true.
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Подстройка переменной «Поток»")));
    // In HART, 80 reads the trim points, 81 reads the limits for trimming and 82 writes one point,
    // so the transmitter changes at the last command alone.
    QCOMPARE(line.commands(), (QList<int>{80, 81, 82}));
    // Device variable 1, its lower point.
    QCOMPARE(line.sent().last().data.left(2), QByteArray::fromHex("0101"));
    QCOMPARE(line.sim.device(0).trimLowerPoint, 0.5f);
}

void TestOstraCEndToEnd::serviceParameters()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    line.user().add(User::edit([device] { device->blocks.calib_par_fPmax->setValue(160.0f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись сервисных параметров")));
    // The block is read with 125 before the window opens, written whole with 126 and, after
    // command 0, read again.
    QCOMPARE(line.commands(), (QList<int>{125, 126, 0, 125}));
    // The float is taken from the block the simulator stored, so this checks its place in the
    // block as well as its value.
    QCOMPARE(SimOstraA1::blockFloat(state(line, SimOstraA1::par), 13), 160.0f);
    // The block write must not disturb the transmitter's identity; the id is still the one given
    // to addModel.
    QCOMPARE(line.sim.device(0).deviceId, quint32(0x000101));
}

void TestOstraCEndToEnd::calibration()
{
    ModelLine line;
    line.addModel(SimOstraC::deviceType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // One coefficient is changed, chosen because its four bytes straddle the two blocks: both must
    // be written for it to arrive whole.
    line.user().add(User::edit([device] { device->blocks.abc[2][1]->setValue(1.0f); }));
    line.user().add(User::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Запись калибровочных коэффициентов")));
    QCOMPARE(line.commands(), (QList<int>{125, 125, 126, 126, 125, 125}));
    // ABC21 = 1.0 lies as 00 00 | 80 3F across the two parts; the simulator checked the checksum.
    QCOMPARE(state(line, SimOstraA1::calib1).mid(62, 2), QByteArray::fromHex("0000"));
    // Here the low byte goes first: 1.0 is 3F 80 00 00, stored as 00 00 80 3F. Bytes 62 and 63 of
    // the first block hold the zeros and the second block begins with 80 3F.
    QCOMPARE(state(line, SimOstraA1::calib2).left(2), QByteArray::fromHex("803F"));
}

void TestOstraCEndToEnd::cancelLeavesDeviceAsItWas_data()
{
    QTest::addColumn<QString>("procedure");
    // What a procedure reads before its window opens: 178 for the polarity, 15 for the protection,
    // 80 and 81 for a trim, and 125 once or twice for the blocks. The writing commands must not
    // appear.
    QTest::addColumn<QList<int>>("sent");
    QTest::addColumn<int>("codes"); // codes the window asks for: 0 none, 1 the code, 2 the old and the new
    QTest::newRow("zero") << "Установка нуля" << QList<int>() << 0;
    QTest::newRow("peaks") << "Сбросить пользовательские пиковые значения" << QList<int>() << 1;
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << QList<int>() << 1;
    QTest::newRow("serial number") << "Запись серийного номера" << QList<int>() << 0;
    QTest::newRow("save") << "Сохранить заводскую конфигурацию" << QList<int>() << 1;
    QTest::newRow("polarity") << "Задать полярность датчика дифференциального давления" << QList<int>{178}
                              << 0;
    QTest::newRow("protection") << "Установка защиты от записи" << QList<int>{15} << 1;
    QTest::newRow("password") << "Смена пароля" << QList<int>() << 2;
    QTest::newRow("level trim") << "Подстройка переменной «Уровень»" << QList<int>{80, 81} << 0;
    QTest::newRow("service") << "Запись сервисных параметров" << QList<int>{125} << 0;
    QTest::newRow("calibration") << "Запись калибровочных коэффициентов" << QList<int>{125, 125} << 0;
}

void TestOstraCEndToEnd::cancelLeavesDeviceAsItWas()
{
    QFETCH(QString, procedure);
    QFETCH(QList<int>, sent);
    QFETCH(int, codes);

    ModelLine line;
    line.addModel(SimOstraC::deviceType, 0, 0x000101);
    QVERIFY(line.search());
    auto *device = line.device<DeviceOstraC>();
    // Taken after the search and compared at the end, when the procedure has been left in both
    // ways.
    const SimulatedDevice before = line.sim.device(0);
    OstraPressureCommon &s = device->shared;
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        // Cleared in each round, so the expected list must be met exactly by Cancel and again by
        // the title bar.
        line.clear();
        line.newUser();
        // Codes typed and left: forgotten all the same.
        if (codes == 1)
            line.user().add(typeCode(s.action_password, 1234));
        if (codes == 2) {
            line.user().add(typeCode(s.action_password_old, 1234));
            line.user().add(typeCode(s.action_password_new, 42));
        }
        line.user().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), sent);
        // All three codes are checked in each row: those not typed are 0 anyway, so the loop needs
        // no knowledge of which ones the window asked for.
        for (ParameterInt *typed : {s.action_password, s.action_password_old, s.action_password_new})
            QCOMPARE(line.value(typed), QVariant(0));
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.deviceId, before.deviceId);
    QCOMPARE(after.writeProtect, before.writeProtect);
}

QTEST_MAIN(TestOstraCEndToEnd)
#include "tst_ostrac_e2e.moc"
