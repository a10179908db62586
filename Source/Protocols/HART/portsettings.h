#pragma once

#include <QString>

// The settings of one serial port, copied by value between the port model, the port page, the
// port's handler and its worker.
struct PortSettings
{
    // Flow-control codes: 0-2 go to the driver, 3 keys RTS around every frame.
    enum Flow : quint8
    {
        FlowNone = 0,
        FlowHardware = 1,
        FlowSoftware = 2,
        FlowRtsKeying = 3
    };

    static constexpr int defaultTimeout = 2000;
    static constexpr int defaultResend = 1;
    // The exchange keeps timeout and resend within these bounds whatever is stored (HartHandler).
    static constexpr int minTimeout = 300;
    static constexpr int maxTimeout = 10000;
    static constexpr int maxResend = 5;

    // The port model keeps a worker running exactly while this is set.
    bool check = false;
    QString name;
    QString portName;
    QString serialNumber;
    QString description;
    // 1 for an adapter whose manufacturer text is exactly "FTDI", else 0.
    quint8 type = 0;
    quint8 flow = FlowNone;
    int timeout = defaultTimeout;
    // Repeated sends after a failed attempt: an exchange makes resend + 1 attempts.
    int resend = defaultResend;
    // Open the serial port for every exchange and close it afterwards.
    bool dynamicOpen = false;
    // Log the bytes of every request and reply and every rejected reply.
    bool logPortData = false;
    // The last refresh of the port list did not find the adapter; its settings are kept for
    // when it comes back. Not stored.
    bool absent = false;

    // Same adapter: equal type and serial number, and either a serial number or equal port names.
    bool isSamePort(const PortSettings &other) const
    {
        return type == other.type && serialNumber == other.serialNumber &&
               (!serialNumber.isEmpty() || portName == other.portName);
    }
    // A worker runs for a switched-on port only while the system lists it: an absent port's name
    // may already belong to another adapter.
    bool runs() const { return check && !absent; }
    // The values the exchange works with.
    int usedTimeout() const { return qBound(minTimeout, timeout, maxTimeout); }
    int usedResend() const { return qBound(0, resend, maxResend); }
    // The name shown for the port: the user's name, else the system's port name.
    QString displayName() const { return name.isEmpty() ? portName : name; }
};
