// A small device model written only with the model toolkit, served end to end on a simulated line:
// a secret code, a submenu and an extended-mode row, a delayed response logged as a notice, a
// service mode held by a procedure and left on every way out, a command the firmware may lack,
// re-identification after the device identifier changed, and a procedure's own field bounded as the
// value it writes.
#include "deviceconfigfile.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartactioninput.h"
#include "hartactiontarget.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicebuilder.h"
#include "hartdevicecommon.h"
#include "hartdevicekey.h"
#include "harthandler.h"
#include "hartmenu.h"
#include "hartmodehold.h"
#include "hartprotocol.h"
#include "harttask.h"
#include "harttaskhandler.h"

#include "modelline.h"
#include "simframe.h"
#include "simmodels.h"

#include "parameterfloat.h"
#include "parameterint.h"
#include "settings.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const quint16 modelType = 0x7A20;

// What the simulated device keeps.
const QString modeKey = QStringLiteral("mode"); // "1" while in the service mode
const QString codeKey = QStringLiteral("code");
const QString settingKey = QStringLiteral("setting");
const QString savesKey = QStringLiteral("saves"); // factory saves begun
const QString savedKey = QStringLiteral("saved"); // factory saves finished
const QString blockKey = QStringLiteral("block"); // the setting as the block keeps it, 16 bits

const QString restoreFailure = QStringLiteral("Ошибка выхода из сервисного режима");
const QString delayedNotice = QStringLiteral("Команда 153 - ошибка 33 «Delayed Response Initiated»!");
const QString notSupported =
    QStringLiteral("Команда 145 - в текущей версии прошивки устройства команда не поддерживается!");

class ToolkitModel : public HartDeviceCommon
{
public:
    ToolkitModel() { modelName = QStringLiteral("Тестовая модель"); }

