#pragma once

#include <qcustomplot.h>

// The samples of one graph variable, shared with the plot graphs that draw them. Adds to
// QCustomPlot's container the removal of the oldest samples by count: keys of samples taken within
// the same millisecond are equal, so a removal by key could take more than asked.
class GraphSampleStore : public QCPGraphDataContainer
{
public:
    // Drops the n oldest samples (all of them when n is larger than the store).
    void removeOldest(int n);
};
