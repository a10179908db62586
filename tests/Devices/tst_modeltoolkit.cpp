/*
 * Checks the building blocks a device model is written with, without a port or a simulated device.
 * A small model overrides the build steps, and the tests call build() and then look directly at
 * the parameters, commands, actions and menus it left. The tests that need a device make their
 * own, so what could leak from one test into the next is program-wide: the extended mode and the
 * procedure time percent, which cleanup() puts back. Two probes inside the model, one for the
 * value lock and one counting procedure runs, let the tests see what happened during a call and
 * not just its result.
 */
#include "commontexts.h"
#include "deviceconfigfile.h"
#include "deviceresponsetable.h"
#include "deviceunknown.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "hartmenu.h"
#include "hartportactions.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "logrecorder.h"

#include <QTemporaryDir>
#include <QtTest>

#include <array>
#include <vector>

namespace {

// A model written the way the toolkit's guide says: its own parameters, a password row, a
// replaced base parameter, a submenu, an extended-mode block and a read-together entry.
class ToolkitDevice : public HartDeviceCommon
{
public:
    ToolkitDevice() { modelName = QStringLiteral("Тест"); }

    // The places matter: slot 0 gets code 246 and slot 1 code 7, and the lookup tests expect these
    // indexes.
    std::array<DeviceParameterVariable, 2> variables;
    ParameterInt *password = nullptr;
    ParameterInt *mode = nullptr;
    ParameterFloat *hidden = nullptr;
    HartAction *calibrate = nullptr;
    HartAction *zero = nullptr;
    int zeroRuns = 0;
    // What the last user-change rule of mode saw of the value lock, and of it afterwards.
    bool lockedInRule = false;
    // Both flags start at the value that fails the checks, so a rule or a deferred callback that
    // never runs cannot pass for a correct one.
    bool lockedAfterRules = true;

protected:
    void buildListItems() override { HartDeviceCommon::buildListItems(); }
    void buildParameters() override
    {
        // The base goes first, because createString() below replaces the info_tag that the base
        // has made.
        HartDeviceCommon::buildParameters();
        const quint16 rw = HParameter::AccessReadWrite;
        createInt(password, "password", QStringLiteral("Пароль"), 0, 0xFFFF, rw);
        createInt(mode, "mode", QStringLiteral("Режим"), 0, 3, rw);
        createFloat(hidden, "hidden", QStringLiteral("Скрытый"), unbounded, unbounded, rw);
        // A model narrowing a base value replaces it; the base's one goes with the device.
        createString(infoCommon.info_tag, "infoCommon.info_tag", QStringLiteral("Позиция"), 8, rw);
        // Static, because the addresses of these names are handed over below and stay valid after
        // this method returns.
        static const QString pressure = QStringLiteral("Давление");
        static const QString temperature = QStringLiteral("Температура");
        formatVariableParameters(&variables[0], 246, &pressure, false, false);
        formatVariableParameters(&variables[1], 7, &temperature, false, false);
        addUserChangeRule(mode, [this] {
            // try_lock() fails while the mutex is held, hence the negation. A lock it does gain is
            // released at once, or the probe itself would leave the values locked.
            lockedInRule = !valueMutex.try_lock();
            if (!lockedInRule)
                valueMutex.unlock();
            // The callback is registered from inside the rule but is expected to run once the
            // value lock is free again, so it repeats the probe.
            afterValueRules([this] {
                lockedAfterRules = !valueMutex.try_lock();
                if (!lockedAfterRules)
                    valueMutex.unlock();
            });
        });
    }
    void buildCommands() override
    {
        HartDeviceCommon::buildCommands();
        using F = CommandField;
        // The numbers are bit offset and length: the password fills bits 0 to 15 and mode bits 16
        // to 23, three bytes in all. The password is in the request only and is marked secret.
        addWriteCommand(130, {F::request(password, WireUnsigned, 0, 16).secret(),
                              F::both(mode, WireUnsigned, 16, 8)});
        // One byte of mode and then a four-byte float from bit 8, five bytes in all. No write
        // command of this class carries hidden.
        addReadCommand(131, {F::reply(mode, WireUnsigned, 0, 8), F::reply(hidden, WireFloat, 8, 32)});
    }
    void buildActions() override
    {
        HartDeviceCommon::buildActions();
        calibrate = addAction(QStringLiteral("Калибровка"), [](HartAction &) { return true; });
        // What zero->function holds is not runZero itself but a wrapper that may refuse to call
        // it; procedureWithoutPort() relies on this difference.
        addProcedure(zero, QStringLiteral("Установка нуля"), &ToolkitDevice::runZero);
    }
    bool runZero(HartAction &)
    {
        ++zeroRuns;
        return true;
    }
    void buildMenuList() override
    {
        HartDeviceCommon::buildMenuList();
        using E = MenuEntry;
        // The parameter and action pointers are null until buildParameters() and buildActions()
        // have run, so the menu has to be built after them. Only mode and, in extended mode, the
        // group with calibrate become rows; hidden goes to the menu's initItems and the submenus
        // to its children.
        addMenu(QStringLiteral("Конфигурация"),
                {mode, E::init(hidden), E::extended({E::group(QStringLiteral("Заводские")), calibrate}),
                 E::submenu(QStringLiteral("Сервисные функции"),
                            {commonActions[ActionRestart],
                             E::submenu(QStringLiteral("Пароль"), {password})})});
    }
};

// Turns a menu's own rows into strings that can be compared in one step. Items that are neither
// parameter nor action are put in brackets, so the heading "Заводские" reads "[Заводские]" and
// cannot be taken for a parameter of that name. Child menus and initItems are not visited.
QStringList itemTexts(const HartMenu *menu)
{
    QStringList texts;
    for (const HartMenuItem &item : menu->items) {
        switch (item.kind) {
        case HartMenuItem::Parameter:
            texts << *item.parameter()->name();
            break;
        case HartMenuItem::Action:
            texts << item.action()->name;
            break;
        default:
            texts << QStringLiteral("[%1]").arg(item.text());
            break;
        }
    }
    return texts;
}

} // namespace

