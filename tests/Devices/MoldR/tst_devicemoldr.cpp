// The flowmeter base as ДАЛМ and ТЕСК build it: lists, parameters, the two digital outputs, the
// command table with its byte layouts, procedures, menus and response texts.
#include "MoldR/devicedalm.h"
#include "MoldR/devicetesk.h"
#include "commontexts.h"
#include "hartaction.h"
#include "hartcommand.h"
#include "hartdevicecommonactionslots.h"
#include "hartensureentry.h"
#include "hartmenu.h"
#include "hartrequest.h"
#include "hartresponse.h"
#include "parameterdate.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "settings.h"

#include "menulines.h"

#include <QtTest>
#include <memory>
#include <stdexcept>

namespace {

// Gives a device that has already run build(), so its lists, commands, actions and menus can be
// inspected at once. Any variant other than 0 gives ТЕСК. The caller owns the device and must keep
// it while it uses parameters or commands taken from it.
std::unique_ptr<DeviceMoldR> built(int variant)
{
    std::unique_ptr<DeviceMoldR> device;
    if (variant == 0)
        device = std::make_unique<DeviceDalm>();
    else
        device = std::make_unique<DeviceTesk>();
    device->build();
    return device;
}

// Feeds reply data to one command as if the device had answered. A refused reply returns false and
// the rules are not run, so a test can tell a layout failure from a rule's effect.
bool load(DeviceMoldR &device, HartCommand *command, const QByteArray &data)
{
    HartResponse response;
    response.payload = data;
    const bool ok = command->loadResponse(response);
    // The rules come after the values are stored because they work from them: in outputTypeRule()
    // the variable list follows the type that the reply has just brought.
    if (ok)
        command->applyReferenceRules(device.referenceRules);
    return ok;
}

// The family base alone, without a model's variables and lists.
struct BareMoldR : DeviceMoldR
{
    // Tesk serves here as a value the base constructor accepts; unknownVariantRefused() shows that
    // a value such as 2 throws.
    BareMoldR() : DeviceMoldR(Variant::Tesk) {}
};

// The bytes are built from the parameters' present values, so a test must set or load them before
// it calls this.
QByteArray request(HartCommand *command)
{
    HartRequest request;
    command->buildRequest(request);
    return request.bytes;
}

// Keeps the order of registration and the repeated numbers. The tests rely on both: they cut
// slices out of the list and count how often a number occurs.
QList<int> numbers(const DeviceMoldR &device)
{
    QList<int> list;
    for (const HartCommand *command : device.commands)
        list << command->number;
    return list;
}

// Joins code and text, so one comparison covers the codes, the texts and the order of a list.
QStringList names(const QList<ListItem> &list)
{
    QStringList texts;
    for (const ListItem &item : list)
        texts << QStringLiteral("%1 %2").arg(item.code).arg(item.text);
    return texts;
}

// The unit list of a parameter by the name of the device's list.
QString listName(const DeviceMoldR &d, const QList<ListItem> *list)
{
    // The lists are told apart by address, not by content, so two lists with equal items would
    // still get different names.
    const std::pair<const QList<ListItem> *, const char *> known[] = {
        {&d.listUnitsFlow, "flow"},         {&d.listUnitsVolume, "volume"},
        {&d.listUnitsTime, "time"},         {&d.listUnitsTemperature, "temperature"},
        {&d.listUnitsVelocity, "velocity"}, {&d.listUnitsPressure, "pressure"},
        {&d.listUnitsOther, "other"},       {&d.listUnits, "common"}};
    for (const auto &entry : known) {
        if (entry.first == list)
            return entry.second;
    }
    // Also the answer for a null pointer, since no entry of the table holds one. A parameter
    // without a known list therefore fails a comparison with a readable text.
    return "?";
}

// A command-9 reply: the status byte, then per variable its code, class, units, value and status.
QByteArray variableReply(const QList<QPair<int, int>> &codesAndUnits)
{
    // Each variable takes 8 bytes after the one status byte, so two variables make 17. The value
    // 41480000 is the float 12.5, and the status C0 holds 3 in its top two bits and 0 in the next
    // two.
    QByteArray reply(1, '\0');
    for (const auto &variable : codesAndUnits)
        reply += QByteArray(1, char(variable.first)) + QByteArray(1, '\0') +
                 QByteArray(1, char(variable.second)) + QByteArray::fromHex("41480000C0");
    return reply;
}

// The devices have three commands 9, and findCommand() returns the first of them. This helper
// reaches the others by their place among the commands 9, counted from 0.
HartCommand *commandNine(const DeviceMoldR &device, int index)
{
    QList<HartCommand *> nines;
    for (HartCommand *c : device.commands) {
        if (c->number == 9)
            nines << c;
    }
    // value() gives a null pointer for an index past the end instead of asserting. The callers use
    // the result unchecked, so the index must be 0, 1 or 2.
    return nines.value(index);
}

} // namespace

// Each test that needs a device builds its own, so values set in one test or row do not reach the
// next. Most follow one path: build, set parameters or load a reply, run the rules, then compare
// parameters or request bytes. What the tests share is the pair of singletons made in
// initTestCase(); menus() changes a setting there and puts it back.
class TestDeviceMoldR : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    // Qt Test pairs the slots by name: a slot ending in _data fills a table, and the slot without
    // the ending runs once per row. Renaming one of the two breaks the pair.
    void construction_data();
    void construction();
    void unknownVariantRefused();
    void lists();
    void parameters();
    void outputKeys();
    void commandsByVariant_data();
    void commandsByVariant();
    void outputCommandsByChannel();
    void requestBytes_data();
    void requestBytes();
    void sensorReplyLengths_data();
    void sensorReplyLengths();
    void replyOfOtherChannelFails();
    void outputTypeRule();
    void rulesOnEmptyListsDoNothing();
    void testPresets_data();
    void testPresets();
    void procedures_data();
    void procedures();
    void menus_data();
    void menus();
    void responseTexts_data();
    void responseTexts();

    void variables_data();
    void variables();
    void variableNameLists();
    void mappingRules_data();
    void mappingRules();
    void flowSimulationUnit_data();
    void flowSimulationUnit();
    void pressureUnits_data();
    void pressureUnits();
    void variableReadCommands_data();
    void variableReadCommands();
    void readTogether();
    void outputAssignments_data();
    void outputAssignments();
};

void TestDeviceMoldR::initTestCase()
{
    // Both singletons are created before the first device is built; menus() goes through
    // Settings::instance() directly.
    CommonTexts::create();
    Settings::create();
}

void TestDeviceMoldR::construction_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("records");
    // The counts follow from variables_data(): 11 shared variables, 2 or 5 of the model, and the 6
    // with codes 244 to 249. That makes 19 for ДАЛМ and 22 for ТЕСК.
    QTest::newRow("ДАЛМ") << 0 << 19;
    QTest::newRow("ТЕСК") << 1 << 22;
}

void TestDeviceMoldR::construction()
{
    QFETCH(int, variant);
    QFETCH(int, records);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    // The rows' 0 and 1 are also the numeric values of the enum, which built() and the other
    // tables use to name the model.
    QCOMPARE(int(device->variant), variant);
    QCOMPARE(device->variables.size(), records);
    // QCOMPARE wants both sides of one type, hence the cast of the literal.
    QCOMPARE(device->pollPeriod(), qint64(2000));
    QCOMPARE(device->interCommandDelay, 150);
}

void TestDeviceMoldR::unknownVariantRefused()
{
    struct Other : DeviceMoldR
    {
        // The values 0 and 1 are the two models, so 2 has to be forced in by a cast.
        Other() : DeviceMoldR(Variant(2)) {}
    };
    // The throw comes from the constructor, so the refused object never exists and build() is not
    // reached.
    QVERIFY_EXCEPTION_THROWN(Other(), std::invalid_argument);
}

