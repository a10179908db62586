#include "simostrac.h"

#include "simostraa2.h"

const QString SimOstraC::relay0 = QStringLiteral("c.relay0");
const QString SimOstraC::relay1 = QStringLiteral("c.relay1");
const QString SimOstraC::relayStatus = QStringLiteral("c.relayStatus");
const QString SimOstraC::profile = QStringLiteral("c.profile");
const QString SimOstraC::cutoff = QStringLiteral("c.cutoff");
const QString SimOstraC::outputUnits = QStringLiteral("c.outputUnits");

namespace {

QByteArray floatBytes(float value)
{
    return SimOstraA2::floatBytes(value);
}

const QString &relayImage(int channel)
{
    return channel == 0 ? SimOstraC::relay0 : SimOstraC::relay1;
}

// A relay command: the channel byte, then `length` bytes that a write puts at `offset` of the
// relay's settings; the answer repeats the channel.
SimHandler relay(int offset, int length)
{
    return [offset, length](SimulatedDevice &d, const QByteArray &data) {
        if (data.size() < 1 + length)
            return SimReply::fail(SimCommands::tooFewBytes);
        const int channel = quint8(data[0]);
        if (channel > 1)
            return SimReply::fail(SimCommands::invalidSelection);
        QByteArray image = d.memory.value(relayImage(channel));
        if (length == 0)
            return SimReply::ok(data.left(1) + image);
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        image.replace(offset, length, data.mid(1, length));
        d.memory.insert(relayImage(channel), image);
        ++d.configChangeCounter;
        return SimReply::ok(data.left(1 + length));
    };
}

SimReply resetPeaks(SimulatedDevice &d, const QByteArray &data)
{
    if (!SimOstraA2::codeMatches(d, data))
        return SimReply::fail(SimOstraC::invalidPassword);
    // The user peaks of the pressure and of the PV start again at their present values.
    QByteArray image = d.memory.value(SimOstraA2::peaks);
    for (int byte : {8, 12})
        image.replace(byte, 4, floatBytes(d.variables.value(0).value));
    for (int byte : {16, 20})
        image.replace(byte, 4, floatBytes(d.values[0]));
    d.memory.insert(SimOstraA2::peaks, image);
    return SimReply::ok(data.left(2));
}

// Commands 80 to 83 for the pressure, flow and level variables: one set of trim points serves all
// three, each in its variable's unit (the pressure in the trim unit); the answer carries the code
// asked for.
SimHandler trimOfVariables(int command)
{
    return [command](SimulatedDevice &d, const QByteArray &data) {
        if (data.isEmpty() || quint8(data[0]) > 2)
            return SimReply::fail(SimCommands::invalidSelection);
        const int code = quint8(data[0]);
        const quint8 pressureUnits = d.trimUnits;
        if (code > 0)
            d.trimUnits = d.variables.value(code).units;
        QByteArray asPressure = data;
        asPressure[0] = '\0';
        SimReply reply = SimCommands::builtIn(command)(d, asPressure);
        d.trimUnits = pressureUnits;
        if (!reply.data.isEmpty())
            reply.data[0] = data[0];
        return reply;
    };
}

// What the dynamic variables report follows the quantities chosen by command 51 (mode bytes 0-3:
// PV among pressure, flow and level, the others among all five variables); the range and the
// sensor limits are in the PV's unit.
void followModes(SimulatedDevice &d)
{
    const QByteArray modes = d.memory.value(SimOstraA2::modes);
    for (int slot = 0; slot < 4 && slot < modes.size(); ++slot) {
        const auto chosen = d.variables.constFind(quint8(modes[slot]));
        if (chosen == d.variables.constEnd())
            continue;
        d.units[slot] = chosen->units;
        d.values[slot] = chosen->value;
        d.classifications[slot] = chosen->classification;
        d.variableStatus[slot] = chosen->status;
    }
    d.rangeUnits = d.transducerLimitUnits = d.units[0];
}

SimReply writeModes(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) > 2 || quint8(data[1]) > 4 || quint8(data[2]) > 4 || quint8(data[3]) > 4)
        return SimReply::fail(SimCommands::invalidSelection);
    const SimReply reply = SimOstraA2::writeImage(SimOstraA2::modes, 0, 4)(d, data);
    if (reply.responseCode == 0)
        followModes(d);
    return reply;
}

// Command 44: the unit of the quantity that is PV now.
SimReply writePvUnit(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    const int quantity = quint8(d.memory.value(SimOstraA2::modes).at(0));
    d.variables[quantity].units = quint8(data[0]);
    followModes(d);
    return SimReply::ok(data.left(1));
}

SimReply zero(SimulatedDevice &d, const QByteArray &data)
{
    // The zero set is the pressure's, whatever PV shows.
    const SimReply reply = SimOstraA2::handlers().value(43)(d, data);
    d.variables[0].value = 0.0f;
    followModes(d);
    return reply;
}

} // namespace

