#pragma once

#include "hartactiontarget.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QVector>
#include <any>

class HParameter;
class HartDevice;
class HartDeviceSpecItem;
class HartHandler;

// While it lives, the parameters hold what the device holds: the user's pending edits (and any
// other value that is not the device's) are set aside, and come back as they were when it ends,
// unless a newer value was set meanwhile. What leaves a device for another device or a file is the
// device's, never an edit nobody wrote. The caller holds the device's value lock when it makes and
// when it ends it.
class DeviceValuesOnly
{
public:
    explicit DeviceValuesOnly(const QList<HParameter *> &parameters);
    ~DeviceValuesOnly();
    DeviceValuesOnly(const DeviceValuesOnly &) = delete;
    DeviceValuesOnly &operator=(const DeviceValuesOnly &) = delete;

    // The parameters that hold a pending edit, in the order given.
    QList<HParameter *> edited() const;

private:
    struct Aside
    {
        HParameter *parameter;
        std::any value;
        bool edit; // the user's, to come back as the user's
    };
    QVector<Aside> m_values;
};

// The port actions that move configurations between devices and files, as one port's worker runs
// them through its HartHandler: write the selected settings into like devices, read all, rewrite
// all, read and save, read and load, the group serial-number write; and the two device-level
// operations that actions and the factory-configuration procedure share. Everything runs in the
// port's worker thread; the device list is walked without its lock, since only this thread
// changes it. Each returns true on success.
class HartPortActions
{
public:
    // How long the write of the selected settings waits for the read of the selected device.
    static constexpr int selectedReadTimeoutMs = 300000;
    // The step of that wait, in which the port goes on serving its devices.
    static constexpr int waitStepMs = 50;

    // Writes the selected device's settings into every device of this port with the same maker
    // and device type. The port that holds the selected device publishes its values in the target
    // once they are read; the other ports take them from there.
    static bool writeSelected(HartHandler &handler, const HartActionTargetPtr &target);
    static bool readAllDevices(HartHandler &handler);
    static bool rewriteAllDevices(HartHandler &handler);
    // The target's device and file; true without doing anything on a port that does not hold it.
    static bool readAndSave(HartHandler &handler, const HartActionTargetPtr &target);
    // The file's values go into the device object only; nothing is written to the device.
    static bool readAndLoad(HartHandler &handler, const HartActionTargetPtr &target);
    // Every device of the port must have an entry and a serial-number procedure; the procedures
    // run unattended, without an input window.
    static bool writeSerialNumbers(HartHandler &handler, const QList<HartDeviceSpecItem *> *items);

    // Reads what has not been read, then writes every write command.
    static bool rewriteAll(HartHandler &handler, HartDevice *device);
    // Loads the factory configuration of the device's type, found beside the program, into the
    // device object and rewrites the device.
    static bool loadDeviceConfiguration(HartHandler &handler, HartDevice *device);
    // The factory configuration file of a device type.
    static QString factoryConfigPath(quint16 manufacturerId, quint16 deviceType);

    // Copies a value between two parameters of the same type (0 to 7) through the target's own
    // setter, so its limits apply, and marks the target read; its stored value stays, so it counts
    // as changed where it differs from the device.
    static bool copyParameterValue(HParameter *target, const HParameter *source);
    // The same, from a value that parameterValue took; false when the types differ or are above 7.
    // Unclamped, the value is taken as given, past the target's limits.
    static bool setParameterValue(HParameter *target, const HartActionTarget::Value &value, bool clamped = true);
    static HartActionTarget::Value parameterValue(const HParameter *source);

    // Puts values into the device's parameters as they are, past the limits too (they are values a
    // device holds); whose edit they are is the caller's to mark. With keepOwn the device keeps its
    // own values (tag, polling address and the like), as every write of another device's settings
    // into it must. The caller holds the device's value lock.
    static bool takeSettings(HartDevice &device, const QList<HParameter *> &parameters,
                             const QVector<HartActionTarget::Value> &values, bool keepOwn);

    // The parameters of the request items of the device's write commands, in command and item
    // order (a parameter sent by two commands stands twice); secret ones are left out.
    static QList<HParameter *> writeRequestParameters(const HartDevice &device);
    // Whether the parameter holds what the device told: a value a reply may leave out (a field an
    // older revision lacks, a read the firmware lacks) counts only once a reply carried it. What
    // it holds otherwise is the program's starting value, or a file's, never the device's.
    static bool isToldByDevice(const HartDevice &device, const HParameter *parameter);
    // Whether the device does not tell the value at all (no reply of it has carried the value, and
    // none must): the number shown is never the device's, so a value the user chose for it is an
    // edit whatever it is.
    static bool isUntold(const HartDevice &device, const HParameter *parameter);
    // The name a log line gives a value: its caption, else its key.
    static QString valueName(const HParameter *parameter);
    // The parameter that command 6 writes the polling address from, if the device has one.
    static HParameter *pollingAddressParameter(const HartDevice &device);

private:
    static HartDevice *findDevice(const HartHandler &handler, const HartDeviceKey &key);
    static bool publishSelectedSettings(const HartHandler &handler, HartActionTarget &target);
    // Serves the port until ready says so; false after the time limit or an interrupt.
    template <typename Ready> static bool serveUntil(HartHandler &handler, Ready ready);
    static bool readAndTransfer(HartHandler &handler, const HartActionTargetPtr &target, bool save);
};
