#include "simmoldr.h"

#include "simframe.h"

#include <QSet>
#include <QVector>

const QString SimMoldR::sensor = QStringLiteral("moldr.sensor");
const QString SimMoldR::current = QStringLiteral("moldr.current");
const QString SimMoldR::info = QStringLiteral("moldr.info");
const QString SimMoldR::cleaning = QStringLiteral("moldr.cleaning");
const QString SimMoldR::mapping = QStringLiteral("moldr.mapping");
const QString SimMoldR::counters = QStringLiteral("moldr.counters");
const QString SimMoldR::simulation = QStringLiteral("moldr.simulation");
const QString SimMoldR::calibration = QStringLiteral("moldr.calibration");
const QString SimMoldR::password = QStringLiteral("moldr.password");
const QString SimMoldR::precisions = QStringLiteral("moldr.precisions");
const QString SimMoldR::dampings = QStringLiteral("moldr.dampings");
const QString SimMoldR::temperatureUnits = QStringLiteral("moldr.temperatureUnits");
const QString SimMoldR::pressureUnits = QStringLiteral("moldr.pressureUnits");
const QString SimMoldR::totalizerResets = QStringLiteral("moldr.totalizerResets");
const QString SimMoldR::alarmResets = QStringLiteral("moldr.alarmResets");
const QString SimMoldR::operatingResets = QStringLiteral("moldr.operatingResets");
const QString SimMoldR::factorySaves = QStringLiteral("moldr.factorySaves");
const QString SimMoldR::restores = QStringLiteral("moldr.restores");
const QString SimMoldR::cleaningRunning = QStringLiteral("moldr.cleaningRunning");

QString SimMoldR::output(int channel)
{
    return QStringLiteral("moldr.output%1").arg(channel);
}

QString SimMoldR::outputState(int channel)
{
    return QStringLiteral("moldr.outputState%1").arg(channel);
}

QString SimMoldR::outputTest(int channel)
{
    return QStringLiteral("moldr.outputTest%1").arg(channel);
}

namespace {

constexpr int outputSize = 53;

bool isDalm(const SimulatedDevice &d)
{
    return d.expandedDeviceType == SimMoldR::dalmType;
}

SimReply fail(quint8 code)
{
    return SimReply::fail(code);
}

void count(SimulatedDevice &d, const QString &name)
{
    d.memory.insert(name, QByteArray::number(d.memory.value(name).toInt() + 1));
}

void patch(SimulatedDevice &d, const QString &name, int offset, const QByteArray &bytes)
{
    QByteArray block = d.memory.value(name);
    block.replace(offset, bytes.size(), bytes);
    d.memory.insert(name, block);
}

void markChanged(SimulatedDevice &d)
{
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
}

bool passwordMatches(const SimulatedDevice &d, const QByteArray &data, int offset)
{
    return data.mid(offset, 2) == d.memory.value(SimMoldR::password);
}

SimReply readBlock(SimulatedDevice &d, const QString &name)
{
    return SimReply::ok(d.memory.value(name));
}

// A write of consecutive request bytes into places of a block; the reply echoes the request.
struct Placement
{
    int offset;
    int length;
};

SimReply writeBlock(SimulatedDevice &d, const QString &name, const QByteArray &data, int from,
                    const QVector<Placement> &places, bool guarded = false)
{
    int needed = from;
    for (const Placement &p : places)
        needed += p.length;
    if (data.size() < needed)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1 && !guarded)
        return fail(SimCommands::writeProtected);
    int at = from;
    for (const Placement &p : places) {
        patch(d, name, p.offset, data.mid(at, p.length));
        at += p.length;
    }
    markChanged(d);
    return SimReply::ok(data.left(needed));
}

