// The common procedures of every device, end to end: the program's device object on a port worker
// talks HART over a pseudo-terminal to the simulator, and a scripted user answers its windows.
#include "deviceparametervariable.h"
#include "deviceparametervariabletrim.h"
#include "hartaction.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdevicecommonactionslots.h"
#include "harthandler.h"
#include "hartmenu.h"

#include "modelline.h"
#include "simframe.h"

#include "commontexts.h"
#include "configurator.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

namespace {

// Runs device procedures against a simulated device and judges them by what reached the device,
// the state it is left in, the values on the program's side and the log. A test puts a device on a
// ModelLine, searches, queues the user's steps where the procedure opens a window, and only then
// runs it; the device object comes from the search, so nothing can be set on it earlier. Two
// settings are static and outlive a test, the command 80 switch and the procedure time, so init
// and ProgramTime put them back.
const quint16 otherMaker = 0x26;
// The factory file in factoryConfiguration carries this as decimal 9752 and otherMaker as 38, so
// the numbers have to change together.
const quint16 genericType = 0x2618;
// A type only this test serves: a device with one variable that can be trimmed and measured.
const quint16 variableType = 0x7811;

using Window = ScriptedActionWindow;

// A model of the kind the device families are: one device variable with its read command, its trim
// and a timed measurement of it.
class VariableDevice : public HartDeviceCommon
{
public:
    // buildActions reads this while the device object is being built, so a test sets it before the
    // search.
    static bool withCommand80;

    DeviceParameterVariable variable;
    DeviceParameterVariableTrim trim;
    HartAction *trimAction = nullptr;
    HartAction *measureAction = nullptr;
    // The measurement the procedure runs, and what it gave.
    qint64 duration = 0;
    int capacity = 3;
    long double mean = 0;

protected:
    void buildListItems() override { HartDeviceCommon::buildListItems(); }
    void buildParameters() override
    {
        HartDeviceCommon::buildParameters();
        // Static, because its address is handed on and the text has to stay alive after this call
        // returns.
        static const QString caption = QStringLiteral("Давление");
        formatVariableParameters(&variable, 0, &caption, false, false);
    }
    void buildCommands() override
    {
        HartDeviceCommon::buildCommands();
        formatVariableReadCommand({&variable});
    }
    void buildActions() override
    {
        HartDeviceCommon::buildActions();
        // The call sets trimAction, which is null until then; the tests run the action through
        // this pointer.
        formatVariableTrimAction(trimAction, &trim, &variable, -1, withCommand80);
        // The lambda reads duration and capacity when the action runs, so a test may change them
        // after the search. The result lands in mean.
        measureAction = addAction(QStringLiteral("Измерение"), [this](HartAction &) {
            int progress = 0;
            return measureVariableMean(&variable, &mean, duration, capacity, &progress, 100);
        });
    }
    void buildMenuList() override { HartDeviceCommon::buildMenuList(); }
};

bool VariableDevice::withCommand80 = true;

// A common procedure of the device found on the line.
bool runCommon(ModelLine &line, int procedure, bool *interrupted = nullptr)
{
    // The return value and the interrupted flag are separate matters: a procedure whose window is
    // closed by the title bar can succeed and still be interrupted, as trimCurrentWaysOut expects.
    return line.run(line.device<HartDeviceCommon>()->commonActions[procedure], interrupted);
}

// The currents of the command-40 requests, in order.
QList<float> fixedCurrents(const ModelLine &line)
{
    QList<float> list;
    for (const ModelLine::Sent &s : line.sent()) {
        // The current is the float at the start of the request data. Repeated attempts are listed
        // too, so a 4 mA that gets no answer appears as 4, 4.
        if (s.command == 40)
            list << SimFrame::toFloat(s.data, 0);
    }
    return list;
}

SimulatedDevice genericDevice()
{
    // The changed flag starts set and the counter at 7, so resetConfigChanged has something to
    // clear and known bytes, 0007, to expect in command 38.
    SimulatedDevice d = SimulatedDevice::other(0, otherMaker, genericType, 0x0A0B0C);
    d.configChangeCounter = 7;
    d.fieldDeviceStatus = SimCommands::configChanged;
    return d;
}

SimulatedDevice variableDevice()
{
    SimulatedDevice d = SimulatedDevice::other(0, otherMaker, variableType, 0x0A0B0D);
    // A stable measurement of variable 0 has to average to exactly this value.
    d.values[0] = 1.5f;
    return d;
}

// Makes the device ignore one command. A count of 2 swallows both attempts of one exchange, after
// which the device answers again; the default of -1 is for a device that stays mute on that
// command for the rest of the test.
Failure silent(int command, int count = -1)
{
    Failure f;
    f.mode = FailureMode::Silence;
    f.command = command;
    f.count = count;
    return f;
}

// The ways a procedure window can end without its own closing button.
enum WayOut
{
    // The fixed current and trim tests carry the way out as an int and use -1 for the Закрыть
    // button, which has no value here. CancelButton serves the confirmation windows.
    CancelButton,
    TitleBar,
    StopButton
};

// A measurement counts its one-second readings over its duration: the exchanges must stay short
// beside the waits, so it runs on the program's own time.
struct ProgramTime
{
    // The object has to live through the whole run, so it is a named local and not a temporary.
    ProgramTime() { HartDeviceCommon::setProcedureTimePercent(100); }
    // A failed QVERIFY returns from the test early; restoring in the destructor keeps the later
    // tests on the shortened time even then.
    ~ProgramTime() { HartDeviceCommon::setProcedureTimePercent(ModelLine::procedureTimePercent); }
};

} // namespace