    ParameterInt *code = nullptr;
    ParameterInt *setting = nullptr;
    ParameterFloat *peak = nullptr;
    ParameterInt *newId = nullptr;
    ParameterInt *blockSetting = nullptr;
    HartAction *service = nullptr;
    HartAction *factorySave = nullptr;
    HartAction *renumber = nullptr;
    HartAction *blockWrite = nullptr;

protected:
    void buildListItems() override { HartDeviceCommon::buildListItems(); }
    void buildParameters() override
    {
        HartDeviceCommon::buildParameters();
        const quint16 rw = HParameter::AccessReadWrite;
        createInt(code, "access_code", QStringLiteral("Код доступа"), 0, 0xFFFF, rw);
        createInt(setting, "setting", QStringLiteral("Уставка"), 0, 255, rw);
        createFloat(peak, "peak", QStringLiteral("Пиковое значение"), unbounded, unbounded,
                    HParameter::AccessReadOnly);
        createInt(newId, "new_id", QStringLiteral("Новый идентификатор"), 0, 0xFFFFFF, rw);
        // The block's copy of the setting: its field is wider than the setting may be.
        createInt(blockSetting, "block_setting", QStringLiteral("Уставка в блоке"), 0, 0xFFFF, rw);
        addInputLimits(blockSetting, setting);
    }
    void buildCommands() override
    {
        HartDeviceCommon::buildCommands();
        using F = CommandField;
        addReadCommand(140, {F::reply(setting, WireUnsigned, 0, 8)});
        addWriteCommand(
            141, {F::request(code, WireUnsigned, 0, 16).secret(), F::both(setting, WireUnsigned, 16, 8)});
        addReadCommand(145, {F::reply(peak, WireFloat, 0, 32)})->optional = true;
        addActionCommand(150, {}); // service mode on
        addActionCommand(151, {}); // service mode off
        addActionCommand(152, {}); // a step in the service mode
        addActionCommand(153, {}); // factory save, a delayed response
        addActionCommand(160, {F::request(newId, WireUnsigned, 0, 24)});
        addActionCommand(142, {F::request(blockSetting, WireUnsigned, 0, 16)});
        addActionCommand(143, {F::reply(blockSetting, WireUnsigned, 0, 16)});
    }
    void buildActions() override
    {
        HartDeviceCommon::buildActions();
        service = addAction(QStringLiteral("Сервисный режим"), [this](HartAction &action) {
            if (!ask(newInput(9, action)))
                return false;
            HartModeHold service(handler, this, findCommand(151), nullptr, nullptr, restoreFailure);
            int progress = 0;
            if (!send(150, &progress, 30))
                return false;
            service.arm();
            // The device leaves the mode as the procedure ends, whichever way it does.
            return ask(newInput(3, action)) && send(152, &progress, 60) && wait(300, &progress, 100);
        });
        factorySave = addAction(QStringLiteral("Сохранить заводские настройки"), [this](HartAction &action) {
            if (!ask(newInput(6, action)))
                return false;
            int progress = 0;
            return send(153, &progress, 40) && findCommand(153)->responseCode == 33 &&
                   wait(1000, &progress, 60) && send(153, &progress, 100);
        });
        renumber = addAction(QStringLiteral("Сменить идентификатор"), [this](HartAction &action) {
            HartActionInputPtr input = newInput(9, action);
            input->addParameter(newId);
            if (!ask(input))
                return false;
            int progress = 0;
            return send(160, &progress, 50) && reidentify(&progress, 100);
        });
        blockWrite = addAction(QStringLiteral("Записать блок"), [this](HartAction &action) {
            int progress = 0;
            if (!send(143, &progress, 50))
                return false;
            HartActionInputPtr input = newInput(3, action);
            input->addParameter(blockSetting);
            if (!ask(input))
                return false;
            return send(142, &progress, 100);
        });
    }
    void buildMenuList() override
    {
        HartDeviceCommon::buildMenuList();
        using E = MenuEntry;
        addMenu(QStringLiteral("Конфигурация"),
                {setting, peak,
                 E::submenu(QStringLiteral("Сервисные функции"),
                            {E::extended({service, factorySave}), renumber})});
    }
    QList<HartResponseCode> deviceResponseCodes(const HartCommand &command) const override
    {
        static const DeviceResponseTable table = [] {
            DeviceResponseTable t({{16, HartResponseCode::Error, "Access Restricted"}});
            t.add({153}, {{33, HartResponseCode::Warning, "Delayed Response Initiated"}, 16});
            return t;
        }();
        return table.codes(command.number);
    }
};

QByteArray counted(const SimulatedDevice &device, const QString &key)
{
    return QByteArray::number(device.memory.value(key).toInt() + 1);
}

