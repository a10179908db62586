/*
 * Turns a command's request data into a HART frame, and checks a received frame before its data
 * reach the device. Writing works in place on the request buffer: the data move up, preambles and
 * header go in front, the checksum behind. Reading follows the reply in wire order and stops at
 * the first mismatch, keeping the reason as text; once the frame has proved whole, the rest runs
 * under the device's value mutex. Writing, reading and the request's log text take the header size
 * from the address mode, so it must not change during one exchange. The packed-ASCII and
 * byte-order helpers are static and independent of all this.
 */
#include "hartprotocol.h"

#include "hartcommand.h"
#include "hartdevice.h"
#include "harthandler.h"
#include "hartrequest.h"
#include "hartresponse.h"

#include "commontexts.h"
#include "modellog.h"

#include <QBitArray>
#include <cstring>
#include <mutex>

// reverseBytes swaps without asking for the host's byte order, so on a big-endian host it would
// turn numbers the wrong way.
static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "the data items keep numbers in host order, low byte first");

namespace {

// Delimiter bytes by frame kind: master request, slave reply, burst message. Bit 7 marks a long
// (five-byte) address.
const quint8 delimiterTable[] = {0x02, 0x06, 0x01};
const quint8 longAddressBit = 0x80;
// The delimiter's low three bits name the frame kind; bits 5 and 6 count the expansion bytes
// between the address and the command.
const quint8 frameKindMask = 0x07;
const int expansionShift = 5;
const quint8 expansionMask = 0x03;
const int longAddressLength = 5;
// Command 31 carries the 16-bit numbers of the extended commands in front of its data.
const int packedAsciiSpace = 32;
// Shortest replies: delimiter, address, command, byte count, two status bytes, checksum.
const int minimumLongReply = 11;
const int minimumShortReply = 7;

// Codes 0 to 31 are '@' to '_', codes 32 to 63 are space to '?': 'A' (0x41) gives 1, '0' (0x30)
// gives 48. Lower-case letters have no code and give -1. The mapping must stay the exact inverse
// of packedAsciiTable, or text changes on its way through encoding and decoding.
int packedAsciiCode(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 0x40 && u <= 0x5F)
        return u - 0x40;
    if (u >= 0x20 && u <= 0x3F && u != 0x22 && u != 0x27)
        return u - 0x20 + 32;
    if (u == 0x201E) // „ stands where the ASCII double quote would
        return 34;
    if (u == 0x2019) // ’ stands where the ASCII apostrophe would
        return 39;
    return -1;
}

// Port of a device for log entries: the one its exchange engine serves, none before it has one.
int portOf(const HartDevice &device)
{
    return device.handler ? device.handler->portIndex() : -1;
}

QString hex(uint value)
{
    return QString::number(value, 16);
}

} // namespace

quint8 HartProtocol::delimiter(int frameKind, int addressMode)
{
    if (frameKind < 0 || frameKind > 2)
        return 0;
    return delimiterTable[frameKind] | (addressMode == LongAddress ? longAddressBit : 0);
}

int HartProtocol::frameHeaderLength(quint8 delimiter)
{
    const quint8 kind = delimiter & frameKindMask;
    if (kind != delimiterTable[MasterRequest] && kind != delimiterTable[SlaveReply] &&
        kind != delimiterTable[Burst])
        return 0;
    const int addressLength = (delimiter & longAddressBit) ? longAddressLength : 1;
    // Delimiter 0xA6 is a long slave reply with one expansion byte: 0xA6 >> 5 is 5, masked to 1,
    // so the header takes 1 + 5 + 1 + 1 + 1 = 9 bytes.
    const int expansion = (delimiter >> expansionShift) & expansionMask;
    // Delimiter, address, expansion bytes, command and the byte count.
    return 1 + addressLength + expansion + 1 + 1;
}

int HartProtocol::frameLength(const char *frame, int received)
{
    if (received < 1)
        return 0;
    const int header = frameHeaderLength(quint8(frame[0]));
    if (header == 0 || received < header)
        return 0;
    // The byte count is the header's last byte and the final 1 is the checksum. A long reply with
    // byte count 2 gives 8 + 2 + 1 = 11, the same as minimumLongReply.
    return header + quint8(frame[header - 1]) + 1;
}

