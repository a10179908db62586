/*
 * Plays HART field devices on a pseudo terminal. A worker thread reads the line in run(), cuts out
 * request frames in parse(), lets a matching device answer in serve() and writes the reply in
 * sendReply(), spoiled or slowed by the configured failures. One mutex guards devices, handlers,
 * failures and records; the request hook and the sending run without it, so other threads can call
 * in meanwhile. A wake pipe breaks off the thread's polls and sleeps, which lets the destructor
 * join it quickly.
 */
#include "hartsimulator.h"

#include "simframe.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// One 11-bit character at 1200 baud.
constexpr qint64 byteTimeNs = 11 * 1000000000LL / 1200;
// A field device drops a request that stalls this long in the middle.
constexpr int staleRequestMs = 200;

// The steady clock keeps deadlines unaffected by changes of the system time.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isBroadcast(const QByteArray &address)
{
    // The top two bits of the first byte are flags and not part of the address, so both 80 00 00
    // 00 00 and 00 00 00 00 00 count as broadcast.
    return address.size() == 5 && (quint8(address[0]) & 0x3F) == 0 && address.mid(1) == QByteArray(4, '\0');
}

} // namespace

HartSimulator::HartSimulator()
{
    if (!m_pty.isOpen())
        return;
    // When the terminal or the pipe fails, no thread is started; the destructor copes with that
    // through its checks on the descriptors and on joinable().
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_thread = std::thread([this] { run(); });
}

HartSimulator::~HartSimulator()
{
    // The order matters: the flag first, so that the woken thread sees it, then the byte, then the
    // join, and the descriptors last because the thread polls them until it ends. The byte is not
    // read by anyone, so the pipe stays readable and later polls return at once too.
    m_stop = true;
    if (m_wake[1] >= 0) {
        const char c = 'x';
        [[maybe_unused]] ssize_t n = ::write(m_wake[1], &c, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

bool HartSimulator::linkPort(const QString &linkPath, QString *error) const
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QFileInfo existing(linkPath);
    // A real file or device at the path is left alone. exists() follows links, so a dangling link
    // passes and gets replaced like a valid one.
    if (existing.exists() && !existing.isSymLink())
        return fail(QStringLiteral("%1 exists and is no symbolic link").arg(linkPath));
    const QString staged = linkPath + QLatin1String(".new");
    // A leftover from an interrupted run would make link() fail.
    QFile::remove(staged);
    if (!QFile::link(portName(), staged))
        return fail(QStringLiteral("cannot create %1").arg(staged));
    // rename() replaces an old link in one step, so a program opening the path does not find it
    // missing in between.
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(linkPath).constData()) != 0) {
        QFile::remove(staged);
        return fail(QStringLiteral("cannot move the link to %1").arg(linkPath));
    }
    return true;
}

int HartSimulator::addDevice(const SimulatedDevice &device)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.append(device);
    // Devices are only appended or removed all together, so an index stays valid until
    // removeDevices().
    return m_devices.size() - 1;
}

SimulatedDevice HartSimulator::device(int index) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy; an index out of range gives a default-constructed device.
    return m_devices.value(index);
}

int HartSimulator::deviceCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devices.size();
}

void HartSimulator::updateDevice(int index, const std::function<void(SimulatedDevice &)> &change)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The change runs under the lock, so it must not call the simulator's locking methods, or it
    // would deadlock. An unknown index is ignored.
    if (index >= 0 && index < m_devices.size())
        change(m_devices[index]);
}

void HartSimulator::removeDevices()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devices.clear();
}

void HartSimulator::setHandler(int command, SimHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handlers.insert(command, std::move(handler));
}

void HartSimulator::setTypeHandler(quint16 expandedDeviceType, int command, SimHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Type and command share one key, the type in the upper 16 bits: type 0x00A1 with command 3
    // gives 0x00A10003.
    m_typeHandlers.insert(quint32(expandedDeviceType) << 16 | quint16(command), std::move(handler));
}

void HartSimulator::setDeviceHandler(int index, int command, SimHandler handler)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index >= 0 && index < m_devices.size())
        m_devices[index].handlers.insert(command, std::move(handler));
}

