/*
 * Answers the built-in commands of a simulated device. builtIn looks up a function by command
 * number; that function gets the device and the request data, reads or changes the device, and
 * returns the reply data or a response code. Writes such as those of the tag, the range and the
 * damping check the length first, then the write protection, and only then store the values, call
 * markChanged and echo the bytes they took. What one command stores in the device is what the
 * later ones report, and commands 45 and 46 depend on command 40 having fixed the current before.
 */
#include "simcommands.h"

#include "simframe.h"

#include <QHash>

namespace {

SimReply ok(const QByteArray &data)
{
    return SimReply::ok(data);
}

SimReply fail(quint8 code)
{
    return SimReply::fail(code);
}

// Called once a write has passed its checks, so a refused request leaves both marks alone. Command
// 38 clears the flag but not the counter, which therefore still shows that something changed in
// between.
void markChanged(SimulatedDevice &d)
{
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
}

// The year goes out as the raw byte writeTag stored, with no conversion either way.
QByteArray date(const SimulatedDevice &d)
{
    QByteArray b;
    b.append(char(d.day));
    b.append(char(d.month));
    b.append(char(d.year));
    return b;
}

SimReply identity(SimulatedDevice &d, const QByteArray &)
{
    return ok(d.identity());
}

SimReply primaryVariable(SimulatedDevice &d, const QByteArray &)
{
    return ok(QByteArray(1, char(d.units[0])) + SimFrame::floatBytes(d.values[0]));
}

// The percentage is a stored field, not worked out from the current or the range, so a test that
// changes those has to set it as well.
SimReply loopCurrent(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::floatBytes(d.drivenCurrent()) + SimFrame::floatBytes(d.percentOfRange));
}

// The reply always carries four unit and value pairs, whether or not the device uses them all: 4 +
// 4 × 5 = 24 bytes.
SimReply dynamicVariables(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b = SimFrame::floatBytes(d.drivenCurrent());
    for (int i = 0; i < 4; ++i)
        b += QByteArray(1, char(d.units[i])) + SimFrame::floatBytes(d.values[i]);
    return ok(b);
}

SimReply writePollingAddress(SimulatedDevice &d, const QByteArray &data)
{
    // The loop current mode came with revision 6: an older device takes the address alone and
    // refuses a request of another length, as it counts the bytes.
    const bool older = d.universalRevision < 6;
    if (data.isEmpty() || (older && data.size() != 1))
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    const quint8 address = quint8(data[0]);
    if (address > 63)
        return fail(SimCommands::invalidSelection);
    d.pollingAddress = address;
    // With one byte the loop current mode stays as it was. Data 05 01 sets address 5 and mode 1
    // and is echoed whole; anything behind the second byte is ignored.
    const bool withMode = data.size() > 1;
    if (withMode)
        d.loopCurrentMode = quint8(data[1]);
    markChanged(d);
    return ok(data.left(withMode ? 2 : 1));
}

SimReply loopConfiguration(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b;
    b.append(char(d.pollingAddress));
    b.append(char(d.loopCurrentMode));
    return ok(b);
}

SimReply classifications(SimulatedDevice &d, const QByteArray &)
{
    return ok(QByteArray(reinterpret_cast<const char *>(d.classifications), 4));
}

// A device with another tag stays silent instead of refusing, because the request goes to every
// device on the line and only the one meant may answer.
SimReply identityByTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 6 || SimFrame::unpackAscii(data.left(6)) != d.tag)
        return SimReply{0, {}, true};
    return ok(d.identity());
}

SimReply readMessage(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::packAscii(d.message, 24));
}

// Packed ASCII puts four characters into three bytes, so 6 bytes hold a tag of 8 characters and 12
// a descriptor of 16. With the date this makes 21 bytes, the same layout writeTag takes apart at
// offsets 0, 6 and 18.
SimReply readTag(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::packAscii(d.tag, 6) + SimFrame::packAscii(d.descriptor, 12) + date(d));
}

