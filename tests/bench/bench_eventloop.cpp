// How late the window's event loop gets while 8 ports of 8 simulated devices each are polled:
// a 1 ms timer in the GUI thread records how far each tick comes after the previous one.
//
//   bench_eventloop [seconds=60] [--paced] [--graph [--filled]]
//
// Runs the real main window (offscreen unless a platform is given) on conf.ini in a temporary
// user folder, searches every port from the settings page, stops the search once all 64 devices
// are in the device tree, then measures while every device is polled. With --graph the graph
// window is open and plots 16 variables (loop current and PV of the first 8 devices); --filled
// first gives each of them a full buffer (the setting "Размер буфера переменных", 10,000 by
// default) of history half a second apart, as after hours of polling.
#include "configurator.h"
#include "devicemodels.h"
#include "hartsimulator.h"
#include "hcustomplot.h"
#include "mainwindow.h"
#include "menugraphic.h"
#include "modeldevices.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modelports.h"
#include "systemhandler.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int portCount = 8;
constexpr int devicesPerPort = 8;

int deviceRows(QAbstractItemModel *model, const QModelIndex &parent = QModelIndex())
{
    int n = 0;
    for (int r = 0; r < model->rowCount(parent); ++r) {
        const QModelIndex index = model->index(r, 0, parent);
        n += index.data(ModelDevices::TypeRole).toInt() == 2 ? 1 : 0;
        n += deviceRows(model, index);
    }
    return n;
}