SimHandler HartSimulator::handlerFor(const SimulatedDevice &device, int command) const
{
    // The most specific rule wins: a command the device lacks, then the device's own handler, its
    // type's, the line's, and last the built-in one. A lacking command hides even a handler set
    // for it.
    if (device.lackingCommands.contains(command))
        return {};
    if (const SimHandler own = device.handlers.value(command))
        return own;
    if (const SimHandler typed =
            m_typeHandlers.value(quint32(device.expandedDeviceType) << 16 | quint16(command)))
        return typed;
    if (const SimHandler line = m_handlers.value(command))
        return line;
    return SimCommands::builtIn(command);
}

SimReply HartSimulator::answer(int index, int command, const QByteArray &data) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (index < 0 || index >= m_devices.size())
        return SimReply::fail(SimCommands::notImplemented);
    // The handler works on a copy, so asking here leaves the device, the records and the failure
    // counts as they were. It runs under the lock and must not call back into the simulator.
    SimulatedDevice trial = m_devices.at(index);
    const SimHandler handler = handlerFor(trial, command);
    return handler ? handler(trial, data) : SimReply::fail(SimCommands::notImplemented);
}

void HartSimulator::setFailure(FailureMode mode)
{
    Failure f;
    f.mode = mode;
    setFailure(f);
}

void HartSimulator::setFailure(const Failure &failure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces every failure set before, while addFailure() adds to them so that several can act
    // on one reply.
    m_failures = {failure};
}

void HartSimulator::addFailure(const Failure &failure)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.append(failure);
}

void HartSimulator::clearFailures()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_failures.clear();
}

void HartSimulator::setRequestHook(std::function<void(const SimRequest &)> hook)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hook = std::move(hook);
}

QList<SimRequest> HartSimulator::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int HartSimulator::requestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size();
}

int HartSimulator::replyCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_replies;
}

void HartSimulator::clearRequests()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.clear();
    // Both counts restart together, so the waits below count from the last clearing.
    m_replies = 0;
}

bool HartSimulator::waitForRequests(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The condition is checked before sleeping, so requests already recorded count. With recording
    // off the list does not grow and the wait runs into its timeout.
    return m_seen.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                           [&] { return m_requests.size() >= count; });
}

bool HartSimulator::waitForReplies(int count, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Replies are counted with recording off too, each after its last byte has been written.
    return m_seen.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_replies >= count; });
}

qint64 HartSimulator::lastReplyEndNs() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastReplyEndNs;
}