// The placements of the writes 139 to 154 after the channel byte.
QVector<Placement> outputPlaces(int command)
{
    static const QHash<int, QVector<Placement>> places{
        {139, {{0, 1}}},  {140, {{1, 2}}},          {141, {{4, 1}}},          {142, {{5, 1}}},
        {143, {{6, 1}}},  {144, {{3, 1}, {7, 4}}},  {145, {{3, 1}, {11, 4}}}, {146, {{15, 4}}},
        {147, {{19, 4}}}, {148, {{23, 1}}},         {149, {{3, 1}, {24, 4}}}, {150, {{28, 4}}},
        {151, {{32, 8}}}, {152, {{3, 1}, {40, 8}}}, {153, {{48, 4}}},         {154, {{52, 1}}},
    };
    return places.value(command);
}

bool validChannel(const QByteArray &data)
{
    return !data.isEmpty() && quint8(data[0]) <= 1;
}

// The variables an output of each type may follow, as the models' assignment lists offer them.
bool validAssignment(const SimulatedDevice &d, int type, int variable)
{
    static const QSet<int> relay{0, 1, 2, 3, 4, 6, 8, 9, 10}, pulse{2, 3, 4}, frequency{0, 1, 6, 8, 9, 10};
    const bool tesk = !isDalm(d);
    switch (type) {
    case 0:
        return relay.contains(variable) || (tesk && variable == 11);
    case 1:
        return pulse.contains(variable);
    default:
        return frequency.contains(variable) || (tesk && (variable == 11 || variable == 13));
    }
}

SimHandler outputWrite(int command)
{
    return [command](SimulatedDevice &d, const QByteArray &data) {
        if (data.isEmpty())
            return fail(SimCommands::tooFewBytes);
        if (!validChannel(data))
            return fail(SimCommands::invalidSelection);
        if (command == 140 && data.size() >= 2 && quint8(data[1]) > 2)
            return fail(9); // Invalid Mode
        // Invalid Assignment for Relay, Pulse or Frequency Mode.
        if (command == 140 && data.size() >= 3 && !validAssignment(d, quint8(data[1]), quint8(data[2])))
            return fail(quint8(10 + quint8(data[1])));
        return writeBlock(d, SimMoldR::output(quint8(data[0])), data, 1, outputPlaces(command));
    };
}

SimReply readOutput(SimulatedDevice &d, const QByteArray &data, bool state)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    if (!validChannel(data))
        return fail(SimCommands::invalidSelection);
    const int channel = quint8(data[0]);
    return SimReply::ok(data.left(1) +
                        d.memory.value(state ? SimMoldR::outputState(channel) : SimMoldR::output(channel)));
}

SimHandler testHandler(int command)
{
    return [command](SimulatedDevice &d, const QByteArray &data) {
        const int length = command == 155 ? 2 : 5;
        if (data.size() < length)
            return fail(SimCommands::tooFewBytes);
        if (!validChannel(data))
            return fail(SimCommands::invalidSelection);
        const int channel = quint8(data[0]);
        const QByteArray value = data.mid(1, length - 1);
        bool stop = false;
        if (command == 155) {
            const quint8 relay = quint8(value[0]);
            if (relay > 2)
                return fail(9); // Invalid Relay State
            stop = relay == 2;
            if (!stop)
                patch(d, SimMoldR::outputState(channel), 0, value);
        } else if (command == 156) {
            const float pulses = SimFrame::toFloat(value);
            stop = pulses == 0.0f;
            patch(d, SimMoldR::outputState(channel), 1, value);
        } else {
            stop = SimFrame::toFloat(value) < 0.0f;
        }
        d.memory.insert(SimMoldR::outputTest(channel),
                        stop ? QByteArray() : QByteArray(1, char(command - 155)) + value);
        return SimReply::ok(data.left(length));
    };
}

SimReply additionalStatus(SimulatedDevice &d, const QByteArray &data)
{
    // Sent back, the flags just read are cleared: the device-specific and standardized bytes.
    if (data.size() >= 9) {
        for (int byte : {0, 1, 8})
            d.additionalStatus[byte] = char(quint8(d.additionalStatus[byte]) & ~quint8(data[byte]));
    }
    return SimReply::ok(d.additionalStatus);
}

