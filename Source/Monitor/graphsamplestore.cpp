#include "graphsamplestore.h"

void GraphSampleStore::removeOldest(int n)
{
    n = qBound(0, n, size());
    // The container keeps a free block in front of its data; the dropped samples join it, as
    // QCustomPlot's own removals do, and the auto-squeeze gives the memory back.
    mPreallocSize += n;
    if (mAutoSqueeze)
        performAutoSqueeze();
}
