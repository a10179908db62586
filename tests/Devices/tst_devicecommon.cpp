/*
 * Exercises HartDeviceCommon without a transmitter: a small derived model is built in memory,
 * reply bytes are pushed into it and the resulting parameters, requests, lists and procedures are
 * compared with known values. Replies go through feedReply, which mirrors the order of a real
 * exchange, while edits are a setValue followed by the user-change rules, since setting a value
 * does not run them here. Handlers installed on HartDeviceCommon are shared by all devices, so
 * they record into the test object's lists and are reset after each test function. One test starts
 * this same executable again to watch a failed build check end the process.
 */
#include "commontexts.h"
#include "deviceresponsetable.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevicecommon.h"
#include "hartdevicecommonactionslots.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "hartrule.h"
#include "modellog.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"
#include "settings.h"

#include <QDataStream>
#include <QProcess>
#include <QtTest>

#include <sys/resource.h>

namespace {

// A model that calls every base step except, optionally, one.
class CommonDevice : public HartDeviceCommon
{
public:
    // The argument is a mask of enumBuildId bits, so several steps can be left out at once: 0x01 |
    // 0x10 drops the list items and the menu list. The default 0 runs all five. The model name set
    // here is read back later from the device type text parameter.
    explicit CommonDevice(quint8 skipped = 0) : skipped(skipped) { modelName = "Model"; }

    // Opens the protected base step to the tests and names it explicitly, so the override below
    // and its mask are bypassed.
    void rebuildLists() { HartDeviceCommon::buildListItems(); }

protected:
    // Each override forwards to the base step unless its bit is masked. The base step is what gets
    // its bit into buildFlags, so a dropped call leaves a gap that the build check can report.
    void buildListItems() override
    {
        if (!(skipped & quint8(enumBuildId::listItems)))
            HartDeviceCommon::buildListItems();
    }
    void buildParameters() override
    {
        if (!(skipped & quint8(enumBuildId::parameters)))
            HartDeviceCommon::buildParameters();
    }
    void buildCommands() override
    {
        if (!(skipped & quint8(enumBuildId::commands)))
            HartDeviceCommon::buildCommands();
    }
    void buildActions() override
    {
        if (!(skipped & quint8(enumBuildId::actions)))
            HartDeviceCommon::buildActions();
    }
    void buildMenuList() override
    {
        if (!(skipped & quint8(enumBuildId::menulist)))
            HartDeviceCommon::buildMenuList();
    }

private:
    // Bits follow the build steps: 0x01 list items, 0x02 parameters, 0x04 commands, 0x08 actions,
    // 0x10 menu list.
    quint8 skipped;
};

// Gives the four big-endian IEEE 754 bytes HART uses for a float, for example 1.0 becomes 3f 80 00
// 00. Big-endian is QDataStream's default byte order.
QByteArray floatBytes(float value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // QDataStream writes floats as eight-byte doubles by default; without this line all later
    // fields of a reply would be shifted.
    stream.setFloatingPointPrecision(QDataStream::SinglePrecision);
    stream << value;
    return bytes;
}

// A command-3 reply: loop current, then PV, SV, TV, QV as unit code and value.
QByteArray command3Reply(float current, quint8 pvUnits = 32)
{
    QByteArray data = floatBytes(current);
    // Only the PV unit can be chosen; SV, TV and QV get codes 39, 57 and 0, and all four values
    // are 1.5. The payload is 4 + 4 * (1 + 4) = 24 bytes.
    for (quint8 units : {pvUnits, quint8(39), quint8(57), quint8(0)})
        data += char(units) + floatBytes(1.5f);
    return data;
}

// Feeds a reply the way the exchange does: status bytes into the device, the device's own handling,
// then the command's items and the reference rules.
bool feedReply(HartDeviceCommon &device, quint16 number, const QByteArray &payload, quint8 status = 0)
{
    // An unknown command number gives false just as an undecodable reply does, so a test that
    // expects false should use a number known to be registered.
    HartCommand *command = device.findCommand(number);
    if (!command)
        return false;
    // The response code is cleared so that nothing set by an earlier reply on the same device
    // influences this one.
    device.responseCode = 0;
    // The qualified name is needed because HartDeviceCommon has its own fieldDeviceStatus, the
    // array of eight bit parameters, which hides the raw status byte of the base class.
    device.HartDevice::fieldDeviceStatus = status;
    // The device sees the raw payload before the command's items are loaded from it, so the
    // handler cannot count on parameters already holding this reply's values.
    device.handleResponse(*command, payload.constData(), payload.size());
    HartResponse response;
    response.payload = payload;
    // Reference rules derive further values from the loaded ones, such as unit texts from unit
    // codes, so they come after a successful load and are left out when loading fails.
    const bool ok = command->loadResponse(response);
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// Stands in for the user interface after an edit: it calls the rules bound to this one parameter
// directly. The device also has a method of the same name, which the polling address test uses for
// edits whose origin matters.
void runUserChangeRules(HartDevice &device, HParameter *parameter)
{
    for (HartRule *rule : device.userChangeRules) {
        if (rule->parameter == parameter && rule->function)
            rule->function();
    }
}

// The comparison yields 0 or 1, so the sum is the number of rules bound to the parameter.
int ruleCount(const QList<HartRule *> &rules, const HParameter *parameter)
{
    int count = 0;
    for (const HartRule *rule : rules)
        count += rule->parameter == parameter;
    return count;
}

// Owns copies of the three C strings handed to the failure handler, so the record does not depend
// on how long those pointers stay valid.
struct BuildFailure
{
    QString expression;
    QString message;
    QString file;
};

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data supplies the rows
// for the slot it is named after, and cleanup follows each row as well as each plain test. Tests
// build their own devices, so they share nothing but the handlers and the two recording lists.
class TestDeviceCommon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void buildCheck_data();
    void buildCheck();
    void buildCheckStopsProgram();
    void buildCheckChild();

    void fieldDeviceStatusBits_data();
    void fieldDeviceStatusBits();
    void measureEnabledMarksTheFiveValues();

    void listContents();
    void listsRebuiltNotDoubled();
    void parameterKeysCaptionsAccess();
    void parameterInitialValues();
    void parameterClamping_data();
    void parameterClamping();

    void commonCommandTable();
    void command0Decoding();
    void command3DecodingAndUnits();
    void writeCommandsSendTheirParameters();

    void fixedCurrentSync_data();
    void fixedCurrentSync();
    void fixedCurrentSyncBeforeAnyReply();
    void fixedCurrentUserChanges();
    void fixedCurrentDialogSlot();
    void loopCurrentModeLocksFixedCurrent();
    void pollingAddressRules();

    void variableRecord();
    void variableRecordReadOnlyPrecision();
    void variablePrecisionDrivesMeasuredValue();
    void variableCommands();
    void variableReadCommand();

    void commonProcedures();
    void passwordInput_data();
    void passwordInput();
    void responseTable();

private:
    // Filled by the build failure handler that buildCheck installs.
    QList<BuildFailure> failures;
    // Indexes of the procedures the device asked to start, in order, collected by the function
    // starter of the fixed current tests.
    QList<int> startedFunctions;
};

// Runs once before the first test function, so the texts and settings exist before any device is
// constructed.
void TestDeviceCommon::initTestCase()
{
    CommonTexts::create();
    Settings::create();
}

// The handlers are set through static functions and would otherwise stay in force for the
// following tests, which would then record failures or starts into these lists. It also runs when
// a check has ended the test early.
void TestDeviceCommon::cleanup()
{
    HartDeviceCommon::setBuildFailureHandler({});
    HartDeviceCommon::setFunctionStarter({});
    failures.clear();
    startedFunctions.clear();
}

void TestDeviceCommon::buildCheck_data()
{
    QTest::addColumn<quint8>("skipped");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");

    // An empty expression marks the row in which no failure is expected; buildCheck returns early
    // on it.
    QTest::newRow("all steps") << quint8(0) << QString() << QString();
    // Expression and message are compared character for character, so the padding spaces after the
    // method names belong to the expected text.
    QTest::newRow("listItems")
        << quint8(0x01) << "checkBuildId(enumBuildId::listItems)"
        << "build fail: HartDeviceCommon::buildListItems  method was not called in child device!";
    QTest::newRow("parameters")
        << quint8(0x02) << "checkBuildId(enumBuildId::parameters)"
        << "build fail: HartDeviceCommon::buildParameters method was not called in child device!";
    QTest::newRow("commands")
        << quint8(0x04) << "checkBuildId(enumBuildId::commands)"
        << "build fail: HartDeviceCommon::buildCommands   method was not called in child device!";
    QTest::newRow("actions")
        << quint8(0x08) << "checkBuildId(enumBuildId::actions)"
        << "build fail: HartDeviceCommon::buildActions    method was not called in child device!";
    QTest::newRow("menulist")
        << quint8(0x10) << "checkBuildId(enumBuildId::menulist)"
        << "build fail: HartDeviceCommon::buildMenuList   method was not called in child device!";
}

void TestDeviceCommon::buildCheck()
{
    QFETCH(quint8, skipped);
    QFETCH(QString, expression);
    QFETCH(QString, message);

    // Installed before build(), because the checks report while it runs. With a handler in place
    // the failure is recorded and the program goes on.
    HartDeviceCommon::setBuildFailureHandler([this](const char *e, const char *m, const char *f) {
        failures.append({QString::fromUtf8(e), QString::fromUtf8(m), QString::fromUtf8(f)});
    });
    CommonDevice device(skipped);
    device.build();

    // A finished build has all five bits, 0x1F. Skipping commands (0x04) must leave 0x1B, and
    // skipping the very first step (0x01) must leave 0x1E, which shows that the later steps still
    // ran.
    QCOMPARE(device.buildFlags, quint8(0x1F & ~skipped));
    if (expression.isEmpty()) {
        QVERIFY(failures.isEmpty());
        return;
    }
    // One missing step must give exactly one report; the size is checked first because the lines
    // below index the list.
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures[0].expression, expression);
    QCOMPARE(failures[0].message, message);
    QCOMPARE(failures[0].file, QString("Source/Devices/hartdevicecommon"));
}

