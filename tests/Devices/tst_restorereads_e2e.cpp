// The whole program, offscreen, on a simulated line: a procedure that may change what the device
// holds without telling it (a factory restore, a restart) leaves no value shown as the device's
// that the device no longer holds. Every menu read, a value written, an edit left pending, then
// the procedure started from the page as a user does: what still shows as read is what the
// simulated device would answer now, in every menu; the edit is still pending, and «Записать»
// sends it beside what the device holds now; a menu shown again is read again.
#include "appmodelparameters.h"
#include "hbutton.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menuactioninput.h"
#include "modelmenu.h"
#include "modelports.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabdevice.h"

#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "hartdevicecommon.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hparameter.h"

#include "devicepagefixture.h"
#include "devicepagesteps.h"
#include "hartsimulator.h"
#include "modelline.h"
#include "sessionstate.h"
#include "simmodels.h"
#include "simzild.h"

#include <QPointer>
#include <QtTest>

using namespace DevicePageSteps;

class TestRestoreReads : public QObject
{
    Q_OBJECT

private slots:
    // A restart's wait for the device, and a restore's, shortened as on the model line.
    void initTestCase() { HartDeviceCommon::setProcedureTimePercent(ModelLine::procedureTimePercent); }
    void nothingStaleShownAfterProcedure_data();
    void nothingStaleShownAfterProcedure();
    void failedProcedureLeavesPageWhole_data();
    void failedProcedureLeavesPageWhole();
};

namespace {

enum Device
{
    ZildA,
    ZildALacking,
    Hart5,
    Lacking
};

SimulatedDevice simulated(int kind)
{
    switch (kind) {
    case ZildA:
    case ZildALacking: {
        SimulatedDevice device = SimModels::make(SimZild::deviceTypeA, 0, 0x000654);
        if (kind == ZildALacking)
            device.lackingCommands = {14, 16};
        return device;
    }
    case Hart5:
        return SimulatedDevice::hart5(0, 0x26, 0x18, 0x0C0003);
    default: {
        SimulatedDevice device = SimulatedDevice::other(0, 0x26, 0x2618, 0x0C0005);
        device.lackingCommands = {14, 16};
        return device;
    }
    }
}

bool changesByItself(const HParameter *p)
{
    return p->isMeasured() || p->key == "infoCommon.info_config_change" || p->key.endsWith(".prPresicion");
}

// What the simulated device would now answer to each read the program has (the identity of
// command 0 aside): each value's bits, by the value's key. Under the value lock.
template <typename Visit> void visitDeviceAnswers(HartDevice *device, const HartSimulator *sim, Visit visit)
{
    for (HartCommand *command : qAsConst(device->commands)) {
        if (command->number == 0 || command->kind != HartCommand::Read || command->isUnsupported() ||
            command->requestHook || command->responseHook)
            continue;
        HartRequest request;
        bool plain = true;
        for (HartCommandData *item : qAsConst(command->requestItems))
            plain = plain && item->itemKind == HartCommandData::ConstantItem && item->write(request);
        if (!plain)
            continue;
        const SimReply reply = sim->answer(0, command->number, request.bytes);
        if (reply.silent || reply.responseCode != 0)
            continue;
        for (HartCommandData *item : qAsConst(command->responseItems)) {
            HParameter *p = item->itemKind == HartCommandData::ParameterItem ? item->parameter : nullptr;
            const QByteArray bits = p ? sessions::fieldBits(reply.data, *item) : QByteArray();
            if (!bits.isEmpty() && !changesByItself(p))
                visit(*command, *item, bits);
        }
    }
}

// Every value shown as read (the success icon) that the simulated device would now answer
// otherwise.
QStringList staleValues(HartDevice *device, const HartSimulator *sim)
{
    QStringList stale;
    std::lock_guard<std::mutex> values(device->valueMutex);
    visitDeviceAnswers(
        device, sim, [&stale](const HartCommand &command, HartCommandData &item, const QByteArray &bits) {
            HParameter *p = item.parameter;
            const QVariant shown = ModelLine::valueOf(p, true);
            if (p->readState == HParameter::StateRead && sessions::encoded(item, shown) != bits)
                stale << QStringLiteral("%1 = %2 (command %3)")
                             .arg(QString::fromLatin1(p->key), sessions::text(shown))
                             .arg(command.number);
        });
    return stale;
}

// The device's values as its reads would now bring them, by key.
QMap<QByteArray, QByteArray> deviceValues(HartDevice *device, const HartSimulator *sim)
{
    QMap<QByteArray, QByteArray> held;
    std::lock_guard<std::mutex> values(device->valueMutex);
    visitDeviceAnswers(device, sim,
                       [&held](const HartCommand &, HartCommandData &item, const QByteArray &bits) {
                           held.insert(item.parameter->key, bits);
                       });
    return held;
}

// Every menu of the page shown in turn and read.
bool readEveryMenu(TabDevice *page)
{
    for (const QModelIndex &index : collectModelIndexes(page->menuModel())) {
        HartMenu *menu = page->menuModel()->menuAt(index);
        if (!menu)
            continue;
        page->menuView()->setCurrentIndex(index);
        if (!QTest::qWaitFor([&] { return page->currentMenu() == menu && menu->initState; }, timeoutMs) ||
            !waitForTasks())
            return false;
        QCoreApplication::processEvents();
    }
    return true;
}

// The parameter of the named row of the shown menu.
HParameter *rowParameter(TabDevice *page, const QString &name)
{
    const AppModelParameters *model = page->tableModel();
    const int row = findRow(model, name);
    return row < 0
               ? nullptr
               : static_cast<HParameter *>(
                     model->data(model->index(row, 0), AppModelParameters::ParameterRole).value<void *>());
}

// Presses the procedure's button in the menu and the window's button; true once the task ended.
bool runFromPage(MainWindow *window, TabDevice *page, const QString &menu, const QString &action,
                 const QString &button)
{
    if (!openMenu(page, menu))
        return false;
    MenuActionInput *input = startFromPage(window, page, action);
    if (!input)
        return false;
    HButton *press = nullptr;
    for (HButton *candidate : input->findChildren<HButton *>()) {
        if (candidate->text() == button)
            press = candidate;
    }
    if (!press)
        return false;
    QPointer<MenuActionInput> closing(input);
    QTest::mouseClick(press, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return closing.isNull(); }, timeoutMs) || !waitForTasks())
        return false;
    QCoreApplication::processEvents();
    return waitForTasks();
}

} // namespace

