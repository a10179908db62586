/*
 * Simulates a two-level field device for tests: one function builds its starting state, the other
 * returns a table that maps command numbers to the handlers answering them. Device-specific state
 * lives in the device's memory as named byte images, so a handler mostly copies bytes between a
 * request and an image. Shared factories make the plain read and write handlers, and hand-written
 * ones cover units, access codes, peaks and protection. Handlers check a request before they
 * change state, and keep nothing themselves between calls: whatever must survive goes into the
 * SimulatedDevice passed in.
 */
#include "simbolka.h"

#include "simframe.h"

const QString SimBolkA::modes = QStringLiteral("bolka.modes");
const QString SimBolkA::output = QStringLiteral("bolka.output");
const QString SimBolkA::display = QStringLiteral("bolka.display");
// A prefix, not a complete key: the images are stored under this name plus "0" or "1" for the
// channel. The coefficients name works the same way.
const QString SimBolkA::shift = QStringLiteral("bolka.shift");
const QString SimBolkA::hold = QStringLiteral("bolka.hold");
const QString SimBolkA::peaks = QStringLiteral("bolka.peaks");
const QString SimBolkA::polarity = QStringLiteral("bolka.polarity");
const QString SimBolkA::sensor = QStringLiteral("bolka.sensor");
const QString SimBolkA::coefficients = QStringLiteral("bolka.coefficients");
const QString SimBolkA::displayState = QStringLiteral("bolka.displayState");
const QString SimBolkA::diagnostics = QStringLiteral("bolka.diagnostics");
const QString SimBolkA::masks = QStringLiteral("bolka.masks");
const QString SimBolkA::profile = QStringLiteral("bolka.profile");
const QString SimBolkA::modification = QStringLiteral("bolka.modification");
const QString SimBolkA::code = QStringLiteral("bolka.code");
const QString SimBolkA::factoryCopy = QStringLiteral("bolka.factory");
// Holds the number, as text, of the factory command that was answered with a delayed response and
// awaits its repeat. The entry is absent when none is waiting.
const QString SimBolkA::pending = QStringLiteral("bolka.pending");
const QString SimBolkA::indicator = QStringLiteral("bolka.indicator");
// This key and the three after it hold event counters as decimal text, which a test can read to
// see how often an action really ran.
const QString SimBolkA::restores = QStringLiteral("bolka.restores");
const QString SimBolkA::saves = QStringLiteral("bolka.saves");
const QString SimBolkA::zeroSets = QStringLiteral("bolka.zeroSets");
const QString SimBolkA::peakResets = QStringLiteral("bolka.peakResets");

namespace {

using F = SimFrame;

// The settings a factory copy holds and a restore brings back.
const QStringList &settingImages()
{
    // The order here is the layout of the factory copy, since saving and restoring both walk this
    // list. Images left out, such as the access code, sensor and peaks, are untouched by a
    // restore. Being local to the function, the list is built at the first call, when the names it
    // uses are ready.
    static const QStringList names{SimBolkA::output,       SimBolkA::display,      SimBolkA::shift + "0",
                                   SimBolkA::shift + "1",  SimBolkA::hold,         SimBolkA::polarity,
                                   SimBolkA::masks,        SimBolkA::profile};
    return names;
}

void count(SimulatedDevice &d, const QString &name)
{
    // A counter that does not exist yet reads as an empty array, which converts to 0, so the first
    // event stores "1".
    d.memory.insert(name, QByteArray::number(d.memory.value(name).toInt() + 1));
}

// Compares the two bytes starting at `at` with the stored code. The size test comes first, so a
// short request counts as a wrong code.
bool codeMatches(const SimulatedDevice &d, const QByteArray &data, int at = 0)
{
    return data.size() >= at + 2 && data.mid(at, 2) == d.memory.value(SimBolkA::code);
}

SimHandler readImage(const QString &name)
{
    return [name](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(name)); };
}

