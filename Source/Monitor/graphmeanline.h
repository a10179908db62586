#pragma once

class QCPGraph;
class QCPItemStraightLine;

// The graph window's record of one graph: the graph, its horizontal mean line and the key of the
// graph variable it shows. The graph and the line belong to the plot.
struct GraphMeanLine
{
    QCPGraph *graph = nullptr;
    QCPItemStraightLine *line = nullptr;
    int itemKey = -1;
};
