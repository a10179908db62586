/*
 * Builds simulated devices and derives from their fields what a master sees: the identity, the
 * long address and the values of device variables. The factories build on one another: other()
 * fills in the identity fields, and maker(), hart5() and busy() call it and adjust the result. The
 * universal revision they leave decides how long identity() is. stateImage() serialises the state
 * in a fixed order, so that two images can be compared byte by byte.
 */
#include "simulateddevice.h"

#include "simcommands.h"
#include "simframe.h"

#include <QDataStream>

SimulatedDevice SimulatedDevice::maker(int pollingAddress, quint16 expandedDeviceType, quint32 deviceId)
{
    return other(pollingAddress, makerCode, expandedDeviceType, deviceId);
}

SimulatedDevice SimulatedDevice::other(int pollingAddress, quint16 manufacturer, quint16 expandedDeviceType,
                                       quint32 deviceId)
{
    SimulatedDevice d;
    d.pollingAddress = pollingAddress;
    d.manufacturer = manufacturer;
    d.expandedDeviceType = expandedDeviceType;
    // Only 24 bits of the ID fit the three bytes that identity() writes: 0x12345678 is kept as
    // 0x345678.
    d.deviceId = deviceId & 0xFFFFFF;
    return d;
}

SimulatedDevice SimulatedDevice::hart5(int pollingAddress, quint8 manufacturer, quint8 deviceType,
                                       quint32 deviceId)
{
    // The two one-byte codes share the 16-bit type, manufacturer high: 0x26 and 0x06 give 0x2606.
    // identity() then writes them as two separate bytes in that order.
    SimulatedDevice d =
        other(pollingAddress, manufacturer, quint16(manufacturer << 8 | deviceType), deviceId);
    // Any revision below 7 makes identity() stop after 12 bytes.
    d.universalRevision = 5;
    d.lackingCommands = newerThanHart5();
    // The additional status of a HART 5 device: its six device-specific bytes, nothing after.
    d.additionalStatus = QByteArray(6, '\0');
    return d;
}

SimulatedDevice SimulatedDevice::busy(int pollingAddress)
{
    // The polling address goes into the ID, so that placeholders differ: address 5 gives 0xB00005,
    // address 6 gives 0xB00006.
    SimulatedDevice d = other(pollingAddress, 0x99, 0x9999, 0xB00000 | quint32(pollingAddress));
    d.tag.clear(); // never answers a search by tag either
    d.handlers.insert(
        0, [](SimulatedDevice &, const QByteArray &) { return SimReply::fail(SimCommands::busy); });
    return d;
}

const QSet<int> &SimulatedDevice::newerThanHart5()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const QSet<int> commands{7, 8, 9, 20, 21, 22};
    return commands;
}

bool SimulatedDevice::variable(int code, SimVariable *out) const
{
    // The model's own entries are searched first, which lets them replace even the built-in codes.
    // When the result is false, *out is left untouched, so callers must check it before using the
    // value.
    const auto own = variables.constFind(code);
    if (own != variables.constEnd()) {
        *out = own.value();
        return true;
    }
    SimVariable v;
    if (code >= 0 && code <= 3) {
        v = {classifications[code], units[code], values[code], variableStatus[code]};
    } else if (code >= 246 && code <= 249) {
        // Code 246 maps to index 0 and 249 to index 3, the same array elements that codes 0 to 3
        // read.
        const int i = code - 246;
        v = {classifications[i], units[i], values[i], variableStatus[i]};
    } else if (code == 244) {
        v = {81, 57, percentOfRange, 0xC0}; // percent
    } else if (code == 245) {
        v = {84, 39, drivenCurrent(), 0xC0}; // current, mA
    } else {
        return false;
    }
    *out = v;
    return true;
}

QByteArray SimulatedDevice::identity() const
{
    QByteArray id;
    id.append(char(254));
    id.append(SimFrame::uintBytes(expandedDeviceType, 2));
    id.append(char(preambles));
    id.append(char(universalRevision));
    id.append(char(deviceRevision));
    id.append(char(softwareRevision));
    // The revision takes the upper five bits, so it must not exceed 31; revision 1 with signaling
    // 0 gives 0x08.
    id.append(char(hardwareRevision << 3 | (physicalSignaling & 0x07)));
    id.append(char(flags));
    id.append(SimFrame::uintBytes(deviceId, 3));
    // Twelve bytes are written by now; the fields below add ten more, giving 22.
    if (universalRevision < 7)
        return id;
    id.append(char(replyPreambles));
    id.append(char(deviceVariables));
    id.append(SimFrame::uintBytes(configChangeCounter, 2));
    id.append(char(extendedStatus));
    id.append(SimFrame::uintBytes(manufacturer, 2));
    id.append(SimFrame::uintBytes(distributor, 2));
    id.append(char(profile));
    return id;
}

QByteArray SimulatedDevice::longAddress() const
{
    return SimFrame::longAddress(expandedDeviceType, deviceId);
}

bool SimulatedDevice::matchesLongAddress(const QByteArray &address) const
{
    // The size is tested before any byte of the address is read, so an empty or short one simply
    // does not match. With the flags masked out, a first byte of 0xAC equals one of 0x2C.
    const QByteArray own = longAddress();
    // The first byte's top two bits are the master and burst flags, not part of the address.
    return address.size() == 5 && (quint8(address[0]) & 0x3F) == (quint8(own[0]) & 0x3F) &&
           address.mid(1) == own.mid(1);
}

QByteArray SimulatedDevice::stateImage() const
{
    QByteArray image;
    QDataStream out(&image, QIODevice::WriteOnly);
    out.setFloatingPointPrecision(QDataStream::SinglePrecision);
    out << pollingAddress << manufacturer << expandedDeviceType << deviceId << preambles << replyPreambles
        << universalRevision << deviceRevision << softwareRevision << hardwareRevision << physicalSignaling
        << flags << deviceVariables << configChangeCounter << extendedStatus << distributor << profile
        << fieldDeviceStatus << loopCurrentMode << tag << descriptor << message << day << month << year
        << finalAssembly << longTag << loopCurrent << percentOfRange << transducerSerial
        << transducerLimitUnits << upperTransducerLimit << lowerTransducerLimit << minimumSpan
        << alarmSelection << transferFunction << rangeUnits << upperRange << lowerRange << damping
        << writeProtect << analogFlags << additionalStatus << fixedCurrent << dacZeroMeasured
        << dacGainMeasured << resets << trimPoints << trimUnits << trimLowerPoint << trimUpperPoint
        << trimLowerMin << trimLowerMax << trimUpperMin << trimUpperMax << trimMinSpan;
    for (int i = 0; i < 4; ++i)
        out << units[i] << values[i] << classifications[i] << variableStatus[i];
    // A QMap iterates in key order, so these entries need no sorting.
    for (auto v = variables.cbegin(); v != variables.cend(); ++v)
        out << v.key() << v->classification << v->units << v->value << v->status;
    // A hash has no fixed order: the names sorted.
    QStringList names = memory.keys();
    names.sort();
    for (const QString &name : names)
        out << name << memory.value(name);
    return image;
}