// A write of `length` bytes into the image from `offset` on, echoed.
SimHandler writeImage(const QString &name, int offset, int length)
{
    return [name, offset, length](SimulatedDevice &d, const QByteArray &data) {
        // Both refusals come before any change, so a failed write leaves the image, the status bit
        // and the change counter as they were.
        if (data.size() < length)
            return SimReply::fail(SimCommands::tooFewBytes);
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        QByteArray image = d.memory.value(name);
        // Exactly `length` bytes are exchanged for as many new ones, so an image that covers the
        // range keeps its size, which restoreSettings relies on. Surplus request bytes are
        // ignored.
        image.replace(offset, length, data.left(length));
        d.memory.insert(name, image);
        // Every accepted write marks the configuration as changed, even when the new bytes equal
        // the old ones.
        d.fieldDeviceStatus |= SimCommands::configChanged;
        ++d.configChangeCounter;
        return SimReply::ok(data.left(length));
    };
}

// Commands 145, 146 and 183 name the channel in their first byte and echo it.
bool channelOf(const QByteArray &data, QString *suffix)
{
    // The cast makes bytes from 0x80 up large positive numbers instead of negative ones, so they
    // fail the range test too. Only 0 and 1 pass, giving the suffixes "0" and "1" used in the
    // image names.
    if (data.isEmpty() || quint8(data[0]) > 1)
        return false;
    *suffix = QString::number(int(data[0]));
    return true;
}

SimHandler readChannel(const QString &name)
{
    return [name](SimulatedDevice &d, const QByteArray &data) {
        QString channel;
        if (!channelOf(data, &channel))
            return SimReply::fail(19);
        return SimReply::ok(data.left(1) + d.memory.value(name + channel));
    };
}

SimReply writeShift(SimulatedDevice &d, const QByteArray &data)
{
    QString channel;
    if (!channelOf(data, &channel))
        return SimReply::fail(19);
    // The channel byte is cut off and the rest goes through the common image write, which brings
    // the length check, write protection and change marking with it. A request therefore needs
    // five bytes: one for the channel and four for the value.
    const SimReply written = writeImage(SimBolkA::shift + channel, 0, 4)(d, data.mid(1));
    if (written.responseCode != 0)
        return written;
    // The inner write echoed only the four value bytes, so the reply is taken from the request
    // again to include the channel.
    return SimReply::ok(data.left(5));
}

// The factory save and restore: the first request is taken up with a delayed response, the
// repeated one does the work.
SimHandler factory(int command, void (*work)(SimulatedDevice &))
{
    return [command, work](SimulatedDevice &d, const QByteArray &data) {
        // The code is checked on the first request and on the repeat. A wrong code changes
        // nothing, so a waiting command stays waiting.
        if (!codeMatches(d, data))
            return SimReply::fail(SimBolkA::invalidPassword);
        const QByteArray tag = QByteArray::number(command);
        // Save and restore share one pending entry, so starting one displaces the other. After 123
        // and then 136, the entry holds "136" and both calls were answered with a delay; another
        // 123 is then delayed again, while a 136 would have run the restore.
        if (d.memory.value(SimBolkA::pending) != tag) {
            d.memory.insert(SimBolkA::pending, tag);
            return SimReply::fail(SimBolkA::delayedResponse);
        }
        // Clearing the entry makes the next request of this command start a new two-step exchange.
        d.memory.remove(SimBolkA::pending);
        work(d);
        // The restore, command 136, echoes the two code bytes, while the save answers with no
        // data.
        return SimReply::ok(command == 136 ? data.left(2) : QByteArray());
    };
}

void saveSettings(SimulatedDevice &d)
{
    QByteArray copy;
    // The images are joined without lengths or separators, so the copy can only be split again by
    // the sizes of the current images.
    for (const QString &name : settingImages())
        copy += d.memory.value(name);
    d.memory.insert(SimBolkA::factoryCopy, copy);
    count(d, SimBolkA::saves);
}