// The macro specialises a template and so stands outside the unnamed namespace. Without it WayOut
// could not be a column of test data.
Q_DECLARE_METATYPE(WayOut)

class TestCommonProcedures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void resetConfigChanged();
    void resetStopsAtFirstFailure();
    void restart();
    void confirmationWindowsSendNothingWhenLeft_data();
    void confirmationWindowsSendNothingWhenLeft();

    void fixedCurrentMenu_data();
    void fixedCurrentMenu();
    void fixedCurrentMenuKeepsCurrentOnRequest();
    void fixedCurrentSet_data();
    void fixedCurrentSet();

    void trimCurrent();
    void trimCurrentWaysOut_data();
    void trimCurrentWaysOut();
    void trimCurrentFailedCommandsReleaseTheLoop();
    void trimCurrentStoppedDuringTrim();
    void trimCurrentReleaseFailureIsReported();

    void factoryConfiguration();

    void variableTrim();
    void variableTrimWithoutCommand80();
    void variableTrimCancelSendsNoPoint();

    void measureStableSignal();
    void measureUnstableSignal();
    void measureSkipsPoorReadingsAndRestartsAfterGap();

private:
    // Declared before the configurator and therefore destroyed after it, so the folder exists for
    // as long as the object that was pointed at it.
    QTemporaryDir m_documents;
    std::unique_ptr<Configurator> m_configurator;
};

void TestCommonProcedures::initTestCase()
{
    qRegisterMetaType<WayOut>();
    ModelLine::setUpProgram();
    // The builder does not know the test's own type until now; without this a search could not
    // give the VariableDevice that the trim and measurement tests ask for.
    HartDeviceBuilder::registerDevice<VariableDevice>(otherMaker, variableType);
    QVERIFY(m_documents.isValid());
    // Set before the configurator is created, so it starts with the temporary folder and not with
    // the user's documents.
    Configurator::setDocumentsFolder(m_documents.path());
    m_configurator = std::make_unique<Configurator>();
}

void TestCommonProcedures::init()
{
    // Qt Test calls this before each test function and each data row, so a test that switched the
    // flag off and then failed halfway cannot change the device of the next one.
    VariableDevice::withCommand80 = true;
}

void TestCommonProcedures::resetConfigChanged()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    Window &window = line.user();
    // The steps are queued before the run, because the window opens and is answered while the
    // procedure is under way.
    window.add(Window::press(HartActionInput::KeyReset));

    QVERIFY(runCommon(line, HartDeviceCommon::ActionResetConfigChanged));
    QCOMPARE(window.titles(), QStringList{"Сброс флага изменения настроек"});
    QCOMPARE(window.records().first()->parameters,
             QList<HParameter *>{line.device<HartDeviceCommon>()->infoCommon.info_config_change});
    // The first command 0 has to be answered before 38 goes out, as the next test shows; the last
    // one asks the device again after the reset.
    QCOMPARE(line.commands(), (QList<int>{0, 38, 0}));
    // Command 38 names the counter the device reported.
    QCOMPARE(line.sent()[1].data, QByteArray::fromHex("0007"));
    QCOMPARE(line.sim.device(0).fieldDeviceStatus & SimCommands::configChanged, 0);
    // The marks are looked up one by one, so additional progress values between them do no harm,
    // but the last value must be 100.
    const QList<int> progress = line.progress();
    for (int mark : {20, 40, 80})
        QVERIFY2(progress.contains(mark), qPrintable(QString::number(mark)));
    QCOMPARE(progress.last(), 100);
}

void TestCommonProcedures::resetStopsAtFirstFailure()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    line.sim.setFailure(silent(0, 2)); // both attempts of the first command 0
    Window &window = line.user();
    window.add(Window::press(HartActionInput::KeyReset));

    QVERIFY(!runCommon(line, HartDeviceCommon::ActionResetConfigChanged));
    // These are two attempts at one command. Command 38 does not follow, so the flag checked below
    // is still set.
    QCOMPARE(line.commands(), (QList<int>{0, 0}));
    QVERIFY(line.sim.device(0).fieldDeviceStatus & SimCommands::configChanged);
}