void TestRestoreReads::nothingStaleShownAfterProcedure_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("writeMenu");
    QTest::addColumn<QString>("writeRow");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("editMenu");
    QTest::addColumn<QString>("editRow");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("procedureMenu");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("button");

    // The restore puts the output block back to the factory copy: the written alarm current goes,
    // in a menu the procedure's own page does not read again.
    const QStringList zild{QStringLiteral("Токовый выход"),
                           QStringLiteral("Низкий уровень тока ошибки"),
                           QStringLiteral("3.72"),
                           QStringLiteral("Токовый выход"),
                           QStringLiteral("Высокий уровень тока ошибки"),
                           QStringLiteral("21.5"),
                           QStringLiteral("Конфигурация"),
                           QStringLiteral("Восстановить заводскую конфигурацию"),
                           QStringLiteral("Восстановить")};
    const QStringList restart{QStringLiteral("Конфигурация"), QStringLiteral("Демпфирование"),
                              QStringLiteral("2.5"),          QStringLiteral("Информация"),
                              QStringLiteral("Дескриптор"),   QStringLiteral("EDITED"),
                              QStringLiteral("Статусы"),      QStringLiteral("Перезагрузить устройство"),
                              QStringLiteral("Перезагрузить")};
    auto row = [](const char *name, int device, const QStringList &c) {
        QTest::newRow(name) << device << c[0] << c[1] << c[2] << c[3] << c[4] << c[5] << c[6] << c[7] << c[8];
    };
    row("ЗИЛД-А factory restore", ZildA, zild);
    row("ЗИЛД-А lacking 14, 16 factory restore", ZildALacking, zild);
    row("HART 5 restart", Hart5, restart);
    row("lacking 14, 16 restart", Lacking, restart);
}

