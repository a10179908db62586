// The measuring procedures of the two-input transmitters on a simulated line: the cold-junction trim
// of ТРЕЛ В-H and КАВТОН-ФЕНН Б-Ex and the graduations of КАВТОН-ФЕНН Б-Ex. Each is run to its end
// and left every other way; whatever the way out, the simulated transmitter has its settings back.
#include "deviceparametervariable.h"
#include "dualinputline.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parametertime.h"

#include "commontexts.h"
#include "simdualinput.h"
#include "simframe.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using User = ScriptedActionWindow;

// The block under this name holds a bare float; newLine fills it with the bytes of 2.5.
const QString damping0 = QStringLiteral("dual.damping.0");
// Byte offsets in the calibration block of commands 125 and 126.
constexpr int gainAt = 0;
// Gain and offset are neighbouring four-byte floats, at bytes 0 to 3 and 4 to 7.
constexpr int offsetAt = 4;
// The two correction switches are single bytes, 29 and 30, and the next float starts right behind
// them at 31. The tests expect 170 in a switch whose correction is off.
constexpr int inputCorrectionAt = 29;
constexpr int outputCorrectionAt = 30;
constexpr int r400At = 31;
constexpr int coldJunctionAt = 71;

// The settings a procedure may change for a while, as the simulated transmitter holds them.
QMap<QString, QByteArray> settings(const ModelLine &line)
{
    // Works on a copy of the simulated device, so a snapshot taken before a run is not touched by
    // it. The calibration block is left out on purpose: a successful run changes it, so the tests
    // compare it separately.
    const SimulatedDevice d = line.sim.device(0);
    QMap<QString, QByteArray> m;
    // A name the device does not hold gives an empty array in both snapshots, so the same list
    // serves the three models.
    for (const QString &name : {SimDualInput::profile, SimDualInput::sensor, SimDualInput::compensation, damping0,
                                SimDualInput::relayTest})
        m.insert(name, d.memory.value(name));
    // The fixed current is a field of the device and not a memory block, so it is added as bytes
    // to be compared along with the rest.
    m.insert(QStringLiteral("fixed current"), SimFrame::floatBytes(d.fixedCurrent));
    return m;
}

// Takes the block by value and returns the altered copy. Four bytes replace four, so everything
// behind them keeps its offset; a different length would shift the later coefficients.
QByteArray withFloat(QByteArray block, int at, float value)
{
    return block.replace(at, 4, SimFrame::floatBytes(value));
}

// Device variable 0 reads the values in turn; after `good` readings its quality turns poor.
void playReadings(ModelLine &line, const QList<float> &values, int good = -1)
{
    // The handler outlives this call and may be copied. The shared counter keeps one count for the
    // copies.
    auto turn = std::make_shared<int>(0);
    line.sim.setHandler(9, [turn, values, good](SimulatedDevice &d, const QByteArray &data) {
        // Counts from 0: with good = 8, readings 0 to 7 are good and the ninth is the first poor
        // one.
        const int n = (*turn)++;
        SimVariable &v = d.variables[0];
        // The list repeats when it runs out, so {0.125, 0.625} alternates and a single value stays
        // constant. It must not be empty, as its size is the divisor.
        v.value = values.at(n % values.size());
        // A negative good means the quality never drops. 0xC0 is the good status here and 0x40 the
        // poor one.
        v.status = good < 0 || n < good ? 0xC0 : 0x40;
        // The built-in handler forms the reply from the device, so value and status have to be set
        // before it is called.
        return SimCommands::builtIn(9)(d, data);
    });
}

// A transmitter whose settings all differ from what the procedures force.
ModelLine *newLine(quint16 type)
{
    // The caller owns the result; the tests put it in a unique_ptr at once.
    auto *line = new ModelLine;
    line->addModel(type);
    QByteArray compensation = state(*line, SimDualInput::compensation);
    compensation[2] = 0; // no compensation
    setState(*line, SimDualInput::compensation, compensation);
    // A damping of 2.5 makes a forgotten way back visible: had the device already held the forced
    // value, the snapshots would match without any restoring.
    setState(*line, damping0, SimFrame::floatBytes(2.5f));
    return line;
}

User::Step setTime(ParameterTime *time, const QTime &value)
{
    // The step runs later, when its window is open, so the lambda keeps its own copies of the
    // pointer and the value.
    return User::edit([time, value] { time->setValue(value); });
}

// Like setTime, for the measured and driven currents typed into the output graduation's windows.
User::Step setFloat(ParameterFloat *parameter, float value)
{
    return User::edit([parameter, value] { parameter->setValue(value); });
}

// The commands after the last reading of device variable 0.
QList<int> afterMeasurement(const ModelLine &line)
{
    // Traffic ending in 9, 9, 126, 1155, 1152 gives {126, 1155, 1152}. With no reading at all
    // lastIndexOf is -1 and the whole list comes back.
    const QList<int> all = line.commands();
    return all.mid(all.lastIndexOf(9) + 1);
}

