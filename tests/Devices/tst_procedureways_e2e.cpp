// The ways out of the procedures that put a device into a test or change its protection, over the
// models that share them, on a simulated line: afterwards the simulated device is out of every
// test, and its protection is what it was unless the user chose otherwise.
#include "DualInput/dualinputline.h"
#include "MoldR/devicemoldr.h"

#include "hartaction.h"
#include "hartactioninput.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "simcommands.h"
#include "simdualinput.h"
#include "simmodels.h"
#include "simframe.h"
#include "simmoldr.h"
#include "simbolka.h"
#include "simbrek.h"
#include "simtrelb.h"

#include <QtTest>

namespace {

using User = ScriptedActionWindow;

enum TestKind
{
    FennRelay,     // КАВТОН-ФЕНН Б-Ex "Проверка реле"
    DalmRelay,     // КАВТОН-ДАЛМ output 1, a relay
    DalmPulse,     // КАВТОН-ДАЛМ output 2, pulses
    TeskFrequency, // КАВТОН-ТЕСК output 2 set up as a frequency output
    BolkIndicator, // БОЛК-А "Проверка индикатора"
};

enum Way
{
    Close,
    Cancel,
    TitleBar,
    StopButton,
    RefusedOnce,  // the device refuses the first stop
    RefusedTwice, // the device refuses the stop and the one sent again
    Silent,       // the device falls silent while in the test
};

struct TestCase
{
    quint16 type;
    QString procedure;
    int command;
    QByteArray stop;  // the request that stops the test
    QString leftOn;   // the error line when it could not be stopped
};

TestCase testCase(int kind)
{
    switch (kind) {
    case FennRelay:
        return {SimDualInput::fennB, QStringLiteral("Проверка реле"), 135, QByteArray::fromHex("FA"),
                QStringLiteral("Реле осталось в режиме проверки: команда 135 «Отключено» не выполнена!")};
    case DalmRelay:
        return {SimMoldR::dalmType, QStringLiteral("Тест дискретного выхода 1"), 155, QByteArray::fromHex("0002"),
                QStringLiteral("Тест дискретного выхода 1 не завершён: остаётся реле в режиме теста")};
    case DalmPulse:
        return {SimMoldR::dalmType, QStringLiteral("Тест дискретного выхода 2"), 156,
                QByteArray::fromHex("0100000000"),
                QStringLiteral("Тест дискретного выхода 2 не завершён: остаётся выдача тестовых импульсов")};
    case BolkIndicator:
        return {SimBolkA::deviceType, QStringLiteral("Проверка индикатора"), 189, QByteArray::fromHex("00"),
                QStringLiteral("Ошибка завершения проверки индикатора: индикатор остаётся в режиме проверки")};
    default:
        return {SimMoldR::teskType, QStringLiteral("Тест дискретного выхода 2"), 157,
                QByteArray::fromHex("01BF800000"),
                QStringLiteral("Тест дискретного выхода 2 не завершён: остаётся тестовая частота")};
    }
}

bool testRunning(const ModelLine &line, int kind)
{
    if (kind == FennRelay)
        return state(line, SimDualInput::relayTest) != QByteArray::fromHex("FA");
    if (kind == BolkIndicator)
        return state(line, SimBolkA::indicator).endsWith('\x01');
    return SimMoldR::testRunning(line.sim.device(0), kind == DalmRelay ? 0 : 1);
}

// The device as an earlier session left it when its way back was lost: in the test, with nothing
// of it known to this program.
void leaveInTest(ModelLine &line, int kind)
{
    line.sim.updateDevice(0, [kind](SimulatedDevice &d) {
        switch (kind) {
        case FennRelay:
            d.memory.insert(SimDualInput::relayTest, QByteArray::fromHex("01"));
            break;
        case BolkIndicator:
            d.memory.insert(SimBolkA::indicator, QByteArray::fromHex("01"));
            break;
        case DalmRelay: {
            QByteArray now = d.memory.value(SimMoldR::outputState(0));
            now[0] = char(1);
            d.memory.insert(SimMoldR::outputState(0), now);
            d.memory.insert(SimMoldR::outputTest(0), QByteArray::fromHex("0001"));
            break;
        }
        case DalmPulse: {
            QByteArray now = d.memory.value(SimMoldR::outputState(1));
            now.replace(1, 4, SimFrame::floatBytes(100.0f));
            d.memory.insert(SimMoldR::outputState(1), now);
            d.memory.insert(SimMoldR::outputTest(1), QByteArray::fromHex("01") + SimFrame::floatBytes(100.0f));
            break;
        }
        default: {
            QByteArray o = d.memory.value(SimMoldR::output(1));
            o[SimMoldR::OutputType] = char(2);
            o[SimMoldR::OutputVariable] = char(0);
            d.memory.insert(SimMoldR::output(1), o);
            d.memory.insert(SimMoldR::outputTest(1), QByteArray::fromHex("02") + SimFrame::floatBytes(5000.0f));
            break;
        }
        }
    });
}

// The user's choice in the test window: the value that starts the test, or the stop value.
User::Step choose(HartDevice *device, int kind, bool start)
{
    if (kind == FennRelay) {
        ParameterEnum *test = dual(device).relay_test;
        return User::edit([test, start] { test->setValue(start ? 1 : 250); });
    }
    DeviceMoldRDigitalOutput &o = dynamic_cast<DeviceMoldR *>(device)->outputs[kind == DalmRelay ? 0 : 1];
    return User::edit([&o, kind, start] {
        if (kind == DalmRelay)
            o.act_relay_test->setValue(start ? 1 : 2);
        else if (kind == DalmPulse)
            o.act_pulse_test->setValue(start ? 100.0f : 0.0f);
        else
            o.act_freq_test->setValue(start ? 5000.0f : -1.0f);
    });
}

QList<QByteArray> sentOf(const ModelLine &line, int command)
{
    QList<QByteArray> list;
    for (const ModelLine::Sent &request : line.sent()) {
        if (request.command == command)
            list << request.data;
    }
    return list;
}

} // namespace

