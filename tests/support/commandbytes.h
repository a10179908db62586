#pragma once

#include <QByteArray>

class HartCommand;
class HartDevice;

// A model's command tables at the byte level, without a line: the request data a command builds
// from its parameters, and a reply's data decoded into them (with the device's reference rules
// after it, as an exchange runs them). False when the reply did not decode.
QByteArray requestBytes(HartCommand *command);
bool loadReply(HartDevice &device, HartCommand *command, const QByteArray &data);