// The device as the simulator plays it. Command 145 is one its firmware lacks.
void setUpModel(SimulatedDevice &d)
{
    d.memory.insert(modeKey, "0");
    d.memory.insert(settingKey, SimFrame::uintBytes(7, 1));
    d.lackingCommands.insert(145);
    d.handlers.insert(140, [](SimulatedDevice &device, const QByteArray &) {
        return SimReply::ok(device.memory.value(settingKey));
    });
    d.handlers.insert(141, [](SimulatedDevice &device, const QByteArray &data) {
        if (data.size() < 3)
            return SimReply::fail(SimCommands::tooFewBytes);
        device.memory.insert(codeKey, data.left(2));
        device.memory.insert(settingKey, data.mid(2, 1));
        return SimReply::ok(data.left(3));
    });
    d.handlers.insert(150, [](SimulatedDevice &device, const QByteArray &) {
        device.memory.insert(modeKey, "1");
        return SimReply::ok();
    });
    d.handlers.insert(151, [](SimulatedDevice &device, const QByteArray &) {
        device.memory.insert(modeKey, "0");
        return SimReply::ok();
    });
    d.handlers.insert(152, [](SimulatedDevice &device, const QByteArray &) {
        return device.memory.value(modeKey) == "1" ? SimReply::ok() : SimReply::fail(16);
    });
    // Begins the save and answers 33; the next request finds it done.
    d.handlers.insert(153, [](SimulatedDevice &device, const QByteArray &) {
        if (device.memory.value(savesKey).toInt() == device.memory.value(savedKey).toInt()) {
            device.memory.insert(savesKey, counted(device, savesKey));
            return SimReply::fail(33);
        }
        device.memory.insert(savedKey, counted(device, savedKey));
        return SimReply::ok();
    });
    // A block that holds 300, past what the setting may be.
    d.memory.insert(blockKey, SimFrame::uintBytes(300, 2));
    d.handlers.insert(142, [](SimulatedDevice &device, const QByteArray &data) {
        if (data.size() < 2)
            return SimReply::fail(SimCommands::tooFewBytes);
        device.memory.insert(blockKey, data.left(2));
        return SimReply::ok(data.left(2));
    });
    d.handlers.insert(143, [](SimulatedDevice &device, const QByteArray &) {
        return SimReply::ok(device.memory.value(blockKey));
    });
    d.handlers.insert(160, [](SimulatedDevice &device, const QByteArray &data) {
        if (data.size() < 3)
            return SimReply::fail(SimCommands::tooFewBytes);
        device.deviceId = quint32(quint8(data[0])) << 16 | quint32(quint8(data[1])) << 8 | quint8(data[2]);
        return SimReply::ok(data.left(3));
    });
}

// How the user leaves the service mode's second window, or how the procedure ends otherwise.
enum WayOut
{
    Done,
    CancelButton,
    TitleBar,
    StopButton,
    FailedCommand,
    FailedRestore
};

ScriptedActionWindow::Step secondStep(WayOut way, ScriptedActionWindow &user)
{
    switch (way) {
    case CancelButton:
        return ScriptedActionWindow::press(HartActionInput::KeyCancel);
    case TitleBar:
        return ScriptedActionWindow::closeByTitleBar();
    case StopButton:
        return user.stopButton();
    default:
        return ScriptedActionWindow::press(HartActionInput::KeyWrite);
    }
}

QStringList menuRows(const HartMenu *menu)
{
    QStringList rows;
    for (const HartMenuItem &item : menu->items) {
        if (item.kind == HartMenuItem::Parameter)
            rows << *item.parameter()->name();
        else if (item.kind == HartMenuItem::Action)
            rows << item.action()->name;
    }
    return rows;
}

} // namespace

Q_DECLARE_METATYPE(WayOut)

class TestToolkitModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void secretStaysWithTheDevice();
    void menus_data();
    void menus();
    void delayedResponseIsANotice();
    void firmwareOptionalCommand();
    void serviceModeLeftOnEveryWay_data();
    void serviceModeLeftOnEveryWay();
    void reidentify_data();
    void reidentify();
    void fieldTakesTheLimitsOfItsValue_data();
    void fieldTakesTheLimitsOfItsValue();
};

void TestToolkitModel::initTestCase()
{
    ModelLine::setUpProgram();
    HartDeviceBuilder::registerDevice<ToolkitModel>(SimulatedDevice::makerCode, modelType);
    SimModels::add({modelType, QStringLiteral("ToolkitModel"), setUpModel});
}

void TestToolkitModel::cleanupTestCase()
{
    SimModels::removeAdded();
}

void TestToolkitModel::cleanup()
{
    Settings::instance()->extendedMode = false;
}