void restoreSettings(SimulatedDevice &d)
{
    const QByteArray copy = d.memory.value(SimBolkA::factoryCopy);
    int at = 0;
    for (const QString &name : settingImages()) {
        // The size of each current image tells how much of the copy belongs to it. With the
        // starting images, output takes bytes 0 to 17, display 18 and 19, the two shifts 20 to 27,
        // hold 28 to 32, and polarity, masks and profile one byte each, 36 in all. An image whose
        // size changed since the save would shift all those after it.
        const int size = d.memory.value(name).size();
        d.memory.insert(name, copy.mid(at, size));
        at += size;
    }
    count(d, SimBolkA::restores);
}

SimReply zero(SimulatedDevice &d, const QByteArray &)
{
    // The request data is ignored: only the primary value is set to zero, and the event is
    // counted.
    d.values[0] = 0.0f;
    count(d, SimBolkA::zeroSets);
    return SimReply::ok();
}

SimReply writePvUnit(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    const quint8 unit = quint8(data[0]);
    if (unit != 45 && unit != 49)
        return SimReply::fail(SimCommands::invalidSelection);
    // The range follows the unit it is given in.
    if (unit != d.rangeUnits) {
        const float factor = unit == 45 ? 0.001f : 1000.0f;
        d.upperRange *= factor;
        d.lowerRange *= factor;
        d.values[0] *= factor;
    }
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = unit;
    return SimReply::ok(data.left(1));
}

// Command 54: what the device knows of one of its variables.
SimReply variableInformation(SimulatedDevice &d, const QByteArray &data)
{
    SimVariable variable;
    // The lookup fills `variable` and reports whether the code is known, so an unknown code is
    // refused before the structure is used.
    if (data.isEmpty() || !d.variable(quint8(data[0]), &variable))
        return SimReply::fail(SimCommands::invalidSelection);
    QByteArray reply = data.left(1) + F::uintBytes(0x010203, 3) + QByteArray(1, char(variable.units));
    for (float f : {d.upperTransducerLimit, d.lowerTransducerLimit, d.damping, d.minimumSpan})
        reply += F::floatBytes(f);
    return SimReply::ok(reply + QByteArray(1, char(variable.classification)) + QByteArray(1, char(5)) +
                        F::uintBytes(32000, 4));
}

// Command 53: the unit of level 1 or 2.
SimReply writeVariableUnits(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 2)
        return SimReply::fail(SimCommands::tooFewBytes);
    const int variable = quint8(data[0]);
    const quint8 unit = quint8(data[1]);
    if (variable > 1 || (unit != 45 && unit != 49))
        return SimReply::fail(SimCommands::invalidSelection);
    SimVariable v;
    // The present entry is loaded first so that storing it back changes the unit and keeps its
    // other fields.
    d.variable(variable, &v);
    v.units = unit;
    d.variables.insert(variable, v);
    return SimReply::ok(data.left(2));
}

// The trims of commands 80 and 81 serve both levels: the device keeps one set of points.
SimHandler eitherLevel(int command)
{
    return [command](SimulatedDevice &d, const QByteArray &data) {
        if (data.isEmpty() || quint8(data[0]) > 1)
            return SimReply::fail(SimCommands::invalidSelection);
        // The built-in handler is always given selector 0, on a copy of the request, so the
        // original selector is still there for the reply. Commands 82 and 83 go through this
        // wrapper as well.
        QByteArray asFirst = data;
        asFirst[0] = 0;
        SimReply reply = SimCommands::builtIn(command)(d, asFirst);
        // A request for level 1 must be answered with 1, not with the 0 the built-in handler saw.
        // A reply without data has no first byte to replace and is passed on as it is.
        if (!reply.data.isEmpty())
            reply.data[0] = data[0];
        return reply;
    };
}

