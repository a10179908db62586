// ЗОЛТ-А and ЗОЛТ-Б end to end: found by a search on a simulated line, read, written, and every
// procedure run to its end and left by Cancel, each time with the simulated gauge as it should be.
#include "Zolt/devicezolta.h"
#include "Zolt/devicezoltb.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartprotocol.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simzolt.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

// The block comes back by value, so a snapshot taken before an action keeps its bytes and can be
// compared with a later call after the gauge has changed.
QByteArray block(const ModelLine &line)
{
    return line.sim.device(0).memory.value(SimZolt::config);
}

// Edits the simulated gauge's memory directly instead of sending a HART command, so the device
// object learns of the new value only when it next reads the block.
void changeBlock(ModelLine &line, SimZolt::Field field, int value)
{
    line.sim.updateDevice(0, [&](SimulatedDevice &d) {
        // value() hands out a copy of the stored bytes, so the edited block has to be inserted
        // again; without that the change would be lost at the end of the lambda.
        QByteArray b = d.memory.value(SimZolt::config);
        SimZolt::setField(b, field, value);
        d.memory.insert(SimZolt::config, b);
    });
}

// The setting that a field of the configuration block holds.
HParameter *setting(DeviceZolt *device, SimZolt::Field field)
{
    // Ties the simulator's view of a field to the parameter the program shows for it, which lets
    // the data rows name a field once and have both sides checked.
    switch (field) {
    case SimZolt::BlockInterval: return device->conf_block_interval;
    case SimZolt::Sensitivity: return device->conf_sensitivity;
    case SimZolt::Power: return device->conf_power;
    case SimZolt::Dispersion: return device->conf_dispersion;
    case SimZolt::Averaging: return device->conf_averaging;
    case SimZolt::LimitLo: return device->conf_limit_lo;
    case SimZolt::LimitHi: return device->conf_limit_hi;
    case SimZolt::MeasureMode: return device->conf_measure_mode;
    case SimZolt::TankHeight: return device->conf_tank_height;
    case SimZolt::ZeroShift: return device->conf_zero_shift;
    case SimZolt::CurrentMode: return device->conf_current_mode;
    case SimZolt::CurrentErr1: return device->conf_current_err1;
    case SimZolt::CurrentErr2: return device->conf_current_err2;
    case SimZolt::CurrentErr3: return device->conf_current_err3;
    case SimZolt::CurrentValue: return device->conf_current_value;
    case SimZolt::DisplayUnits: return device->conf_display_units;
    case SimZolt::Password: return device->conf_password;
    // Callers use the result without a null check, so a field named in a data row or in allFields
    // needs its own case above.
    default: return nullptr;
    }
}

// Holds the same 17 fields that setting() maps. A field added to one has to be added to the other,
// or readAll() either skips it or gets a null setting.
const QList<SimZolt::Field> allFields{
    SimZolt::BlockInterval, SimZolt::Sensitivity,  SimZolt::Power,        SimZolt::Dispersion,
    SimZolt::Averaging,     SimZolt::LimitLo,      SimZolt::LimitHi,      SimZolt::MeasureMode,
    SimZolt::TankHeight,    SimZolt::ZeroShift,    SimZolt::CurrentMode,  SimZolt::CurrentErr1,
    SimZolt::CurrentErr2,   SimZolt::CurrentErr3,  SimZolt::CurrentValue, SimZolt::DisplayUnits,
    SimZolt::Password};

// The lines the universal-commands test writes, in order, as "level text".
QStringList testLines(const ModelLine &line)
{
    QStringList lines;
    for (const LogRecorder::Entry &entry : line.log.entries()) {
        const QString &t = entry.text;
        // Other log entries are dropped so that the expected list stays exact. The prefix "№ "
        // takes in both the "ОК" and the "ОШИБКА!" lines, so an unexpected failure shows up in the
        // comparison too. "OK" is matched as a whole line, because it stands alone.
        if (t.startsWith("№ ") || t == "OK" || t.startsWith("PV ") || t.startsWith("Ток ") ||
            t.startsWith("Проценты ") || t.startsWith("Проверка ответа"))
            lines << QString::number(entry.level) + " " + t;
    }
    return lines;
}

// Makes the gauge give no answer at all to one command and answer the rest as usual. This differs
// from Failure::code(), where an answer does arrive and carries an error.
Failure silentAt(int command)
{
    Failure f;
    f.mode = FailureMode::Silence;
    f.command = command;
    return f;
}

} // namespace