// Command 40 carries the current as a float at the start of its data, and 0 releases the output. A
// list ending in 0.0 therefore shows that the loop was not left fixed.
QList<float> fixedCurrents(const ModelLine &line)
{
    QList<float> list;
    for (const ModelLine::Sent &s : line.sent()) {
        if (s.command == 40)
            list << SimFrame::toFloat(s.data, 0);
    }
    return list;
}

// The ways a window can be left without confirming. They are kept apart because each reaches the
// procedure by a different path, while the same restoring is expected from them.
enum WayOut
{
    CancelButton,
    TitleBar,
    StopButton,
    OtherButton
};

// Turns a way out into the step that performs it. OtherButton presses KeyClose, which is neither
// the cancel key nor one of the keys that go on.
User::Step leave(ModelLine &line, WayOut way)
{
    switch (way) {
    case CancelButton:
        return User::press(HartActionInput::KeyCancel);
    case TitleBar:
        return User::closeByTitleBar();
    case StopButton:
        return line.user().stopButton();
    case OtherButton:
        break;
    }
    return User::press(HartActionInput::KeyClose);
}

} // namespace

// Needed for WayOut to be a test data column, since QtTest stores the cells by meta type. The
// macro has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(WayOut)

class TestDualInputGraduation : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    // QtTest pairs a slot with its _data slot by name and runs it once per row, so the two must be
    // renamed together.
    void coldJunctionTrim_data();
    void coldJunctionTrim();
    void coldJunctionTrimWaysOut_data();
    void coldJunctionTrimWaysOut();
    void coldJunctionFailedRestore();
    void coldJunctionStaleReading();

    void inputGraduation_data();
    void inputGraduation();
    void inputGraduationWaysOut_data();
    void inputGraduationWaysOut();

    void outputGraduation_data();
    void outputGraduation();
    void outputGraduationWaysOut_data();
    void outputGraduationWaysOut();
    void outputRangePresets();

    void pendingEditStaysTheUsers_data();
    void pendingEditStaysTheUsers();
};

void TestDualInputGraduation::coldJunctionTrim_data()
{
    // An empty error means the trim must succeed; otherwise the text is the log entry expected. A
    // good of -1 keeps the quality good throughout.
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<int>("good");
    QTest::addColumn<QString>("error");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("ТРЕЛ В-H mean 0.375") << SimDualInput::trelC << QList<float>{0.375f} << -1 << QString();
    // This row and the next fix the limit from both sides: nine good readings are enough, eight
    // are not.
    QTest::newRow("nine good readings") << SimDualInput::fennB << QList<float>{0.375f} << 9 << QString();
    QTest::newRow("eight good readings") << SimDualInput::fennB << QList<float>{0.375f} << 8 << "Ошибка измерений!";
    // The limit is inclusive: 0.625 - 0.125 is exactly 0.5 in binary and still passes, while 0.625
    // - 0 in the next row does not.
    QTest::newRow("spread of 0.5") << SimDualInput::fennB << QList<float>{0.125f, 0.625f} << -1 << QString();
    QTest::newRow("spread above 0.5") << SimDualInput::fennB << QList<float>{0.0f, 0.625f} << -1
                                      << "Шум сигнала превышает допустимый предел (" +
                                             formatFixedTrimmed(0.625, 3) + " > " + formatFixedTrimmed(0.5, 3) +
                                             ")!";
    // The status stays good here, so it is the value itself that must be rejected.
    QTest::newRow("not a number") << SimDualInput::fennB << QList<float>{nan} << -1 << "Ошибка измерений!";
}

// Offset 1.25 and a mean of 0.375 give 0.875; too few or too noisy readings write nothing. The
// sensor and compensation forced for the measurement go back either way.
void TestDualInputGraduation::coldJunctionTrim()
{
    QFETCH(quint16, type);
    QFETCH(QList<float>, values);
    QFETCH(int, good);
    QFETCH(QString, error);
    std::unique_ptr<ModelLine> line(newLine(type));
    // The known offset goes into the simulated device before the search, and the whole block is
    // kept so that a failed trim can be compared byte by byte.
    const QByteArray block = withFloat(state(*line, SimDualInput::calibration), coldJunctionAt, 1.25f);
    setState(*line, SimDualInput::calibration, block);
    const auto before = settings(*line);
    QVERIFY(line->search());
    HartDevice *device = line->device();
    DualInputParameters &p = dual(device);
    // Installed after the search, so nothing the search sends can use up a reading.
    playReadings(*line, values, good);

    // The steps are queued before run() and played when the window opens: first the wait, then the
    // key that starts the trim.
    line->user().add(setTime(p.prActionTrimWait, QTime(0, 2, 0)));
    line->user().add(User::press(HartActionInput::KeyTrim));
    const bool done = line->run(actions(device).actionColdJunctionTrim);
    QCOMPARE(done, error.isEmpty());
    // 1025 and 1026 go out before anything is changed; then 1152 forces the sensor and 1155 the
    // compensation.
    QCOMPARE(line->commands().mid(0, 4), (QList<int>{1025, 1026, 1152, 1155}));
    QCOMPARE(settings(*line), before);
    if (!error.isEmpty()) {
        QCOMPARE(line->log.withText(error).value(0).level, uchar(0));
        QCOMPARE(state(*line, SimDualInput::calibration), block);
        // No 126 after the last reading: the calibration is not written and just the way back
        // follows, in the reverse order of the forcing.
        QCOMPARE(afterMeasurement(*line), (QList<int>{1155, 1152}));
        return;
    }
    // The new coefficient is written while the forced settings are still in place, and they go
    // back after it.
    QCOMPARE(afterMeasurement(*line), (QList<int>{126, 1155, 1152}));
    // With two alternating values the mean of the pair is the mean of the run as long as both are
    // sampled equally often: (0.125 + 0.625) / 2 is 0.375, the same as in the single-value rows.
    const float mean = values.size() == 1 ? values.first() : (values.at(0) + values.at(1)) / 2;
    QCOMPARE(SimFrame::toFloat(state(*line, SimDualInput::calibration), coldJunctionAt), 1.25f - mean);
    // The figures in the message are literals for a mean of 0.375, so the text is checked just for
    // the plain rows.
    if (good < 0 && values.size() == 1) {
        const QString success = "Измеренное значение: " + formatFixedTrimmed(0.375, 3) +
                                " Новое значение: " + formatFixedTrimmed(0.875, 3);
        const QStringList texts = line->log.texts().filter(success);
        QCOMPARE(texts.size(), 1);
        QVERIFY(texts.first().startsWith("Расчет коэффициента... Текущий: "));
    }
}

