/*
 * Plays a temperature transmitter whose factory save and restore take two requests each. Blocks
 * are kept in the device's memory without the selector byte that some commands carry, while the
 * serial number and sensor limits go to device fields. Writes check length, protection and content
 * before they change anything. The delayed action remembers its command number in memory between
 * requests, and the factory copy is cut up by the present block sizes, so the writes must keep
 * those sizes constant.
 */
#include "simtrelax.h"

#include "simframe.h"
#include "simsingleinput.h"

const QString SimTrelAX::output = QStringLiteral("trelax.output");
const QString SimTrelAX::lineResistance = QStringLiteral("trelax.lineResistance");
const QString SimTrelAX::probe = QStringLiteral("trelax.probe");
const QString SimTrelAX::calibration = QStringLiteral("trelax.calibration");
const QString SimTrelAX::factoryCopy = QStringLiteral("trelax.factory");
const QString SimTrelAX::pending = QStringLiteral("trelax.pending");
const QString SimTrelAX::factorySaves = QStringLiteral("trelax.factorySaves");
const QString SimTrelAX::factoryRestores = QStringLiteral("trelax.factoryRestores");

namespace {

constexpr int outputBytes = 10;
constexpr int calibrationBytes = 37;
// The 37 bytes of the block, 3 of the serial number and three floats: 37 + 3 + 12 = 52.
constexpr int calibrationWriteBytes = 52;

// The settings that the factory copy keeps, in the order they are stored in it.
const QString *const kept[] = {&SimTrelAX::output, &SimTrelAX::lineResistance, &SimTrelAX::probe};

// Used by the setting writes and by a restore, but not by a save, which changes no setting.
void markChanged(SimulatedDevice &d)
{
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
}

bool refused(const SimulatedDevice &d, const QByteArray &data, int bytes, SimReply *reply)
{
    // A short request is answered as such even on a protected device. Extra bytes are let through
    // and dropped by the callers.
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

SimReply writeOutput(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, outputBytes, &reply))
        return reply;
    // Only the outer bounds are checked, and 3.7 and 23.0 themselves pass. With both levels wrong,
    // the low one gives the answer.
    if (SimFrame::toFloat(data, 2) < 3.7f)
        return SimReply::fail(SimTrelAX::lowAlarmTooLow);
    if (SimFrame::toFloat(data, 6) > 23.0f)
        return SimReply::fail(SimTrelAX::highAlarmTooHigh);
    d.memory.insert(SimTrelAX::output, data.left(outputBytes));
    markChanged(d);
    return SimReply::ok(data.left(outputBytes));
}

// Commands 160 and 1025 answer their selector byte 0 and the block.
SimReply readSelected(SimulatedDevice &d, const QByteArray &data, const QString &name)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    if (data[0] != 0)
        return SimReply::fail(SimCommands::invalidSelection);
    // A missing block would leave the selector alone in the answer; with the starting settings it
    // is 5 bytes for the line resistance and 3 for the probe.
    return SimReply::ok(QByteArray(1, '\0') + d.memory.value(name));
}

SimReply writeSelected(SimulatedDevice &d, const QByteArray &data, const QString &name, int bytes)
{
    SimReply reply;
    if (refused(d, data, 1 + bytes, &reply))
        return reply;
    if (data[0] != 0)
        return SimReply::fail(SimCommands::invalidSelection);
    // The selector is left out and exactly the given number of bytes is stored, so the block keeps
    // the size by which a restore cuts the factory copy.
    d.memory.insert(name, data.mid(1, bytes));
    markChanged(d);
    return SimReply::ok(data.left(1 + bytes));
}

SimReply writeCalibration(SimulatedDevice &d, const QByteArray &data)
{
    SimReply reply;
    if (refused(d, data, calibrationWriteBytes, &reply))
        return reply;
    // Only the first 37 bytes become the block that command 125 reads back. The rest is split over
    // the fields below: the serial number at 37, the limits at 40 and 44, the span at 48.
    d.memory.insert(SimTrelAX::calibration, data.left(calibrationBytes));
    d.transducerSerial = SimFrame::toUint(data, 37, 3);
    d.lowerTransducerLimit = SimFrame::toFloat(data, 40);
    d.upperTransducerLimit = SimFrame::toFloat(data, 44);
    d.minimumSpan = SimFrame::toFloat(data, 48);
    markChanged(d);
    return SimReply::ok(data.left(calibrationWriteBytes));
}

