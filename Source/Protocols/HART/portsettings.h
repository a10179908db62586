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

    // Same adapter: equal type and serial number, and either a serial number or equal port names.
    bool isSamePort(const PortSettings &other) const
    {
        return type == other.type && serialNumber == other.serialNumber &&
               (!serialNumber.isEmpty() || portName == other.portName);
    }
    // The name shown for the port: the user's name, else the system's port name.
    QString displayName() const { return name.isEmpty() ? portName : name; }
};