// The code goes to the device, but never into the log, a configuration file or a like device.
void TestToolkitModel::secretStaysWithTheDevice()
{
    PortRunner::Options options;
    options.exchangeLogging = true;
    ModelLine line(options);
    line.addModel(modelType, 0);
    const int likeIndex = line.addModel(modelType, 1);
    QVERIFY(line.search());
    auto *source = line.device<ToolkitModel>(0);
    QVERIFY(source);
    for (HartDevice *device : line.devices())
        QVERIFY(line.readAll(device));

    line.clear();
    QVERIFY(line.edit(source->code, 0x1234));
    QVERIFY(line.write(source->setting, 42));
    QCOMPARE(line.sim.device(0).memory.value(codeKey).toHex(), QByteArray("1234"));
    QCOMPARE(line.sim.device(0).memory.value(settingKey).toHex(), QByteArray("2a"));
    QStringList frames;
    for (const QString &text : line.log.texts()) {
        if (text.startsWith(QStringLiteral("Запись: ")) || text.startsWith(QStringLiteral("Чтение: ")))
            frames << text;
    }
    // Request and reply: the code's two bytes and the check byte masked, the setting shown.
    QCOMPARE(frames.size(), 2);
    for (const QString &frame : frames)
        QVERIFY2(frame.endsWith(QStringLiteral("** ** 2A ** ")), qPrintable(frame));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("model.pelconf"));
    bool saved = false;
    QVERIFY(line.onPort([&](HartHandler &) { saved = saveDeviceConfigFile(source, path); }));
    QVERIFY(saved);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("setting"));
    QVERIFY(!text.contains("access_code"));

    // "Запись выбранных настроек": the like device gets the setting with its own code.
    QVERIFY(line.writeIntoLikeDevices(source));
    const SimulatedDevice like = line.sim.device(likeIndex);
    QCOMPARE(like.memory.value(settingKey).toHex(), QByteArray("2a"));
    QCOMPARE(like.memory.value(codeKey).toHex(), QByteArray("0000"));
}

void TestToolkitModel::menus_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QStringList>("service");
    QTest::newRow("normal mode") << false << QStringList{"Сменить идентификатор"};
    QTest::newRow("extended mode") << true
                                   << QStringList{"Сервисный режим", "Сохранить заводские настройки",
                                                  "Сменить идентификатор"};
}

void TestToolkitModel::menus()
{
    QFETCH(bool, extended);
    QFETCH(QStringList, service);
    Settings::instance()->extendedMode = extended;
    ModelLine line;
    line.addModel(modelType);
    QVERIFY(line.search());
    auto *device = line.device<ToolkitModel>();
    QVERIFY(device);

    const HartMenu *top = device->menus.value(0);
    QVERIFY(top);
    QCOMPARE(menuRows(top), (QStringList{"Уставка", "Пиковое значение"}));
    QCOMPARE(top->children.size(), 1);
    QCOMPARE(top->children.first()->name, QStringLiteral("Сервисные функции"));
    QCOMPARE(menuRows(top->children.first()), service);

    // The page reads the menu with its submenu's values.
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    QCOMPARE(line.value(device->setting), QVariant(7));
}

// The first answer of a factory save is a delayed response: a notice, and the procedure goes on.
void TestToolkitModel::delayedResponseIsANotice()
{
    Settings::instance()->extendedMode = true;
    ModelLine line;
    line.addModel(modelType);
    QVERIFY(line.search());
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeySave));
    QVERIFY(line.run(QStringLiteral("Сохранить заводские настройки")));
    QCOMPARE(line.commands(), (QList<int>{153, 153}));
    QCOMPARE(line.sim.device(0).memory.value(savedKey).toInt(), 1);
    const auto notices = line.log.withText(delayedNotice);
    QCOMPARE(notices.size(), 1);
    QCOMPARE(notices.first().level, 4);
    QCOMPARE(line.progress().last(), 100);

    // Another code of the same row stays an error and ends the procedure.
    line.clear();
    line.sim.setFailure(Failure::code(16, 153));
    line.newUser().add(ScriptedActionWindow::press(HartActionInput::KeySave));
    QVERIFY(!line.run(QStringLiteral("Сохранить заводские настройки")));
    QCOMPARE(line.commands(), QList<int>{153});
    QCOMPARE(line.log.withText(QStringLiteral("Команда 153 - ошибка 16 «Access Restricted»!")).value(0).level,
             0);
}

