// The model tests' fixture, end to end: two device models of the maker on one simulated line, each
// answered by its own simulated commands, searched, read, written and driven by a scripted user
// through the program's own port engine.
#include "Ostra/deviceostraa1.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "hartmenu.h"

#include "modelline.h"
#include "simframe.h"
#include "simmodels.h"
#include "simostraa1.h"

#include "parameterfloat.h"
#include "parameterint.h"

#include <QtTest>

namespace {

// Plays both ends of a line: TankDevice and PumpDevice are the program's view of two models,
// setUpTank and setUpPump the simulator's answers for them. The two sides meet only in these type
// numbers and in the byte layouts, so a change of a command's fields has to be made on both.
// initTestCase registers both sides once; each test then builds its own ModelLine, adds devices,
// searches, and compares what the program holds with what went over the line and what the
// simulated memory keeps.
const quint16 tankType = 0x7A01;
const quint16 pumpType = 0x7A02;

// Two small models with a command 130 each, of different layouts: a tank whose level limit is
// read with 130 and written with 131, with a procedure that makes it remember the level (132);
// a pump whose speed 130 reads.
class TankDevice : public HartDeviceCommon
{
public:
    ParameterInt *limit = nullptr;

protected:
    void buildListItems() override { HartDeviceCommon::buildListItems(); }
    void buildParameters() override
    {
        HartDeviceCommon::buildParameters();
        // The largest limit, 9999, fits the 16 bits that commands 130 and 131 give it.
        createInt(limit, "level_limit", QStringLiteral("Предел уровня"), 0, 9999, HParameter::AccessReadWrite);
    }
    void buildCommands() override
    {
        HartDeviceCommon::buildCommands();
        addReadCommand(130, {CommandField::reply(limit, WireUnsigned, 0, 16)});
        // The field stands in the request and in the reply, so the simulated 131 has to send the
        // two bytes back.
        addWriteCommand(131, {CommandField::both(limit, WireUnsigned, 0, 16)});
        addActionCommand(132, {});
    }
    void buildActions() override
    {
        HartDeviceCommon::buildActions();
        addAction(QStringLiteral("Запомнить уровень"), [this](HartAction &action) {
            HartActionInputPtr input = HartActionInput::create(9);
            input->title = action.name;
            // Any way out other than confirming gives false, and returning here keeps command 132
            // from being sent.
            if (!input->exec(handler))
                return false;
            int progress = 0;
            // Carries the progress from 0 to 100, the last value procedureByName expects after a
            // confirmed run.
            return handler->executeCommand(this, findCommand(132), &progress, 100);
        });
    }
    void buildMenuList() override
    {
        HartDeviceCommon::buildMenuList();
        addMenu(QStringLiteral("Бак"))->addMenu(QStringLiteral("Уровень"))->addParameter(limit);
    }
};

class PumpDevice : public HartDeviceCommon
{
public:
    ParameterFloat *speed = nullptr;

protected:
    void buildListItems() override { HartDeviceCommon::buildListItems(); }
    void buildParameters() override
    {
        HartDeviceCommon::buildParameters();
        createFloat(speed, "pump_speed", QStringLiteral("Скорость"), unbounded, unbounded,
                    HParameter::AccessReadOnly);
    }
    void buildCommands() override
    {
        HartDeviceCommon::buildCommands();
        // The same number as the tank's read command, but with a 32-bit float in place of a 16-bit
        // integer: decoding with the wrong model's layout would show up in the values.
        addReadCommand(130, {CommandField::reply(speed, WireFloat, 0, 32)});
    }
    void buildActions() override { HartDeviceCommon::buildActions(); }
    void buildMenuList() override
    {
        HartDeviceCommon::buildMenuList();
        addMenu(QStringLiteral("Насос"))->addParameter(speed);
    }
};

// The devices as the simulator plays them.
void setUpTank(SimulatedDevice &d)
{
    // 500 is kept as the two bytes 01 F4, just as they travel in the reply to 130.
    d.memory.insert(QStringLiteral("limit"), SimFrame::uintBytes(500, 2));
    d.handlers.insert(130, [](SimulatedDevice &device, const QByteArray &) {
        return SimReply::ok(device.memory.value(QStringLiteral("limit")));
    });
    d.handlers.insert(131, [](SimulatedDevice &device, const QByteArray &data) {
        // Data that is too short is refused before the memory is touched, so the old limit stays.
        if (data.size() < 2)
            return SimReply::fail(SimCommands::tooFewBytes);
        device.memory.insert(QStringLiteral("limit"), data.left(2));
        return SimReply::ok(data.left(2));
    });
    d.handlers.insert(132, [](SimulatedDevice &device, const QByteArray &) {
        // The count is kept as decimal text. Before the first run there is no entry, the empty
        // value reads as 0, and the first run stores 1.
        const int times = device.memory.value(QStringLiteral("remembered")).toInt() + 1;
        device.memory.insert(QStringLiteral("remembered"), QByteArray::number(times));
        return SimReply::ok();
    });
}

void setUpPump(SimulatedDevice &d)
{
    d.handlers.insert(130, [](SimulatedDevice &, const QByteArray &) {
        // 12.5 has an exact binary form, so the test can compare it without a tolerance.
        return SimReply::ok(SimFrame::floatBytes(12.5f));
    });
}

// The ways the scripted user can leave the procedure's window; only Confirm lets the procedure go
// on to its command.
enum WayOut
{
    Confirm,
    CancelButton,
    TitleBar,
    StopButton
};

} // namespace

