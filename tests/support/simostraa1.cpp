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

QString blockName(int block)
{
    return block == 0 ? SimOstraA1::par : block == 1 ? SimOstraA1::calib1 : SimOstraA1::calib2;
}

void setSerial(QByteArray &parBlock, quint32 serial)
{
    // Table bytes 45-47 (block bytes 44-46), least significant first.
    for (int i = 0; i < 3; ++i)
        parBlock[44 + i] = char((serial >> (8 * i)) & 0xFF);
}

quint32 serialOf(const QByteArray &parBlock)
{
    quint32 serial = 0;
    for (int i = 0; i < 3; ++i)
        serial |= quint32(quint8(parBlock[44 + i])) << (8 * i);
    return serial;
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
    std::reverse(bytes.begin(), bytes.end());
    return SimReply{0, QByteArray(1, char(block)) + bytes};
}

SimReply writeBlock(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    const int block = quint8(data[0]);
    if (block > 2)
        return SimReply{SimCommands::invalidSelection, {}};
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
        if (quint8(written[26]) != SimOstraA1::calibChecksum(d.memory.value(SimOstraA1::calib1), part2))
            return SimReply{SimOstraA1::deviceError, {}};
    }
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
    d.memory.insert(SimOstraA1::zeroSets,
                    QByteArray::number(d.memory.value(SimOstraA1::zeroSets).toInt() + 1));
    return SimReply{0, {}};
}

SimReply writeUnit(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return SimReply{SimCommands::tooFewBytes, {}};
    if (d.writeProtect == 1)
        return SimReply{SimCommands::writeProtected, {}};
    d.units[0] = quint8(data[0]);
    d.rangeUnits = quint8(data[0]);
    d.transducerLimitUnits = quint8(data[0]);
    return SimReply{0, data.left(1)};
}

SimReply saveFactory(SimulatedDevice &d, const QByteArray &data)
{
    if (!guarded(data))
        return SimReply{SimCommands::invalidSelection, {}};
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
    if (copy.size() != 3 * blockSize)
        return SimReply{SimOstraA1::restoreFailed, {}};
    d.memory.insert(SimOstraA1::par, copy.mid(0, blockSize));
    d.memory.insert(SimOstraA1::calib1, copy.mid(blockSize, blockSize));
    d.memory.insert(SimOstraA1::calib2, copy.mid(2 * blockSize, blockSize));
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

quint8 SimOstraA1::inverseSum(const QByteArray &bytes, int from, int count)
{
    quint8 sum = 0;
    for (int i = from; i < from + count; ++i)
        sum = quint8(sum + quint8(bytes[i]));
    return quint8(~sum);
}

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
    const float parFloats[] = {1.0f, 1.0f, 0.0f, 100.0f, -100.0f, 250.0f, 0.0f, 1.0f, 4.0f, 20.0f, 0.5f};
    for (int i = 0; i < 11; ++i)
        setBlockFloat(parBlock, 1 + 4 * i, parFloats[i]);
    setSerial(parBlock, deviceId);
    parBlock[47] = char(0x01); // sensor serial 0x000001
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
    part2[26] = char(calibChecksum(part1, part2));

    d.memory.insert(par, parBlock);
    d.memory.insert(calib1, part1);
    d.memory.insert(calib2, part2);
    d.memory.insert(status, QByteArray(2, '\0'));
    d.memory.insert(reed, QByteArray(1, '\0'));
    d.memory.insert(version, QByteArray::fromHex("0105"));
    return d;
}

QHash<int, SimHandler> SimOstraA1::handlers()
{
    return {
        {43, zero},           {44, writeUnit},    {123, saveFactory}, {125, readBlock}, {126, writeBlock},
        {136, restoreFactory}, {192, readReed},    {193, writeReed},   {194, readStatus}, {195, readVersion},
    };
}