SimReply guarded(SimulatedDevice &d, const QByteArray &data, int passwordAt,
                 const std::function<SimReply()> &act)
{
    if (data.size() < passwordAt + 2)
        return fail(SimCommands::tooFewBytes);
    if (!passwordMatches(d, data, passwordAt))
        return fail(SimMoldR::invalidPassword);
    return act();
}

SimReply writeProtect(SimulatedDevice &d, const QByteArray &data)
{
    return guarded(d, data, 1, [&] {
        d.writeProtect = quint8(data[0]);
        return SimReply::ok(data.left(3));
    });
}

SimReply changePassword(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return fail(SimCommands::tooFewBytes);
    if (!passwordMatches(d, data, 0))
        return fail(9); // Invalid Current Password
    d.memory.insert(SimMoldR::password, data.mid(2, 2));
    return SimReply::ok(data.left(4));
}

QByteArray defaultCurrent()
{
    QByteArray b;
    for (float f : {2.0f, 20.5f, 3.8f, 21.5f, 3.5f})
        b += SimFrame::floatBytes(f);
    return b + QByteArray::fromHex("0502");
}

SimReply restoreFactory(SimulatedDevice &d, const QByteArray &data)
{
    return guarded(d, data, 0, [&] {
        d.memory.insert(SimMoldR::current, defaultCurrent());
        count(d, SimMoldR::restores);
        return SimReply::ok(isDalm(d) ? QByteArray() : data.left(2));
    });
}

SimHandler countGuarded(const QString &name)
{
    return [name](SimulatedDevice &d, const QByteArray &data) {
        return guarded(d, data, 0, [&] {
            count(d, name);
            return SimReply::ok(data.left(2));
        });
    };
}

SimReply resetOperatingTime(SimulatedDevice &d, const QByteArray &data)
{
    return guarded(d, data, 0, [&] {
        count(d, SimMoldR::operatingResets);
        d.variables[7].value = 0.0f;
        return SimReply::ok();
    });
}

SimReply saveFactory(SimulatedDevice &d, const QByteArray &data)
{
    return guarded(d, data, 1, [&] {
        if (SimCommands::startsDelayed(d, 123))
            return fail(SimCommands::delayedResponse);
        count(d, SimMoldR::factorySaves);
        return SimReply::ok(data.left(3));
    });
}

SimReply writeSerial(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 6)
        return fail(SimCommands::tooFewBytes);
    const QByteArray date = data.mid(3, 3);
    if (quint8(date[0]) < 1 || quint8(date[0]) > 31 || quint8(date[1]) < 1 || quint8(date[1]) > 12)
        return fail(SimCommands::invalidSelection);
    d.deviceId = SimFrame::toUint(data, 0, 3);
    patch(d, SimMoldR::sensor, SimMoldR::SensorDeviceDate, date);
    return SimReply::ok(data.left(6));
}

SimReply precision(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    const int code = quint8(data[0]);
    return SimReply::ok(data.left(1) + d.memory.value(SimMoldR::precisions).mid(code, 1));
}

SimReply variableInfo(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    SimVariable v;
    if (!d.variable(quint8(data[0]), &v))
        return fail(SimCommands::invalidSelection);
    QByteArray b = data.left(1) + SimFrame::uintBytes(0, 3) + QByteArray(1, char(v.units));
    b += SimFrame::floatBytes(1000.0f) + SimFrame::floatBytes(-1000.0f) +
         d.memory.value(SimMoldR::dampings).mid(4 * quint8(data[0]), 4) + SimFrame::floatBytes(1.0f);
    return SimReply::ok(b + QByteArray(1, char(v.classification)) + QByteArray(1, char(250)) +
                        SimFrame::uintBytes(0, 4));
}

SimReply writeDamping(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 5)
        return fail(SimCommands::tooFewBytes);
    SimVariable v;
    if (!d.variable(quint8(data[0]), &v))
        return fail(SimCommands::invalidSelection);
    patch(d, SimMoldR::dampings, 4 * quint8(data[0]), data.mid(1, 4));
    markChanged(d);
    return SimReply::ok(data.left(5));
}

