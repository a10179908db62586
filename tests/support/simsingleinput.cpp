/*
 * Plays the commands of a simulated temperature transmitter on the SimulatedDevice passed in. Some
 * settings lie in its memory as the raw blocks that reads send back, others in plain device
 * fields. A write goes through refused and any range checks of its own before it stores the data,
 * marks the configuration as changed and echoes the bytes it took. Saving joins four memory blocks
 * into one factory copy and restoring cuts it apart again, both guided by the table kept. device()
 * gives a starting state that these functions can work on, and handlers() ties them to command
 * numbers.
 */
#include "simsingleinput.h"

#include "simframe.h"

const QString SimSingleInput::output = QStringLiteral("t1.output");
const QString SimSingleInput::root = QStringLiteral("t1.root");
const QString SimSingleInput::sensor = QStringLiteral("t1.sensor");
const QString SimSingleInput::sensorType = QStringLiteral("t1.sensorType");
const QString SimSingleInput::factoryCopy = QStringLiteral("t1.factory");
const QString SimSingleInput::factorySaves = QStringLiteral("t1.factorySaves");
const QString SimSingleInput::factoryRestores = QStringLiteral("t1.factoryRestores");

namespace {

constexpr quint8 selector = 4;
constexpr int outputBytes = 10;
constexpr int rootBytes = 12;
constexpr int sensorBytes = 9;

// The settings that the factory copy keeps, with their sizes, in the order they are stored in it.
const struct
{
    const QString *name;
    int bytes;
} kept[] = {{&SimSingleInput::output, outputBytes},
            {&SimSingleInput::root, rootBytes},
            {&SimSingleInput::sensor, sensorBytes},
            {&SimSingleInput::sensorType, 1}};
// 10 + 12 + 9 + 1 = 32 bytes. A restore accepts a copy of exactly this length, so a new row in the
// table must also be added to this sum and to the copy that device() builds.
const int keptBytes = outputBytes + rootBytes + sensorBytes + 1;

// Called once the new values are stored, so a refused request leaves the flag and the counter
// alone. Saving the factory copy does not call it, because the settings stay as they are.
void markChanged(SimulatedDevice &d)
{
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
}

// The counter is kept as decimal text. A name that is not in memory yet reads as empty and
// converts to 0, so the first call stores 1.
void count(SimulatedDevice &d, const QString &name)
{
    d.memory.insert(name, QByteArray::number(d.memory.value(name).toInt() + 1));
}

// The common check of every write: enough bytes, not write-protected.
bool refused(const SimulatedDevice &d, const QByteArray &data, int bytes, SimReply *reply)
{
    // Length is judged before protection, so a short request to a protected device gets
    // tooFewBytes. Longer data passes; the callers store and echo just the part they use. The
    // reply is filled in only when the result is true.
    if (data.size() < bytes) {
        *reply = SimReply::fail(SimCommands::tooFewBytes);
        return true;
    }
    if (d.writeProtect == 1) {
        *reply = SimReply::fail(SimCommands::writeProtected);
        return true;
    }
    return false;
}

SimReply readMemory(SimulatedDevice &d, const QString &name)
{
    return SimReply::ok(d.memory.value(name));
}

SimReply writeOutput(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, outputBytes, &reply))
        return reply;
    const float low = SimSingleInput::blockFloat(data, 2);
    const float high = SimSingleInput::blockFloat(data, 6);
    // The bounds themselves are allowed: 3.75 with 22.0 passes. The low level is judged first, so
    // 3.6 with 25.0 answers lowAlarmTooLow. The two bytes before the levels are stored unchecked.
    if (low < 3.7f)
        return SimReply::fail(SimSingleInput::lowAlarmTooLow);
    if (low > 3.8f)
        return SimReply::fail(SimSingleInput::lowAlarmTooHigh);
    if (high < 20.0f)
        return SimReply::fail(SimSingleInput::highAlarmTooLow);
    if (high > 23.0f)
        return SimReply::fail(SimSingleInput::highAlarmTooHigh);
    d.memory.insert(SimSingleInput::output, data.left(outputBytes));
    markChanged(d);
    return SimReply::ok(data.left(outputBytes));
}

