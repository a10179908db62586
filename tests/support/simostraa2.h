#pragma once

#include "simcommands.h"

#include <QHash>

// The pressure transmitter ОСТРА-А2 as the simulator plays it: its settings as byte images in the
// device's memory table (the reply of each read command as it stands), peak values with a reset,
// the factory copy saved by command 123 and restored by command 136 (each first answered with a
// delayed response, done on the repeated request, both guarded by the device's code), the device
// identifier written by command 124, write protection (162, refusing 124, 136, 177 and 179 with
// code 7 while it is on) and the code change (163), the visual
// search, and the PAR and CALIB memory blocks as ОСТРА-А1 keeps them.
class SimOstraA2
{
public:
    static constexpr quint16 deviceType = 0xEB09;
    // The code the device expects with commands 123, 136, 162, 163 and 177, as it travels.
    static constexpr quint16 defaultCode = 0x1234;

    // Memory names: the reply images of the read commands, the device's code, the saved factory
    // copy, the pending delayed request and the counters of zero sets and indications.
    static const QString modes, output, root, display, reed, shift, hold, peaks, polarity, sensor, displayState,
        diagnostics, masks, profile, code, factoryCopy, pending, zeroSets, squawks;

    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();

    // Helpers for the models that build on this one: a float as it travels (high byte first), a
    // read of a memory image, a write of `length` bytes into it from `offset` on (read back), a
    // code check against the device's code at the request's first two bytes.
    static QByteArray floatBytes(float value);
    static SimHandler readImage(const QString &name);
    static SimHandler writeImage(const QString &name, int offset, int length);
    static bool codeMatches(const SimulatedDevice &device, const QByteArray &data);
    // The handler, refused with code 7 while the device is write-protected: the identifier write,
    // the factory restore, the peak reset and the polarity write of this model and those built on it.
    static SimHandler unlessProtected(SimHandler handler);

    static constexpr quint8 invalidPassword = 9;
    static constexpr quint8 delayedResponse = 33;
};