// Qt needs the metatype for addColumn() and QFETCH to carry the enum. The macro specializes a Qt
// template, so it stands at global scope, after the unnamed namespace is closed.
Q_DECLARE_METATYPE(SimZolt::Field)

class TestZoltEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test function, so the program-wide setup is in place
    // before any ModelLine is built.
    void initTestCase() { ModelLine::setUpProgram(); }

    // Qt Test pairs a slot ending in _data with the slot of the same name without it and runs that
    // one once per row. Renaming one of a pair without the other leaves the test without its rows.
    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void valueThatDoesNotFitIsNotSent_data();
    void valueThatDoesNotFitIsNotSent();
    void rangeLimitAboveTankIsRefused();
    void fixedCurrentFollowsTheGauge();
    void measureModeEditMarksValuesUnread();
    void restart();
    void restoreFactory();
    void commandFailureEndsWithoutWait_data();
    void commandFailureEndsWithoutWait();
    void cancelSendsNothing_data();
    void cancelSendsNothing();
    void universalTestOnAConformingGauge();
    void universalTestFindsFaults_data();
    void universalTestFindsFaults();
    void universalTestPutsTagsBack_data();
    void universalTestPutsTagsBack();
    void universalTestLeavesTheUsersTags_data();
    void universalTestLeavesTheUsersTags();
};

void TestZoltEndToEnd::readAll_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("model");
    QTest::newRow("ЗОЛТ-А") << int(SimZolt::deviceTypeA) << "ЗОЛТ-А";
    QTest::newRow("ЗОЛТ-Б") << int(SimZolt::deviceTypeB) << "ЗОЛТ-Б";
}

// Loads the gauge with telling values, finds it by a search, reads everything and compares the
// parameters with the raw block. The list of commands sent is then checked both ways: what must
// not go out and what must.
void TestZoltEndToEnd::readAll()
{
    QFETCH(int, type);
    QFETCH(QString, model);

    ModelLine line;
    line.addModel(quint16(type));
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        // One bit is set in the first of the nine bytes and one in the last, so both ends of the
        // status have to be decoded. Below, two flags are expected as 1 and the sensor failure as
        // 0, which catches a decoder that raises everything.
        d.additionalStatus = QByteArray::fromHex("400000000000000080");
        QByteArray b = d.memory.value(SimZolt::config);
        // Both values expose a wrong sign. Taken as unsigned 16 bits, -10 would read as 65526;
        // taken as a signed byte, 255 would read as -1.
        SimZolt::setField(b, SimZolt::ZeroShift, -10);
        SimZolt::setField(b, SimZolt::Averaging, 255);
        d.memory.insert(SimZolt::config, b);
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(device);
    QCOMPARE(line.value(device->infoCommon.info_device_type_text), QVariant(model));

    QVERIFY(line.readAll());
    const QByteArray b = block(line);
    // The expected numbers come from the gauge's own block, so the fields left at the simulator's
    // defaults are checked along with the two changed above.
    for (SimZolt::Field field : allFields)
        QCOMPARE(line.value(setting(device, field)).toInt(), SimZolt::field(b, field));
    // These two are repeated as literals because the loop decodes its expected values with
    // SimZolt::field(): a sign error made alike on both sides would pass there and fail here.
    QCOMPARE(line.value(device->conf_zero_shift), QVariant(-10));
    QCOMPARE(line.value(device->conf_averaging), QVariant(255));
    // The four modes are all different (0, 2, 3, 1), so two variables swapped in decoding would
    // fail here.
    QCOMPARE(line.value(device->measure_pv_mode), QVariant(0));
    QCOMPARE(line.value(device->measure_sv_mode), QVariant(2));
    QCOMPARE(line.value(device->measure_tv_mode), QVariant(3));
    QCOMPARE(line.value(device->measure_qv_mode), QVariant(1));
    QCOMPARE(line.value(device->status_signal_no_echo), QVariant(1));
    QCOMPARE(line.value(device->status_sensor_fail), QVariant(0));
    QCOMPARE(line.value(device->status_deff_conf_lock), QVariant(1));
    QCOMPARE(line.value(device->variableByCode(2).prValue), QVariant(3500.0));
    QCOMPARE(line.value(device->variableByCode(2).prUnits), QVariant(49));
    QCOMPARE(line.value(device->variableByCode(1).prValue), QVariant(21.5));
    QCOMPARE(line.value(device->measCommon.prValuePV), QVariant(1500.0));
    QCOMPARE(line.value(device->infoCommon.info_pv_range_val_hi), QVariant(5000.0));
    QCOMPARE(line.read<QString>([device] { return device->infoCommon.info_pv_range_units->toString(); }),
             QString("мм"));

    // Procedures' own commands and those the gauge does not serve never go out with a read.
    for (int number : {1, 2, 5, 11, 21, 34, 35, 45, 46, 49, 59, 143})
        QVERIFY2(!line.commands().contains(number), qPrintable(QString::number(number)));
    // These commands must have gone out. Without this half, the check above would also pass if the
    // read had sent nothing.
    for (int number : {9, 48, 50, 128})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
}