class TestModelToolkit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void destroysBuiltOrNot();
    void variableByCode_data();
    void variableByCode();
    void prefixedKey();
    void menuRows_data();
    void menuRows();
    void responseKinds();
    void userChangeRulesLocked();
    void secretsStayWithTheDevice();
    void procedureTime_data();
    void procedureTime();
    void procedureWithoutPort();
};

void TestModelToolkit::initTestCase()
{
    CommonTexts::create();
    // Has to be done before any test: cleanup() uses the settings instance after every test, and
    // menuRows() before it builds its device.
    Settings::create(this);
    initDefaultResponseCodes();
}

// QtTest calls this after each test function and each data row, also after a failed one, so a row
// that sets extended mode or 1 percent does not change what the next one sees.
void TestModelToolkit::cleanup()
{
    Settings::instance()->extendedMode = false;
    HartDeviceCommon::setProcedureTimePercent(100);
}

void TestModelToolkit::destroysBuiltOrNot()
{
    // The supported-devices window creates every model without building it; a search builds it.
    // Under the address sanitizer a leak, a double delete or a replaced base parameter kept twice
    // fails here.
    { ToolkitDevice unbuilt; }
    {
        ToolkitDevice built;
        built.build();
        // The new name shows that the model's parameter took the base's place, and the key below
        // that it is still stored under the same one.
        QCOMPARE(*built.infoCommon.info_tag->name(), QStringLiteral("Позиция"));
        QCOMPARE(built.infoCommon.info_tag->key, QByteArray("infoCommon.info_tag"));
    }
    {
        DeviceUnknown generic(0x2618);
        generic.build();
    }
}

