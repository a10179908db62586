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
// (HartHandler::runAction), so the device is never left in the mode unnoticed. A device that refuses
// the way back gets it once more; a device that does not answer has had the port's resends already.
//
// A mode the device confirms in its replies (a test value echoed by the command that sets it) is
// followed: the hold is disarmed only by what the device confirmed in this run, never by what the
// window shows nor by what the values held before it (an earlier run, a default never read), so
// neither a choice made and not sent nor a state nobody asked the device for can skip the way back.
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
    // The command of the way back, also the one that sets a followed mode.
    HartCommand *command() const { return m_restore; }

    // Follows the device's confirmed state: `stopped` tells, under the device's value lock, whether
    // the state the device last confirmed (read or accepted) is out of the mode. Arms the hold now:
    // nothing is confirmed in this run yet.
    void follow(std::function<bool()> stopped);
    // The values `stopped` looks at were read from the device in this run, just now: arms by them.
    void followRead();
    // Runs `send` of a command that sets the mode and follows its outcome: accepted, the hold is
    // armed by the state the device confirmed; refused or without an answer, it stays armed.
    bool sendFollowed(const HartCommand &command, const std::function<bool()> &send);

    // Sends the restore command now, armed or not, ignoring an interrupt of the port, with the
    // progress moving to progressEnd, and disarms; a refusal is answered by one more send, and a
    // failure after it is logged.
    bool release(int *progress = nullptr, int progressEnd = -1);
    // Releases only while armed: true when the device is out of the mode.
    bool finish(int *progress = nullptr, int progressEnd = -1);

private:
    bool sendRestore();
    bool isStopped() const;

    HartHandler *m_handler;
    HartDevice *m_device;
    HartCommand *m_restore;
    std::function<void()> m_prepare;
    std::function<void(bool)> m_settle;
    QString m_failureText;
    std::function<bool()> m_stopped;
    bool m_armed = false;
};