// "command" is the write command that must go first. "readAfter" lists commands that must also go
// out, because the setting changes other values on show; averaging, for one, needs 15 to bring the
// damping up to date. An empty list demands no further reads but does not forbid them.
void TestZoltEndToEnd::writeAndReadBack_data()
{
    QTest::addColumn<SimZolt::Field>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("command");
    QTest::addColumn<QList<int>>("readAfter");

    QTest::newRow("block distance") << SimZolt::BlockInterval << -250 << 129 << QList<int>();
    QTest::newRow("sensitivity") << SimZolt::Sensitivity << 10 << 130 << QList<int>();
    QTest::newRow("power") << SimZolt::Power << 0 << 131 << QList<int>();
    QTest::newRow("dispersion") << SimZolt::Dispersion << 32767 << 132 << QList<int>();
    QTest::newRow("averaging") << SimZolt::Averaging << 200 << 133 << QList<int>{15};
    // Both limits go out with command 134, so each row also proves that writing one limit leaves
    // the other as it was.
    QTest::newRow("lower limit") << SimZolt::LimitLo << 150 << 134 << QList<int>{15};
    QTest::newRow("upper limit") << SimZolt::LimitHi << 4000 << 134 << QList<int>{15};
    QTest::newRow("measure mode") << SimZolt::MeasureMode << 0 << 135 << QList<int>{3, 50};
    QTest::newRow("tank height") << SimZolt::TankHeight << 12000 << 136 << QList<int>();
    QTest::newRow("zero shift") << SimZolt::ZeroShift << -32768 << 137 << QList<int>();
    QTest::newRow("current mode") << SimZolt::CurrentMode << 3 << 138 << QList<int>{3, 7};
    QTest::newRow("error current 3") << SimZolt::CurrentErr3 << 3500 << 139 << QList<int>();
    QTest::newRow("fixed current") << SimZolt::CurrentValue << 16000 << 140 << QList<int>();
    QTest::newRow("display units") << SimZolt::DisplayUnits << 2 << 141 << QList<int>{3, 50};
    QTest::newRow("password") << SimZolt::Password << 4321 << 142 << QList<int>();
}

void TestZoltEndToEnd::writeAndReadBack()
{
    QFETCH(SimZolt::Field, field);
    QFETCH(int, value);
    QFETCH(int, command);
    QFETCH(QList<int>, readAfter);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    // The gauge held a damping other than its averaging's (set by another tool): it takes the
    // averaging's again with any setting, and the page shows that one after the write.
    ParameterFloat *damping = device->infoCommon.info_pv_damping;
    // This damping is far from anything an averaging would give, so the equality at the end of the
    // test cannot hold by chance if the value was not refreshed.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.damping = -3.4e38f; });
    // The expected value is a float widened to double. The double literal -3.4e38 is a slightly
    // different number and would not compare equal to what the gauge sent.
    QCOMPARE(line.readBack(damping).toDouble(), double(-3.4e38f));
    // Forgets the traffic of the page read and the damping read, so that first() below is the
    // write itself.
    line.clear();

    const QByteArray before = block(line);
    QVERIFY(line.write(setting(device, field), value));
    // Only the first command is fixed, as the reads that follow depend on the setting.
    QCOMPARE(line.commands().first(), command);
    for (int read : readAfter)
        QVERIFY2(line.commands().contains(read), qPrintable(QString::number(read)));
    // The expected block is the old one with a single field replaced. Comparing whole blocks shows
    // that the value arrived and that no neighbouring field was disturbed.
    QByteArray expected = before;
    SimZolt::setField(expected, field, value);
    QCOMPARE(block(line), expected);
    // readBack() asks the gauge again, so this proves the round trip and not just that the edited
    // value is still on the page.
    QCOMPARE(line.readBack(setting(device, field)), QVariant(value));
    // value() takes what the page holds without a new read, so it matches the gauge only if the
    // write itself refreshed the damping.
    QCOMPARE(line.value(damping).toDouble(), double(line.sim.device(0).damping));
}

