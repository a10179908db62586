#include "simulateddevice.h"

#include "simframe.h"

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
    d.deviceId = deviceId & 0xFFFFFF;
    return d;
}

SimulatedDevice SimulatedDevice::hart5(int pollingAddress, quint8 manufacturer, quint8 deviceType,
                                       quint32 deviceId)
{
    SimulatedDevice d =
        other(pollingAddress, manufacturer, quint16(manufacturer << 8 | deviceType), deviceId);
    d.universalRevision = 5;
    return d;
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
    id.append(char(hardwareRevision << 3 | (physicalSignaling & 0x07)));
    id.append(char(flags));
    id.append(SimFrame::uintBytes(deviceId, 3));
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
    const QByteArray own = longAddress();
    // The first byte's top two bits are the master and burst flags, not part of the address.
    return address.size() == 5 && (quint8(address[0]) & 0x3F) == (quint8(own[0]) & 0x3F) &&
           address.mid(1) == own.mid(1);
}
