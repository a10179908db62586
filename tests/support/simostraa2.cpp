/*
 * Plays a pressure transmitter whose settings are byte images in the device's memory table, mostly
 * served by two generic handlers that return an image or overwrite part of one. The device
 * function starts from a SimOstraA1 device, keeps its PAR and CALIB blocks and fills in the
 * images, whose lengths must suit the offsets in the handler table. Write protection and a
 * two-byte code guard some commands, and saving or restoring the settings takes two requests, with
 * the first remembered in memory. The static members at the end lend the helpers to models built
 * on this one.
 */
#include "simostraa2.h"

#include "simostraa1.h"

#include <QtEndian>
#include <cstring>

// The a2 prefix keeps these entries apart from the a1 ones, since both kinds share one memory
// table.
const QString SimOstraA2::modes = QStringLiteral("a2.modes");
const QString SimOstraA2::output = QStringLiteral("a2.output");
const QString SimOstraA2::root = QStringLiteral("a2.root");
const QString SimOstraA2::display = QStringLiteral("a2.display");
const QString SimOstraA2::reed = QStringLiteral("a2.reed");
const QString SimOstraA2::shift = QStringLiteral("a2.shift");
const QString SimOstraA2::hold = QStringLiteral("a2.hold");
const QString SimOstraA2::peaks = QStringLiteral("a2.peaks");
const QString SimOstraA2::polarity = QStringLiteral("a2.polarity");
const QString SimOstraA2::sensor = QStringLiteral("a2.sensor");
const QString SimOstraA2::displayState = QStringLiteral("a2.displayState");
const QString SimOstraA2::diagnostics = QStringLiteral("a2.diagnostics");
const QString SimOstraA2::masks = QStringLiteral("a2.masks");
const QString SimOstraA2::profile = QStringLiteral("a2.profile");
const QString SimOstraA2::code = QStringLiteral("a2.code");
const QString SimOstraA2::factoryCopy = QStringLiteral("a2.factory");
const QString SimOstraA2::pending = QStringLiteral("a2.pending");
const QString SimOstraA2::zeroSets = QStringLiteral("a2.zeroSets");
const QString SimOstraA2::squawks = QStringLiteral("a2.squawks");

namespace {

// High byte first, so 1.0 gives 3F 80 00 00. The PAR and CALIB blocks hold floats the other way
// round, so this must not be used to fill them.
QByteArray floatBytes(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    QByteArray bytes(4, '\0');
    qToBigEndian(bits, bytes.data());
    return bytes;
}

// Counters are decimal text, and a missing entry counts as 0. Tests can read from them how often a
// command was carried out.
void count(SimulatedDevice &d, const QString &name)
{
    d.memory.insert(name, QByteArray::number(d.memory.value(name).toInt() + 1));
}

// Looks the image up at each request, so a change made by a test or a write shows in the next
// reply. The request bytes are ignored.
SimHandler readImage(const QString &name)
{
    return [name](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(name)); };
}

// A write of `length` bytes into the image from `offset` on, read back.
SimHandler writeImage(const QString &name, int offset, int length)
{
    return [name, offset, length](SimulatedDevice &d, const QByteArray &data) {
        // Length is tested before protection, so a short request to a protected device is answered
        // with tooFewBytes. Bytes past the length are ignored and not echoed.
        if (data.size() < length)
            return SimReply::fail(SimCommands::tooFewBytes);
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        QByteArray image = d.memory.value(name);
        // Replaces the addressed bytes and keeps the rest: command 186 writes output bytes 10-17
        // and leaves 0-9, which command 129 writes.
        image.replace(offset, length, data.left(length));
        d.memory.insert(name, image);
        d.fieldDeviceStatus |= SimCommands::configChanged;
        ++d.configChangeCounter;
        return SimReply::ok(data.left(length));
    };
}

// A command the device refuses while it is write-protected, whatever the request holds.
SimHandler unlessProtected(SimHandler handler)
{
    return [handler](SimulatedDevice &d, const QByteArray &data) {
        // Comes before the handler's own checks, so a protected device answers writeProtected even
        // to a wrong code or a short request.
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        return handler(d, data);
    };
}

