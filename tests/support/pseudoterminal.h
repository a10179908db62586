#pragma once

#include <QString>

// A pseudo-terminal pair for tests: the master side stays here, the slave path is handed to the
// program's QSerialPort. A slave descriptor is kept open for the whole life of the pair, so the
// master never sees a hang-up while the program closes and reopens its port between transfers.
class PseudoTerminal
{
public:
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    bool isOpen() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    // Non-blocking master descriptor; what is written here arrives at the slave, and back.
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

private:
    void fail(const char *what);

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    QString m_error;
};