// A read the firmware lacks is said once as a notice; its value is hidden and the read goes on.
void TestToolkitModel::firmwareOptionalCommand()
{
    ModelLine line;
    line.addModel(modelType);
    QVERIFY(line.search());
    auto *device = line.device<ToolkitModel>();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    QCOMPARE(line.commands(), (QList<int>{140, 145}));
    QCOMPARE(line.value(device->setting), QVariant(7));
    QVERIFY(line.read<bool>([&] { return device->peak->isHidden() && !device->peak->isWritable(); }));
    QCOMPARE(line.log.withText(notSupported).size(), 1);
    QCOMPARE(line.log.withText(notSupported).first().level, 4);

    line.clear();
    QVERIFY(line.readMenu(QStringLiteral("Конфигурация")));
    QCOMPARE(line.commands(), QList<int>{140});
    QCOMPARE(line.log.count(notSupported), 0);
}

void TestToolkitModel::serviceModeLeftOnEveryWay_data()
{
    QTest::addColumn<WayOut>("way");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("interrupts");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QByteArray>("mode");
    QTest::newRow("done") << Done << true << false << QList<int>{150, 152, 151} << QByteArray("0");
    QTest::newRow("Отмена") << CancelButton << false << true << QList<int>{150, 151} << QByteArray("0");
    QTest::newRow("title bar") << TitleBar << false << true << QList<int>{150, 151} << QByteArray("0");
    QTest::newRow("stop button") << StopButton << false << true << QList<int>{150, 151} << QByteArray("0");
    QTest::newRow("failed command") << FailedCommand << false << false << QList<int>{150, 152, 151}
                                    << QByteArray("0");
    // The device stays in the mode: the procedure, whose own steps went well, must not succeed. The
    // refused way back goes once more.
    QTest::newRow("failed restore") << FailedRestore << false << false << QList<int>{150, 152, 151, 151}
                                    << QByteArray("1");
}

void TestToolkitModel::serviceModeLeftOnEveryWay()
{
    QFETCH(WayOut, way);
    QFETCH(bool, result);
    QFETCH(bool, interrupts);
    QFETCH(QList<int>, commands);
    QFETCH(QByteArray, mode);
    Settings::instance()->extendedMode = true;
    ModelLine line;
    line.addModel(modelType);
    QVERIFY(line.search());
    if (way == FailedCommand)
        line.sim.setFailure(Failure::code(16, 152));
    if (way == FailedRestore)
        line.sim.setFailure(Failure::code(16, 151));
    ScriptedActionWindow &user = line.user();
    user.add(ScriptedActionWindow::press(HartActionInput::KeySet));
    user.add(secondStep(way, user));

    bool interrupted = false;
    QCOMPARE(line.run(QStringLiteral("Сервисный режим"), &interrupted), result);
    QCOMPARE(interrupted, interrupts);
    QCOMPARE(user.opens(), 2);
    QCOMPARE(line.commands(), commands);
    QCOMPARE(line.sim.device(0).memory.value(modeKey), mode);
    const auto failures = line.log.withText(restoreFailure);
    QCOMPARE(failures.size(), way == FailedRestore ? 1 : 0);
    if (way == FailedRestore)
        QCOMPARE(failures.first().level, 0);

    // The port serves the next procedure.
    line.clear();
    line.sim.clearFailures();
    line.newUser().add(ScriptedActionWindow::press(HartActionInput::KeySet));
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(QStringLiteral("Сервисный режим")));
    QCOMPARE(line.sim.device(0).memory.value(modeKey), QByteArray("0"));
}

void TestToolkitModel::reidentify_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("result");
    QTest::newRow("answered") << "answered" << true;
    QTest::newRow("silent") << "silent" << false;
    QTest::newRow("stop button") << "stop" << false;
}

