#pragma once

#include <QVector>
#include <QtGlobal>

class HParameter;
class HartCommand;

// One row of a command table: a parameter or a constant byte at a bit position of the request
// data, the reply data or both. Device models describe each command as a list of these, so a
// value that a write command sends and reads back is written once:
//
//     addWriteCommand(34, {CommandField::both(infoCommon.info_pv_damping, WireFloat, 0, 32)});
//
// The wire types are those of HartCommandData (WireUnsigned, WireInteger, WireFloat, ...).
class CommandField
{
public:
    enum Place : quint8
    {
        Request = 0x01,
        Reply = 0x02,
        RequestAndReply = Request | Reply
    };

    static CommandField request(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength = -1);
    static CommandField reply(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength = -1);
    static CommandField both(HParameter *parameter, quint8 wireType, int bitOffset, int bitLength = -1);
    // A byte the request sends (a selector, a variable code) or the reply must repeat.
    static CommandField requestConstant(quint8 value, int bitOffset);
    static CommandField replyConstant(quint8 value, int bitOffset);

    // The reply may lack this value: the parameter is then hidden instead of failing the reply.
    CommandField optional() const;
    // A password or code: its bytes are masked in the exchange log, and its parameter stays out of
    // configuration files and of every copy to like devices.
    CommandField secret() const;

    // Appends the fields to the command: its request items and its reply items each keep the order
    // of the list.
    static void addTo(HartCommand *command, const QVector<CommandField> &fields);

    quint8 place = Reply;
    bool constant = false;
    HParameter *parameter = nullptr;
    quint8 value = 0;
    quint8 wireType = 0;
    int bitOffset = 0;
    int bitLength = -1;
    bool isOptional = false;
    bool isSecret = false;
};