SimReply writeRoot(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, rootBytes, &reply))
        return reply;
    const quint8 tooLow[] = {SimSingleInput::linearizationTooLow, SimSingleInput::cutoffTooLow,
                             SimSingleInput::hysteresisTooLow};
    // The three floats start at bytes 0, 4 and 8, and tooLow lists their codes in the same order.
    // The first negative one decides the answer: 0.5, -1, -1 gives cutoffTooLow. Zero is accepted.
    for (int i = 0; i < 3; ++i) {
        if (SimSingleInput::blockFloat(data, 4 * i) < 0.0f)
            return SimReply::fail(tooLow[i]);
    }
    d.memory.insert(SimSingleInput::root, data.left(rootBytes));
    markChanged(d);
    return SimReply::ok(data.left(rootBytes));
}

SimReply writeSensor(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, sensorBytes, &reply))
        return reply;
    // Codes 0 to 12 are valid here; the eight bytes after the code are stored as they come.
    if (quint8(data[0]) > 12)
        return SimReply::fail(SimCommands::invalidSelection);
    d.memory.insert(SimSingleInput::sensor, data.left(sensorBytes));
    markChanged(d);
    return SimReply::ok(data.left(sensorBytes));
}

SimReply writeLimits(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 12, &reply))
        return reply;
    // These limits live in device fields, not in memory, so the factory copy does not hold them
    // and a restore leaves them as written.
    d.lowerTransducerLimit = SimFrame::toFloat(data, 0);
    d.upperTransducerLimit = SimFrame::toFloat(data, 4);
    d.minimumSpan = SimFrame::toFloat(data, 8);
    markChanged(d);
    return SimReply::ok(data.left(12));
}

SimReply readSensorType(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) != selector)
        return SimReply::fail(SimCommands::invalidSelection);
    // The selector goes in front of the stored code, which gives 04 07 for the device as first set
    // up.
    return SimReply::ok(QByteArray(1, char(selector)) + d.memory.value(SimSingleInput::sensorType));
}

SimReply writeSensorType(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 2, &reply))
        return reply;
    if (quint8(data[0]) != selector || quint8(data[1]) > 10)
        return SimReply::fail(SimCommands::invalidSelection);
    // Only the code is stored, without the selector, because the read adds the selector itself and
    // the factory copy reserves one byte for this setting.
    d.memory.insert(SimSingleInput::sensorType, data.mid(1, 1));
    markChanged(d);
    return SimReply::ok(data.left(2));
}

SimReply writePvUnit(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 1, &reply))
        return reply;
    // The range unit moves together with the PV unit. The numbers themselves are not converted.
    d.units[0] = d.rangeUnits = quint8(data[0]);
    markChanged(d);
    return SimReply::ok(data.left(1));
}

SimReply writeTransferFunction(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 1, &reply))
        return reply;
    if (quint8(data[0]) > 1)
        return SimReply::fail(SimCommands::invalidSelection);
    d.transferFunction = quint8(data[0]);
    markChanged(d);
    return SimReply::ok(data.left(1));
}

SimReply writeDeviceId(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 3, &reply))
        return reply;
    d.deviceId = SimFrame::toUint(data, 0, 3);
    markChanged(d);
    return SimReply::ok(data.left(3));
}

// The serial number as three bytes, or as a float when four come.
SimReply writeSensorSerial(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, 3, &reply))
        return reply;
    // Four or more bytes are read as a float whose fraction is dropped, so 1111.0 becomes 0x457.
    // Exactly three are read as an integer. The echo has the length that was used.
    const int bytes = data.size() >= 4 ? 4 : 3;
    d.transducerSerial = bytes == 4 ? quint32(SimFrame::toFloat(data, 0)) : SimFrame::toUint(data, 0, 3);
    markChanged(d);
    return SimReply::ok(data.left(bytes));
}

// Commands 136 and 137 take an action index 0 or 1, or no data at all.
bool badIndex(const QByteArray &data)
{
    // Empty data must be tested first, since there is no byte 0 to look at then. The echo of such
    // a request is empty too.
    return !data.isEmpty() && quint8(data[0]) > 1;
}

