#pragma once

// What the tests of the two-input transmitters reach on a ModelLine: the model's parameter record
// and procedures whatever the model, and the simulated transmitter's state blocks.
#include "Fenn/devicefennb.h"
#include "Gald/devicegaldv.h"
#include "Trel/devicetrelc.h"

#include "modelline.h"

inline DualInputParameters &dual(HartDevice *device)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(device))
        return trel->dual;
    if (auto *gald = dynamic_cast<DeviceGaldV *>(device))
        return gald->dual;
    return dynamic_cast<DeviceFennB *>(device)->dual;
}

inline DualInputActions &actions(HartDevice *device)
{
    if (auto *trel = dynamic_cast<DeviceTrelC *>(device))
        return trel->actions;
    if (auto *gald = dynamic_cast<DeviceGaldV *>(device))
        return gald->actions;
    return dynamic_cast<DeviceFennB *>(device)->actions;
}

inline QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

inline void setState(ModelLine &line, const QString &name, const QByteArray &value)
{
    line.sim.updateDevice(0, [&](SimulatedDevice &d) { d.memory.insert(name, value); });
}