void HartProtocol::writeFrame(HartRequest &request, const HartDevice &device,
                              const HartCommand &command) const
{
    QByteArray &frame = request.bytes;
    const int d = frame.size();
    const int e = command.extended ? 2 : 0;
    const HartIdentity identity = device.identity();
    const int n = identity.preambleCount();
    const int h = headerLength();
    // The byte count is one byte: no command of the device models carries more than 255 data bytes.
    Q_ASSERT(d + e <= 255);

    // With 5 preambles, a long header, an extended command and 4 data bytes the frame takes 5 + 8
    // + 2 + 4 + 1 = 20 bytes. The pointer is taken after the resize because growing may move the
    // buffer.
    frame.resize(n + h + e + d + 1);
    char *p = frame.data();
    // The data lie at the front, where preambles and header will go, so they must move before
    // anything else is written. Old and new place can overlap, which rules out memcpy.
    std::memmove(p + n + h + e, p, size_t(d));
    std::memset(p, 0xFF, size_t(n));

    int pos = n;
    p[pos++] = char(delimiter(requestKind, addressMode));
    if (addressMode == LongAddress) {
        std::memcpy(p + pos, identity.longAddress.data(), 5);
        pos += 5;
    } else {
        p[pos++] = char(identity.shortAddressByte());
    }
    p[pos++] = char(command.commandByte());
    // The extended number counts as data on the wire, so the byte count includes its two bytes.
    p[pos++] = char(quint8(d + e));
    if (e) {
        p[pos++] = char(command.number >> 8);
        p[pos++] = char(command.number & 0xFF);
    }
    quint8 checksum = 0;
    // The checksum is the XOR from the delimiter on; the preambles stay outside it.
    for (int i = n; i < n + h + e + d; ++i)
        checksum ^= quint8(p[i]);
    p[n + h + e + d] = char(checksum);
}

// Returns false in every case, so that readFrame can store the reason and leave in one statement.
bool HartProtocol::reject(const QString &text, const HartDevice &device)
{
    rejection = text;
    if (verbose)
        logNotice(text, device);
    return false;
}

bool HartProtocol::readFrame(HartResponse &response, HartDevice &device, HartCommand &command)
{
    rejection.clear();
    const QByteArray &reply = response.bytes;
    const int length = reply.size();
    const auto *p = reinterpret_cast<const quint8 *>(reply.constData());
    const bool longMode = addressMode == LongAddress;
    const HartIdentity identity = device.identity();

    if (length == 0)
        return reject(QStringLiteral("Нет ответа от устройства!"), device);

    // This test also makes the fixed header positions below readable without further checks: the
    // byte count sits at index 7 in a long reply and at 3 in a short one.
    const int minimum = longMode ? minimumLongReply : minimumShortReply;
    if (length < minimum)
        return reject(QStringLiteral("Размер принятой посылки меньше минимально допустимого '%1' < '%2'!")
                          .arg(length)
                          .arg(minimum),
                      device);

    // The comparison is exact and delimiter() sets no expansion bits, so a reply with expansion
    // bytes is refused here. The fixed positions that follow rely on that.
    if (p[0] != delimiter(responseKind, addressMode))
        return reject(QStringLiteral("Некорректный стартовый байт"), device);

    int pos = 1;
    if (longMode) {
        if (std::memcmp(p + 1, identity.longAddress.data(), 5) != 0)
            return reject(QStringLiteral("Некорректный адрес в ответе '0x%1' ≠ '0x%2'")
                              .arg(bytesToHexText(p + 1, 5), bytesToHexText(identity.longAddress.data(), 5)),
                          device);
        pos += 5;
    } else {
        if (p[1] != identity.shortAddressByte())
            return reject(QStringLiteral("Некорректный адрес в ответе '0x%1' ≠ '0x%2'")
                              .arg(hex(p[1]), hex(identity.shortAddressByte())),
                          device);
        pos += 1;
    }

    if (p[pos] != command.commandByte())
        return reject(QStringLiteral("Некорректный номер команды в ответе '0x%1' ≠ '0x%2'")
                          .arg(hex(p[pos]), hex(command.commandByte())),
                      device);

    const int byteCount = p[pos + 1];
    // For a long reply pos is 6, so byte count 2 puts the checksum at index 10. The index must be
    // checked against the received length before it is read; bytes after the checksum are ignored.
    const int checksumPos = pos + 2 + byteCount;
    if (checksumPos >= length)
        return reject(QStringLiteral("Размер принятой посылки меньше указанного в данных '%1' < '%2' (%3)")
                          .arg(length)
                          .arg(checksumPos + 1)
                          .arg(byteCount),
                      device);

    quint8 checksum = 0;
    for (int i = 0; i < checksumPos; ++i)
        checksum ^= p[i];
    if (checksum != p[checksumPos])
        return reject(QStringLiteral("Некорректная контрольная сумма в ответе '0x%1' ≠ '0x%2'")
                          .arg(hex(p[checksumPos]), hex(checksum)),
                      device);

    // The byte count must cover the two status bytes and, for command 31, the echoed number;
    // a shorter one would make the status bytes the checksum or beyond.
    if (byteCount < (command.extended ? 4 : 2))
        return reject(QStringLiteral("Ошибка в формате команды"), device);

    pos += 2;
    // From here the reply changes what the GUI reads: status bytes, messages, identity.
    std::lock_guard<std::mutex> values(device.valueMutex);
    // The lock is held until return, through checkResponseCode and handleResponse as well. A
    // std::mutex is not recursive, so neither may lock valueMutex again on this thread.
    device.responseCode = p[pos];
    device.fieldDeviceStatus = p[pos + 1];
    pos += 2;
    int dataLength = byteCount - 2;

    if (command.extended) {
        const quint8 expected[2] = {quint8(command.number >> 8), quint8(command.number & 0xFF)};
        // The status bytes are already stored in the device when a wrong echoed number ends the
        // reading here.
        if (p[pos] != expected[0] || p[pos + 1] != expected[1])
            return reject(QStringLiteral("Некорректный расширенный адрес в ответе '0x%1' ≠ '0x%2'")
                              .arg(bytesToHexText(p + pos, 2), bytesToHexText(expected, 2)),
                          device);
        pos += 2;
        dataLength -= 2;
    }

    // A reply settled by its response code counts as a completed exchange: the caller gets true
    // and the payload keeps its earlier content.
    if (device.checkResponseCode(command))
        return true;

    // This constructor copies the bytes, so the payload outlives a reuse of the receive buffer. A
    // length of 0 gives an empty payload.
    response.payload = QByteArray(reinterpret_cast<const char *>(p + pos), dataLength);
    return device.handleResponse(command, response.payload.constData(), dataLength);
}

