/*
 * Adds the relay commands to the single-input transmitter. device() and handlers() each take the
 * SimSingleInput result and extend it with four relay blocks in memory and a read and a write
 * command for each. Every write goes through writer(), which checks size, write protection and the
 * values in that order before it stores anything.
 */
#include "simfenna.h"

#include "simframe.h"

const QString SimFennA::relayTest = QStringLiteral("fenna.relayTest");
const QString SimFennA::relayTriggers = QStringLiteral("fenna.relayTriggers");
const QString SimFennA::relaySetpoints = QStringLiteral("fenna.relaySetpoints");
const QString SimFennA::relayDelay = QStringLiteral("fenna.relayDelay");

namespace {

// A relay block: read as stored, written whole after the checks of its command.
SimHandler reader(const QString &name)
{
    return [name](SimulatedDevice &d, const QByteArray &) { return SimReply::ok(d.memory.value(name)); };
}

// check returns 0 to accept or the response code to refuse with. It runs only after the size
// check, so it may index the first `bytes` bytes freely.
SimHandler writer(const QString &name, int bytes, std::function<quint8(const QByteArray &)> check)
{
    return [name, bytes, check](SimulatedDevice &d, const QByteArray &data) {
        if (data.size() < bytes)
            return SimReply::fail(SimCommands::tooFewBytes);
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        if (const quint8 code = check(data))
            return SimReply::fail(code);
        // Only now does the device change, so a refused write leaves the block, the status flag
        // and the counter alone. Extra request bytes are dropped from both the block and the
        // reply.
        d.memory.insert(name, data.left(bytes));
        d.fieldDeviceStatus |= SimCommands::configChanged;
        ++d.configChangeCounter;
        return SimReply::ok(data.left(bytes));
    };
}

// Tests the first count bytes against one inclusive upper limit; the caller guarantees that they
// exist.
quint8 selections(const QByteArray &data, int count, quint8 highest)
{
    for (int i = 0; i < count; ++i) {
        if (quint8(data[i]) > highest)
            return SimCommands::invalidSelection;
    }
    return 0;
}

} // namespace

SimulatedDevice SimFennA::device(int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimSingleInput::device(pollingAddress, deviceType, deviceId);
    d.memory.insert(relayTest, QByteArray(1, '\0'));
    d.memory.insert(relayTriggers, QByteArray::fromHex("0102"));
    // Above the setpoint: 80 °C, 120 °C, hysteresis 2.5.
    d.memory.insert(relaySetpoints, QByteArray(1, char(2)) + SimFrame::floatBytes(80.0f) +
                                        SimFrame::floatBytes(120.0f) + SimFrame::floatBytes(2.5f));
    d.memory.insert(relayDelay, SimFrame::floatBytes(1.5f));
    return d;
}

QHash<int, SimHandler> SimFennA::handlers()
{
    // insert() replaces an existing entry, so a relay command takes precedence over a family
    // command with the same number.
    QHash<int, SimHandler> all = SimSingleInput::handlers();
    all.insert(149, reader(relayTest));
    all.insert(150, writer(relayTest, 1, [](const QByteArray &data) { return selections(data, 1, 1); }));
    all.insert(151, reader(relayTriggers));
    all.insert(152, writer(relayTriggers, 2, [](const QByteArray &data) { return selections(data, 2, 2); }));
    all.insert(153, reader(relaySetpoints));
    all.insert(154, writer(relaySetpoints, 13, [](const QByteArray &data) {
                   if (quint8(data[0]) > 4)
                       return SimCommands::invalidSelection;
                   // The hysteresis is the third float, after the selection byte and two
                   // setpoints: 1 + 4 + 4 = 9. Zero passes, while C0 20 00 00 (-2.5) is refused.
                   return SimFrame::toFloat(data, 9) < 0.0f ? hysteresisTooLow : quint8(0);
               }));
    all.insert(155, reader(relayDelay));
    all.insert(156, writer(relayDelay, 4, [](const QByteArray &data) {
                   return SimFrame::toFloat(data, 0) < 0.0f ? SimCommands::invalidSelection : quint8(0);
               }));
    return all;
}
