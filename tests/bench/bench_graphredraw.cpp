// Redraw of the graph window and of the monitor page with full sample buffers: 16 variables (loop
// current, PV, SV and TV of 4 devices; --variables 64 takes 16 devices) hold N samples each, half
// a second apart, while one thread per device feeds new samples as port threads do. Both views
// are 1280 x 800 and redraw on their own, at most once a second, from the model's notifications;
// the graph window shows its mean lines, the monitor page four plots (device d on plot d mod 4) below its value
// tiles, which leave the plots little height; it prints the areas drawn in. Reports per size the median and the longest redraw of each
// view, the median CPU time of the GUI thread per redraw (which a busy machine inflates less than
// the wall time) and of the paint workers it shares the redraw with, the longest wait of a feeding thread for the graph model's mutex, and the
// longest time one feed took as a whole (which also counts the thread being descheduled on a busy
// machine), and the longest the GUI thread and a feed held the mutex.
//
//   bench_graphredraw [--sizes 300,1000,10000,100000,1000000] [--redraws 5] [--noise] [--variables 16|64]
//
// 300 samples are a variable of the first hour of 64 polled devices: a few pixels between
// samples, so segments span several pixel columns. About a minute at the default sizes. The CPU times, and their ratio between the largest and
// the smallest size, are the figures a busy machine disturbs least.
//
// The values drift like a transmitter's (a slow swing with a little noise, a failed poll now and
// then); --noise fills every variable with noise over the whole range instead, the worst case for
// drawing.
#include "appearancesetup.h"
#include "graphfixture.h"
#include "hcustomplot.h"
#include "menugraphic.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "paintworkers.h"
#include "tabmonitor.h"
#include "threadcpu.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kindsPerDevice = 4; // loop current, PV, SV, TV
constexpr int monitorPlots = 4;
constexpr int viewWidth = 1280;
constexpr int viewHeight = 800;

// A deterministic value in 0..1 for sample i of a variable.
double hash01(quint64 i, int salt)
{
    quint64 x = i * 0x9E3779B97F4A7C15ull + quint64(salt) * 0xBF58476D1CE4E5B9ull;
    x ^= x >> 31;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 29;
    return double(x >> 11) / double(1ull << 53);
}