void TestRestoreReads::nothingStaleShownAfterProcedure()
{
    QFETCH(int, device);
    QFETCH(QString, writeMenu);
    QFETCH(QString, writeRow);
    QFETCH(QString, written);
    QFETCH(QString, editMenu);
    QFETCH(QString, editRow);
    QFETCH(QString, edit);
    QFETCH(QString, procedureMenu);
    QFETCH(QString, procedure);
    QFETCH(QString, button);

    DevicePageFixture program;
    QVERIFY(program.start(simulated(device)));
    // The factory restore is one of the extended procedures.
    Settings::instance()->extendedMode = true;
    const auto plain = qScopeGuard([] { Settings::instance()->extendedMode = false; });
    QPointer<TabDevice> page = searchAndOpenFirst(program.window());
    QVERIFY(page);
    HartDevice *hart = nullptr;
    SystemHandler::instance()->modelPorts->visitRunningPortDevices(
        [&hart](int, const QList<HartDevice *> &devices) { hart = devices.value(0); });
    QVERIFY(hart);
    HartSimulator *sim = program.simulator();

    // The device comes to hold a value of the user's, the page reads everything.
    QVERIFY(openMenu(page, writeMenu));
    QVERIFY(editValue(program.window(), page, writeRow, written));
    QVERIFY(page->writeButton()->isEnabled());
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    QVERIFY(readEveryMenu(page));
    QStringList stale = staleValues(hart, sim);
    QVERIFY2(stale.isEmpty(), qPrintable("before the procedure: " + stale.join(QStringLiteral("; "))));

    // An edit waits over the procedure.
    QVERIFY(openMenu(page, editMenu));
    QVERIFY(editValue(program.window(), page, editRow, edit));
    HParameter *edited = rowParameter(page, editRow);
    QVERIFY(edited);
    QVariant typed;
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(edited->isChanged());
        typed = ModelLine::valueOf(edited);
    }
    const SimulatedDevice before = sim->device(0);

    QVERIFY(runFromPage(program.window(), page, procedureMenu, procedure, button));
    QVERIFY2(sim->device(0).stateImage() != before.stateImage() || device == Hart5 || device == Lacking,
             "the restore changed nothing in the device");
    stale = staleValues(hart, sim);
    QVERIFY2(stale.isEmpty(), qPrintable("after the procedure: " + stale.join(QStringLiteral("; "))));
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(edited->isChanged());
        QVERIFY(sessions::same(ModelLine::valueOf(edited), typed));
    }

    // «Записать» in the procedure's menu, once read again, before the edit's menu is: the edit
    // goes out, and beside it what the device holds now, not what it held before the procedure.
    const QMap<QByteArray, QByteArray> restored = deviceValues(hart, sim);
    QVERIFY(QTest::qWaitFor([&] { return page->writeButton()->isEnabled(); }, timeoutMs));
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    const QMap<QByteArray, QByteArray> after = deviceValues(hart, sim);
    QStringList moved;
    for (auto it = restored.cbegin(); it != restored.cend(); ++it) {
        if (it.key() != edited->key && after.value(it.key()) != it.value())
            moved << QString::fromLatin1(it.key());
    }
    QVERIFY2(moved.isEmpty(), qPrintable("the write changed " + moved.join(QStringLiteral(", "))));

    // Shown again, each menu is read again: what it shows is the device's, the edit among them.
    QVERIFY(readEveryMenu(page));
    stale = staleValues(hart, sim);
    QVERIFY2(stale.isEmpty(), qPrintable("menus read again: " + stale.join(QStringLiteral("; "))));
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(!edited->isChanged());
        QVERIFY(sessions::same(ModelLine::valueOf(edited, true), typed));
    }
    QVERIFY(openMenu(page, writeMenu));
    QVERIFY(valueText(page->tableModel(), writeRow) != QStringLiteral("<missing>"));
}

void TestRestoreReads::failedProcedureLeavesPageWhole_data()
{
    QTest::addColumn<int>("device");
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code"); // -1: silent
    QTest::addColumn<QString>("procedureMenu");
    QTest::addColumn<QString>("procedure");
    QTest::addColumn<QString>("button");
    const QString statuses = QStringLiteral("Статусы");
    const QString restart = QStringLiteral("Перезагрузить устройство");
    const QString press = QStringLiteral("Перезагрузить");
    for (int device : {Hart5, Lacking}) {
        const char *name = device == Hart5 ? "HART 5" : "lacking 14, 16";
        QTest::newRow(qPrintable(QStringLiteral("%1 restart refused 16").arg(name)))
            << device << 42 << 16 << statuses << restart << press;
        QTest::newRow(qPrintable(QStringLiteral("%1 restart refused 7").arg(name)))
            << device << 42 << 7 << statuses << restart << press;
        QTest::newRow(qPrintable(QStringLiteral("%1 restart silent").arg(name)))
            << device << 42 << -1 << statuses << restart << press;
    }
    const QString config = QStringLiteral("Конфигурация");
    const QString restore = QStringLiteral("Восстановить заводскую конфигурацию");
    const QString restoreButton = QStringLiteral("Восстановить");
    for (int device : {ZildA, ZildALacking}) {
        const char *name = device == ZildA ? "ЗИЛД-А" : "ЗИЛД-А lacking 14, 16";
        QTest::newRow(qPrintable(QStringLiteral("%1 restore refused 16").arg(name)))
            << device << 136 << 16 << config << restore << restoreButton;
        QTest::newRow(qPrintable(QStringLiteral("%1 restore silent").arg(name)))
            << device << 136 << -1 << config << restore << restoreButton;
        QTest::newRow(qPrintable(QStringLiteral("%1 restore 33 again").arg(name)))
            << device << 136 << 33 << config << restore << restoreButton;
    }
}