// Each value would turn into a plausible other one if it were cut to the field's width: 65535 into
// -1 and -40000 into 25536 in signed 16 bits, 300 into 44 in one byte.
void TestZoltEndToEnd::valueThatDoesNotFitIsNotSent_data()
{
    QTest::addColumn<SimZolt::Field>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("command");

    QTest::newRow("tank height 65535") << SimZolt::TankHeight << 65535 << 136;
    QTest::newRow("error current -40000") << SimZolt::CurrentErr2 << -40000 << 139;
    QTest::newRow("averaging 300") << SimZolt::Averaging << 300 << 133;
}

// The editor offers -65535..65535; what the gauge's field cannot carry is refused, never wrapped.
void TestZoltEndToEnd::valueThatDoesNotFitIsNotSent()
{
    QFETCH(SimZolt::Field, field);
    QFETCH(int, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    line.clear();
    const QByteArray before = block(line);

    // A failed write alone would not tell a local refusal from one by the gauge. The absent
    // command shows that the value was stopped before it reached the line.
    QVERIFY(!line.write(setting(device, field), value));
    QVERIFY(!line.commands().contains(command));
    QCOMPARE(block(line), before);
    const QString name = *setting(device, field)->name();
    bool named = false;
    // The value and the quoted name of the setting must stand in the same log entry. Found in two
    // separate entries, they would not tell the user which setting was refused.
    for (const QString &text : line.log.texts())
        named = named || (text.contains(QString::number(value)) && text.contains("«" + name + "»"));
    QVERIFY2(named, qPrintable(line.log.texts().join('\n')));
}

// The counterpart of the test above: 6000 fits the field, so command 134 does go out and the
// refusal comes from the gauge as answer code 3. The write must then fail, the reason be logged
// once, and the limit stay at 5000.
void TestZoltEndToEnd::rangeLimitAboveTankIsRefused()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    line.clear();
    QVERIFY(!line.write(device->conf_limit_hi, 6000));
    QCOMPARE(line.log.count("Команда 134 - ошибка 3 «Переданный параметр больше допустимого»!"), 1);
    QCOMPARE(SimZolt::field(block(line), SimZolt::LimitHi), 5000);
}

// With the current-output mode "фиксированный ток" the fixed-current selector follows the gauge.
void TestZoltEndToEnd::fixedCurrentFollowsTheGauge()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    ParameterEnum *selector = device->dataCommonActions.prFixedCurrentMode;
    // The gauge was left in the fixed-current mode at 12 mA.
    changeBlock(line, SimZolt::CurrentMode, SimZolt::currentModeFixed);
    // The fixed-current state is spread over three places: the mode in the block, the current
    // itself and a bit of the device status. They are set together so that the gauge does not
    // contradict itself when it is read.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.fixedCurrent = 12.0f;
        d.fieldDeviceStatus |= SimCommands::currentFixed;
    });
    QVERIFY(line.readAll());
    QCOMPARE(line.value(selector), QVariant(2)); // 12 mA
    QCOMPARE(line.value(device->dataCommonActions.prFixedCurrentValue), QVariant(12.0));

    // The echo of the new current moves the selector with it.
    QVERIFY(line.write(device->conf_current_value, 20000));
    // The setting is in thousandths of a milliampere, so 20000 makes the gauge hold 20.0 mA, and
    // the selector moves from entry 2 to entry 4 without a separate read in the test.
    QCOMPARE(line.sim.device(0).fixedCurrent, 20.0f);
    QCOMPARE(line.value(selector), QVariant(4)); // 20 mA

    // Leaving the fixed-current mode takes the selector back to entry 0. It was moved by the
    // program and not by the user, so it must not count as changed, or it would wait to be
    // written.
    QVERIFY(line.write(device->conf_current_mode, 1));
    QCOMPARE(line.value(selector), QVariant(0));
    QVERIFY(!line.read<bool>([selector] { return selector->isChanged(); }));
}