// Without a handler the failed check must really stop the program: run it in a child process.
void TestDeviceCommon::buildCheckStopsProgram()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("PELMIX_BUILD_CHECK_CHILD", "1");
    child.setProcessEnvironment(environment);
    // The function name as argument makes Qt Test run that one function in the child, and the
    // environment variable keeps it from skipping itself there.
    child.start(QCoreApplication::applicationFilePath(), {"buildCheckChild"});
    QVERIFY(child.waitForFinished(20000));

    // Either a crash or a non-zero exit code counts as stopping, since how a fatal message ends a
    // process differs between setups.
    QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
    // Both streams are joined because the message may appear on either, depending on how the child
    // logs.
    const QString output = QString::fromUtf8(child.readAllStandardError() + child.readAllStandardOutput());
    // The child leaves out two steps, list items and menu list; the report looked for is that of
    // the first one.
    QVERIFY2(output.contains("checkBuildId(enumBuildId::listItems)"), qPrintable(output));
    QVERIFY2(output.contains(
                 "build fail: HartDeviceCommon::buildListItems  method was not called in child device!"),
             qPrintable(output));
    // The child prints this marker only if build() returns, so its absence confirms the stop
    // happened inside build().
    QVERIFY(!output.contains("CHILD SURVIVED"));
}

void TestDeviceCommon::buildCheckChild()
{
    // In an ordinary run this slot must skip itself, otherwise the failed check would end the
    // whole test program.
    if (qEnvironmentVariableIsEmpty("PELMIX_BUILD_CHECK_CHILD"))
        QSKIP("runs only as the child process of buildCheckStopsProgram");
    // A zero soft and hard limit keeps the intended abort from leaving a core file behind.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    CommonDevice device(0x01 | 0x10);
    device.build();
    qInfo("CHILD SURVIVED");
}

void TestDeviceCommon::fieldDeviceStatusBits_data()
{
    QTest::addColumn<quint8>("status");
    // 0x88 has bits 7 and 3 set. Bit 3 is the fixed-current flag that the synchronisation tests
    // below send as 0x08.
    QTest::newRow("current fixed, malfunction") << quint8(0x88);
    QTest::newRow("none") << quint8(0x00);
    QTest::newRow("all") << quint8(0xFF);
    QTest::newRow("bit 0 only") << quint8(0x01);
}

void TestDeviceCommon::fieldDeviceStatusBits()
{
    QFETCH(quint8, status);
    CommonDevice device;
    device.build();

    // The two payload bytes are zero on purpose: the tested bits arrive in the status byte that
    // accompanies a reply, so any reply would carry them.
    QVERIFY(feedReply(device, 38, QByteArray::fromHex("0000"), status));
    for (int bit = 0; bit < 8; ++bit) {
        ParameterEnum *parameter = device.fieldDeviceStatus[bit];
        // For 0x88, shifting right by 3 gives 0x11 and masking leaves 1, while shifting by 2 gives
        // 0x22 and leaves 0.
        QCOMPARE(int(parameter->value()), (status >> bit) & 1);
        QCOMPARE(parameter->readState, quint8(HParameter::StateRead));
        // A value that came from the device must not look like a pending user edit.
        QVERIFY(!parameter->isChanged());
    }
    QCOMPARE(*device.fieldDeviceStatus[3]->name(), QString("Токовый выход зафиксирован"));
    QVERIFY(device.fieldDeviceStatus[3]->key.isEmpty());
}

void TestDeviceCommon::measureEnabledMarksTheFiveValues()
{
    CommonDevice device;
    device.build();
    const DeviceParameterMeasCommon &m = device.measCommon;
    // These are the values the measuring switch marks and unmarks together: loop current, PV, SV,
    // TV and QV.
    const QList<HParameter *> values{m.prValueVI, m.prValuePV, m.prValueSV, m.prValueTV, m.prValueQV};

    device.setMeasureEnabled(false);
    QVERIFY(!device.measureEnabled);
    for (HParameter *value : values)
        QVERIFY(!value->isMeasured());
    // The initial current and the PV unit code keep their measured mark while measuring is off, so
    // the switch must not touch them.
    QVERIFY(m.prValueViInit->isMeasured());
    QVERIFY(m.prUnitsPV->isMeasured());

    device.setMeasureEnabled(true);
    QVERIFY(device.measureEnabled);
    for (HParameter *value : values)
        QVERIFY(value->isMeasured());

    CommonDevice unbuilt;
    unbuilt.setMeasureEnabled(true); // nothing to mark, nothing to crash
}

