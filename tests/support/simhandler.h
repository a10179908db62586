#pragma once

#include <QByteArray>
#include <functional>

struct SimulatedDevice;

// What a command handler answers: a response code and the reply's data field, or nothing.
struct SimReply
{
    quint8 responseCode = 0;
    QByteArray data;
    bool silent = false;

    static SimReply ok(const QByteArray &data = QByteArray())
    {
        SimReply r;
        r.data = data;
        return r;
    }
    static SimReply fail(quint8 code)
    {
        SimReply r;
        r.responseCode = code;
        return r;
    }
};

// A command handler runs on the simulator's thread with the simulator's lock held: it may change
// the device it is given (its fields and its `state`), but must not call back into the simulator.
using SimHandler = std::function<SimReply(SimulatedDevice &device, const QByteArray &data)>;