SimReply saveFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (badIndex(data))
        return SimReply::fail(SimSingleInput::invalidActionIndex);
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    QByteArray copy;
    // Each block is padded with zeros or cut to its size in the table, so the copy always has
    // keptBytes bytes and the next block starts where a restore looks for it.
    for (const auto &setting : kept)
        copy += d.memory.value(*setting.name).leftJustified(setting.bytes, '\0', true);
    d.memory.insert(SimSingleInput::factoryCopy, copy);
    count(d, SimSingleInput::factorySaves);
    return SimReply::ok(data.left(1));
}

SimReply restoreFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (badIndex(data))
        return SimReply::fail(SimSingleInput::invalidActionIndex);
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    const QByteArray copy = d.memory.value(SimSingleInput::factoryCopy);
    // Checked before any setting is touched, so an absent or wrongly sized copy cannot leave the
    // settings half restored.
    if (copy.size() != keptBytes)
        return SimReply::fail(SimSingleInput::restoreError);
    // The blocks start at bytes 0, 10, 22 and 31, in the order saveFactory joined them.
    int at = 0;
    for (const auto &setting : kept) {
        d.memory.insert(*setting.name, copy.mid(at, setting.bytes));
        at += setting.bytes;
    }
    count(d, SimSingleInput::factoryRestores);
    markChanged(d);
    return SimReply::ok(data.left(1));
}

} // namespace

float SimSingleInput::blockFloat(const QByteArray &block, int offset)
{
    return SimFrame::toFloat(block, offset);
}

void SimSingleInput::setBlockFloat(QByteArray &block, int offset, float value)
{
    // Overwrites four bytes in place, so a block that reaches that far keeps its length. A caller
    // that took the block from memory has to insert it again.
    block.replace(offset, 4, SimFrame::floatBytes(value));
}

SimulatedDevice SimSingleInput::device(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = 32; // °C
    d.values[0] = 21.25f;
    d.classifications[0] = 64;
    d.upperRange = 150.0f;
    d.lowerRange = 0.0f;
    d.upperTransducerLimit = 850.0f;
    d.lowerTransducerLimit = -200.0f;
    d.minimumSpan = 10.0f;
    d.transducerSerial = 0x000457;
    // Agrees with the PV and range above: 21.25 of 0 to 150 is 14.17 %, and 4 + 16 * 0.1417 gives
    // 6.27 mA. Nothing recalculates these, so change them together.
    d.percentOfRange = 14.17f;
    d.loopCurrent = 6.27f;

    QByteArray out = QByteArray::fromHex("0101") + SimFrame::floatBytes(3.75f) + SimFrame::floatBytes(22.0f);
    QByteArray sqrt = SimFrame::floatBytes(0.5f) + SimFrame::floatBytes(1.0f) + SimFrame::floatBytes(0.25f);
    QByteArray description = QByteArray(1, char(2)) + SimFrame::floatBytes(100.0f) + SimFrame::floatBytes(0.125f);
    d.memory.insert(output, out);
    d.memory.insert(root, sqrt);
    d.memory.insert(sensor, description);
    d.memory.insert(sensorType, QByteArray(1, char(7))); // R over three wires
    // The same blocks in the order of kept, 32 bytes in all, so a restore works before any save
    // has been made.
    d.memory.insert(factoryCopy, out + sqrt + description + QByteArray(1, char(7)));
    return d;
}

QHash<int, SimHandler> SimSingleInput::handlers()
{
    // The returned handler captures its own copy of the name, because it is called long after
    // reader has returned.
    auto reader = [](const QString &name) {
        return [name](SimulatedDevice &d, const QByteArray &) { return readMemory(d, name); };
    };
    return {
        {44, writePvUnit},        {47, writeTransferFunction}, {124, writeDeviceId},  {125, readSensorType},
        {126, writeSensorType},   {128, reader(output)},       {129, writeOutput},    {130, reader(root)},
        {131, writeRoot},         {136, restoreFactory},       {137, saveFactory},    {138, reader(sensor)},
        {139, writeSensor},       {140, writeLimits},          {141, writeSensorSerial},
    };
}