void TestDualInputGraduation::coldJunctionTrimWaysOut_data()
{
    // The name selects how the simulated line is disturbed below; each disturbance hits a
    // different stage of the trim.
    QTest::addColumn<QString>("way");
    QTest::newRow("stop button while measuring") << "stop";
    QTest::newRow("coefficient write refused") << "write";
    QTest::newRow("compensation refused") << "compensation";
}

// Every way out after the sensor was forced sends the way back, the later change first.
void TestDualInputGraduation::coldJunctionTrimWaysOut()
{
    QFETCH(QString, way);
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const auto before = settings(*line);
    const QByteArray block = state(*line, SimDualInput::calibration);
    QVERIFY(line->search());
    HartDevice *device = line->device();
    DualInputParameters &p = dual(device);
    playReadings(*line, {0.375f});
    if (way == "stop") {
        // The hook interrupts the port at the first reading, when sensor and compensation are both
        // forced already.
        PortRunner *port = &line->port();
        line->sim.setRequestHook([port](const SimRequest &r) {
            if (r.command == 9)
                port->interrupt();
        });
    } else if (way == "write") {
        // With 126 lacking, the measurement completes and the failure comes at the write, the last
        // step before the restoring.
        line->sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(126); });
    } else {
        line->sim.updateDevice(0, [](SimulatedDevice &d) { d.lackingCommands.insert(1155); });
    }
    line->user().add(setTime(p.prActionTrimWait, QTime(0, 2, 0)));
    line->user().add(User::press(HartActionInput::KeyTrim));
    QVERIFY(!line->run(actions(device).actionColdJunctionTrim));
    // The hook is taken off as soon as the run is over, so that it cannot act on later traffic.
    line->sim.setRequestHook({});
    QCOMPARE(state(*line, SimDualInput::calibration), block);
    QCOMPARE(settings(*line), before);
    const QList<int> commands = line->commands();
    // The refused 1155 appears twice, once as the forcing and once as its way back: a change that
    // was answered with an error is still undone. No command 9 is in the list, as the measurement
    // never starts.
    if (way == "compensation")
        QCOMPARE(commands, (QList<int>{1025, 1026, 1152, 1155, 1155, 1152}));
    else
        QCOMPARE(commands.mid(commands.size() - 2), (QList<int>{1155, 1152}));
}

// A way back the device refuses is an error in the log and fails the procedure; the others still go.
void TestDualInputGraduation::coldJunctionFailedRestore()
{
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::trelC));
    QVERIFY(line->search());
    HartDevice *device = line->device();
    playReadings(*line, {0.375f});
    // Counts the sensor writes across calls of the handler: the first is the forcing and is
    // accepted, the later ones are the way back and are refused.
    auto sensorWrites = std::make_shared<int>(0);
    line->sim.setDeviceHandler(0, 1152, [sensorWrites](SimulatedDevice &d, const QByteArray &data) {
        if (++*sensorWrites > 1)
            return SimReply::fail(SimCommands::invalidSelection);
        // This handler takes the place of the normal one, so it must store the two bytes itself.
        // Bytes 1 and 2 of the request go to the same place in the sensor block.
        QByteArray &sensor = d.memory[SimDualInput::sensor];
        sensor.replace(1, 2, data.mid(1, 2));
        return SimReply::ok(data);
    });
    line->user().add(setTime(dual(device).prActionTrimWait, QTime(0, 2, 0)));
    line->user().add(User::press(HartActionInput::KeyTrim));
    // The run fails although the coefficient was written, as the 126 in the list below shows.
    QVERIFY(!line->run(actions(device).actionColdJunctionTrim));
    // The refused way back goes once more.
    QCOMPARE(afterMeasurement(*line), (QList<int>{126, 1155, 1152, 1152}));
    const auto failed = line->log.withText(QStringLiteral("Ошибка восстановления типа сенсора и схемы подключения"));
    // Two refused attempts make one log entry, not two.
    QCOMPARE(failed.size(), 1);
    QCOMPARE(failed.first().level, uchar(0));
    // The compensation is back at the 0 set by newLine, so the sensor's refusal did not stop the
    // other restoring.
    QCOMPARE(state(*line, SimDualInput::compensation).at(2), char(0));
}