// Lets QFETCH and addColumn carry the enum in a QVariant. The macro has to stand at global scope,
// so it comes after the unnamed namespace is closed.
Q_DECLARE_METATYPE(WayOut)

class TestModelLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void twoModelsOnOneLine();
    void writeAndReadBack();
    void procedureByName_data();
    void procedureByName();
    void lackingCommand();
    void registeredModelIsServed();
};

void TestModelLine::initTestCase()
{
    ModelLine::setUpProgram();
    // The type number has to be the same here and in SimModels::add below: the simulator announces
    // it, and the program picks the class by it.
    HartDeviceBuilder::registerDevice<TankDevice>(SimulatedDevice::makerCode, tankType);
    HartDeviceBuilder::registerDevice<PumpDevice>(SimulatedDevice::makerCode, pumpType);
    SimModels::add({tankType, QStringLiteral("TankDevice"), setUpTank});
    SimModels::add({pumpType, QStringLiteral("PumpDevice"), setUpPump});
}

void TestModelLine::cleanupTestCase()
{
    SimModels::removeAdded();
}

void TestModelLine::twoModelsOnOneLine()
{
    ModelLine line;
    line.addModel(tankType, 0);
    // Address 2 leaves a gap after 0, which tells the place in the list of found devices (1) from
    // the polling address (2).
    line.addModel(pumpType, 2);
    QVERIFY(line.search());
    QCOMPARE(line.devices().size(), 2);
    auto *tank = line.device<TankDevice>(0);
    auto *pump = line.device<PumpDevice>(1);
    // QVERIFY leaves the test on failure, so the pointers are not used when a device was built as
    // another class.
    QVERIFY(tank);
    QVERIFY(pump);
    QCOMPARE(pump->pollingAddress(), quint8(2));

    // The same command number, each device answering with its own layout; a submenu by its name.
    QVERIFY(line.readMenu(QStringLiteral("Уровень")));
    QVERIFY(line.readMenu(QStringLiteral("Насос"), pump));
    QCOMPARE(line.value(tank->limit), QVariant(500));
    QCOMPARE(line.value(pump->speed, pump), QVariant(12.5));
    const QList<SimRequest> requests = line.sim.requests();
    QCOMPARE(line.commands(), (QList<int>{130, 130}));
    // Both requests carry command 130, so only the long address shows that each went to its own
    // device.
    QVERIFY(line.sim.device(0).matchesLongAddress(requests[0].address));
    QVERIFY(line.sim.device(1).matchesLongAddress(requests[1].address));

    QVERIFY(!line.readMenu(QStringLiteral("Нет такого меню")));
}

void TestModelLine::writeAndReadBack()
{
    ModelLine line;
    line.addModel(tankType);
    QVERIFY(line.search());
    auto *tank = line.device<TankDevice>();
    QVERIFY(tank);
    QVERIFY(line.readMenu(QStringLiteral("Уровень")));
    // Forgets the read with 130, so that the first request looked at below is the write.
    line.clear();

    QVERIFY(line.write(tank->limit, 750));
    QCOMPARE(line.sent().first().command, 131);
    // 750 is 0x02EE, sent with the high byte first.
    QCOMPARE(line.sent().first().data, QByteArray::fromHex("02ee"));
    QCOMPARE(line.sim.device(0).memory.value(QStringLiteral("limit")).toHex(), QByteArray("02ee"));

    // The device's own value comes back, not the one typed.
    line.sim.updateDevice(0, [](SimulatedDevice &d) {
        d.memory.insert(QStringLiteral("limit"), SimFrame::uintBytes(760, 2));
    });
    line.clear();
    QCOMPARE(line.readBack(tank->limit), QVariant(760));
    QCOMPARE(line.commands(), QList<int>{130});
    QVERIFY(!line.read<bool>([&] { return tank->limit->isChanged(); }));
}