// The mode is edited but not written. That alone must mark the values that depend on it as unread,
// since what was read under the old mode no longer fits the mode on the page.
void TestZoltEndToEnd::measureModeEditMarksValuesUnread()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(line.readAll());

    QVERIFY(line.edit(device->conf_measure_mode, 0));
    const DeviceParameterMeasCommon &m = device->measCommon;
    const auto state = [&](const HParameter *p) { return line.read<int>([p] { return int(p->readState); }); };
    // The list type is spelled out because the members may be of different parameter classes, and
    // a plain braced list cannot deduce their common base pointer.
    for (const HParameter *stale : std::initializer_list<const HParameter *>{
             m.prValueVI, m.prValuePV, m.prValueSV, m.prValueTV, device->measure_pv_mode, device->measure_sv_mode,
             device->measure_tv_mode})
        QCOMPARE(state(stale), int(HParameter::StateNotRead));
    // The fourth variable does not depend on the measure mode, so it stays read. This fails if the
    // edit simply marks everything unread.
    QCOMPARE(state(m.prValueQV), int(HParameter::StateRead));
    QCOMPARE(state(device->measure_qv_mode), int(HParameter::StateRead));
}

// The key press is queued before run(), because the window takes its answers from the script once
// the procedure opens it. One command, one reset and one window title show that nothing was
// repeated.
void TestZoltEndToEnd::restart()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeyReboot));
    QVERIFY(line.run(QStringLiteral("Перезагрузить устройство")));
    QCOMPARE(line.commands(), QList<int>{42});
    QCOMPARE(line.sim.device(0).resets, 1);
    // Progress has to pass 10 and end at 100, which shows that the procedure ran through its
    // stages after the command was accepted.
    QVERIFY(line.progress().contains(10));
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(line.user().titles(), QStringList{"Перезагрузить устройство"});
}

// The factory block is saved before two of its fields are spoilt, so the final comparison can hold
// only if the restore really put both back. The counter in the gauge's memory is text, hence "1"
// as bytes.
void TestZoltEndToEnd::restoreFactory()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeB);
    QVERIFY(line.search());
    const QByteArray factory = block(line);
    changeBlock(line, SimZolt::TankHeight, 9000);
    changeBlock(line, SimZolt::CurrentMode, SimZolt::currentModeFixed);

    line.user().add(User::press(HartActionInput::KeyRestore));
    QVERIFY(line.run(QStringLiteral("Восстановить заводскую конфигурацию")));
    QCOMPARE(line.commands(), QList<int>{143});
    QCOMPARE(block(line), factory);
    QCOMPARE(line.sim.device(0).memory.value(SimZolt::restores), QByteArray("1"));
    QVERIFY(line.progress().contains(10));
    QCOMPARE(line.progress().last(), 100);
}

// Each procedure has its own confirming key, so the key travels with the row; the wrong one would
// not start the command.
void TestZoltEndToEnd::commandFailureEndsWithoutWait_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("key");
    QTest::newRow("restart") << "Перезагрузить устройство" << 42 << int(HartActionInput::KeyReboot);
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию" << 143 << int(HartActionInput::KeyRestore);
}

void TestZoltEndToEnd::commandFailureEndsWithoutWait()
{
    QFETCH(QString, procedure);
    QFETCH(int, command);
    QFETCH(int, key);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    // Set after the search, so the gauge is found normally and only the procedure's own command
    // meets the error.
    line.sim.setFailure(Failure::code(7, command));
    line.user().add(User::press(quint8(key)));
    QVERIFY(!line.run(procedure));
    // The exact list shows that an error answer is taken as final: the command is not sent again,
    // unlike one that gets no answer.
    QCOMPARE(line.commands(), QList<int>{command});
    // The bar must not reach 100, as a refused command leaves nothing to wait for and the
    // procedure has not succeeded.
    QVERIFY(!line.progress().contains(100));
    QCOMPARE(line.log.count(QString("Команда %1 - ошибка 7 «Запись запрещена»!").arg(command)), 1);
}

void TestZoltEndToEnd::cancelSendsNothing_data()
{
    QTest::addColumn<QString>("procedure");
    QTest::newRow("restart") << "Перезагрузить устройство";
    QTest::newRow("restore") << "Восстановить заводскую конфигурацию";
}

