/*
 * Opens both ends of a pseudo-terminal and makes the slave raw, all in the constructor. The order
 * is fixed: the slave can be opened only after grantpt and unlockpt. A step that fails ends the
 * construction with both descriptors at -1, so isOpen() is false and errorString() names the step.
 */
#include "pseudoterminal.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PseudoTerminal::PseudoTerminal()
{
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0) {
        fail("posix_openpt");
        return;
    }
    if (grantpt(m_master) != 0) {
        fail("grantpt");
        return;
    }
    if (unlockpt(m_master) != 0) {
        fail("unlockpt");
        return;
    }
    char name[128];
    if (ptsname_r(m_master, name, sizeof name) != 0) {
        fail("ptsname");
        return;
    }
    m_slavePath = QString::fromLocal8Bit(name);

    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0) {
        fail("open slave");
        return;
    }
    // Raw line: no echo of what the simulator writes, no newline translation, no signals.
    termios tio;
    if (tcgetattr(m_slave, &tio) != 0) {
        fail("tcgetattr");
        return;
    }
    cfmakeraw(&tio);
    if (tcsetattr(m_slave, TCSANOW, &tio) != 0) {
        fail("tcsetattr");
        return;
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

void PseudoTerminal::fail(const char *what)
{
    // The message is built before the closes, since close may overwrite errno.
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    // With both at -1 the destructor closes nothing a second time.
    m_slave = m_master = -1;
}