void TestCommonProcedures::restart()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    HartMenu *menu = line.device<HartDeviceCommon>()->menus.value(0);
    QVERIFY(menu);
    // Marked as initialised by hand; otherwise the last check could not tell a restart that clears
    // the state from a menu that was never read.
    menu->setInitState(true);
    Window &window = line.user();
    window.add(Window::press(HartActionInput::KeyReboot));

    QVERIFY(runCommon(line, HartDeviceCommon::ActionRestart));
    QCOMPARE(window.records().first()->parameters,
             (QList<HParameter *>{line.device<HartDeviceCommon>()->infoCommon.info_device_type,
                                  line.device<HartDeviceCommon>()->infoCommon.info_manufacture_id}));
    QCOMPARE(line.commands(), QList<int>{42});
    QCOMPARE(line.sim.device(0).resets, 1);
    QVERIFY(line.progress().contains(5));
    QCOMPARE(line.progress().last(), 100);
    // Whatever the menus showed was before the restart.
    QVERIFY(!menu->initState);
}

void TestCommonProcedures::confirmationWindowsSendNothingWhenLeft_data()
{
    QTest::addColumn<int>("procedure");
    QTest::addColumn<WayOut>("way");
    for (int procedure :
         {int(HartDeviceCommon::ActionResetConfigChanged), int(HartDeviceCommon::ActionRestart)}) {
        const QByteArray name = procedure == HartDeviceCommon::ActionRestart ? "restart" : "reset";
        // The joined name is a temporary that lives until the end of the statement, which is
        // enough because newRow keeps its own copy.
        QTest::newRow((name + ", Отмена").constData()) << procedure << CancelButton;
        QTest::newRow((name + ", title bar").constData()) << procedure << TitleBar;
        QTest::newRow((name + ", stop button").constData()) << procedure << StopButton;
    }
}

void TestCommonProcedures::confirmationWindowsSendNothingWhenLeft()
{
    QFETCH(int, procedure);
    QFETCH(WayOut, way);
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    Window &window = line.user();
    window.add(way == CancelButton ? Window::press(HartActionInput::KeyCancel)
               : way == TitleBar   ? Window::closeByTitleBar()
                                   : window.stopButton());

    bool interrupted = false;
    // All three ways give a failed and interrupted run, the Отмена button included. The fixed
    // current and trim windows differ: there the Закрыть button is an ordinary end without an
    // interrupt.
    QVERIFY(!runCommon(line, procedure, &interrupted));
    // Leaving the window ends the port's action.
    QVERIFY(interrupted);
    QVERIFY(line.commands().isEmpty());
    QCOMPARE(line.sim.device(0).resets, 0);
}

void TestCommonProcedures::fixedCurrentMenu_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("result");
    // The result is true in each row, because leaving this window is a normal end of the
    // procedure; the ways differ in the interrupted flag.
    QTest::newRow("Закрыть") << -1 << true;
    QTest::newRow("title bar") << int(TitleBar) << true;
    QTest::newRow("stop button") << int(StopButton) << true;
}

// Whatever way the window ends, a device left in the exit mode "switch off" drives its measured
// current again and the screen says so.
void TestCommonProcedures::fixedCurrentMenu()
{
    QFETCH(int, way);
    QFETCH(bool, result);
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    DeviceParameterCommonActions &act = line.device<HartDeviceCommon>()->dataCommonActions;
    Window &window = line.user();
    // The order matters: the mode comes first, then its preset, and the value last, so that 12.5
    // is what remains to be sent.
    window.add(Window::edit([&act] {
        act.prFixedCurrentMode->setValue(DeviceParameterCommonActions::ModeManual);
        act.applyModePreset();
        act.prFixedCurrentValue->setValue(12.5f);
    }));
    // This button leaves the window open, so the next step acts in the same window and the count
    // of openings below stays at 1.
    window.add(Window::pressContinue(HartActionInput::KeySet));
    window.add(way == -1         ? Window::press(HartActionInput::KeyClose)
               : way == TitleBar ? Window::closeByTitleBar()
                                 : window.stopButton());

    bool interrupted = false;
    QCOMPARE(runCommon(line, HartDeviceCommon::ActionFixedCurrentMenu, &interrupted), result);
    QCOMPARE(interrupted, way != -1);
    QCOMPARE(window.opens(), 1);
    const HartActionInputPtr record = window.records().first();
    QCOMPARE(record->parameters, (QList<HParameter *>{act.prFixedCurrentMode, act.prFixedCurrentValue,
                                                      act.prFixedCurrentExitMode}));
    QCOMPARE(record->buttons.size(), 2);
    QVERIFY(record->buttons[0].continues);
    QCOMPARE(record->buttons[0].text, QString("Установить"));
    QCOMPARE(record->buttons[1].key, quint8(HartActionInput::KeyClose));
    // The window's mode editor reaches the procedure's slots object.
    QCOMPARE(record->connections.size(), 1);
    // The leading 1 is what Qt's SLOT macro puts before a signature, so a renamed slot has to be
    // changed in this string as well.
    QCOMPARE(record->connections[0].member, QString("1onFixedCurrentModeChange()"));

    // The 12.5 comes from the Установить button, and the 0 is the release sent when the window
    // ends.
    QCOMPARE(fixedCurrents(line), (QList<float>{12.5f, 0.0f}));
    QCOMPARE(line.sim.device(0).fixedCurrent, 0.0f);
    QCOMPARE(line.sim.device(0).fieldDeviceStatus & SimCommands::currentFixed, 0);
    QCOMPARE(line.read<int>([&] { return act.prFixedCurrentMode->value(); }), 0);
    QCOMPARE(line.read<float>([&] { return act.prFixedCurrentValue->value; }), 0.0f);
    QVERIFY(line.read<bool>([&] { return act.prFixedCurrentMode->isValid(); }));
}