void TestDeviceMoldR::lists()
{
    // The bare base shows what the family supplies before a model fills anything in.
    BareMoldR bare;
    bare.build();
    // The lists for the three output types start with one placeholder item, while the common
    // variable list starts empty. The difference matters to the output type rule, which takes the
    // first item of a list; see rulesOnEmptyListsDoNothing().
    for (const QList<ListItem> *list :
         {&bare.listVariableRelay, &bare.listVariablePulse, &bare.listVariableFrequency})
        QCOMPARE(names(*list), QStringList{"0 -"});
    QVERIFY(bare.listVariable.isEmpty());
    const std::unique_ptr<DeviceMoldR> device = built(0);
    // The order is checked as well, and it is not the order of the codes: 237 stands between 12
    // and 7. Sorting the list would fail here.
    QCOMPARE(names(device->listUnitsPressure),
             (QStringList{"11 Па", "12 кПа", "237 МПа", "7 бар", "8 мбар", "14 атм", "10 кгс/см²",
                          "176 кгс/м²", "5 мм рт. ст.", "239 мм вод. ст."}));
    // These codes do not fit one byte. 512 is 0x0200, which is how the two-byte field arrives in
    // the reply of sensorReplyLengths().
    QCOMPARE(names(device->listFlowmeterType),
             (QStringList{"0 Вихревой", "256 Ультразвуковой", "512 Магнитный поток",
                          "513 Магнитный поток (без очистки)", "768 Кориолисов поток"}));
    QCOMPARE(names(device->listUnitsTemperature), (QStringList{"32 ºC", "33 ºF", "34 ºR", "35 K"}));
    QCOMPARE(names(device->listUnitsOther),
             (QStringList{"38 Гц", "251 ", "170 мс", "51 с", "49 мм", "255 имп./л"}));
    // The codes select the presets checked in testPresets(): code 3 gives 12500, while 4 opens a
    // value for the user to enter.
    QCOMPARE(names(device->listFreqTestSelect),
             (QStringList{"0 100 Гц", "1 5000 Гц", "2 10000 Гц", "3 12500 Гц", "4 Другое", "5 Из канала"}));
}

void TestDeviceMoldR::parameters()
{
    const std::unique_ptr<DeviceMoldR> device = built(1);
    DeviceMoldR &d = *device;
    // Names are compared exactly, including the trailing space. The status parameter below has the
    // same words without it.
    QCOMPARE(*d.conf_sensor_cutoff_value->name(), QString("Отсечка расхода "));
    QCOMPARE(*d.conf_sensor_tech_plug->name(), QString("Состояние технологического разъёма "));
    QCOMPARE(*d.status_sensor_flow_cutoff->name(), QString("Отсечка расхода"));
    // The reverse mode exists twice, one parameter to show and one to write. A reply fills both
    // with the same value, as sensorReplyLengths() checks.
    QVERIFY(!d.conf_reverse_mode->isWritable());
    QVERIFY(d.conf_reverse_mode_w->isWritable());
    // unitText is a pointer and may be null, as for an output's set point before a variable is
    // chosen. Dereferencing it is right just where a unit is expected from the start.
    QCOMPARE(*d.conf_temperature_value->unitText, QString("°C"));
    QCOMPARE(*d.conf_kfactor_reff->unitText, QString("имп./л"));
    QCOMPARE(*d.info_out_alarm_delay->unitText, QString("с"));
    // No reply has been loaded yet, so this is the value the parameter starts with.
    QCOMPARE(d.info_out_saturation_lo->value, 3.8f);
    // The unit starts as 12, which is кПа in listUnitsPressure, yet it does not count as
    // initialized. On ТЕСК it becomes so when variable 11 is read; see pressureUnits().
    QCOMPARE(d.conf_write_only_units_pressure->value(), qint16(12));
    QVERIFY(!d.conf_write_only_units_pressure->isInitialized());
    QVERIFY(!d.conf_write_only_units_temperature->isInitialized());
    // Neither is a change to write of its own.
    QVERIFY(!d.conf_write_only_units_pressure->isChanged());
    QVERIFY(!d.conf_write_only_units_temperature->isChanged());
    QVERIFY(!d.test_flow_volume_mode->isChanged());
    QVERIFY(!d.test_flow_volume_value->isChanged());
    QCOMPARE(d.prCalibCoeffA->format, quint8(5));
    // The two alarm masks have the same members, and the digit in front keeps their keys apart: 1
    // for the low mask, 2 for the high one. The same index means the same condition in both.
    QCOMPARE(d.alarmMaskLow.members[3]->key, QByteArray("1status_mask.alarm_mask_sens_err"));
    QCOMPARE(d.alarmMaskHigh.members[3]->key, QByteArray("2status_mask.alarm_mask_sens_err"));
    QCOMPARE(*d.alarmMaskHigh.members[5]->name(), QString("Систмемная ошибка"));
    // Values outside the limits are clamped.
    d.conf_amplitude_cutoff->setValue(-3.0f);
    QCOMPARE(d.conf_amplitude_cutoff->value, 0.0f);
    d.conf_sensor_line_size->setValue(5000.0f);
    // The upper limit replaces the value: 5000 becomes 2000. setValue() does not refuse it, so a
    // caller that needs the number it passed has to read it back.
    QCOMPARE(d.conf_sensor_line_size->value, 2000.0f);
    // These compare addresses: the general serial number members must point at this family's own
    // action and parameter, not at equal copies.
    QCOMPARE(d.serialNumberAction, d.actionSerialNumber);
    // The cast brings both sides to the base pointer type that QCOMPARE needs.
    QCOMPARE(d.serialNumberParameter, static_cast<HParameter *>(d.action_info_serial_number_write));
}

void TestDeviceMoldR::outputKeys()
{
    const std::unique_ptr<DeviceMoldR> device = built(0);
    for (int channel = 0; channel < 2; ++channel) {
        const DeviceMoldRDigitalOutput &o = device->outputs[size_t(channel)];
        // Keys count the outputs from 0, while the names in menus and procedures count from 1.
        // Дискретный выход 2 therefore has keys that begin with 1.
        const QByteArray digit = QByteArray::number(channel);
        QCOMPARE(int(o.channel), channel);
        QCOMPARE(o.output_type->key, digit + "digitalOut.output_type");
        QCOMPARE(o.act_freq_test_select->key, digit + "digitalOut.act_freq_test_select");
        // The letter after the digit separates an output's masks from each other and from the
        // current masks: 1status_mask belongs to the low alarm current, 1fstatus_mask to the relay
        // of the second output, 1rstatus_mask to its frequency mode.
        QCOMPARE(o.relayMask.members[0]->key, digit + "fstatus_mask.alarm_mask_not_ready");
        QCOMPARE(o.frequencyMask.members[6]->key, digit + "rstatus_mask.alarm_mask_system_warning");
        // The units are not the user's to set, since they follow the chosen variable; see
        // outputAssignments().
        QVERIFY(!o.variable_units->isWritable());
        // There is no unit until the rule of the chosen variable has run, so the pointer is null
        // after build().
        QVERIFY(!o.set_point_value->unitText);
        QCOMPARE(*o.pulse_width->unitText, QString("мс"));
        o.delay_on->setValue(120.0f);
        // 120 lies above the limit and comes back as 99.9.
        QCOMPARE(o.delay_on->value, 99.9f);
    }
    // The keys after the outputs have no prefix.
    QCOMPARE(device->conf_sensor_flowmeter_type->key, QByteArray("conf_sensor_flowmeter_type"));
}

void TestDeviceMoldR::commandsByVariant_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<QList<int>>("absent");
    // The absent numbers matter as much as the present ones: 173 and 174 belong to neither model,
    // although the response table still answers for 173.
    QTest::newRow("ДАЛМ") << 0 << QList<int>{134, 167, 168, 169, 170, 171, 177}
                          << QList<int>{172, 173, 174, 176};
    QTest::newRow("ТЕСК") << 1 << QList<int>{172, 176}
                          << QList<int>{134, 167, 168, 169, 170, 171, 173, 174, 177};
}

