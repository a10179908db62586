#pragma once

#include <QBitArray>
#include <QByteArray>
#include <QtGlobal>

class HParameter;
class HartCommand;
class HartRequest;
class HartResponse;

// How a value lies in a command's data field.
enum HartWireType : quint8
{
    WireNone = 1,             // nothing on the wire
    WireUnsigned = 2,         // unsigned integer or bit field, high byte first
    WireUnsignedLsbFirst = 3, // unsigned integer, low byte first
    WireInteger = 4,          // integer, high byte first, sign-extended when 9 to 16 bits long
    WireBit = 5,              // flag bits
    WireFloat = 6,            // IEEE 754 single precision, high byte first
    WireFloatLsbFirst = 7,    // IEEE 754 single precision, low byte first
    WireTime = 8,             // unsigned 32-bit count of 1/32 ms since midnight
    WireDate = 9,             // day, month, year - 1900
    WireLatin1 = 10,          // Latin-1 text, zero bytes after a shorter text
    WirePackedAscii = 11,     // packed-ASCII text, spaces after a shorter text
};

// One field of a command's request or reply data. Bit position p is bit (p mod 8), counted from
// the least significant bit, of data byte (p div 8); a value's bit i sits at bitOffset + i.
class HartCommandData
{
public:
    enum ItemKind : quint8
    {
        ParameterItem = 0,
        ConstantItem = 1
    };

    virtual ~HartCommandData() = default;

    // Adds the item's value to the request data (request.bytes before framing).
    virtual bool write(HartRequest &request) = 0;
    // Tests the reply (constants) or sets the parameter from the reply's payload.
    virtual bool read(const HartResponse &response, const HartCommand &command) = 0;

    // Items carrying passwords and the like: their request bytes are masked in the exchange log.
    void setSecret(bool on) { secret = on; }
    bool isSecret() const { return secret; }

    bool isBigEndian() const { return wireType != WireUnsignedLsbFirst && wireType != WireFloatLsbFirst; }
    // Whole data bytes that the item's bits touch.
    int byteSpan() const { return (bitOffset + bitLength + 7) / 8; }

    static QBitArray bitsFromBytes(const quint8 *data, int bitCount);

    quint8 itemKind = ParameterItem;
    quint8 wireType = WireNone;
    int bitOffset = 0;
    int bitLength = 0;
    bool optional = false;
    quint8 value = 0;                // constant items: the byte
    HParameter *parameter = nullptr; // parameter items: not owned

protected:
    HartCommandData() = default;
    HartCommandData(const HartCommandData &) = default;
    HartCommandData &operator=(const HartCommandData &) = default;

    // ORs up to bitLength bits of the source into the data, growing it to the item's span first;
    // bits are only set, so items may share a byte and be written in any order.
    void writeBits(QByteArray &data, const void *source, int sourceLength) const;
    // ORs the item's bits into the (zeroed) target; false when the data ends before the item.
    bool readBits(const QByteArray &data, void *target, int targetLength) const;
    // As above, with the storage put into wire order first (numbers are kept low byte first).
    bool writeValue(QByteArray &data, void *source, int length) const;
    bool readValue(const QByteArray &data, void *target, int length) const;
    // Integers of wire type 4: sign-extended when 9 to 16 bits long.
    bool readInteger(const QByteArray &data, int *out) const;

private:
    void toWireOrder(void *storage, int length) const;

    bool secret = false;
};
