/*
 * Stateless helpers: each one reads the line or device handed to it, or wraps a change as a step
 * for the scripted window.
 */
#include "modelsteps.h"

#include "hartcommand.h"
#include "hartcommanddata.h"
#include "hartdevice.h"
#include "parameterint.h"

namespace ModelSteps {

ScriptedActionWindow::Step typeCode(ParameterInt *code, int digits)
{
    return ScriptedActionWindow::edit([code, digits] { code->setValue(digits); });
}

QByteArray state(const ModelLine &line, const QString &name)
{
    return line.sim.device(0).memory.value(name);
}

// Marks 10, 50 against progress 10, 30, 50 move at through 1, 1, 2, which gives true; empty marks
// match any progress.
bool inOrder(const QList<int> &progress, const QList<int> &marks)
{
    int at = 0;
    for (int mark : progress) {
        if (at < marks.size() && mark == marks[at])
            ++at;
    }
    return at == marks.size();
}

int errors(const ModelLine &line)
{
    int count = 0;
    for (const LogRecorder::Entry &entry : line.log.entries())
        count += entry.level == 0;
    return count;
}

HParameter *requestParameter(const HartDevice *device, const QByteArray &key)
{
    for (const HartCommand *command : device->commands) {
        // Items without a parameter are skipped, and the first match in command order wins.
        for (const HartCommandData *item : command->requestItems) {
            if (item->parameter && item->parameter->key == key)
                return item->parameter;
        }
    }
    return nullptr;
}

} // namespace ModelSteps
