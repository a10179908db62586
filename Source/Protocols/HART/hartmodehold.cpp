#include "hartmodehold.h"

#include "hartdevice.h"
#include "harthandler.h"

#include "modellog.h"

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

bool HartModeHold::release(int *progress, int progressEnd)
{
    if (m_prepare)
        m_prepare();
    if (m_handler && progress)
        m_handler->setProgressRange(*progress, progressEnd);
    const bool ok = m_handler && m_handler->restoreCommand(m_device, m_restore);
    if (m_handler && progress && progressEnd >= 0) {
        *progress = progressEnd;
        m_handler->setProgressRange(progressEnd, -1);
    }
    if (m_settle)
        m_settle(ok);
    // Tried with the port's resends: a second try would not fare better.
    m_armed = false;
    if (ok)
        return true;
    if (m_handler)
        m_handler->noteFailedRestore();
    logError(m_failureText, m_handler ? m_handler->portIndex() : -1,
             m_device ? m_device->pollingAddress() : -1);
    return false;
}
