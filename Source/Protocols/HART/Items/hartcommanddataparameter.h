#pragma once

#include "hartcommanddata.h"

// A typed value of the device tied to a position and a wire type. The parameter's type chooses
// the conversion; the wire type chooses which conversions are allowed and the byte order.
class HartCommandDataParameter : public HartCommandData
{
public:
    // A bit length of -1 takes the wire type's default (8 for integers, 1 for bits, 32 for floats).
    HartCommandDataParameter(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength = -1);
    explicit HartCommandDataParameter(const HartCommandData &record);

    bool write(HartRequest &request) override;
    bool read(const HartResponse &response, const HartCommand &command) override;
    // Sets the parameter from the reply value, as the device sent it; false leaves it unchanged.
    // With keepEdit a value the user changed and has not written yet stays as typed, still
    // changed, over the device's value (a read of another menu must not undo the user's work).
    bool decode(const HartResponse &response, bool keepEdit = false);

    static int defaultBitLength(quint8 wireType);
    // The integers a field of the wire type and length carries: 0 .. 2^n - 1 for the unsigned
    // types, and for WireInteger also the negative numbers of n bits. False for a field of 32 bits
    // or more, or of a type that carries no integer: every value goes then.
    static bool integerRange(quint8 wireType, int bitLength, qint64 &minimum, qint64 &maximum);
    // False when the item holds an integer value that its field cannot carry.
    bool valueFits() const;
};
