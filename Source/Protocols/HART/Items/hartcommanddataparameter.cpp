/*
 * Converts typed parameters to and from their bits in command data. write picks a conversion by
 * the parameter's type, checks that the value can be carried and passes the storage to the base
 * class. read hands the reply to decode and records the outcome in the parameter's state. decode
 * extracts the value first and only then stores it through one shared lambda, which also decides
 * whether a pending user edit survives.
 */
#include "hartcommanddataparameter.h"

#include "hartcommand.h"
#include "hartprotocol.h"
#include "hartrequest.h"
#include "hartresponse.h"

#include "parameterdate.h"
#include "parameterdouble.h"
#include "parameterenum.h"
#include "parameterfloat.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parametertime.h"

#include <cstring>

namespace {

// WireTime counts 1/32 ms since midnight.
const quint32 timeTicksPerMs = 32;

// Ends the program through qFatal. Being noreturn, it lets the default branch of write end without
// a return value.
[[noreturn]] void unsupportedType()
{
    qFatal("%s", "0 && \"unsupported PARAMETER TYPE\"");
}

bool isNumericWire(quint8 wireType)
{
    return wireType == WireUnsigned || wireType == WireUnsignedLsbFirst || wireType == WireInteger ||
           wireType == WireBit;
}

// memcpy keeps the bit pattern without breaking the aliasing rules: 1.0f gives 0x3F800000, which
// WireFloat sends as 3F 80 00 00.
quint32 floatBits(float f)
{
    quint32 bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

float bitsFloat(quint32 bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

int HartCommandDataParameter::defaultBitLength(quint8 wireType)
{
    switch (wireType) {
    case WireUnsigned:
    case WireUnsignedLsbFirst:
    case WireInteger:
        return 8;
    case WireBit:
        return 1;
    case WireFloat:
    case WireFloatLsbFirst:
        return 32;
    // Text, time and date have no default, so their items need an explicit bit length.
    default:
        return -1;
    }
}

bool HartCommandDataParameter::integerRange(quint8 wireType, int bitLength, qint64 &minimum,
                                            qint64 &maximum)
{
    if (!isNumericWire(wireType) || bitLength <= 0 || bitLength >= 32)
        return false;
    // A WireInteger field of 8 bits accepts -128 to 255, an unsigned one of 4 bits 0 to 15. The
    // shifts are done in 64 bits, so no length below 32 overflows.
    minimum = wireType == WireInteger ? -(qint64(1) << (bitLength - 1)) : 0;
    maximum = (qint64(1) << bitLength) - 1;
    // A 9- to 16-bit integer field comes back signed: 40000 sent there would read as -25536.
    if (wireType == WireInteger && bitLength > 8 && bitLength <= 16)
        maximum = (qint64(1) << (bitLength - 1)) - 1;
    return true;
}

bool HartCommandDataParameter::valueFits() const
{
    if (!parameter || parameter->type() != HParameter::TypeInt)
        return true;
    // integerRange sets these only when it returns true, so they must not be read after a false
    // result.
    qint64 minimum, maximum;
    if (!integerRange(wireType, bitLength, minimum, maximum))
        return true;
    const qint64 value = static_cast<const ParameterInt *>(parameter)->value();
    return value >= minimum && value <= maximum;
}

HartCommandDataParameter::HartCommandDataParameter(HParameter *parameter, quint8 wireType, int bitOffset,
                                                   int bitLength)
{
    itemKind = ParameterItem;
    this->parameter = parameter;
    this->wireType = wireType;
    this->bitOffset = bitOffset;
    this->bitLength = bitLength == -1 ? defaultBitLength(wireType) : bitLength;
}

// Takes the record's bit length as it stands; the -1 default is resolved only by the other
// constructor.
HartCommandDataParameter::HartCommandDataParameter(const HartCommandData &record) : HartCommandData(record) {}

// Every refusal comes before the first byte is added, so false leaves request.bytes unchanged.
bool HartCommandDataParameter::write(HartRequest &request)
{
    if (wireType == WireNone || !parameter)
        return false;
    QByteArray &data = request.bytes;

    switch (parameter->type()) {
    case HParameter::TypeDouble: {
        // The wire carries single precision, so a double is rounded to the nearest float here.
        quint32 storage = floatBits(float(static_cast<ParameterDouble *>(parameter)->value()));
        return writeValue(data, &storage, 4);
    }
    case HParameter::TypeFloat: {
        quint32 storage = floatBits(static_cast<ParameterFloat *>(parameter)->value);
        return writeValue(data, &storage, 4);
    }
    case HParameter::TypeInt: {
        // Cut to its field the value would reach the device as another number.
        if (!isNumericWire(wireType) || !valueFits())
            return false;
        // A negative number needs no special step: -2 is stored as FE FF FF FF, a 16-bit field
        // swaps the first two bytes, and FF FE is sent.
        qint32 storage = static_cast<ParameterInt *>(parameter)->value();
        return writeValue(data, &storage, 4);
    }
    case HParameter::TypeEnum: {
        if (!isNumericWire(wireType))
            return false;
        // Going through quint16 stops sign extension: code -1 becomes 0x0000FFFF, not 0xFFFFFFFF,
        // in a 32-bit field.
        quint32 storage = quint16(static_cast<ParameterEnum *>(parameter)->value());
        return writeValue(data, &storage, 4);
    }
    case HParameter::TypeString: {
        if (wireType == WireLatin1) {
            const QString value = parameter->toString();
            // QString::toLatin1 would send "?" for every letter outside Latin-1 (a Cyrillic tag):
            // refuse the text as a whole, as packed ASCII does.
            for (const QChar c : value) {
                if (c.unicode() > 0xFF)
                    return false;
            }
            const QByteArray text = value.toLatin1();
            // Only the text's own bytes are copied, but writeBits first grows the data to the
            // whole field, so three letters at the end of an 8-byte field are followed by five
            // zero bytes.
            writeBits(data, text.constData(), text.size());
            return true;
        }
        if (wireType == WirePackedAscii) {
            QByteArray field((bitLength + 7) / 8, '\0');
            if (!HartProtocol::encodePackedAscii(parameter->toString(), field.data(), field.size()))
                return false;
            writeBits(data, field.constData(), field.size());
            return true;
        }
        return false;
    }
    case HParameter::TypeTime: {
        const QTime &time = static_cast<ParameterTime *>(parameter)->value();
        // The product must stay unsigned: the last millisecond of the day gives 2764799968 ticks,
        // too many for a signed 32-bit integer. An invalid time is sent as 0, the same as
        // midnight.
        quint32 storage = time.isValid() ? quint32(time.msecsSinceStartOfDay()) * timeTicksPerMs : 0;
        return writeValue(data, &storage, 4);
    }
    case HParameter::TypeDate: {
        const QDate &date = static_cast<ParameterDate *>(parameter)->value();
        // The year byte counts from 1900: a date it cannot hold would reach the device as another.
        if (date.isValid() && (date.year() < 1900 || date.year() > 1900 + 255))
            return false;
        // The bytes already stand in wire order, hence writeBits and not writeValue, which could
        // reverse them. The year 2024 is sent as 124.
        const quint8 storage[3] = {quint8(date.day()), quint8(date.month()), quint8(date.year() - 1900)};
        writeBits(data, storage, 3);
        return true;
    }
    default:
        unsupportedType();
    }
}

bool HartCommandDataParameter::decode(const HartResponse &response, bool keepEdit)
{
    if (wireType == WireNone || !parameter)
        return false;
    const QByteArray &data = response.payload;
    // The device's value becomes the committed one; an edit to keep goes back on top of it. A value
    // never read cannot have been edited: what it holds is a model's default.
    const auto take = [this, keepEdit](auto *p, const auto &value, auto get, auto set) {
        // Must be evaluated before the device's value is set and committed, since both change what
        // the parameter holds. Example: the user typed 7 over 5 and the device now reports 6; with
        // keepEdit, 6 is committed and 7 is put back as a pending edit.
        const bool edited = keepEdit && parameter->isInitialized() && p->isChanged();
        const auto edit = get(*p);
        set(*p, value);
        p->commit();
        if (edited) {
            set(*p, edit);
            // Runs after the commit, so that the restored value counts as changed against the new
            // device value.
            p->markEdited();
        }
    };
    const auto value = [](const auto &p) { return p.value(); };
    const auto unclamped = [](auto &p, const auto &v) { p.setValueUnclamped(v); };

    // Values are kept as the device sent them: limits bound what a user enters, and a clamped
    // value would later be written back to the device although nobody touched it.
    switch (parameter->type()) {
    case HParameter::TypeDouble: {
        quint32 storage = 0;
        if (!readValue(data, &storage, 4))
            return false;
        take(static_cast<ParameterDouble *>(parameter), double(bitsFloat(storage)), value, unclamped);
        break;
    }
    case HParameter::TypeFloat: {
        quint32 storage = 0;
        if (!readValue(data, &storage, 4))
            return false;
        // ParameterFloat exposes its value as a plain field, so it needs its own accessors in
        // place of the shared ones.
        take(
            static_cast<ParameterFloat *>(parameter), bitsFloat(storage),
            [](const ParameterFloat &p) { return p.value; }, [](ParameterFloat &p, float v) { p.value = v; });
        break;
    }
    case HParameter::TypeInt:
    case HParameter::TypeEnum: {
        // Zero to begin with, because readValue fills only the field's bits: an unsigned 16-bit FF
        // FF gives 65535.
        qint32 number = 0;
        // WireInteger goes through readInteger for its sign extension; the other integer types are
        // read as unsigned bits.
        if (wireType == WireInteger) {
            if (!readInteger(data, &number))
                return false;
        } else if (isNumericWire(wireType)) {
            if (!readValue(data, &number, 4))
                return false;
        } else {
            return false;
        }
        if (parameter->type() == HParameter::TypeInt) {
            take(static_cast<ParameterInt *>(parameter), number, value, unclamped);
        } else {
            // The counterpart of the quint16 step in write: 0xFFFF turns back into code -1.
            take(
                static_cast<ParameterEnum *>(parameter), qint16(number & 0xFFFF), value,
                [](ParameterEnum &p, qint16 code) { p.setValue(code); });
        }
        break;
    }
    case HParameter::TypeString: {
        if (wireType != WireLatin1 && wireType != WirePackedAscii)
            return false;
        QByteArray field((bitLength + 7) / 8, '\0');
        if (!readBits(data, field.data(), field.size()))
            return false;
        // Latin-1 text ends at the first zero byte or at the end of the field, because a text that
        // fills the field has no terminator.
        const QString text =
            wireType == WireLatin1
                ? QString::fromLatin1(field.constData(), int(qstrnlen(field.constData(), uint(field.size()))))
                : HartProtocol::decodePackedAscii(field.constData(), field.size());
        take(static_cast<ParameterString *>(parameter), text, value,
             [](ParameterString &p, const QString &t) { p.setText(t); });
        break;
    }
    case HParameter::TypeTime: {
        quint32 ticks = 0;
        if (!readValue(data, &ticks, 4))
            return false;
        // The division drops fractions of a millisecond: 115200016 ticks give 3600000 ms, which is
        // 01:00. Even the largest tick count fits an int once divided by 32.
        take(static_cast<ParameterTime *>(parameter), QTime::fromMSecsSinceStartOfDay(int(ticks / timeTicksPerMs)),
             value, unclamped);
        break;
    }
    case HParameter::TypeDate: {
        quint8 storage[3] = {0, 0, 0};
        if (!readBits(data, storage, 3))
            return false;
        take(static_cast<ParameterDate *>(parameter), QDate(storage[2] + 1900, storage[1], storage[0]), value,
             unclamped);
        break;
    }
    default:
        unsupportedType();
    }
    // Has to follow the take calls, which still need to see whether the parameter had been read
    // before this reply.
    parameter->setInitialized(true);
    return true;
}

bool HartCommandDataParameter::read(const HartResponse &response, const HartCommand &command)
{
    if (wireType == WireNone)
        return false;
    if (!parameter)
        return false;
    // Set before decoding, so the parameter names this command even when the reply cannot be
    // decoded.
    parameter->commandTag = command.index;
    // Only a write's reply, which echoes what the device took, settles the user's edit.
    if (decode(response, command.kind == HartCommand::Read)) {
        parameter->readState = HParameter::StateRead;
        return true;
    }
    parameter->readState = HParameter::StateFailed;
    // A failed optional item hides its parameter and still reports success; the parameter's state
    // stays StateFailed.
    if (optional) {
        parameter->setHidden(true);
        return true;
    }
    return false;
}
