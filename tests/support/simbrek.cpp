/*
 * Builds two simulated level transmitters and the command tables that answer for them. levelDevice
 * lays down the common state, and deviceA and deviceB add what differs between the models. The
 * handlers keep no state of their own: they read and write the SimulatedDevice passed in, chiefly
 * as byte images in its memory, so a table has to be used with the device built for it. Handlers
 * SimOstraA2 already has are taken over by command number, and the functions here cover what the
 * models answer in their own way.
 */
#include "simbrek.h"

#include "simostraa2.h"


const QString SimBrek::currentShift = QStringLiteral("brek.currentShift");
const QString SimBrek::calibration = QStringLiteral("brek.calibration");
const QString SimBrek::factorySaves = QStringLiteral("brek.factorySaves");

namespace {

using A2 = SimOstraA2;

QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values)
        bytes += A2::floatBytes(value);
    return bytes;
}

// The settings a factory copy holds.
const QStringList &copied()
{
    // Built on the first call rather than at program start, because the SimOstraA2 names are
    // statics of another source file and might not be constructed yet.
    static const QStringList names{A2::output, A2::shift};
    return names;
}

// БРЕК-А: the save and restore are done as they are asked for.
SimReply saveFactoryA(SimulatedDevice &d, const QByteArray &data)
{
    if (!A2::codeMatches(d, data))
        return SimReply::fail(SimBrek::invalidPassword);
    // The images are joined without names or lengths: 10 bytes of output and 4 of shift make a
    // copy of 14. restoreFactoryA cuts them apart again by the order of copied() and the present
    // sizes, so neither may change between save and restore.
    QByteArray copy;
    for (const QString &name : copied())
        copy += d.memory.value(name);
    d.memory.insert(A2::factoryCopy, copy);
    // The count is kept as decimal text; a missing entry reads as 0, so the first save stores "1".
    d.memory.insert(SimBrek::factorySaves, QByteArray::number(d.memory.value(SimBrek::factorySaves).toInt() + 1));
    return SimReply::ok();
}

SimReply restoreFactoryA(SimulatedDevice &d, const QByteArray &data)
{
    if (!A2::codeMatches(d, data))
        return SimReply::fail(SimBrek::invalidPassword);
    const QByteArray copy = d.memory.value(A2::factoryCopy);
    int at = 0;
    for (const QString &name : copied()) {
        const int size = d.memory.value(name).size();
        // Before the first save the copy is empty, so both settings stay as they are and the
        // command still answers with success.
        if (copy.size() >= at + size)
            d.memory.insert(name, copy.mid(at, size));
        at += size;
    }
    return SimReply::ok();
}

SimReply writeCalibration(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < SimBrek::calibrationSize)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return SimReply::fail(SimCommands::writeProtected);
    // The block is kept as it was sent, the sensor passport too: what the program leaves out of
    // it is lost.
    const QByteArray block = data.left(SimBrek::calibrationSize);
    d.memory.insert(SimBrek::calibration, block);
    const int at = SimBrek::calibrationSerial;
    // The serial number travels high byte first: 00 A1 B2 becomes 0x00A1B2. The quint8 casts are
    // needed because a plain char may be signed, and A1 would then spread its sign over the upper
    // bits.
    d.transducerSerial = quint32(quint8(block[at])) << 16 | quint32(quint8(block[at + 1])) << 8 | quint8(block[at + 2]);
    return SimReply::ok(block);
}

SimReply readCalibration(SimulatedDevice &d, const QByteArray &)
{
    // The serial number is laid over the stored block from the device's own field, since command
    // 49 changes that field without touching the block. Commands 14 and 125 thus report the same
    // number. The block must already be in memory, where deviceA puts it.
    QByteArray block = d.memory.value(SimBrek::calibration);
    const quint32 serial = d.transducerSerial;
    block[SimBrek::calibrationSerial] = char(serial >> 16);
    block[SimBrek::calibrationSerial + 1] = char(serial >> 8);
    block[SimBrek::calibrationSerial + 2] = char(serial);
    return SimReply::ok(block);
}

// Command 162: the new protection state, guarded by the code.
SimReply writeProtection(SimulatedDevice &d, const QByteArray &data)
{
    // Byte 0 is the new state, 0 or 1, and the code follows from byte 1. The present protection is
    // not looked at, so a protected device can be opened again with the same command.
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (quint8(data[0]) > 1)
        return SimReply::fail(SimCommands::invalidSelection);
    if (!A2::codeMatches(d, data.mid(1)))
        return SimReply::fail(SimBrek::invalidPassword);
    d.writeProtect = quint8(data[0]);
    return SimReply::ok(data.left(3));
}

// Command 163: the present code, then the new one.
SimReply changeCode(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 4)
        return SimReply::fail(SimCommands::tooFewBytes);
    if (!A2::codeMatches(d, data))
        return SimReply::fail(SimBrek::invalidPassword);
    // Bytes 0 and 1 were compared with the present code; bytes 2 and 3 replace it, and the next
    // guarded command has to carry them.
    d.memory.insert(A2::code, data.mid(2, 2));
    return SimReply::ok(data.left(4));
}

QByteArray sensorPassport()
{
    QByteArray material("PTFE probe, AISI 316 rod");
    // NUL filling brings the text to 63 bytes, here 24 characters and 39 NULs. With the leading
    // byte and two floats the passport is 72 bytes long, and deviceA relies on that length for its
    // block.
    material.append(QByteArray(63 - material.size(), '\0'));
    return QByteArray::fromHex("01") + material + floats({-40.0f, 125.0f});
}