void TestDeviceCommon::listContents()
{
    CommonDevice device;
    device.build();

    QCOMPARE(device.listUnits.size(), 11);
    // findListItem searches by code, not by position: 32 is the code, although the list has only
    // 11 entries.
    QCOMPARE(findListItem(device.listUnits, 32)->text, QString("°C"));
    QCOMPARE(findListItem(device.listUnits, 39)->text, QString("мА"));
    QCOMPARE(device.listClassification.size(), 44);
    QCOMPARE(device.listClassification.last().code, qint16(111));
    QCOMPARE(findListItem(device.listClassification, 66)->text, QString("Объёмный расход"));
    QCOMPARE(findListItem(device.listClassification, 90)->text, QString("Concentration"));
    QCOMPARE(findListItem(device.listClassification, 96)->text, QString("Acceleration"));
    // A missing code yields an item with code 0 rather than a null pointer, so the result can be
    // dereferenced, but a caller has to compare codes to notice the miss.
    QCOMPARE(findListItem(device.listClassification, 91)->code, qint16(0)); // 91..95 are not listed
    QVERIFY(device.listTrimPoints.isEmpty());
    QCOMPARE(device.listPhysSignal.first().code, qint16(0));
    QCOMPARE(device.listDeviceProfile.first().code, qint16(1));
    // Here the order is not ascending, 251 stands before 250, so position and code must not be
    // confused.
    QCOMPARE(device.listAlarmCode[2].code, qint16(251));
    QCOMPARE(device.listAlarmCode[3].code, qint16(250));
    QCOMPARE(device.listFamily[2].text, QString("Aктуатор")); // Latin A
    QCOMPARE(device.listPrecision.size(), 10);
    // The index equals the number of decimals: item 0 has none, item 3 has three and item 9 has
    // nine.
    QCOMPARE(device.listPrecision[0].text, QString("#X"));
    QCOMPARE(device.listPrecision[3].text, QString("#X.XXX"));
    QCOMPARE(device.listPrecision[9].text, QString("#X.XXXXXXXXX"));

    // In this list index and code agree. The tests below rely on it: mode 2 is 12 mA, 3 is 16 mA,
    // 4 is 20 mA and 5 is manual entry.
    const QStringList modes{"Отключен", "4 мА", "12 мА", "16 мА", "20 мА", "Ручной ввод"};
    QCOMPARE(device.listFixedCurrentMode.size(), modes.size());
    for (int i = 0; i < modes.size(); ++i) {
        QCOMPARE(device.listFixedCurrentMode[i].code, qint16(i));
        QCOMPARE(device.listFixedCurrentMode[i].text, modes[i]);
    }
    QCOMPARE(device.listFixedCurrentExitMode[1].text, QString("Оставлять фиксированный ток"));
}

void TestDeviceCommon::listsRebuiltNotDoubled()
{
    CommonDevice device;
    device.build();
    // Running the step again must refill the lists, not append to them: a list that was not
    // emptied would hold 22 units, 88 classes and 12 modes.
    device.rebuildLists();
    QCOMPARE(device.listUnits.size(), 11);
    QCOMPARE(device.listClassification.size(), 44);
    QCOMPARE(device.listFixedCurrentMode.size(), 6);
}

void TestDeviceCommon::parameterKeysCaptionsAccess()
{
    CommonDevice device;
    device.build();
    const DeviceParameterInfoCommon &i = device.infoCommon;
    const DeviceParameterCommonActions &a = device.dataCommonActions;
    const DeviceParameterMeasCommon &m = device.measCommon;

    // A key is the structure's name, a dot and the member's name. Captions cannot replace it as an
    // identifier: conf_out_current_mode and info_out_current_mode share one caption, yet the first
    // is writable and the second is not. Captions are compared exactly, including the double space
    // before the unit in the 4 mA trim.
    const struct
    {
        HParameter *parameter;
        const char *key;
        const char *caption;
        bool writable;
    } rows[] = {
        {i.device_address, "infoCommon.device_address", "Адрес опроса", true},
        {i.info_pv_min_spawn, "infoCommon.info_pv_min_spawn", "Мин диапазон", false},
        {i.info_device_type, "infoCommon.info_device_type", "Код модели", false},
        {i.info_prb_response, "infoCommon.info_prb_response", "Преамбул в ответе", true},
        {i.info_pv_range_val_hi, "infoCommon.info_pv_range_val_hi", "Максимум преобразования PV", true},
        {i.info_write_protect_write, "infoCommon.info_write_protect_write", "Блокировка записи", true},
        {i.info_long_tag, "infoCommon.info_long_tag", "Длинный Тег", true},
        {i.conf_out_current_mode, "infoCommon.conf_out_current_mode", "Режим токовой петли", true},
        {i.info_out_current_mode, "infoCommon.info_out_current_mode", "Режим токовой петли", false},
        {m.prValueViInit, "measCommon.prValueViInit", "Ток", false},
        {m.prUnitsQV, "measCommon.prUnitsQV", "Единица", false},
        {a.prTrimCurrentLo, "dataCommonActions.prTrimCurrentLo", "Измеренное значение для 4  мА", true},
        {a.prTrimCurrentHi, "dataCommonActions.prTrimCurrentHi", "Измеренное значение для 20 мА", true},
        {a.prFixedCurrentExitMode, "dataCommonActions.prFixedCurrentExitMode", "Cброс после закрытия меню",
         true},
        {a.prFixedCurrentValue, "dataCommonActions.prFixedCurrentValue", "Значение фиксированного тока",
         false},
        {device.statusExpand.status_expand_var_alert, "statusExpand.status_expand_var_alert",
         "Выход за диапазон одной из переменных устройства", false},
    };
    for (const auto &row : rows) {
        QCOMPARE(row.parameter->key, QByteArray(row.key));
        QCOMPARE(*row.parameter->name(), QString::fromUtf8(row.caption));
        QVERIFY2(row.parameter->isWritable() == row.writable, row.key);
    }
    QCOMPARE(a.prFixedCurrentExitMode->name()->at(0), QChar('C')); // Latin C
    // The whole flag word is compared, so an extra access bit, such as one for writing, would fail
    // here too.
    QCOMPARE(m.prValueVI->flags(), quint16(HParameter::AccessMeasured));
}

