/*
 * Puts a fixed byte into a request and accepts a reply only if it repeats the same bits; with
 * WireNone both directions succeed and touch nothing.
 */
#include "hartcommanddataconstant.h"

#include "hartrequest.h"
#include "hartresponse.h"

HartCommandDataConstant::HartCommandDataConstant(quint8 value, int bitOffset, int bitLength)
{
    itemKind = ConstantItem;
    wireType = WireUnsigned;
    this->value = value;
    this->bitOffset = bitOffset;
    this->bitLength = bitLength;
}

HartCommandDataConstant::HartCommandDataConstant(const HartCommandData &record) : HartCommandData(record) {}

bool HartCommandDataConstant::write(HartRequest &request)
{
    if (wireType != WireNone)
        writeBits(request.bytes, &value, 1);
    return true;
}

bool HartCommandDataConstant::read(const HartResponse &response, const HartCommand &)
{
    if (wireType == WireNone)
        return true;
    // The value must fit the field: 0x1F in 4 bits reads back as 0x0F and fails.
    quint8 received = 0;
    return readBits(response.payload, &received, 1) && received == value;
}
