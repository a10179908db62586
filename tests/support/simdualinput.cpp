/*
 * Builds the simulated two-input transmitters and the table of commands they answer. Each command
 * group is a block of bytes in the device's memory, filled by device() and then read or patched by
 * the closures that handlers() returns. Those closures address a block by fixed offsets, so a
 * change to a block's layout in device() needs the same change in handlers(). The helpers check a
 * request's size before they index it, and the password commands compare the password before they
 * change anything. A factory save packs the configuration groups into one block, which a restore
 * unpacks in the same order.
 */
#include "simdualinput.h"

#include "simcommands.h"
#include "simframe.h"

const QString SimDualInput::assignment = QStringLiteral("dual.assignment");
const QString SimDualInput::counters = QStringLiteral("dual.counters");
const QString SimDualInput::channel = QStringLiteral("dual.channel");
const QString SimDualInput::output = QStringLiteral("dual.output");
const QString SimDualInput::relayTest = QStringLiteral("dual.relayTest");
const QString SimDualInput::relay = QStringLiteral("dual.relay");
const QString SimDualInput::profile = QStringLiteral("dual.profile");
const QString SimDualInput::wires = QStringLiteral("dual.wires");
const QString SimDualInput::sensor = QStringLiteral("dual.sensor");
const QString SimDualInput::compensation = QStringLiteral("dual.compensation");
const QString SimDualInput::coefficients = QStringLiteral("dual.coefficients");
const QString SimDualInput::trim = QStringLiteral("dual.trim");
const QString SimDualInput::serviceLock = QStringLiteral("dual.serviceLock");
const QString SimDualInput::calibration = QStringLiteral("dual.calibration");
const QString SimDualInput::password = QStringLiteral("dual.password");
const QString SimDualInput::servicePassword = QStringLiteral("dual.servicePassword");
const QString SimDualInput::factoryCopy = QStringLiteral("dual.factoryCopy");
const QString SimDualInput::factorySaves = QStringLiteral("dual.factorySaves");
const QString SimDualInput::factoryRestores = QStringLiteral("dual.factoryRestores");
const QString SimDualInput::precision = QStringLiteral("dual.precision");

namespace {

// Joins the values as four bytes each, high byte first, so 1.0f becomes 3F 80 00 00 and n floats
// take 4n bytes of a block.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values)
        bytes += SimFrame::floatBytes(value);
    return bytes;
}

// Keeps the low eight bits of each value. 250 is stored as a negative char where char is signed,
// so readers cast back through quint8.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int value : values)
        out.append(char(value));
    return out;
}

bool isFennB(const SimulatedDevice &d)
{
    return d.expandedDeviceType == SimDualInput::fennB;
}

// The groups that command 123 saves and command 164 puts back.
const QStringList &configuration()
{
    // The order is part of the saved copy's format: the copy holds lengths and contents but no
    // names, so save and restore must walk the same list.
    static const QStringList names{SimDualInput::assignment,   SimDualInput::output,   SimDualInput::relay,
                                   SimDualInput::profile,      SimDualInput::wires,    SimDualInput::sensor,
                                   SimDualInput::compensation, SimDualInput::coefficients, SimDualInput::trim};
    return names;
}

SimHandler read(const QString &name)
{
    // The name is captured by value because the handler outlives this call. A group that is not in
    // the table gives a successful reply with no data.
    return [name](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(name)); };
}

// A write of `length` request bytes from `from` into the group at `at`; the reply repeats the request.
SimHandler write(const QString &name, int at, int length, int from = 0)
{
    return [=](SimulatedDevice &d, const QByteArray &data) {
        // Checked before the group is touched, so a short request leaves the device unchanged.
        // Bytes after from + length are ignored but still echoed.
        if (data.size() < from + length)
            return SimReply::fail(SimCommands::tooFewBytes);
        QByteArray &group = d.memory[name];
        // The span has to exist before it is replaced. Source and target are equally long, so the
        // group keeps its size and the offsets behind the span stay valid.
        if (group.size() < at + length)
            group.resize(at + length);
        group.replace(at, length, data.mid(from, length));
        d.configChangeCounter++;
        return SimReply::ok(data);
    };
}

quint16 word(const QByteArray &bytes, int at)
{
    // Joins two bytes, high byte first. toUint stops at the end of the array, so callers check the
    // size of a request first.
    return quint16(SimFrame::toUint(bytes, at, 2));
}

bool passwordIs(const SimulatedDevice &d, const QString &name, quint16 typed)
{
    return word(d.memory.value(name), 0) == typed;
}

