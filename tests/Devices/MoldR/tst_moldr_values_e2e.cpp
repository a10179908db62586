// КАВТОН-ДАЛМ and КАВТОН-ТЕСК end to end: found by a search on a simulated line, every value read
// as the simulated flowmeter holds it, a value of each write command written and read back, and the
// units of the variables following the mapping of PV to QV.
#include "MoldR/devicedalm.h"
#include "MoldR/devicetesk.h"
#include "hartcommand.h"
#include "hartcommanddata.h"
#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"

#include "modelline.h"
#include "simmoldr.h"

#include <QtTest>

namespace {

// The simulated device is read under the simulator's lock and its values taken out whole: a copy
// of the device shares its containers with the simulator, which changes them in place on the next
// write while the copy is read or let go.
QByteArray state(ModelLine &line, const QString &name)
{
    // Stays empty if the device holds nothing under this name, so a comparison with the expected
    // bytes fails instead of reading stray memory.
    QByteArray held;
    line.sim.updateDevice(0, [&](SimulatedDevice &d) {
        const QByteArray bytes = d.memory.value(name);
        // The constructor taking a pointer and a length copies the bytes into a block of its own;
        // assigning `bytes` would only raise a reference count and leave the data shared with the
        // simulator.
        held = QByteArray(bytes.constData(), bytes.size());
    });
    return held;
}

// Takes the code of a variable, such as 10, and gives the unit code the simulated device holds for
// it. This looks past the program's own parameters, so a test can tell a unit really changed on
// the device from one merely shown.
int variableUnits(ModelLine &line, int code)
{
    // Remains -1 only if the lambda is not run, and no test expects that value.
    int units = -1;
    line.sim.updateDevice(0, [&](SimulatedDevice &d) { units = int(d.variables.value(code).units); });
    return units;
}

} // namespace

// Each test builds its own ModelLine with one flowmeter and works in the same order: add the
// model, change the simulated device where needed, search, and only then ask for the device
// object. Nothing is carried from one test or data row to the next, so they can run alone or in
// any order.
class TestMoldRValues : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once, before the first test function and so before any ModelLine exists.
    void initTestCase() { ModelLine::setUpProgram(); }

    void readAll_data();
    void readAll();
    void writeAndReadBack_data();
    void writeAndReadBack();
    void variablesRead_data();
    void variablesRead();
    void mappingFollowsTheDevice();
    void pressureUnitsWrite();
    void fixedTemperatureInTheDevicesUnit();
};

void TestMoldRValues::readAll_data()
{
    // Qt Test checks the streamed type against the column's type, so the type constants, this
    // column and the QFETCH in the test must all stay quint16.
    QTest::addColumn<quint16>("type");
    QTest::newRow("ДАЛМ") << SimMoldR::dalmType;
    QTest::newRow("ТЕСК") << SimMoldR::teskType;
}

