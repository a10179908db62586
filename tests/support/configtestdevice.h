#pragma once

#include "testhartdevice.h"

class ParameterInt;
class ParameterString;

// A test device that keeps a configuration: the identity parameters of command 0, the simulator's
// writable tag, descriptor, date, message and final assembly number (the serial number, with a
// procedure that asks for it and writes it with command 19). With extras it also carries commands
// the simulator does not know: a PIN that a secret item sends, a value that only a write command
// carries, and a second write command of the tag.
class ConfigTestDevice : public TestHartDevice
{
public:
    explicit ConfigTestDevice(bool extras = false);

    QList<HParameter *> configurationIdentity() const override;
    // Tag, descriptor and date. Narrower than the common base, which keeps the message and the
    // final assembly number too, so that a write of like devices both keeps and copies values.
    QList<HParameter *> ownValues() const override;

    // Every parameter of the device as if just read from it.
    void markAllRead();

    const bool extras;
    ParameterInt *typeCode = nullptr;
    ParameterInt *makerCode = nullptr;
    ParameterInt *finalAssembly = nullptr;
    ParameterString *pin = nullptr;
    ParameterInt *writeOnly = nullptr;
    // Runs of the user-change rule of the tag.
    int tagRuleRuns = 0;

protected:
    void buildParameters() override;
    void buildCommands() override;
    void buildActions() override;
};