void TestCommonProcedures::fixedCurrentMenuKeepsCurrentOnRequest()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    DeviceParameterCommonActions &act = line.device<HartDeviceCommon>()->dataCommonActions;
    Window &window = line.user();
    window.add(Window::edit([&act] {
        act.prFixedCurrentMode->setValue(DeviceParameterCommonActions::Mode16mA);
        act.applyModePreset();
        // With exit mode 1 the end of the window sends no release, so 16 mA stays the one request
        // and the device keeps driving it.
        act.prFixedCurrentExitMode->setValue(1);
    }));
    window.add(Window::pressContinue(HartActionInput::KeySet));
    window.add(Window::press(HartActionInput::KeyClose));

    QVERIFY(runCommon(line, HartDeviceCommon::ActionFixedCurrentMenu));
    QCOMPARE(fixedCurrents(line), QList<float>{16.0f});
    QCOMPARE(line.sim.device(0).fixedCurrent, 16.0f);
    QCOMPARE(line.read<int>([&] { return act.prFixedCurrentMode->value(); }),
             int(DeviceParameterCommonActions::Mode16mA));
}

void TestCommonProcedures::fixedCurrentSet_data()
{
    QTest::addColumn<float>("current");
    QTest::addColumn<bool>("fails");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    const QString twelve = formatFixedTrimmed(12.5, 3);
    // Level 3 goes with a success and level 0 with a failure. A current of 0 selects the texts
    // about switching the mode off.
    QTest::newRow("12.5 mA") << 12.5f << false << 3
                             << "Установлено значение фиксированного тока " + twelve + " мА";
    QTest::newRow("off") << 0.0f << false << 3 << "Режим фиксированного тока отключён";
    QTest::newRow("12.5 mA, no answer")
        << 12.5f << true << 0 << "Ошибка установки значения фиксированного тока " + twelve + " мА";
    QTest::newRow("off, no answer") << 0.0f << true << 0 << "Ошибка отключения режима фиксированного тока";
}

void TestCommonProcedures::fixedCurrentSet()
{
    QFETCH(float, current);
    QFETCH(bool, fails);
    QFETCH(int, level);
    QFETCH(QString, text);
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    DeviceParameterCommonActions &act = line.device<HartDeviceCommon>()->dataCommonActions;
    {
        // The port's worker uses these values as well, so they are changed under the mutex. The
        // braces release it before the run, since a procedure that wants the values would
        // otherwise wait for this thread.
        std::lock_guard<std::mutex> values(line.device<HartDeviceCommon>()->valueMutex);
        act.prFixedCurrentMode->setValue(current == 0.0f ? DeviceParameterCommonActions::ModeOff
                                                         : DeviceParameterCommonActions::ModeManual);
        // The allowed range depends on the mode, so it is refreshed after the mode is set and
        // before the value is.
        act.updateValueRange();
        act.prFixedCurrentValue->setValue(current);
    }
    if (fails)
        line.sim.setFailure(silent(40));

    QCOMPARE(runCommon(line, HartDeviceCommon::ActionFixedCurrentSet), !fails);
    // A command without an answer is sent twice, so the failing rows expect 12.5, 12.5 or 0, 0.
    QCOMPARE(fixedCurrents(line), (fails ? QList<float>{current, current} : QList<float>{current}));
    // The wait comes before first() is called on the matching lines, because first() must not be
    // used on an empty list.
    QVERIFY(line.log.waitFor(text, 1000));
    QCOMPARE(line.log.withText(text).first().level, level);
    QCOMPARE(line.read<bool>([&] { return act.prFixedCurrentMode->isValid(); }), !fails);
    // After a failure the value carries read state 2 and the mode is not valid, so a current the
    // device never confirmed does not pass for its real one.
    QCOMPARE(line.read<int>([&] { return act.prFixedCurrentValue->readState; }), fails ? 2 : 0);
    if (!fails)
        QVERIFY(!line.read<bool>([&] { return act.prFixedCurrentValue->isChanged(); }));
}