void TestDeviceCommon::parameterInitialValues()
{
    CommonDevice device;
    // Set before build(), so that the manufacturer text created there can start from it.
    device.makerName = "Maker";
    device.build();
    const DeviceParameterInfoCommon &i = device.infoCommon;
    const DeviceParameterCommonActions &a = device.dataCommonActions;

    QCOMPARE(i.info_pv_range_val_hi->value, -200.0f);
    QCOMPARE(i.info_pv_range_val_lo->value, 850.0f);
    QCOMPARE(i.info_pv_damping->value, 3.0f);
    QCOMPARE(*i.info_pv_damping->unitText, QString("с"));
    QCOMPARE(i.info_prb_request->value(), 5);
    QCOMPARE(i.info_device_max_var->value(), 11);
    QCOMPARE(i.info_date->value(), QDate(1900, 1, 1));
    QCOMPARE(i.info_out_profile->value(), qint16(1));
    QCOMPARE(i.info_phys_signal->value(), qint16(0));
    QCOMPARE(i.info_device_type_text->value(), QString("Model"));
    QCOMPARE(i.info_manufacture_id_text->value(), QString("Maker"));
    // The type code is shown as hexadecimal with a prefix, so 0xEB01 must not come out as the
    // decimal 60161.
    i.info_device_type->setValue(0xEB01);
    QCOMPARE(i.info_device_type->toString(), QString("0xEB01"));

    QCOMPARE(*device.measCommon.prValueVI->unitText, QString("мА"));
    // The unit text is a pointer that stays null until a unit is known; code that prints PV has to
    // allow for that before the first reply.
    QVERIFY(!device.measCommon.prValuePV->unitText);

    // The 3.5 to 23 mA limits apply to manual entry. The device starts in mode 0, so the
    // parameter's own maximum is still 20.
    QCOMPARE(a.fixedCurrentMin, 3.5);
    QCOMPARE(a.fixedCurrentMax, 23.0);
    QCOMPARE(a.prFixedCurrentValue->maximum, 20.0f);
    // Defaults given during the build count as stored values, otherwise a fresh device would show
    // edits nobody made.
    QVERIFY(!a.prFixedCurrentMode->isChanged());
    QVERIFY(!a.prFixedCurrentValue->isChanged());
    QVERIFY(!a.prTrimCurrentLo->isChanged());
    QCOMPARE(*a.prTrimCurrentHi->unitText, QString("мА"));
}

void TestDeviceCommon::parameterClamping_data()
{
    // Rows name the parameter as text because the table is filled before the device exists.
    // Doubles carry both integer and float cases, and 24-bit integers fit in them exactly.
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("set");
    QTest::addColumn<double>("stored");

    QTest::newRow("preambles low") << "info_prb_response" << 4.0 << 5.0;
    // Values outside the range are moved to the nearest limit, not rejected: with limits 5 and 20,
    // 4 is stored as 5 and 21 as 20.
    QTest::newRow("preambles high") << "info_prb_response" << 21.0 << 20.0;
    QTest::newRow("preambles inside") << "info_prb_response" << 12.0 << 12.0;
    QTest::newRow("address high") << "device_address" << 64.0 << 63.0;
    QTest::newRow("address low") << "device_address" << -1.0 << 0.0;
    // The final assembly number's field holds 24 bits.
    QTest::newRow("assembly number above 999") << "info_asm_number" << 123456.0 << 123456.0;
    // 16777216 is 2^24, the first number that needs a 25th bit, so 2^24 - 1 is stored.
    QTest::newRow("assembly number high") << "info_asm_number" << 16777216.0 << 16777215.0;
    QTest::newRow("assembly number low") << "info_asm_number" << -1.0 << 0.0;
    QTest::newRow("trim 4 mA low") << "prTrimCurrentLo" << 2.5 << 3.0;
    QTest::newRow("trim 4 mA high") << "prTrimCurrentLo" << 6.5 << 6.0;
    QTest::newRow("trim 20 mA low") << "prTrimCurrentHi" << 14.0 << 15.0;
    QTest::newRow("trim 20 mA high") << "prTrimCurrentHi" << 26.0 << 25.0;
}

void TestDeviceCommon::parameterClamping()
{
    QFETCH(QString, field);
    QFETCH(double, set);
    QFETCH(double, stored);
    CommonDevice device;
    device.build();

    const QHash<QString, ParameterInt *> ints{{"info_prb_response", device.infoCommon.info_prb_response},
                                              {"device_address", device.infoCommon.device_address},
                                              {"info_asm_number", device.infoCommon.info_asm_number}};
    const QHash<QString, ParameterFloat *> floats{
        {"prTrimCurrentLo", device.dataCommonActions.prTrimCurrentLo},
        {"prTrimCurrentHi", device.dataCommonActions.prTrimCurrentHi}};
    // The integer table is asked first; a name found in neither would give a null pointer in the
    // other branch. A new row therefore needs an entry in one of the two tables.
    if (ints.contains(field)) {
        ints[field]->setValue(int(set));
        QCOMPARE(ints[field]->value(), int(stored));
    } else {
        floats[field]->setValue(float(set));
        QCOMPARE(floats[field]->value, float(stored));
    }
}

void TestDeviceCommon::commonCommandTable()
{
    CommonDevice device;
    device.build();
    // This is the order of registration, which is not sorted: 59 comes before 34.
    const QList<int> numbers{0,  3,  6,  7,  8,  12, 13, 14, 15, 16, 17, 18,
                             19, 20, 22, 38, 59, 34, 35, 40, 42, 45, 46, 49};
    // One letter per command, in step with the numbers above; R, W and C stand for kinds 0, 1 and
    // 2. Index 2, for example, pairs command 6 with W and index 15 pairs 38 with C.
    const QString kinds = "RRWRRRRRRRWWWRWCWWWCCCCW";
    // Comparing the sizes first keeps the indexes in the loop within the device's command list.
    QCOMPARE(device.commands.size(), numbers.size());
    for (int i = 0; i < numbers.size(); ++i) {
        QCOMPARE(int(device.commands[i]->number), numbers[i]);
        QCOMPARE(QString("RWC").at(device.commands[i]->kind), kinds.at(i));
    }
}

void TestDeviceCommon::command0Decoding()
{
    CommonDevice device;
    device.build();
    // 254, type E5 0A, 5 preambles, HART 7, device rev 3, software 4, byte 7 0x2A, flags,
    // id 12 34 56, 5 response preambles, 4 variables, config counter 0102, ext status, maker 6C3B,
    // private label, profile 1.
    const QByteArray reply = QByteArray::fromHex("FEE50A050703042A0012345605040102006C3B6C3B01");
    QVERIFY(feedReply(device, 0, reply));

    const DeviceParameterInfoCommon &i = device.infoCommon;
    // Bytes 1 and 2 form one 16-bit type code, high byte first: E5 and 0A give 0xE50A.
    QCOMPARE(i.info_device_type->value(), 0xE50A);
    QCOMPARE(i.info_prb_request->value(), 5);
    QCOMPARE(i.info_hart_version->value(), 7);
    QCOMPARE(i.info_device_version->value(), 3);
    QCOMPARE(i.info_soft_version->value(), 4);
    // Byte 7 holds two fields. 0x2A is 00101 010 in binary, so the upper five bits give hardware
    // revision 5 and the lower three give signalling code 2.
    QCOMPARE(i.info_hard_version->value(), 5);
    QCOMPARE(i.info_phys_signal->value(), qint16(2));
    QCOMPARE(i.info_serial_number->value(), 0x123456);
    QCOMPARE(i.info_device_max_var->value(), 4);
    QCOMPARE(i.info_config_change->value(), 0x0102);
    QCOMPARE(i.info_manufacture_id->value(), 0x6C3B);
    QCOMPARE(i.info_out_profile->value(), qint16(1));
    // The reply holds no such text, yet the parameter must count as read, because it is derived
    // from the type code that was.
    QCOMPARE(i.info_device_type_text->readState, quint8(HParameter::StateRead));
    QCOMPARE(device.expandedDeviceType(), quint16(0xE50A));

    // The first byte must be 254.
    QVERIFY(!feedReply(device, 0, QByteArray::fromHex("FDE50A050703042A0012345605040102006C3B6C3B01")));
}