// A state byte and the password: write protection (162) or service lock (155).
SimHandler lock(const QString &passwordName, bool service)
{
    // Byte 0 is the new state and bytes 1-2 are the password. The password is compared before the
    // state is checked, so a request with both wrong answers invalidPassword.
    return [=](SimulatedDevice &d, const QByteArray &data) {
        if (data.size() < 3)
            return SimReply::fail(SimCommands::tooFewBytes);
        if (!passwordIs(d, passwordName, word(data, 1)))
            return SimReply::fail(SimDualInput::invalidPassword);
        const quint8 state = quint8(data[0]);
        if (state > 1)
            return SimReply::fail(SimCommands::invalidSelection);
        // The service lock is a memory group, because command 154 reads it back like any other
        // block. Write protection is a field of the device itself.
        if (service)
            d.memory[SimDualInput::serviceLock] = QByteArray(1, char(state));
        else
            d.writeProtect = state;
        return SimReply::ok(data);
    };
}

SimHandler changePassword(const QString &passwordName)
{
    // Bytes 0-1 are the current password and bytes 2-3 the new one. With the default password, 00
    // 00 12 34 is accepted, and the next request must then carry 12 34.
    return [=](SimulatedDevice &d, const QByteArray &data) {
        if (data.size() < 4)
            return SimReply::fail(SimCommands::tooFewBytes);
        if (!passwordIs(d, passwordName, word(data, 0)))
            return SimReply::fail(SimDualInput::invalidPassword);
        // Stored as the raw request bytes, already high byte first as word() expects.
        d.memory[passwordName] = data.mid(2, 2);
        return SimReply::ok(data);
    };
}

SimReply saveFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    // The password follows one leading byte here, whereas the restore has it at offset 0.
    if (!passwordIs(d, SimDualInput::password, word(data, 1)))
        return SimReply::fail(SimDualInput::invalidPassword);
    // Comes after the size and password checks, so a refused request never starts the delayed
    // action. While this is true, nothing is copied or counted.
    if (SimCommands::startsDelayed(d, 123))
        return SimReply::fail(SimCommands::delayedResponse);
    QByteArray copy;
    // Each group becomes one length byte and its contents, which limits a group to 255 bytes; the
    // longest one seeded here is the trim table with 66. The copy starts with 4 and the four
    // assignment bytes, so the length of the output group is at offset 5.
    for (const QString &name : configuration())
        copy += SimFrame::uintBytes(quint32(d.memory.value(name).size()), 1) + d.memory.value(name);
    d.memory[SimDualInput::factoryCopy] = copy;
    // The two factory counters are kept as decimal text, unlike the binary groups. A missing entry
    // converts to 0, so the first save stores "1".
    d.memory[SimDualInput::factorySaves] = QByteArray::number(d.memory.value(SimDualInput::factorySaves).toInt() + 1);
    return SimReply::ok(data);
}

SimReply restoreFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 2)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (!passwordIs(d, SimDualInput::password, word(data, 0)))
        return SimReply::fail(SimDualInput::invalidPassword);
    const QByteArray copy = d.memory.value(SimDualInput::factoryCopy);
    int at = 0;
    for (const QString &name : configuration()) {
        // Without an earlier save the copy is empty and the loop ends at once: the groups stay as
        // they are, yet the restore is counted and answered as done.
        if (at >= copy.size())
            break;
        const int size = quint8(copy[at]);
        d.memory[name] = copy.mid(at + 1, size);
        // Steps over the length byte and the contents: from offset 0 with size 4 the next record
        // starts at 5.
        at += 1 + size;
    }
    d.memory[SimDualInput::factoryRestores] =
        QByteArray::number(d.memory.value(SimDualInput::factoryRestores).toInt() + 1);
    return SimReply::ok(data);
}

// The serial number becomes the device identifier; the date goes into the profile.
SimReply writeIdentity(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 6)
        return SimReply::fail(SimCommands::tooFewBytes);
    // Three bytes, high byte first: 00 30 39 gives 12345. The date in bytes 3-5 then replaces the
    // first three bytes of the profile, and the rest of the profile does not move.
    d.deviceId = SimFrame::toUint(data, 0, 3);
    d.memory[SimDualInput::profile].replace(0, 3, data.mid(3, 3));
    return SimReply::ok(data);
}

SimReply writeCalibration(SimulatedDevice &d, const QByteArray &data)
{
    // 91 bytes is the size of the block device() seeds: 7 floats, 3 single bytes and 15 floats, or
    // 28 + 3 + 60. Longer requests are cut to this size in both the memory and the reply.
    if (data.size() < 91)
        return SimReply::fail(SimCommands::tooFewBytes);
    d.memory[SimDualInput::calibration] = data.left(91);
    return SimReply::ok(data.left(91));
}

