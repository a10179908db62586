#pragma once

#include "simcommands.h"

#include <QHash>

// The pressure transmitter ОСТРА-А1 as the simulator plays it: its PAR and CALIB memory blocks
// (kept in table order, sent last byte first, each write checked against its checksum), its
// status word, reed-switch lock and extended version, and its factory copy saved by command 123
// and restored by command 136. Its state lives in the device's memory table under the names
// below, so tests can look at it and change it.
class SimOstraA1
{
public:
    static constexpr quint16 deviceType = 0xEB1C;
    // What commands 123 and 136 require at request byte 0.
    static constexpr quint8 guardByte = 0x5A;

    // Memory names: the three blocks (64 bytes each, table order), the two status bytes of
    // command 194, the reed-switch byte, the version bytes of command 195 (empty: firmware
    // without the command), the factory copy and counters of zero sets and factory saves.
    static const QString par, calib1, calib2, status, reed, version, factoryCopy, zeroSets;

    // A transmitter at the polling address; its serial number in PAR is its device id.
    static SimulatedDevice device(int pollingAddress, quint32 deviceId);
    // The model's own commands, for HartSimulator::setHandler. The PAR block is where the device
    // keeps the range, the sensor limits, the damping, the sensor serial number, the unit and the
    // reed-switch lock: commands 3, 14, 15 and 192 report them from it, 34, 35, 44 and 193 write
    // them into it (its checksum renewed), a block write or factory restore changes what they show.
    static QHash<int, SimHandler> handlers();
    // The block read (125) and write (126) alone, for models that keep the blocks as raw memory.
    static QHash<int, SimHandler> blockCommands();

    // The 64 block bytes a block in table order takes, for tests that build or check them.
    static float blockFloat(const QByteArray &block, int byte);
    static void setBlockFloat(QByteArray &block, int byte, float value);
    static quint8 inverseSum(const QByteArray &bytes, int from, int count);
    // The CALIB checksum over part 1 bytes 1-64 and part 2 bytes 1-26 (table positions).
    static quint8 calibChecksum(const QByteArray &part1, const QByteArray &part2);

    // Response codes of the model.
    static constexpr quint8 deviceError = 6;
    static constexpr quint8 restoreFailed = 9;
};