void TestDeviceCommon::command3DecodingAndUnits()
{
    CommonDevice device;
    device.build();
    const DeviceParameterMeasCommon &m = device.measCommon;

    QVERIFY(feedReply(device, 3, command3Reply(7.25f, 32)));
    // The same four bytes feed two parameters, the measured current and the initial one. 7.25 has
    // an exact binary form, so float and double can both be compared without tolerance.
    QCOMPARE(m.prValueVI->value(), 7.25);
    QCOMPARE(m.prValueViInit->value, 7.25f);
    QCOMPARE(m.prValuePV->value(), 1.5);
    QCOMPARE(*m.prValuePV->unitText, QString("°C"));
    QCOMPARE(*m.prValueSV->unitText, QString("мА"));
    QCOMPARE(*m.prValueTV->unitText, QString("%"));

    // A code the list lacks leaves the unit as it was.
    QVERIFY(feedReply(device, 3, command3Reply(7.25f, 12)));
    // The code is stored as received even though no text was found for it, so code and text can
    // disagree after an unknown unit.
    QCOMPARE(m.prUnitsPV->value(), qint16(12));
    QCOMPARE(*m.prValuePV->unitText, QString("°C"));

    // Command 15 replaces the initial range and its units follow the range-units code.
    const QByteArray reply15 =
        QByteArray("\x00\x00\x20", 3) + floatBytes(100.0f) + floatBytes(-50.0f) + floatBytes(2.0f) + char(0);
    // The length 3 is given because a plain C string would end at its first zero byte. The third
    // byte, 0x20, is unit code 32, which gives both range values their °C; the upper value is sent
    // before the lower.
    QVERIFY(feedReply(device, 15, reply15));
    QCOMPARE(device.infoCommon.info_pv_range_val_hi->value, 100.0f);
    QCOMPARE(device.infoCommon.info_pv_range_val_lo->value, -50.0f);
    QCOMPARE(*device.infoCommon.info_pv_range_val_lo->unitText, QString("°C"));
}

void TestDeviceCommon::writeCommandsSendTheirParameters()
{
    CommonDevice device;
    device.build();
    device.infoCommon.info_pv_damping->setValue(1.0f);
    device.infoCommon.device_address->setValue(5);
    device.infoCommon.conf_out_current_mode->setValue(0);
    device.infoCommon.info_tag->setText("TAG");

    // One request object serves all three commands and is cleared in between, so each comparison
    // sees the bytes of a single command.
    HartRequest request;
    QVERIFY(device.findCommand(34)->buildRequest(request));
    QCOMPARE(request.bytes.toHex(), QByteArray("3f800000"));
    request.clear();
    QVERIFY(device.findCommand(6)->buildRequest(request));
    // Byte 0 is the polling address 5 and byte 1 the loop current mode 0, so an address is never
    // written without a mode.
    QCOMPARE(request.bytes.toHex(), QByteArray("0500"));
    request.clear();
    QVERIFY(device.findCommand(18)->buildRequest(request));
    // Packed ASCII puts four characters into three bytes: 8 tag characters take 6 bytes and 16
    // descriptor characters take 12, whatever the length of the typed text.
    QCOMPARE(request.bytes.size(), 21);                             // tag 6, descriptor 12, date 3
    // A HART date is day, month and year minus 1900, hence 01 01 00.
    QCOMPARE(request.bytes.right(3).toHex(), QByteArray("010100")); // 1900-01-01
}

void TestDeviceCommon::fixedCurrentSync_data()
{
    QTest::addColumn<bool>("always");
    QTest::addColumn<quint8>("status");
    QTest::addColumn<float>("first");
    QTest::addColumn<float>("second");
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("value");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<float>("maximum");

    // Status 0x08 says the current is fixed. The first reply selects mode 2 with 12 mA; later
    // replies leave that choice alone unless synchronisation is set to run always, as in the next
    // row.
    QTest::newRow("12 mA, then 16 mA kept")
        << false << quint8(0x08) << 12.0f << 16.0f << 2 << 12.0f << false << 20.0f;
    QTest::newRow("always: 12 mA, then 16 mA")
        << true << quint8(0x08) << 12.0f << 16.0f << 3 << 16.0f << false << 20.0f;
    // 12.5 matches no preset, so the mode becomes manual: the value is writable and its maximum
    // rises to 23.
    QTest::newRow("12.5 mA is manual")
        << false << quint8(0x08) << 12.5f << 12.5f << 5 << 12.5f << true << 23.0f;
    QTest::newRow("4 mA") << false << quint8(0x08) << 4.0f << 4.0f << 1 << 4.0f << false << 20.0f;
    // Without the fixed bit a current of 12 mA is an ordinary measurement, so the mode stays 0 and
    // the value 0 even though 12 is a preset.
    QTest::newRow("not fixed") << false << quint8(0x00) << 12.0f << 12.0f << 0 << 0.0f << false << 20.0f;
}

void TestDeviceCommon::fixedCurrentSync()
{
    QFETCH(bool, always);
    QFETCH(quint8, status);
    QFETCH(float, first);
    QFETCH(float, second);
    QFETCH(int, mode);
    QFETCH(float, value);
    QFETCH(bool, writable);
    QFETCH(float, maximum);

    CommonDevice device;
    device.fixedCurrentSyncAlways = always;
    device.build();
    const DeviceParameterCommonActions &a = device.dataCommonActions;

    // Two replies are needed to tell a one-time synchronisation from a repeated one.
    QVERIFY(feedReply(device, 3, command3Reply(first), status));
    QVERIFY(feedReply(device, 3, command3Reply(second), status));

    QCOMPARE(int(a.prFixedCurrentMode->value()), mode);
    QCOMPARE(a.prFixedCurrentValue->value, value);
    QCOMPARE(a.prFixedCurrentValue->isWritable(), writable);
    QCOMPARE(a.prFixedCurrentValue->maximum, maximum);
    // Following the device is not an edit, so neither parameter may be left marked as changed.
    QVERIFY(!a.prFixedCurrentMode->isChanged());
    QVERIFY(!a.prFixedCurrentValue->isChanged());
    QVERIFY(a.prFixedCurrentMode->isInitialized());
    // The mode is worked out from current and status and is not itself a field of the reply, so it
    // is initialised but not read.
    QCOMPARE(a.prFixedCurrentMode->readState, quint8(HParameter::StateNotRead));
}

void TestDeviceCommon::fixedCurrentSyncBeforeAnyReply()
{
    CommonDevice device;
    device.build();
    // With no reply there is no current to compare. The call reports false and leaves the mode
    // uninitialised, so the 0 in it is not mistaken for a state the device reported.
    QVERIFY(!device.syncFixedCurrentMode());
    QCOMPARE(device.dataCommonActions.prFixedCurrentMode->value(), qint16(0));
    QVERIFY(!device.dataCommonActions.prFixedCurrentMode->isInitialized());
}

