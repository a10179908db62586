#pragma once

class ParameterFloat;

// One point of a transmitter's correction table: what the input reads and what the output shows
// for it. The device owns both parameters; the record only points at them.
struct DeviceParameterTrimPoint
{
    ParameterFloat *input = nullptr;
    ParameterFloat *output = nullptr;
};