// The upper limit goes before the lower one, as in readOutputInfo and writeRange; swapping them
// would still give a reply of valid length.
SimReply readTransducerInfo(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::uintBytes(d.transducerSerial, 3) + QByteArray(1, char(d.transducerLimitUnits)) +
              SimFrame::floatBytes(d.upperTransducerLimit) + SimFrame::floatBytes(d.lowerTransducerLimit) +
              SimFrame::floatBytes(d.minimumSpan));
}

SimReply readOutputInfo(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b;
    b.append(char(d.alarmSelection));
    b.append(char(d.transferFunction));
    b.append(char(d.rangeUnits));
    b += SimFrame::floatBytes(d.upperRange) + SimFrame::floatBytes(d.lowerRange) +
         SimFrame::floatBytes(d.damping);
    b.append(char(d.writeProtect));
    b.append(char(250));
    b.append(char(d.analogFlags));
    return ok(b);
}

SimReply readFinalAssembly(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::uintBytes(d.finalAssembly, 3));
}

SimReply readLongTag(SimulatedDevice &d, const QByteArray &)
{
    // 32 Latin-1 bytes, NUL-filled behind a shorter tag.
    QByteArray b = d.longTag.toLatin1().left(32);
    // The count cannot go negative, since left(32) has already cut a longer tag.
    b.append(QByteArray(32 - b.size(), '\0'));
    return ok(b);
}

SimReply writeMessage(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 24)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.message = SimFrame::unpackAscii(data.left(24));
    markChanged(d);
    return ok(data.left(24));
}

SimReply writeTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 21)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.tag = SimFrame::unpackAscii(data.left(6));
    d.descriptor = SimFrame::unpackAscii(data.mid(6, 12));
    d.day = quint8(data[18]);
    d.month = quint8(data[19]);
    d.year = quint8(data[20]);
    markChanged(d);
    return ok(data.left(21));
}

SimReply writeFinalAssembly(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.finalAssembly = SimFrame::toUint(data, 0, 3);
    markChanged(d);
    return ok(data.left(3));
}

SimReply writeLongTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 32)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    const QByteArray field = data.left(32);
    // The text ends at the first NUL or after 32 bytes. A tag that fills the field has no NUL, so
    // the length has to be bounded.
    d.longTag = QString::fromLatin1(field.constData(), int(qstrnlen(field.constData(), 32)));
    markChanged(d);
    return ok(field);
}

SimReply resetConfigChanged(SimulatedDevice &d, const QByteArray &data)
{
    // From revision 7 on the master names the counter it saw; an older master sends nothing.
    if (data.size() >= 2 && SimFrame::toUint(data, 0, 2) != d.configChangeCounter)
        return fail(SimCommands::counterMismatch);
    // The cast is needed because ~ works on int; the mask left is 0xBF, which keeps the other
    // status bits. When the master names a counter that is out of date, this line is not reached
    // and the flag stays set.
    d.fieldDeviceStatus &= quint8(~SimCommands::configChanged);
    return ok(d.universalRevision >= 7 ? SimFrame::uintBytes(d.configChangeCounter, 2) : QByteArray());
}

SimReply additionalStatus(SimulatedDevice &d, const QByteArray &)
{
    return ok(d.additionalStatus);
}

SimReply writeDamping(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.damping = SimFrame::toFloat(data, 0);
    markChanged(d);
    return ok(data.left(4));
}

// The unit is byte 0, the upper value starts at byte 1 and the lower at byte 5. The numbers are
// stored in the unit they came with, without conversion.
SimReply writeRange(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 9)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.rangeUnits = quint8(data[0]);
    d.upperRange = SimFrame::toFloat(data, 1);
    d.lowerRange = SimFrame::toFloat(data, 5);
    markChanged(d);
    return ok(data.left(9));
}

SimReply writeTransducerSerial(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.transducerSerial = SimFrame::toUint(data, 0, 3);
    markChanged(d);
    return ok(data.left(3));
}

SimReply writeResponsePreambles(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    const quint8 count = quint8(data[0]);
    if (count < 5 || count > 20)
        return fail(SimCommands::invalidSelection);
    d.replyPreambles = count;
    markChanged(d);
    return ok(data.left(1));
}

