/*
 * Plays a pressure transmitter whose settings live in three 64-byte memory blocks, with the
 * simulator's device fields as a working copy of the PAR block. The device function builds
 * matching blocks and loads the fields from them; the handler table wraps many commands so that
 * block and fields stay in step. A wrapped read loads the fields first, a wrapped write loads them
 * and stores them back on success, and a block write or restore loads them afterwards. Offsets
 * here count from 0, but blockFloat and setBlockFloat take table positions counted from 1.
 */
#include "simostraa1.h"

#include "simframe.h"

#include <algorithm>
#include <cstring>

const QString SimOstraA1::par = QStringLiteral("a1.par");
const QString SimOstraA1::calib1 = QStringLiteral("a1.calib1");
const QString SimOstraA1::calib2 = QStringLiteral("a1.calib2");
const QString SimOstraA1::status = QStringLiteral("a1.status");
const QString SimOstraA1::reed = QStringLiteral("a1.reed");
const QString SimOstraA1::version = QStringLiteral("a1.version");
const QString SimOstraA1::factoryCopy = QStringLiteral("a1.factory");
const QString SimOstraA1::zeroSets = QStringLiteral("a1.zeroSets");

namespace {

constexpr int blockSize = 64;

// Any number but 0 and 1 gives calib2, so callers refuse numbers above 2 first.
QString blockName(int block)
{
    return block == 0 ? SimOstraA1::par : block == 1 ? SimOstraA1::calib1 : SimOstraA1::calib2;
}

// Keeps the low 24 bits: 0x123456 is stored as 56 34 12.
void setSerial(QByteArray &parBlock, quint32 serial)
{
    // Table bytes 45-47 (block bytes 44-46), least significant first.
    for (int i = 0; i < 3; ++i)
        parBlock[44 + i] = char((serial >> (8 * i)) & 0xFF);
}

// Reads bytes 44-46 alone, so a longer array that begins with PAR, such as the factory copy, works
// too. The quint8 step stops bytes from 0x80 up from spreading their sign into the higher bits.
quint32 serialOf(const QByteArray &parBlock)
{
    quint32 serial = 0;
    for (int i = 0; i < 3; ++i)
        serial |= quint32(quint8(parBlock[44 + i])) << (8 * i);
    return serial;
}

// PAR block fields (block bytes, table order less one) that the universal commands show: the
// range, the sensor limits, the damping, the sensor serial number, the unit as a table position and
// the reed-switch lock. The block is where the device keeps them.
constexpr int parLower = 8, parUpper = 12, parLimitLow = 16, parLimitHigh = 20, parDamping = 40,
              parSensorSerial = 47, parUnit = 50, parReed = 51, parChecksum = 52;
// Unit codes by table position.
constexpr quint8 pressureCodes[10] = {11, 12, 237, 10, 176, 5, 239, 7, 8, 14};

// Turns an offset into a table position: parUpper, 12, becomes position 13.
float parFloat(const QByteArray &block, int at)
{
    return SimOstraA1::blockFloat(block, at + 1);
}

// Finds the table position of a code: 12 gives 1. A result of -1 means PAR cannot hold the unit;
// writeUnit then refuses it and toPar leaves the unit byte alone.
int unitPosition(quint8 code)
{
    for (int i = 0; i < 10; ++i)
        if (pressureCodes[i] == code)
            return i;
    return -1;
}

// The fields as the PAR block holds them.
void fromPar(SimulatedDevice &d)
{
    const QByteArray block = d.memory.value(SimOstraA1::par);
    // A missing or short block leaves the fields and the reed entry as they were.
    if (block.size() < blockSize)
        return;
    // Read as quint8, a byte of 0xFF is 255 and fails the test below; as a negative number it
    // would pass and index before the table.
    const int unit = quint8(block[parUnit]);
    if (unit < 10)
        d.units[0] = d.rangeUnits = d.transducerLimitUnits = pressureCodes[unit];
    d.lowerRange = parFloat(block, parLower);
    d.upperRange = parFloat(block, parUpper);
    d.lowerTransducerLimit = parFloat(block, parLimitLow);
    d.upperTransducerLimit = parFloat(block, parLimitHigh);
    d.damping = parFloat(block, parDamping);
    d.transducerSerial = quint32(quint8(block[parSensorSerial])) |
                         quint32(quint8(block[parSensorSerial + 1])) << 8 |
                         quint32(quint8(block[parSensorSerial + 2])) << 16;
    // The reed entry is a copy of PAR byte 51. A value set in the entry alone is overwritten here,
    // so a test changes the lock through PAR or command 193.
    d.memory.insert(SimOstraA1::reed, block.mid(parReed, 1));
}

// The fields into the PAR block, its checksum renewed when anything changed.
void toPar(SimulatedDevice &d)
{
    // Starting from the stored block keeps the bytes that have no field here, such as the device
    // serial at 44-46.
    const QByteArray before = d.memory.value(SimOstraA1::par);
    QByteArray block = before;
    block.resize(blockSize);
    const int unit = unitPosition(d.units[0]);
    if (unit >= 0)
        block[parUnit] = char(unit);
    SimOstraA1::setBlockFloat(block, parLower + 1, d.lowerRange);
    SimOstraA1::setBlockFloat(block, parUpper + 1, d.upperRange);
    SimOstraA1::setBlockFloat(block, parLimitLow + 1, d.lowerTransducerLimit);
    SimOstraA1::setBlockFloat(block, parLimitHigh + 1, d.upperTransducerLimit);
    SimOstraA1::setBlockFloat(block, parDamping + 1, d.damping);
    for (int i = 0; i < 3; ++i)
        block[parSensorSerial + i] = char((d.transducerSerial >> (8 * i)) & 0xFF);
    block[parReed] = d.memory.value(SimOstraA1::reed).left(1).leftJustified(1, '\0').at(0);
    // An unchanged block keeps the checksum it has, even one that does not match.
    if (block == before)
        return;
    // Comes last because the sum covers bytes 0-51, which include all the fields set above.
    block[parChecksum] = char(SimOstraA1::inverseSum(block, 0, parChecksum));
    d.memory.insert(SimOstraA1::par, block);
}

// A read answers from the PAR block.
SimHandler readingPar(SimHandler handler)
{
    return [handler](SimulatedDevice &d, const QByteArray &data) {
        // The block wins: a range or damping set directly in the device fields is lost here.
        fromPar(d);
        return handler(d, data);
    };
}

// A write of fields the PAR block keeps goes into it.
SimHandler writingPar(SimHandler handler)
{
    return [handler](SimulatedDevice &d, const QByteArray &data) {
        // toPar stores all its fields, so without this load a block edited by a test would be
        // overwritten with stale values.
        fromPar(d);
        const SimReply reply = handler(d, data);
        if (reply.responseCode == 0)
            toPar(d);
        return reply;
    };
}

// A request that changes the PAR block as a whole: the fields follow it.
SimHandler changingPar(SimHandler handler)
{
    return [handler](SimulatedDevice &d, const QByteArray &data) {
        // The handler replaces the block, so loading has to follow it. After a refusal the fields
        // are loaded from the old block.
        const SimReply reply = handler(d, data);
        fromPar(d);
        return reply;
    };
}

bool guarded(const QByteArray &data)
{
    return !data.isEmpty() && quint8(data[0]) == SimOstraA1::guardByte;
}

SimReply readBlock(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    const int block = quint8(data[0]);
    if (block > 2)
        return SimReply{SimCommands::invalidSelection, {}};
    QByteArray bytes = d.memory.value(blockName(block));
    bytes.resize(blockSize);
    // The reply carries block byte 63 right after the block number and block byte 0 at its end, 65
    // bytes in all.
    std::reverse(bytes.begin(), bytes.end());
    return SimReply{0, QByteArray(1, char(block)) + bytes};
}

// Takes the block number, then bytes in table order from block byte 0 on, not reversed as in the
// read reply. All checks come before the first change, so a refused write leaves the device as it
// was.
SimReply writeBlock(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    const int block = quint8(data[0]);
    if (block > 2)
        return SimReply{SimCommands::invalidSelection, {}};
    // PAR and CALIB part 2 end with their checksum, at bytes 52 and 26. Part 1 fills its block and
    // has none, so it is stored unchecked.
    const int length = block == 0 ? 53 : block == 1 ? 64 : 27;
    if (data.size() < 1 + length)
        return SimReply{SimCommands::tooFewBytes, {}};
    if (d.writeProtect == 1)
        return SimReply{SimCommands::writeProtected, {}};
    QByteArray stored = d.memory.value(blockName(block));
    stored.resize(blockSize);
    const QByteArray written = data.mid(1, length);
    if (block == 0 && quint8(written[52]) != SimOstraA1::inverseSum(written, 0, 52))
        return SimReply{SimOstraA1::deviceError, {}};
    if (block == 2) {
        // Part 2 closes a calibration write: its checksum covers part 1 as written before it.
        QByteArray part2 = stored;
        part2.replace(0, length, written);
        // Part 1 comes from memory, so part 2 sent first would be tested against the old part 1.
        if (quint8(written[26]) != SimOstraA1::calibChecksum(d.memory.value(SimOstraA1::calib1), part2))
            return SimReply{SimOstraA1::deviceError, {}};
    }
    // Bytes past the written length keep their stored values, for PAR bytes 53-63.
    stored.replace(0, length, written);
    d.memory.insert(blockName(block), stored);
    // The serial number in PAR is the device id: the long address follows it.
    if (block == 0)
        d.deviceId = serialOf(stored) & 0xFFFFFF;
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
    return SimReply{0, {}};
}

SimReply zero(SimulatedDevice &d, const QByteArray &)
{
    d.values[0] = 0.0f;
    // The counter is decimal text; a missing entry counts as 0, so the first call stores 1.
    d.memory.insert(SimOstraA1::zeroSets,
                    QByteArray::number(d.memory.value(SimOstraA1::zeroSets).toInt() + 1));
    return SimReply{0, {}};
}

// One unit serves PV, the range and the sensor limits: another unit shows the same pressures in it.
SimReply writeUnit(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    if (d.writeProtect == 1)
        return SimReply{SimCommands::writeProtected, {}};
    const quint8 unit = quint8(data[0]);
    bool ok = false;
    // Converts from the unit still in d.units[0], which therefore may change only after the last
    // value is done.
    const auto inNew = [&](float &value) {
        value = float(SimCommands::convert(value, d.units[0], unit, &ok));
    };
    // A trial conversion shows whether the two units can be converted before any value is touched.
    SimCommands::convert(0.0, d.units[0], unit, &ok);
    if (!ok || unitPosition(unit) < 0)
        return SimReply{SimCommands::invalidSelection, {}};
    // Damping is no pressure and stays out. The minimum span has no PAR field and changes in the
    // device alone.
    for (float *value :
         {&d.lowerRange, &d.upperRange, &d.lowerTransducerLimit, &d.upperTransducerLimit, &d.minimumSpan})
        inNew(*value);
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = unit;
    return SimReply{0, data.left(1)};
}

// The range arrives in any of the pressure units and is kept in the device's one unit.
SimReply writeRange(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 9)
        return SimReply{SimCommands::tooFewBytes, {}};
    if (d.writeProtect == 1)
        return SimReply{SimCommands::writeProtected, {}};
    bool ok = false;
    // Kept in a local until the unit is accepted, so a refusal leaves the range alone. The upper
    // value is at request bytes 1-4, the lower at 5-8.
    const double upper = SimCommands::convert(SimFrame::toFloat(data, 1), quint8(data[0]), d.units[0], &ok);
    if (!ok)
        return SimReply{SimCommands::invalidSelection, {}};
    d.upperRange = float(upper);
    d.lowerRange = float(SimCommands::convert(SimFrame::toFloat(data, 5), quint8(data[0]), d.units[0], &ok));
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
    // The echo shows the values and unit as sent, not as converted.
    return SimReply{0, data.left(9)};
}