void HartSimulator::run()
{
    // The thread's first block: malloc chooses the thread's arena for it and keeps it.
    void *first = std::malloc(64);
    m_heapAddress = quintptr(first);
    std::free(first);
    const int master = m_pty.masterFd();
    QByteArray pending;
    while (!m_stop) {
        pollfd fds[2] = {{master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // With nothing pending the thread sleeps until data or the wake byte comes. With part of a
        // frame pending it waits 200 ms at most; the timeout then drops that part, so that a later
        // request does not get glued to it.
        const int r = ::poll(fds, 2, pending.isEmpty() ? -1 : staleRequestMs);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // Checked before the data, so that stopping wins over a busy line.
        if (fds[1].revents)
            break;
        if (r == 0) {
            pending.clear();
            continue;
        }
        if (fds[0].revents & POLLIN) {
            char buf[1024];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0) {
                // One read may bring part of a frame or several frames; parse() serves the
                // complete ones and leaves the rest in pending.
                pending.append(buf, int(n));
                parse(pending);
                continue;
            }
        }
        // A hang-up cannot last while the slave is held open; do not spin if it does.
        if (fds[0].revents & (POLLHUP | POLLERR))
            sleepMs(10);
    }
}

void HartSimulator::parse(QByteArray &pending)
{
    const auto at = [&pending](int i) { return quint8(pending.at(i)); };
    // Each round serves one frame; returning means that more bytes are needed.
    for (;;) {
        // A field device takes a delimiter only behind at least two preambles.
        int start = -1;
        for (int i = 2; i < pending.size(); ++i) {
            if ((at(i) == SimFrame::masterShort || at(i) == SimFrame::masterLong) && at(i - 1) == 0xFF &&
                at(i - 2) == 0xFF) {
                start = i;
                break;
            }
        }
        if (start < 0) {
            // Without a delimiter everything but the trailing FF bytes is dropped, since those may
            // be the start of the next preamble: 12 FF FF keeps FF FF.
            int keep = 0;
            while (keep < pending.size() && at(pending.size() - 1 - keep) == 0xFF)
                ++keep;
            pending = pending.right(keep);
            return;
        }
        // Steps back over the whole preamble and drops the noise before it, after which start
        // equals the number of preambles. For 00 FF FF FF 02 start is 4 and first is 1, which
        // leaves start at 3.
        int first = start;
        while (first > 0 && at(first - 1) == 0xFF)
            --first;
        pending.remove(0, first);
        start -= first;

        const int addressLength = (at(start) & 0x80) ? 5 : 1;
        // Behind the delimiter come address, command and byte count. With five preambles the count
        // stands at index 8 in a short frame and at 12 in a long one.
        const int countAt = start + 1 + addressLength + 1;
        if (pending.size() <= countAt)
            return;
        // One past the checksum: with the count at 8 and two data bytes, the checksum is at 11 and
        // end is 12.
        const int end = countAt + 1 + at(countAt) + 1;
        if (pending.size() < end)
            return;

        SimRequest request;
        request.preambles = start;
        request.frame = pending.mid(start, end - start);
        request.longFrame = addressLength == 5;
        request.address = pending.mid(start + 1, addressLength);
        request.command = at(countAt - 1);
        request.data = pending.mid(countAt + 1, at(countAt));
        // The frame starts at the delimiter, so the preambles stay out of the checksum.
        request.checksumOk =
            SimFrame::checksum(request.frame.left(request.frame.size() - 1)) == quint8(request.frame.back());
        // The real command number stands in the first two data bytes. They are cut off, so
        // handlers see the same data layout as for other commands. With fewer than two bytes the
        // request stays unextended and serve() refuses it.
        if (request.command == SimFrame::extendedCommand && request.data.size() >= 2) {
            request.command = int(SimFrame::toUint(request.data, 0, 2));
            request.data = request.data.mid(2);
            request.extended = true;
        }
        pending.remove(0, end);
        serve(request);
    }
}

void HartSimulator::serve(const SimRequest &request)
{
    std::function<void(const SimRequest &)> hook;
    // The request's record, -1 for none. Whether it has one is settled here: records turned on
    // while it is served (by the hook, by another thread) begin with the next one; turned off,
    // they take its reply only into the record it has.
    int recorded = -1;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_record) {
            recorded = m_requests.size();
            m_requests.append(request);
            // Waiters wake before the hook and the reply, so waitForRequests() can return while
            // the device is still answering.
            m_seen.notify_all();
        }
        // Copied under the lock and called outside it, so the hook may use the simulator's own
        // methods, and replacing it meanwhile does not disturb this call.
        hook = m_hook;
    }
    if (hook)
        hook(request);
    // A field device ignores a frame whose checksum fails.
    if (!request.checksumOk)
        return;

    QByteArray reply;
    QList<Failure> active;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The first device with a reply ends the search. A device whose handler stays silent
        // leaves reply empty, so the next one gets its chance, as a broadcast needs.
        for (int i = 0; i < m_devices.size() && reply.isEmpty(); ++i) {
            SimulatedDevice &device = m_devices[i];
            const bool broadcast = request.longFrame && isBroadcast(request.address) &&
                                   (request.command == 11 || request.command == 21);
            // A short frame carries the polling address in the low six bits of its one address
            // byte.
            const bool addressed = request.longFrame
                                       ? device.matchesLongAddress(request.address)
                                       : (quint8(request.address[0]) & 0x3F) == device.pollingAddress;
            if (!addressed && !broadcast)
                continue;

            QVector<int> used;
            QVector<int> forWrites; // apply only if the request turns out to change the device
            for (int k = 0; k < m_failures.size(); ++k) {
                const Failure &f = m_failures.at(k);
                // A count of 0 means used up, and a negative count is not used up at all, since
                // useUp() lowers positive ones only. A negative command or polling address matches
                // any.
                if (f.count != 0 && (f.command < 0 || f.command == request.command) &&
                    (f.pollingAddress < 0 || f.pollingAddress == device.pollingAddress))
                    (f.writesOnly ? forWrites : used).append(k);
            }
            // Rebuilding the list invalidates pointers that has() returned before, so code has to
            // be looked up again after a second call.
            const auto collect = [this, &used, &active] {
                active.clear();
                for (int k : used)
                    active.append(m_failures.at(k));
            };
            collect();
            const auto has = [&active](FailureMode mode) -> const Failure * {
                for (const Failure &f : active)
                    if (f.mode == mode)
                        return &f;
                return nullptr;
            };

            // Counts go down once per request that the failure acted on: a count of 2 spoils two
            // requests and then rests at 0.
            const auto useUp = [this, &used] {
                for (int k : used)
                    if (m_failures[k].count > 0)
                        --m_failures[k].count;
            };
            // A silent device has not heard the request: nothing changes in it.
            if (has(FailureMode::Silence)) {
                // Returns instead of going on, so no other device answers in place of the silent
                // one.
                useUp();
                return;
            }

            const Failure *code = has(FailureMode::ResponseCode);
            SimReply r;
            // A warning does not stop the command: the handler runs as usual and the code is laid
            // over its reply further down.
            if (code && !Failure::isWarning(code->responseCode)) {
                // An error reply carries no data and changes nothing in the device.
                r.responseCode = code->responseCode;
            } else {
                const SimHandler handler = handlerFor(device, request.command);
                if (request.command == SimFrame::extendedCommand && !request.extended) {
                    r.responseCode = SimCommands::tooFewBytes; // command 31 without its number
                } else if (!handler) {
                    r.responseCode = SimCommands::notImplemented;
                } else if (forWrites.isEmpty()) {
                    r = handler(device, request.data);
                } else {
                    // Whether the request is a write shows in what it would do to the device.
                    SimulatedDevice trial = device;
                    // The handler runs on a copy, and the state images are compared. Only when
                    // they differ do the failures for writes join in and the copy may replace the
                    // device. Writing a value that the device already holds therefore does not
                    // count as a write.
                    r = handler(trial, request.data);
                    if (!r.silent && trial.stateImage() != device.stateImage()) {
                        used += forWrites;
                        collect();
                        code = has(FailureMode::ResponseCode);
                        if (has(FailureMode::Silence)) {
                            // The copy is dropped here, so a write lost to silence leaves the
                            // device unchanged.
                            useUp();
                            return;
                        }
                        if (code && !Failure::isWarning(code->responseCode))
                            r = SimReply::fail(code->responseCode);
                        else
                            device = trial;
                    }
                }
                // The device declines to answer, for example because a broadcast is not meant for
                // it. Its failures are not used up.
                if (r.silent)
                    continue;
                // A warning replaces the handler's code but keeps its data; an error for a write
                // is already in r and is set again unchanged.
                if (code)
                    r.responseCode = code->responseCode;
            }
            useUp();

            QByteArray address = request.address;
            if (has(FailureMode::WrongAddress)) {
                const int last = address.size() - 1;
                const quint8 b = quint8(address[last]);
                // Long address: the lowest bit of the last byte flips. Short address: the polling
                // address goes up by one and wraps within six bits while the two flag bits stay,
                // so 0x80 becomes 0x81 and 0xBF becomes 0x80.
                address[last] = char(request.longFrame ? b ^ 0x01 : (b & 0xC0) | ((b + 1) & 0x3F));
            }
            reply = SimFrame::reply(device.replyPreambles, address, request.command, r.responseCode,
                                    device.fieldDeviceStatus, r.data);
            // The record of the request learns its reply; cleared meanwhile, the request is recorded
            // again with it where asked (the reply belongs to the records from now on).
            if (recorded >= 0 && m_record && m_recordLate &&
                (recorded >= m_requests.size() || m_requests[recorded].frame != request.frame)) {
                recorded = m_requests.size();
                m_requests.append(request);
            }
            // The frame is compared because the records may have been cleared and filled again
            // while the hook ran, so the index alone could point to another request.
            if (recorded >= 0 && recorded < m_requests.size() && m_requests[recorded].frame == request.frame) {
                m_requests[recorded].answered = true;
                m_requests[recorded].responseCode = r.responseCode;
                m_requests[recorded].replyData = r.data;
            }
            // Done last, on the finished frame; XOR with a non-zero value is bound to change the
            // checksum byte.
            if (has(FailureMode::BadChecksum))
                reply[reply.size() - 1] = char(quint8(reply.back()) ^ 0x5A);
        }
    }
    if (reply.isEmpty())
        return;
    // Sends without the lock and from a copy of the failures, since a slow reply can take long. A
    // reply that was broken off is not counted.
    if (!sendReply(reply, active))
        return;
    // Taken before the lock, so that waiting for the lock does not shift the recorded end.
    const qint64 end = nowNs();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastReplyEndNs = end;
    ++m_replies;
    m_seen.notify_all();
}