// The procedure fails (refused, silent): the device holds what it held; the user's edit stays
// pending with its value, nothing is sent that nobody chose, the page shows values again (its
// menu read anew) and «Записать» sends the edit alone.
void TestRestoreReads::failedProcedureLeavesPageWhole()
{
    QFETCH(int, device);
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(QString, procedureMenu);
    QFETCH(QString, procedure);
    QFETCH(QString, button);

    DevicePageFixture program;
    QVERIFY(program.start(simulated(device)));
    Settings::instance()->extendedMode = true;
    const auto plain = qScopeGuard([] { Settings::instance()->extendedMode = false; });
    QPointer<TabDevice> page = searchAndOpenFirst(program.window());
    QVERIFY(page);
    HartDevice *hart = nullptr;
    SystemHandler::instance()->modelPorts->visitRunningPortDevices(
        [&hart](int, const QList<HartDevice *> &devices) { hart = devices.value(0); });
    QVERIFY(hart);
    HartSimulator *sim = program.simulator();

    QVERIFY(readEveryMenu(page));
    const QString editMenu = QStringLiteral("Информация");
    const QString editRow = QStringLiteral("Дескриптор");
    QVERIFY(openMenu(page, editMenu));
    QVERIFY(editValue(program.window(), page, editRow, QStringLiteral("EDITED")));
    HParameter *edited = rowParameter(page, editRow);
    QVERIFY(edited);
    QVariant typed;
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(edited->isChanged());
        typed = ModelLine::valueOf(edited);
    }
    const QMap<QByteArray, QByteArray> held = deviceValues(hart, sim);
    const QByteArray image = sim->device(0).stateImage();

    if (code < 0) {
        Failure silent = Failure::silentOnce(command);
        silent.count = -1;
        sim->setFailure(silent);
    }
    else
        sim->setFailure(Failure::code(quint8(code), command));
    QVERIFY(runFromPage(program.window(), page, procedureMenu, procedure, button));
    sim->clearFailures();
    QVERIFY(waitForTasks());
    QCOMPARE(sim->device(0).stateImage(), image);

    // The edit is still the user's.
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(edited->isChanged());
        QVERIFY(sessions::same(ModelLine::valueOf(edited), typed));
    }
    QStringList stale = staleValues(hart, sim);
    QVERIFY2(stale.isEmpty(), qPrintable("after the procedure: " + stale.join(QStringLiteral("; "))));
    // The shown menu is read again, not left without values.
    HartMenu *shown = page->currentMenu();
    QVERIFY(shown);
    QVERIFY2(QTest::qWaitFor([&] { return bool(shown->initState); }, timeoutMs), "the shown menu is not read again");
    QVERIFY(waitForTasks());

    // «Записать»: the edit goes out and nothing else changes in the device.
    QVERIFY(QTest::qWaitFor([&] { return page->writeButton()->isEnabled(); }, timeoutMs));
    QTest::mouseClick(page->writeButton(), Qt::LeftButton);
    QVERIFY(waitForTasks());
    const QMap<QByteArray, QByteArray> after = deviceValues(hart, sim);
    QStringList moved;
    for (auto it = held.cbegin(); it != held.cend(); ++it) {
        if (it.key() != edited->key && after.value(it.key()) != it.value())
            moved << QString::fromLatin1(it.key());
    }
    QVERIFY2(moved.isEmpty(), qPrintable("the write changed " + moved.join(QStringLiteral(", "))));
    QVERIFY(readEveryMenu(page));
    stale = staleValues(hart, sim);
    QVERIFY2(stale.isEmpty(), qPrintable("menus read again: " + stale.join(QStringLiteral("; "))));
    {
        std::lock_guard<std::mutex> values(hart->valueMutex);
        QVERIFY(!edited->isChanged());
        QVERIFY(sessions::same(ModelLine::valueOf(edited, true), typed));
    }
}

QTEST_MAIN(TestRestoreReads)
#include "tst_restorereads_e2e.moc"