// A level transmitter with its level in millimetres at 1250 of 0..2500.
SimulatedDevice levelDevice(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    d.units[0] = 49;
    d.values[0] = 1250.0f;
    d.units[1] = 32;
    d.values[1] = 24.5f;
    d.rangeUnits = d.transducerLimitUnits = d.trimUnits = 49;
    d.lowerRange = 0.0f;
    d.upperRange = 2500.0f;
    d.lowerTransducerLimit = 0.0f;
    d.upperTransducerLimit = 4000.0f;
    d.minimumSpan = 100.0f;
    d.trimLowerPoint = 0.0f;
    d.trimUpperPoint = 2500.0f;
    d.trimLowerMin = -50.0f;
    d.trimLowerMax = 50.0f;
    d.trimUpperMin = 2400.0f;
    d.trimUpperMax = 2600.0f;
    // The current and the percentage are set by hand to agree with the level: 1250 of 2500 is 50
    // %, and 4 + 16 × 0.5 = 12 mA. Whoever changes the level or the range here has to change both.
    d.loopCurrent = 12.0f;
    d.percentOfRange = 50.0f;
    d.transducerSerial = 0x00A1B2;
    d.memory.insert(A2::output, QByteArray::fromHex("0101") + floats({3.75f, 22.5f}));
    d.memory.insert(A2::shift, floats({0.0f}));
    d.memory.insert(A2::sensor, sensorPassport());
    d.memory.insert(A2::code, QByteArray::fromHex("1234"));
    return d;
}

// Command 35: the device keeps one unit for its level, its range and its limits, so a range given
// in a unit moves all of them to it.
SimReply writeRangeA(SimulatedDevice &d, const QByteArray &data)
{
    // The built-in handler does the length and protection checks and stores the range. The units
    // follow only after it succeeded, so a refused request leaves them alone.
    const SimReply reply = SimCommands::builtIn(35)(d, data);
    if (reply.responseCode == 0 && !reply.silent)
        d.units[0] = d.transducerLimitUnits = d.rangeUnits;
    return reply;
}

} // namespace

SimulatedDevice SimBrek::deviceA(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = levelDevice(pollingAddress, deviceTypeA, deviceId);
    d.deviceVariables = 1;
    // The sensor's status byte: K1-K2 open; standardized status 0: watchdog reset.
    d.additionalStatus = QByteArray::fromHex("0004000000000000" "08");
    const QByteArray passport = sensorPassport();
    // The parts have to add up to calibrationSize: 12 bytes of floats, 72 of passport and 4 more
    // put the serial number at 88; its 3 bytes put the tail at 91, and seven floats end the block
    // at 119. The serial bytes stay zero here because readCalibration fills them in.
    QByteArray block = floats({0.0f, 4000.0f, 100.0f}) + passport.left(64) + passport.mid(64) + floats({0.5f});
    block += QByteArray(3, '\0');
    block += floats({120.0f, 4800.0f, 2400.0f, 10.0f, 3990.0f, 1.002f, 0.998f});
    d.memory.insert(calibration, block);
    return d;
}

QHash<int, SimHandler> SimBrek::handlersA()
{
    const QHash<int, SimHandler> a2 = A2::handlers();
    return {
        {43, a2.value(43)},
        {35, writeRangeA},
        {44, a2.value(44)},
        {123, saveFactoryA},
        {124, a2.value(124)},
        {125, readCalibration},
        {126, writeCalibration},
        {128, A2::readImage(A2::output)},
        {129, A2::writeImage(A2::output, 0, 10)},
        {136, restoreFactoryA},
        {145, A2::readImage(A2::shift)},
        {146, A2::writeImage(A2::shift, 0, 4)},
        {180, A2::readImage(A2::sensor)},
    };
}

SimulatedDevice SimBrek::deviceB(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = levelDevice(pollingAddress, deviceTypeB, deviceId);
    d.deviceVariables = 2;
    // The sensor's status byte: level out of range; extended status: a variable alert;
    // standardized status 0: configuration locked.
    d.additionalStatus = QByteArray::fromHex("0008000000000200" "80");
    d.memory.insert(A2::modes, QByteArray::fromHex("0001"));
    d.memory.insert(A2::display, QByteArray::fromHex("0201"));
    d.memory.insert(A2::reed, QByteArray::fromHex("0001"));
    d.memory.insert(currentShift, floats({0.0f}));
    d.memory.insert(A2::hold, QByteArray::fromHex("01") + floats({2.0f}));
    d.memory.insert(A2::peaks, floats({10.0f, 2450.0f, 800.0f, 1900.0f, 48.5f}));
    return d;
}

QHash<int, SimHandler> SimBrek::handlersB()
{
    const QHash<int, SimHandler> a2 = A2::handlers();
    QHash<int, SimHandler> table{
        {72, a2.value(189)},
        {132, A2::readImage(A2::display)},
        {133, A2::writeImage(A2::display, 0, 2)},
        {134, A2::readImage(A2::reed)},
        {135, A2::writeImage(A2::reed, 0, 2)},
        {147, A2::readImage(currentShift)},
        {148, A2::writeImage(currentShift, 0, 4)},
        {162, writeProtection},
        {163, changeCode},
    };
    // These commands behave as in SimOstraA2. A number missing from its table would be entered as
    // an empty handler without any error, so check there before adding one.
    for (int number : {43, 44, 50, 54, 123, 124, 128, 129, 136, 145, 146, 174, 175, 176, 177, 180})
        table.insert(number, a2.value(number));
    return table;
}