void TestCommonProcedures::trimCurrent()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    DeviceParameterCommonActions &act = line.device<HartDeviceCommon>()->dataCommonActions;
    Window &window = line.user();
    // Keys 0 and 1 are the 4 mA and 20 mA buttons. Both keep the window open, so the user can type
    // in the measured current after each.
    window.add(Window::pressContinue(0));
    // The entered 4.02 and 19.97 differ from the nominal 4 and 20, so the checks on the device can
    // tell the measured values from the driven ones.
    window.add(Window::edit([&act] { act.prTrimCurrentLo->setValue(4.02f); }));
    window.add(Window::pressContinue(1));
    window.add(Window::edit([&act] { act.prTrimCurrentHi->setValue(19.97f); }));
    window.add(Window::press(HartActionInput::KeyTrim));

    QVERIFY(runCommon(line, HartDeviceCommon::ActionTrimCurrent));
    const HartActionInputPtr record = window.records().first();
    QCOMPARE(record->parameters, (QList<HParameter *>{act.prTrimCurrentLo, act.prTrimCurrentHi}));
    QStringList buttons;
    for (const HartActionButton &button : record->buttons)
        buttons << button.text + (button.continues ? "+" : "");
    QCOMPARE(buttons,
             (QStringList{"Установить ток 4 мА+", "Установить ток 20 мА+", "Подстроить", "Закрыть"}));

    // The first two requests come from the 4 mA and 20 mA buttons. The trim drives each point anew
    // before its own command, 4 mA before 45 and 20 mA before 46, and two releases with 0 follow.
    QCOMPARE(line.commands(), (QList<int>{40, 40, 40, 45, 40, 46, 40, 40}));
    QCOMPARE(fixedCurrents(line), (QList<float>{4, 20, 4, 20, 0, 0}));
    const SimulatedDevice d = line.sim.device(0);
    QCOMPARE(d.dacZeroMeasured, 4.02f);
    QCOMPARE(d.dacGainMeasured, 19.97f);
    QCOMPARE(d.fixedCurrent, 0.0f);
    QCOMPARE(line.read<int>([&] { return act.prFixedCurrentMode->value(); }), 0);
    QCOMPARE(line.progress().last(), 100);
}

void TestCommonProcedures::trimCurrentWaysOut_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<bool>("interrupts");
    QTest::newRow("Закрыть") << -1 << false;
    QTest::newRow("title bar") << int(TitleBar) << true;
    QTest::newRow("stop button") << int(StopButton) << true;
}

// The device drives 4 mA when the window ends: it drives its measured current again.
void TestCommonProcedures::trimCurrentWaysOut()
{
    QFETCH(int, way);
    QFETCH(bool, interrupts);
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    Window &window = line.user();
    window.add(Window::pressContinue(0));
    window.add(way == -1         ? Window::press(HartActionInput::KeyClose)
               : way == TitleBar ? Window::closeByTitleBar()
                                 : window.stopButton());

    bool interrupted = false;
    // As with the fixed current menu, each way out counts as a success once the release is
    // confirmed; the flag alone tells them apart.
    QVERIFY(runCommon(line, HartDeviceCommon::ActionTrimCurrent, &interrupted));
    QCOMPARE(interrupted, interrupts);
    QCOMPARE(fixedCurrents(line), (QList<float>{4, 0}));
    QCOMPARE(line.sim.device(0).fixedCurrent, 0.0f);
    QCOMPARE(line.log.count("Ошибка отключения режима фиксированного тока"), 0);
}

void TestCommonProcedures::trimCurrentFailedCommandsReleaseTheLoop()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    // The device refuses the zero trim: the sequence goes on and the loop is released.
    line.sim.setFailure(Failure::code(SimCommands::wrongCurrentMode, 45));

    {
        Window &window = line.user();
        window.add(Window::press(HartActionInput::KeyTrim));
        QVERIFY(!runCommon(line, HartDeviceCommon::ActionTrimCurrent));
    }
    // A refusal is an answer, so 45 is not repeated as an unanswered command would be. The 20 mA
    // point is still trimmed and the loop released, yet the run as a whole fails.
    QCOMPARE(line.commands(), (QList<int>{40, 45, 40, 46, 40}));
    QCOMPARE(fixedCurrents(line), (QList<float>{4, 20, 0}));
    QCOMPARE(line.sim.device(0).fixedCurrent, 0.0f);

    // A 4 mA the device never confirmed: the way back goes out all the same.
    line.sim.clearRequests();
    // The two lost requests are both attempts at 4 mA. The third command 40, the release, is
    // answered again.
    line.sim.setFailure(silent(40, 2));
    Window &again = line.newUser();
    again.add(Window::pressContinue(0));
    QVERIFY(!runCommon(line, HartDeviceCommon::ActionTrimCurrent));
    QCOMPARE(fixedCurrents(line), (QList<float>{4, 4, 0}));
    QCOMPARE(line.sim.device(0).fixedCurrent, 0.0f);
}