class TestProcedureWays : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ModelLine::setUpProgram(); }

    void testLeftOff_data();
    void testLeftOff();
    void wayBackWithoutConfirmation_data();
    void wayBackWithoutConfirmation();
    void loopTestLeftFixed_data();
    void loopTestLeftFixed();
    void protectionOnTheDevicesState_data();
    void protectionOnTheDevicesState();
    void outputCheckShowsEachInputOnce();
};

void TestProcedureWays::testLeftOff_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("way");
    const QList<QPair<int, const char *>> kinds{{FennRelay, "ФЕНН Б-Ex relay"},
                                                {DalmRelay, "ДАЛМ output 1 relay"},
                                                {DalmPulse, "ДАЛМ output 2 pulses"},
                                                {TeskFrequency, "ТЕСК output 2 frequency"}};
    const QList<QPair<int, const char *>> ways{{Close, "Закрыть"},         {Cancel, "Отмена"},
                                               {TitleBar, "title bar"},     {StopButton, "stop button"},
                                               {RefusedOnce, "stop refused once"},
                                               {RefusedTwice, "stop refused twice"},
                                               {Silent, "silent device"}};
    for (const auto &kind : kinds) {
        for (const auto &way : ways)
            QTest::newRow(qPrintable(QStringLiteral("%1; %2").arg(kind.second, way.second))) << kind.first
                                                                                               << way.first;
    }
}