QString HartProtocol::requestLogText(const HartRequest &request, const HartDevice &device,
                                     const HartCommand &command) const
{
    const QBitArray secret = command.secretRequestBytes();
    if (!secret.count(true))
        return request.hexText();

    const QByteArray &frame = request.bytes;
    // Bits of the secret mask count from the first data byte after the extended number, so this
    // sum must follow the layout of writeFrame. With 5 preambles, a long header and a plain
    // command the data start at 13.
    const int dataStart = device.preambleCount() + headerLength() + (command.extended ? 2 : 0);
    const int checksumPos = frame.size() - 1;
    QString text;
    text.reserve(frame.size() * 3);
    for (int i = 0; i < frame.size(); ++i) {
        const int dataIndex = i - dataStart;
        const bool hidden =
            i == checksumPos || (dataIndex >= 0 && dataIndex < secret.size() && secret.testBit(dataIndex));
        text += hidden ? QStringLiteral("** ") : bytesToHexText(frame.constData() + i, 1);
    }
    return text;
}

QString HartProtocol::responseLogText(const HartResponse &response, const HartDevice &,
                                      const HartCommand &command) const
{
    QBitArray secret = command.secretRequestBytes();
    const QBitArray replySecret = command.secretResponseBytes();
    // The two masks are joined by OR. QBitArray fills the bits it gains with false, so growing the
    // mask hides nothing by itself.
    if (replySecret.size() > secret.size())
        secret.resize(replySecret.size());
    for (int i = 0; i < replySecret.size(); ++i) {
        if (replySecret.testBit(i))
            secret.setBit(i);
    }
    if (!secret.count(true))
        return response.hexText();

    // The reply starts at its delimiter; its address length follows from the delimiter itself.
    const QByteArray &frame = response.bytes;
    if (frame.isEmpty())
        return QString();
    const bool longFrame = quint8(frame.at(0)) & longAddressBit;
    // Unlike in a request, two status bytes stand before the data: a long reply to a plain command
    // has its data from index 10.
    const int dataStart = (longFrame ? 8 : 4) + 2 + (command.extended ? 2 : 0);
    const int byteCount = frame.size() > (longFrame ? 7 : 3) ? quint8(frame.at(longFrame ? 7 : 3)) : -1;
    // A frame cut off before its byte count gets -1, which matches no index. Otherwise a long
    // reply with byte count 6 has its checksum at 14.
    const int checksumPos = byteCount >= 0 ? (longFrame ? 8 : 4) + byteCount : -1;
    QString text;
    text.reserve(frame.size() * 3);
    for (int i = 0; i < frame.size(); ++i) {
        const int dataIndex = i - dataStart;
        // The last received byte is hidden too, since in a reply with a wrong length it need not
        // be where the byte count puts the checksum.
        const bool hidden = i == checksumPos || i == frame.size() - 1 ||
                            (dataIndex >= 0 && dataIndex < secret.size() && secret.testBit(dataIndex));
        text += hidden ? QStringLiteral("** ") : bytesToHexText(frame.constData() + i, 1);
    }
    return text;
}

