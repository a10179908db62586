#pragma once

#include <QByteArray>
#include <QString>

// The simulator's own HART frame arithmetic, written apart from the program's codec so that
// each checks the other: a frame the program builds is parsed here, and a reply built here
// must pass the program's reader.
class SimFrame
{
public:
    static constexpr quint8 masterShort = 0x02;
    static constexpr quint8 masterLong = 0x82;
    static constexpr quint8 slaveShort = 0x06;
    static constexpr quint8 slaveLong = 0x86;
    static constexpr quint8 preamble = 0xFF;
    static constexpr quint8 extendedCommand = 31;

    // XOR of every byte of the block.
    static quint8 checksum(const QByteArray &bytes);

    // A whole frame: preambles, delimiter, address, command byte, byte count, body, checksum.
    // The body is what follows the byte count (status bytes and extended number included).
    static QByteArray frame(int preambles, quint8 delimiter, const QByteArray &address, quint8 command,
                            const QByteArray &body);

    // A master request as the program should send it; numbers above 255 go through command 31.
    static QByteArray request(int preambles, const QByteArray &address, int command,
                              const QByteArray &data = QByteArray());
    // A slave reply echoing the request's address bytes; extended numbers are echoed after the
    // two status bytes.
    static QByteArray reply(int preambles, const QByteArray &address, int command, quint8 responseCode,
                            quint8 deviceStatus, const QByteArray &data = QByteArray());

    static QByteArray shortAddress(int pollingAddress)
    {
        return QByteArray(1, char(0x80 | (pollingAddress & 0x3F)));
    }
    static QByteArray longAddress(quint16 expandedDeviceType, quint32 deviceId);

    // Packed ASCII: four 6-bit characters in three bytes, space-filled to the field's width.
    static QByteArray packAscii(const QString &text, int bytes);
    static QString unpackAscii(const QByteArray &bytes);

    static QByteArray floatBytes(float value);
    static float toFloat(const QByteArray &bytes, int offset = 0);
    static QByteArray uintBytes(quint32 value, int bytes);
    static quint32 toUint(const QByteArray &bytes, int offset, int count);
};