// The user starts the test, then picks the stop value without sending it and leaves: the device
// gets the stop as the last command whatever the window shows, a refused stop goes once more, and
// a stop that still fails is an error line and a failed procedure.
void TestProcedureWays::testLeftOff()
{
    QFETCH(int, kind);
    QFETCH(int, way);
    const TestCase c = testCase(kind);
    ModelLine line;
    line.addModel(c.type);
    if (kind == TeskFrequency) {
        line.sim.updateDevice(0, [](SimulatedDevice &d) {
            QByteArray o = d.memory.value(SimMoldR::output(1));
            o[SimMoldR::OutputType] = char(2);
            o[SimMoldR::OutputVariable] = char(0);
            d.memory.insert(SimMoldR::output(1), o);
        });
    }
    QVERIFY(line.search());
    HartDevice *device = line.device();

    line.user().add(choose(device, kind, true));
    line.user().add(User::pressContinue(HartActionInput::KeySet));
    line.user().add([&line, &c, way](HartActionInput &) {
        if (way == RefusedOnce || way == RefusedTwice) {
            Failure refused = Failure::code(16, c.command);
            refused.count = way == RefusedOnce ? 1 : 2;
            line.sim.setFailure(refused);
        } else if (way == Silent) {
            line.sim.setFailure(FailureMode::Silence);
        }
    });
    line.user().add(choose(device, kind, false));
    if (way == Cancel)
        line.user().add(User::press(HartActionInput::KeyCancel));
    else if (way == TitleBar)
        line.user().add(User::closeByTitleBar());
    else if (way == StopButton)
        line.user().add(line.user().stopButton());
    else
        line.user().add(User::press(HartActionInput::KeyClose));

    const bool done = line.run(c.procedure);
    const bool stopped = way != RefusedTwice && way != Silent;
    // However the window is left, the test is done once the device stopped it.
    QCOMPARE(done, stopped);
    QCOMPARE(testRunning(line, kind), !stopped);
    const QList<QByteArray> sent = sentOf(line, c.command);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last(), c.stop);
    // A silent device has the request resent by the port; a refused one gets it once more.
    const int stops = way == RefusedOnce || way == RefusedTwice ? 2 : 1;
    if (way == Silent)
        QVERIFY(sent.count(c.stop) >= 1);
    else
        QCOMPARE(sent.count(c.stop), stops);
    QCOMPARE(line.commands().last(), c.command);
    QCOMPARE(line.log.count(c.leftOn), stopped ? 0 : 1);
}

void TestProcedureWays::wayBackWithoutConfirmation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("way");
    const QList<QPair<int, const char *>> kinds{{FennRelay, "ФЕНН Б-Ex relay"},
                                                {BolkIndicator, "БОЛК-А indicator"},
                                                {DalmRelay, "ДАЛМ output 1 relay"},
                                                {DalmPulse, "ДАЛМ output 2 pulses"},
                                                {TeskFrequency, "ТЕСК output 2 frequency"}};
    const QList<QPair<int, const char *>> ways{{Close, "Закрыть"},         {Cancel, "Отмена"},
                                               {TitleBar, "title bar"},     {StopButton, "stop button"},
                                               {RefusedOnce, "stop refused once"},
                                               {RefusedTwice, "stop refused twice"},
                                               {Silent, "silent device"}};
    for (const auto &kind : kinds) {
        for (const auto &way : ways)
            QTest::newRow(qPrintable(QStringLiteral("%1; %2").arg(kind.second, way.second))) << kind.first
                                                                                               << way.first;
    }
}

