/*
 * Builds HART frames and converts the values they carry. request() and reply() choose the
 * delimiter and place the command number, then frame() adds count, checksum and preambles.
 * Multi-byte numbers are sent high byte first, and floats go through the same integer routines as
 * their bit pattern.
 */
#include "simframe.h"

#include <cstring>

quint8 SimFrame::checksum(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum ^= quint8(c);
    return sum;
}

QByteArray SimFrame::frame(int preambles, quint8 delimiter, const QByteArray &address, quint8 command,
                           const QByteArray &body)
{
    QByteArray f;
    f.append(char(delimiter));
    f.append(address);
    f.append(char(command));
    f.append(char(quint8(body.size())));
    f.append(body);
    // The preambles are not in f yet, so the checksum covers the delimiter up to the end of the
    // body.
    f.append(char(checksum(f)));
    return QByteArray(preambles, char(preamble)) + f;
}

QByteArray SimFrame::request(int preambles, const QByteArray &address, int command, const QByteArray &data)
{
    const quint8 delimiter = address.size() == 5 ? masterLong : masterShort;
    // Command 1025 goes out as command byte 31 with 04 01 ahead of the data; the byte count
    // includes those two bytes.
    if (command > 255)
        return frame(preambles, delimiter, address, extendedCommand, uintBytes(quint32(command), 2) + data);
    return frame(preambles, delimiter, address, quint8(command), data);
}

QByteArray SimFrame::reply(int preambles, const QByteArray &address, int command, quint8 responseCode,
                           quint8 deviceStatus, const QByteArray &data)
{
    const quint8 delimiter = address.size() == 5 ? slaveLong : slaveShort;
    QByteArray body;
    body.append(char(responseCode));
    body.append(char(deviceStatus));
    if (command > 255)
        return frame(preambles, delimiter, address, extendedCommand,
                     body + uintBytes(quint32(command), 2) + data);
    return frame(preambles, delimiter, address, quint8(command), body + data);
}

QByteArray SimFrame::longAddress(quint16 expandedDeviceType, quint32 deviceId)
{
    QByteArray a;
    // Only the low six bits of the type's high byte fit beside the set top bit: type 0xEB17 with
    // identifier 12345 gives AB 17 00 30 39.
    a.append(char(((expandedDeviceType >> 8) & 0x3F) | 0x80));
    a.append(char(expandedDeviceType & 0xFF));
    a.append(uintBytes(deviceId, 3));
    return a;
}

// Codes 0-31 are '@'..'_', 32-63 are ' '..'?'; the whole alphabet is ASCII 0x20-0x5F.
QByteArray SimFrame::packAscii(const QString &text, int bytes)
{
    QByteArray out(bytes, '\0');
    // Six bytes hold eight characters; longer text is cut and shorter text filled with spaces.
    const int chars = bytes * 8 / 6;
    quint32 acc = 0;
    int bits = 0, pos = 0;
    for (int i = 0; i < chars; ++i) {
        ushort u = i < text.size() ? text.at(i).unicode() : ushort(' ');
        // Typographic quotes are mapped first, because their low six bits would give other
        // characters: 0x201E would turn into '^'.
        if (u == 0x201E)
            u = '"';
        else if (u == 0x2019)
            u = '\'';
        // Letters must already be upper case: 'a' (0x61) would become 0x21, which is '!'.
        const quint32 code = u & 0x3F;
        acc = (acc << 6) | code;
        bits += 6;
        // Sends out whole bytes as soon as eight bits are waiting. "ABCD" has the codes 1, 2, 3, 4
        // and packs to 04 20 C4.
        while (bits >= 8 && pos < bytes) {
            bits -= 8;
            out[pos++] = char((acc >> bits) & 0xFF);
        }
    }
    return out;
}

QString SimFrame::unpackAscii(const QByteArray &bytes)
{
    QString s;
    const int chars = bytes.size() * 4 / 3;
    for (int i = 0; i < chars; ++i) {
        const int bit = i * 6;
        const int byte = bit / 8, shift = bit % 8;
        // A character may straddle two bytes, so it is cut from a 16-bit window. In 04 20 the
        // second one starts at bit 6: 0x0420 >> 4, masked, is 2, or 'B'.
        quint32 word = quint8(bytes.at(byte)) << 8;
        if (byte + 1 < bytes.size())
            word |= quint8(bytes.at(byte + 1));
        const quint32 code = (word >> (10 - shift)) & 0x3F;
        ushort u = ushort(code < 32 ? 0x40 + code : code);
        if (u == '"')
            u = 0x201E;
        else if (u == '\'')
            u = 0x2019;
        s.append(QChar(u));
    }
    // Fill and real trailing spaces look the same, so both are removed.
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

QByteArray SimFrame::floatBytes(float value)
{
    quint32 bits;
    std::memcpy(&bits, &value, 4);
    return uintBytes(bits, 4);
}

float SimFrame::toFloat(const QByteArray &bytes, int offset)
{
    const quint32 bits = toUint(bytes, offset, 4);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

QByteArray SimFrame::uintBytes(quint32 value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((value >> (8 * i)) & 0xFF));
    return out;
}

quint32 SimFrame::toUint(const QByteArray &bytes, int offset, int count)
{
    quint32 v = 0;
    // Stops at the end of the array without padding: asking for four bytes of 12 34 gives 0x1234.
    for (int i = 0; i < count && offset + i < bytes.size(); ++i)
        v = (v << 8) | quint8(bytes.at(offset + i));
    return v;
}