bool HartSimulator::sendReply(const QByteArray &reply, const QList<Failure> &failures)
{
    QByteArray out = reply;
    QMap<int, int> gaps; // offset in `out` -> pause before it
    bool paced = false;
    double delayMs = 0;
    QByteArray noise;
    // The noise is gathered in a pass of its own because the pauses below shift by its full
    // length: behind three noise bytes a split at 4 falls at 7.
    for (const Failure &f : failures) {
        switch (f.mode) {
        case FailureMode::Noise:
            noise += f.noise;
            break;
        case FailureMode::LineSpeed:
            paced = true;
            break;
        case FailureMode::Delay:
            delayMs += f.delayMs;
            break;
        default:
            break;
        }
    }
    // A pause has to fall between two bytes of the reply, so offsets of 0 or past the end are
    // skipped. Pauses at the same place add up.
    for (const Failure &f : failures)
        if (f.mode == FailureMode::SplitReply)
            for (int offset : f.splitAt)
                if (offset > 0 && offset < reply.size())
                    gaps[offset + noise.size()] += f.gapMs;
    // Trickling pauses before each byte from trickleFrom on, the first byte excepted: a 12-byte
    // reply with 10 ms gaps from 1 gets 11 pauses, 110 ms in all.
    for (const Failure &f : failures)
        if (f.mode == FailureMode::Trickle)
            for (int offset = qMax(1, f.trickleFrom); offset < reply.size(); ++offset)
                gaps[offset + noise.size()] += f.gapMs;
    out.prepend(noise);
    // Bursts count from the first byte on the line, noise included.
    const Failure *bursts = nullptr;
    for (const Failure &f : failures)
        if (f.mode == FailureMode::Bursts && f.burstBytes > 0) {
            // At line speed the bursts are left to sendThroughAdapter(), and the first such
            // failure decides. Without it they are plain pauses: bursts of 8 in 20 bytes pause
            // before bytes 8 and 16.
            if (paced) {
                bursts = &f;
                break;
            }
            for (int offset = f.burstBytes; offset < out.size(); offset += f.burstBytes)
                gaps[offset] += f.gapMs;
        }

    if (delayMs > 0 && !sleepMs(delayMs))
        return false;
    if (bursts)
        return sendThroughAdapter(out, gaps, bursts->burstBytes, qint64(bursts->gapMs) * 1000000);
    qint64 clock = nowNs();
    int position = 0;
    while (position < out.size()) {
        // Looks strictly behind position, so the pause just slept is not found again. Pauses start
        // at offset 1 or later, so none is missed at the start.
        const auto next = gaps.upperBound(position);
        const int end = next == gaps.end() ? out.size() : next.key();
        if (paced) {
            // Each byte is there only once its eleven bits have crossed the line; a late
            // wake-up delays the bytes behind it too, never hurries them.
            for (; position < end; ++position) {
                clock = qMax(clock, nowNs()) + byteTimeNs;
                if (!sleepUntil(clock) || !writeAll(out.constData() + position, 1))
                    return false;
            }
        } else {
            if (!writeAll(out.constData() + position, end - position))
                return false;
            position = end;
        }
        if (next != gaps.end()) {
            if (!sleepMs(next.value()))
                return false;
            clock = nowNs();
        }
    }
    return true;
}