// The device is in the test when the program finds it (an earlier session lost its way back); the
// user opens the test and leaves without "Установить". Nothing this run heard from the device says
// it is out of the test, so the way back goes out on every way out, and what the program keeps as
// the device's test state is the stop only when the device took it.
void TestProcedureWays::wayBackWithoutConfirmation()
{
    QFETCH(int, kind);
    QFETCH(int, way);
    const TestCase c = testCase(kind);
    ModelLine line;
    line.addModel(c.type);
    leaveInTest(line, kind);
    QVERIFY(line.search());
    HartDevice *device = line.device();
    // A pending edit on the page stays the user's whatever the test does.
    ParameterString *tag = static_cast<HartDeviceCommon *>(device)->infoCommon.info_tag;
    QVERIFY(line.edit(tag, QStringLiteral("EDIT")));

    line.user().add([&line, &c, way](HartActionInput &) {
        if (way == RefusedOnce || way == RefusedTwice) {
            Failure refused = Failure::code(16, c.command);
            refused.count = way == RefusedOnce ? 1 : 2;
            line.sim.setFailure(refused);
        } else if (way == Silent) {
            line.sim.setFailure(FailureMode::Silence);
        }
    });
    if (way == Cancel)
        line.user().add(User::press(HartActionInput::KeyCancel));
    else if (way == TitleBar)
        line.user().add(User::closeByTitleBar());
    else if (way == StopButton)
        line.user().add(line.user().stopButton());
    else
        line.user().add(User::press(HartActionInput::KeyClose));

    const bool done = line.run(c.procedure);
    const bool stopped = way != RefusedTwice && way != Silent;
    QCOMPARE(testRunning(line, kind), !stopped);
    QCOMPARE(done, stopped);
    const QList<QByteArray> sent = sentOf(line, c.command);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last(), c.stop);
    QCOMPARE(line.commands().last(), c.command);
    QCOMPARE(line.log.count(c.leftOn), stopped ? 0 : 1);
    if (kind == FennRelay) {
        // Only the device's word makes "Отключено" its state.
        ParameterEnum *test = dual(device).relay_test;
        const bool read = line.read<bool>([test] { return test->readState == HParameter::StateRead; });
        QCOMPARE(read, stopped);
        if (stopped)
            QCOMPARE(line.read<int>([test] { return int(test->deviceValue()); }), 250);
    }
    QCOMPARE(line.value(tag), QVariant(QStringLiteral("EDIT")));
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }));
}

void TestProcedureWays::loopTestLeftFixed_data()
{
    QTest::addColumn<SimulatedDevice>("device");
    QTest::addColumn<int>("way");
    SimulatedDevice lacking = SimulatedDevice::other(0, 0x26, 0x2618, 0x0C0005);
    lacking.lackingCommands = {14, 16};
    const QList<QPair<SimulatedDevice, const char *>> devices{
        {SimulatedDevice::other(0, 0x26, 0x2618, 0x0C0001), "generic"},
        {SimulatedDevice::hart5(0, 0x26, 0x18, 0x0C0003), "HART 5"},
        {lacking, "lacking 14 and 16"},
        {SimModels::make(SimDualInput::fennB, 0, 0x0A0001), "ФЕНН Б-Ex"},
        {SimModels::make(SimDualInput::galdV, 0, 0x0A0002), "ГАЛД В"},
        {SimModels::make(SimDualInput::trelC, 0, 0x0A0003), "ТРЕЛ В-H"}};
    const QList<QPair<int, const char *>> ways{{Close, "Закрыть"},         {Cancel, "Отмена"},
                                               {TitleBar, "title bar"},     {StopButton, "stop button"},
                                               {RefusedOnce, "stop refused once"},
                                               {RefusedTwice, "stop refused twice"},
                                               {Silent, "silent device"}};
    for (const auto &device : devices) {
        for (const auto &way : ways) {
            SimulatedDevice fixed = device.first;
            // Left driving a fixed current by an earlier session.
            fixed.fixedCurrent = 12.0f;
            fixed.fieldDeviceStatus |= SimCommands::currentFixed;
            // The two-input transmitters refuse the loop test under their SIL profile.
            if (fixed.memory.contains(SimDualInput::profile))
                fixed.memory[SimDualInput::profile][5] = char(137);
            QTest::newRow(qPrintable(QStringLiteral("%1; %2").arg(device.second, way.second))) << fixed
                                                                                                 << way.first;
        }
    }
}

