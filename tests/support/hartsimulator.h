#pragma once

#include "pseudoterminal.h"
#include "simcommands.h"
#include "simfailure.h"
#include "simulateddevice.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One master request as the simulator saw it on the line.
struct SimRequest
{
    QByteArray frame; // from the delimiter through the checksum
    int preambles = 0;
    bool longFrame = false;
    QByteArray address;
    int command = -1;      // the expanded number when sent through command 31
    bool extended = false; // the number came through command 31
    QByteArray data;       // the data field, behind an extended number
    bool checksumOk = false;
    // The device's reply, once made: its response code and its data behind the two status bytes.
    // Unanswered (a silent device, a bad frame) it stays false.
    bool answered = false;
    quint8 responseCode = 0;
    QByteArray replyData;
};

// A HART line with field devices behind it, on a pseudo-terminal of its own. The program opens
// `portName()` with its QSerialPort; a thread here reads the master side, parses requests as a
// field device does (preambles, delimiter, short or long address, command 31, byte count,
// checksum) and answers from the table of devices, spoiling replies as the failures ask.
// All methods may be called from any thread.
class HartSimulator
{
public:
    HartSimulator();
    ~HartSimulator();
    HartSimulator(const HartSimulator &) = delete;
    HartSimulator &operator=(const HartSimulator &) = delete;

    bool isOpen() const { return m_pty.isOpen(); }
    QString errorString() const { return m_pty.errorString(); }
    QString portName() const { return m_pty.slavePath(); }
    // Points a symbolic link at this simulator's port, in one step, so that a program keeps one
    // port name while simulators come and go (a modem unplugged and plugged in again). Replaces
    // only a symbolic link, never another kind of file; false with the reason otherwise.
    bool linkPort(const QString &linkPath, QString *error = nullptr) const;

    // Devices, identified by their index in the table.
    int addDevice(const SimulatedDevice &device);
    SimulatedDevice device(int index) const;
    int deviceCount() const;
    void updateDevice(int index, const std::function<void(SimulatedDevice &)> &change);
    void removeDevices();

    // Who answers a command, the first that has it: the device's `lackingCommands` (code 64), the
    // device's own handler, the handler of its device type, the line's handler, the built-in one.
    // A handler of the test's own, for every device on the line, in place of the built-in one.
    void setHandler(int command, SimHandler handler);
    // For every device of this expanded device type.
    void setTypeHandler(quint16 expandedDeviceType, int command, SimHandler handler);
    // For one device (the same as changing its `handlers` through updateDevice).
    void setDeviceHandler(int index, int command, SimHandler handler);

    // The failure chosen for the test replaces all others; `addFailure` combines them.
    void setFailure(FailureMode mode);
    void setFailure(const Failure &failure);
    void addFailure(const Failure &failure);
    void clearFailures();

    // Called on the simulator's thread for every parsed request, before the reply is sent;
    // it runs without the lock and may call back into the simulator or into the program
    // (for example to interrupt a transfer in flight).
    void setRequestHook(std::function<void(const SimRequest &)> hook);

    // What the device at `index` would answer to the command now, its memory left as it is (no
    // failure applies): the oracle of what the device holds.
    SimReply answer(int index, int command, const QByteArray &data) const;

    // A request sent before `clearRequests` whose reply comes after it is recorded again with its
    // reply (off by default: a count of requests after a clear then includes it).
    void setRecordLateReplies(bool on) { m_recordLate = on; }
    // Whether requests are recorded at all (on by default). A run that reads no records turns
    // them off: they would be freed on another thread, whose malloc cache then hands the
    // simulator's memory to that thread while the simulator takes more.
    void setRecordRequests(bool on) { m_record = on; }

    // Requests and finished replies since the start or the last `clearRequests`.
    QList<SimRequest> requests() const;
    int requestCount() const;
    int replyCount() const;
    void clearRequests();
    // Wait until so many requests (or replies, fully written) have been counted.
    bool waitForRequests(int count, int timeoutMs);
    bool waitForReplies(int count, int timeoutMs);
    // When the last byte of the last finished reply went onto the line, on the steady clock
    // (std::chrono::steady_clock, in ns); 0 before the first.
    qint64 lastReplyEndNs() const;
    // An address malloc handed the simulator's thread when it began (0 before): a benchmark tells
    // the memory of the simulators, which run in its process, from the program's by it.
    quintptr threadHeapAddress() const { return m_heapAddress.load(); }

private:
    void run();
    void parse(QByteArray &pending);
    void serve(const SimRequest &request);
    // Under the lock.
    SimHandler handlerFor(const SimulatedDevice &device, int command) const;
    bool sendReply(const QByteArray &reply, const QList<Failure> &failures);
    // At 1200 baud, with the device's pauses (offset -> ms before that byte), through an adapter
    // that hands the bytes over in chunks.
    bool sendThroughAdapter(const QByteArray &out, const QMap<int, int> &gaps, int burstBytes, qint64 pauseNs);
    bool writeAll(const char *data, int size);
    // Sleeps until the deadline (steady clock, ns) unless the simulator is stopping.
    bool sleepUntil(qint64 deadlineNs);
    bool sleepMs(double ms);

    PseudoTerminal m_pty;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::atomic<quintptr> m_heapAddress{0};
    std::thread m_thread;

    // Standard primitives rather than Qt's, so that the thread checker sees them.
    mutable std::mutex m_mutex;
    std::condition_variable m_seen;
    QList<SimulatedDevice> m_devices;
    QHash<int, SimHandler> m_handlers;
    QHash<quint32, SimHandler> m_typeHandlers; // device type << 16 | command
    QList<Failure> m_failures;
    std::function<void(const SimRequest &)> m_hook;
    QList<SimRequest> m_requests;
    std::atomic<bool> m_recordLate{false};
    std::atomic<bool> m_record{true};
    int m_replies = 0;
    qint64 m_lastReplyEndNs = 0;
};
