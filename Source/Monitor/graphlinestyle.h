#pragma once

#include <QPen>

// How one graph variable is drawn: its line, the dashed line of its mean value, the QCPGraph line
// style and the scatter symbol. Filled by ModelGraphic::itemLineStyle.
struct GraphLineStyle
{
    QPen pen;
    QPen meanPen;
    int lineStyle = 0;    // QCPGraph::LineStyle
    int scatterShape = 0; // QCPScatterStyle::ScatterShape
    double scatterSize = 0.0;
};