bool HartSimulator::sendThroughAdapter(const QByteArray &out, const QMap<int, int> &gaps, int burstBytes,
                                       qint64 pauseNs)
{
    // When each byte has crossed the line: eleven bits a byte, after the device's own pauses.
    QVector<qint64> arrived(out.size());
    qint64 clock = nowNs();
    for (int i = 0; i < out.size(); ++i) {
        // A byte takes about 9.17 ms. Without pauses the third byte is there after 27.5 ms; a 20
        // ms pause before the second byte puts that one at about 38.3 ms.
        clock += qint64(gaps.value(i)) * 1000000 + byteTimeNs;
        arrived[i] = clock;
    }
    // A chunk goes once `burstBytes` bytes (or the rest of the frame) have arrived, or a pause
    // after its first byte came, and not before the pause after the chunk before has passed;
    // whatever arrived meanwhile goes along. The pauses hold bytes back but never slow the line:
    // the last byte is handed over at most one pause after it arrived.
    int position = 0;
    qint64 handover = 0;
    while (position < out.size()) {
        const int last = qMin(position + burstBytes, int(out.size())) - 1;
        // With bursts of 8 and a pause of 16 ms the eighth byte arrives at 73.3 ms, but the pause
        // after the first byte ends at 25.2 ms. The first chunk goes then, with the two bytes that
        // have arrived.
        const qint64 ready = qMin(arrived[last], arrived[position] + pauseNs);
        handover = position == 0 ? ready : qMax(ready, handover + pauseNs);
        if (!sleepUntil(handover))
            return false;
        // Never earlier than the handover, by which the byte at position has arrived, so each
        // round sends at least one byte and the loop ends.
        const qint64 now = qMax(handover, nowNs());
        int end = position;
        while (end < out.size() && arrived[end] <= now)
            ++end;
        if (!writeAll(out.constData() + position, end - position))
            return false;
        position = end;
    }
    return true;
}