SimReply readPrecision(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    const int code = quint8(data[0]);
    // The code comes from one byte and the table has 256 entries, so at() stays in range without a
    // check. A shorter table would need one.
    return SimReply::ok(bytes({code, quint8(d.memory.value(SimDualInput::precision).at(code))}));
}

// Gives every variable code its own entry, such as "dual.damping.2". These entries are not in
// configuration(), so a factory restore leaves damping alone.
QString dampingName(int code)
{
    return QStringLiteral("dual.damping.%1").arg(code);
}

// Command 54: serial 0, limits in °C, the variable's damping, temperature class, family 4.
SimReply readVariableInfo(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    const int code = quint8(data[0]);
    SimVariable v;
    // The lookup only decides whether the code exists; the values sent below do not come from v.
    if (!d.variable(code, &v))
        return SimReply::fail(SimCommands::invalidSelection);
    // device() seeds no damping, so a variable reads 0.0 until command 55 has stored four bytes
    // for it.
    const QByteArray damping = d.memory.value(dampingName(code), SimFrame::floatBytes(0.0f));
    // The reply has 27 bytes, with the damping at offsets 13-16, after the code, serial, unit and
    // two limits.
    return SimReply::ok(bytes({code}) + SimFrame::uintBytes(0, 3) + bytes({32}) + floats({850.0f, -200.0f}) +
                        damping + floats({10.0f}) + bytes({64, 4}) + SimFrame::uintBytes(32000, 4));
}

SimReply writeVariableDamping(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 5)
        return SimReply::fail(SimCommands::tooFewBytes);
    // The float's bytes are kept undecoded, so command 54 sends back exactly what was written.
    d.memory[dampingName(quint8(data[0]))] = data.mid(1, 4);
    return SimReply::ok(data.left(5));
}

} // namespace

SimulatedDevice SimDualInput::device(quint16 deviceType, int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    const bool fenn = deviceType == fennB;
    const bool gald = deviceType == galdV;
    // Variable codes run from 0 to this count minus one.
    const int ownVariables = fenn ? 10 : 12;
    d.deviceVariables = quint8(ownVariables);
    for (int i = 0; i < 4; ++i)
        d.units[i] = 32;
    d.rangeUnits = d.transducerLimitUnits = 32;
    d.values[0] = 21.5f;
    d.values[1] = 22.25f;
    d.values[2] = 25.0f;
    d.values[3] = 30.5f;
    // Each variable gets a different value, so a mix-up of codes shows: code 0 reads 20.0 and code
    // 3 reads 21.5.
    for (int code = 0; code < ownVariables; ++code)
        d.variables.insert(code, SimVariable{64, 32, 20.0f + float(code) * 0.5f, 0xC0});
    // Through standardized status 1.
    d.additionalStatus = QByteArray(10, '\0');

    // The last two entries are the two highest variable codes: 8 and 9 on fennB, 10 and 11 on the
    // others.
    d.memory.insert(assignment, bytes({0, 1, ownVariables - 2, ownVariables - 1}));
    d.memory.insert(counters, SimFrame::uintBytes(100, 2) + SimFrame::uintBytes(2, 2) + SimFrame::uintBytes(1, 2));
    // Seven 16-bit counters, then seven floats (nine on fennB) and a closing byte, so 43 bytes, or
    // 51 on fennB.
    QByteArray stats;
    for (int i = 0; i < 7; ++i)
        stats += SimFrame::uintBytes(quint32(i + 1), 2);
    stats += floats({1234.0f, 12.5f, 24.0f, 3.3f, 25.5f, 100.5f, 101.25f});
    if (fenn)
        stats += floats({102.0f, 103.0f});
    stats += bytes({7});
    d.memory.insert(channel, stats);
    // Offsets for commands 130-134: single bytes at 0-2, floats at 3, 7 and 11, a byte at 15,
    // floats at 16 and 20.
    d.memory.insert(output, bytes({0, 1, 1}) + floats({20.5f, 3.8f, 0.5f}) + bytes({0x03}) + floats({21.5f, 3.5f}));
    d.memory.insert(relayTest, bytes({250}));
    // Four bytes, four floats at 4, 8, 12 and 16, and a byte at 20; commands 137-145 write these
    // nine fields one by one.
    d.memory.insert(relay, bytes({0, 0, 0, 1}) + floats({50.0f, 1.0f, 0.0f, 0.0f}) + bytes({0}));
    QByteArray switches = bytes({85, 85, 85, 85});
    // The switches start at offset 5 and the text follows them directly, so the length command 147
    // writes must equal their number, 4 or 5, or it would run into the text.
    if (!fenn)
        switches += bytes({0});
    d.memory.insert(profile, bytes({15, 3, 124}) + SimFrame::uintBytes(0xAB12, 2) + switches + QByteArray("1.02.3"));
    d.memory.insert(wires, gald ? floats({0.5f, 0.75f}) : floats({100.0f, 0.5f, 0.75f, 0.25f}));
    d.memory.insert(sensor, bytes({0, gald ? 1 : 12, 4, 2, 1}));
    d.memory.insert(compensation, bytes({0, 0, 1, 32}) + floats({25.0f}));
    d.memory.insert(coefficients, bytes({0}) + floats({3.9083e-3f, -5.775e-7f, -4.183e-12f, 100.0f}));
    // Two bytes and eight pairs of floats make 2 + 8 * 8 = 66 bytes, the length command 153
    // writes.
    QByteArray table = bytes({0, 2});
    for (int n = 1; n <= 8; ++n)
        table += floats({float(n), float(n)});
    d.memory.insert(trim, table);
    d.memory.insert(serviceLock, bytes({0}));
    QByteArray block = floats({1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 25.0f}) + bytes({85, 85, 85});
    for (int i = 0; i < 15; ++i)
        block += SimFrame::floatBytes(i % 2 ? 1.0f : 0.0f);
    d.memory.insert(calibration, block);
    d.memory.insert(password, SimFrame::uintBytes(defaultPassword, 2));
    d.memory.insert(servicePassword, SimFrame::uintBytes(defaultPassword, 2));
    d.memory.insert(precision, QByteArray(256, char(2)));
    return d;
}

