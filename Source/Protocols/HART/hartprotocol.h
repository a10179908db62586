#pragma once

#include <QString>
#include <QtGlobal>

class HartCommand;
class HartDevice;
class HartRequest;
class HartResponse;

// Frame writer and reader of one device, and the packed-ASCII codec. A pure function of bytes:
// the serial transfer and the retries belong to the port's exchange engine.
class HartProtocol
{
public:
    enum FrameKind
    {
        MasterRequest = 0,
        SlaveReply = 1,
        Burst = 2
    };
    enum AddressMode
    {
        ShortAddress = 0,
        LongAddress = 1
    };

    HartProtocol() = default;
    virtual ~HartProtocol() = default;

    // Wraps the request data held in request.bytes into the whole frame, in place.
    void writeFrame(HartRequest &request, const HartDevice &device, const HartCommand &command) const;
    // False: no usable reply, the caller repeats the exchange; the reason is kept in rejection.
    // True: a well-formed reply, refused by the device's response-code test or handed to the device.
    bool readFrame(HartResponse &response, HartDevice &device, HartCommand &command);

    // The request frame as hexadecimal text for the exchange log, with the bytes of secret request
    // items (and the checksum, which would give them away) shown as "**".
    QString requestLogText(const HartRequest &request, const HartDevice &device,
                           const HartCommand &command) const;
    // The received bytes as hexadecimal text for the exchange log. A write command echoes its
    // data, so the bytes of secret request items are masked in the reply too, as are the bytes
    // of secret reply items and the checksum.
    QString responseLogText(const HartResponse &response, const HartDevice &device,
                            const HartCommand &command) const;

    static quint8 delimiter(int frameKind, int addressMode);
    // The whole length of the frame that starts with this delimiter, from the delimiter through
    // the checksum, as its header tells it: the delimiter gives the address length and the
    // expansion bytes, the byte count the data. 0 while the header is incomplete, or when the
    // first byte is no delimiter: such a frame has no length to wait for.
    static int frameLength(const char *frame, int received);
    // Bytes from this delimiter through the byte count; 0 when the byte is no delimiter.
    static int frameHeaderLength(quint8 delimiter);
    static bool communicationErrorText(quint8 responseCode, const HartCommand &command, QString &text);
    static void logNotice(const QString &text, const HartDevice &device);

    // The 64 characters of packed ASCII; a character's code is its position.
    static const QString &packedAsciiTable();
    static bool isPackedAscii(QChar c);
    static bool encodePackedAscii(const QString &text, char *out, int outLength);
    static QString decodePackedAscii(const char *data, int length);
    static void reverseBytes(void *data, int length);

    int addressMode = LongAddress; // set by device procedures for single short-address exchanges
    int requestKind = MasterRequest;
    int responseKind = SlaveReply;
    bool verbose = false; // log every rejected reply (the port's "logPortData")

    // Why the last readFrame returned false; empty after an accepted reply.
    QString rejection;

private:
    bool reject(const QString &text, const HartDevice &device);
    int headerLength() const { return addressMode == LongAddress ? 8 : 4; }
};