bool codeMatches(const SimulatedDevice &d, const QByteArray &data)
{
    // A request shorter than two bytes does not match, and bytes after the second are not looked
    // at. Where the code sits later in the request, the caller cuts off what precedes it.
    return data.size() >= 2 && data.left(2) == d.memory.value(SimOstraA2::code);
}

// Joins the images without lengths or separators, so restoreSettings must list the same names in
// the same order. As built by the device function they take 18, 12, 2, 1, 4, 5, 1 and 1 bytes, 44
// in all. The code, polarity and peaks are not part of the copy.
QByteArray settings(const SimulatedDevice &d)
{
    QByteArray copy;
    for (const QString &name : {SimOstraA2::output, SimOstraA2::root, SimOstraA2::display, SimOstraA2::reed,
                                SimOstraA2::shift, SimOstraA2::hold, SimOstraA2::masks, SimOstraA2::profile})
        copy += d.memory.value(name);
    return copy;
}

void restoreSettings(SimulatedDevice &d, const QByteArray &copy)
{
    int at = 0;
    for (const QString &name :
         {SimOstraA2::output, SimOstraA2::root, SimOstraA2::display, SimOstraA2::reed, SimOstraA2::shift,
          SimOstraA2::hold, SimOstraA2::masks, SimOstraA2::profile}) {
        // The piece length comes from the image now in memory, so an image must have the same
        // length as when it was saved. Output takes copy bytes 0-17, then root 18-29; a wrong
        // length would shift all that follow.
        const int size = d.memory.value(name).size();
        d.memory.insert(name, copy.mid(at, size));
        at += size;
    }
}

// The factory copy: the first request is taken up with a delayed response, the repeated one does
// the work.
SimHandler factory(int command, void (*work)(SimulatedDevice &))
{
    return [command, work](SimulatedDevice &d, const QByteArray &data) {
        // The code is checked on both requests. A wrong one leaves the pending entry alone, so the
        // next correct request can still complete the work.
        if (!codeMatches(d, data))
            return SimReply::fail(SimOstraA2::invalidPassword);
        const QByteArray tag = QByteArray::number(command);
        // One entry holds the number of the waiting command. After a first 123, a 136 replaces the
        // tag and is itself delayed, and the next 123 has to start over.
        if (d.memory.value(SimOstraA2::pending) != tag) {
            d.memory.insert(SimOstraA2::pending, tag);
            return SimReply::fail(SimOstraA2::delayedResponse);
        }
        // Cleared so that a third request counts as a new first one.
        d.memory.remove(SimOstraA2::pending);
        work(d);
        return SimReply::ok();
    };
}

SimReply zero(SimulatedDevice &d, const QByteArray &)
{
    d.values[0] = 0.0f;
    count(d, SimOstraA2::zeroSets);
    return SimReply::ok();
}

SimReply writeUnit(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    // The code is taken without a check, and the range and limit numbers stay as they are.
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = quint8(data[0]);
    return SimReply::ok(data.left(1));
}

SimReply writeTransferFunction(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    d.transferFunction = quint8(data[0]);
    return SimReply::ok(data.left(1));
}

// Command 54: what the device knows of one of its variables.
SimReply variableInformation(SimulatedDevice &d, const QByteArray &data)
{
    SimVariable variable;
    // The empty test guards data[0]. A missing variable number gets the same answer as an unknown
    // one.
    if (data.isEmpty() || !d.variable(quint8(data[0]), &variable))
        return SimReply::fail(SimCommands::invalidSelection);
    // The reply is 27 bytes: the variable number, three fixed bytes, the unit, four floats at
    // 5-20, the classification at 21 and five fixed bytes. Unit and classification belong to the
    // variable; limits, damping and span are the device's, whichever variable was asked for.
    QByteArray reply = data.left(1) + QByteArray::fromHex("000102") + QByteArray(1, char(variable.units));
    reply += floatBytes(d.upperTransducerLimit) + floatBytes(d.lowerTransducerLimit) + floatBytes(d.damping) +
             floatBytes(d.minimumSpan);
    reply += QByteArray(1, char(variable.classification)) + QByteArray(1, char(5)) +
             QByteArray::fromHex("00007D00");
    return SimReply::ok(reply);
}