bool HartSimulator::writeAll(const char *data, int size)
{
    const int master = m_pty.masterFd();
    // A write may take only part of the data, so the loop goes on with the rest until all is
    // written or the simulator stops.
    while (size > 0 && !m_stop) {
        const ssize_t n = ::write(master, data, size_t(size));
        if (n > 0) {
            data += n;
            size -= int(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        // The program is not reading and the line's buffer is full: wait for room.
        pollfd fds[2] = {{master, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        // Gives up after a second without room, on a poll error or on the wake byte, so a program
        // that does not read cannot hold the thread for good.
        if (::poll(fds, 2, 1000) <= 0 || fds[1].revents)
            return false;
    }
    // False when stopping ended the loop with bytes left over.
    return size == 0;
}

bool HartSimulator::sleepUntil(qint64 deadlineNs)
{
    for (;;) {
        // Computed anew each round, so a signal or an early wake-up does not shorten the sleep.
        const qint64 left = deadlineNs - nowNs();
        if (left <= 0)
            return !m_stop;
        timespec ts{time_t(left / 1000000000), long(left % 1000000000)};
        pollfd fd{m_wake[0], POLLIN, 0};
        // Polling the wake pipe makes the sleep interruptible, and ppoll() takes nanoseconds where
        // poll() would round to milliseconds. Any event on the pipe means stopping, hence false.
        const int r = ::ppoll(&fd, 1, &ts, nullptr);
        if (r > 0 || m_stop)
            return false;
    }
}

bool HartSimulator::sleepMs(double ms)
{
    // Fractions count: 0.5 ms becomes 500000 ns.
    return sleepUntil(nowNs() + qint64(ms * 1e6));
}