// Runs for both flowmeters through their common class DeviceMoldR: the shared parameters are
// checked first, then those of the one type, then which commands the reading took.
void TestMoldRValues::readAll()
{
    QFETCH(quint16, type);
    ModelLine line;
    line.addModel(type);
    // Set before the search and the full read, so whichever of them asks for the additional status
    // already gets these nine bytes.
    line.sim.updateDevice(
        0, [](SimulatedDevice &d) { d.additionalStatus = QByteArray::fromHex("1102000000000100A0"); });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(device);
    QVERIFY(line.readAll());

    QCOMPARE(line.value(device->conf_sensor_flowmeter_type), QVariant(512));
    QCOMPARE(line.value(device->conf_sensor_flange_type), QVariant(1));
    QCOMPARE(line.value(device->conf_sensor_pipe_in_diameter), QVariant(double(100.0f)));
    QCOMPARE(line.value(device->conf_sensor_device_date), QVariant(QDate(2023, 7, 1)));
    QCOMPARE(line.value(device->conf_sensor_display), QVariant(2));
    // The flowmeter's numbers are 32-bit floats widened to double, so the expected value must take
    // the same path: 24.1f becomes about 24.10000038, which does not compare equal to the double
    // 24.1.
    QCOMPARE(line.value(device->info_voltage), QVariant(double(24.1f)));
    QCOMPARE(line.value(device->info_out_saturation_hi), QVariant(double(20.5f)));
    QCOMPARE(line.value(device->alarmMaskHigh.members[0]), QVariant(1));
    QCOMPARE(line.value(device->alarmMaskHigh.members[2]), QVariant(1));
    QCOMPARE(line.value(device->alarmMaskLow.members[1]), QVariant(1));
    QCOMPARE(line.value(device->statistic_count_stx), QVariant(120));
    QCOMPARE(line.value(device->measure_tv_mode), QVariant(5));
    QCOMPARE(line.value(device->status_sensor_not_ready), QVariant(1));
    QCOMPARE(line.value(device->status_sensor_flow_cutoff), QVariant(1));
    QCOMPARE(line.value(device->status_addtn_jumper_lockout), QVariant(1));
    QCOMPARE(line.value(device->statusExpand.status_expand_maintenance), QVariant(1));
    QCOMPARE(line.value(device->status_deff_cond_rng), QVariant(1));
    // Outputs count from zero, so this is discrete output 2. Its type 1 is the one the device page
    // shows as «Импульсный».
    const DeviceMoldRDigitalOutput &second = device->outputs[1];
    QCOMPARE(line.value(second.output_type), QVariant(1));
    QCOMPARE(line.value(second.pulse_width), QVariant(double(50.0f)));
    QCOMPARE(line.value(second.frequencyMask.members[1]), QVariant(1));
    QCOMPARE(line.value(device->outputs[0].relayMask.members[0]), QVariant(1));
    if (type == SimMoldR::dalmType) {
        // The comparison is exact, so the space at the end is part of the expected text.
        QCOMPARE(line.value(device->conf_version_metrological), QVariant("V1.02 "));
        QCOMPARE(line.value(device->conf_clear_mode), QVariant(2));
        QCOMPARE(line.value(device->info_time_to_clean), QVariant(double(48.0f)));
        QVERIFY(!line.read<bool>([&] { return device->conf_reverse_mode->isHidden(); }));
    } else {
        QCOMPARE(line.value(device->conf_kfactor_probe), QVariant(double(3.5f)));
        QCOMPARE(line.value(device->conf_amplitude_cutoff), QVariant(double(15.0f)));
        QCOMPARE(line.value(device->conf_amplitude_value), QVariant(double(350.0f)));
        QVERIFY(!line.commands().contains(134));
    }
    // The number goes into the failure message, because the line of the failure is the same for
    // every command in the loop.
    for (int number : {48, 50, 95, 129, 130, 131, 132, 133})
        QVERIFY2(line.commands().contains(number), qPrintable(QString::number(number)));
    // An exact count: asking a third time fails here just as leaving out one of the two requests
    // does.
    QCOMPARE(line.commands().count(130), 2);
    // The mapping is asked for with no data; only its write carries the four codes.
    for (const ModelLine::Sent &request : line.sent()) {
        if (request.command == 50)
            QCOMPARE(request.data, QByteArray());
    }
}