// Replies that no longer carry the reading (the device says it lacks command 9) give no samples:
// the value of an earlier reply is never taken again.
void TestDualInputGraduation::coldJunctionStaleReading()
{
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const QByteArray block = state(*line, SimDualInput::calibration);
    QVERIFY(line->search());
    HartDevice *device = line->device();
    auto turn = std::make_shared<int>(0);
    line->sim.setHandler(9, [turn](SimulatedDevice &d, const QByteArray &data) {
        // Three readings are answered and the later ones refused. Three are below the nine the
        // trim needs; if 0.375 were taken again from the last good reply, the trim would collect
        // enough samples and write.
        if (++*turn > 3)
            return SimReply::fail(SimCommands::notImplemented);
        d.variables[0].value = 0.375f;
        return SimCommands::builtIn(9)(d, data);
    });
    line->user().add(setTime(dual(device).prActionTrimWait, QTime(0, 2, 0)));
    line->user().add(User::press(HartActionInput::KeyTrim));
    QVERIFY(!line->run(actions(device).actionColdJunctionTrim));
    // The missing samples are reported once for the run, not once per refused reply.
    QCOMPARE(line->log.count(QStringLiteral("Ошибка измерений!")), 1);
    QCOMPARE(state(*line, SimDualInput::calibration), block);
}

void TestDualInputGraduation::inputGraduation_data()
{
    // The coefficient starts at 1.0, so the written one is 300 / reading. 300 / 297 is about
    // 1.0101 and accepted; 300 / 250 is 1.2, above 1.1, and gives 1.0. The quotient is formed in
    // long double and rounded to float once.
    QTest::addColumn<float>("reading");
    QTest::addColumn<float>("written");
    QTest::newRow("300 over 297") << 297.0f << float(300.0L / 297.0L);
    QTest::newRow("300 over 250 rejected") << 250.0f << 1.0f;
}

// Range R 0...400 Ом against 300 Ом: the coefficient scales by reference over mean; outside 0.9 to
// 1.1 the standard 1.0 is offered. The configuration goes back the other way round after.
void TestDualInputGraduation::inputGraduation()
{
    QFETCH(float, reading);
    QFETCH(float, written);
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const QByteArray block = withFloat(state(*line, SimDualInput::calibration), r400At, 1.0f);
    setState(*line, SimDualInput::calibration, block);
    const auto before = settings(*line);
    QVERIFY(line->search());
    auto *device = line->device<DeviceFennB>();
    QVERIFY(device);
    playReadings(*line, {reading});

    // KeySet starts the measurement in the first window; KeyWrite confirms the coefficient in the
    // second.
    line->user().add(setTime(device->graduation.prPauseIn, QTime(0, 2, 0)));
    line->user().add(User::press(HartActionInput::KeySet));
    line->user().add(User::press(HartActionInput::KeyWrite));
    // The reading comes from the same float literal as the row, so comparing with == is exact.
    const bool accepted = reading == 297.0f;
    // A rejected coefficient makes the run report failure even though the user confirms and the
    // standard value is written.
    QCOMPARE(line->run(device->actions.actionGraduationR400), accepted);
    const QString rejected =
        QStringLiteral("Вычисленный коэффициент выходит за допустимые пределы, установлено стандартное значение!");
    QCOMPARE(line->log.count(rejected), accepted ? 0 : 1);
    // The first four commands come before any change; the six from 147 on force the settings for
    // the measurement.
    QCOMPARE(line->commands().mid(0, 10), (QList<int>{146, 1025, 125, 54, 147, 40, 1152, 1154, 126, 55}));
    // Index 6 is the 1152 in the list above; its bytes 1 and 2 carry the forced sensor type and
    // wiring.
    QCOMPARE(line->sent().at(6).data.mid(1, 2), QByteArray::fromHex("0104"));
    // The output is held at 12 mA while the input is graduated, then released.
    QCOMPARE(fixedCurrents(*line), (QList<float>{12.0f, 0.0f}));
    // The written coefficient is for the uncorrected input, so the input correction stays off;
    // everything else goes back.
    QCOMPARE(afterMeasurement(*line), (QList<int>{126, 55, 1154, 1152, 40, 147}));
    const QByteArray after = state(*line, SimDualInput::calibration);
    QCOMPARE(SimFrame::toFloat(after, r400At), written);
    // Makes sure the switch was not at the expected value from the start; otherwise the next check
    // would prove nothing.
    QVERIFY(block.at(inputCorrectionAt) != after.at(inputCorrectionAt));
    QCOMPARE(quint8(after.at(inputCorrectionAt)), quint8(170));
    // Takes the original block with just the switch changed and compares it with the result whose
    // coefficient is set back to 1.0. Equality shows that no other byte of the calibration was
    // altered.
    QByteArray expected = block;
    expected[inputCorrectionAt] = after.at(inputCorrectionAt);
    QCOMPARE(withFloat(after, r400At, 1.0f), expected);
    QCOMPARE(settings(*line), before);
    QCOMPARE(line->log.count("Запись коэффициента " + formatGeneral(double(written), 8) + "..."), 1);
}

