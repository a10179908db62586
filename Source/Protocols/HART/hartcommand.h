#pragma once

#include <QBitArray>
#include <QList>
#include <QString>
#include <QVector>
#include <atomic>
#include <functional>
#include <mutex>

class HParameter;
class HartCommandData;
class HartRequest;
class HartResponse;
struct HartRule;

// One HART command of a device: its number, kind, request and reply data items, the hooks for
// data the items cannot describe, and what its last exchange left behind.
class HartCommand
{
public:
    enum Kind
    {
        Read = 0,
        Write = 1,
        Action = 2
    };
    // Response code of a command that the device does not implement.
    static constexpr quint8 notImplementedCode = 64;

    explicit HartCommand(quint16 number);
    virtual ~HartCommand();
    HartCommand(const HartCommand &) = delete;
    HartCommand &operator=(const HartCommand &) = delete;

    // Numbers above 255 travel inside command 31.
    quint8 commandByte() const { return extended ? 31 : quint8(number & 0xFF); }
    // The number with its bytes swapped, so that it lies in memory high byte first.
    quint16 extendedNumber() const { return quint16((number >> 8) | (number << 8)); }

    // The command keeps copies; the device models build each item as a local object.
    void addRequestData(const HartCommandData &item);
    void addResponseData(const HartCommandData &item);
    static void appendDataCopy(QList<HartCommandData *> &items, const HartCommandData &item);

    // Writes the request data into the empty request. When an item cannot write its value the
    // request is refused: nothing of it is kept, the parameters are marked failed, message tells
    // why, isRequestRefused() is set and the command must not be sent. A false hook alone does
    // not refuse the request.
    bool buildRequest(HartRequest &request);
    bool isRequestRefused() const { return requestRefused; }
    // Reads the reply into the parameters. A reply that fails its own checks (the hook, a
    // constant item) changes no value; otherwise every item is read so each gets its read state.
    bool loadResponse(HartResponse &response);
    void applyReferenceRules(const QList<HartRule *> &rules) const;

    // A value's marks as an exchange found them.
    struct HeldState
    {
        HParameter *parameter;
        quint8 readState;
        quint16 commandTag;
    };
    using HeldStates = QVector<HeldState>;

    void markParametersFailed();
    // Marks the values as resent, and returns their marks from before.
    HeldStates markParametersRetrying();
    // A write the device refused with an error code: it holds what it held. The values the write
    // was to change and those only its reply brings are marked failed, with the reason; the others
    // its request carried stay the device's as they were: as before the first resend, when it was
    // resent (`beforeRetry`, what markParametersRetrying returned the first time).
    void markWriteRefused(const HeldStates &beforeRetry = {});
    // The message under the device's value lock, for the worker that sets it while a page reads it.
    void setMessage(const QString &text);

    // Code 64 on a command the device may lack: an optional one, or any read but command 0 (real
    // devices leave out reads such as 14 and 16; without command 0 there is no device at all).
    // The command is then unsupported and text names it.
    bool checkNotSupported(quint8 responseCode, QString &text);
    // The device does not implement the command (it answered 64, or its revision predates it): it
    // is not sent again, and the values only it carries are not available, unless already known:
    // optional, unread and read-only, and hidden at once when `hide` is set (no reply will come to hide them). Call with
    // the device's value lock held.
    void markUnsupported(bool hide);
    bool isUnsupported() const { return unsupported; }
    bool hasResponseParameter(const QList<HParameter *> &parameters) const;

    // Request data bytes written by secret items, for masking them in the exchange log.
    QBitArray secretRequestBytes() const;
    // Reply data bytes read by secret items.
    QBitArray secretResponseBytes() const;

    bool extended;
    bool optional = false; // firmwareOptional: a write or action command too takes code 64 as a read does
    // Set by the worker thread; the configuration files read it from the GUI thread.
    std::atomic<bool> unsupported{false};
    quint16 number;
    quint16 index = 0;
    quint8 responseCode = 0;
    int kind = Read;
    QList<HartCommandData *> requestItems;
    QList<HartCommandData *> responseItems;
    QString message;
    std::function<bool(HartRequest &, HartCommand &)> requestHook;
    std::function<bool(HartResponse &, HartCommand &)> responseHook;
    // The owning device's value lock (null for a command outside a device). buildRequest,
    // loadResponse, applyReferenceRules, the mark operations and setMessage take it themselves;
    // the caller must not hold it.
    std::mutex *valueMutex = nullptr;

private:
    void markParameters(quint8 readState);
    // Names the value that could not go into the request, so the user knows what to correct.
    QString refusedValueMessage(const HParameter *refused) const;
    // Locks valueMutex when there is one.
    std::unique_lock<std::mutex> lockValues() const;
    static QBitArray secretBytes(const QList<HartCommandData *> &items);

    bool requestRefused = false;
};
