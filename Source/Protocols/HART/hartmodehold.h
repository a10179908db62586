#pragma once

#include <QString>
#include <functional>

class HartCommand;
class HartDevice;
class HartHandler;

// The way back of a procedure that puts its device into a mode for a while (a fixed loop current, an
// output or relay test, a sensor forced for a trim). The procedure arms it just before it changes the
// mode and releases it when it puts the device back itself; whatever way the procedure leaves
// (Cancel, the window closed by its title bar, the stop button, a failed command, an early return),
// the destructor sends the way back of a hold still armed. The command goes out even while the port's
// action is being interrupted, and a failure is logged as an error and fails the procedure
// (HartHandler::runAction), so the device is never left in the mode unnoticed.
//
// Port thread only, inside the procedure that owns it.
class HartModeHold
{
public:
    // prepare sets the values the restore command carries (for example a fixed current of 0); it runs
    // before every send, and settle after it with its outcome. failureText is logged when the device
    // could not be put back.
    HartModeHold(HartHandler *handler, HartDevice *device, HartCommand *restore,
                 std::function<void()> prepare, std::function<void(bool released)> settle,
                 const QString &failureText);
    ~HartModeHold();

    HartModeHold(const HartModeHold &) = delete;
    HartModeHold &operator=(const HartModeHold &) = delete;

    // The device is (or is about to be) in the mode.
    void arm() { m_armed = true; }
    // The device is in its normal mode again by other means (the procedure sent the restore itself),
    // or the user chose to leave it in the mode.
    void disarm() { m_armed = false; }
    bool isArmed() const { return m_armed; }

    // Sends the restore command now, armed or not, ignoring an interrupt of the port, with the
    // progress moving to progressEnd, and disarms; a failure is logged.
    bool release(int *progress = nullptr, int progressEnd = -1);

private:
    HartHandler *m_handler;
    HartDevice *m_device;
    HartCommand *m_restore;
    std::function<void()> m_prepare;
    std::function<void(bool)> m_settle;
    QString m_failureText;
    bool m_armed = false;
};