void TestModelLine::procedureByName_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("interrupts");
    // Only the confirmed row succeeds; in the others the run fails and is reported as interrupted,
    // not as a fault of the device.
    QTest::newRow("Установить") << Confirm << true << false;
    QTest::newRow("Отмена") << CancelButton << false << true;
    QTest::newRow("title bar") << TitleBar << false << true;
    QTest::newRow("stop button") << StopButton << false << true;
}

void TestModelLine::procedureByName()
{
    QFETCH(WayOut, way);
    QFETCH(bool, result);
    QFETCH(bool, interrupts);
    ModelLine line;
    line.addModel(tankType);
    QVERIFY(line.search());
    ScriptedActionWindow &user = line.user();
    // The script has to be filled before run(), which opens the window that the user answers.
    user.add(way == Confirm        ? ScriptedActionWindow::press(HartActionInput::KeySet)
             : way == CancelButton ? ScriptedActionWindow::press(HartActionInput::KeyCancel)
             : way == TitleBar     ? ScriptedActionWindow::closeByTitleBar()
                                   : user.stopButton());

    bool interrupted = false;
    QCOMPARE(line.run(QStringLiteral("Запомнить уровень"), &interrupted), result);
    QCOMPARE(interrupted, interrupts);
    QCOMPARE(user.titles(), QStringList{"Запомнить уровень"});
    // Checked on the line and, next, in the device's memory: a cancelled procedure must neither
    // send 132 nor leave a count.
    QCOMPARE(line.commands(), result ? QList<int>{132} : QList<int>());
    QCOMPARE(line.sim.device(0).memory.value(QStringLiteral("remembered")).toInt(), result ? 1 : 0);
    if (result)
        QCOMPARE(line.progress().last(), 100);

    // The port is ready for the next procedure; one it does not have sends nothing.
    line.clear();
    // A new user with a script of its own, as the first one's single step has been used up.
    line.newUser().add(ScriptedActionWindow::press(HartActionInput::KeySet));
    QVERIFY(line.run(QStringLiteral("Запомнить уровень")));
    QVERIFY(!line.run(QStringLiteral("Нет такой процедуры")));
    // One 132 for two runs: the unknown name fails before anything reaches the line.
    QCOMPARE(line.commands(), QList<int>{132});
}

void TestModelLine::lackingCommand()
{
    ModelLine line;
    SimulatedDevice tank = SimModels::make(tankType, 0, 0x0A0B01);
    // The handler for 130 is still set, but the simulator answers a lacking command with response
    // code 64. Set before the device joins the line, so it holds from the first request.
    tank.lackingCommands.insert(130);
    line.add(tank);
    QVERIFY(line.search());
    auto *device = line.device<TankDevice>();
    QVERIFY(device);

    // The result is left unchecked; what counts is that 130 was sent just once and that its
    // response code was kept.
    line.readMenu(QStringLiteral("Уровень"));
    QCOMPARE(line.commands(), QList<int>{130});
    QCOMPARE(line.read<int>([&] { return device->findCommand(130)->responseCode; }), 64);
    // The other commands answer as before.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.finalAssembly = 4321; });
    // Reads a value by another command, to show that one refused command does not stop the rest.
    QCOMPARE(line.readBack(device->infoCommon.info_asm_number), QVariant(4321));
}

// A model of the shared table comes with its own commands and is built as the program's class.
void TestModelLine::registeredModelIsServed()
{
    ModelLine line;
    line.addModel(SimOstraA1::deviceType, 1, 0x0B0C0D);
    QVERIFY(line.search());
    // The search got only a type number from the line, so a device of this class shows that the
    // program's own registration matched it.
    QVERIFY(line.device<DeviceOstraA1>());
    const SimulatedDevice served = line.sim.device(0);
    QCOMPARE(served.pollingAddress, 1);
    QCOMPARE(served.deviceId, 0x0B0C0Du);
    // The test added only type, address and id, so a handler and a memory entry must come from the
    // model's set-up in the table.
    QVERIFY(served.handlers.contains(125));
    QVERIFY(served.memory.contains(SimOstraA1::par));
}

// Runs with a QCoreApplication, so the tests need no display; the user's window is played by
// ScriptedActionWindow.
QTEST_GUILESS_MAIN(TestModelLine)
#include "tst_modelline.moc"