SimReply saveFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (!guarded(data))
        return SimReply{SimCommands::invalidSelection, {}};
    // restoreFactory cuts this order apart again at offsets 0, 64 and 128.
    d.memory.insert(SimOstraA1::factoryCopy, d.memory.value(SimOstraA1::par) +
                                                 d.memory.value(SimOstraA1::calib1) +
                                                 d.memory.value(SimOstraA1::calib2));
    return SimReply{0, {}};
}

SimReply restoreFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (!guarded(data))
        return SimReply{SimCommands::invalidSelection, {}};
    if (d.writeProtect == 1)
        return SimReply{SimCommands::writeProtected, {}};
    const QByteArray copy = d.memory.value(SimOstraA1::factoryCopy);
    // Three full blocks make 192 bytes. Without a saved copy, or with a short one, the restore
    // fails before any block is replaced.
    if (copy.size() != 3 * blockSize)
        return SimReply{SimOstraA1::restoreFailed, {}};
    d.memory.insert(SimOstraA1::par, copy.mid(0, blockSize));
    d.memory.insert(SimOstraA1::calib1, copy.mid(blockSize, blockSize));
    d.memory.insert(SimOstraA1::calib2, copy.mid(2 * blockSize, blockSize));
    // PAR opens the copy, so its serial is at the usual bytes.
    d.deviceId = serialOf(copy) & 0xFFFFFF;
    return SimReply{0, {}};
}