void TestModelToolkit::variableByCode_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << 246 << 0;
    QTest::newRow("second") << 7 << 1;
    // Code 99 matches neither 246 nor 7; the lookup then falls back to slot 0 instead of returning
    // null.
    QTest::newRow("none has it: the first") << 99 << 0;
}

void TestModelToolkit::variableByCode()
{
    QFETCH(int, code);
    QFETCH(int, expected);
    ToolkitDevice device;
    device.build();
    // Compares addresses: the result must point into the device's own array, not to a copy.
    QCOMPARE(HartDeviceCommon::variableByCode(device.variables, code), &device.variables[size_t(expected)]);
    // The same over a vector of records and over an empty one.
    std::vector<DeviceParameterVariable> records(device.variables.begin(), device.variables.end());
    // The vector holds copies of the records, so their addresses differ; the prValue pointer
    // copied with each record tells which one was found.
    QCOMPARE(HartDeviceCommon::variableByCode(records, code)->prValue, device.variables[size_t(expected)].prValue);
    std::vector<DeviceParameterVariable> none;
    // With no record to fall back on, the lookup returns null, so a caller with a possibly empty
    // list must check for it.
    QVERIFY(!HartDeviceCommon::variableByCode(none, code));
}

void TestModelToolkit::prefixedKey()
{
    ToolkitDevice device;
    // Set before build(), so that the variable builders run with a model prefix in place. If one
    // left its own code behind, the last check would see "7relay.setpoint" instead of
    // "3relay.setpoint".
    device.keyPrefix = "3";
    device.build();
    // The variable builders made their keys with their own codes and left the model's prefix.
    QCOMPARE(device.variables[1].prUnits->key, QByteArray("7varData.prUnits"));
    QCOMPARE(device.keyPrefix, QByteArray("3"));
    QCOMPARE(device.prefixedKey("relay.setpoint"), QByteArray("3relay.setpoint"));
}

void TestModelToolkit::menuRows_data()
{
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("normal mode") << false << QStringList{"Режим"};
    QTest::newRow("extended mode") << true << QStringList{"Режим", "[Заводские]", "Калибровка"};
}

void TestModelToolkit::menuRows()
{
    QFETCH(bool, extended);
    QFETCH(QStringList, rows);
    Settings::instance()->extendedMode = extended;
    ToolkitDevice device;
    device.build();

    QCOMPARE(device.menus.size(), 1);
    const HartMenu *menu = device.menus.first();
    QCOMPARE(itemTexts(menu), rows);
    // A parameter listed with E::init is kept apart from the rows, in both modes, so it is looked
    // for here and not in the row texts.
    QCOMPARE(menu->initItems.size(), 1);
    QCOMPARE(menu->initItems.first().parameter(), static_cast<HParameter *>(device.hidden));

    QCOMPARE(menu->children.size(), 1);
    const HartMenu *service = menu->children.first();
    QCOMPARE(service->name, QStringLiteral("Сервисные функции"));
    QCOMPARE(service->parent, menu);
    QCOMPARE(itemTexts(service), QStringList{"Перезагрузить устройство"});
    QCOMPARE(service->children.size(), 1);
    QCOMPARE(itemTexts(service->children.first()), QStringList{"Пароль"});
}

void TestModelToolkit::responseKinds()
{
    // One model's delayed response is a notice; in another row the same code stays an error.
    DeviceResponseTable table({{16, HartResponseCode::Error, QStringLiteral("Access Restricted")}});
    // The bare 16 repeats neither kind nor text; it must come second in the row, after 33, and be
    // an error.
    table.add({190}, {{33, HartResponseCode::Warning, "Delayed Response Initiated"}, 16});
    // No kind is given here, and such an entry counts as an error.
    table.add({191}, {{33, "Delayed Response Initiated"}});
    const QList<HartResponseCode> notice = table.codes(190);
    QCOMPARE(notice.size(), 2);
    QCOMPARE(notice[0].code, quint8(33));
    QCOMPARE(notice[0].kind, quint8(HartResponseCode::Warning));
    QCOMPARE(notice[1].kind, quint8(HartResponseCode::Error));
    QCOMPARE(table.codes(191).first().kind, quint8(HartResponseCode::Error));
}

