#pragma once

#include "simcommands.h"

#include <QHash>

// The level meter БОЛК-А as the simulator plays it: its settings as the reply images of its read
// commands in the device's memory table (the level shifts and coefficients once per channel),
// peak values with a reset of the user peaks, the factory restore of command 136 (first answered
// with a delayed response, done on the repeated request) and the factory save of command 123,
// both guarded by the device's code, the indicator test of command 189 (every value it took is
// kept in order), the zero set of command 43 and the device identifier of command 124.
class SimBolkA
{
public:
    static constexpr quint16 deviceType = 0xEB18;
    // The code the device expects with commands 123, 136, 162 and 177, as it travels.
    static constexpr quint16 defaultCode = 0x1234;
    static constexpr quint8 invalidPassword = 9;
    static constexpr quint8 delayedResponse = 33;

    // Memory names: the reply images of the read commands (shift and coefficients get the channel
    // digit appended), the device's code, the factory copy, the pending delayed request, the
    // indicator values taken (one byte each, in order) and the counters of restores, saves, zero
    // sets and peak resets.
    static const QString modes, output, display, shift, hold, peaks, polarity, sensor, coefficients, displayState,
        diagnostics, masks, profile, modification, code, factoryCopy, pending, indicator, restores, saves, zeroSets,
        peakResets;

    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    static QHash<int, SimHandler> handlers();
};