void TestDeviceMoldR::commandsByVariant()
{
    QFETCH(int, variant);
    QFETCH(QList<int>, present);
    QFETCH(QList<int>, absent);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    for (int number : present)
        QVERIFY2(device->findCommand(quint16(number)), qPrintable(QString::number(number)));
    for (int number : absent)
        QVERIFY2(!device->findCommand(quint16(number)), qPrintable(QString::number(number)));

    // Own commands after the common table, in registration order; each output has 21 of its own.
    const QList<int> all = numbers(*device);
    // This position is the anchor for the slices below. It works because the first 48 opens the
    // device's own part of the list.
    const int first = all.indexOf(48);
    QCOMPARE(all.mid(first, 4), (QList<int>{48, 48, 50, 51}));
    // Then each variable's 54 and 128, with 53 and 55 where its units and damping are writable.
    const QList<int> perVariable = all.mid(first + 4, all.indexOf(95) - first - 4);
    QCOMPARE(perVariable.count(54), device->variables.size());
    QCOMPARE(perVariable.count(128), device->variables.size());
    // The counts match the rows marked rw in variables_data(): codes 0 to 5, 10 and 246 to 248
    // make 10, and ТЕСК adds its pressure, code 11.
    QCOMPARE(perVariable.count(53), variant == 0 ? 10 : 11);
    // Likewise the rows marked damping: codes 0, 1, 6, 8, 9 and 10 make 6, and ТЕСК adds 11 and
    // 13.
    QCOMPARE(perVariable.count(55), variant == 0 ? 6 : 8);
    // Variable 0 comes first and has both writable units and damping, so it shows the full group
    // and its order.
    QCOMPARE(perVariable.mid(0, 4), (QList<int>{54, 128, 53, 55}));
    // Two of each, one per output.
    QCOMPARE(all.count(130), 2);
    QCOMPARE(all.count(157), 2);
    // The last 157 ends the block of the second output, and the list then goes on with the sensor
    // commands, where the models part at the third number.
    QCOMPARE(all.mid(all.lastIndexOf(157) + 1, 3), (QList<int>{132, 133, variant == 0 ? 134 : 135}));
    // ДАЛМ's three commands 9 close the list.
    const int end = variant == 0 ? all.size() - 3 : all.size();
    // Leaving out the three trailing commands 9 lets one check of the last five numbers serve both
    // models.
    QCOMPARE(all.mid(end - 5, 5), (QList<int>{122, 123, 124, 125, 126}));
}

void TestDeviceMoldR::outputCommandsByChannel()
{
    const std::unique_ptr<DeviceMoldR> device = built(0);
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    // Both outputs register the same numbers, so a search by number alone finds the first output's
    // command. Anything meant for the second has to be looked up together with one of its
    // parameters.
    QCOMPARE(device->findCommand(130), device->findReadCommand(130, device->outputs[0].output_type));
    // The read request consists of the channel byte alone.
    QCOMPARE(request(device->findCommand(130)), QByteArray::fromHex("00"));
    device->outputs[0].act_relay_test->setValue(1);
    // Channel 0, then the value 1. The second output's request below gives 01 and 02 in the same
    // way, so a command tied to the wrong output would show in either byte.
    QCOMPARE(request(device->findCommand(155)), QByteArray::fromHex("0001"));
    second.act_relay_test->setValue(2);
    QCOMPARE(request(device->findWriteCommand(155, second.act_relay_test)), QByteArray::fromHex("0102"));
    QCOMPARE(request(device->findReadCommand(131, second.curr_sate)), QByteArray::fromHex("01"));
}

void TestDeviceMoldR::requestBytes_data()
{
    // The index is needed because a number may occur more than once: for 152 and 144 it picks the
    // output, for 48 the command that writes.
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("index"); // among the commands with that number
    QTest::addColumn<QByteArray>("bytes");

    // Channel, unit, upper and lower range value, each in its own bytes.
    QTest::newRow("152 of output 2") << 152 << 1 << QByteArray::fromHex("012B42C8000041200000");
    // Channel 0, unit 19 as 13 hex, and 41200000, which is the float 10.
    QTest::newRow("144 of output 1") << 144 << 0 << QByteArray::fromHex("001341200000");
    // Each mask packs its members from the lowest bit up, the high mask first. Members 0 and 2
    // give 1 + 4 = 05, and members 0 and 6 give 1 + 64 = 41 hex.
    QTest::newRow("138 masks") << 138 << 0 << QByteArray::fromHex("0541");
    QTest::newRow("162 protect and password") << 162 << 0 << QByteArray::fromHex("011234");
    // The old password goes before the new one; the two values differ, so swapped fields would be
    // seen.
    QTest::newRow("163 passwords") << 163 << 0 << QByteArray::fromHex("12344321");
    // Three bytes of serial number, then day, month and the year less 1900: 0F is 15, 07 is July
    // and 7C is 124, for 2024.
    QTest::newRow("124 serial and date") << 124 << 0 << QByteArray::fromHex("ABCDEF0F077C");
    // 21 hex is unit 33 and 41A00000 is the float 20.
    QTest::newRow("160 units and temperature") << 160 << 0 << QByteArray::fromHex("2141A00000");
    QTest::newRow("48 sends back the status") << 48 << 1 << QByteArray::fromHex("8102000000000200A0");
}

void TestDeviceMoldR::requestBytes()
{
    QFETCH(int, command);
    QFETCH(int, index);
    QFETCH(QByteArray, bytes);

    // Every row sets up the same parameters and then builds one command. Fields that lie side by
    // side get different values, so a field written at the wrong place changes the bytes.
    const std::unique_ptr<DeviceMoldR> device = built(0);
    DeviceMoldR &d = *device;
    DeviceMoldRDigitalOutput &first = d.outputs[0];
    DeviceMoldRDigitalOutput &second = d.outputs[1];
    second.variable_units->setValue(43);
    second.urv->setValue(100.0f);
    second.lrv->setValue(10.0f);
    first.variable_units->setValue(19);
    first.set_point_value->setValue(10.0f);
    d.alarmMaskHigh.members[0]->setValue(1);
    d.alarmMaskHigh.members[2]->setValue(1);
    d.alarmMaskLow.members[0]->setValue(1);
    d.alarmMaskLow.members[6]->setValue(1);
    d.infoCommon.info_write_protect_write->setValue(1);
    d.action_password->setValue(0x1234);
    d.action_password_old->setValue(0x1234);
    d.action_password_new->setValue(0x4321);
    d.action_info_serial_number_write->setValue(0xABCDEF);
    d.action_profile_date_write->setValue(QDate(2024, 7, 15));
    d.conf_write_only_units_temperature->setValue(33);
    d.conf_temperature_value->setValue(20.0f);
    // The last row depends on this: its request repeats the nine status bytes that the read
    // command stored.
    QVERIFY(load(d, d.command48Read, QByteArray::fromHex("8102000000000200A0")));

    // Collects the commands of one number in registration order, so the row's index means the same
    // as in commandNine(). A row with an index past the end would hand a null pointer to
    // request().
    QList<HartCommand *> same;
    for (HartCommand *c : d.commands) {
        if (c->number == command)
            same << c;
    }
    QCOMPARE(request(same.value(index)), bytes);
    // A password takes two bytes, so at least two bytes must be marked as secret. Command 163
    // carries two passwords, but the check asks for no more than the common minimum.
    if (command == 162 || command == 163)
        QVERIFY(same.value(index)->secretRequestBytes().count(true) >= 2);
}

void TestDeviceMoldR::sensorReplyLengths_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("versionShown");
    QTest::addColumn<bool>("lastShown"); // reverse (ДАЛМ) or amplitude cutoff (ТЕСК)

    // A reply of n bytes ends at bit 8n - 1, so 47 bytes reach bit 375. Fields at the end may be
    // missing: ДАЛМ needs 47 bytes to load at all, shows the version from 53 and the reverse mode
    // from 54.
    QTest::newRow("ДАЛМ to bit 375") << 0 << 47 << true << false << false;
    QTest::newRow("ДАЛМ to bit 423") << 0 << 53 << true << true << false;
    QTest::newRow("ДАЛМ to bit 431") << 0 << 54 << true << true << true;
    QTest::newRow("ДАЛМ short") << 0 << 46 << false << false << false;
    // ТЕСК has more required fields, so its limits lie further out: 59 bytes fail, 60 load, 66
    // show the version, and the whole 70 show the amplitude cutoff.
    QTest::newRow("ТЕСК to bit 479") << 1 << 60 << true << false << false;
    QTest::newRow("ТЕСК to bit 527") << 1 << 66 << true << true << false;
    QTest::newRow("ТЕСК whole") << 1 << 70 << true << true << true;
    QTest::newRow("ТЕСК without the probe k-factor") << 1 << 59 << false << false << false;
}