void TestDeviceCommon::fixedCurrentUserChanges()
{
    // Replaces the real start of a procedure with a note of its index, so the rules can be tested
    // without a port.
    HartDeviceCommon::setFunctionStarter([this](HartDevice *, int index) { startedFunctions.append(index); });
    CommonDevice device;
    device.build();
    DeviceParameterCommonActions &a = device.dataCommonActions;
    const int setProcedure = device.commonActions[HartDeviceCommon::ActionFixedCurrentSet]->index;
    QCOMPARE(device.commonActions[HartDeviceCommon::ActionFixedCurrentSet]->name,
             QString("Установка значения фиксированного тока"));

    a.prFixedCurrentMode->setValue(3);
    runUserChangeRules(device, a.prFixedCurrentMode);
    // Picking a preset copies its current into the value, 16 mA for mode 3, and locks the field.
    // The rule also commits the mode and starts the procedure that sets the current.
    QCOMPARE(a.prFixedCurrentValue->value, 16.0f);
    QVERIFY(!a.prFixedCurrentValue->isWritable());
    QVERIFY(!a.prFixedCurrentMode->isChanged());
    QCOMPARE(startedFunctions, QList<int>{setProcedure});

    a.prFixedCurrentMode->setValue(5);
    runUserChangeRules(device, a.prFixedCurrentMode);
    // Manual entry begins from the last preset, so the output does not jump. Only the limits and
    // the access change.
    QCOMPARE(a.prFixedCurrentValue->value, 16.0f);
    QVERIFY(a.prFixedCurrentValue->isWritable());
    QCOMPARE(a.prFixedCurrentValue->minimum, 3.5f);
    QCOMPARE(a.prFixedCurrentValue->maximum, 23.0f);

    // 22 mA is accepted only because manual mode has raised the maximum from 20 to 23; under a
    // preset it would be clamped.
    a.prFixedCurrentValue->setValue(22.0f);
    runUserChangeRules(device, a.prFixedCurrentValue);
    QCOMPARE(a.prFixedCurrentValue->value, 22.0f);
    // Three starts so far: mode 3, mode 5 and the typed 22 mA. The extra parentheses keep the
    // commas in the braces from splitting the macro's arguments.
    QCOMPARE(startedFunctions, (QList<int>{setProcedure, setProcedure, setProcedure}));

    // Leaving manual mode clamps the value into [0, 20] and sets the preset.
    a.prFixedCurrentMode->setValue(0);
    runUserChangeRules(device, a.prFixedCurrentMode);
    QCOMPARE(a.prFixedCurrentValue->value, 0.0f);
    QCOMPARE(a.prFixedCurrentValue->maximum, 20.0f);
}

// A mode picked in the procedure window shows its preset at once but commits and sends nothing.
void TestDeviceCommon::fixedCurrentDialogSlot()
{
    // Installed to show that nothing is started; the list must still be empty after the slot has
    // run.
    HartDeviceCommon::setFunctionStarter([this](HartDevice *, int index) { startedFunctions.append(index); });
    CommonDevice device;
    device.build();
    DeviceParameterCommonActions &a = device.dataCommonActions;
    HartDeviceCommonActionSlots receiver(&device);
    QSignalSpy redraw(&receiver, &HartDeviceCommonActionSlots::signalUpdateActionModel);

    a.prFixedCurrentMode->setValue(4);
    // Called by name as a string, as the window does with slots, so renaming the slot would fail
    // here at run time, not at compile time.
    QVERIFY(QMetaObject::invokeMethod(&receiver, "onFixedCurrentModeChange"));
    QCOMPARE(a.prFixedCurrentValue->value, 20.0f);
    QVERIFY(!a.prFixedCurrentValue->isWritable());
    // Both parameters still differ from their stored values, unlike after the user-change rule, so
    // the choice is open until the procedure carries it out.
    QVERIFY(a.prFixedCurrentMode->differs());
    QVERIFY(a.prFixedCurrentValue->differs());
    QCOMPARE(redraw.count(), 1);
    QVERIFY(startedFunctions.isEmpty());

    a.prFixedCurrentMode->setValue(5);
    receiver.onFixedCurrentModeChange();
    QVERIFY(a.prFixedCurrentValue->isWritable());
    QCOMPARE(a.prFixedCurrentValue->value, 20.0f);
    receiver.onUpdateAfterChange();
    // One redraw request for each of the three slot calls.
    QCOMPARE(redraw.count(), 3);
}

void TestDeviceCommon::loopCurrentModeLocksFixedCurrent()
{
    CommonDevice device;
    device.build();
    ParameterEnum *mode = device.dataCommonActions.prFixedCurrentMode;
    mode->setValue(2);

    // The payload is address 0 and loop current mode 0. With the loop current off a fixed current
    // makes no sense, so mode 2 is reset to 0 and locked, without counting as an edit.
    QVERIFY(feedReply(device, 7, QByteArray::fromHex("0000")));
    QCOMPARE(mode->value(), qint16(0));
    QVERIFY(!mode->isChanged());
    QVERIFY(!mode->isWritable());

    mode->setValue(4);
    // Loop current mode 1 unlocks the field but does not touch its value, so the 4 set while it
    // was locked remains.
    QVERIFY(feedReply(device, 7, QByteArray::fromHex("0001")));
    QVERIFY(mode->isWritable());
    QCOMPARE(mode->value(), qint16(4));

    // With constant synchronisation the fixed-current mode follows the measured current, so this
    // reply must not reset it.
    device.fixedCurrentSyncAlways = 1;
    QVERIFY(feedReply(device, 7, QByteArray::fromHex("0000")));
    QCOMPARE(mode->value(), qint16(4));
}

void TestDeviceCommon::pollingAddressRules()
{
    CommonDevice device;
    device.build();
    const DeviceParameterInfoCommon &i = device.infoCommon;

    i.device_address->setValue(5);
    runUserChangeRules(device, i.device_address);
    // A non-zero address stands for a multidrop loop and switches the loop current mode to 0;
    // address 0 switches it back to 1.
    QCOMPARE(i.conf_out_current_mode->value(), qint16(0));
    i.device_address->setValue(0);
    runUserChangeRules(device, i.device_address);
    QCOMPARE(i.conf_out_current_mode->value(), qint16(1));

    // The mode the user typed is the user's: an address typed afterwards derives none over it,
    // until the mode is typed back to the device's.
    i.conf_out_current_mode->setValue(0);
    // Committing makes 0 the stored value, so the 1 set next is a real edit that the address rule
    // has to respect.
    i.conf_out_current_mode->commit();
    i.conf_out_current_mode->setValue(1);
    device.runUserChangeRules(i.conf_out_current_mode);
    i.device_address->setValue(5);
    device.runUserChangeRules(i.device_address);
    // Address 5 alone would have derived 0, but the typed 1 must survive.
    QCOMPARE(i.conf_out_current_mode->value(), qint16(1));
    QVERIFY(i.conf_out_current_mode->isChanged());
    i.conf_out_current_mode->setValue(0);
    device.runUserChangeRules(i.conf_out_current_mode);
    i.device_address->setValue(0);
    device.runUserChangeRules(i.device_address);
    // Typing the stored 0 has released the mode, so address 0 derives 1 again.
    QCOMPARE(i.conf_out_current_mode->value(), qint16(1));
    i.device_address->setValue(6);
    device.runUserChangeRules(i.device_address);
    // The derived 1 also differed from the stored 0, yet it is replaced. What protects a mode is
    // that the user typed it, not merely that it differs.
    QCOMPARE(i.conf_out_current_mode->value(), qint16(0));

    // Address 6 is so far only an edit. The address used for polling stays 0 until a reply
    // confirms another, as the next one does with 7.
    QCOMPARE(device.pollingAddress(), quint8(0));
    QVERIFY(feedReply(device, 7, QByteArray::fromHex("0700")));
    QCOMPARE(device.pollingAddress(), quint8(7));
    QCOMPARE(i.info_out_current_mode->value(), qint16(0));
}