void TestCommonProcedures::trimCurrentStoppedDuringTrim()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    PortRunner *port = &line.port();
    // The stop falls at a known point, when the simulator handles 45 and the device drives 4 mA.
    // Without it the 20 mA current and command 46 would come next.
    line.sim.setRequestHook([port](const SimRequest &request) {
        if (request.command == 45)
            port->interrupt();
    });
    Window &window = line.user();
    window.add(Window::press(HartActionInput::KeyTrim));

    bool interrupted = false;
    runCommon(line, HartDeviceCommon::ActionTrimCurrent, &interrupted);
    // Cleared so that no later request can interrupt the port again.
    line.sim.setRequestHook({});
    QVERIFY(interrupted);
    // Nothing more of the trim after the stop, but the loop is released.
    QCOMPARE(line.commands(), (QList<int>{40, 45, 40}));
    QCOMPARE(fixedCurrents(line), (QList<float>{4, 0}));
    QCOMPARE(line.sim.device(0).fixedCurrent, 0.0f);
}

void TestCommonProcedures::trimCurrentReleaseFailureIsReported()
{
    ModelLine line;
    line.add(genericDevice());
    QVERIFY(line.search());
    DeviceParameterCommonActions &act = line.device<HartDeviceCommon>()->dataCommonActions;
    Window &window = line.user();
    window.add(Window::pressContinue(0));
    // This edit changes no value. It is a place in the script after 4 mA was confirmed and before
    // the window closes, where the device can be made mute.
    window.add(Window::edit([&line] {
        // From now on the device hears no command 40 any more.
        line.sim.setFailure(silent(40));
    }));
    window.add(Window::press(HartActionInput::KeyClose));

    QVERIFY(!runCommon(line, HartDeviceCommon::ActionTrimCurrent));
    // The release never took effect, so the device still drives the 4 mA it confirmed earlier.
    QCOMPARE(line.sim.device(0).fixedCurrent, 4.0f);
    const QString text = "Ошибка отключения режима фиксированного тока";
    QVERIFY(line.log.waitFor(text, 1000));
    QCOMPARE(line.log.withText(text).first().level, 0);
    // The screen must not show a released loop.
    QVERIFY(!line.read<bool>([&] { return act.prFixedCurrentMode->isValid(); }));
    QCOMPARE(line.read<int>([&] { return act.prFixedCurrentValue->readState; }), 2);
}

// The factory file of the device's type beside the program is written into the device.
void TestCommonProcedures::factoryConfiguration()
{
    const QString folder = m_configurator->devicePath(otherMaker, genericType);
    const QString path = folder + "def" + Configurator::deviceConfigSuffix();
    // Remembered so that the cleanup removes the folder only if this test created it.
    const bool folderExisted = QDir(folder).exists();
    QVERIFY(QDir().mkpath(folder));
    // A factory file that is already there fails the test at this point, before it could be
    // overwritten here and deleted below.
    QVERIFY(!QFile::exists(path));
    {
        // The inner scope closes the file, so its content is written out before the procedure
        // reads it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[DEVICE]\n"
                   "infoCommon.info_device_type=9752\n"
                   "infoCommon.info_manufacture_id=38\n"
                   "infoCommon.info_tag=FACTORY\n"
                   "infoCommon.info_pv_damping=4.5\n"
                   "\n");
    }
    ModelLine line;
    line.add(genericDevice());
    // From here to the removal of the file no check macro is used: a failing one would return at
    // once and leave the file beside the program. The outcomes are kept in variables and checked
    // after the cleanup.
    const bool opened = line.search();
    HartMenu *menu = opened ? line.device()->menus.value(0) : nullptr;
    if (menu)
        menu->setInitState(true);
    const bool ok = opened && runCommon(line, HartDeviceCommon::ActionLoadFactoryConfig);
    QFile::remove(path);
    // Parent folders are removed as well as long as they are empty, which undoes what mkpath may
    // have created.
    if (!folderExisted)
        QDir().rmpath(folder);
    QVERIFY(opened);
    QVERIFY(ok);
    QCOMPARE(line.sim.device(0).damping, 4.5f);
    // A factory file is no file of this one device: it sets the settings, never the name.
    QCOMPARE(line.sim.device(0).tag, QString("SIM"));
    QVERIFY(menu && !menu->initState);
}