void TestDeviceMoldR::sensorReplyLengths()
{
    QFETCH(int, variant);
    QFETCH(int, bytes);
    QFETCH(bool, loads);
    QFETCH(bool, versionShown);
    QFETCH(bool, lastShown);

    const std::unique_ptr<DeviceMoldR> device = built(variant);
    // The first two bytes are the flowmeter type, 0200 for 512. The zeros fill the reply up to the
    // exact length under test.
    QByteArray reply = QByteArray::fromHex("0200") + QByteArray(bytes - 2, '\0');
    // Both three-byte places get 01 01 78: day 1, month 1 and 120 years after 1900, which gives
    // the 1 January 2020 expected below.
    reply.replace(14, 3, QByteArray::fromHex("010178"));
    reply.replace(17, 3, QByteArray::fromHex("010178"));
    // Byte 53 is the last byte of the 54-byte ДАЛМ reply and holds the reverse mode. A 1 stands
    // out from the zero filling; shorter replies do not have the byte.
    if (bytes > 53)
        reply[53] = 1;
    QCOMPARE(load(*device, device->findCommand(132), reply), loads);
    // A refused reply has no values worth checking, so the failing rows end here.
    if (!loads)
        return;
    QCOMPARE(device->conf_sensor_flowmeter_type->value(), qint16(512));
    QCOMPARE(device->conf_sensor_device_date->value(), QDate(2020, 1, 1));
    // A missing optional field hides its parameter and does not fail the reply.
    QCOMPARE(!device->conf_version_metrological->isHidden(), versionShown);
    if (variant == 0) {
        // The shown parameter and its writable twin depend on the same byte, so they appear and
        // disappear together.
        QCOMPARE(!device->conf_reverse_mode->isHidden(), lastShown);
        QCOMPARE(!device->conf_reverse_mode_w->isHidden(), lastShown);
        if (lastShown) {
            QCOMPARE(device->conf_reverse_mode->value(), qint16(1));
            QCOMPARE(device->conf_reverse_mode_w->value(), qint16(1));
        }
    } else {
        QCOMPARE(!device->conf_amplitude_cutoff->isHidden(), lastShown);
        // Shown in each row that gets this far, because a ТЕСК reply too short for it has already
        // failed to load.
        QVERIFY(!device->conf_kfactor_probe->isHidden());
    }
}

void TestDeviceMoldR::replyOfOtherChannelFails()
{
    const std::unique_ptr<DeviceMoldR> device = built(0);
    DeviceMoldRDigitalOutput &second = device->outputs[1];
    HartCommand *command = device->findReadCommand(131, second.curr_sate);
    // The reply names its channel in the first byte. The command belongs to the second output, so
    // 00 must be refused; otherwise the state of one output would land in the other.
    QVERIFY(
        !load(*device, command, QByteArray::fromHex("00") + QByteArray::fromHex("01") + QByteArray(4, '\0')));
    // The same bytes with channel 01 load, which shows that the channel byte alone caused the
    // refusal.
    QVERIFY(
        load(*device, command, QByteArray::fromHex("01") + QByteArray::fromHex("01") + QByteArray(4, '\0')));
    QCOMPARE(second.curr_sate->value(), qint16(1));
}

void TestDeviceMoldR::outputTypeRule()
{
    const std::unique_ptr<DeviceMoldR> device = built(0);
    DeviceMoldR &d = *device;
    DeviceMoldRDigitalOutput &o = d.outputs[0];
    // Until a type has been read or chosen, the output offers the common list.
    QCOMPARE(o.variable_index->items(), &d.listVariable);

    // Read from the device: the list follows the type, the code stays when the list has it.
    o.variable_index->setValue(3);
    // The reply starts with channel 0 and type 1, pulse. The pulse list holds 2, 3 and 4, so code
    // 3 survives the change of list.
    QVERIFY(load(d, d.findCommand(140), QByteArray::fromHex("000103")));
    QCOMPARE(o.variable_index->items(), &d.listVariablePulse);
    QCOMPARE(o.variable_index->value(), qint16(3));

    // Changed by the user: a code the new list lacks becomes its first item.
    o.output_type->setValue(2);
    // setValue() is not enough here: the rule for a user's change has to be run by hand, as load()
    // runs the rules for a reply. The frequency list has no code 3, so the value falls to 0.
    d.runUserChangeRules(o.output_type);
    QCOMPARE(o.variable_index->items(), &d.listVariableFrequency);
    QCOMPARE(o.variable_index->value(), qint16(0));
}

void TestDeviceMoldR::rulesOnEmptyListsDoNothing()
{
    BareMoldR d;
    d.build();
    DeviceMoldRDigitalOutput &o = d.outputs[1];
    // The list has to be emptied first, because the base starts it with a placeholder item.
    d.listVariableFrequency.clear();
    o.output_type->setValue(2);
    o.variable_index->setValue(7);
    d.runUserChangeRules(o.output_type);
    // An empty list has no first item to fall back on, so the rule leaves both the list and the
    // code alone. Switching the list anyway would leave 7 without any item to match.
    QCOMPARE(o.variable_index->items(), &d.listVariable);
    QCOMPARE(o.variable_index->value(), qint16(7));
    // The records of the bare base have no unit lists: the units keep theirs.
    d.runUserChangeRules(o.variable_index);
    QCOMPARE(o.variable_units->items(), &d.listUnits);
    QVERIFY(!o.set_point_value->unitText);
}

void TestDeviceMoldR::testPresets_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<float>("value");
    // Five digits, one per parameter in the order named here, 1 for visible. For example, 01100
    // shows the pulse value and its selection.
    QTest::addColumn<QString>("shown"); // relay, pulse, pulse select, frequency, frequency select

    QTest::newRow("relay") << 0 << 0 << 0.0f << "10000";
    QTest::newRow("pulse 10") << 1 << 1 << 10.0f << "00100";
    // Code 4 is the user's own value: it starts at 1 and its field becomes visible. With the other
    // codes just the selection is shown, since the value is fixed by it.
    QTest::newRow("pulse other") << 1 << 4 << 1.0f << "01100";
    QTest::newRow("pulse from channel") << 1 << 5 << 0.0f << "00100";
    // Codes outside the list must not index past the presets; for pulses they give 0, and the
    // value stays hidden.
    QTest::newRow("pulse code 9") << 1 << 9 << 0.0f << "00100";
    QTest::newRow("pulse code -1") << 1 << -1 << 0.0f << "00100";
    QTest::newRow("frequency 12500") << 2 << 3 << 12500.0f << "00001";
    QTest::newRow("frequency other") << 2 << 4 << 10000.0f << "00011";
    // For frequencies an unknown code gives -1, unlike the 0 for pulses.
    QTest::newRow("frequency code -3") << 2 << -3 << -1.0f << "00001";
    // A type that is none of relay, pulse or frequency hides all five parameters.
    QTest::newRow("type 3") << 3 << 0 << 0.0f << "00000";
}

void TestDeviceMoldR::testPresets()
{
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(float, value);
    QFETCH(QString, shown);

    const std::unique_ptr<DeviceMoldR> device = built(0);
    DeviceMoldRDigitalOutput &o = device->outputs[0];
    o.output_type->setValue(qint16(type));
    // Both selections get the row's code, so the output type alone decides which of them counts.
    o.act_pulse_test_select->setValue(qint16(code));
    o.act_freq_test_select->setValue(qint16(code));
    // 77 is no expected value of the table, so finding the row's value afterwards proves that the
    // preset wrote it.
    o.act_pulse_test->setValue(77.0f);
    o.act_freq_test->setValue(77.0f);
    // Declared after the device, so it is destroyed before the device it points to.
    HartDeviceCommonActionSlots actionSlots(device.get());
    // The spy must be connected before the call, or the signal would go uncounted.
    QSignalSpy rebuilt(&actionSlots, &HartDeviceCommonActionSlots::signalUpdateModelParameters);
    DeviceMoldR::applyDigitalOutputTestPreset(o, &actionSlots, true);
    // One rebuild is requested whatever the type, including the one that hides everything.
    QCOMPARE(rebuilt.count(), 1);
    // For relay and unknown types the row's value is not compared; there the visibility is what
    // counts.
    if (type == 1)
        QCOMPARE(o.act_pulse_test->value, value);
    if (type == 2)
        QCOMPARE(o.act_freq_test->value, value);
    QString visible;
    // The order of this list gives the digits their places and must stay the same as in the
    // column's comment.
    for (const HParameter *p : std::initializer_list<const HParameter *>{
             o.act_relay_test, o.act_pulse_test, o.act_pulse_test_select, o.act_freq_test,
             o.act_freq_test_select})
        visible += p->isHidden() ? '0' : '1';
    QCOMPARE(visible, shown);
}