SimulatedDevice SimOstraC::device(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimOstraA2::device(pollingAddress, deviceId);
    d.expandedDeviceType = deviceType;
    d.deviceVariables = 5;
    // Pressure in kPa (the four dynamic values' first), flow in %, level in mm, two temperatures.
    d.variables.insert(0, {65, 12, d.values[0], 0xC0});
    d.variables.insert(1, {0, 57, 42.5f, 0xC0});
    d.variables.insert(2, {0, 49, 1200.0f, 0xC0});
    d.variables.insert(3, {64, 32, 21.25f, 0xC0});
    d.variables.insert(4, {64, 32, 22.5f, 0xC0});
    d.units[1] = d.units[2] = 32;
    d.units[3] = 57;
    d.values[3] = 42.5f;
    // Specific bits: output unstable, PV out of range; extended status bit 1; write-protected flag.
    d.additionalStatus = QByteArray::fromHex("0101010000000200"
                                             "80");

    d.memory.insert(SimOstraA2::modes, QByteArray::fromHex("00030401"));
    d.memory.insert(SimOstraA2::output, QByteArray::fromHex("0101") + floatBytes(3.75f) + floatBytes(22.5f) +
                                            QByteArray::fromHex("02"));
    d.memory.insert(SimOstraA2::display, QByteArray::fromHex("010203"));
    d.memory.insert(SimOstraA2::peaks, floatBytes(-1.0f) + floatBytes(120.0f) + floatBytes(0.5f) +
                                           floatBytes(99.0f) + floatBytes(0.25f) + floatBytes(98.0f) +
                                           floatBytes(-20.0f) + floatBytes(60.0f) + floatBytes(45.0f));
    for (const QString &name : {SimOstraA2::root, SimOstraA2::displayState, SimOstraA2::diagnostics,
                                SimOstraA2::masks, SimOstraA2::profile})
        d.memory.remove(name);
    d.memory.insert(relay0, QByteArray::fromHex("01") + floatBytes(50.0f) + floatBytes(2.0f) +
                                floatBytes(1.5f) + QByteArray::fromHex("010100"));
    d.memory.insert(relay1, QByteArray::fromHex("02") + floatBytes(80.0f) + floatBytes(5.0f) +
                                floatBytes(0.0f) + QByteArray::fromHex("020001"));
    d.memory.insert(relayStatus, QByteArray::fromHex("0502"));
    d.memory.insert(profile, floatBytes(100.0f) + floatBytes(0.0f) + floatBytes(250.0f) +
                                 floatBytes(2000.0f) + floatBytes(100.0f));
    d.memory.insert(cutoff, floatBytes(1.5f) + floatBytes(0.5f));
    d.memory.insert(outputUnits, QByteArray::fromHex("27"));
    followModes(d);
    return d;
}

void SimOstraC::holdInSlot(SimulatedDevice &d, int slot, int unit, int classification)
{
    const QByteArray modes = d.memory.value(SimOstraA2::modes);
    if (d.expandedDeviceType == deviceType && slot < modes.size() && d.variables.contains(quint8(modes[slot]))) {
        SimVariable &shown = d.variables[quint8(modes[slot])];
        if (unit >= 0)
            shown.units = quint8(unit);
        if (classification >= 0)
            shown.classification = quint8(classification);
        followModes(d);
        return;
    }
    if (unit >= 0) {
        d.units[slot] = quint8(unit);
        // The range is in the PV's unit, and so are the limits where the device kept them there.
        if (slot == 0 && d.transducerLimitUnits == d.rangeUnits)
            d.transducerLimitUnits = quint8(unit);
        if (slot == 0)
            d.rangeUnits = quint8(unit);
    }
    if (classification >= 0)
        d.classifications[slot] = quint8(classification);
}

QHash<int, SimHandler> SimOstraC::handlers()
{
    QHash<int, SimHandler> h = SimOstraA2::handlers();
    for (int number : {47, 130, 131, 184, 185, 186, 187, 188, 189, 190, 191})
        h.remove(number);
    h.insert(43, zero);
    h.insert(44, writePvUnit);
    h.insert(51, writeModes);
    h.insert(72, SimOstraA2::handlers().value(189));
    h.insert(129, SimOstraA2::writeImage(SimOstraA2::output, 0, 1));
    h.insert(173, SimOstraA2::writeImage(SimOstraA2::output, 1, 9));
    h.insert(133, SimOstraA2::writeImage(SimOstraA2::display, 0, 3));
    h.insert(164, relay(0, 0));
    h.insert(165, relay(0, 5));
    h.insert(166, relay(5, 8));
    h.insert(167, relay(13, 2));
    h.insert(168, SimOstraA2::readImage(profile));
    h.insert(169, SimOstraA2::writeImage(profile, 0, 20));
    h.insert(170, SimOstraA2::readImage(cutoff));
    h.insert(171, SimOstraA2::writeImage(cutoff, 0, 8));
    h.insert(172, SimOstraA2::readImage(relayStatus));
    h.insert(177, SimOstraA2::unlessProtected(resetPeaks));
    h.insert(182, SimOstraA2::readImage(outputUnits));
    for (int number : {80, 81, 82, 83})
        h.insert(number, trimOfVariables(number));
    return h;
}