// The loop test ("Меню режима фиксированного тока") opened on a device that drives a fixed current
// and left without a choice: the current is set free on every way out, and the program keeps the
// mode as the device's only when the device took that.
void TestProcedureWays::loopTestLeftFixed()
{
    QFETCH(SimulatedDevice, device);
    QFETCH(int, way);
    ModelLine line;
    line.add(device);
    QVERIFY(line.search());
    auto *common = line.device<HartDeviceCommon>();
    QVERIFY(common);
    const bool dualInput = SimModels::find(device.expandedDeviceType) != nullptr;
    HartAction *loopTest = dualInput ? actions(common).actionFixedCurrentMenu
                                     : common->commonActions[HartDeviceCommon::ActionFixedCurrentMenu];
    ParameterString *tag = common->infoCommon.info_tag;
    QVERIFY(line.edit(tag, QStringLiteral("EDIT")));

    line.user().add([&line, way](HartActionInput &) {
        if (way == RefusedOnce || way == RefusedTwice) {
            Failure refused = Failure::code(16, 40);
            refused.count = way == RefusedOnce ? 1 : 2;
            line.sim.setFailure(refused);
        } else if (way == Silent) {
            line.sim.setFailure(FailureMode::Silence);
        }
    });
    if (way == Cancel)
        line.user().add(User::press(HartActionInput::KeyCancel));
    else if (way == TitleBar)
        line.user().add(User::closeByTitleBar());
    else if (way == StopButton)
        line.user().add(line.user().stopButton());
    else
        line.user().add(User::press(HartActionInput::KeyClose));

    const bool done = line.run(loopTest);
    const bool freed = way != RefusedTwice && way != Silent;
    QCOMPARE(done, freed);
    QCOMPARE(line.sim.device(0).fixedCurrent, freed ? 0.0f : 12.0f);
    const QList<QByteArray> sent = sentOf(line, 40);
    QVERIFY(!sent.isEmpty());
    QCOMPARE(sent.last(), QByteArray::fromHex("00000000"));
    QCOMPARE(line.commands().last(), 40);
    QCOMPARE(line.log.count(QStringLiteral("Ошибка отключения режима фиксированного тока")), freed ? 0 : 1);
    ParameterEnum *mode = common->dataCommonActions.prFixedCurrentMode;
    const bool shownOff = line.read<bool>([mode] {
        return mode->readState != HParameter::StateFailed && mode->isValid() &&
               mode->deviceValue() == DeviceParameterCommonActions::ModeOff;
    });
    QCOMPARE(shownOff, freed);
    QCOMPARE(line.value(tag), QVariant(QStringLiteral("EDIT")));
    QVERIFY(line.read<bool>([tag] { return tag->isChanged(); }));
}

void TestProcedureWays::protectionOnTheDevicesState_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<int>("code"); // the digits the user types
    QTest::addColumn<int>("read"); // the command that reads the state
    QTest::addColumn<int>("write");
    QTest::addColumn<int>("failure"); // of the read: 0 none, 1 silent, 2 refused

    const QString protection = QStringLiteral("Установка защиты от записи");
    const QString serviceLock = QStringLiteral("Установка сервисной блокировки");
    const struct
    {
        const char *name;
        quint16 type;
        QString procedure;
        int code;
        int read;
        int write;
    } models[] = {
        {"БОЛК-А", SimBolkA::deviceType, protection, 1234, 15, 162},
        {"КАВТОН-ДАЛМ", SimMoldR::dalmType, protection, 1234, 15, 162},
        {"КАВТОН-ТЕСК", SimMoldR::teskType, protection, 1234, 15, 162},
        {"БРЕК-Б", SimBrek::deviceTypeB, protection, 1234, 15, 162},
        {"КАВТОН-ФЕНН Б-Ex", SimDualInput::fennB, protection, 0, 15, 162},
        {"ГАЛД В protection", SimDualInput::galdV, protection, 0, 15, 162},
        {"ГАЛД В service lock", SimDualInput::galdV, serviceLock, 0, 154, 155},
        // The maker's 135 without a code, the state in its third byte.
        {"ТРЕЛ В-H", SimTrelB::deviceType, protection, 0, 15, 135},
    };
    for (const auto &m : models) {
        for (int failure : {0, 1, 2}) {
            const char *how = failure == 0 ? "after a search" : failure == 1 ? "read silent" : "read refused";
            QTest::newRow(qPrintable(QStringLiteral("%1; %2").arg(QString::fromUtf8(m.name), how)))
                << m.type << m.procedure << m.code << m.read << m.write << failure;
        }
    }
}