void TestDeviceCommon::variableRecord()
{
    CommonDevice device;
    device.build();
    DeviceParameterVariable record;
    const QString caption = "Переменная 1";
    // With both flags on, precision and damping are writable; with both off neither is. The
    // variable's code goes into the record and in front of its keys.
    device.formatVariableParameters(&record, 0, &caption, true, true);

    // The writable precision carries the variable's caption, so it can be told apart outside its
    // own group. The read-only one is captioned plainly.
    QCOMPARE(*record.prPresicion->name(), QString("Формат «Переменная 1»"));
    QVERIFY(record.prPresicion->isWritable());
    QCOMPARE(record.prPresicion->key, QByteArray("0varData.prPresicion"));
    QCOMPARE(record.prPresicion->value(), qint16(6));
    QVERIFY(!record.prPresicion->isChanged());
    QVERIFY(record.prDamping->isWritable());
    QCOMPARE(record.prDamping->maximum, 99.0f);
    QCOMPARE(record.prDamping->precision, quint8(1));
    QCOMPARE(*record.prDamping->unitText, QString("с"));
    QCOMPARE(*record.prValue->name(), caption);
    QCOMPARE(record.prValue->format(), quint8(2));
    // NaN marks a value never received. It is unequal even to itself, so it needs isnan and not a
    // comparison.
    QVERIFY(std::isnan(record.prValue->value()));
    QVERIFY(!record.prSerial->isWritable());
    QCOMPARE(record.prPeriod->value(), QTime(0, 0));
    QCOMPARE(record.prFamily->value(), qint16(4));
    // The record's code went only into its keys.
    QCOMPARE(device.keyPrefix, QByteArray());

    // Precision picked by the user applies and counts as stored.
    record.prPresicion->setValue(2);
    runUserChangeRules(device, record.prPresicion);
    // The choice takes the display from the initial 6 decimals to 2 at once. It concerns only the
    // display, so it is not left as an edit waiting to be sent.
    QCOMPARE(record.prValue->precision(), quint8(2));
    QVERIFY(!record.prPresicion->isChanged());

    // Keys carry the variable code in front.
    DeviceParameterVariable third;
    const QString thirdCaption = "Переменная 4";
    device.formatVariableParameters(&third, 3, &thirdCaption, false, false);
    QCOMPARE(third.prValue->key, QByteArray("3varData.prValue"));
    QCOMPARE(third.prMinSpan->key, QByteArray("3varData.prMinSpan"));
    QCOMPARE(third.code, quint8(3));
}

void TestDeviceCommon::variableRecordReadOnlyPrecision()
{
    CommonDevice device;
    device.build();
    DeviceParameterVariable record;
    const QString caption = "T";
    device.formatVariableParameters(&record, 1, &caption, false, false);

    QCOMPARE(*record.prPresicion->name(), QString("Формат"));
    QVERIFY(!record.prPresicion->isWritable());
    QVERIFY(!record.prDamping->isWritable());
    // The user cannot change this precision, so no user rule is registered, while the reference
    // rule remains for values that come from the device.
    QCOMPARE(ruleCount(device.userChangeRules, record.prPresicion), 0);
    QCOMPARE(ruleCount(device.referenceRules, record.prPresicion), 1);

    // A precision read from the device still applies, through the precision command's reply.
    device.formatVariableCommands(record, 150);
    // The payload is the variable code 01 and the precision 03.
    QVERIFY(feedReply(device, 150, QByteArray::fromHex("0103")));
    QCOMPARE(record.prValue->precision(), quint8(3));
}

void TestDeviceCommon::variablePrecisionDrivesMeasuredValue()
{
    CommonDevice device;
    device.build();
    const QString caption = "PV";
    DeviceParameterVariable pv;
    // Variable code 246 is the primary variable in HART, so its precision setting also governs the
    // common PV value, which takes format 2 and 6 decimals.
    device.formatVariableParameters(&pv, 246, &caption, true, false);
    QCOMPARE(device.measCommon.prValuePV->format(), quint8(2));
    QCOMPARE(device.measCommon.prValuePV->precision(), quint8(6));

    pv.prPresicion->setValue(1);
    runUserChangeRules(device, pv.prPresicion);
    QCOMPARE(device.measCommon.prValuePV->precision(), quint8(1));
    // SV has no record here and keeps format 4, so the setting reaches PV alone.
    QCOMPARE(device.measCommon.prValueSV->format(), quint8(4));

    DeviceParameterVariable percent;
    // Code 244 is the percent of range in HART. It is neither PV nor the loop current, so its 3
    // decimals must not reach either.
    device.formatVariableParameters(&percent, 244, &caption, true, false);
    percent.prPresicion->setValue(3);
    runUserChangeRules(device, percent.prPresicion);
    QCOMPARE(device.measCommon.prValuePV->precision(), quint8(1));
    QCOMPARE(device.measCommon.prValueVI->format(), quint8(4));
}

void TestDeviceCommon::variableCommands()
{
    CommonDevice device;
    device.build();
    const int before = device.commands.size();
    const QString caption = "V";

    DeviceParameterVariable readOnly;
    device.formatVariableParameters(&readOnly, 2, &caption, false, false);
    // With -1 no precision command is added, and as nothing in the record is writable there are no
    // write commands either: command 54 is the only addition.
    device.formatVariableCommands(readOnly, -1);
    QCOMPARE(device.commands.size(), before + 1);
    HartCommand *command54 = device.commands.last();
    QCOMPARE(int(command54->number), 54);
    QVERIFY(command54->optional);
    HartRequest request;
    QVERIFY(command54->buildRequest(request));
    // The request for command 54 is just the variable's code.
    QCOMPARE(request.bytes.toHex(), QByteArray("02"));

    // Reply: code, serial 010203, limit units 32, limits, damping 2.0, min span, class 64, family 4,
    // period 1 s (32000 counts of 1/32 ms), properties byte.
    const QByteArray reply = QByteArray::fromHex("0201020320") + floatBytes(100.0f) + floatBytes(-40.0f) +
                             floatBytes(2.0f) + floatBytes(1.0f) + QByteArray::fromHex("400400007D0000");
    QVERIFY(feedReply(device, 54, reply));
    QCOMPARE(readOnly.prSerial->value(), 0x010203);
    QCOMPARE(readOnly.prUtl->value, 100.0f);
    QCOMPARE(*readOnly.prUtl->unitText, QString("°C"));
    QCOMPARE(readOnly.prDamping->value, 2.0f);
    QCOMPARE(readOnly.prClass->value(), qint16(64));
    QCOMPARE(readOnly.prFamily->value(), qint16(4));
    // The period bytes 00 00 7D 00 are 32000, and 32000 / 32 = 1000 ms, one second.
    QCOMPARE(readOnly.prPeriod->value(), QTime(0, 0, 1));

    DeviceParameterVariable writable;
    device.formatVariableParameters(&writable, 0, &caption, true, true);
    // Done before the commands are registered, because that is when writable units bring in
    // command 53.
    writable.prUnits->setWritable(true);
    device.formatVariableCommands(writable, 150);
    // One command came from the first record and four from this one: 54 to read, 150 for the
    // precision, 53 for the units and 55 for the damping.
    QCOMPARE(device.commands.size(), before + 5);
    QCOMPARE(int(device.commands[before + 1]->number), 54);
    QCOMPARE(int(device.commands[before + 2]->number), 150);
    QCOMPARE(int(device.commands[before + 3]->number), 53);
    QCOMPARE(device.commands[before + 3]->kind, 1);
    QCOMPARE(int(device.commands[before + 4]->number), 55);
    writable.prDamping->setValue(1.0f);
    request.clear();
    QVERIFY(device.commands[before + 4]->buildRequest(request));
    // The variable code 00 comes first, followed by 1.0 as a float.
    QCOMPARE(request.bytes.toHex(), QByteArray("003f800000"));
}

