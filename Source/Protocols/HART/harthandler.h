#pragma once

#include <QObject>
#include <atomic>

// The exchange engine of one port. For now only what devices and tasks reach: the interrupt flag
// and the request to read the open menu again.
class HartHandler : public QObject
{
    Q_OBJECT

public:
    explicit HartHandler(QObject *parent = nullptr);

    // Set from the GUI thread, read by the worker between steps.
    bool isInterrupted() const { return m_interrupted; }
    void clearInterrupt() { m_interrupted = false; }

public slots:
    void onInterrupt() { m_interrupted = true; }

signals:
    void signalReopenMenu();

private:
    std::atomic<bool> m_interrupted{false};
};