void TestModelToolkit::userChangeRulesLocked()
{
    ToolkitDevice device;
    device.build();
    device.runUserChangeRules(device.mode);
    QVERIFY(device.lockedInRule);
    QVERIFY(!device.lockedAfterRules);

    // A configuration file runs the same rules the same way.
    device.lockedInRule = false;
    // Back to the failing values, or the results of the direct call above would pass for those of
    // the file.
    device.lockedAfterRules = true;
    // Nothing has been read from a device here, so the parameters are marked as initialized by
    // hand before the save. Both item lists are needed: the password, for one, is only in a
    // request.
    for (HartCommand *command : device.commands) {
        for (HartCommandData *item : command->responseItems) {
            if (item->parameter)
                item->parameter->setInitialized(true);
        }
        for (HartCommandData *item : command->requestItems) {
            if (item->parameter)
                item->parameter->setInitialized(true);
        }
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("device.pelconf"));
    QVERIFY(saveDeviceConfigFile(&device, path));
    // The file brings mode the value it already has, and its rule must run all the same.
    QVERIFY(loadDeviceConfigFile(&device, path));
    QVERIFY(device.lockedInRule);
    QVERIFY(!device.lockedAfterRules);
}

void TestModelToolkit::secretsStayWithTheDevice()
{
    ToolkitDevice device;
    device.build();
    HartCommand *write = device.findCommand(130);
    // First and last follow the field order of command 130: the password, then mode.
    QVERIFY(write->requestItems.first()->isSecret());
    QVERIFY(!write->requestItems.last()->isSecret());
    QVERIFY(device.secretParameters().contains(device.password));

    // Neither a copy to like devices nor a configuration file takes the password.
    const QList<HParameter *> copied = HartPortActions::writeRequestParameters(device);
    // Finding mode shows that the list was really filled; without that, the missing password would
    // prove nothing.
    QVERIFY(copied.contains(device.mode));
    QVERIFY(!copied.contains(device.password));
    QList<HParameter *> all, unread;
    QVERIFY(collectDeviceParameters(&device, all, unread));
    QVERIFY(all.contains(device.mode));
    QVERIFY(!all.contains(device.password));
}

void TestModelToolkit::procedureTime_data()
{
    QTest::addColumn<int>("percent");
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("program") << 100 << qint64(21000) << qint64(21000);
    QTest::newRow("test, restart") << 1 << qint64(21000) << qint64(210);
    // 1 percent of 50 ms is 0.5 ms, which whole milliseconds would cut to 0; a wait that was asked
    // for is kept at 1 ms at least, while the next row's 0 stays 0.
    QTest::newRow("test, short wait stays positive") << 1 << qint64(50) << qint64(1);
    QTest::newRow("no wait") << 1 << qint64(0) << qint64(0);
}

void TestModelToolkit::procedureTime()
{
    QFETCH(int, percent);
    QFETCH(qint64, ms);
    QFETCH(qint64, expected);
    HartDeviceCommon::setProcedureTimePercent(percent);
    QCOMPARE(HartDeviceCommon::procedureTime(ms), expected);
}

void TestModelToolkit::procedureWithoutPort()
{
    // A device not on a port (the supported-devices window, a file) has nobody to ask: its
    // procedures fail without running.
    ToolkitDevice device;
    device.build();
    QVERIFY(device.zero);
    QCOMPARE(device.zero->name, QStringLiteral("Установка нуля"));
    // runZero() would return true and raise zeroRuns, so false together with a count of 0 shows
    // that the wrapper stopped before calling it.
    QVERIFY(!device.zero->function(*device.zero));
    QCOMPARE(device.zeroRuns, 0);
}

QTEST_GUILESS_MAIN(TestModelToolkit)
#include "tst_modeltoolkit.moc"
