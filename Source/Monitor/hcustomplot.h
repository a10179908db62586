#pragma once

#include <qcustomplot.h>

struct GraphLineStyle;
class ModelGraphic;
class ModelGraphicItem;

// The plot of the graph window and the monitor page: a time axis in hours, minutes and seconds, a
// value axis in the program's number format, an axis box on all four sides and colours from the
// application palette.
//
// Its graphs draw from the sample stores that port threads append to under the graph model's
// mutex (SampleGraph): each graph holds that mutex only while it takes what it will draw, never
// while it draws, so a replot (also one the plot starts itself while the user drags, zooms or
// resizes it) keeps the port threads waiting no longer than that copy. Clicks and tooltips test
// the copies and take no lock.
class HCustomPlot : public QCustomPlot
{
public:
    explicit HCustomPlot(QWidget *parent = nullptr, ModelGraphic *dataModel = nullptr);
    ~HCustomPlot() override;

    // Once, after construction.
    void setupAxes();
    // For a colour scheme other than the system's; the caller replots.
    void applyPalette(const QPalette &palette);
    // A graph on the default axes that draws the item's samples in the given style, visible when
    // the item is checked.
    QCPGraph *addItemGraph(ModelGraphicItem *item, const GraphLineStyle &style);

    // The rescale rule of the graph window and the monitor page: the axis spans its visible
    // plottables' data, with a margin of 2.5 % for a value axis; a range that collapses to a point
    // keeps the axis's span around it. No visible data: unchanged. The graphs' ranges come from
    // their stores' summaries, under the graph model's mutex (taken unless the caller holds it).
    static void rescaleAxis(QCPAxis *axis, bool margin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    class OpaqueBuffer;
    // The bottom paint buffer is filled with the plot's own background when that is an opaque
    // colour: a repaint then copies it alone, instead of filling the widget and blending a
    // transparent buffer over it (and the widgets behind it need no painting).
    void provideBottomBuffer();
    bool backgroundIsOpaque() const;
    void updateOpacity();

    ModelGraphic *m_dataModel = nullptr;
};