// The reply holds the extended status, 8 bytes for each requested code and four zero bytes: two
// codes give 1 + 16 + 4 = 21 bytes. Codes beyond the eighth are ignored.
SimReply deviceVariables(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    QByteArray b(1, char(d.extendedStatus));
    for (int i = 0; i < qMin(8, int(data.size())); ++i) {
        const quint8 code = quint8(data[i]);
        SimVariable v;
        // One unknown code refuses the whole request; the slots already gathered are dropped.
        if (!d.variable(code, &v))
            return fail(SimCommands::invalidSelection);
        b.append(char(code));
        b.append(char(v.classification));
        b.append(char(v.units));
        b += SimFrame::floatBytes(v.value);
        b.append(char(v.status));
    }
    return ok(b + SimFrame::uintBytes(0, 4));
}

SimReply fixCurrent(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return fail(SimCommands::tooFewBytes);
    if (d.loopCurrentMode == 0)
        return fail(SimCommands::multidrop);
    d.fixedCurrent = SimFrame::toFloat(data, 0);
    // Zero is the request to leave the fixed current mode, not a current of 0 mA. The stored value
    // is also what trimCurrent compares with. The configuration is not marked changed, as nothing
    // lasting was set.
    if (d.fixedCurrent != 0.0f)
        d.fieldDeviceStatus |= SimCommands::currentFixed;
    else
        d.fieldDeviceStatus &= quint8(~SimCommands::currentFixed);
    return ok(data.left(4));
}

SimReply resetDevice(SimulatedDevice &d, const QByteArray &)
{
    ++d.resets;
    // The same end of the fixed current as command 40 with 0 brings about, so a trim after a reset
    // needs command 40 again.
    d.fixedCurrent = 0.0f;
    d.fieldDeviceStatus &= quint8(~SimCommands::currentFixed);
    return ok({});
}

SimReply trimCurrent(SimulatedDevice &d, const QByteArray &data, float at, float &measured)
{
    if (data.size() < 4)
        return fail(SimCommands::tooFewBytes);
    // Exact comparison works because 4 and 20 have exact float forms. The order is command 40 with
    // 4.0, then 45 with the measured value, say 4.02; then 40 with 20.0 and 46. A value of 4.01 in
    // command 40 would get command 45 refused.
    if (d.fixedCurrent != at)
        return fail(SimCommands::wrongCurrentMode);
    // A reference into the device: the caller picks the field, and it is written only after both
    // checks.
    measured = SimFrame::toFloat(data, 0);
    return ok(data.left(4));
}

SimReply trimZero(SimulatedDevice &d, const QByteArray &data)
{
    return trimCurrent(d, data, 4.0f, d.dacZeroMeasured);
}

SimReply trimGain(SimulatedDevice &d, const QByteArray &data)
{
    return trimCurrent(d, data, 20.0f, d.dacGainMeasured);
}

SimReply readTrimPoints(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    if (data[0] != 0)
        return fail(SimCommands::invalidSelection);
    return ok(data.left(1) + QByteArray(1, char(d.trimUnits)) + SimFrame::floatBytes(d.trimLowerPoint) +
              SimFrame::floatBytes(d.trimUpperPoint));
}

// The reply is 23 bytes: three single bytes and five floats. The four limits are the ones
// writeTrimPoint holds a new point against.
SimReply readTrimGuidelines(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    if (data[0] != 0)
        return fail(SimCommands::invalidSelection);
    QByteArray b = data.left(1);
    b.append(char(d.trimPoints));
    b.append(char(d.trimUnits));
    for (float f : {d.trimLowerMin, d.trimLowerMax, d.trimUpperMin, d.trimUpperMax, d.trimMinSpan})
        b += SimFrame::floatBytes(f);
    return ok(b);
}

