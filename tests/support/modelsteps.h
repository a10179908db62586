#pragma once

#include "modelline.h"

#include <QByteArray>
#include <QList>
#include <QString>

class HParameter;
class HartDevice;
class ParameterInt;

// Small steps the model tests on a ModelLine share.
namespace ModelSteps {
// The user types the four digits of a code into its entry.
ScriptedActionWindow::Step typeCode(ParameterInt *code, int digits);
// The memory block of the first simulated device under that name.
QByteArray state(const ModelLine &line, const QString &name);
// The marks appear in this order among the progress the port reported.
bool inOrder(const QList<int> &progress, const QList<int> &marks);
// Log entries at the error level, which open the log window.
int errors(const ModelLine &line);
// The parameter with the key that a request of the device sends; null when none does.
HParameter *requestParameter(const HartDevice *device, const QByteArray &key);
} // namespace ModelSteps