// Each row names a flowmeter, the key of a parameter, the value to write and the number of the
// write command that must carry it; the row's name opens with that same number. A new row needs a
// value different from the simulator's initial one, or the read-back proves little.
void TestMoldRValues::writeAndReadBack_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("key");
    // The column holds QVariant so that whole numbers and fractions share it. The rows must
    // therefore wrap their values: a bare 3 would be streamed as an int and fail the type check.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("command");

    const quint16 dalm = SimMoldR::dalmType;
    const quint16 tesk = SimMoldR::teskType;
    QTest::newRow("51 mapping") << dalm << "measure_sv_mode" << QVariant(3) << 51;
    // The fractions in these rows, such as 5.5, 3.75 and 0.25, are exact in a 32-bit float, so
    // they come back equal to the double written. A value like 24.1 would return slightly changed
    // and fail the comparison.
    QTest::newRow("135 alarm delay") << dalm << "info_out_alarm_delay" << QVariant(5.5) << 135;
    QTest::newRow("136 saturation") << dalm << "info_out_saturation_lo" << QVariant(3.75) << 136;
    QTest::newRow("137 alarm current") << tesk << "info_out_alarm_value_hi" << QVariant(22.0) << 137;
    // The key is matched whole, with its leading number: the same name under 0 and under 1 means
    // two different parameters.
    QTest::newRow("138 mask") << dalm << "1status_mask.alarm_mask_sens_err" << QVariant(1) << 138;
    QTest::newRow("158 display") << dalm << "conf_sensor_display" << QVariant(1) << 158;
    QTest::newRow("159 cutoff") << tesk << "conf_sensor_cutoff_hysteresis" << QVariant(1.5) << 159;
    QTest::newRow("160 temperature") << dalm << "conf_temperature_value" << QVariant(45.0) << 160;
    QTest::newRow("139 lock") << dalm << "1digitalOut.output_lock_code" << QVariant(2) << 139;
    QTest::newRow("140 type") << dalm << "0digitalOut.output_type" << QVariant(2) << 140;
    QTest::newRow("141 default state") << dalm << "1digitalOut.default_state" << QVariant(1) << 141;
    QTest::newRow("142 alarm function") << dalm << "1digitalOut.alarm_func" << QVariant(2) << 142;
    QTest::newRow("143 set-point function") << dalm << "1digitalOut.setpoint_func" << QVariant(3) << 143;
    QTest::newRow("144 set point") << dalm << "1digitalOut.set_point_value" << QVariant(12.5) << 144;
    QTest::newRow("145 hysteresis") << tesk << "0digitalOut.hysteresis_value" << QVariant(2.5) << 145;
    QTest::newRow("146 delay on") << dalm << "1digitalOut.delay_on" << QVariant(1.5) << 146;
    QTest::newRow("147 delay off") << dalm << "1digitalOut.delay_off" << QVariant(2.0) << 147;
    QTest::newRow("148 relay mask") << dalm << "1fstatus_mask.alarm_mask_simulation" << QVariant(1) << 148;
    QTest::newRow("149 pulse value") << dalm << "1digitalOut.pulse_kfactor" << QVariant(0.25) << 149;
    QTest::newRow("150 pulse width") << dalm << "1digitalOut.pulse_width" << QVariant(100.0) << 150;
    QTest::newRow("151 frequency limit") << dalm << "1digitalOut.frq_llv" << QVariant(100.0) << 151;
    QTest::newRow("152 upper range") << dalm << "1digitalOut.urv" << QVariant(250.0) << 152;
    QTest::newRow("152 lower range") << tesk << "0digitalOut.lrv" << QVariant(-5.0) << 152;
    QTest::newRow("153 alarm frequency") << dalm << "1digitalOut.alarm_freq" << QVariant(11000.0) << 153;
    QTest::newRow("154 frequency mask") << dalm << "1rstatus_mask.alarm_mask_not_ready" << QVariant(1) << 154;
    QTest::newRow("167 cleaning mode") << dalm << "conf_clear_mode" << QVariant(1) << 167;
    QTest::newRow("168 cleaning time") << dalm << "conf_clear_duration" << QVariant(45.0) << 168;
    QTest::newRow("169 cleaning period") << dalm << "conf_clear_period" << QVariant(3.0) << 169;
    QTest::newRow("170 first cleaning") << dalm << "conf_clear_delay" << QVariant(4.0) << 170;
    QTest::newRow("172 fixed pressure") << tesk << "conf_pressure_value" << QVariant(200.0) << 172;
    QTest::newRow("176 amplitude cutoff") << tesk << "conf_amplitude_cutoff" << QVariant(20.0) << 176;
    QTest::newRow("53 flow units") << dalm << "0varData.prUnits" << QVariant(131) << 53;
    QTest::newRow("53 velocity units") << tesk << "10varData.prUnits" << QVariant(120) << 53;
    QTest::newRow("55 damping") << dalm << "1varData.prDamping" << QVariant(2.5) << 55;
    QTest::newRow("55 pressure damping") << tesk << "11varData.prDamping" << QVariant(7.5) << 55;
}