QHash<int, SimHandler> SimDualInput::handlers(quint16 deviceType)
{
    const bool fenn = deviceType == fennB;
    const bool gald = deviceType == galdV;
    QHash<int, SimHandler> h{
        {50, read(assignment)},
        {51, write(assignment, 0, 4)},
        {54, readVariableInfo},
        {55, writeVariableDamping},
        {95, read(counters)},
        {160, readPrecision},
        {128, read(channel)},
        // Byte 1 is the loop-current mode, the one that commands 6 and 7 write and read.
        {129,
         [](SimulatedDevice &d, const QByteArray &) {
             // value() returns a copy, so the current mode is put into the reply only and the
             // stored block keeps its own byte 1.
             QByteArray block = d.memory.value(output);
             if (block.size() > 1)
                 block[1] = char(d.loopCurrentMode);
             return SimReply::ok(block);
         }},
        {130, write(output, 3, 8)},
        {131, write(output, 2, 1)},
        {132, write(output, 11, 4)},
        {133, write(output, 15, 1)},
        {134, write(output, 16, 8)},
        {146, read(profile)},
        {147, write(profile, 5, fenn ? 4 : 5)},
        {148, read(wires)},
        {150, write(wires, gald ? 0 : 4, gald ? 8 : 12)},
        {1025, read(sensor)},
        {1152, write(sensor, 1, 2, 1)},
        {1154, write(sensor, 4, 1, 1)},
        {1027, read(coefficients)},
        {1157, write(coefficients, 1, 16, 1)},
        {123, saveFactory},
        {124, writeIdentity},
        {125, read(calibration)},
        {126, writeCalibration},
        {162, lock(password, false)},
        {163, changePassword(password)},
        {164, restoreFactory},
    };
    if (!gald) {
        h.insert(149, write(wires, 0, 4));
        h.insert(1026, read(compensation));
        h.insert(1155, write(compensation, 2, 1, 1));
        h.insert(1156, write(compensation, 3, 5, 1));
    }
    if (!fenn) {
        h.insert(152, read(trim));
        h.insert(153, write(trim, 0, 66));
        h.insert(154, read(serviceLock));
        h.insert(155, lock(servicePassword, true));
        h.insert(156, changePassword(servicePassword));
    } else {
        h.insert(135, write(relayTest, 0, 1));
        h.insert(136, read(relay));
        // Offset and length of each relay field, indexed by command number minus 137: command 141
        // has index 4 and writes the float at bytes 4-7.
        const int at[] = {0, 1, 2, 3, 4, 8, 12, 16, 20};
        const int length[] = {1, 1, 1, 1, 4, 4, 4, 4, 1};
        for (int i = 0; i < 9; ++i)
            h.insert(137 + i, write(relay, at[i], length[i]));
    }
    return h;
}