double sampleValue(quint64 i, int variable, quint64 count, bool noise)
{
    if (i % 997 == 0)
        return std::nan("");
    if (noise)
        return 4.0 + 16.0 * hash01(i, variable);
    const double phase = 6.283185307179586 * double(i) / double(count) * (1.5 + variable % 3);
    return 12.0 + 6.0 * std::sin(phase + variable) + 0.4 * (hash01(i, variable) - 0.5);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double longest(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::max_element(values.begin(), values.end());
}

// CPU time of the calling thread, ns.
qint64 threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

ModelGraphicItem *variable(ModelGraphic *model, int device, int kind)
{
    return model->findItem(ModelGraphicItem::sourceKey(0, device, kind));
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes{300, 1000, 10000, 100000, 1000000};
    int wantedRedraws = 5;
    bool noise = false;
    int deviceCount = 4;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--sizes") && i + 1 < args.size()) {
            sizes.clear();
            for (const QString &size : args.at(++i).split(QLatin1Char(',')))
                sizes.append(size.toInt());
        } else if (args.at(i) == QLatin1String("--redraws") && i + 1 < args.size()) {
            wantedRedraws = qMax(1, args.at(++i).toInt());
        } else if (args.at(i) == QLatin1String("--noise")) {
            noise = true;
        } else if (args.at(i) == QLatin1String("--variables") && i + 1 < args.size()) {
            deviceCount = qBound(1, args.at(++i).toInt() / kindsPerDevice, 64);
        }
    }
    setupAppearance();

    ModelGraphic model;
    GraphFixture devices(deviceCount);
    devices.attach(&model);
    for (int d = 0; d < deviceCount; ++d) {
        for (int kind = 0; kind < ModelGraphicItem::kindCount; ++kind) {
            ModelGraphicItem *item = variable(&model, d, kind);
            if (!item)
                continue;
            item->setChecked(kind < kindsPerDevice);
            item->graphParameter()->setValue(qint16(d % monitorPlots + 1));
        }
    }

    // Timestamps around each view's slot: a notification reaches the graph window, then the
    // monitor page, in the order of connection.
    QElapsedTimer clock;
    clock.start();
    qint64 start = 0, middle = 0, startCpu = 0, middleCpu = 0, startWorkers = 0, middleWorkers = 0;
    bool windowDrew = false, pageDrew = false;
    std::vector<double> windowTimes, pageTimes, windowCpu, pageCpu, windowWorkers, pageWorkers;
    const char *workers = PaintWorkers::threadName();
    QObject::connect(&model, &ModelGraphic::signalDataChanged, [&] {
        windowDrew = pageDrew = false;
        startWorkers = namedThreadsCpu(workers);
        start = clock.nsecsElapsed();
        startCpu = threadCpu();
    });
    MenuGraphic window(nullptr, &model);
    window.resize(viewWidth, viewHeight);
    window.show();
    window.onDisplayMidValueFlagCheck();
    QObject::connect(window.plot(), &QCustomPlot::afterReplot, [&] { windowDrew = true; });
    qint64 windowEnd = 0, windowEndCpu = 0;
    QObject::connect(&model, &ModelGraphic::signalDataChanged, [&] {
        windowEnd = clock.nsecsElapsed();
        windowEndCpu = threadCpu();
        middleWorkers = namedThreadsCpu(workers);
        middle = clock.nsecsElapsed();
        middleCpu = threadCpu();
    });
    TabMonitor page(nullptr, &model);
    page.resize(viewWidth, viewHeight);
    page.show();
    QObject::connect(&model, &ModelGraphic::signalDataChanged, [&] {
        const qint64 end = clock.nsecsElapsed();
        const qint64 endCpu = threadCpu();
        const qint64 endWorkers = namedThreadsCpu(workers);
        if (windowDrew) {
            windowTimes.push_back((windowEnd - start) / 1e6);
            windowCpu.push_back((windowEndCpu - startCpu) / 1e6);
            windowWorkers.push_back((middleWorkers - startWorkers) / 1e6);
        }
        if (pageDrew) {
            pageTimes.push_back((end - middle) / 1e6);
            pageCpu.push_back((endCpu - middleCpu) / 1e6);
            pageWorkers.push_back((endWorkers - middleWorkers) / 1e6);
        }
    });
    // The page makes its plots with its first layout.
    QCoreApplication::processEvents();
    const int plots = qMin(deviceCount, monitorPlots);
    if (page.plots().size() != plots) {
        std::fprintf(stderr, "the monitor page shows %d plots, not %d\n", int(page.plots().size()), plots);
        return 1;
    }
    for (HCustomPlot *plot : page.plots())
        QObject::connect(plot, &QCustomPlot::afterReplot, [&] { pageDrew = true; });

    int plotted = 0;
    for (const ModelGraphicItem *item : model.items())
        plotted += item->type() == ModelGraphicItem::TypeVariable && item->isChecked() ? 1 : 0;
    // The areas the lines are drawn in: the page's plots share its height with the value tiles.
    window.plot()->replot();
    const QRect windowArea = window.plot()->axisRect()->rect();
    HCustomPlot *pagePlot = page.plots().constFirst();
    pagePlot->replot();
    const QRect pageArea = pagePlot->axisRect()->rect();
    std::printf("%d variables plotted at %d x %d (the graph window's plot area %d x %d; the monitor page: %d plots, "
                "areas of %d x %d), %s, %d redraws per view and size\n",
                plotted, viewWidth, viewHeight, windowArea.width(), windowArea.height(), plots, pageArea.width(),
                pageArea.height(), noise ? "noise over the whole range" : "transmitter-like values", wantedRedraws);
    std::printf("%10s | %-45s | %-45s | %s\n", "samples", "graph window ms (median/max/CPU/paint workers)",
                "monitor page ms (median/max/CPU/paint workers)",
                "longest mutex wait ms / whole feed ms | longest hold ms: GUI / feed");
    // Median CPU per redraw of the graph window and the monitor page, by size.
    std::vector<std::pair<int, std::pair<double, double>>> cpuBySize;
    // The same with the paint workers' CPU added, and the wall time.
    std::vector<std::pair<int, std::pair<double, double>>> allCpuBySize;
    std::vector<std::pair<int, std::pair<double, double>>> wallBySize;
    for (int size : sizes) {
        model.settings()->prMaxPoint->setValue(size);
        model.settings()->commit();
        model.clearSamples();
        {
            std::lock_guard<ModelGraphic> lock(model);
            int v = 0;
            for (int d = 0; d < deviceCount; ++d) {
                for (int kind = 0; kind < kindsPerDevice; ++kind, ++v) {
                    ModelGraphicItem *item = variable(&model, d, kind);
                    // History before now, half a second apart.
                    for (int i = 0; i < size; ++i)
                        item->appendSample((i - size) * 0.5, sampleValue(quint64(i), v, quint64(size), noise),
                                           size);
                }
            }
        }
        windowTimes.clear();
        pageTimes.clear();
        windowCpu.clear();
        pageCpu.clear();

        std::atomic<bool> stop{false};
        std::atomic<qint64> longestFeed{0}, longestWait{0};
        std::vector<std::thread> feeders;
        for (int d = 0; d < deviceCount; ++d) {
            feeders.emplace_back([&, d] {
                ModelGraphic::DeviceReadings readings;
                for (quint64 i = 0; !stop; ++i) {
                    for (int kind = 0; kind < kindsPerDevice; ++kind) {
                        ModelGraphic::VariableReading &reading = readings[size_t(kind)];
                        reading.present = true;
                        reading.value = sampleValue(i, d * kindsPerDevice + kind, quint64(size), noise);
                        reading.readState = 3;
                        reading.units = QStringLiteral("мА");
                    }
                    const auto t0 = std::chrono::steady_clock::now();
                    // The wait a feed meets at this moment: the mutex taken and given back at once.
                    { std::lock_guard<ModelGraphic> probe(model); }
                    const auto t1 = std::chrono::steady_clock::now();
                    model.appendReadings(readings, devices.portIndex(), d);
                    const auto t2 = std::chrono::steady_clock::now();
                    const auto raise = [](std::atomic<qint64> &most, qint64 ns) {
                        qint64 seen = most;
                        while (ns > seen && !most.compare_exchange_weak(seen, ns)) {
                        }
                    };
                    raise(longestWait, std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0).count());
                    raise(longestFeed, std::chrono::duration_cast<std::chrono::nanoseconds>(t2 - t1).count());
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        }
        // The first redraw after filling is start-up for this size, not measured.
        QEventLoop loop;
        QTimer check;
        bool warm = false;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!warm && !windowTimes.empty() && !pageTimes.empty()) {
                warm = true;
                windowTimes.clear();
                pageTimes.clear();
                windowCpu.clear();
                pageCpu.clear();
                windowWorkers.clear();
                pageWorkers.clear();
                longestFeed = 0;
                longestWait = 0;
                model.takeLongestGuiHold();
                model.takeLongestFeedHold();
            }
            if (warm && int(windowTimes.size()) >= wantedRedraws && int(pageTimes.size()) >= wantedRedraws)
                loop.quit();
        });
        check.start(50);
        loop.exec();
        check.stop();
        stop = true;
        for (std::thread &feeder : feeders)
            feeder.join();
        int held = 0;
        {
            std::lock_guard<ModelGraphic> lock(model);
            for (const ModelGraphicItem *item : model.items())
                held = qMax(held, item->type() == ModelGraphicItem::TypeVariable && item->isChecked()
                                      ? item->sampleCount()
                                      : 0);
        }
        // A full buffer is trimmed by a hundredth at once: it holds 99 to 100 % of its size.
        if (held < size * 98 / 100)
            std::printf("(a variable holds only %d samples)\n", held);
        cpuBySize.push_back({size, {median(windowCpu), median(pageCpu)}});
        auto sums = [](const std::vector<double> &a, const std::vector<double> &b) {
            std::vector<double> sum;
            for (size_t i = 0; i < a.size() && i < b.size(); ++i)
                sum.push_back(a[i] + b[i]);
            return median(sum);
        };
        allCpuBySize.push_back({size, {sums(windowCpu, windowWorkers), sums(pageCpu, pageWorkers)}});
        wallBySize.push_back({size, {median(windowTimes), median(pageTimes)}});
        const double guiHold = model.takeLongestGuiHold() / 1e6;
        const double feedHold = model.takeLongestFeedHold() / 1e6;
        std::printf("%10d | %9.1f / %9.1f / %9.1f / %9.1f | %9.1f / %9.1f / %9.1f / %9.1f | %.2f / %.2f | %.2f / %.2f\n",
                    size, median(windowTimes), longest(windowTimes), median(windowCpu), median(windowWorkers),
                    median(pageTimes), longest(pageTimes), median(pageCpu), median(pageWorkers), longestWait / 1e6,
                    longestFeed / 1e6, guiHold, feedHold);
        std::fflush(stdout);
    }
    if (cpuBySize.size() >= 2) {
        using Figures = std::vector<std::pair<int, std::pair<double, double>>>;
        // The goal's sizes when measured, else the smallest and the largest.
        auto find = [&](const Figures &figures, int size, bool largestElse) {
            for (const auto &entry : figures)
                if (entry.first == size)
                    return entry;
            return largestElse ? *std::max_element(figures.begin(), figures.end())
                               : *std::min_element(figures.begin(), figures.end());
        };
        auto ratio = [&](const char *what, const Figures &figures) {
            const auto smallest = find(figures, 1000, false);
            const auto largest = find(figures, 1000000, true);
            std::printf("%s per redraw at %d samples / at %d: graph window %.2f, monitor page %.2f\n", what,
                        largest.first, smallest.first, largest.second.first / qMax(smallest.second.first, 1e-9),
                        largest.second.second / qMax(smallest.second.second, 1e-9));
        };
        ratio("GUI thread's CPU", cpuBySize);
        ratio("CPU of the GUI thread and the paint workers", allCpuBySize);
        ratio("Wall time", wallBySize);
    }
    std::printf("goals: a redraw under 8 ms at 10000 and under 50 ms at 1000000, at most 1.5 times the one at "
                "1000; no wait for the mutex over 5 ms\n");
    return 0;
}
