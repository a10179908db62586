#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

class HartDevice;
class ParameterEnum;
class HartCommand;

// One row of a status table: a read-only off/on parameter (HartDevice::createStatusParameter) kept
// in a device member, and the bit of a reply that sets it. The offset counts bits from the first
// reply data byte: offset n is bit (n mod 8) of data byte (n div 8), so byte 6 of command 48, the
// extended device status, starts at offset 48. A model lists its status bits once and uses the same
// table to create the parameters and to bind them to its command 48.
struct StatusBit
{
    ParameterEnum **slot = nullptr;
    QByteArray key;
    QString caption;
    int offset = 0;

    // Creates the parameter of every row in table order, owned by the device, deleting what each
    // slot held.
    static void createAll(HartDevice &device, const QVector<StatusBit> &bits);
    // Appends one single-bit reply item per row to the command, in table order.
    static void addTo(HartCommand *command, const QVector<StatusBit> &bits);
};