// After the identifier changed, command 0 goes in the short frame, so the long address follows the
// new identifier; the frame mode is back whatever the end.
void TestToolkitModel::reidentify()
{
    QFETCH(QString, way);
    QFETCH(bool, result);
    ModelLine line;
    line.addModel(modelType, 3);
    QVERIFY(line.search());
    auto *device = line.device<ToolkitModel>();
    QVERIFY(device);
    const quint32 oldId = line.sim.device(0).deviceId;
    const quint32 newId = 0x0C0D0E;
    if (way == "silent") {
        Failure silence;
        silence.mode = FailureMode::Silence;
        silence.command = 0;
        line.sim.setFailure(silence);
    } else if (way == "stop") {
        PortRunner *port = &line.port();
        line.sim.setRequestHook([port](const SimRequest &request) {
            if (request.command == 0)
                port->interrupt();
        });
    }

    line.user().add(ScriptedActionWindow::edit([&] { device->newId->setValue(int(newId)); }));
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeySet));
    QCOMPARE(line.run(QStringLiteral("Сменить идентификатор")), result);
    line.sim.setRequestHook(nullptr);
    line.sim.clearFailures();

    QCOMPARE(line.sim.device(0).deviceId, newId);
    const QList<SimRequest> requests = line.sim.requests();
    QVERIFY(requests.size() >= 2);
    QCOMPARE(requests[0].command, 160);
    QVERIFY(requests[0].longFrame);
    QCOMPARE(requests[1].command, 0);
    QVERIFY(!requests[1].longFrame);
    QCOMPARE(requests[1].address.size(), 1);
    QCOMPARE(requests[1].address.at(0) & 0x3F, 3); // the polling address, under the master bit
    QCOMPARE(device->protocol->addressMode, int(HartProtocol::LongAddress));
    QCOMPARE(device->identity().deviceId(), result ? newId : oldId);

    // Answered, the next command reaches the device under its new identifier.
    line.clear();
    if (result) {
        QCOMPARE(line.readBack(device->setting), QVariant(7));
        QVERIFY(line.sim.requests().value(0).longFrame);
    }
}

void TestToolkitModel::fieldTakesTheLimitsOfItsValue_data()
{
    QTest::addColumn<bool>("narrowed"); // the setting's limits narrowed to 0..100 before the run
    QTest::addColumn<int>("typed");     // -1: nothing typed
    QTest::addColumn<int>("sent");
    QTest::newRow("nothing typed: the device's own 300 goes back") << false << -1 << 300;
    QTest::newRow("400 typed") << false << 400 << 255;
    QTest::newRow("12 typed") << false << 12 << 12;
    QTest::newRow("limits narrowed, 200 typed") << true << 200 << 100;
}

// The block field writes the setting: in the window it takes the setting's limits as they are when
// it opens, and what the device holds goes back as it is unless the user types another number.
void TestToolkitModel::fieldTakesTheLimitsOfItsValue()
{
    QFETCH(bool, narrowed);
    QFETCH(int, typed);
    QFETCH(int, sent);
    ModelLine line;
    line.addModel(modelType);
    QVERIFY(line.search());
    auto *device = line.device<ToolkitModel>();
    QVERIFY(device);
    if (narrowed)
        line.read<bool>([device] {
            device->setting->setRange(0, 100);
            return true;
        });
    int shown = -1;
    line.user().add([device, typed, &shown](HartActionInput &record) {
        std::lock_guard<std::mutex> values(*record.valueMutex);
        shown = device->blockSetting->value();
        if (typed >= 0)
            ModelLine::setAsEditor(device->blockSetting, typed);
    });
    line.user().add(ScriptedActionWindow::press(HartActionInput::KeyWrite));
    QVERIFY(line.run(device->blockWrite));
    QCOMPARE(shown, 300);
    QCOMPARE(line.commands(), (QList<int>{143, 142}));
    QCOMPARE(line.sim.device(0).memory.value(blockKey), SimFrame::uintBytes(quint32(sent), 2));
}

QTEST_GUILESS_MAIN(TestToolkitModel)
#include "tst_toolkitmodel.moc"