void TestCommonProcedures::variableTrim()
{
    SimulatedDevice d = variableDevice();
    // The limits 3.9 and 4.1 enclose both the proposed 4.0 and the user's 3.95. Unit 39 is 0x27,
    // the third byte expected in command 82.
    d.trimLowerMin = 3.9f;
    d.trimLowerMax = 4.1f;
    d.trimUnits = 39; // mA
    ModelLine line;
    line.add(d);
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    QCOMPARE(device->trimAction->name, QString("Подстройка переменной «Давление»"));
    DeviceParameterVariableTrim &trim = device->trim;
    QCOMPARE(trim.prArchUnitsPoint->key, QByteArray("0varTrim.prArchUnitsPoint"));

    float proposal = 0;
    Window &window = line.user();
    // Key 99 opens the window of the lower point, and key 101 further down resets the trim with
    // command 83.
    window.add(Window::press(99));
    // The proposal can be seen only while the point window is open, so it is saved here before the
    // user's value replaces it.
    window.add(Window::edit([&] {
        proposal = trim.prTrimPointValue->value;
        trim.prTrimPointValue->setValue(3.95f);
    }));
    window.add(Window::press(HartActionInput::KeyTrim));
    window.add(Window::press(101));
    window.add(Window::press(HartActionInput::KeyClose));

    QVERIFY(line.run(device->trimAction));
    // The four openings are the main window, the point window, the main window for the reset, and
    // the main window once more to be closed.
    QCOMPARE(window.opens(), 4);
    const QList<HartActionInputPtr> records = window.records();
    // With command 80: its three values, then the seven guidelines.
    QCOMPARE(records[0]->parameters.size(), 10);
    QStringList buttons;
    for (const HartActionButton &button : records[0]->buttons)
        buttons << button.text;
    QCOMPARE(buttons, (QStringList{"Закрыть", "Подстройка нижней точки", "Подстройка верхней точки",
                                   "Сбросить подстройку"}));
    QCOMPARE(records[1]->parameters, QList<HParameter *>{trim.prTrimPointValue});
    QCOMPARE(proposal, 4.0f);

    QCOMPARE(line.commands(), (QList<int>{80, 81, 82, 83}));
    // Variable 0, lower point, the unit of the guidelines, the user's value rather than the proposal.
    QCOMPARE(line.sent()[2].data, QByteArray::fromHex("000127") + SimFrame::floatBytes(3.95f));
    QCOMPARE(line.read<float>([&] { return trim.prInfoLowerLo->value; }), 3.9f);
    // The reset came after the trim.
    QCOMPARE(line.sim.device(0).trimLowerPoint, 0.0f);
}

void TestCommonProcedures::variableTrimWithoutCommand80()
{
    VariableDevice::withCommand80 = false;
    SimulatedDevice d = variableDevice();
    // With no points to trim the window offers neither the lower nor the upper one, which leaves
    // two buttons.
    d.trimPoints = 0;
    // A unit code the list lacks: the variable's own unit goes out.
    d.trimUnits = 250;
    ModelLine line;
    line.add(d);
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    QVERIFY(!device->trim.command80);
    QVERIFY(device->trim.prArchLowerPoint->isHidden());

    {
        std::lock_guard<std::mutex> values(device->valueMutex);
        // As the device holds it.
        device->variable.prUnits->setValue(57);
        device->variable.prUnits->commit();
    }
    Window &window = line.user();
    window.add(Window::press(HartActionInput::KeyClose));
    QVERIFY(line.run(device->trimAction));
    const HartActionInputPtr record = window.records().first();
    // The seven guidelines remain; the three values of command 80 that make ten in the test above
    // are missing.
    QCOMPARE(record->parameters.size(), 7);
    QStringList buttons;
    for (const HartActionButton &button : record->buttons)
        buttons << button.text;
    QCOMPARE(buttons, (QStringList{"Закрыть", "Сбросить подстройку"}));
    QCOMPARE(line.commands(), QList<int>{81});
    QCOMPARE(line.progress().last(), 100);
    QCOMPARE(line.read<int>([&] { return device->trim.prTrimPointUnits->value(); }), 57);
}

void TestCommonProcedures::variableTrimCancelSendsNoPoint()
{
    ModelLine line;
    line.add(variableDevice());
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    Window &window = line.user();
    // Key 100 opens the window of the upper point, which the next step leaves without trimming.
    window.add(Window::press(100));
    window.add(Window::press(HartActionInput::KeyCancel));

    // Cancelling the point window fails the whole action, while Закрыть in the main window ends it
    // successfully.
    QVERIFY(!line.run(device->trimAction));
    QCOMPARE(line.commands(), (QList<int>{80, 81}));
    QCOMPARE(line.sim.device(0).trimUpperPoint, 100.0f);
}