SimReply resetUserPeaks(SimulatedDevice &d, const QByteArray &data)
{
    if (!codeMatches(d, data))
        return SimReply::fail(SimBolkA::invalidPassword);
    // The user peaks of both levels start again at the present levels.
    QByteArray image = d.memory.value(SimBolkA::peaks);
    for (int level = 0; level < 2; ++level) {
        const QByteArray now = F::floatBytes(d.values[level]);
        // Each level has 16 bytes of four floats, and the last two are the user peaks. They lie at
        // bytes 8 and 12 for the first level and at 24 and 28 for the second; the other floats
        // stay unchanged.
        image.replace(16 * level + 8, 4, now);
        image.replace(16 * level + 12, 4, now);
    }
    d.memory.insert(SimBolkA::peaks, image);
    count(d, SimBolkA::peakResets);
    return SimReply::ok(data.left(2));
}

SimReply writeProtection(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) > 1)
        return SimReply::fail(SimCommands::invalidSelection);
    // The code follows the new state byte, so it is compared from byte 1.
    if (!codeMatches(d, data, 1))
        return SimReply::fail(SimBolkA::invalidPassword);
    d.writeProtect = quint8(data[0]);
    return SimReply::ok(data.left(3));
}

SimReply changeCode(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (!codeMatches(d, data))
        return SimReply::fail(SimBolkA::invalidPassword);
    // Bytes 0 and 1 carry the present code and bytes 2 and 3 the new one, which the very next
    // request must use.
    d.memory.insert(SimBolkA::code, data.mid(2, 2));
    return SimReply::ok(data.left(4));
}

SimReply indicatorTest(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) > 2)
        return SimReply::fail(SimCommands::invalidSelection);
    // Values are appended rather than overwritten, so the image records the whole sequence: tests
    // 1, 2 and 0 leave three bytes in that order.
    d.memory[SimBolkA::indicator].append(data[0]);
    return SimReply::ok(data.left(1));
}

SimReply writeIdentifier(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    d.deviceId = F::toUint(data, 0, 3);
    return SimReply::ok(data.left(3));
}

} // namespace

