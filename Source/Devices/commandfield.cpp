/*
 * Turns rows of a command table into the data items of a HartCommand. The static makers fill a
 * CommandField through two local helpers, optional() and secret() derive flagged copies, and
 * addTo() reads the finished rows. A row keeps the bare parameter pointer, so the parameter must
 * exist before its row is built.
 */
#include "commandfield.h"

#include "hartcommand.h"
#include "hartcommanddataconstant.h"
#include "hartcommanddataparameter.h"

namespace {

CommandField parameterField(quint8 place, HParameter *parameter, quint8 wireType, int bitOffset,
                            int bitLength)
{
    CommandField field;
    field.place = place;
    field.parameter = parameter;
    field.wireType = wireType;
    field.bitOffset = bitOffset;
    field.bitLength = bitLength;
    return field;
}

// A constant takes exactly 8 bits: with bitOffset 16 it fills bits 16 to 23, the third byte.
CommandField constantField(quint8 place, quint8 value, int bitOffset)
{
    CommandField field;
    field.place = place;
    field.constant = true;
    field.value = value;
    field.bitOffset = bitOffset;
    field.bitLength = 8;
    return field;
}

} // namespace

CommandField CommandField::request(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength)
{
    return parameterField(Request, parameter, wireType, bitOffset, bitLength);
}

CommandField CommandField::reply(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength)
{
    return parameterField(Reply, parameter, wireType, bitOffset, bitLength);
}

CommandField CommandField::both(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength)
{
    return parameterField(RequestAndReply, parameter, wireType, bitOffset, bitLength);
}

CommandField CommandField::requestConstant(quint8 value, int bitOffset)
{
    return constantField(Request, value, bitOffset);
}

CommandField CommandField::replyConstant(quint8 value, int bitOffset)
{
    return constantField(Reply, value, bitOffset);
}

CommandField CommandField::optional() const
{
    // Works on a copy, so the row it is called on stays unflagged and calls can be chained:
    // optional().secret() sets both flags.
    CommandField field = *this;
    field.isOptional = true;
    return field;
}

CommandField CommandField::secret() const
{
    CommandField field = *this;
    field.isSecret = true;
    return field;
}

void CommandField::addTo(HartCommand *command, const QVector<CommandField> &fields)
{
    for (const CommandField &field : fields) {
        if (field.constant) {
            HartCommandDataConstant item(field.value, field.bitOffset, field.bitLength);
            item.optional = field.isOptional;
            item.setSecret(field.isSecret);
            // Place is a bit mask and the two tests are independent: RequestAndReply is 3, so one
            // row passes both and the same item goes to request and reply.
            if (field.place & Request)
                command->addRequestData(item);
            if (field.place & Reply)
                command->addResponseData(item);
        } else {
            HartCommandDataParameter item(field.parameter, field.wireType, field.bitOffset, field.bitLength);
            item.optional = field.isOptional;
            item.setSecret(field.isSecret);
            if (field.place & Request)
                command->addRequestData(item);
            if (field.place & Reply)
                command->addResponseData(item);
        }
    }
}