// The first request starts the delayed action and answers 33; the next one does it.
SimReply delayed(SimulatedDevice &d, int command)
{
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    const QByteArray number = QByteArray::number(command);
    // One action can be pending at a time. After 123, a request for 136 replaces it and answers 33
    // again, so 123 then has to start over. Protection is checked on both requests, and a refusal
    // leaves the pending action in place.
    if (d.memory.value(SimTrelAX::pending) != number) {
        d.memory.insert(SimTrelAX::pending, number);
        return SimReply::fail(SimTrelAX::delayedResponseStarted);
    }
    // Cleared before the work, so a third request starts a new round instead of repeating the
    // action.
    d.memory.insert(SimTrelAX::pending, QByteArray());
    const QString counter = command == 123 ? SimTrelAX::factorySaves : SimTrelAX::factoryRestores;
    d.memory.insert(counter, QByteArray::number(d.memory.value(counter).toInt() + 1));
    if (command == 123) {
        QByteArray copy;
        for (const QString *name : kept)
            copy += d.memory.value(*name);
        d.memory.insert(SimTrelAX::factoryCopy, copy);
    } else {
        const QByteArray copy = d.memory.value(SimTrelAX::factoryCopy);
        int at = 0;
        for (const QString *name : kept) {
            // The copy holds no sizes, so the present size of each setting tells how much to take:
            // 10, 4 and 2 bytes, from offsets 0, 10 and 14.
            const int size = d.memory.value(*name).size();
            d.memory.insert(*name, copy.mid(at, size));
            at += size;
        }
        markChanged(d);
    }
    return SimReply::ok();
}

} // namespace

SimulatedDevice SimTrelAX::device(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = 32; // °C
    d.values[0] = 21.25f;
    d.upperRange = 150.0f;
    d.lowerRange = 0.0f;
    d.upperTransducerLimit = 850.0f;
    d.lowerTransducerLimit = -200.0f;
    d.minimumSpan = 10.0f;
    d.transducerSerial = 0x000457;
    d.percentOfRange = 14.17f;
    d.loopCurrent = 6.27f;

    d.memory.insert(output, QByteArray::fromHex("0101") + SimFrame::floatBytes(3.75f) + SimFrame::floatBytes(22.0f));
    d.memory.insert(lineResistance, SimFrame::floatBytes(1.5f));
    d.memory.insert(probe, QByteArray::fromHex("0C03")); // Pt100 over three wires
    // One leading byte and nine floats, 1.5 to 9.5, make the 37 bytes of calibrationBytes. The
    // values differ, so a mixed-up offset shows.
    QByteArray coefficients(1, char(8));
    for (int i = 1; i <= 9; ++i)
        coefficients += SimFrame::floatBytes(float(i) + 0.5f);
    d.memory.insert(calibration, coefficients);
    // Built after the three settings are in memory, since it reads them from there. The
    // calibration is not part of it, so a restore leaves the calibration alone.
    QByteArray copy;
    for (const QString *name : kept)
        copy += d.memory.value(*name);
    d.memory.insert(factoryCopy, copy);
    return d;
}

QHash<int, SimHandler> SimTrelAX::handlers()
{
    // Command 124 borrows the handler of SimSingleInput, which works here because it touches
    // device fields and none of that class's memory names. Commands 123 and 136 ignore their data
    // and share one function, told apart by the number passed in.
    return {
        {124, SimSingleInput::handlers().value(124)},
        {125, [](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(calibration)); }},
        {126, writeCalibration},
        {128, [](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(output)); }},
        {129, writeOutput},
        {123, [](SimulatedDevice &d, const QByteArray &) { return delayed(d, 123); }},
        {136, [](SimulatedDevice &d, const QByteArray &) { return delayed(d, 136); }},
        {160, [](SimulatedDevice &d, const QByteArray &data) { return readSelected(d, data, lineResistance); }},
        {161, [](SimulatedDevice &d, const QByteArray &data) { return writeSelected(d, data, lineResistance, 4); }},
        {1025, [](SimulatedDevice &d, const QByteArray &data) { return readSelected(d, data, probe); }},
        {1152, [](SimulatedDevice &d, const QByteArray &data) { return writeSelected(d, data, probe, 2); }},
    };
}