// Covers both ways out of the window, the Cancel key and the title bar. Each must make the run
// fail, send nothing and leave the gauge's memory and reset count as they were.
void TestZoltEndToEnd::cancelSendsNothing()
{
    QFETCH(QString, procedure);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    // Moves the gauge off its factory state. Otherwise a restore that ran by mistake would write
    // back the same bytes and go unnoticed.
    changeBlock(line, SimZolt::TankHeight, 9000);
    const SimulatedDevice before = line.sim.device(0);
    for (const User::Step &leave : {User::press(HartActionInput::KeyCancel), User::closeByTitleBar()}) {
        line.clear();
        // A fresh user for each way out makes opens() count this pass alone.
        line.newUser().add(leave);
        QVERIFY(!line.run(procedure));
        QCOMPARE(line.commands(), QList<int>());
        // Proves that the window did open, so the empty command list comes from cancelling and not
        // from a procedure that never started.
        QCOMPARE(line.user().opens(), 1);
    }
    const SimulatedDevice after = line.sim.device(0);
    QCOMPARE(after.memory, before.memory);
    QCOMPARE(after.resets, 0);
}

void TestZoltEndToEnd::universalTestOnAConformingGauge()
{
    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();

    QVERIFY(line.run(QStringLiteral("Проверка универсальных команд")));
    QCOMPARE(line.user().opens(), 0);
    // Commands 11 and 21 with the wrong tags go twice: the line asks again when nobody answers.
    QCOMPARE(line.commands(), (QList<int>{1, 2, 5, 5, 11, 11, 21, 21, 13, 20, 11, 21}));
    QCOMPARE(line.progress().last(), 100);
    // Command 5 goes once to the polling address, then to the long address.
    QList<SimRequest> fives;
    // Both requests have the same command number, so the frame length is what tells them apart.
    for (const SimRequest &request : line.sim.requests()) {
        if (request.command == 5)
            fives << request;
    }
    QCOMPARE(fives.size(), 2);
    QVERIFY(!fives[0].longFrame);
    QVERIFY(fives[1].longFrame);

    // The expected lines are built from the parameters as they stand after the run, so this list
    // checks order, level and wording; the numbers themselves are checked by the read test.
    const auto text = [&](const HParameter *p) { return line.read<QString>([p] { return p->toString(); }); };
    const DeviceParameterMeasCommon &m = device->measCommon;
    // Levels: 1 success (Cyrillic "ОК" after a number, Latin "OK" alone), 3 detail.
    const QStringList expected{
        "1 № 1 ОК",
        "3 PV " + text(m.prValuePV) + " " + text(m.prUnitsPV),
        "1 OK",
        "1 № 2 ОК",
        "3 Ток " + text(m.prValueVI) + " мА",
        "3 Проценты " + text(device->variableByCode(3).prValue) + " %",
        "1 OK",
        "3 Проверка ответа на неподдерживаемые команды...",
        "1 № 5 ОК",
        "1 № 5 ОК",
        "1 № 11 ОК",
        "1 № 21 ОК",
        "1 № 13 ОК",
        "1 № 20 ОК",
        "1 № 11 ОК",
        "1 № 21 ОК"};
    QCOMPARE(testLines(line), expected);
    // An empty units text would appear alike in the log and in the expected list, so the
    // comparison above would pass. This check does not.
    QVERIFY(expected[1].endsWith(" мм"));
    // The Cyrillic and Latin letters look the same in the source. The bytes pin down which ones
    // the list holds, should a line be retyped on the wrong keyboard layout.
    QVERIFY(expected[0].endsWith(QString::fromUtf8("\xd0\x9e\xd0\x9a")));

    // The tags hold what the gauge holds, with nothing waiting to be written.
    QCOMPARE(line.value(device->infoCommon.info_tag), QVariant("SIM"));
    QCOMPARE(line.value(device->infoCommon.info_long_tag), QVariant("HART SIMULATOR"));
    QVERIFY(!line.read<bool>([device] { return device->infoCommon.info_tag->isChanged(); }));
    QVERIFY(!line.read<bool>([device] { return device->infoCommon.info_long_tag->isChanged(); }));
}