void TestDeviceMoldR::procedures_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("own");

    const QStringList shared{"Сбросить время наработки",
                             "Запись серийного номера",
                             "Сохранить заводскую конфигурацию",
                             "Запись калибровочных коэффициентов",
                             "Установка защиты от записи",
                             "Смена пароля",
                             "Восстановить заводскую конфигурацию",
                             "Установка состояния тех. разъема",
                             "Сбросить все сумматоры",
                             "Сбросить флаги сигнализации",
                             "Сброс флага дополнительного статуса",
                             "Симуляция объемного расхода",
                             "Тест дискретного выхода 1",
                             "Конфигурация дискретного выхода 1",
                             "Проверка дискретного выхода 1",
                             "Тест дискретного выхода 2",
                             "Конфигурация дискретного выхода 2",
                             "Проверка дискретного выхода 2"};
    // ДАЛМ's own procedures come after the shared ones, so the list can be put together by adding
    // to the end.
    QTest::newRow("ДАЛМ") << 0
                          << shared + QStringList{"Очистка электродов: СТАРТ", "Очистка электродов: СТОП",
                                                  "Задать состояние реверса расхода"};
    QTest::newRow("ТЕСК") << 1 << shared;
}

void TestDeviceMoldR::procedures()
{
    QFETCH(int, variant);
    QFETCH(QStringList, own);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    QStringList registered;
    for (const HartAction *action : device->actions)
        registered << action->name;
    // Six actions are registered before the family's own and are skipped. Another one in front
    // would shift every name here.
    QCOMPARE(registered.mid(6), own);
    QCOMPARE(device->outputs[1].actionTest->name, QString("Тест дискретного выхода 2"));
    // The pointers stay null in ТЕСК, so code that handles both models has to test them before
    // use.
    QCOMPARE(device->actionReverse != nullptr, variant == 0);
    QCOMPARE(device->actionCleaningStart != nullptr, variant == 0);
}

void TestDeviceMoldR::menus_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<bool>("extended");
    QTest::newRow("ДАЛМ") << 0 << false;
    QTest::newRow("ДАЛМ extended") << 0 << true;
    QTest::newRow("ТЕСК") << 1 << false;
    QTest::newRow("ТЕСК extended") << 1 << true;
}

void TestDeviceMoldR::menus()
{
    QFETCH(int, variant);
    QFETCH(bool, extended);
    // The mode counts at the time the menus are built, so it is set before built() and can be put
    // back straight after. Putting it back before the first check matters, because a failing
    // QCOMPARE leaves the function and would carry the mode into later tests.
    Settings::instance()->extendedMode = extended;
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    Settings::instance()->extendedMode = false;

    QStringList top;
    for (const HartMenu *menu : device->menus)
        top << menu->name;
    QCOMPARE(top, (QStringList{"Конфигурация", "Информация", "Переменные", "Статусы"}));

    const HartMenu *configuration = device->menus[0];
    // In these lines # marks a heading, ! a procedure and > a submenu; a line without a mark is a
    // parameter's key. The expected list grows in steps because the models differ in the middle as
    // well as at the end.
    QStringList sensor =
        QStringList{"#Сенсор"} +
        prefixed("conf_sensor_", {"flowmeter_type", "process_fluid", "flange_type", "pipe_in_diameter",
                                  "line_size", "date", "version_hard", "version_soft"});
    if (variant == 1)
        sensor << "conf_kfactor_reff"
               << "conf_kfactor_probe";
    sensor << prefixed("conf_sensor_", {"cutoff_value", "cutoff_hysteresis", "max_low_cutoff",
                                        "min_low_cutoff", "update_interval"})
           << "conf_temperature_mode"
           << "conf_temperature_value";
    if (variant == 0)
        sensor << "conf_sensor_tech_plug"
               << "conf_reverse_mode"
               << "!Задать состояние реверса расхода";
    else
        sensor << "conf_pressure_mode"
               << "conf_pressure_value"
               << "conf_amplitude_cutoff"
               << "conf_amplitude_value";
    sensor << ">Токовый выход"
           << ">Дискретный выход 1"
           << ">Дискретный выход 2"
           << ">Сервисные функции";
    if (variant == 0)
        sensor << ">Очистка электродов";
    QCOMPARE(menuLines(configuration), sensor);

    // The order is that of the mask members: sens_err is number 3 and system_warning number 6, as
    // parameters() and outputKeys() expect.
    const QStringList masks =
        prefixed("status_mask.alarm_mask_", {"not_ready", "var_range_lo", "var_range_hi", "sens_err",
                                             "simulation", "system_fault", "system_warning"});
    const QStringList current = menuLines(submenu(configuration, "Токовый выход"));
    const int low = current.indexOf("#Маска тока ошибки нижнего  уровня");
    // indexOf() gives -1 for a missing heading, and the slices below would then start at the wrong
    // place.
    QVERIFY(low > 0);
    // The seven low masks fill the places after the heading at low. The high heading stands at low
    // + 8 and, with its seven masks and two more lines, makes the ten compared next.
    QCOMPARE(current.mid(low + 1, 7), prefixed("1", masks));
    QCOMPARE(current.mid(low + 8, 10),
             (QStringList{"#Маска тока ошибки верхнего уровня"} + prefixed("2", masks) +
              QStringList{"!Подстройка тока", "#Фиксированный ток"}));

    const QStringList output = menuLines(submenu(configuration, "Дискретный выход 2"));
    QCOMPARE(output.mid(0, 6), (QStringList{"#Состояние выхода", "1digitalOut.output_lock_code",
                                            "1digitalOut.output_type", "1digitalOut.variable_index",
                                            "1digitalOut.variable_units", "!Проверка дискретного выхода 2"}));
    // Counted from the end: one heading and seven masks. The prefix 1r is the second output's
    // channel and the letter of its frequency mask.
    QCOMPARE(output.mid(output.size() - 8),
             (QStringList{"#Маска сигнализации частотного режима"} + prefixed("1r", masks)));
    // The menu offers just the check of the output; its test and configuration procedures are
    // registered but not listed here.
    QCOMPARE(output.filter(QRegularExpression("^!")).size(), 1);

    QStringList service =
        QStringList{"#Сервисные функции", "infoCommon.info_write_protect", "infoCommon.info_hart_version"} +
        prefixed("!", {"Установка защиты от записи", "Смена пароля", "Восстановить заводскую конфигурацию",
                       "Сбросить все сумматоры", "Сбросить флаги сигнализации",
                       "Установка состояния тех. разъема", "Сброс флага изменения настроек",
                       "Сброс флага дополнительного статуса", "Симуляция объемного расхода"});
    // The extended lines come after the normal ones, so the normal menu is the beginning of the
    // extended one.
    if (extended)
        service << "#Служебные"
                << "!Сбросить время наработки"
                << "!Запись серийного номера"
                << "!Записать заводские параметры из файла"
                << "!Сохранить заводскую конфигурацию"
                << "#Метрология"
                << "!Запись калибровочных коэффициентов";
    QCOMPARE(menuLines(submenu(configuration, "Сервисные функции")), service);

    const QStringList statuses = menuLines(device->menus[3]);
    // Nine lines stand before this heading, so a status added above it moves the index.
    QCOMPARE(statuses.mid(9, 2), (QStringList{"#Специфические статусы", "status_sensor_not_ready"}));
    QCOMPARE(statuses.mid(statuses.size() - 3),
             (QStringList{"#Дополнительная информация", "info_voltage", "info_voltage_bus12"}));
    QVERIFY(menuLines(device->menus[1]).contains("conf_version_metrological"));
}