void TestDualInputGraduation::inputGraduationWaysOut_data()
{
    // With atConfirmation false the way is not played as a window step: the run ends through the
    // interrupt or the refused command. A lacking of 0 means the device supports everything it
    // normally does.
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<bool>("atConfirmation");
    QTest::addColumn<int>("lacking");
    QTest::newRow("Cancel at the coefficient") << CancelButton << true << 0;
    QTest::newRow("title bar at the coefficient") << TitleBar << true << 0;
    QTest::newRow("another button at the coefficient") << OtherButton << true << 0;
    QTest::newRow("stop button while measuring") << StopButton << false << 0;
    // The way given in this row and the next is a mere filler; the refusal ends the run before the
    // second window.
    QTest::newRow("sensor connection refused") << CancelButton << false << 1154;
    QTest::newRow("damping refused") << CancelButton << false << 55;
}

// Nothing of what the graduation changed stays in the device, whatever way it ends.
void TestDualInputGraduation::inputGraduationWaysOut()
{
    QFETCH(WayOut, way);
    QFETCH(bool, atConfirmation);
    QFETCH(int, lacking);
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const QByteArray block = withFloat(state(*line, SimDualInput::calibration), r400At, 1.0f);
    setState(*line, SimDualInput::calibration, block);
    const auto before = settings(*line);
    QVERIFY(line->search());
    auto *device = line->device<DeviceFennB>();
    playReadings(*line, {297.0f});
    if (lacking)
        line->sim.updateDevice(0, [lacking](SimulatedDevice &d) { d.lackingCommands.insert(lacking); });
    line->user().add(setTime(device->graduation.prPauseIn, QTime(0, 2, 0)));
    // The first window is always started, so the settings are being forced by the time the run is
    // broken off.
    line->user().add(User::press(HartActionInput::KeySet));
    if (atConfirmation)
        line->user().add(leave(*line, way));
    // The stop comes from the request hook at the first reading, since no window step could be
    // timed to fall into the measurement.
    if (way == StopButton) {
        PortRunner *port = &line->port();
        line->sim.setRequestHook([port](const SimRequest &r) {
            if (r.command == 9)
                port->interrupt();
        });
    }
    QVERIFY(!line->run(device->actions.actionGraduationR400));
    line->sim.setRequestHook({});
    QCOMPARE(settings(*line), before);
    // The full block is compared, input correction switch included: unlike after a completed
    // graduation, the switch goes back as well.
    QCOMPARE(state(*line, SimDualInput::calibration), block);
    QCOMPARE(line->log.count(QStringLiteral("Запись коэффициента 1.0101011...")), 0);
    // Nothing after the refused 1154 is sent: neither 126 nor 55 appears. The way back starts with
    // 1154 itself and undoes the changes in reverse, down to 147.
    if (lacking == 1154)
        QCOMPARE(line->commands(), (QList<int>{146, 1025, 125, 54, 147, 40, 1152, 1154, 1154, 1152, 40, 147}));
}

void TestDualInputGraduation::outputGraduation_data()
{
    QTest::addColumn<qint16>("mode");
    QTest::addColumn<float>("gain");
    QTest::addColumn<float>("highOut");
    QTest::addColumn<float>("lowReading");
    QTest::addColumn<float>("highReading");
    QTest::addColumn<QList<float>>("driven");
    QTest::addColumn<double>("newGain");
    QTest::addColumn<double>("newOffset");
    // The new gain is 2600 * (20 - 4) / (20.2 - 4.1) = 2583.85. The offset keeps the code at 4 mA:
    // 2600 * 4 - 2583.85 * 4.1 = -193.79.
    QTest::newRow("4..20 мА") << qint16(1) << 2600.0f << 20.0f << 4.1f << 20.2f << QList<float>{4.0f, 20.0f, 0.0f}
                              << 2583.85 << -193.79;
    // Readings of 4 and 15 would raise the gain by 16 / 11, which is refused. The row starts with
    // the standard gain, so the rejection shows in the offset, which goes from 0 to its standard
    // value.
    QTest::newRow("out of tolerance") << qint16(1) << 2608.165559f << 20.0f << 4.0f << 15.0f
                                      << QList<float>{4.0f, 20.0f, 0.0f} << double(2608.165559f)
                                      << double(-5.81855861f);
    // The device drives at most 23 mA: the figures use what it was told to drive.
    QTest::newRow("upper current above 23 mA") << qint16(0) << 2600.0f << 25.0f << 4.0f << 23.0f
                                               << QList<float>{4.0f, 23.0f, 0.0f} << 2600.0 << 0.0;
}