// The trim point arrives in the unit of request byte 2: the device takes it in its trim unit, a
// pressure converted from another pressure unit, any other unit refused.
SimReply writeTrimPoint(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 7)
        return fail(SimCommands::tooFewBytes);
    if (data[0] != 0)
        return fail(SimCommands::invalidSelection);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    const int point = quint8(data[1]);
    bool known = false;
    const float value =
        float(SimCommands::convert(SimFrame::toFloat(data, 3), quint8(data[2]), d.trimUnits, &known));
    // This has to come before the limits are compared: for an unknown pair convert hands back the
    // number unconverted, and it could fall between the limits by chance.
    if (!known)
        return fail(SimCommands::invalidUnits);
    // Bit 0 of trimPoints allows the lower point and bit 1 the upper. Both limits are included and
    // count in the trim unit, so the converted value is compared. A point that is not allowed, a
    // point number other than 1 or 2 and a NaN all end in the same refusal.
    if (point == 1 && (d.trimPoints & 1) && value >= d.trimLowerMin && value <= d.trimLowerMax)
        d.trimLowerPoint = value;
    else if (point == 2 && (d.trimPoints & 2) && value >= d.trimUpperMin && value <= d.trimUpperMax)
        d.trimUpperPoint = value;
    else
        return fail(SimCommands::trimValueOutside);
    markChanged(d);
    // The echo carries the value in the sender's unit, while command 80 reports it in the trim
    // unit.
    return ok(data.left(7));
}

SimReply resetTrim(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    if (data[0] != 0)
        return fail(SimCommands::invalidSelection);
    d.trimLowerPoint = 0.0f;
    d.trimUpperPoint = 100.0f;
    markChanged(d);
    return ok(data.left(1));
}

} // namespace

double SimCommands::convert(double value, quint8 from, quint8 to, bool *ok)
{
    // Pascals in one unit: Па, кПа, МПа, кгс/см², кгс/м², мм рт. ст., мм вод. ст., бар, мбар, атм.
    static const QHash<quint8, double> pascals{{11, 1.0},      {12, 1000.0},  {237, 1e6},     {10, 98066.5},
                                               {176, 9.80665}, {5, 133.322},  {239, 9.80665}, {7, 100000.0},
                                               {8, 100.0},     {14, 101325.0}};
    *ok = true;
    // Equal codes pass before the table is asked, so units that are no pressures work too, such as
    // 49 to 49 on the level transmitters.
    if (from == to)
        return value;
    if (pascals.contains(from) && pascals.contains(to))
        return value * pascals.value(from) / pascals.value(to);
    *ok = false;
    // The value comes back unchanged, so the caller has to look at ok, which must not be null.
    return value;
}

bool SimCommands::startsDelayed(SimulatedDevice &device, int command)
{
    static const QString pending = QStringLiteral("sim.delayedPending");
    const QByteArray number = QByteArray::number(command);
    // The device remembers one waiting command. If 123 is started and 136 comes next, 136 takes
    // its place, and a further 123 starts afresh instead of doing the work.
    if (device.memory.value(pending) != number) {
        device.memory.insert(pending, number);
        return true;
    }
    // Forgetting the number makes the next request of this command a first one again.
    device.memory.remove(pending);
    return false;
}

SimHandler SimCommands::builtIn(int command)
{
    static const QHash<int, SimReply (*)(SimulatedDevice &, const QByteArray &)> table = {
        {0, identity},
        {1, primaryVariable},
        {2, loopCurrent},
        {3, dynamicVariables},
        {6, writePollingAddress},
        {7, loopConfiguration},
        {8, classifications},
        {9, deviceVariables},
        {11, identityByTag},
        {12, readMessage},
        {13, readTag},
        {14, readTransducerInfo},
        {15, readOutputInfo},
        {16, readFinalAssembly},
        {17, writeMessage},
        {18, writeTag},
        {19, writeFinalAssembly},
        {20, readLongTag},
        {22, writeLongTag},
        {34, writeDamping},
        {35, writeRange},
        {38, resetConfigChanged},
        {40, fixCurrent},
        {42, resetDevice},
        {45, trimZero},
        {46, trimGain},
        {48, additionalStatus},
        {49, writeTransducerSerial},
        {59, writeResponsePreambles},
        {80, readTrimPoints},
        {81, readTrimGuidelines},
        {82, writeTrimPoint},
        {83, resetTrim},
    };
    const auto f = table.value(command);
    // A number missing from the table gives a null pointer and so an empty handler, which the
    // caller has to test for before calling it.
    return f ? SimHandler(f) : SimHandler();
}