void TestCommonProcedures::measureStableSignal()
{
    // Declared before the line and therefore destroyed after it, so the program's own time holds
    // until the line is gone.
    const ProgramTime programTime;
    ModelLine line;
    line.add(variableDevice());
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    // With 1500 ms and a capacity of 3 the procedure takes three readings, one command 9 each.
    device->duration = 1500;
    device->capacity = 3;

    QVERIFY(line.run(device->measureAction));
    QCOMPARE(double(device->mean), 1.5);
    QCOMPARE(line.commands(), (QList<int>{9, 9, 9}));
    // The expected log text is built from the variable after the run. That works for all three
    // lines only because the signal does not change between readings.
    const QString reading = "Измерение: " + line.read<QString>([&] {
        return device->variable.prValue->toString() + " " + device->variable.prPdq->toString();
    });
    QCOMPARE(line.log.withText(reading).size(), 3);
    QCOMPARE(line.progress().last(), 100);
}

void TestCommonProcedures::measureUnstableSignal()
{
    const ProgramTime programTime;
    ModelLine line;
    line.add(variableDevice());
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    // The handler's captures are constant, so it reaches the list through a pointer and can take
    // values from it; shared ownership keeps the list alive as long as the handler.
    auto readings = std::make_shared<QList<float>>(QList<float>{1.0f, 1.6f, 1.7f, 5.0f});
    line.sim.setHandler(9, [readings](SimulatedDevice &d, const QByteArray &data) {
        // Taking from an empty list is not allowed. Once the list is used up, the device keeps its
        // last value.
        if (!readings->isEmpty())
            d.values[0] = readings->takeFirst();
        return SimCommands::builtIn(9)(d, data);
    });
    device->duration = 1500;
    device->capacity = 3;

    // The measurement takes what it read; judging the noise is its caller's business.
    QVERIFY(line.run(device->measureAction));
    // The mean is about 1.433; the fourth value, 5.0, would raise it if it were taken. The floats
    // are widened before they are added, because 1.6 written as a double differs from 1.6f by more
    // than the comparison allows.
    QCOMPARE(double(device->mean), (double(1.0f) + double(1.6f) + double(1.7f)) / 3);

    // Stopped during the first reading: no result, no error line.
    device->duration = 10000;
    PortRunner *port = &line.port();
    // Each request now stops the port, so the second run ends at its first command 9, long before
    // its 10000 ms are over.
    line.sim.setRequestHook([port](const SimRequest &) { port->interrupt(); });
    bool interrupted = false;
    QVERIFY(!line.run(device->measureAction, &interrupted));
    line.sim.setRequestHook({});
    QVERIFY(interrupted);
    // A stopped measurement is not a failed one, so the error line that the next test expects must
    // be absent here.
    QCOMPARE(line.log.count("Ошибка измерений!"), 0);
}

void TestCommonProcedures::measureSkipsPoorReadingsAndRestartsAfterGap()
{
    const ProgramTime programTime;
    ModelLine line;
    line.add(variableDevice());
    QVERIFY(line.search());
    auto *device = line.device<VariableDevice>();
    QVERIFY(device);
    // Reading 2 has poor quality, reading 3 gets no answer at all.
    auto turn = std::make_shared<int>(0);
    line.sim.setHandler(9, [turn](SimulatedDevice &d, const QByteArray &data) {
        ++*turn;
        // The counter counts requests, not readings: 1 is good, 2 has poor quality, 3 and 4 get no
        // answer, and from 5 on the quality is good again.
        d.variableStatus[0] = *turn == 2 ? 0x40 : 0xC0;
        if (*turn == 3 || *turn == 4) // both attempts of the third reading
            return SimReply{0, {}, true};
        return SimCommands::builtIn(9)(d, data);
    });
    device->duration = 2500;
    device->capacity = 3;

    QVERIFY(!line.run(device->measureAction));
    const QString poor = "Получены измерения с ошибкой в статусе данных: Низкое качество";
    QCOMPARE(line.log.count(poor), 1);
    // A poor reading is logged at level 4 and the measurement goes on, whereas the final failure
    // below has level 0.
    QCOMPARE(line.log.withText(poor).first().level, 4);
    // The gap cleared the reading before it: one good reading is left, too few for three.
    QCOMPARE(line.log.withText("Ошибка измерений!").first().level, 0);
}

// No GUI application is needed, because the procedure windows are answered by a script.
QTEST_GUILESS_MAIN(TestCommonProcedures)
#include "tst_commonprocedures.moc"