// Gain and offset from the two driven and measured currents; the fixed current goes back after,
// and the output correction stays off: the written coefficients were measured without it.
void TestDualInputGraduation::outputGraduation()
{
    QFETCH(qint16, mode);
    QFETCH(float, gain);
    QFETCH(float, highOut);
    QFETCH(float, lowReading);
    QFETCH(float, highReading);
    QFETCH(QList<float>, driven);
    QFETCH(double, newGain);
    QFETCH(double, newOffset);
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const QByteArray block =
        withFloat(withFloat(state(*line, SimDualInput::calibration), gainAt, gain), offsetAt, 0.0f);
    // Gain and offset start from known figures because the new coefficients are computed from the
    // old ones.
    setState(*line, SimDualInput::calibration, block);
    const auto before = settings(*line);
    QVERIFY(line->search());
    auto *device = line->device<DeviceFennB>();
    DeviceFennBGraduation &g = device->graduation;

    // The range and the pause are chosen in the first window. Five seconds is set for the pause in
    // both output graduation tests.
    line->user().add(User::edit([&g, mode] {
        g.prMode->setValue(mode);
        g.prPauseOut->setValue(QTime(0, 0, 5));
    }));
    line->user().add(User::press(HartActionInput::KeySet));
    // ModeOther opens one more window, where the upper current is typed; the other ranges have it
    // preset.
    if (mode == DeviceFennBGraduation::ModeOther) {
        line->user().add(setFloat(g.prOutHi, highOut));
        line->user().add(User::press(HartActionInput::KeySet));
    }
    // Each reading is typed while its current is driven, the low one first. The last key confirms
    // the computed coefficients.
    line->user().add(setFloat(g.prMeasLo, lowReading));
    line->user().add(User::press(HartActionInput::KeySet));
    line->user().add(setFloat(g.prMeasHi, highReading));
    line->user().add(User::press(HartActionInput::KeySet));
    line->user().add(User::press(HartActionInput::KeyWrite));
    // Picks out the out-of-tolerance row by its pair of readings. As with the input, the standard
    // values are written but the run reports failure.
    const bool accepted = lowReading != 4.0f || highReading != 15.0f;
    QCOMPARE(line->run(device->actions.actionGraduationOutput), accepted);
    const QString rejected =
        QStringLiteral("Вычисленные коэффициенты выходят за допустимые пределы, установлено стандартное значение!");
    QCOMPARE(line->log.count(rejected), accepted ? 0 : 1);
    // The extra window of ModeOther moves the first reading's title from index 1 to 2.
    QCOMPARE(line->user().titles().at(mode == DeviceFennBGraduation::ModeOther ? 2 : 1),
             QStringLiteral("Ввод измеренного значения тока..."));
    QCOMPARE(fixedCurrents(*line), driven);
    QCOMPARE(line->commands().first(), 125);
    // The first 40 drives the upper current, 126 writes the coefficients, and the last 40 releases
    // the output. No second 126 follows, so the correction switch stays as written.
    QCOMPARE(line->commands().mid(line->commands().size() - 3), (QList<int>{40, 126, 40}));

    const QByteArray after = state(*line, SimDualInput::calibration);
    // The expected figures are rounded to two decimals, hence the margin of 0.01.
    QVERIFY(qAbs(SimFrame::toFloat(after, gainAt) - newGain) < 0.01);
    QVERIFY(qAbs(SimFrame::toFloat(after, offsetAt) - newOffset) < 0.01);
    QVERIFY(block.at(outputCorrectionAt) != after.at(outputCorrectionAt));
    QCOMPARE(quint8(after.at(outputCorrectionAt)), quint8(170));
    // The same comparison as for the input graduation, with gain and offset put back to their
    // starting figures and the output switch taken from the result.
    QByteArray expected = block;
    expected[outputCorrectionAt] = after.at(outputCorrectionAt);
    QCOMPARE(withFloat(withFloat(after, gainAt, gain), offsetAt, 0.0f), expected);
    QCOMPARE(settings(*line), before);
}

void TestDualInputGraduation::outputGraduationWaysOut_data()
{
    QTest::addColumn<WayOut>("way");
    // window is the number of windows passed with KeySet before leaving: 0 is the range, 1 the low
    // reading, 2 the high reading, 3 the coefficients.
    QTest::addColumn<int>("window");
    QTest::newRow("Cancel at the range") << CancelButton << 0;
    QTest::newRow("Cancel at the low reading") << CancelButton << 1;
    QTest::newRow("title bar at the high reading") << TitleBar << 2;
    QTest::newRow("stop button at the high reading") << StopButton << 2;
    QTest::newRow("Cancel at the coefficients") << CancelButton << 3;
    QTest::newRow("another button at the coefficients") << OtherButton << 3;
}