// PV to QV are the variables the mapping block names: their units and values.
void followMapping(SimulatedDevice &d)
{
    const QByteArray mapping = d.memory.value(SimMoldR::mapping);
    for (int i = 0; i < 4 && i < mapping.size(); ++i) {
        const auto mapped = d.variables.constFind(quint8(mapping[i]));
        if (mapped == d.variables.constEnd())
            continue;
        d.units[i] = mapped->units;
        d.values[i] = mapped->value;
    }
}

SimReply writeVariableUnits(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 2)
        return fail(SimCommands::tooFewBytes);
    int code = quint8(data[0]);
    // The units of PV to QV are those of the variables mapped to them.
    if (code >= 246 && code <= 249)
        code = quint8(d.memory.value(SimMoldR::mapping).at(code - 246));
    SimVariable v;
    if (!d.variable(code, &v))
        return fail(SimCommands::invalidSelection);
    v.units = quint8(data[1]);
    d.variables.insert(code, v);
    followMapping(d);
    markChanged(d);
    return SimReply::ok(data.left(2));
}

} // namespace

bool SimMoldR::testRunning(const SimulatedDevice &device, int channel)
{
    return !device.memory.value(outputTest(channel)).isEmpty();
}

SimulatedDevice SimMoldR::device(quint16 deviceType, int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    const bool dalm = deviceType == dalmType;
    d.deviceVariables = dalm ? 19 : 22;
    d.rangeUnits = d.transducerLimitUnits = 19;
    const QList<int> variableUnits =
        dalm ? QList<int>{19, 19, 43, 43, 43, 52, 32, 52, 32, 32, 21, 38, 38}
             : QList<int>{19, 19, 43, 43, 43, 52, 32, 52, 32, 32, 21, 12, 251, 38, 38, 38};
    for (int code = 0; code < variableUnits.size(); ++code) {
        SimVariable v;
        v.units = quint8(variableUnits[code]);
        v.value = 1.5f * float(code + 1);
        d.variables.insert(code, v);
    }

    QByteArray s;
    s += SimFrame::uintBytes(512, 2);   // magnetic flow
    s += char(1);                       // sandwich flange
    s += SimFrame::floatBytes(100.0f);  // inner pipe diameter
    s += SimFrame::floatBytes(100.0f);  // line size
    s += char(0);                       // water
    s += char(3);                       // module version
    s += char(7);                       // software version
    s += QByteArray::fromHex("0F067B"); // sensor date 15.06.2023
    s += QByteArray::fromHex("01077B"); // device date 01.07.2023
    s += SimFrame::floatBytes(250.0f);  // update interval
    s += char(0);                       // technological plug
    s += char(2);                       // display: total volume
    s += SimFrame::floatBytes(0.5f);    // minimum cutoff
    s += SimFrame::floatBytes(10.0f);   // maximum cutoff
    s += SimFrame::floatBytes(2.0f);    // cutoff
    s += SimFrame::floatBytes(0.5f);    // cutoff hysteresis
    s += char(1);                       // temperature measured
    s += SimFrame::floatBytes(20.0f);   // fixed temperature
    if (dalm) {
        s += QByteArray("V1.02 "); // metrological version
        s += char(0);              // reverse off
    } else {
        s += char(0);                      // pressure fixed
        s += SimFrame::floatBytes(101.3f); // fixed pressure
        s += SimFrame::floatBytes(2.5f);   // k-factor
        s += SimFrame::floatBytes(3.5f);   // probe k-factor
        s += QByteArray("V2.01 ");
        s += SimFrame::floatBytes(15.0f); // amplitude cutoff
    }
    d.memory.insert(sensor, s);
    d.memory.insert(current, defaultCurrent());
    d.memory.insert(info, SimFrame::floatBytes(24.1f) + SimFrame::floatBytes(12.2f) +
                              SimFrame::floatBytes(dalm ? 48.0f : 350.0f));
    d.memory.insert(cleaning, QByteArray(1, char(2)) + SimFrame::floatBytes(30.0f) +
                                  SimFrame::floatBytes(7.0f) + SimFrame::floatBytes(1.0f));
    // PV volume flow, SV forward volume, TV accumulation time, QV electronics temperature.
    d.memory.insert(mapping, QByteArray::fromHex("00020506"));
    followMapping(d);
    d.memory.insert(counters,
                    SimFrame::uintBytes(120, 2) + SimFrame::uintBytes(118, 2) + SimFrame::uintBytes(2, 2));
    d.memory.insert(simulation, QByteArray(1, '\0') + SimFrame::floatBytes(0.0f));
    d.memory.insert(calibration,
                    SimFrame::floatBytes(1.25f) + SimFrame::floatBytes(-0.5f) + QByteArray::fromHex("0203"));
    d.memory.insert(password, SimFrame::uintBytes(defaultPassword, 2));
    d.memory.insert(precisions, QByteArray(256, char(3)));
    d.memory.insert(dampings, QByteArray(4 * 256, '\0'));
    d.memory.insert(temperatureUnits, QByteArray(1, char(32)));
    d.memory.insert(pressureUnits, QByteArray(1, char(12)));
    d.memory.insert(cleaningRunning, QByteArray("0"));
    for (int channel = 0; channel < 2; ++channel) {
        QByteArray o(outputSize, '\0');
        // Output 1 a relay on the volume flow, output 2 a pulse output on the forward volume.
        o[OutputType] = char(channel);
        o[OutputVariable] = char(channel == 0 ? 0 : 2);
        o[OutputUnits] = char(channel == 0 ? 19 : 43);
        o[6] = char(1);
        o.replace(OutputSetPoint, 4, SimFrame::floatBytes(10.0f));
        o.replace(11, 4, SimFrame::floatBytes(1.0f));
        o.replace(15, 4, SimFrame::floatBytes(0.5f));
        o.replace(19, 4, SimFrame::floatBytes(0.5f));
        o[23] = char(0x01);
        o.replace(24, 4, SimFrame::floatBytes(1.0f));
        o.replace(28, 4, SimFrame::floatBytes(50.0f));
        o.replace(32, 4, SimFrame::floatBytes(10000.0f));
        o.replace(36, 4, SimFrame::floatBytes(0.0f));
        o.replace(OutputUpperRange, 4, SimFrame::floatBytes(100.0f));
        o.replace(OutputLowerRange, 4, SimFrame::floatBytes(0.0f));
        o.replace(48, 4, SimFrame::floatBytes(12500.0f));
        o[52] = char(0x02);
        d.memory.insert(output(channel), o);
        d.memory.insert(outputState(channel), QByteArray(1, '\0') + SimFrame::floatBytes(0.0f));
        d.memory.insert(outputTest(channel), QByteArray());
    }
    return d;
}

