#pragma once

#include <QList>
#include <QString>

class HParameter;
class HartDevice;

// Device configuration files: the identity of a device type and every value that the device's
// write commands send, in the group "DEVICE" of the program's own file store. They run in the port
// thread of the device's port and report through the global log functions; each call uses a store
// of its own.

// The parameters of the file (the two identity parameters, then every parameter that a write
// command sends, once, in command and item order) and those of them that must still be read from
// the device first. Parameters that a secret data item carries (passwords) are never part of a
// configuration. False, with the lists untouched, for a null device or one without a configuration
// identity.
bool collectDeviceParameters(HartDevice *device, QList<HParameter *> &all, QList<HParameter *> &unread);

// True when the file was written and put in place. Besides the type, the file names the one
// device it was saved from (its device id). When the file could not be written, error (when
// given) receives the system's reason.
bool saveDeviceConfigFile(HartDevice *device, const QString &path, QString *error = nullptr);

// Puts the file's values into the device object, where they count as changed until written; the
// device itself is not touched. A file of this very device restores all of it; one of another
// device of the type, or one that names no device, leaves the device's own values (tag, polling
// address and the like) as a write of like devices does. Nothing is changed unless the file belongs
// to the device's type and every value in it is one its parameter can take (within its limits, a
// code of its list, a text its field carries); each refused value is logged with its key. A key
// the device's file does not hold is not taken, and one log line names such lines.
bool loadDeviceConfigFile(HartDevice *device, const QString &path);
