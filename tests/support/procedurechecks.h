#pragma once

#include <QList>

class ModelLine;

// What the end-to-end tests of procedures check on a line after a run.
namespace ProcedureChecks {
// The marks appear in this order among the progress the port reported (others may come between).
bool progressedThrough(const ModelLine &line, const QList<int> &marks);
// Log entries at the error level, each of which opens the log window.
int logErrors(const ModelLine &line);
} // namespace ProcedureChecks