bool HartProtocol::communicationErrorText(quint8 responseCode, const HartCommand &command, QString &text)
{
    // Bit 7 separates communication errors from command response codes; without it the caller's
    // text stays untouched.
    if (!(responseCode & 0x80))
        return false;
    text = QStringLiteral("Команда %1 - прибор сообщил об ошибке обмена 0x%2")
               .arg(command.number)
               .arg(QString::number(responseCode, 16).toUpper());
    static const struct
    {
        quint8 bit;
        const char *text;
    } bits[] = {
        {0x40, " «Ошибка четности»"},     {0x20, " «Ошибка переполнения»"},
        {0x10, " «Ошибка кадрирования»"}, {0x08, " «Ошибка контрольной суммы»"},
        {0x04, " «Ошибка обмена»"},       {0x02, " «Переполнение буфера»"},
    };
    // Several errors can be set at once: 0xC8 names parity (0x40) and checksum (0x08). Bit 0x01
    // has no text and shows only in the hexadecimal code.
    for (const auto &b : bits) {
        if (responseCode & b.bit)
            text += QString::fromUtf8(b.text);
    }
    return true;
}

void HartProtocol::logNotice(const QString &text, const HartDevice &device)
{
    logInfo(text, portOf(device), device.pollingAddress());
}

const QString &HartProtocol::packedAsciiTable()
{
    // Built once, on first use; C++ makes that initialization thread-safe. Positions 34 and 39 are
    // overwritten after the loops to match packedAsciiCode.
    static const QString table = [] {
        QString t(64, QChar());
        for (int code = 0; code < 32; ++code)
            t[code] = QChar(0x40 + code);
        for (int code = 32; code < 64; ++code)
            t[code] = QChar(0x20 + code - 32);
        t[34] = QChar(0x201E);
        t[39] = QChar(0x2019);
        return t;
    }();
    return table;
}

bool HartProtocol::isPackedAscii(QChar c)
{
    return packedAsciiCode(c) >= 0;
}

bool HartProtocol::encodePackedAscii(const QString &text, char *out, int outLength)
{
    // Three bytes hold four characters, so lengths in multiples of three fill evenly. "AB" in
    // three bytes becomes codes 1, 2, 32, 32 and bytes 04 28 20. Short text is padded with spaces,
    // and characters past the count are neither written nor checked.
    const int count = (8 * outLength) / 6;
    quint32 accumulator = 0;
    int pending = 0;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        int code = packedAsciiSpace;
        if (i < text.size()) {
            // On a character without a code the bytes written so far stay in the output, so the
            // caller must not use it after false.
            code = packedAsciiCode(text.at(i));
            if (code < 0)
                return false;
        }
        // Old bits run out at the top of the accumulator; only the lowest pending bits still
        // count.
        accumulator = (accumulator << 6) | quint32(code);
        pending += 6;
        if (pending >= 8) {
            pending -= 8;
            if (written < outLength)
                out[written++] = char((accumulator >> pending) & 0xFF);
        }
    }
    return true;
}

QString HartProtocol::decodePackedAscii(const char *data, int length)
{
    const QString &table = packedAsciiTable();
    const int count = (4 * length) / 3;
    QString text(count, QChar());
    QChar *out = text.data();
    quint32 accumulator = 0;
    int pending = 0;
    int byte = 0;
    for (int i = 0; i < count; ++i) {
        // A new byte is taken only when fewer than 6 bits are left. Bytes 04 28 20 give codes 1,
        // 2, 32, 32, and the fourth character needs no further byte.
        if (pending < 6) {
            accumulator = (accumulator << 8) | quint8(data[byte++]);
            pending += 8;
        }
        pending -= 6;
        out[i] = table.at(int((accumulator >> pending) & 0x3F));
    }
    int end = count;
    // Only trailing blanks go, because they are the padding of encodePackedAscii; leading ones
    // belong to the text.
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    if (end == 0)
        return QString();
    text.truncate(end);
    return text;
}

// Works in place: 3F 80 00 00 becomes 00 00 80 3F. Lengths 0 and 1 change nothing, and an odd
// length keeps its middle byte.
void HartProtocol::reverseBytes(void *data, int length)
{
    auto *p = static_cast<quint8 *>(data);
    for (int i = 0, j = length - 1; i < j; ++i, --j)
        std::swap(p[i], p[j]);
}
