#include "simcommands.h"

#include "simframe.h"

#include <QHash>

namespace {

SimReply ok(const QByteArray &data)
{
    SimReply r;
    r.data = data;
    return r;
}

SimReply fail(quint8 code)
{
    SimReply r;
    r.responseCode = code;
    return r;
}

void markChanged(SimulatedDevice &d)
{
    d.fieldDeviceStatus |= SimCommands::configChanged;
    ++d.configChangeCounter;
}

QByteArray date(const SimulatedDevice &d)
{
    QByteArray b;
    b.append(char(d.day));
    b.append(char(d.month));
    b.append(char(d.year));
    return b;
}

SimReply identity(SimulatedDevice &d, const QByteArray &)
{
    return ok(d.identity());
}

SimReply primaryVariable(SimulatedDevice &d, const QByteArray &)
{
    return ok(QByteArray(1, char(d.units[0])) + SimFrame::floatBytes(d.values[0]));
}

SimReply loopCurrent(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::floatBytes(d.loopCurrent) + SimFrame::floatBytes(d.percentOfRange));
}

SimReply dynamicVariables(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b = SimFrame::floatBytes(d.loopCurrent);
    for (int i = 0; i < 4; ++i)
        b += QByteArray(1, char(d.units[i])) + SimFrame::floatBytes(d.values[i]);
    return ok(b);
}

SimReply writePollingAddress(SimulatedDevice &d, const QByteArray &data)
{
    if (data.isEmpty())
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    const quint8 address = quint8(data[0]);
    if (address > 63)
        return fail(SimCommands::invalidSelection);
    d.pollingAddress = address;
    if (data.size() > 1)
        d.loopCurrentMode = quint8(data[1]);
    markChanged(d);
    return ok(data.size() > 1 ? data.left(2) : data.left(1));
}

SimReply loopConfiguration(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b;
    b.append(char(d.pollingAddress));
    b.append(char(d.loopCurrentMode));
    return ok(b);
}

SimReply classifications(SimulatedDevice &d, const QByteArray &)
{
    return ok(QByteArray(reinterpret_cast<const char *>(d.classifications), 4));
}

SimReply identityByTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 6 || SimFrame::unpackAscii(data.left(6)) != d.tag)
        return SimReply{0, {}, true};
    return ok(d.identity());
}

SimReply readMessage(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::packAscii(d.message, 24));
}

SimReply readTag(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::packAscii(d.tag, 6) + SimFrame::packAscii(d.descriptor, 12) + date(d));
}

SimReply readTransducerInfo(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::uintBytes(d.transducerSerial, 3) + QByteArray(1, char(d.transducerLimitUnits)) +
              SimFrame::floatBytes(d.upperTransducerLimit) + SimFrame::floatBytes(d.lowerTransducerLimit) +
              SimFrame::floatBytes(d.minimumSpan));
}

SimReply readOutputInfo(SimulatedDevice &d, const QByteArray &)
{
    QByteArray b;
    b.append(char(d.alarmSelection));
    b.append(char(d.transferFunction));
    b.append(char(d.rangeUnits));
    b += SimFrame::floatBytes(d.upperRange) + SimFrame::floatBytes(d.lowerRange) +
         SimFrame::floatBytes(d.damping);
    b.append(char(d.writeProtect));
    b.append(char(250));
    b.append(char(d.analogFlags));
    return ok(b);
}

SimReply readFinalAssembly(SimulatedDevice &d, const QByteArray &)
{
    return ok(SimFrame::uintBytes(d.finalAssembly, 3));
}

SimReply readLongTag(SimulatedDevice &d, const QByteArray &)
{
    // 32 Latin-1 bytes, NUL-filled behind a shorter tag.
    QByteArray b = d.longTag.toLatin1().left(32);
    b.append(QByteArray(32 - b.size(), '\0'));
    return ok(b);
}

SimReply writeMessage(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 24)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.message = SimFrame::unpackAscii(data.left(24));
    markChanged(d);
    return ok(data.left(24));
}

SimReply writeTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 21)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.tag = SimFrame::unpackAscii(data.left(6));
    d.descriptor = SimFrame::unpackAscii(data.mid(6, 12));
    d.day = quint8(data[18]);
    d.month = quint8(data[19]);
    d.year = quint8(data[20]);
    markChanged(d);
    return ok(data.left(21));
}

SimReply writeFinalAssembly(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    d.finalAssembly = SimFrame::toUint(data, 0, 3);
    markChanged(d);
    return ok(data.left(3));
}

SimReply writeLongTag(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 32)
        return fail(SimCommands::tooFewBytes);
    if (d.writeProtect == 1)
        return fail(SimCommands::writeProtected);
    const QByteArray field = data.left(32);
    d.longTag = QString::fromLatin1(field.constData(), int(qstrnlen(field.constData(), 32)));
    markChanged(d);
    return ok(field);
}

SimReply resetConfigChanged(SimulatedDevice &d, const QByteArray &data)
{
    // From revision 7 on the master names the counter it saw; an older master sends nothing.
    if (data.size() >= 2 && SimFrame::toUint(data, 0, 2) != d.configChangeCounter)
        return fail(SimCommands::counterMismatch);
    d.fieldDeviceStatus &= quint8(~SimCommands::configChanged);
    return ok(d.universalRevision >= 7 ? SimFrame::uintBytes(d.configChangeCounter, 2) : QByteArray());
}

SimReply additionalStatus(SimulatedDevice &d, const QByteArray &)
{
    return ok(d.additionalStatus);
}

} // namespace

SimHandler SimCommands::builtIn(int command)
{
    static const QHash<int, SimReply (*)(SimulatedDevice &, const QByteArray &)> table = {
        {0, identity},
        {1, primaryVariable},
        {2, loopCurrent},
        {3, dynamicVariables},
        {6, writePollingAddress},
        {7, loopConfiguration},
        {8, classifications},
        {11, identityByTag},
        {12, readMessage},
        {13, readTag},
        {14, readTransducerInfo},
        {15, readOutputInfo},
        {16, readFinalAssembly},
        {17, writeMessage},
        {18, writeTag},
        {19, writeFinalAssembly},
        {20, readLongTag},
        {22, writeLongTag},
        {38, resetConfigChanged},
        {48, additionalStatus},
    };
    const auto f = table.value(command);
    return f ? SimHandler(f) : SimHandler();
}
