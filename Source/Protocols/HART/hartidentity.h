#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

// Who a device is and where it answers: the data of its command-0 reply and the polling address.
// A plain value: the port thread builds a new one and hands it to the device whole, and readers in
// any thread take a copy, so no reader ever sees a zeroed or half-written identity.
struct HartIdentity
{
    static constexpr int size = 22;
    static constexpr quint8 defaultPreambleCount = 20;
    static constexpr quint8 minPreambleCount = 5;
    static constexpr quint8 maxPreambleCount = 20;

    // The identity that a command-0 reply gives. A reply shorter than the layout leaves the missing
    // bytes zero: a HART 5 device then has manufacturer code 0 and bytes 1-2 (its one-byte maker
    // and type) read as one type.
    static HartIdentity fromCommandZero(const char *data, int length, quint8 pollingAddress);

    quint16 expandedDeviceType() const { return quint16(bytes[1] << 8 | bytes[2]); }
    quint16 manufacturerId() const { return quint16(bytes[17] << 8 | bytes[18]); }
    quint32 deviceId() const { return quint32(bytes[9]) << 16 | quint32(bytes[10]) << 8 | bytes[11]; }
    QString deviceIdText() const { return QString::number(deviceId()); }
    quint8 preambleCount() const { return bytes[3]; }
    quint8 universalRevision() const { return bytes[4]; }
    quint8 shortAddressByte() const { return pollingAddress | 0x80; }

    // 20 preambles until the device has told its own count in command 0.
    std::array<quint8, size> bytes{0, 0, 0, defaultPreambleCount};
    std::array<quint8, 5> longAddress{};
    quint8 pollingAddress = 0;
};
