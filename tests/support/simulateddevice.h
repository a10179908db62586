#pragma once

#include "simhandler.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QMetaType>
#include <QSet>
#include <QString>

// One device variable as command 9 reports it.
struct SimVariable
{
    quint8 classification = 0;
    quint8 units = 250; // not used
    float value = 0.0f;
    quint8 status = 0xC0; // good, not limited
};

// One simulated HART field device: its identity and the state that its commands read and write.
// Plain value; the simulator keeps a table of them and changes them under its own lock.
struct SimulatedDevice
{
    static constexpr quint16 makerCode = 0x6C3B;

    // A device of the maker (HART 7 identity, 22 bytes, manufacturer code 0x6C3B).
    static SimulatedDevice maker(int pollingAddress, quint16 expandedDeviceType, quint32 deviceId);
    // A device of another maker with a HART 7 identity.
    static SimulatedDevice other(int pollingAddress, quint16 manufacturer, quint16 expandedDeviceType,
                                 quint32 deviceId);
    // An older device (HART 5): 12-byte identity, one-byte manufacturer code and device type, and
    // none of the commands that came with HART 6 and 7 (it answers them "not implemented").
    static SimulatedDevice hart5(int pollingAddress, quint8 manufacturer, quint8 deviceType,
                                 quint32 deviceId);
    // No device: the address answers command 0 "busy" without data, so that a search passes it
    // in one short exchange instead of waiting out a timeout.
    static SimulatedDevice busy(int pollingAddress);
    // Commands 7, 8, 9, 20, 21 and 22: universal only from HART 6 on.
    static const QSet<int> &newerThanHart5();

    // The data field of the command-0 reply: 22 bytes from revision 7 on, else 12.
    QByteArray identity() const;
    // What the loop carries: the fixed current while one is set.
    float drivenCurrent() const { return fixedCurrent != 0.0f ? fixedCurrent : loopCurrent; }
    // A device variable by its code: 0 to 3 and the dynamic variables 246 to 249 (PV to QV) from
    // the four values above, 244 the percent of range, 245 the loop current, any other from
    // `variables`, which also overrides those. False for a code the device does not declare.
    bool variable(int code, SimVariable *out) const;
    QByteArray longAddress() const;
    // Everything the device holds, as bytes: two devices with equal images answer alike. Tells a
    // request that changed the device (a write or an action) from one that did not.
    QByteArray stateImage() const;
    bool matchesLongAddress(const QByteArray &address) const;

    int pollingAddress = 0;
    quint16 manufacturer = makerCode;
    quint16 expandedDeviceType = 0;
    quint32 deviceId = 0;
    quint8 preambles = 5;
    quint8 replyPreambles = 5;
    quint8 universalRevision = 7;
    quint8 deviceRevision = 1;
    quint8 softwareRevision = 1;
    quint8 hardwareRevision = 1;
    quint8 physicalSignaling = 0; // low three bits of command-0 byte 7, under the hardware revision
    quint8 flags = 0;
    quint8 deviceVariables = 4;
    quint16 configChangeCounter = 0;
    quint8 extendedStatus = 0;
    quint16 distributor = 0;
    quint8 profile = 1;

    quint8 fieldDeviceStatus = 0;
    quint8 loopCurrentMode = 1;

    QString tag = QStringLiteral("SIM");
    QString descriptor = QStringLiteral("SIMULATOR");
    QString message = QStringLiteral("HART SIMULATOR");
    quint8 day = 1, month = 1, year = 124; // year - 1900
    quint32 finalAssembly = 0;
    QString longTag = QStringLiteral("HART SIMULATOR"); // Latin-1, commands 20 and 22

    // Primary to quaternary variable: unit code and value.
    quint8 units[4] = {12, 32, 32, 39}; // kPa, degC, degC, mA
    float values[4] = {1.5f, 21.25f, 22.5f, 4.0f};
    float loopCurrent = 4.0f;
    float percentOfRange = 0.0f;
    // Classifications of the four dynamic variables (command 8).
    quint8 classifications[4] = {65, 64, 64, 0};

    // The primary variable's transducer (command 14).
    quint32 transducerSerial = 0;
    quint8 transducerLimitUnits = 12;
    float upperTransducerLimit = 250.0f;
    float lowerTransducerLimit = -100.0f;
    float minimumSpan = 1.0f;

    quint8 alarmSelection = 0;
    quint8 transferFunction = 0;
    quint8 rangeUnits = 12;
    float upperRange = 100.0f;
    float lowerRange = 0.0f;
    float damping = 0.5f;
    quint8 writeProtect = 0;
    quint8 analogFlags = 0;

    QByteArray additionalStatus = QByteArray(9, '\0');

    // Device variables 0 to 3 of command 9: the values and units above, their classification and
    // their status byte (data quality in bits 7-6, limit status in bits 5-4; 0xC0 is good).
    quint8 variableStatus[4] = {0xC0, 0xC0, 0xC0, 0xC0};

    // Loop current fixed by command 40 (0 while the device drives its measured current); field
    // device status bit 3 says so.
    float fixedCurrent = 0.0f;
    // What the master reported with the trims of the loop current's zero (45) and gain (46).
    float dacZeroMeasured = 0.0f;
    float dacGainMeasured = 0.0f;
    int resets = 0; // command 42

    // Trim of device variable 0 (commands 80 to 83): supported points (0 none, 1 lower, 2 upper,
    // 3 both), the points the device keeps and its guidelines for them.
    quint8 trimPoints = 3;
    quint8 trimUnits = 12;
    float trimLowerPoint = 0.0f;
    float trimUpperPoint = 100.0f;
    float trimLowerMin = -10.0f, trimLowerMax = 10.0f;
    float trimUpperMin = 90.0f, trimUpperMax = 110.0f;
    float trimMinSpan = 5.0f;

    // Further device variables of command 9, by code (a model's own variables).
    QMap<int, SimVariable> variables;

    // The device's own command handlers, ahead of its type's, the line's and the built-in ones:
    // a simulated model answers its own commands here.
    QHash<int, SimHandler> handlers;
    // Commands the device does not have: answered with response code 64, whatever handles them.
    QSet<int> lackingCommands;
    // State kept by the handlers of a model, by name (memory blocks, codes, relay states, modes,
    // counters as QByteArray::number); a test reads it afterwards from a copy of the device
    // (`HartSimulator::device`) and may change it through `HartSimulator::updateDevice`.
    QHash<QString, QByteArray> memory;
};

Q_DECLARE_METATYPE(SimulatedDevice)
