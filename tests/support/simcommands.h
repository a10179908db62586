#pragma once

#include "simhandler.h"
#include "simulateddevice.h"

// The built-in commands of every simulated device: the universal ones and a few common-practice
// ones. Writes change the device's state and mark its configuration changed.
class SimCommands
{
public:
    // The built-in handler of a command, or an empty one when the device does not know it.
    static SimHandler builtIn(int command);

    // A request the device carries out later: the first one (per command) only starts it and is
    // answered with delayedResponse and no data (true); the repeat is the one that does the work
    // (false).
    static bool startsDelayed(SimulatedDevice &device, int command);

    // A value given in unit `from` in unit `to` (HART unit codes): the same code, or two of the ten
    // pressure units the maker's transmitters know; `ok` false for any other pair.
    static double convert(double value, quint8 from, quint8 to, bool *ok);

    // Response codes the handlers use.
    static constexpr quint8 invalidSelection = 2;
    static constexpr quint8 tooFewBytes = 5;
    static constexpr quint8 writeProtected = 7;
    static constexpr quint8 counterMismatch = 9;
    // Commands 45 and 46: the loop current is not fixed at 4 or 20 mA.
    static constexpr quint8 wrongCurrentMode = 9;
    // Command 82: the value lies outside the device's guidelines for that point.
    static constexpr quint8 trimValueOutside = 9;
    static constexpr quint8 multidrop = 11;
    // Command 82: a unit the device cannot take its trim point in.
    static constexpr quint8 invalidUnits = 12;
    static constexpr quint8 busy = 32;
    static constexpr quint8 delayedResponse = 33;
    static constexpr quint8 notImplemented = 64;
    // Field device status: the configuration changed since the last command 38.
    static constexpr quint8 configChanged = 0x40;
    // Field device status: the loop current is fixed.
    static constexpr quint8 currentFixed = 0x08;
};