// The fixed current is released and the correction switch set back whatever way the window goes.
void TestDualInputGraduation::outputGraduationWaysOut()
{
    QFETCH(WayOut, way);
    QFETCH(int, window);
    std::unique_ptr<ModelLine> line(newLine(SimDualInput::fennB));
    const QByteArray block = state(*line, SimDualInput::calibration);
    const auto before = settings(*line);
    QVERIFY(line->search());
    auto *device = line->device<DeviceFennB>();
    DeviceFennBGraduation &g = device->graduation;
    line->user().add(User::edit([&g] { g.prPauseOut->setValue(QTime(0, 0, 5)); }));
    // The readings are left as the windows offer them, since it is the way out that matters here
    // and not the figures.
    for (int i = 0; i < window; ++i)
        line->user().add(User::press(HartActionInput::KeySet));
    line->user().add(leave(*line, way));
    QVERIFY(!line->run(device->actions.actionGraduationOutput));
    // One window more than were passed: nothing opens after the one that was left.
    QCOMPARE(line->user().opens(), window + 1);
    QCOMPARE(settings(*line), before);
    QCOMPARE(state(*line, SimDualInput::calibration), block);
    // The calibration write is last even when the first window is cancelled. A completed
    // graduation ends with 40 instead, because its switch is not set back.
    QCOMPARE(line->commands().last(), 126);
    // Both switches are looked at in the request itself, so the last write is shown to carry the
    // original bytes and not merely to have been sent.
    QCOMPARE(line->sent().last().data.at(outputCorrectionAt), block.at(outputCorrectionAt));
    QCOMPARE(line->sent().last().data.at(inputCorrectionAt), block.at(inputCorrectionAt));
}

void TestDualInputGraduation::outputRangePresets()
{
    ModelLine line;
    line.addModel(SimDualInput::fennB);
    QVERIFY(line.search());
    auto *device = line.device<DeviceFennB>();
    DeviceFennBGraduation &g = device->graduation;
    struct Case
    {
        qint16 mode;
        float high;
        bool typed;
    };
    // Mode 0 stands between the two presets, so the upper current becomes writable and then has to
    // be locked again by mode 1.
    for (const Case &c : {Case{2, 19.2f, false}, Case{0, 20.0f, true}, Case{1, 20.0f, false}}) {
        line.read<bool>([&] {
            g.setOutputRange(c.mode);
            return true;
        });
        QCOMPARE(line.value(g.prOutLo), QVariant(double(4.0f)));
        // 19.2f widened to double is not 19.2. The expected value is widened in the same way, so
        // the two match.
        QCOMPARE(line.value(g.prOutHi), QVariant(double(c.high)));
        QCOMPARE(line.value(g.prMeasHi), QVariant(double(c.high)));
        // Shown as the currents are, not with the float's last digits ("19.200001").
        const QString shown = formatFixedTrimmed(c.high == 20.0f ? 20.0 : 19.2, 3);
        QCOMPARE(line.read<QString>([&] { return g.prOutHi->toString(); }), shown);
        QCOMPARE(line.read<QString>([&] { return g.prMeasHi->toString(); }), shown);
        // The upper current can be typed in mode 0 alone; in the preset ranges it follows from the
        // choice.
        QCOMPARE(g.prOutHi->isWritable(), c.typed);
    }
}

// The macro only defines main, so the pending-edit slots declared in the class may be defined
// below it.
QTEST_GUILESS_MAIN(TestDualInputGraduation)
#include "tst_dualinput_graduation.moc"

namespace {
// A setting a procedure remembers and forces, by the name of its row.
HParameter *setting(HartDevice *device, const QString &name)
{
    // An unknown name gives a null pointer, which the test catches with QVERIFY. Damping belongs
    // to a variable and not to DualInputParameters, so it is looked up apart and needs a
    // DeviceFennB.
    DualInputParameters &p = dual(device);
    const QHash<QString, HParameter *> settings{
        {"profile", p.conf_safety_profile},      {"input diagnostic", p.conf_input_diagnostic},
        {"sensor type", p.conf_probe_type},      {"wiring", p.conf_sensor_connection},
        {"connection", p.conf_probe_connection}, {"compensation", p.conf_comp_type},
    };
    if (name == "damping")
        return dynamic_cast<DeviceFennB *>(device)->findVariable(0).prDamping;
    return settings.value(name);
}
} // namespace

void TestDualInputGraduation::pendingEditStaysTheUsers_data()
{
    // The name must be one that setting() knows, and the edit must differ from what the device
    // holds, or there would be nothing pending; the test checks both.
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("edit");
    const QString trim = QStringLiteral("trim"), r400 = QStringLiteral("R400");
    QTest::newRow("ТРЕЛ В-H trim, sensor type 1")
        << SimDualInput::trelC << trim << "sensor type" << QVariant(1);
    QTest::newRow("ФЕНН Б trim, sensor type 1")
        << SimDualInput::fennB << trim << "sensor type" << QVariant(1);
    // 137 is 0x89, the very type the trim forces. With the pending edit equal to the forced value,
    // the write must still go out and the edit must not count as written.
    QTest::newRow("ФЕНН Б trim, type K") << SimDualInput::fennB << trim << "sensor type" << QVariant(137);
    QTest::newRow("ФЕНН Б trim, wiring") << SimDualInput::fennB << trim << "wiring" << QVariant(3);
    QTest::newRow("ФЕНН Б trim, compensation")
        << SimDualInput::fennB << trim << "compensation" << QVariant(1);
    QTest::newRow("ФЕНН Б trim, profile typed meanwhile")
        << SimDualInput::fennB << QStringLiteral("trim, typed meanwhile") << "profile" << QVariant(137);
    QTest::newRow("R400, profile NAMUR") << SimDualInput::fennB << r400 << "profile" << QVariant(137);
    QTest::newRow("R400, diagnostics off")
        << SimDualInput::fennB << r400 << "input diagnostic" << QVariant(0xAA);
    // Type 1 is also what the graduation forces, so this is the matching case for R400.
    QTest::newRow("R400, sensor type 1") << SimDualInput::fennB << r400 << "sensor type" << QVariant(1);
    QTest::newRow("R400, wiring") << SimDualInput::fennB << r400 << "wiring" << QVariant(2);
    QTest::newRow("R400, connection") << SimDualInput::fennB << r400 << "connection" << QVariant(240);
    QTest::newRow("R400, damping") << SimDualInput::fennB << r400 << "damping" << QVariant(7.0);
}