SimReply resetPeaks(SimulatedDevice &d, const QByteArray &data)
{
    if (!codeMatches(d, data))
        return SimReply::fail(SimOstraA2::invalidPassword);
    // The user peaks start again at the present pressure.
    QByteArray image = d.memory.value(SimOstraA2::peaks);
    // The image is seven floats. Bytes 8-11 and 12-15, 0.5 and 99.0 at the start, both take the
    // present value; the other five stay.
    image.replace(8, 4, floatBytes(d.values[0]));
    image.replace(12, 4, floatBytes(d.values[0]));
    d.memory.insert(SimOstraA2::peaks, image);
    return SimReply::ok(data.left(2));
}

// The protection state at byte 0, the device's code at bytes 1-2.
SimReply writeProtection(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    // The code follows the state byte, so that byte is cut off for the comparison. Present
    // protection is not tested, or it could not be switched off again.
    if (!codeMatches(d, data.mid(1)))
        return SimReply::fail(SimOstraA2::invalidPassword);
    if (quint8(data[0]) > 1)
        return SimReply::fail(SimCommands::invalidSelection);
    d.writeProtect = quint8(data[0]);
    return SimReply::ok(data.left(3));
}

// The present code at bytes 0-1, the new one at bytes 2-3; not while the device is protected.
SimReply changeCode(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return SimReply::fail(SimCommands::tooFewBytes);
    // Tested here rather than through unlessProtected, so that a short request is still answered
    // with tooFewBytes first.
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    if (!codeMatches(d, data))
        return SimReply::fail(SimOstraA2::invalidPassword);
    // The new code counts from the next request on, also for the repeat of a pending 123 or 136.
    d.memory.insert(SimOstraA2::code, data.mid(2, 2));
    return SimReply::ok(data.left(4));
}

SimReply writePolarity(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) > 2)
        return SimReply::fail(SimCommands::invalidSelection);
    d.memory.insert(SimOstraA2::polarity, data.left(1));
    return SimReply::ok(data.left(1));
}

SimReply writeIdentifier(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    // High byte first: 12 34 56 gives 0x123456. The serial in PAR is not changed, so a later write
    // of block 0 by command 126 sets the id from that block again.
    d.deviceId = quint32(quint8(data[0])) << 16 | quint32(quint8(data[1])) << 8 | quint8(data[2]);
    return SimReply::ok(data.left(3));
}

SimReply squawk(SimulatedDevice &d, const QByteArray &data)
{
    // Only the value 2 is accepted and counted; an empty request is refused with the same code.
    if (data.isEmpty() || quint8(data[0]) != 2)
        return SimReply::fail(SimCommands::invalidSelection);
    count(d, SimOstraA2::squawks);
    return SimReply::ok(data.left(1));
}

} // namespace

