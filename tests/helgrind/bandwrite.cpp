// One redraw whose lines are written into the image band by band on the paint workers. Run under
// Helgrind: the workers reach into QImage itself, which the thread checker cannot see (Qt is not
// built with it), so a race there shows only here.
#include "graphsamplestore.h"
#include "samplegraph.h"

#include <QApplication>
#include <cmath>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Lines over some million pixels: they are written side by side.
    constexpr int width = 3000;
    constexpr int height = 1500;
    QCustomPlot plot;
    plot.resize(width, height);
    for (int g = 0; g < 6; ++g) {
        auto store = QSharedPointer<GraphSampleStore>::create();
        for (int i = 0; i < 3000; ++i)
            store->append(i, std::sin(g + i * 1e-2));
        auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, nullptr);
        graph->setPen(QPen(QColor::fromHsv(g * 50, 200, 200), 2));
    }
    plot.xAxis->setRange(0, 3000);
    plot.yAxis->setRange(-1.5, 1.5);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QCPPainter painter(&image);
    plot.toPainter(&painter, width, height);
    painter.end();
    // The lines were drawn: the middle column holds some of them.
    int inked = 0;
    for (int y = 0; y < height; ++y)
        inked += image.pixel(width / 2, y) != qRgb(255, 255, 255) ? 1 : 0;
    return inked >= 6 ? 0 : 1;
}