void TestDeviceMoldR::responseTexts_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("kind"); // -1: no entry of the model
    QTest::addColumn<QString>("text");

    // A code has meaning just together with its command: 8 is an update error for 128 but a
    // nearest possible value for 150.
    QTest::newRow("128/8") << 128 << 8 << 2 << "Ошибка обновления";
    QTest::newRow("130/16") << 130 << 16 << 1 << "Доступ ограничен";
    QTest::newRow("130/6") << 130 << 6 << 1 << "Device-Specific Command Error";
    QTest::newRow("134/32") << 134 << 32 << -1 << "";
    QTest::newRow("133/2") << 133 << 2 << -1 << "";
    // 136 has a longer text for code 8 than 150 and 173 have, so the entries cannot be shared
    // between them.
    QTest::newRow("136/8") << 136 << 8 << 2 << "Set To Nearest Possible Value (Upper or Lower Range Pushed)";
    QTest::newRow("136/13") << 136 << 13 << 1 << "Upper and Lower Range Values Out Of Limits";
    QTest::newRow("136/14") << 136 << 14 << 2 << "Span Too Small (Device Accuracy May Be Impaired)";
    QTest::newRow("150/8") << 150 << 8 << 2 << "Set To Nearest Possible Value";
    QTest::newRow("152/29") << 152 << 29 << 1 << "Invalid Span";
    QTest::newRow("152/18") << 152 << 18 << 1 << "Неверный код единиц";
    QTest::newRow("159/13") << 159 << 13 << 1 << "Cutoff value and Hysteresis value out of limits";
    QTest::newRow("162/5") << 162 << 5 << 1 << "Too few data bytes received";
    QTest::newRow("164/33") << 164 << 33 << 1 << "Инициирован отложенный ответ";
    QTest::newRow("173/8") << 173 << 8 << 2 << "Set To Nearest Possible Value";
    QTest::newRow("176/7") << 176 << 7 << 1 << "Устройство в режиме защиты от записи";
    QTest::newRow("177/9") << 177 << 9 << -1 << "";
    QTest::newRow("126/5") << 126 << 5 << -1 << "";
}

void TestDeviceMoldR::responseTexts()
{
    QFETCH(int, command);
    QFETCH(int, code);
    QFETCH(int, kind);
    QFETCH(QString, text);

    const std::unique_ptr<DeviceMoldR> device = built(0);
    // The lookup needs no more than the number, so a bare command is enough. That is why the rows
    // for 173 and 176 find texts although ДАЛМ has neither command.
    const QList<HartResponseCode> codes = device->deviceResponseCodes(HartCommand{quint16(command)});
    const auto found = std::find_if(codes.begin(), codes.end(),
                                    [code](const HartResponseCode &entry) { return entry.code == code; });
    if (kind < 0) {
        // For these rows success means that nothing was found, and the return keeps the end
        // iterator from being dereferenced below.
        QVERIFY(found == codes.end());
        return;
    }
    QVERIFY(found != codes.end());
    QCOMPARE(int(found->kind), kind);
    QCOMPARE(found->text, text);
    // The sizes catch an extra or repeated entry, which a search for a single code would miss.
    QCOMPARE(device->deviceResponseCodes(HartCommand{152}).size(), 15);
    QCOMPARE(device->deviceResponseCodes(HartCommand{129}).size(), 3);
}

void TestDeviceMoldR::variables_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<QStringList>("rows"); // code, name, unit list, access, damping writable

    const QStringList first{"0 Объемный расход flow rw damping",
                            "1 Модуль объемного расхода flow rw damping",
                            "2 Объем прямого потока volume rw",
                            "3 Объем обратного потока volume rw",
                            "4 Суммарный объем volume rw",
                            "5 Время накопления time rw",
                            "6 Температура электронного блока ТЕСК temperature ro damping",
                            "7 Время наработки time ro",
                            "8 Температура измеряемой среды temperature ro damping",
                            "9 Температура электронного блока БИ temperature ro damping",
                            "10 Скорость потока velocity rw damping"};
    // 246 to 249 have no unit list of their own; they take it from the variable mapped to them.
    // The starting map 0, 2, 5, 6 gives flow, volume, time and temperature.
    const QStringList dynamic{"244 Процент от диапазона common ro",
                              "245 Ток петли common ro",
                              "246 PV flow rw",
                              "247 SV volume rw",
                              "248 TV time rw",
                              "249 QV temperature ro"};
    QTest::newRow("ДАЛМ") << 0
                          << first +
                                 QStringList{"11 Частота дискретного канала 1 other ro",
                                             "12 Частота дискретного канала 2 other ro"} +
                                 dynamic;
    QTest::newRow("ТЕСК") << 1
                          << first +
                                 QStringList{"11 Давление среды pressure rw damping",
                                             "12 Число Рейнольдса other ro",
                                             "13 Частота вихреобразования other ro damping",
                                             "14 Частота дискретного канала 1 other ro",
                                             "15 Частота дискретного канала 2 other ro"} +
                                 dynamic;
}

void TestDeviceMoldR::variables()
{
    QFETCH(int, variant);
    QFETCH(QStringList, rows);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    QStringList found;
    // qAsConst gives the loop const iterators, so a shared Qt list would not be copied just to
    // read it.
    for (const DeviceParameterVariable &v : qAsConst(device->variables)) {
        // The code is filled in first and the four strings in one call, so a percent sign inside a
        // name cannot be taken for another place marker. The damping text brings its own space,
        // which leaves no blank at the end of rows without it.
        found << QStringLiteral("%1 %2 %3 %4%5")
                     .arg(v.code)
                     .arg(*v.prValue->name(), listName(*device, v.prUnits->items()),
                          QString(v.prUnits->isWritable() ? "rw" : "ro"),
                          QString(v.prDamping->isWritable() ? " damping" : ""));
    }
    QCOMPARE(found, rows);
    QCOMPARE(*device->findVariable(246)->prPresicion->name(), QString("Формат «PV»"));
    QVERIFY(device->findVariable(246)->prPresicion->isWritable());
    QCOMPARE(*device->findVariable(10)->prPresicion->name(), QString("Формат"));
    // The variable's code stands in front of the key, as the channel does for the outputs, so
    // equal members of different records stay apart.
    QCOMPARE(device->findVariable(247)->prUnits->key, QByteArray("247varData.prUnits"));
    // A code no record has: the first record.
    QCOMPARE(device->findVariable(200), &device->variables[0]);
    // The initial mapping: PV volume flow, SV forward volume, TV accumulation time, QV temperature.
    QCOMPARE(device->measure_pv_mode->value(), qint16(0));
    QCOMPARE(device->measure_sv_mode->value(), qint16(2));
    QCOMPARE(device->measure_tv_mode->value(), qint16(5));
    QCOMPARE(device->measure_qv_mode->value(), qint16(6));
}

void TestDeviceMoldR::variableNameLists()
{
    const std::unique_ptr<DeviceMoldR> dalm = built(0);
    QCOMPARE(names(dalm->listVariablePv),
             (QStringList{"0 Объемный расход", "1 Модуль объемного расхода", "8 Температура измеряемой среды",
                          "10 Скорость потока"}));
    // The slice takes the entries at index 5 to 9, whose codes here equal their indexes.
    QCOMPARE(names(dalm->listVariable).mid(5, 5),
             (QStringList{"5 Время накопления", "6 Температура электронного блока МОЛД", "7 Время наработки",
                          "8 Температура измеряемой среды", "9 Температура электронного блока ППР"}));
    // Codes 0 to 12; the variables from 244 up are not offered for mapping.
    QCOMPARE(dalm->listVariable.size(), 13);
    // Pulses can stand for volumes alone, which is why a pulse output cannot keep the volume flow
    // in outputAssignments().
    QCOMPARE(names(dalm->listVariablePulse),
             (QStringList{"2 Объем прямого потока", "3 Объем обратного потока", "4 Суммарный объем"}));
    QCOMPARE(names(dalm->listVariableRelay).last(), QString("10 Скорость потока"));
    QCOMPARE(dalm->listVariableRelay.size(), 9);
    QCOMPARE(dalm->listVariableFrequency.size(), 6);

    const std::unique_ptr<DeviceMoldR> tesk = built(1);
    // This list has its own shorter text for code 11; the common list below calls the same
    // variable Давление среды.
    QCOMPARE(names(tesk->listVariablePv).last(), QString("11 Давление"));
    QCOMPARE(names(tesk->listVariable).mid(11),
             (QStringList{"11 Давление среды", "12 Число Рейнольдса", "13 Частота вихреобразования",
                          "14 Частота дискретного канала 1", "15 Частота дискретного канала 2"}));
    QCOMPARE(names(tesk->listVariableRelay).last(), QString("11 Давление среды"));
    // The first six entries are skipped, and ТЕСК's two additions follow them. ДАЛМ's list has six
    // in all.
    QCOMPARE(names(tesk->listVariableFrequency).mid(6),
             (QStringList{"11 Давление среды", "13 Частота вихреобразования"}));
}