SimulatedDevice SimOstraA2::device(int pollingAddress, quint32 deviceId)
{
    // This also brings the fields loaded from PAR: range 0 to 100, limits -100 and 250, damping
    // 0.5.
    SimulatedDevice d = SimOstraA1::device(pollingAddress, deviceId);
    d.expandedDeviceType = deviceType;
    // The reed state has an entry of its own in this model, so the a1 one would be a second copy
    // that no handler here uses.
    d.memory.remove(SimOstraA1::status);
    d.memory.remove(SimOstraA1::reed);
    d.memory.remove(SimOstraA1::version);
    d.additionalStatus = QByteArray::fromHex("0102080000000200"
                                             "80");

    d.memory.insert(modes, QByteArray::fromHex("000102"));
    // Two bytes and four floats make 18 bytes, which commands 129 and 186 write as 0-9 and 10-17.
    d.memory.insert(output, QByteArray::fromHex("0101") + floatBytes(3.75f) + floatBytes(22.5f) +
                                floatBytes(3.8f) + floatBytes(20.5f));
    d.memory.insert(root, floatBytes(0.5f) + floatBytes(1.0f) + floatBytes(0.25f));
    d.memory.insert(display, QByteArray::fromHex("0201"));
    d.memory.insert(reed, QByteArray::fromHex("00"));
    d.memory.insert(shift, floatBytes(0.0f));
    d.memory.insert(hold, QByteArray::fromHex("01") + floatBytes(2.0f));
    d.memory.insert(peaks, floatBytes(-1.0f) + floatBytes(120.0f) + floatBytes(0.5f) + floatBytes(99.0f) +
                               floatBytes(-20.0f) + floatBytes(60.0f) + floatBytes(45.0f));
    d.memory.insert(polarity, QByteArray::fromHex("02"));
    QByteArray material = QByteArray("316L stainless steel, FKM seal");
    // The 30 characters get 33 zero bytes, so the text field is 63 bytes long and the floats after
    // it start at image byte 66.
    material.append(QByteArray(63 - material.size(), '\0'));
    d.memory.insert(sensor, QByteArray::fromHex("010001") + material + floatBytes(-40.0f) +
                                floatBytes(85.0f) + QByteArray("0.1%"));
    d.memory.insert(displayState, QByteArray::fromHex("01"));
    d.memory.insert(diagnostics, QByteArray::fromHex("00000012340000000000"));
    d.memory.insert(masks, QByteArray::fromHex("3F"));
    d.memory.insert(profile, QByteArray::fromHex("00"));
    QByteArray codeBytes(2, '\0');
    // Stored high byte first, 12 34, because codeMatches compares it with the request bytes
    // directly.
    qToBigEndian(defaultCode, codeBytes.data());
    d.memory.insert(code, codeBytes);
    return d;
}

QByteArray SimOstraA2::floatBytes(float value)
{
    // The leading colons pick the function in the unnamed namespace. Without them this member
    // would call itself without end; the same holds for the four members below.
    return ::floatBytes(value);
}

SimHandler SimOstraA2::readImage(const QString &name)
{
    return ::readImage(name);
}

SimHandler SimOstraA2::writeImage(const QString &name, int offset, int length)
{
    return ::writeImage(name, offset, length);
}

SimHandler SimOstraA2::unlessProtected(SimHandler handler)
{
    return ::unlessProtected(std::move(handler));
}

bool SimOstraA2::codeMatches(const SimulatedDevice &device, const QByteArray &data)
{
    return ::codeMatches(device, data);
}

QHash<int, SimHandler> SimOstraA2::handlers()
{
    // Taken unwrapped, so a PAR write by command 126 changes the block and the device id but not
    // the range fields.
    const QHash<int, SimHandler> blocks = SimOstraA1::blockCommands();
    return {
        {43, zero},
        {44, writeUnit},
        {47, writeTransferFunction},
        {50, readImage(modes)},
        {54, variableInformation},
        {128, readImage(output)},
        {129, writeImage(output, 0, 10)},
        {130, readImage(root)},
        {131, writeImage(root, 0, 12)},
        {132, readImage(display)},
        {133, writeImage(display, 0, 2)},
        {134, readImage(reed)},
        {135, writeImage(reed, 0, 1)},
        {136, unlessProtected(
                  factory(136, [](SimulatedDevice &d) { restoreSettings(d, d.memory.value(factoryCopy)); }))},
        {145, readImage(shift)},
        {146, writeImage(shift, 0, 4)},
        {174, readImage(hold)},
        {175, writeImage(hold, 0, 5)},
        {176, readImage(peaks)},
        {177, unlessProtected(resetPeaks)},
        {178, readImage(polarity)},
        {179, unlessProtected(writePolarity)},
        {162, writeProtection},
        {163, changeCode},
        {180, readImage(sensor)},
        {184, readImage(displayState)},
        {185, readImage(diagnostics)},
        {186, writeImage(output, 10, 8)},
        {187, readImage(masks)},
        {188, writeImage(masks, 0, 1)},
        {189, squawk},
        {190, readImage(profile)},
        {191, writeImage(profile, 0, 1)},
        {123, factory(123, [](SimulatedDevice &d) { d.memory.insert(factoryCopy, settings(d)); })},
        {124, unlessProtected(writeIdentifier)},
        {125, blocks.value(125)},
        {126, blocks.value(126)},
    };
}
