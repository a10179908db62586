/*
 * Two checks that only read what a line has recorded.
 */
#include "procedurechecks.h"

#include "modelline.h"

bool ProcedureChecks::progressedThrough(const ModelLine &line, const QList<int> &marks)
{
    int at = 0;
    for (int mark : line.progress()) {
        // The bound comes first: progress after the last mark must not index past the list.
        if (at < marks.size() && mark == marks[at])
            ++at;
    }
    return at == marks.size();
}

int ProcedureChecks::logErrors(const ModelLine &line)
{
    int count = 0;
    for (const LogRecorder::Entry &entry : line.log.entries())
        count += entry.level == 0;
    return count;
}