// A setting the user changed and has not written yet: the procedure remembers, forces and puts
// back what the device holds, and the edit stays pending, as typed, sent by nobody.
void TestDualInputGraduation::pendingEditStaysTheUsers()
{
    QFETCH(quint16, type);
    QFETCH(QString, procedure);
    QFETCH(QString, name);
    QFETCH(QVariant, edit);
    std::unique_ptr<ModelLine> line(newLine(type));
    const auto before = settings(*line);
    const QByteArray block = withFloat(state(*line, SimDualInput::calibration), r400At, 1.0f);
    setState(*line, SimDualInput::calibration, block);
    QVERIFY(line->search());
    HartDevice *device = line->device();
    // Everything is read first, so that held is the device's value and the edit is a real
    // difference from it.
    QVERIFY(line->readAll());
    HParameter *parameter = setting(device, name);
    QVERIFY(parameter);
    const QVariant held = line->value(parameter);
    QVERIFY(held != edit);
    // In this row the edit is not made now but from inside the trim's window. The procedure name
    // is cut back to "trim" so that the branches below treat it as one.
    const bool meanwhile = procedure == "trim, typed meanwhile";
    if (meanwhile)
        procedure = "trim";
    else
        QVERIFY(line->edit(parameter, edit));
    // The constant reading fits the procedure: 0.375 as the cold-junction mean, 297 against the
    // 300 reference.
    playReadings(*line, {procedure == "trim" ? 0.375f : 297.0f});
    // The indexes into sent() and commands() below count from the start of the procedure, so the
    // earlier traffic must be gone.
    line->clear();

    if (procedure == "trim") {
        ModelLine *page = line.get();
        // On the device page, as the GUI thread does, while the trim's window waits.
        if (meanwhile)
            line->user().add([page, parameter, edit](HartActionInput &) { page->edit(parameter, edit); });
        line->user().add(setTime(dual(device).prActionTrimWait, QTime(0, 2, 0)));
        line->user().add(User::press(HartActionInput::KeyTrim));
        QVERIFY(line->run(actions(device).actionColdJunctionTrim));
        // Measured as a type K thermocouple with the internal junction, whatever the edit.
        const ModelLine::Sent forced = line->sent().at(2);
        QCOMPARE(forced.command, 1152);
        // 0x89 is 137, the forced type. Had the pending edit been sent instead, its code would
        // stand here, 1 for example.
        QCOMPARE(forced.data.mid(1, 2), QByteArray::fromHex("8904"));
        QCOMPARE(line->commands().mid(3, 1), QList<int>{1155});
        // The trim subtracts the mean from whatever offset the device had, so the check needs no
        // fixed starting figure.
        QCOMPARE(SimFrame::toFloat(state(*line, SimDualInput::calibration), coldJunctionAt),
                 SimFrame::toFloat(block, coldJunctionAt) - 0.375f);
    } else {
        auto *fenn = line->device<DeviceFennB>();
        line->user().add(setTime(fenn->graduation.prPauseIn, QTime(0, 2, 0)));
        line->user().add(User::press(HartActionInput::KeySet));
        line->user().add(User::press(HartActionInput::KeyWrite));
        QVERIFY(line->run(fenn->actions.actionGraduationR400));
        // The starting coefficient was set to 1.0, so the result is the plain ratio of reference
        // to reading.
        QCOMPARE(SimFrame::toFloat(state(*line, SimDualInput::calibration), r400At), float(300.0L / 297.0L));
    }
    // The device is back at its own values, not at the user's edit: restoring from the edited
    // parameter would show up here.
    QCOMPARE(settings(*line), before);
    if (meanwhile) {
        // The page takes no edits while a procedure runs: a value that reaches the rules meanwhile
        // is the procedure's, and goes with it.
        QCOMPARE(line->value(parameter), held);
        // Nothing is left pending either, so a later write cannot send the value typed during the
        // run.
        QVERIFY(!line->read<bool>([parameter] { return parameter->isChanged(); }));
        return;
    }
    // Still the user's, still waiting for "Записать".
    QCOMPARE(line->value(parameter), edit);
    // The value alone would not do: without the changed mark the edit would look as if the device
    // already held it.
    QVERIFY(line->read<bool>([parameter] { return parameter->isChanged(); }));
}