void TestDeviceCommon::variableReadCommand()
{
    CommonDevice device;
    device.build();
    const QString caption = "V";
    DeviceParameterVariable a, b, c;
    device.formatVariableParameters(&a, 0, &caption, false, false);
    device.formatVariableParameters(&b, 1, &caption, false, false);
    device.formatVariableParameters(&c, 246, &caption, false, false);
    // A single command 9 covers all the records. Its request lists their codes in the given order,
    // with 246 sent as f6, and the reply is matched to them in that order.
    device.formatVariableReadCommand({&a, &b, &c});

    HartCommand *command = device.commands.last();
    QCOMPARE(int(command->number), 9);
    QCOMPARE(command->kind, 0);
    HartRequest request;
    QVERIFY(command->buildRequest(request));
    QCOMPARE(request.bytes.toHex(), QByteArray("0001f6"));

    // Extended status, then per variable: code, class, units, value, status (quality bits 6-7,
    // limit bits 4-5).
    const QByteArray reply = QByteArray::fromHex("00") + QByteArray::fromHex("004020") + floatBytes(21.5f) +
                             QByteArray::fromHex("c0") + QByteArray::fromHex("010027") + floatBytes(4.0f) +
                             QByteArray::fromHex("10") + QByteArray::fromHex("f64039") + floatBytes(12.0f) +
                             QByteArray::fromHex("a0");
    // Each variable takes 1 + 1 + 1 + 4 + 1 = 8 bytes, so with the leading status byte the reply
    // has 25.
    QVERIFY(feedReply(device, 9, reply));
    QCOMPARE(a.prUnits->value(), qint16(32));
    QCOMPARE(a.prValue->value(), 21.5);
    // Status 0xC0 is 11 00 0000 in binary: quality 3, limit 0. For the others 0x10 gives 0 and 1,
    // and 0xA0 gives 2 and 2.
    QCOMPARE(a.prPdq->value(), qint16(3));
    QCOMPARE(a.prLs->value(), qint16(0));
    QCOMPARE(*a.prValue->unitText, QString("°C"));
    QCOMPARE(b.prUnits->value(), qint16(39));
    QCOMPARE(b.prPdq->value(), qint16(0));
    QCOMPARE(b.prLs->value(), qint16(1));
    QCOMPARE(c.prUnits->value(), qint16(57));
    QCOMPARE(c.prValue->value(), 12.0);
    QCOMPARE(c.prPdq->value(), qint16(2));
    QCOMPARE(c.prLs->value(), qint16(2));
}

// The procedures' bodies are not in this version: each is registered by name, fails and says so.
void TestDeviceCommon::commonProcedures()
{
    ModelLog log;
    CommonDevice device;
    device.build();
    // The order is part of the contract: a name's position is the action's index, the value handed
    // to the function starter.
    const QStringList names{"Сброс флага изменения настроек",
                            "Перезагрузить устройство",
                            "Меню режима фиксированного тока",
                            "Установка значения фиксированного тока",
                            "Подстройка тока",
                            "Записать заводские параметры из файла"};
    QCOMPARE(device.actions.size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        HartAction *action = device.commonActions[i];
        // Both lists must hold the very same object, not an equal copy, so that an index means the
        // same in either.
        QCOMPARE(action, device.actions[i]);
        QCOMPARE(action->index, i);
        QCOMPARE(action->name, names[i]);
        // Without a port a procedure can neither ask nor send: it fails.
        QVERIFY(!action->function(*action));
    }
}

void TestDeviceCommon::passwordInput_data()
{
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("sent");
    // Decimal digits are reread as hexadecimal ones: 1234 is sent as 0x1234, which is 4660, and 42
    // as 0x0042, which is 66.
    QTest::newRow("1234") << 1234 << 0x1234;
    QTest::newRow("two digits") << 42 << 0x0042;
    QTest::newRow("0") << 0 << 0;
    QTest::newRow("9999") << 9999 << 0x9999;
}

// The four digits typed are the four hexadecimal digits sent; the entry is masked and forgotten.
void TestDeviceCommon::passwordInput()
{
    QFETCH(int, typed);
    QFETCH(int, sent);
    const QString caption = QStringLiteral("Пароль");
    ParameterInt storage(&caption, 0, 0, 1);
    ParameterInt *password = &storage;
    // A leftover value and a failed read state make sure that the preparation really wipes what an
    // earlier attempt left.
    password->setValue(77);
    password->readState = HParameter::StateFailed;
    // As a command the device lacks (code 64) leaves it.
    password->setWritable(false);

    HartDeviceCommon::preparePasswordInput(password);
    // Preparation has to restore write access, or the field would refuse entry from then on after
    // one unsupported command.
    QVERIFY(password->isWritable());
    QCOMPARE(password->value(), 0);
    QVERIFY(!password->isChanged());
    QCOMPARE(int(password->readState), 0);
    QVERIFY(password->isMasked());
    // The field is masked, yet zero still shows as four digits, the width of the password.
    QCOMPARE(password->toString(), QString("0000"));

    password->setValue(typed);
    HartDeviceCommon::convertPasswordInput(password);
    // 0x9999 is 39321, far above the entry limit of 9999, so the conversion must not be clamped by
    // that limit.
    QCOMPARE(password->value(), sent);

    HartDeviceCommon::clearPasswordInput(password);
    QCOMPARE(password->value(), 0);
    QVERIFY(!password->isChanged());
    // The entry limit must be back in place for the next password, whatever the conversion needed.
    QCOMPARE(password->maximum(), 9999);
}

void TestDeviceCommon::responseTable()
{
    // Default entries, each with code, kind and text, that commands can refer to by code alone.
    DeviceResponseTable table(
        {{2, 1, "Invalid Selection"}, {8, 2, "Ошибка обновления"}, {16, 1, "Доступ ограничен"}});
    // Bare codes take kind and text from the defaults; 9 is not among them, so it brings its own
    // text and gets kind 1.
    table.add({128, 130}, {2, 8, {9, "Incorrect Alarm Mask"}, 16});

    // The result keeps the order in which the codes were added: 2, 8, 9, 16.
    const QList<HartResponseCode> codes = table.codes(130);
    QCOMPARE(codes.size(), 4);
    QCOMPARE(int(codes[0].code), 2);
    QCOMPARE(codes[0].text, QString("Invalid Selection"));
    QCOMPARE(int(codes[1].kind), 2);
    QCOMPARE(int(codes[2].code), 9);
    QCOMPARE(codes[2].text, QString("Incorrect Alarm Mask"));
    QCOMPARE(int(codes[2].kind), 1);
    QCOMPARE(codes[3].text, QString("Доступ ограничен"));
    // The numbers 128 and 130 are a list, not a range, so 129 has no codes.
    QVERIFY(table.codes(129).isEmpty());
}

// Supplies main() with a QCoreApplication, so no display is needed. The include after it brings in
// the meta-object code for the Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestDeviceCommon)
#include "tst_devicecommon.moc"