SimulatedDevice SimBolkA::device(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    // PV level 1 and QV level 2 in millimetres, SV the sensor and TV the device temperature.
    const quint8 units[] = {49, 32, 32, 49};
    const float values[] = {1250.0f, 18.5f, 24.0f, 800.0f};
    for (int i = 0; i < 4; ++i) {
        d.units[i] = units[i];
        d.values[i] = values[i];
    }
    // These entries are keyed by variable code, which runs in another order than the arrays above:
    // code 1 is the second level and codes 2 and 3 are the temperatures.
    d.variables.insert(0, SimVariable{0, 49, 1250.0f, 0xC0});
    d.variables.insert(1, SimVariable{0, 49, 800.0f, 0xC0});
    d.variables.insert(2, SimVariable{0, 32, 18.5f, 0xC0});
    d.variables.insert(3, SimVariable{0, 32, 24.0f, 0xC0});
    d.rangeUnits = d.transducerLimitUnits = d.trimUnits = 49;
    d.lowerRange = 0.0f;
    d.upperRange = 2500.0f;
    d.upperTransducerLimit = 6000.0f;
    d.lowerTransducerLimit = 0.0f;
    d.minimumSpan = 10.0f;
    d.damping = 1.0f;
    // The figures agree with each other: a level of 1250 in a range of 0 to 2500 is 50 percent,
    // which on a 4 to 20 mA loop is 12 mA.
    d.loopCurrent = 12.0f;
    d.percentOfRange = 50.0f;
    d.additionalStatus = QByteArray::fromHex("0102000000000200" "80");

    d.memory.insert(modes, QByteArray::fromHex("00020301"));
    // Two bytes and four floats, 18 bytes in all. Command 129 writes the first 10 and command 186
    // the last 8, so a change of this layout must be matched in the handler table.
    d.memory.insert(output, QByteArray::fromHex("0101") + F::floatBytes(3.75f) + F::floatBytes(22.5f) +
                                F::floatBytes(3.8f) + F::floatBytes(20.5f));
    d.memory.insert(display, QByteArray::fromHex("0200"));
    d.memory.insert(shift + "0", F::floatBytes(12.5f));
    d.memory.insert(shift + "1", F::floatBytes(-4.0f));
    d.memory.insert(hold, QByteArray::fromHex("02") + F::floatBytes(5.0f));
    QByteArray peakImage;
    // Four floats for each level, then three more that resetUserPeaks does not touch.
    for (float f : {10.0f, 2400.0f, 100.0f, 2000.0f, 5.0f, 1900.0f, 50.0f, 1500.0f, -20.0f, 60.0f, 45.0f})
        peakImage += F::floatBytes(f);
    d.memory.insert(peaks, peakImage);
    d.memory.insert(polarity, QByteArray::fromHex("01"));
    // 63 characters of material: the whole field is text.
    const QByteArray material = QByteArray("Stainless steel 12X18H10T, PTFE insulated probe, FKM sealing ring").left(63);
    d.memory.insert(sensor, QByteArray::fromHex("020002") + material.leftJustified(63, '\0') + F::floatBytes(-40.0f) +
                                F::floatBytes(85.0f) + QByteArray("0.5%"));
    d.memory.insert(coefficients + "0", F::floatBytes(1.0f) + F::floatBytes(0.0f));
    d.memory.insert(coefficients + "1", F::floatBytes(1.25f) + F::floatBytes(-3.5f));
    d.memory.insert(displayState, QByteArray::fromHex("01"));
    d.memory.insert(diagnostics, QByteArray::fromHex("0102031234050a0b0c0d"));
    d.memory.insert(masks, QByteArray::fromHex("2D"));
    d.memory.insert(profile, QByteArray::fromHex("01"));
    d.memory.insert(modification, QByteArray::fromHex("01"));
    d.memory.insert(code, F::uintBytes(defaultCode, 2));
    // Must come after all setting images are filled, because the copy takes their contents as they
    // are now. The counter is then removed, so that only saves made by command are counted.
    saveSettings(d);
    d.memory.remove(saves);
    return d;
}

QHash<int, SimHandler> SimBolkA::handlers()
{
    return {
        {43, zero},
        {44, writePvUnit},
        {50, readImage(modes)},
        {51, writeImage(modes, 0, 4)},
        {53, writeVariableUnits},
        {54, variableInformation},
        {80, eitherLevel(80)},
        {81, eitherLevel(81)},
        {82, eitherLevel(82)},
        {83, eitherLevel(83)},
        {128, readImage(output)},
        {129, writeImage(output, 0, 10)},
        {132, readImage(display)},
        {133, writeImage(display, 0, 2)},
        {136, factory(136, restoreSettings)},
        {145, readChannel(shift)},
        {146, writeShift},
        {162, writeProtection},
        {163, changeCode},
        {174, readImage(hold)},
        {175, writeImage(hold, 0, 5)},
        {176, readImage(peaks)},
        {177, resetUserPeaks},
        {178, readImage(polarity)},
        {179, writeImage(polarity, 0, 1)},
        {180, readImage(sensor)},
        {183, readChannel(coefficients)},
        {184, readImage(displayState)},
        {185, readImage(diagnostics)},
        {186, writeImage(output, 10, 8)},
        {187, readImage(masks)},
        {188, writeImage(masks, 0, 1)},
        {189, indicatorTest},
        {190, readImage(profile)},
        {191, writeImage(profile, 0, 1)},
        {194, readImage(modification)},
        {195, writeImage(modification, 0, 1)},
        {123, factory(123, saveSettings)},
        {124, writeIdentifier},
    };
}