// A protected device right after a search: the dialog opens on its state as read, and a bare
// "Записать" leaves it protected. A state that cannot be read is refused before any dialog.
void TestProcedureWays::protectionOnTheDevicesState()
{
    QFETCH(quint16, type);
    QFETCH(QString, procedure);
    QFETCH(int, code);
    QFETCH(int, read);
    QFETCH(int, write);
    QFETCH(int, failure);
    const bool service = write == 155;
    ModelLine line;
    line.addModel(type);
    line.sim.updateDevice(0, [service](SimulatedDevice &d) {
        if (service)
            d.memory.insert(SimDualInput::serviceLock, QByteArray(1, '\1'));
        else
            d.writeProtect = 1;
    });
    QVERIFY(line.search());
    HartDevice *device = line.device();
    HartAction *action = nullptr;
    for (HartAction *a : device->actions) {
        if (a->name == procedure)
            action = a;
    }
    QVERIFY(action);
    if (failure == 1)
        line.sim.setFailure([read] {
            Failure f;
            f.mode = FailureMode::Silence;
            f.command = read;
            return f;
        }());
    else if (failure == 2)
        line.sim.setFailure(Failure::code(16, read));

    ParameterInt *typed = nullptr;
    line.user().add([&typed, code](HartActionInput &record) {
        for (HParameter *p : record.parameters) {
            if (p->type() == HParameter::TypeInt)
                typed = static_cast<ParameterInt *>(p);
        }
        if (typed && record.valueMutex) {
            std::lock_guard<std::mutex> values(*record.valueMutex);
            typed->setValue(code);
        }
    });
    line.user().add(User::press(HartActionInput::KeyWrite));
    const bool done = line.run(action);

    const SimulatedDevice after = line.sim.device(0);
    const int state = service ? int(quint8(after.memory.value(SimDualInput::serviceLock).at(0))) : after.writeProtect;
    QCOMPARE(state, 1);
    QCOMPARE(line.commands().first(), read);
    if (failure == 0) {
        QVERIFY(done);
        QCOMPARE(line.commands().last(), write);
        QCOMPARE(quint8(line.sent().last().data.at(write == 135 ? 2 : 0)), quint8(1));
    } else {
        QVERIFY(!done);
        QVERIFY(!line.commands().contains(write));
        QCOMPARE(line.user().opens(), 0);
        bool named = false;
        for (const QString &text : line.log.texts())
            named = named || text.contains(QStringLiteral("состояние устройства не прочитано"));
        QVERIFY(named);
    }
}

// Each input of the output check shows once, under its own caption.
void TestProcedureWays::outputCheckShowsEachInputOnce()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    line.user().add(User::press(HartActionInput::KeyClose));
    QVERIFY(line.run(QStringLiteral("Проверка дискретного выхода 1")));
    QCOMPARE(line.user().records().size(), 1);
    const QList<HParameter *> rows = line.user().records().first()->parameters;
    QCOMPARE(rows.size(), 6);
    QCOMPARE(QSet<HParameter *>(rows.begin(), rows.end()).size(), 6);
    QCOMPARE(*rows[1]->name(), QStringLiteral("Состояние реле"));
}

QTEST_GUILESS_MAIN(TestProcedureWays)
#include "tst_procedureways_e2e.moc"
