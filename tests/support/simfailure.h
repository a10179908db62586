#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVector>

// What a simulated device does wrong, chosen by name in a test.
enum class FailureMode
{
    None,
    Silence,      // no reply at all
    BadChecksum,  // the reply's checksum byte is spoiled
    WrongAddress, // the reply carries another device's address
    ResponseCode, // the reply carries `responseCode` (busy 32, delayed 33, not supported 64, warnings...)
    SplitReply,   // the reply pauses `gapMs` at each offset of `splitAt`
    Noise,        // `noise` goes out before the preambles
    LineSpeed,    // bytes paced at 1200 baud, 11 bits a character (about 9.1667 ms a byte)
    Delay,        // the reply starts `delayMs` after the request
    Bursts,       // the reply pauses `gapMs` after every `burstBytes` bytes, as a busy machine hands a
                  // frame over; with LineSpeed, an adapter on a 1200-baud line: it hands over a chunk
                  // once `burstBytes` bytes have arrived and at most every `gapMs`, with all that
                  // arrived meanwhile, so a reply ends at most one pause after its line time
    Trickle,      // from offset `trickleFrom` on, every byte comes `gapMs` after the one before
};

struct Failure
{
    FailureMode mode = FailureMode::None;
    int command = -1; // only replies to this command number; -1 for every command
    // Only requests that would change the device (its settings, memory or state): every write and
    // action, whatever its number; a read or a request the device itself refuses is left alone.
    bool writesOnly = false;
    int pollingAddress = -1; // only this device; -1 for every device
    int count = -1;          // replies it spoils before it is used up; -1 for no end
    quint8 responseCode = 0;
    QVector<int> splitAt; // offsets in the reply (first preamble = 0) where a pause falls
    int gapMs = 0;
    QByteArray noise = QByteArray::fromHex("1234a5005a");
    int delayMs = 0;
    int burstBytes = 16;
    int trickleFrom = 0;

    static Failure code(quint8 responseCode, int command = -1)
    {
        Failure f;
        f.mode = FailureMode::ResponseCode;
        f.responseCode = responseCode;
        f.command = command;
        return f;
    }
    // Every write refused with the code, the device unchanged.
    static Failure refuseWrites(quint8 responseCode)
    {
        Failure f = code(responseCode);
        f.writesOnly = true;
        return f;
    }
    // No reply to the next request (or the next one of the command): the device has not heard it.
    static Failure silentOnce(int command = -1)
    {
        Failure f;
        f.mode = FailureMode::Silence;
        f.command = command;
        f.count = 1;
        return f;
    }
    // A delayed action that never finishes: the first request and its repeat are both answered
    // "delayed response" (33), and as an error reply changes nothing, the action is never done.
    static Failure delayedAgain(int command, int count = 2)
    {
        Failure f = code(33, command);
        f.count = count;
        return f;
    }
    static Failure split(QVector<int> offsets, int gapMs)
    {
        Failure f;
        f.mode = FailureMode::SplitReply;
        f.splitAt = std::move(offsets);
        f.gapMs = gapMs;
        return f;
    }
    static Failure bursts(int gapMs, int burstBytes = 16)
    {
        Failure f;
        f.mode = FailureMode::Bursts;
        f.gapMs = gapMs;
        f.burstBytes = burstBytes;
        return f;
    }
    // A device that lets each byte out just before the program stops waiting for it.
    static Failure trickle(int gapMs, int fromOffset)
    {
        Failure f;
        f.mode = FailureMode::Trickle;
        f.gapMs = gapMs;
        f.trickleFrom = fromOffset;
        return f;
    }
    static Failure delay(int ms)
    {
        Failure f;
        f.mode = FailureMode::Delay;
        f.delayMs = ms;
        return f;
    }

    // HART codes after which a device still sends its data: the warnings.
    static bool isWarning(quint8 code)
    {
        return code == 8 || code == 14 || (code >= 24 && code <= 27) || code == 30 || code == 31 ||
               (code >= 96 && code <= 127);
    }
};

Q_DECLARE_METATYPE(Failure)