void TestDeviceMoldR::mappingRules_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("slot"); // 0 PV, 1 SV, 2 TV, 3 QV
    // Wider than the byte that the mapping takes: 256 keeps just its low byte, 0, and so means the
    // volume flow.
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("byUser"); // else read with command 50
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("writable");

    QTest::newRow("SV velocity, read") << 0 << 1 << 10 << false << "velocity" << true;
    QTest::newRow("SV velocity, typed") << 0 << 1 << 10 << true << "velocity" << true;
    QTest::newRow("QV operating time") << 0 << 3 << 7 << false << "time" << false;
    QTest::newRow("PV medium temperature") << 0 << 0 << 8 << false << "temperature" << false;
    QTest::newRow("TV volume") << 0 << 2 << 4 << true << "volume" << true;
    // No record has code 200, so findVariable() falls back to the first one, volume flow, with its
    // flow list and writable units.
    QTest::newRow("PV code of no record") << 0 << 0 << 200 << false << "flow" << true;
    // No command 53 carries the QV unit: it stays read-only whatever QV shows.
    QTest::newRow("QV 256 is 0") << 0 << 3 << 256 << true << "flow" << false;
    QTest::newRow("QV volume flow, read") << 0 << 3 << 0 << false << "flow" << false;
    QTest::newRow("ТЕСК QV volume flow") << 1 << 3 << 0 << true << "flow" << false;
    QTest::newRow("ТЕСК PV pressure") << 1 << 0 << 11 << false << "pressure" << true;
    QTest::newRow("ТЕСК QV Reynolds number") << 1 << 3 << 12 << true << "other" << false;
}

void TestDeviceMoldR::mappingRules()
{
    QFETCH(int, variant);
    QFETCH(int, slot);
    QFETCH(int, value);
    QFETCH(bool, byUser);
    QFETCH(QString, list);
    QFETCH(bool, writable);

    const std::unique_ptr<DeviceMoldR> device = built(variant);
    DeviceMoldR &d = *device;
    ParameterEnum *mappings[] = {d.measure_pv_mode, d.measure_sv_mode, d.measure_tv_mode, d.measure_qv_mode};
    DeviceParameterMeasCommon &meas = d.measCommon;
    // The parameters that must follow each slot. PV has three of them, because its range and limit
    // units change along with its own unit.
    const QList<QList<ParameterEnum *>> shown{
        {meas.prUnitsPV, d.infoCommon.info_pv_range_units, d.infoCommon.info_pv_limit_units},
        {meas.prUnitsSV},
        {meas.prUnitsTV},
        {meas.prUnitsQV}};
    // Remembered before the rule runs: the rule may change the list of these parameters, but
    // whether they can be written must stay as it was.
    QList<bool> shownWritable;
    for (ParameterEnum *p : shown[slot])
        shownWritable << p->isWritable();
    // A unit code the new list lacks becomes the list's first code.
    for (ParameterEnum *p : shown[slot])
        p->setValue(57);

    // The same result is expected from both ways in: a change by the user and a reply to command
    // 50.
    if (byUser) {
        mappings[slot]->setValue(qint16(value));
        d.runUserChangeRules(mappings[slot]);
    } else {
        // The bytes 0, 2, 5 and 6 are the starting map. Replacing one of them changes one slot and
        // leaves the other three as they were.
        QByteArray reply = QByteArray::fromHex("00020506");
        reply[slot] = char(value);
        QVERIFY(load(d, d.findCommand(50), reply));
    }

    // The dynamic variables run from 246 for PV to 249 for QV, so the slot number is the offset.
    const ParameterEnum *units = d.findVariable(quint8(246 + slot))->prUnits;
    QCOMPARE(listName(d, units->items()), list);
    QCOMPARE(units->isWritable(), writable);
    QVERIFY(units->hasValidValue());
    for (int i = 0; i < shown[slot].size(); ++i) {
        ParameterEnum *p = shown[slot][i];
        QCOMPARE(listName(d, p->items()), list);
        QCOMPARE(p->isWritable(), shownWritable[i]);
        // 57 was put in beforehand, so finding the first code here shows that the rule replaced
        // it.
        QCOMPARE(p->value(), p->items()->first().code);
        // A placeholder until read, not a change to write.
        QVERIFY(!p->isChanged());
        QCOMPARE(p->readState, quint8(HParameter::StateNotRead));
    }
    // The other dynamic variables keep their lists.
    const int other = slot == 1 ? 248 : 247;
    QCOMPARE(listName(d, d.findVariable(quint8(other))->prUnits->items()),
             QString(other == 247 ? "volume" : "time"));
}

void TestDeviceMoldR::flowSimulationUnit_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ДАЛМ m³/min") << 0 << 131 << "м³/мин";
    // 43 is no flow unit, so the simulation falls back to л/мин.
    QTest::newRow("ДАЛМ not a flow unit") << 0 << 43 << "л/мин";
    QTest::newRow("ТЕСК l/h") << 1 << 138 << "л/ч";
}

void TestDeviceMoldR::flowSimulationUnit()
{
    QFETCH(int, variant);
    QFETCH(int, units);
    QFETCH(QString, shown);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    // Variable 0 is the first of the second group.
    QList<QPair<int, int>> group{{0, units}};
    // The group has to match the codes this command asks for: 0 to 6 in ДАЛМ, 0 to 7 in ТЕСК. The
    // 43 for the others is filler.
    for (int code = 1; code < (variant == 0 ? 7 : 8); ++code)
        group << qMakePair(code, 43);
    QVERIFY(load(*device, commandNine(*device, 1), variableReply(group)));
    // The record keeps the code as it was sent, even the one that is no flow unit; the fallback
    // concerns just the text shown.
    QCOMPARE(device->findVariable(0)->prUnits->value(), qint16(units));
    QCOMPARE(*device->test_flow_volume_value->unitText, shown);
}

void TestDeviceMoldR::pressureUnits_data()
{
    QTest::addColumn<int>("units");
    QTest::addColumn<QString>("shown");
    QTest::newRow("MPa") << 237 << "МПа";
    QTest::newRow("bar") << 7 << "бар";
    // Code 6 is not in the pressure list, and the text shown is that of its first entry, Па.
    QTest::newRow("not a pressure unit") << 6 << "Па";
}

// ТЕСК: the pressure units read with variable 11 are the units the fixed pressure is written in.
void TestDeviceMoldR::pressureUnits()
{
    QFETCH(int, units);
    QFETCH(QString, shown);
    const std::unique_ptr<DeviceMoldR> device = built(1);
    DeviceMoldR &d = *device;
    QList<QPair<int, int>> group;
    // ТЕСК's third command 9 reads codes 8 to 15. Just variable 11 gets the row's unit, so a rule
    // bound to another variable would not give the expected text.
    for (int code = 8; code <= 15; ++code)
        group << qMakePair(code, code == 11 ? units : 38);
    QVERIFY(load(d, commandNine(d, 2), variableReply(group)));
    QCOMPARE(d.conf_write_only_units_pressure->value(), qint16(units));
    // The read makes the unit usable for writing without marking it as a change, so it does not
    // cause a write of its own.
    QVERIFY(d.conf_write_only_units_pressure->isInitialized());
    QVERIFY(!d.conf_write_only_units_pressure->isChanged());
    QCOMPARE(*d.conf_pressure_value->unitText, shown);
    // The fixed pressure goes out in those units.
    d.conf_pressure_value->setValue(1.5f);
    // The unit byte comes first, then 3FC00000, which is the float 1.5. Taking the unit from the
    // last read keeps the number from being sent under another unit.
    QCOMPARE(request(d.findCommand(172)), QByteArray(1, char(units)) + QByteArray::fromHex("3FC00000"));

    // ДАЛМ's variable 11 is a channel frequency: nothing follows it.
    const std::unique_ptr<DeviceMoldR> dalm = built(0);
    QList<QPair<int, int>> dalmGroup;
    // The codes of ДАЛМ's third command 9. Code 11 carries a valid pressure unit on purpose, and
    // the default 12 must stay all the same.
    for (int code = 7; code <= 12; ++code)
        dalmGroup << qMakePair(code, code == 11 ? 237 : 38);
    QVERIFY(load(*dalm, commandNine(*dalm, 2), variableReply(dalmGroup)));
    QCOMPARE(dalm->conf_write_only_units_pressure->value(), qint16(12));
    QVERIFY(!dalm->conf_pressure_value->unitText);
}