SimReply readReed(SimulatedDevice &d, const QByteArray &)
{
    return SimReply{0, d.memory.value(SimOstraA1::reed).left(1)};
}

SimReply writeReed(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    if (quint8(data[0]) > 1)
        return SimReply{SimCommands::invalidSelection, {}};
    // writingPar then carries this entry into PAR byte 51 and renews the checksum.
    d.memory.insert(SimOstraA1::reed, data.left(1));
    return SimReply{0, data.left(1)};
}

SimReply readStatus(SimulatedDevice &d, const QByteArray &)
{
    return SimReply{0, d.memory.value(SimOstraA1::status)};
}

SimReply readVersion(SimulatedDevice &d, const QByteArray &)
{
    const QByteArray bytes = d.memory.value(SimOstraA1::version);
    if (bytes.isEmpty())
        return SimReply{SimCommands::notImplemented, {}};
    return SimReply{0, bytes};
}

} // namespace

// Joins four bytes, least significant first, and copies the bits into a float: 00 00 80 3F gives
// 0x3F800000, which is 1.0. The block must reach position byte + 3.
float SimOstraA1::blockFloat(const QByteArray &block, int byte)
{
    quint32 bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= quint32(quint8(block[byte - 1 + i])) << (8 * i);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

void SimOstraA1::setBlockFloat(QByteArray &block, int byte, float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    for (int i = 0; i < 4; ++i)
        block[byte - 1 + i] = char((bits >> (8 * i)) & 0xFF);
}

// Adds modulo 256 and inverts: a sum of 0x105 leaves 0x05 and gives 0xFA. The caller keeps from +
// count within the array.
quint8 SimOstraA1::inverseSum(const QByteArray &bytes, int from, int count)
{
    quint8 sum = 0;
    for (int i = from; i < from + count; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return quint8(~sum);
}

// Sums 64 + 26 = 90 bytes, leaving out part 2 byte 26, where the checksum itself is kept. Both
// parts must be long enough to fill them.
quint8 SimOstraA1::calibChecksum(const QByteArray &part1, const QByteArray &part2)
{
    return inverseSum(part1.left(blockSize) + part2.left(26), 0, blockSize + 26);
}

SimulatedDevice SimOstraA1::device(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimulatedDevice::maker(pollingAddress, deviceType, deviceId);
    d.deviceVariables = 3;
    d.units[0] = d.rangeUnits = d.transducerLimitUnits = 12; // kPa
    d.units[1] = 32;
    d.units[2] = 57;

    QByteArray parBlock(blockSize, '\0');
    // The eleven floats fill bytes 0-43, up to the serial. Indexes 2 and 3 land on offsets 8 and
    // 12, the range 0 to 100; 4 and 5 on 16 and 20, the limits -100 and 250; 10 on 40, the damping
    // 0.5.
    const float parFloats[] = {1.0f, 1.0f, 0.0f, 100.0f, -100.0f, 250.0f, 0.0f, 1.0f, 4.0f, 20.0f, 0.5f};
    for (int i = 0; i < 11; ++i)
        setBlockFloat(parBlock, 1 + 4 * i, parFloats[i]);
    setSerial(parBlock, deviceId);
    parBlock[47] = char(0x01); // sensor serial 0x000001
    // Position 1 holds code 12, the unit set in the fields above.
    parBlock[50] = char(1);    // кПа
    parBlock[52] = char(inverseSum(parBlock, 0, 52));

    QByteArray part1(blockSize, '\0');
    QByteArray part2(blockSize, '\0');
    setBlockFloat(part1, 13, 1.0f); // S1
    part1[24] = char(3);            // ADC gain 8
    setBlockFloat(part1, 43, 1.0f); // A1
    setBlockFloat(part1, 59, 0.5f); // A2
    // B2 = 2.0: bytes 00 00 00 40, the first two ending part 1, the last two starting part 2.
    part2[1] = char(0x40);
    setBlockFloat(part2, 3, 0.25f); // C2
    // Needs both parts finished, since it covers bytes of each.
    part2[26] = char(calibChecksum(part1, part2));

    d.memory.insert(par, parBlock);
    d.memory.insert(calib1, part1);
    d.memory.insert(calib2, part2);
    d.memory.insert(status, QByteArray(2, '\0'));
    d.memory.insert(reed, QByteArray(1, '\0'));
    d.memory.insert(version, QByteArray::fromHex("0105"));
    // Puts the fields in step with the block before the first command.
    fromPar(d);
    return d;
}

// These are not wrapped: a PAR write through them changes the block and the device id, while the
// range, limit and damping fields stay as they are.
QHash<int, SimHandler> SimOstraA1::blockCommands()
{
    return {{125, readBlock}, {126, writeBlock}};
}

QHash<int, SimHandler> SimOstraA1::handlers()
{
    QHash<int, SimHandler> h{
        {43, zero},
        {44, writingPar(writeUnit)},
        {123, saveFactory},
        {125, readBlock},
        {126, changingPar(writeBlock)},
        {136, changingPar(restoreFactory)},
        {192, readingPar(readReed)},
        {193, writingPar(writeReed)},
        {194, readStatus},
        {195, readVersion},
        {35, writingPar(writeRange)},
        {34, writingPar(SimCommands::builtIn(34))},
    };
    // These replies are built from device fields, so the wrapper makes them show the present
    // block.
    for (int read : {1, 2, 3, 9, 14, 15})
        h.insert(read, readingPar(SimCommands::builtIn(read)));
    return h;
}
