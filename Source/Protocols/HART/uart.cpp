#include "uart.h"

#include "hartprotocol.h"

#include <QThread>
#include <cstring>

UART::UART(QObject *parent) : QSerialPort(parent) {}

UART::~UART()
{
    if (isOpen())
        close();
}

void UART::setFlowMode(int flow)
{
    m_rtsKeying = flow == flowRtsKeying;
    setFlowControl(m_rtsKeying ? NoFlowControl : FlowControl(flow));
}

void UART::setRequest(const QByteArray &frame)
{
    const int n = qMin(frame.size(), m_transmitBuffer.capacity());
    std::memcpy(m_transmitBuffer.data(), frame.constData(), size_t(n));
    m_transmitBuffer.setLength(n);
}

bool UART::transfer(QByteArray &reply, InterruptMode mode)
{
    m_received = 0;
    m_lastReadCount = 0;
    m_writePosition = 0;
    m_startIndex = 0;
    m_startFound = false;
    m_receiveBuffer.clear();
    const bool ok = exchange(mode);
    const int length = m_receiveBuffer.length() - m_startIndex;
    reply =
        length > 0 ? QByteArray::fromRawData(m_receiveBuffer.data() + m_startIndex, length) : QByteArray();
    return ok;
}

int UART::progressStep(int timeout, int attempts)
{
    if (attempts <= 1) {
        if (timeout >= 500)
            return 2000;
        const int t = timeout / pollMs;
        return t > 1 ? progressFull / t : progressFull;
    }
    return qMax(1, progressFull / (attempts * (qMax(timeout, 500) / pollMs)));
}

int UART::keyingSleepMs(int bytes)
{
    return int(float(bytes) * byteTimeMs);
}

int UART::replyWaitMs(const char *frame, int received)
{
    if (received < 1)
        return replyGapMs;
    const int length = HartProtocol::frameLength(frame, received);
    if (length > 0) {
        const int due = length - received;
        return due > 0 ? int(float(due) * byteTimeMs) + replyMarginMs : 0;
    }
    // A delimiter whose byte count has not come: the rest of the header is due first.
    const int header = HartProtocol::frameHeaderLength(quint8(frame[0]));
    if (header <= received)
        return replyGapMs;
    return int(float(header - received) * byteTimeMs) + replyMarginMs;
}

int UART::leadWaitMs(const char *bytes, int received)
{
    int preambles = 0;
    while (preambles < received && quint8(bytes[received - 1 - preambles]) == 0xFF)
        ++preambles;
    // One preamble is a reply begun: an adapter may hand the first byte over alone.
    if (preambles < 1)
        return replyGapMs;
    const int due = qMax(0, maxPreambles - preambles) + HartProtocol::frameHeaderLength(0x86);
    return int(float(due) * byteTimeMs) + replyMarginMs;
}

void UART::onInterrupt()
{
    m_interrupted.store(true);
}

void UART::setRts(bool on)
{
    // A line without modem control refuses this; the frame goes out all the same.
    setRequestToSend(on);
}

void UART::sleepMs(int ms)
{
    QThread::msleep(ulong(ms));
}

QString UART::systemLocation() const
{
    const QString name = portName();
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1String("./")) ||
        name.startsWith(QLatin1String("../")))
        return name;
    return QLatin1String("/dev/") + name;
}

bool UART::isLineFault() const
{
    switch (error()) {
    case ResourceError:
    case ReadError:
    case WriteError:
    case DeviceNotFoundError:
        return true;
    default:
        return false;
    }
}

bool UART::lineDown(Outcome outcome)
{
    m_outcome = outcome;
    m_lineError = errorString();
    if (isOpen())
        close();
    m_lineDown = true;
    m_reopenAt = QDeadlineTimer(reopenIntervalMs);
    m_receiveBuffer.setLength(0);
    return false;
}

bool UART::openLine()
{
    ++m_openAttempts;
    if (!open(QIODevice::ReadWrite))
        return false;
    m_lineDown = false;
    return true;
}

bool UART::discardStale()
{
    // A refused RTS on a line without modem control leaves its error behind; only what happens
    // from here on counts.
    clearError();
    // Whatever came in since the last transfer is stale. A line that hung up fails right here.
    readAll();
    clear(AllDirections);
    return !isLineFault();
}