// A conforming gauge refuses command 5 with its proper code and stays silent to a foreign tag, so
// both an answer and a wrong code count as faults. Command 5 is tried in a short and a long frame,
// hence two errors. When 11 answers to any tag there is no repeat after silence, so 11 commands go
// out instead of 12.
void TestZoltEndToEnd::universalTestFindsFaults_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("answerCode");
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QList<int>>("sent");
    const QList<int> all{1, 2, 5, 5, 11, 11, 21, 21, 13, 20, 11, 21};

    QTest::newRow("5 answered") << 5 << 0 << QStringList{"№ 5 ОШИБКА!", "№ 5 ОШИБКА!"} << all;
    QTest::newRow("5 with the wrong code") << 5 << 2 << QStringList{"№ 5 ОШИБКА!", "№ 5 ОШИБКА!"} << all;
    QTest::newRow("11 answers any tag") << 11 << 0 << QStringList{"№ 11 ОШИБКА!"}
                                         << QList<int>{1, 2, 5, 5, 11, 21, 21, 13, 20, 11, 21};
    QTest::newRow("1 fails") << 1 << 6 << QStringList{"№ 1 ОШИБКА!"} << all;
}

void TestZoltEndToEnd::universalTestFindsFaults()
{
    QFETCH(int, command);
    QFETCH(int, answerCode);
    QFETCH(QStringList, errors);
    QFETCH(QList<int>, sent);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    const quint8 code = quint8(answerCode);
    // The handler replaces the gauge's own treatment of the command and ignores the request data.
    // With code 0 it returns a valid identity, so command 11 is answered even for a foreign tag;
    // with an error code the data stays empty.
    line.sim.setDeviceHandler(0, command, [code](SimulatedDevice &d, const QByteArray &) {
        return SimReply{code, code == 0 ? d.identity() : QByteArray()};
    });
    QVERIFY(!line.run(QStringLiteral("Проверка универсальных команд")));
    QStringList found;
    for (const LogRecorder::Entry &entry : line.log.entries()) {
        if (entry.text.contains("ОШИБКА!")) {
            QCOMPARE(entry.level, 0);
            found << entry.text;
        }
    }
    // The whole list is compared, so an extra error fails the test as well as a missing one. In
    // the row for 11 the later request with the right tag must pass, leaving a single error.
    QCOMPARE(found, errors);
    // Every step still ran.
    QCOMPARE(line.commands(), sent);
}

// stopAt is the command at which the port is interrupted, and -1 means no interruption. The first
// request with that number triggers it: for 5 the one in a short frame, for 21 the one with the
// wrong tag.
void TestZoltEndToEnd::universalTestPutsTagsBack_data()
{
    QTest::addColumn<int>("stopAt");
    QTest::addColumn<bool>("readsFail");
    QTest::newRow("stopped at the short-frame 5") << 5 << false;
    QTest::newRow("stopped at 21 with the wrong tag") << 21 << false;
    QTest::newRow("13 and 20 unanswered") << -1 << true;
}

// However the test ends, the frame mode is long again and the tags hold what they held, so no
// "*ERROR*" waits to be written to the gauge.
void TestZoltEndToEnd::universalTestPutsTagsBack()
{
    QFETCH(int, stopAt);
    QFETCH(bool, readsFail);

    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    if (readsFail) {
        line.sim.addFailure(silentAt(13));
        line.sim.addFailure(silentAt(20));
    }
    if (stopAt >= 0) {
        PortRunner *port = &line.port();
        // The hook runs while the procedure is still at work, which is how the interruption lands
        // in the middle of a chosen exchange.
        line.sim.setRequestHook([port, stopAt](const SimRequest &request) {
            if (request.command == stopAt)
                port->interrupt();
        });
    }
    bool interrupted = false;
    QVERIFY(!line.run(QStringLiteral("Проверка универсальных команд"), &interrupted));
    // Removed before the checks, because the reads further down use the same line and must not be
    // interrupted.
    line.sim.setRequestHook({});
    // run() fails in every row, so this flag is what separates a stopped test from one that ran to
    // its end with commands unanswered.
    QCOMPARE(interrupted, stopAt >= 0);
    if (readsFail) {
        // No read brought the tags back in between: the wrong ones went with their one exchange,
        // and 11 and 21 find the gauge by its own tags.
        QCOMPARE(line.log.count(QStringLiteral("№ 11 ОШИБКА!")), 0);
        QCOMPARE(line.log.count(QStringLiteral("№ 21 ОШИБКА!")), 0);
        QCOMPARE(line.sent().last().command, 21);
        // The gauge's own long tag, 14 characters, filled with zeros to the 32 bytes that the
        // command carries.
        QCOMPARE(line.sent().last().data, QByteArray("HART SIMULATOR").leftJustified(32, '\0'));
    }

    const DeviceParameterInfoCommon &info = device->infoCommon;
    QCOMPARE(line.value(info.info_tag), QVariant("SIM"));
    QCOMPARE(line.value(info.info_long_tag), QVariant("HART SIMULATOR"));
    QVERIFY(!line.read<bool>([&info] { return info.info_tag->isChanged() || info.info_long_tag->isChanged(); }));
    // Starts at -1, so the comparison fails if the lambda was not run. The mode is read inside
    // onPort(), where the protocol object is at hand for the port's work.
    int mode = -1;
    QVERIFY(line.onPort([&](HartHandler &) { mode = device->protocol->addressMode; }));
    QCOMPARE(mode, int(HartProtocol::LongAddress));
    // The gauge is reached by its long address again.
    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    QVERIFY(line.sim.requests().last().longFrame);
}

