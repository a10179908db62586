#pragma once

#include "uartbuffer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSerialPort>
#include <atomic>

// The serial line of one HART modem: one request-reply transfer at a time. It lives in its
// port's worker thread, which has no event loop, so every wait here is a short blocking poll of
// the driver. Only onInterrupt() may be called from another thread.
class UART : public QSerialPort
{
    Q_OBJECT

public:
    // Flow option in which the program keys RTS around each frame itself.
    static constexpr int flowRtsKeying = 3;
    static constexpr int bufferCapacity = 512;
    static constexpr int defaultTimeout = 2000;
    // Input that is not a reply yet (neither preambles nor a delimiter) ends at the first pause
    // this long.
    static constexpr int replyGapMs = 30;
    // A USB serial adapter or a busy machine hands a frame over in bursts, with pauses far longer
    // than the gap. Once the header tells the frame's length, the rest is waited for as long as
    // the line needs for the bytes still due, plus this: more than the longest latency timer of
    // an adapter (255 ms), with room for a busy machine.
    static constexpr int replyMarginMs = 500;
    // A reply has at most 20 preambles; its longest frame has them, a long header, 255 data
    // bytes and the checksum.
    static constexpr int maxPreambles = 20;
    static constexpr int longestFrameBytes = 284;
    // Length of one wait for input; bounds the reaction to an interrupt.
    static constexpr int pollMs = 10;
    static constexpr int writeWaitMs = 5000;
    // One 11-bit character at 1200 baud, as a single-precision number (a 30-byte frame: 274 ms).
    static constexpr float byteTimeMs = 9.166666f;
    // Progress accumulates up to this in steps; signalProgress carries it divided by 1000.
    static constexpr int progressFull = 100000;
    // While the line is down (the port cannot be opened, or it went away) it is opened again at
    // most this often: an unplugged modem costs nothing until it is back.
    static constexpr int reopenIntervalMs = 3000;

    // Whether a transfer ends early when the port is being interrupted. A device put into a
    // special mode must be put back even then: that one exchange ignores the interrupt.
    enum class InterruptMode
    {
        Honour,
        Ignore
    };

    // How the last transfer ended.
    enum class Outcome
    {
        Replied,
        NoReply,
        Interrupted,
        // The port could not be opened; lineError() tells why.
        OpenFailed,
        // The open port failed (hang-up, unplugged adapter) and was closed; lineError() tells why.
        LineLost,
        // The line is down and the next attempt to open it is not due yet: nothing was sent.
        Resting
    };

    explicit UART(QObject *parent = nullptr);
    ~UART() override;

    // The options below are set by the port's worker between transfers.
    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }
    // 0 none, 1 RTS/CTS and 2 software go to the driver; 3 keys RTS around every frame.
    void setFlowMode(int flow);
    bool rtsKeying() const { return m_rtsKeying; }
    // The open mode "Открывать при передаче": the port is closed after every transfer.
    void setCloseAfterTransfer(bool on) { m_closeAfterTransfer = on; }
    bool closeAfterTransfer() const { return m_closeAfterTransfer; }
    // How many attempts one progress run covers (the search probes twice).
    void setAttempts(int attempts) { m_attempts = qMax(1, attempts); }
    int attempts() const { return m_attempts; }
    // Called once per exchange, before its first attempt.
    void resetProgress() { m_progress = 0; }

    bool isInterrupted() const { return m_interrupted.load(); }
    // The worker clears the flag at the end of the action it interrupted.
    void clearInterrupt() { m_interrupted.store(false); }

    // Copies the frame to be sent; a frame never exceeds the buffer (at most 284 bytes).
    void setRequest(const QByteArray &frame);
    // Sends the frame and collects the reply. `reply` refers to the received bytes from the
    // first frame byte on, without a copy; it stays valid until the next transfer.
    bool transfer(QByteArray &reply, InterruptMode mode = InterruptMode::Honour);

    int received() const { return m_received; }
    Outcome outcome() const { return m_outcome; }
    static bool isLineDown(Outcome outcome)
    {
        return outcome == Outcome::OpenFailed || outcome == Outcome::LineLost || outcome == Outcome::Resting;
    }
    // The system's reason of the last OpenFailed or LineLost.
    const QString &lineError() const { return m_lineError; }
    // The file the port name stands for: a bare name lies in /dev.
    QString systemLocation() const;
    // The next transfer opens the line at once, without waiting for the next attempt's turn.
    void retryNow() { m_reopenAt = QDeadlineTimer(0); }

    // Any thread, for tests: attempts to open the port, and waits for input that returned
    // (each a wake-up of the worker).
    quint64 openAttempts() const { return m_openAttempts.load(); }
    quint64 inputWaits() const { return m_inputWaits.load(); }

    // Progress added by each 10 ms wait: 100 % over the timeout, or over all attempts.
    static int progressStep(int timeout, int attempts);
    // How long RTS stays raised after the bytes of a frame of this length were written.
    static int keyingSleepMs(int bytes);
    // The longest pause after received bytes of a frame (from its delimiter) before the reply
    // counts as ended: the line time of the bytes still due plus the margin, the header's bytes
    // while the byte count has not come. 0 when the byte count says the frame is complete.
    static int replyWaitMs(const char *frame, int received);
    // The same before a delimiter has come: preambles (one or more at the end) are a reply on its
    // way, waited for as long as the rest of the preambles and a long header need plus the
    // margin; anything else ends at the gap.
    static int leadWaitMs(const char *bytes, int received);
    // How long one attempt's reply may last from its first byte: the line time of the longest
    // frame plus the margin. A device trickling its bytes cannot hold the port longer.
    static int replyBoundMs() { return int(float(longestFrameBytes) * byteTimeMs) + replyMarginMs; }

public slots:
    void onInterrupt();

signals:
    void signalProgress(int percent);

protected:
    // Seams for the RTS keying, so that a test can record them; the line may refuse RTS
    // (a pseudo-terminal does), which must never fail a transfer.
    virtual void setRts(bool on);
    virtual void sleepMs(int ms);

private:
    bool exchange(InterruptMode mode);
    // Opens the port by its name; counts the attempt.
    bool openLine();
    // Drops the input that came in since the last transfer; false when the line has failed.
    bool discardStale();
    void store(const char *bytes, int count);
    // The driver's error says the line itself failed (not a timeout or a refused RTS).
    bool isLineFault() const;
    // Closes the line and waits a reopen interval before the next attempt.
    bool lineDown(Outcome outcome);

    int m_received = 0;
    int m_lastReadCount = 0;
    int m_writePosition = 0;
    int m_startIndex = 0;
    int m_waitLimit = 0;
    int m_progress = 0;
    int m_attempts = 1;
    std::atomic<bool> m_interrupted{false};
    bool m_startFound = false;
    bool m_closeAfterTransfer = false;
    bool m_rtsKeying = false;
    UartBuffer m_receiveBuffer{bufferCapacity};
    UartBuffer m_transmitBuffer{bufferCapacity};
    QElapsedTimer m_timer;
    // Started by the reply's first byte; the reply ends when it has run replyBoundMs().
    QElapsedTimer m_replyTimer;
    int m_timeout = defaultTimeout;
    Outcome m_outcome = Outcome::NoReply;
    QString m_lineError;
    bool m_lineDown = false;
    QDeadlineTimer m_reopenAt{0};
    std::atomic<quint64> m_openAttempts{0};
    std::atomic<quint64> m_inputWaits{0};
};
