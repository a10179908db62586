/*
 * Copies bit fields between a command's data bytes and plain storage, by whole bytes when the
 * field is aligned and bit by bit otherwise. writeValue reorders the storage and then calls
 * writeBits; readValue calls readBits and then reorders, so both share toWireOrder. Both
 * directions OR bits in, so a buffer being filled must start at zero.
 */
#include "hartcommanddata.h"

#include "hartprotocol.h"

// The caller's buffer must hold at least (bitCount + 7) / 8 bytes.
QBitArray HartCommandData::bitsFromBytes(const quint8 *data, int bitCount)
{
    QBitArray bits(bitCount);
    for (int i = 0; i < bitCount; ++i)
        bits.setBit(i, (data[i >> 3] >> (i & 7)) & 1);
    return bits;
}

void HartCommandData::writeBits(QByteArray &data, const void *source, int sourceLength) const
{
    if (bitOffset < 0 || bitLength <= 0)
        return;
    const int span = byteSpan();
    if (data.size() < span)
        data.append(span - data.size(), '\0');

    const auto *src = static_cast<const quint8 *>(source);
    auto *dst = reinterpret_cast<quint8 *>(data.data());
    const int bits = qMin(bitLength, 8 * sourceLength);
    if ((bitOffset & 7) == 0 && (bits & 7) == 0) {
        for (int i = 0; i < bits / 8; ++i)
            dst[bitOffset / 8 + i] |= src[i];
        return;
    }
    // With bitOffset 10 and i = 3, pos is 13, so the bit lands in byte 1 under mask 0x20.
    for (int i = 0; i < bits; ++i) {
        if ((src[i >> 3] >> (i & 7)) & 1) {
            const int pos = bitOffset + i;
            dst[pos >> 3] |= quint8(1u << (pos & 7));
        }
    }
}

bool HartCommandData::readBits(const QByteArray &data, void *target, int targetLength) const
{
    // This test comes before any copying, so false leaves the target as it was.
    if (bitOffset < 0 || bitLength < 0 || data.size() < byteSpan())
        return false;

    const auto *src = reinterpret_cast<const quint8 *>(data.constData());
    auto *dst = static_cast<quint8 *>(target);
    // Never more bits than the target holds, whatever length the item declares.
    const int bits = qMin(bitLength, 8 * targetLength);
    if ((bitOffset & 7) == 0 && (bits & 7) == 0) {
        for (int i = 0; i < bits / 8; ++i)
            dst[i] |= src[bitOffset / 8 + i];
        return true;
    }
    for (int i = 0; i < bits; ++i) {
        const int pos = bitOffset + i;
        if ((src[pos >> 3] >> (pos & 7)) & 1)
            dst[i >> 3] |= quint8(1u << (i & 7));
    }
    return true;
}

void HartCommandData::toWireOrder(void *storage, int length) const
{
    // Values of one byte or less have no order; longer ones travel high byte first unless the
    // wire type says otherwise.
    if (bitLength > 8 && isBigEndian())
        HartProtocol::reverseBytes(storage, qMin(qMin(4, (bitLength + 7) / 8), length));
}

bool HartCommandData::writeValue(QByteArray &data, void *source, int length) const
{
    // Reorders the caller's own storage: for a high-byte-first field it afterwards holds wire
    // bytes, no longer the number.
    toWireOrder(source, length);
    writeBits(data, source, length);
    return true;
}

bool HartCommandData::readValue(const QByteArray &data, void *target, int length) const
{
    if (!readBits(data, target, length))
        return false;
    toWireOrder(target, length);
    return true;
}

bool HartCommandData::readInteger(const QByteArray &data, int *out) const
{
    // A byte or less is read unsigned, so 0xFF gives 255.
    if (bitLength <= 8) {
        quint8 v = 0;
        if (!readValue(data, &v, 1))
            return false;
        *out = v;
    } else if (bitLength <= 16) {
        // The signed 16-bit variable does the sign extension: wire bytes FF FE become 0xFFFE,
        // which is -2.
        qint16 v = 0;
        if (!readValue(data, &v, 2))
            return false;
        *out = v;
    } else if (bitLength <= 32) {
        // Unread high bytes stay zero: a 24-bit field FF FF FF gives 16777215, not -1.
        qint32 v = 0;
        if (!readValue(data, &v, 4))
            return false;
        *out = v;
    } else {
        return false;
    }
    return true;
}
