/*
 * Extends the single-input family's device and handler table with a zero command and a protection
 * command, whose handlers change the device passed to them and count zero sets in its memory.
 */
#include "simtrelb.h"

const QString SimTrelB::zeroSets = QStringLiteral("trelb.zeroSets");

namespace {

SimReply zero(SimulatedDevice &d, const QByteArray &)
{
    d.values[0] = 0.0f;
    // The count is decimal text: "0" becomes "1", and a missing entry also reads as 0.
    d.memory.insert(SimTrelB::zeroSets, QByteArray::number(d.memory.value(SimTrelB::zeroSets).toInt() + 1));
    return SimReply::ok();
}

// Protection can be switched on and off whatever it is now.
SimReply writeProtection(SimulatedDevice &d, const QByteArray &data)
{
    if (data.size() < 3)
        return SimReply::fail(SimCommands::tooFewBytes);
    const quint8 code = quint8(data[2]);
    if (code > 1)
        return SimReply::fail(SimTrelB::invalidProtection);
    d.writeProtect = code;
    return SimReply::ok(data.left(3));
}

} // namespace

SimulatedDevice SimTrelB::device(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimSingleInput::device(pollingAddress, deviceType, deviceId);
    d.memory.insert(zeroSets, "0");
    return d;
}

QHash<int, SimHandler> SimTrelB::handlers()
{
    QHash<int, SimHandler> all = SimSingleInput::handlers();
    // insert replaces any family handler already stored under the same number.
    all.insert(43, zero);
    all.insert(135, writeProtection);
    return all;
}