// Empty strings mean that the user typed nothing. The test looks at typedTag to decide whether to
// edit both tags, so the two columns are filled or left empty together.
void TestZoltEndToEnd::universalTestLeavesTheUsersTags_data()
{
    QTest::addColumn<QString>("typedTag");
    QTest::addColumn<QString>("typedLongTag");
    QTest::newRow("after Информация was read") << QString() << QString();
    QTest::newRow("with the user's tags typed") << QStringLiteral("LT-7") << QStringLiteral("LEVEL TANK 7");
}

// Run as users do, after "Информация" was read: the wrong tags go for commands 11 and 21 only, the
// device's own tags for the rest; the user's typed tags stay pending, and the next "Записать" sends
// what the user typed or nothing.
void TestZoltEndToEnd::universalTestLeavesTheUsersTags()
{
    QFETCH(QString, typedTag);
    QFETCH(QString, typedLongTag);
    ModelLine line;
    line.addModel(SimZolt::deviceTypeA);
    QVERIFY(line.search());
    auto *device = line.device<DeviceZolt>();
    const DeviceParameterInfoCommon &info = device->infoCommon;
    QVERIFY(line.readMenu(QStringLiteral("Информация")));
    if (!typedTag.isEmpty()) {
        // edit() changes the page only. The typed tags stay pending while the procedure runs,
        // which is the state it has to preserve.
        QVERIFY(line.edit(info.info_tag, typedTag));
        QVERIFY(line.edit(info.info_long_tag, typedLongTag));
    }
    line.clear();

    QVERIFY(line.run(QStringLiteral("Проверка универсальных команд")));
    QCOMPARE(line.log.count(QStringLiteral("№ 11 ОШИБКА!")), 0);
    QCOMPARE(line.log.count(QStringLiteral("№ 21 ОШИБКА!")), 0);
    // Even with other tags typed, the last command must carry the tag the gauge really holds; sent
    // with the typed one, it would find nobody.
    QCOMPARE(line.sent().last().command, 21);
    QCOMPARE(line.sent().last().data, QByteArray("HART SIMULATOR").leftJustified(32, '\0'));
    // The page must still show what the user typed, or the gauge's own tags if nothing was typed,
    // and not the wrong tags used in between.
    QCOMPARE(line.value(info.info_tag), QVariant(typedTag.isEmpty() ? QStringLiteral("SIM") : typedTag));
    QCOMPARE(line.value(info.info_long_tag),
             QVariant(typedLongTag.isEmpty() ? QStringLiteral("HART SIMULATOR") : typedLongTag));

    // The procedure itself must not have written any tag, so the gauge keeps its own until the
    // user asks for a write.
    QCOMPARE(line.sim.device(0).tag, QStringLiteral("SIM"));
    QCOMPARE(line.sim.device(0).longTag, QStringLiteral("HART SIMULATOR"));
    if (typedTag.isEmpty()) {
        QVERIFY(!line.read<bool>(
            [&info] { return info.info_tag->isChanged() || info.info_long_tag->isChanged(); }));
        // With nothing typed and nothing marked as changed there is nothing to write, so the row
        // ends here.
        return;
    }
    // The pending edits survived the procedure in full if this one write brings exactly the typed
    // tags to the gauge.
    QVERIFY(line.writeChanged());
    QCOMPARE(line.sim.device(0).tag, typedTag);
    QCOMPARE(line.sim.device(0).longTag, typedLongTag);
}

// Supplies main() for this test alone. The moc output is included after it because the class with
// Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestZoltEndToEnd)
#include "tst_zolt_e2e.moc"
