// The graph model's mutex while a plot of crowded lines of one model redraws: the longest the GUI
// thread holds it, and the longest a feeding thread waits for it. The thinning takes it a step of
// about a millisecond at a time; run it on fewer cores than the machine has (taskset), as a busy
// machine leaves, to see the steps' length when the paint workers must wait for a core.
//
//   bench_layerlock [graphs 8] [samples 1000000] [redraws 30]
#include "graphsamplestore.h"
#include "modelgraphic.h"
#include "samplegraph.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>
#include <vector>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int graphs = argc > 1 ? atoi(argv[1]) : 8;
    const int samples = argc > 2 ? atoi(argv[2]) : 1000000;
    const int redraws = argc > 3 ? atoi(argv[3]) : 30;
    constexpr int width = 1600;
    constexpr int height = 900;
    ModelGraphic model;
    QCustomPlot plot;
    plot.resize(width, height);
    std::vector<QSharedPointer<GraphSampleStore>> stores;
    for (int g = 0; g < graphs; ++g) {
        auto store = QSharedPointer<GraphSampleStore>::create();
        for (int i = 0; i < samples; ++i)
            store->append(i * 0.001, std::sin(g + i * 1e-4) + 0.3 * std::sin(i * 0.37 + g));
        stores.push_back(store);
        auto *graph = new SampleGraph(plot.xAxis, plot.yAxis, store, &model);
        graph->setPen(QPen(QColor::fromHsv(g * 40 % 360, 200, 200), 1.5));
    }
    plot.xAxis->setRange(0, samples * 0.001);
    plot.yAxis->setRange(-1.5, 1.5);
    std::atomic<bool> stop{false};
    qint64 longestWait = 0;
    std::thread feed([&] {
        qint64 key = samples;
        while (!stop.load()) {
            QElapsedTimer waited;
            waited.start();
            model.lock();
            longestWait = std::max(longestWait, waited.nsecsElapsed());
            for (auto &store : stores)
                store->append(double(key) * 0.001, 0.0);
            ++key;
            model.unlock();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    QImage image(width, height, QImage::Format_RGB32);
    model.takeLongestGuiHold();
    for (int r = 0; r < redraws; ++r) {
        image.fill(Qt::white);
        QCPPainter painter(&image);
        plot.toPainter(&painter, width, height);
        painter.end();
    }
    const qint64 guiHold = model.takeLongestGuiHold();
    stop = true;
    feed.join();
    std::printf("%d graphs of %d samples, %d redraws: longest GUI hold %.2f ms, longest feed wait %.2f ms\n", graphs,
                samples, redraws, guiHold / 1e6, longestWait / 1e6);
    return 0;
}