bool writeConf(const QString &folder, const std::vector<std::unique_ptr<HartSimulator>> &lines)
{
    QString text = QStringLiteral("[SETTINGS]\nidReadAfterSearch=false\nidIsSaveOnClose=false\n"
                                  "idMeasureAfterSearch=true\nprSearchMode=1\nprSearchLimit=1\n"
                                  "[PORTS]\nportsCount=%1\n")
                       .arg(lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const QString p = QStringLiteral("p\\%1\\").arg(i);
        text += p + QStringLiteral("name=Линия %1\n").arg(i + 1);
        text += p + QStringLiteral("portName=%1\n").arg(lines[i]->portName());
        text += p + QStringLiteral("serialNumber=SIM%1\n").arg(i);
        text += p + QStringLiteral("check=1\n") + p + QStringLiteral("type=1\n");
        text += p + QStringLiteral("timeout=300\n") + p + QStringLiteral("resend=0\n");
        text += p + QStringLiteral("flow=0\n") + p + QStringLiteral("dynamicOpen=false\n");
        text += p + QStringLiteral("logPortData=false\n");
    }
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("conf.ini"));
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) > 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int seconds = 60;
    bool paced = false;
    bool graph = false;
    bool filled = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--paced"))
            paced = true;
        else if (args.at(i) == QLatin1String("--graph"))
            graph = true;
        else if (args.at(i) == QLatin1String("--filled"))
            filled = true;
        else if (args.at(i).toInt() > 0)
            seconds = args.at(i).toInt();
    }

    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir documents;
    Configurator::setDocumentsFolder(documents.path());
    DeviceModels::registerAll();

    std::vector<std::unique_ptr<HartSimulator>> lines;
    for (int p = 0; p < portCount; ++p) {
        auto line = std::make_unique<HartSimulator>();
        if (!line->isOpen()) {
            std::fprintf(stderr, "no pseudo-terminal: %s\n", qPrintable(line->errorString()));
            return 1;
        }
        for (int a = 0; a < devicesPerPort; ++a) {
            // Half of the maker's registered models, half of other makers.
            line->addDevice(a % 2 == 0 ? SimulatedDevice::maker(a, 0xEB0C, quint32(p * 100 + a))
                                       : SimulatedDevice::other(a, 0x0026, 0x2606, quint32(p * 100 + a)));
        }
        if (paced)
            line->setFailure(FailureMode::LineSpeed);
        lines.push_back(std::move(line));
    }
    if (!writeConf(documents.path() + QStringLiteral("/HART Pelmix/"), lines))
        return 1;

    auto window = std::make_unique<MainWindow>();
    window->resize(1200, 800);
    window->show();
    ModelPorts *ports = SystemHandler::instance()->modelPorts;

    QElapsedTimer phase;
    phase.start();
    ports->startSearch();
    QTimer poll;
    QEventLoop waitForDevices;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (deviceRows(window->deviceModel()) >= portCount * devicesPerPort || phase.elapsed() > 120000)
            waitForDevices.quit();
    });
    poll.start(50);
    waitForDevices.exec();
    poll.stop();
    const int found = deviceRows(window->deviceModel());
    ports->interruptAll();
    QEventLoop waitForEnd;
    QObject::connect(ports, &ModelPorts::signalSeachFinish, &waitForEnd, &QEventLoop::quit);
    if (ports->isSearching())
        waitForEnd.exec();
    std::printf("devices in the tree: %d of %d after %lld ms\n", found, portCount * devicesPerPort,
                phase.elapsed());

    int plotted = 0;
    MenuGraphic *graphWindow = nullptr;
    if (graph) {
        // Loop current and PV of the first 8 devices in the tree: 16 graphs.
        ModelGraphic *model = SystemHandler::instance()->modelGraphic;
        model->rebuild();
        QModelIndexList checks;
        for (int d = 0; d < model->rowCount() && d < 8; ++d) {
            const QModelIndex device = model->index(d, 0);
            for (int r = 0; r < model->rowCount(device); ++r) {
                const QModelIndex variable = model->index(r, 0, device);
                const int kind = variable.data(HTreeModel::KeyRole).toInt() % 1000;
                model->setData(variable, kind <= 1 ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
                plotted += kind <= 1 ? 1 : 0;
            }
        }
        model->setMenuOpen(true);
        graphWindow = window->findChild<MenuGraphic *>();
        if (!graphWindow) {
            std::fprintf(stderr, "the graph window did not open\n");
            return 1;
        }
        std::printf("graph window open, %d variables plotted\n", plotted);
        if (filled) {
            // The time axis starts again at 0; the history lies before it.
            model->clearSamples();
            const int size = model->maxPoints();
            model->lock();
            int v = 0;
            for (ModelGraphicItem *item : model->items()) {
                if (item->type() != ModelGraphicItem::TypeVariable || !item->isChecked())
                    continue;
                for (int i = 0; i < size; ++i) {
                    const double value = 12.0 + 6.0 * std::sin(6.283185307179586 * i / size * 2 + v) +
                                         0.2 * std::sin(i * 12.9898 + v * 78.233);
                    item->appendSample((i - size) * 0.5, value, size);
                }
                ++v;
            }
            model->unlock();
            std::printf("buffers filled: %d samples in each plotted variable\n", size);
        }
        // The window's first layout, paint and redraw are start-up, not the steady state measured.
        QEventLoop settle;
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    int redraws = 0;
    if (graphWindow)
        QObject::connect(graphWindow->plot(), &QCustomPlot::afterReplot, [&redraws] { ++redraws; });

    // CPU time of the calling thread, ns.
    auto threadCpu = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    };

    // Lateness of each tick of a 1 ms timer after the one before, over the given time.
    auto measure = [](int seconds) {
        std::vector<qint64> lateness;
        lateness.reserve(size_t(seconds) * 1100);
        QElapsedTimer clock;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        qint64 last = -1;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                lateness.push_back(std::max<qint64>(0, now - last - 1000000));
            last = now;
        });
        QEventLoop measuring;
        QTimer::singleShot(seconds * 1000, &measuring, &QEventLoop::quit);
        clock.start();
        tick.start();
        measuring.exec();
        std::sort(lateness.begin(), lateness.end());
        return lateness;
    };
    auto report = [](const char *what, const std::vector<qint64> &lateness) {
        auto at = [&](double share) {
            return lateness.empty() ? 0.0 : lateness[size_t(share * double(lateness.size() - 1))] / 1e6;
        };
        std::printf("%s: %zu ticks, lateness ms: median %.3f, 99%% %.3f, 99.9%% %.3f, worst %.3f\n", what,
                    lateness.size(), at(0.5), at(0.99), at(0.999), at(1.0));
        return at(1.0);
    };

    int progressSignals = 0;
    int listUpdates = 0;
    QObject::connect(ports, &ModelPorts::signalProgress, [&progressSignals] { ++progressSignals; });
    QObject::connect(ports, &ModelPorts::signalModelUpdateExpand, [&listUpdates] { ++listUpdates; });
    const qint64 cpuBefore = threadCpu();
    const std::vector<qint64> polling = measure(seconds);
    const double guiCpu = double(threadCpu() - cpuBefore) / 1e7 / seconds;
    const double worst =
        report(graph ? "64 devices polled, graph window plotting" : "64 devices polled", polling);
    if (graphWindow) {
        ModelGraphic *model = SystemHandler::instance()->modelGraphic;
        model->lock();
        int samples = 0;
        for (const ModelGraphicItem *item : model->items())
            samples +=
                item->type() == ModelGraphicItem::TypeVariable && item->isChecked() ? item->sampleCount() : 0;
        model->unlock();
        std::printf("samples in the plotted variables: %d; %d redraws, the last took %.1f ms\n", samples,
                    redraws, graphWindow->plot()->replotTime());
    }
    std::printf("port signals in the GUI thread: %d progress, %d device-list updates\n", progressSignals,
                listUpdates);
    std::printf("GUI thread busy %.2f %% of the time while polling (the timer's own ticks included)\n",
                guiCpu);
    // The same window with its ports switched off: what the machine and the timer itself add.
    for (int row = 0; row < ports->rowCount(); ++row)
        ports->setData(ports->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    const int quietSeconds = std::min(seconds, 10);
    const qint64 quietCpu = threadCpu();
    const std::vector<qint64> quiet = measure(quietSeconds);
    report("ports off (machine noise)", quiet);
    std::printf("GUI thread busy %.2f %% of the time with the ports off\n",
                double(threadCpu() - quietCpu) / 1e7 / quietSeconds);
    // With the graph window the goal is the graph's: a redraw a second must not hold the loop long.
    const double goal = graph ? 50.0 : 20.0;
    std::printf("measured %d s%s%s; goal: worst < %.0f ms while polling\n", seconds,
                paced ? ", replies at 1200 baud" : "", graph ? ", graph window open" : "", goal);
    const bool met = worst < goal;
    window.reset();
    return met ? 0 : 2;
}