void TestDeviceMoldR::variableReadCommands_data()
{
    QTest::addColumn<int>("variant");
    // A negative position counts from the end: -3 in a list of n commands means n - 3.
    QTest::addColumn<int>("position"); // of the first command 9 in the command list
    QTest::addColumn<QList<QByteArray>>("requests");
    QTest::newRow("ДАЛМ at the end") << 0 << -3
                                     << QList<QByteArray>{QByteArray::fromHex("F4F5F6F7F8F9"),
                                                          QByteArray::fromHex("00010203040506"),
                                                          QByteArray::fromHex("0708090A0B0C")};
    QTest::newRow("ТЕСК at the head")
        << 1 << 0
        << QList<QByteArray>{QByteArray::fromHex("F4F5F6F7F8F9"), QByteArray::fromHex("0001020304050607"),
                             QByteArray::fromHex("08090A0B0C0D0E0F")};
}

void TestDeviceMoldR::variableReadCommands()
{
    QFETCH(int, variant);
    QFETCH(int, position);
    QFETCH(QList<QByteArray>, requests);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    const QList<int> all = numbers(*device);
    QCOMPARE(all.count(9), 3);
    const int first = position < 0 ? all.size() + position : position;
    QCOMPARE(all.mid(first, 3), (QList<int>{9, 9, 9}));
    // Command 0 comes first in ДАЛМ and fourth in ТЕСК, behind the three commands 9.
    QCOMPARE(all.indexOf(0), variant == 0 ? 0 : 3);
    QCOMPARE(device->findCommand(9), commandNine(*device, 0));
    // A request is simply the list of codes: F4 to F9 are 244 to 249. The groups have 6, 7 and 6
    // codes in ДАЛМ and 6, 8 and 8 in ТЕСК, which add up to the 19 and 22 records.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(request(commandNine(*device, i)), requests[i]);

    // Every variable is read by exactly one of them, into its own record.
    QList<QPair<int, int>> group;
    for (char code : requests[2])
        group << qMakePair(int(quint8(code)), 38);
    QByteArray reply = variableReply(group);
    // Byte 0 is the reply's status; the first variable then has its code at 1, class at 2, units
    // at 3, value at 4 to 7 and status at 8.
    reply[8] = char(0x90); // first variable: quality 2 (fixed), limit status 1 (low)
    QVERIFY(load(*device, commandNine(*device, 2), reply));
    const DeviceParameterVariable *v = device->findVariable(quint8(requests[2][0]));
    // The 12.5 comes from variableReply() and is exact in binary, so no rounding enters the
    // comparison.
    QCOMPARE(v->prValue->value(), 12.5);
    QCOMPARE(v->prUnits->value(), qint16(38));
    QCOMPARE(v->prPdq->value(), qint16(2));
    QCOMPARE(v->prLs->value(), qint16(1));
    // Each record also has its own 54 and 128; the writable units their 53.
    int records54 = 0;
    for (int n : all)
        records54 += n == 54;
    QCOMPARE(records54, device->variables.size());
}

void TestDeviceMoldR::readTogether()
{
    const std::unique_ptr<DeviceMoldR> device = built(1);
    DeviceMoldR &d = *device;
    // A parameter may have more than one entry, so the companions of each are joined in the order
    // of the entries.
    auto companions = [&d](const QList<HartEnsureEntry *> &entries, HParameter *p) {
        QList<HParameter *> found;
        for (const HartEnsureEntry *entry : entries) {
            if (entry->parameter == p)
                found += entry->parameters;
        }
        return found;
    };
    // The value of SV makes no sense without its format and its mapping, so both must be read
    // along with it. The exact comparison also rules out further companions.
    QCOMPARE(companions(d.ensureInitEntries, d.measCommon.prValueSV),
             (QList<HParameter *>{d.findVariable(247)->prPresicion, d.measure_sv_mode}));
    QCOMPARE(companions(d.ensureInitEntries, d.measCommon.prValueVI),
             (QList<HParameter *>{d.findVariable(245)->prPresicion}));
    // contains() leaves room for other companions, unlike the exact lists around it.
    QVERIFY(companions(d.ensureInitEntries, d.infoCommon.info_pv_limit_units).contains(d.measure_pv_mode));
    QCOMPARE(companions(d.ensureInitEntries, d.conf_pressure_value),
             (QList<HParameter *>{d.findVariable(11)->prUnits}));
    // The pressure unit's write reads back the pressure value and, as every unit write does, the
    // limits and units that follow it on the device.
    const QList<HParameter *> readBack = companions(d.ensureReadOnWriteEntries, d.findVariable(11)->prUnits);
    QVERIFY(readBack.contains(d.conf_pressure_value));
    QVERIFY(readBack.contains(d.findVariable(11)->prLimitUnits));
    QVERIFY(readBack.contains(d.infoCommon.info_pv_limit_units));
}

void TestDeviceMoldR::outputAssignments_data()
{
    QTest::addColumn<int>("variant");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("variable");
    // False means that the type's list lacks the variable, so the rule replaces the code. The
    // units column then belongs to the replacement.
    QTest::addColumn<bool>("offered");
    QTest::addColumn<QString>("units");
    QTest::newRow("ТЕСК frequency on the vortex frequency") << 1 << 2 << 13 << true << "other";
    // Code 13 is in ТЕСК's frequency list but not in its relay list. The output falls back to
    // another variable, whose units are those of flow.
    QTest::newRow("ТЕСК relay on the vortex frequency") << 1 << 0 << 13 << false << "flow";
    QTest::newRow("ТЕСК relay on the pressure") << 1 << 0 << 11 << true << "pressure";
    QTest::newRow("ДАЛМ pulse on the total volume") << 0 << 1 << 4 << true << "volume";
    // The volume flow is not in the pulse list, so the output takes its first entry, code 2, and
    // with it the volume units.
    QTest::newRow("ДАЛМ pulse on the flow") << 0 << 1 << 0 << false << "volume";
}

// An output offers the variables of its type, and its units follow the chosen variable.
void TestDeviceMoldR::outputAssignments()
{
    QFETCH(int, variant);
    QFETCH(int, type);
    QFETCH(int, variable);
    QFETCH(bool, offered);
    QFETCH(QString, units);
    const std::unique_ptr<DeviceMoldR> device = built(variant);
    DeviceMoldR &d = *device;
    DeviceMoldRDigitalOutput &o = d.outputs[0];
    o.output_type->setValue(qint16(type));
    o.variable_index->setValue(qint16(variable));
    // The rule of the type has to run before the rule of the variable: it may replace the
    // variable, and the units must follow the one that remains.
    d.runUserChangeRules(o.output_type);
    QCOMPARE(o.variable_index->value() == variable, offered);
    d.runUserChangeRules(o.variable_index);
    QCOMPARE(listName(d, o.variable_units->items()), units);
    // The set point had no unit text after build(); the rule of the variable supplies it.
    QVERIFY(o.set_point_value->unitText);
}

// The guiless main creates no GUI application, which is enough because the tests work on the
// device model without widgets.
QTEST_GUILESS_MAIN(TestDeviceMoldR)
#include "tst_devicemoldr.moc"
