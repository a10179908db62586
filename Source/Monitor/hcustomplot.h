#pragma once

#include <qcustomplot.h>

struct GraphLineStyle;
class ModelGraphic;
class ModelGraphicItem;

// The plot of the graph window and the monitor page: a time axis in hours, minutes and seconds, a
// value axis in the program's number format, an axis box on all four sides and colours from the
// application palette.
//
// Its graphs share the sample stores that port threads append to under the graph model's mutex.
// With the model given, every replot (also the ones the plot queues itself while the user drags,
// zooms or resizes it), every paint and every mouse event that tests the graphs holds that mutex,
// taken only when the calling code does not hold it already: the mutex is not recursive.
class HCustomPlot : public QCustomPlot
{
public:
    explicit HCustomPlot(QWidget *parent = nullptr, ModelGraphic *dataModel = nullptr);
    ~HCustomPlot() override;

    // Once, after construction.
    void setupAxes();
    // For a colour scheme other than the system's; the caller replots.
    void applyPalette(const QPalette &palette);
    // Caller holds the graph model's mutex: a graph on the default axes that shares the item's
    // samples, drawn in the given style, visible when the item is checked.
    QCPGraph *addItemGraph(ModelGraphicItem *item, const GraphLineStyle &style);

    // The rescale rule of the graph window and the monitor page, graph model's mutex held: the
    // axis spans its visible plottables' data, with a margin of 2.5 % for a value axis; a range
    // that collapses to a point keeps the axis's span around it. No visible data: unchanged.
    static void rescaleAxis(QCPAxis *axis, bool margin);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    ModelGraphic *m_dataModel = nullptr;
    // Set between beforeReplot and afterReplot when the replot took the mutex itself.
    bool m_replotLocked = false;
};
