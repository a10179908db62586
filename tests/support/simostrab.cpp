/*
 * Derives a family of transmitters from the SimOstraA2 model by changing its device and handler
 * table; the caller gives the device type. Images and commands must be changed together, since the
 * handlers write at fixed offsets into images whose lengths are set here.
 */
#include "simostrab.h"

#include "simostraa1.h"
#include "simostraa2.h"

const QString SimOstraB::currentShift = QStringLiteral("b.currentShift");

SimulatedDevice SimOstraB::device(quint16 deviceType, int pollingAddress, quint32 deviceId)
{
    SimulatedDevice d = SimOstraA2::device(pollingAddress, deviceId);
    d.expandedDeviceType = deviceType;
    for (const QString &name :
         {SimOstraA1::par, SimOstraA1::calib1, SimOstraA1::calib2, SimOstraA2::displayState,
          SimOstraA2::diagnostics, SimOstraA2::masks, SimOstraA2::profile})
        d.memory.remove(name);
    // Pressure out of range and data not ready, the variable alert, simulation and the locked
    // configuration.
    d.additionalStatus = QByteArray::fromHex("0028000000000200"
                                             "81");
    // The last eight bytes go because command 186, which writes them, is dropped below.
    d.memory.insert(SimOstraA2::output, d.memory.value(SimOstraA2::output).left(10));
    // Reed switch off, zero set by the button on.
    d.memory.insert(SimOstraA2::reed, QByteArray::fromHex("0001"));
    d.memory.insert(currentShift, QByteArray::fromHex("3E800000")); // 0.25 mA
    return d;
}

QHash<int, SimHandler> SimOstraB::handlers()
{
    QHash<int, SimHandler> h = SimOstraA2::handlers();
    // Moves the handler: take removes it from 189, so that number is no longer answered from this
    // table.
    h.insert(72, h.take(189));
    for (int number : {125, 126, 184, 185, 186, 187, 188, 190, 191})
        h.remove(number);
    // Replaces the inherited one-byte write, which would leave the second reed byte unchanged.
    h.insert(135, SimOstraA2::writeImage(SimOstraA2::reed, 0, 2));
    h.insert(147, SimOstraA2::readImage(currentShift));
    h.insert(148, SimOstraA2::writeImage(currentShift, 0, 4));
    return h;
}