bool UART::exchange(InterruptMode mode)
{
    const bool honour = mode == InterruptMode::Honour;
    // An interrupted port sends nothing until the worker has ended the action.
    if (honour && m_interrupted.load()) {
        if (isOpen())
            close();
        m_receiveBuffer.setLength(0);
        m_outcome = Outcome::Interrupted;
        return false;
    }
    const bool keptOpen = isOpen();
    if (!keptOpen) {
        if (m_lineDown && !m_reopenAt.hasExpired()) {
            m_outcome = Outcome::Resting;
            m_receiveBuffer.setLength(0);
            return false;
        }
        if (!openLine())
            return lineDown(Outcome::OpenFailed);
    }
    if (!discardStale()) {
        // A port kept open while its modem was unplugged and plugged in again still holds the
        // old line: the line under the port's name is opened anew before it counts as lost.
        if (!keptOpen)
            return lineDown(Outcome::LineLost);
        // When no line is back, the old one is reported lost, with its own reason.
        const QString lost = errorString();
        close();
        if (!openLine() || !discardStale()) {
            lineDown(Outcome::LineLost);
            m_lineError = lost;
            return false;
        }
    }

    const int step = progressStep(m_timeout, m_attempts);
    m_received = 0;
    m_lastReadCount = 0;
    m_writePosition = 0;
    m_startIndex = 0;
    m_startFound = false;
    m_receiveBuffer.clear();

    const int frameLength = m_transmitBuffer.length();
    if (m_rtsKeying)
        setRts(true);
    if (write(m_transmitBuffer.data(), frameLength) < frameLength) {
        if (m_rtsKeying)
            setRts(false);
        return lineDown(Outcome::LineLost);
    }
    waitForBytesWritten(writeWaitMs);
    if (isLineFault()) {
        if (m_rtsKeying)
            setRts(false);
        return lineDown(Outcome::LineLost);
    }
    if (m_rtsKeying) {
        // The driver's buffer is empty, but the bytes are still on the line.
        sleepMs(keyingSleepMs(frameLength));
        setRts(false);
    }

    m_waitLimit = m_timeout;
    m_timer.start();
    while (m_timer.elapsed() < m_waitLimit) {
        if (m_progress < progressFull) {
            m_progress += step;
            emit signalProgress(m_progress / 1000);
        }
        if (honour && m_interrupted.load())
            break;
        if (bytesAvailable() <= 0) {
            const bool ready = waitForReadyRead(pollMs);
            ++m_inputWaits;
            // A line that hung up reports ready at once, every time: without this the loop would
            // spin through the whole timeout.
            if (!ready && isLineFault())
                return lineDown(Outcome::LineLost);
            if (!ready)
                continue;
        }
        const qint64 n =
            read(m_receiveBuffer.data() + m_writePosition, m_receiveBuffer.capacity() - m_writePosition);
        if (n < 0 && isLineFault())
            return lineDown(Outcome::LineLost);
        if (n <= 0)
            continue;
        if (m_received == 0)
            m_replyTimer.start();
        store(m_receiveBuffer.data() + m_writePosition, int(n));
        m_waitLimit = m_startFound
                          ? replyWaitMs(m_receiveBuffer.data() + m_startIndex, m_writePosition - m_startIndex)
                          : leadWaitMs(m_receiveBuffer.data(), m_writePosition);
        if (m_waitLimit == 0 || m_received >= bufferCapacity)
            break;
        // However the bytes come, the reply as a whole ends within its bound.
        const qint64 left = replyBoundMs() - m_replyTimer.elapsed();
        if (left <= 0)
            break;
        m_waitLimit = int(qMin<qint64>(m_waitLimit, left));
        m_timer.restart();
    }
    m_receiveBuffer.setLength(m_writePosition);

    const bool interrupted = honour && m_interrupted.load();
    if (m_closeAfterTransfer || interrupted)
        close();
    const bool ok = m_writePosition > m_startIndex && !interrupted;
    m_outcome = ok ? Outcome::Replied : (interrupted ? Outcome::Interrupted : Outcome::NoReply);
    return ok;
}

void UART::store(const char *bytes, int count)
{
    // The reply starts at the first delimiter of a slave frame: 0x06 short, 0x86 long.
    if (!m_startFound) {
        for (int i = 0; i < count; ++i) {
            if ((quint8(bytes[i]) & 0x7F) == 0x06) {
                m_startIndex = m_writePosition + i;
                m_startFound = true;
                break;
            }
        }
    }
    m_lastReadCount = count;
    m_writePosition += count;
    m_received += count;
}