QHash<int, SimHandler> SimMoldR::handlers(quint16 deviceType)
{
    QHash<int, SimHandler> h{
        {48, additionalStatus},
        {50, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, mapping); }},
        {51,
         [](SimulatedDevice &d, const QByteArray &data) {
             const SimReply r = writeBlock(d, mapping, data, 0, {{0, 4}});
             followMapping(d);
             return r;
         }},
        {53, writeVariableUnits},
        {54, variableInfo},
        {55, writeDamping},
        {95, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, counters); }},
        {128, precision},
        {129, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, current); }},
        {130, [](SimulatedDevice &d, const QByteArray &data) { return readOutput(d, data, false); }},
        {131, [](SimulatedDevice &d, const QByteArray &data) { return readOutput(d, data, true); }},
        {132, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, sensor); }},
        {133, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, info); }},
        {135,
         [](SimulatedDevice &d, const QByteArray &data) {
             if (data.size() >= 4 && SimFrame::toFloat(data, 0) > 99.0f)
                 return fail(3);
             return writeBlock(d, current, data, 0, {{0, 4}});
         }},
        {136,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, current, data, 0, {{4, 8}});
         }},
        {137,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, current, data, 0, {{12, 8}});
         }},
        {138,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, current, data, 0, {{20, 2}});
         }},
        {158,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, sensor, data, 0, {{SensorDisplay, 1}});
         }},
        {159,
         [](SimulatedDevice &d, const QByteArray &data) {
             if (data.size() >= 4 && SimFrame::toFloat(data, 0) > 25.0f)
                 return fail(9); // Cutoff Value was too high
             return writeBlock(d, sensor, data, 0, {{SensorCutoff, 8}});
         }},
        {160,
         [](SimulatedDevice &d, const QByteArray &data) {
             const SimReply r = writeBlock(d, sensor, data, 1, {{SensorTemperature, 4}});
             if (r.responseCode == 0)
                 d.memory.insert(temperatureUnits, data.left(1));
             return r;
         }},
        {161,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, simulation, data, 0, {{0, 5}}, true);
         }},
        {162, writeProtect},
        {163, changePassword},
        {164, restoreFactory},
        {165, countGuarded(totalizerResets)},
        {166, countGuarded(alarmResets)},
        {175,
         [](SimulatedDevice &d, const QByteArray &data) {
             return guarded(d, data, 1, [&] {
                 patch(d, sensor, SensorTechPlug, data.left(1));
                 return SimReply::ok(data.left(3));
             });
         }},
        {122, resetOperatingTime},
        {123, saveFactory},
        {124, writeSerial},
        {125, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, calibration); }},
        {126,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, calibration, data, 0, {{0, 8}}, true);
         }},
    };
    for (int command = 139; command <= 154; ++command)
        h.insert(command, outputWrite(command));
    for (int command = 155; command <= 157; ++command)
        h.insert(command, testHandler(command));
    // The commands only one of the two models has.
    if (deviceType == dalmType) {
        h.insert({
            {134, [](SimulatedDevice &d, const QByteArray &) { return readBlock(d, SimMoldR::cleaning); }},
            {167,
             [](SimulatedDevice &d, const QByteArray &data) {
                 return writeBlock(d, SimMoldR::cleaning, data, 0, {{0, 1}});
             }},
            {168,
             [](SimulatedDevice &d, const QByteArray &data) {
                 return writeBlock(d, SimMoldR::cleaning, data, 0, {{1, 4}});
             }},
            {169,
             [](SimulatedDevice &d, const QByteArray &data) {
                 return writeBlock(d, SimMoldR::cleaning, data, 0, {{5, 4}});
             }},
            {170,
             [](SimulatedDevice &d, const QByteArray &data) {
                 return writeBlock(d, SimMoldR::cleaning, data, 0, {{9, 4}});
             }},
            {171,
             [](SimulatedDevice &d, const QByteArray &data) {
                 if (data.isEmpty())
                     return fail(SimCommands::tooFewBytes);
                 d.memory.insert(SimMoldR::cleaningRunning, QByteArray::number(quint8(data[0])));
                 return SimReply::ok(data.left(1));
             }},
            {177,
             [](SimulatedDevice &d, const QByteArray &data) {
                 return guarded(d, data, 1, [&] {
                     patch(d, SimMoldR::sensor, SimMoldR::SensorReverse, data.left(1));
                     return SimReply::ok(data.left(3));
                 });
             }},
        });
        return h;
    }
    h.insert({
        {172,
         [](SimulatedDevice &d, const QByteArray &data) {
             const SimReply r = writeBlock(d, SimMoldR::sensor, data, 1, {{SimMoldR::SensorPressure, 4}});
             if (r.responseCode == 0) {
                 // The pressure is variable 11: its units are the ones written.
                 d.memory.insert(SimMoldR::pressureUnits, data.left(1));
                 d.variables[11].units = quint8(data[0]);
             }
             return r;
         }},
        {176,
         [](SimulatedDevice &d, const QByteArray &data) {
             return writeBlock(d, SimMoldR::sensor, data, 0, {{SimMoldR::SensorAmplitudeCutoff, 4}});
         }},
    });
    return h;
}
