/*
 * Wraps the family's handlers for two commands so that each needs a preparing request before the
 * working one. The step between the two is remembered in the device's memory, not in the handler,
 * so each simulated device has its own.
 */
#include "simzild.h"

const QString SimZild::armed = QStringLiteral("zild.armed");

namespace {

// Factory save (137) and restore (136) in two requests: action index 0 prepares, index 1 right
// after it does the work; index 1 alone, or another index, is refused.
SimHandler inTwoSteps(int command, SimHandler work)
{
    return [command, work](SimulatedDevice &d, const QByteArray &data) {
        if (data.isEmpty())
            return SimReply::fail(SimCommands::tooFewBytes);
        if (d.writeProtect == 1)
            return SimReply::fail(SimCommands::writeProtected);
        const quint8 index = quint8(data[0]);
        const QByteArray tag = QByteArray::number(command);
        if (index == 0) {
            // One entry serves both commands: preparing 137 after 136 cancels the preparation of
            // 136.
            d.memory.insert(SimZild::armed, tag);
            return SimReply::ok(data.left(1));
        }
        // With nothing prepared the entry reads as empty, which equals neither "136" nor "137".
        if (index != 1 || d.memory.value(SimZild::armed) != tag)
            return SimReply::fail(SimSingleInput::invalidActionIndex);
        // Cleared before the work, so repeating index 1 needs a new index 0.
        d.memory.remove(SimZild::armed);
        return work(d, data);
    };
}

} // namespace

SimulatedDevice SimZild::device(int pollingAddress, quint16 deviceType, quint32 deviceId)
{
    return SimSingleInput::device(pollingAddress, deviceType, deviceId);
}

QHash<int, SimHandler> SimZild::handlers()
{
    QHash<int, SimHandler> h = SimSingleInput::handlers();
    for (int command : {136, 137})
        h.insert(command, inTwoSteps(command, h.value(command)));
    return h;
}
