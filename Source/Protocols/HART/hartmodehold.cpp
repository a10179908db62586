#include "hartmodehold.h"

#include "hartcommand.h"
#include "hartdevice.h"
#include "harthandler.h"

#include "modellog.h"

namespace {
// The HART code for a command the device lacks: asking again gets the same answer.
constexpr quint8 notImplemented = 64;
} // namespace

HartModeHold::HartModeHold(HartHandler *handler, HartDevice *device, HartCommand *restore,
                           std::function<void()> prepare, std::function<void(bool)> settle,
                           const QString &failureText)
    : m_handler(handler), m_device(device), m_restore(restore), m_prepare(std::move(prepare)),
      m_settle(std::move(settle)), m_failureText(failureText)
{
}

HartModeHold::~HartModeHold()
{
    if (m_armed)
        release();
}

void HartModeHold::follow(std::function<bool()> stopped)
{
    m_stopped = std::move(stopped);
    m_armed = true;
}

void HartModeHold::followRead()
{
    m_armed = !isStopped();
}

bool HartModeHold::isStopped() const
{
    if (!m_stopped || !m_device)
        return false;
    std::lock_guard<std::mutex> values(m_device->valueMutex);
    return m_stopped();
}

bool HartModeHold::sendFollowed(const HartCommand &, const std::function<bool()> &send)
{
    // Armed before it goes: the device may take it whatever becomes of the reply. A refusal
    // confirms no state either, so only an accepted reply can disarm.
    m_armed = true;
    const bool accepted = send();
    if (accepted)
        m_armed = !isStopped();
    return accepted;
}

bool HartModeHold::sendRestore()
{
    if (m_prepare)
        m_prepare();
    return m_handler && m_handler->restoreCommand(m_device, m_restore);
}

bool HartModeHold::release(int *progress, int progressEnd)
{
    if (m_handler && progress)
        m_handler->setProgressRange(*progress, progressEnd);
    bool ok = sendRestore();
    // A device that refused may take it the second time (busy, a state it has left); one that did
    // not answer has had the port's resends, and one that lacks the command says so again.
    if (!ok && m_restore && m_restore->responseCode != 0 && m_restore->responseCode != notImplemented &&
        !m_restore->isUnsupported())
        ok = sendRestore();
    if (m_handler && progress && progressEnd >= 0) {
        *progress = progressEnd;
        m_handler->setProgressRange(progressEnd, -1);
    }
    if (m_settle)
        m_settle(ok);
    m_armed = false;
    if (ok)
        return true;
    if (m_handler)
        m_handler->noteFailedRestore();
    logError(m_failureText, m_handler ? m_handler->portIndex() : -1,
             m_device ? m_device->pollingAddress() : -1);
    return false;
}

bool HartModeHold::finish(int *progress, int progressEnd)
{
    return !m_armed || release(progress, progressEnd);
}