// Finds the parameter by its key, reads it, writes the new value, checks which commands went out,
// and reads it again from the device.
void TestMoldRValues::writeAndReadBack()
{
    QFETCH(quint16, type);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(int, command);

    ModelLine line;
    line.addModel(type);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    HParameter *parameter = nullptr;
    // The search goes through what the commands send, not what they receive, so a parameter that
    // is only ever read is not found and the check below fails with its key.
    for (HartCommand *c : device->commands) {
        for (const HartCommandData *item : c->requestItems) {
            // Request items may have no parameter behind them, hence the null check before the key
            // is compared.
            if (item->parameter && item->parameter->key == key.toLatin1())
                parameter = item->parameter;
        }
    }
    QVERIFY2(parameter, qPrintable(key));
    // What the device holds first, with the values its write command carries alongside.
    QVERIFY(line.readBack(parameter).isValid());
    // Forgets the requests made so far, so the counts below cover the write alone.
    line.clear();
    QVERIFY(line.write(parameter, value));
    QVERIFY(line.commands().contains(command));
    // No other write rides along: the fixed temperature goes out only when it was changed.
    QCOMPARE(line.commands().count(160), command == 160 ? 1 : 0);
    QCOMPARE(line.readBack(parameter), value);
}

void TestMoldRValues::variablesRead_data()
{
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QList<int>>("lacking");
    QTest::newRow("ДАЛМ") << SimMoldR::dalmType << QList<int>{};
    QTest::newRow("ТЕСК") << SimMoldR::teskType << QList<int>{};
    // With these two commands taken away from the simulated device, values and units must still
    // arrive; only the precision is not checked then.
    QTest::newRow("ТЕСК without 54 and 128") << SimMoldR::teskType << QList<int>{54, 128};
}

// Every variable is read with its value and units as the device holds them; PV to QV are the
// variables mapped to them.
void TestMoldRValues::variablesRead()
{
    QFETCH(quint16, type);
    QFETCH(QList<int>, lacking);
    ModelLine line;
    line.addModel(type);
    // Done before the search, so the program meets a device without these commands from its first
    // request on.
    line.sim.updateDevice(0, [&lacking](SimulatedDevice &d) {
        for (int command : lacking)
            d.lackingCommands.insert(command);
    });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());

    const QList<int> all = line.commands();
    QCOMPARE(all.count(9), 3);
    // Together with the count of 3 above, this fixes the place of every command 9: at the head and
    // followed by 0 for ТЕСК, at the very end for ДАЛМ.
    if (type == SimMoldR::teskType)
        QCOMPARE(all.mid(0, 4), (QList<int>{9, 9, 9, 0}));
    else
        QCOMPARE(all.mid(all.size() - 3), (QList<int>{9, 9, 9}));

    const SimulatedDevice sim = line.sim.device(0);
    for (const DeviceParameterVariable &v : qAsConst(device->variables)) {
        SimVariable held;
        QVERIFY(sim.variable(v.code, &held));
        const QString code = QString::number(v.code);
        QCOMPARE(line.value(v.prUnits), QVariant(int(held.units)));
        // The tolerance is relative, so a held value of 0 is matched only by exactly 0.
        QVERIFY2(qFuzzyCompare(line.value(v.prValue).toFloat(), held.value), qPrintable(code));
        QCOMPARE(line.value(v.prPdq), QVariant(3));
        if (lacking.isEmpty())
            QCOMPARE(line.value(v.prPresicion), QVariant(3));
    }
    // 246 to 249 stand for PV to QV. PV is mapped to variable 0, so both must show one value.
    QCOMPARE(line.value(device->findVariable(246)->prValue), line.value(device->findVariable(0)->prValue));
    QCOMPARE(line.value(device->findVariable(249)->prUnits), QVariant(32));
    QCOMPARE(line.read<QString>([&] { return *device->test_flow_volume_value->unitText; }), QString("м³/ч"));
    if (type == SimMoldR::teskType) {
        QCOMPARE(line.value(device->conf_write_only_units_pressure), QVariant(12));
        QCOMPARE(line.read<QString>([&] { return *device->conf_pressure_value->unitText; }), QString("кПа"));
    }
}

