/*
 * Applies one status table in two passes: createAll must run before addTo, which reads the
 * parameter pointer out of each slot at the moment it is called.
 */
#include "statusbit.h"

#include "hartcommand.h"
#include "hartcommanddataparameter.h"
#include "hartdevice.h"
#include "parameterenum.h"

void StatusBit::createAll(HartDevice &device, const QVector<StatusBit> &bits)
{
    for (const StatusBit &bit : bits)
        device.createStatusParameter(*bit.slot, bit.key, bit.caption);
}

void StatusBit::addTo(HartCommand *command, const QVector<StatusBit> &bits)
{
    for (const StatusBit &bit : bits)
        command->addResponseData(HartCommandDataParameter(*bit.slot, WireBit, bit.offset, 1));
}