// The user maps SV to the flow velocity: the device's SV follows, and the program offers the
// velocity units for it, also after the next read.
void TestMoldRValues::mappingFollowsTheDevice()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());
    ParameterEnum *sv = device->findVariable(247)->prUnits;
    line.clear();
    QVERIFY(line.write(device->measure_sv_mode, 10));
    // Only the mapping goes out: the unit SV shows until it is read again is no change of the user's.
    // What follows it are the reads of what the device now reports in units, and of PV's
    // classification (8), which the mapping decides.
    QList<int> sent = line.commands();
    // Taking 51 out leaves only the requests that followed it for the loop below.
    QCOMPARE(sent.takeFirst(), 51);
    for (int number : qAsConst(sent))
        QVERIFY2(QList<int>({3, 8, 9, 14, 15, 54}).contains(number), qPrintable(QString::number(number)));
    QVERIFY(sent.contains(8));
    // One byte for each of PV, SV, TV and QV: 0x0A is variable 10, the flow velocity now in SV's
    // place, while variables 0, 5 and 6 keep theirs.
    QCOMPARE(state(line, SimMoldR::mapping), QByteArray::fromHex("000A0506"));
    // The velocity still has its unit 21 on the device: changing the mapping must not write the
    // unit SV showed before into the newly mapped variable.
    QCOMPARE(variableUnits(line, 10), 21);
    QCOMPARE(line.read<int>([&] { return sv->items()->size(); }), 6);
    QCOMPARE(line.read<int>([&] { return device->measCommon.prUnitsSV->items()->size(); }), 6);
    QVERIFY(line.read<bool>([&] { return sv->isWritable(); }));
    QCOMPARE(line.readBack(sv), QVariant(21));
    // 16.5 is the flow velocity the simulator holds, so SV's value has followed the mapping along
    // with its unit.
    QCOMPARE(line.value(device->findVariable(247)->prValue), QVariant(double(16.5f)));

    // Its units written as SV's are the velocity's on the device.
    QVERIFY(line.write(sv, 120));
    QCOMPARE(variableUnits(line, 10), 120);
    QCOMPARE(line.readBack(device->findVariable(10)->prUnits), QVariant(120));
}

// ТЕСК: new pressure units are read back with the fixed pressure, which is then written in them.
void TestMoldRValues::pressureUnitsWrite()
{
    ModelLine line;
    line.addModel(SimMoldR::teskType);
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());
    line.clear();
    QVERIFY(line.write(device->findVariable(11)->prUnits, 237));
    QList<int> sent = line.commands();
    QCOMPARE(sent.takeFirst(), 53);
    // removeAll returns how many it took out, so this checks that 132 was sent exactly once and
    // also clears it from the list for the loop below.
    QVERIFY(sent.removeAll(132) == 1);
    for (int number : qAsConst(sent))
        QVERIFY2(QList<int>({3, 9, 14, 15, 54}).contains(number), qPrintable(QString::number(number)));
    QCOMPARE(line.value(device->conf_write_only_units_pressure), QVariant(237));
    QCOMPARE(line.read<QString>([&] { return *device->conf_pressure_value->unitText; }), QString("МПа"));

    // Without this, the first request looked at below would be the write of the units, not that of
    // the fixed pressure.
    line.clear();
    QVERIFY(line.write(device->conf_pressure_value, 0.25));
    // 0xED is 237, the unit just chosen: the fixed pressure travels with its unit code in the
    // first byte.
    QCOMPARE(line.sent().first().data.left(1), QByteArray::fromHex("ED"));
    QCOMPARE(state(line, SimMoldR::pressureUnits), QByteArray::fromHex("ED"));
}

// The fixed temperature goes out (160) in the unit the device reports for the medium's temperature,
// never in a unit the device never reported.
void TestMoldRValues::fixedTemperatureInTheDevicesUnit()
{
    ModelLine line;
    line.addModel(SimMoldR::dalmType);
    // Changed before the search, so 33 is the only unit the program can learn for variable 8 from
    // this device.
    line.sim.updateDevice(0, [](SimulatedDevice &d) { d.variables[8].units = 33; });
    QVERIFY(line.search());
    auto *device = line.device<DeviceMoldR>();
    QVERIFY(line.readAll());
    QVERIFY2(line.write(device->conf_temperature_value, 68.0), qPrintable(line.log.texts().join('\n')));
    // 0x21 is 33, so the device received the fixed temperature in the unit it had itself reported.
    QCOMPARE(state(line, SimMoldR::temperatureUnits), QByteArray::fromHex("21"));
    QCOMPARE(line.value(device->conf_write_only_units_temperature), QVariant(33));
    QCOMPARE(line.read<QString>([&] { return *device->conf_temperature_value->unitText; }), QString("°F"));
}

// Starts a QCoreApplication without a window system, which is enough here as no test opens a
// window.
QTEST_GUILESS_MAIN(TestMoldRValues)
#include "tst_moldr_values_e2e.moc"
