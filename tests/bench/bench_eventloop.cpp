// How late the window's event loop gets while 8 ports of 8 simulated devices each are polled:
// a 1 ms timer in the GUI thread records how far each tick comes after the previous one.
//
//   bench_eventloop [seconds=60] [--paced] [--graph [--filled]] [--minutes N [--every M]]
//
// Runs the real main window (offscreen unless a platform is given) on conf.ini in a temporary
// user folder, searches every port from the settings page, stops the search once all 64 devices
// are in the device tree, then measures while every device is polled. With --graph the graph
// window is open and plots what the program plots by default (every device's PV: 64 variables);
// --filled first gives every variable of the graph, plotted or not, a full buffer (the setting
// "Размер буфера переменных", 10,000 by default) of history as far apart as the lines poll each
// variable (found from the polls of its first half minute), as after a day of polling: the long
// run's memory is then that of full buffers from its first minute.
//
// --minutes N is the long run: it measures for N minutes and reports every M minutes (10 by
// default) the event loop's lateness, the GUI thread's CPU, the redraws and their CPU time, the
// samples held, the process's resident memory (all of it and its own anonymous part), malloc's heap
// in use and held (every arena's), the resident part and the size of malloc's arenas as mapped (and
// the resident part of the simulators' threads' arenas: the simulators run in this process, and
// their memory is the benchmark's, not the program's), and a feed's longest wait for the graph
// model's lock, then the last period's CPU and memory against the first's. Own memory that grows
// while the arenas keep their size is malloc writing for the first time pages it took long ago
// (freed space handed out again): it ends at the arenas' size. MALLOC_PERTURB_=165 writes every
// block malloc hands out at once and so shows that end from the start. The 60-second mode reports
// that wait too, the longest the GUI thread (in a redraw and outside) and a feed held the lock, and
// the wait while a variable is unchecked and checked again (the graph is rebuilt). It tells the
// ticks later than a frame apart by whether a redraw ran in their gap. The 1 ms timer itself costs
// the GUI thread more than the program does, so the GUI thread's CPU is measured once more while
// polling without it. For a working day: bench_eventloop --paced --graph --filled --minutes 60; for
// a quick look at the trend: --minutes 6 --every 1.
#include "configurator.h"
#include "devicemodels.h"
#include "graphsamplestore.h"
#include "hartsimulator.h"
#include "hcustomplot.h"
#include "mainwindow.h"
#include "menugraphic.h"
#include "modeldevices.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modelports.h"
#include "paintworkers.h"
#include "systemhandler.h"
#include "threadcpu.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int portCount = 8;
constexpr int devicesPerPort = 8;
// How long the polls run before --filled takes their pace: some six polls of each variable on
// paced lines.
constexpr int pacePollingMs = 30000;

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

// CPU time of the calling thread, ns.
qint64 threadCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// A file of /proc read into room taken once and parsed in place. The long run reads its memory
// figures every period: smaps (some 300 KB) read into a fresh buffer each time had malloc grow its
// arena by half a megabyte at the first reading and write pages of it anew at the later ones, the
// very growth the figures are to show. The room is not written through: only the pages a reading
// fills become resident, at the reading before the first period.
class ProcText
{
public:
    explicit ProcText(size_t room) : m_room(room), m_text(new char[room]) { m_text[0] = '\0'; }

    // Reads the file whole, ending it with a '\0' (a number at its very end stops there); false,
    // with nothing read, when it cannot be read or does not fit the room.
    bool read(const char *path)
    {
        m_size = 0;
        const int fd = open(path, O_RDONLY | O_CLOEXEC);
        bool fits = false;
        while (fd >= 0) {
            // A byte stays for the '\0'; with no room left, a byte more tells the end from more.
            const size_t room = m_room - 1 - m_size;
            char beyond = 0;
            const ssize_t got = ::read(fd, room > 0 ? m_text.get() + m_size : &beyond, room > 0 ? room : 1);
            if (got < 0 && errno == EINTR)
                continue;
            fits = got == 0;
            if (got <= 0 || room == 0)
                break;
            m_size += size_t(got);
        }
        if (fd >= 0)
            close(fd);
        if (!fits)
            m_size = 0;
        m_text[m_size] = '\0';
        return fits;
    }
    // Each line's fields, split at blanks (at most `most` of them), to visit(fields, count).
    template <typename Visit> void forEachLine(Visit visit) const
    {
        constexpr int most = 8;
        const char *at = m_text.get();
        const char *const end = at + m_size;
        while (at < end) {
            const char *lineEnd = static_cast<const char *>(memchr(at, '\n', size_t(end - at)));
            if (!lineEnd)
                lineEnd = end;
            Field fields[most];
            int count = 0;
            for (const char *p = at; p < lineEnd && count < most;) {
                while (p < lineEnd && (*p == ' ' || *p == '\t'))
                    ++p;
                const char *q = p;
                while (q < lineEnd && *q != ' ' && *q != '\t')
                    ++q;
                if (q > p)
                    fields[count++] = Field{p, size_t(q - p)};
                p = q;
            }
            visit(fields, count);
            at = lineEnd + 1;
        }
    }

    struct Field
    {
        const char *text = nullptr;
        size_t size = 0;
        bool is(const char *word) const { return size == strlen(word) && memcmp(text, word, size) == 0; }
        // The number it begins with, in the given base (a blank or the text's end stops it).
        qint64 number(int base = 10) const { return qint64(strtoull(text, nullptr, base)); }
    };

private:
    size_t m_room;
    std::unique_ptr<char[]> m_text;
    size_t m_size = 0;
};

// The process's resident memory, KiB: all of it, and its own (anonymous) part. The pages of
// files (libraries, fonts) come and go as the shared machine needs memory; the anonymous part
// is what the program holds.
void residentKiB(qint64 *all, qint64 *anonymous)
{
    static ProcText status(64 * 1024);
    *all = *anonymous = -1;
    if (!status.read("/proc/self/status"))
        return;
    status.forEachLine([&](const ProcText::Field *fields, int count) {
        if (count < 2)
            return;
        if (fields[0].is("VmRSS:"))
            *all = fields[1].number();
        else if (fields[0].is("RssAnon:"))
            *anonymous = fields[1].number();
    });
}

// malloc's arenas as mapped (the main one's [heap] and each thread arena's heap, which glibc maps on a
// 64 MiB boundary), KiB: their size and the part of it resident. An arena's size is what malloc
// took from the system; its pages become resident only as they are first written, so the resident
// part creeps towards the size as freed space is handed out again, without the arena growing.
// `simulatorResident`: the resident part of the arenas of the simulators' threads, which hold one of
// `simulatorHeaps` (the 64 MiB windows of addresses malloc handed them): the benchmark's, not the
// program's. -1 unless each simulator has a thread arena of its own: one in the main arena, or two
// in one, would not be told apart.
constexpr quint64 threadHeapAlign = quint64(64) << 20;
void arenasKiB(qint64 *resident, qint64 *size, const std::vector<quint64> &simulatorHeaps = {},
               qint64 *simulatorResident = nullptr)
{
    // smaps holds some 800 bytes a mapping: about 300 KB for the 400 mappings of a run.
    static ProcText smaps(4 * 1024 * 1024);
    qint64 simulators = 0;
    if (simulatorResident)
        *simulatorResident = -1;
    *resident = *size = -1;
    if (!smaps.read("/proc/self/smaps"))
        return;
    *resident = *size = 0;
    bool arena = false;
    bool simulator = false;
    size_t simulatorArenas = 0;
    smaps.forEachLine([&](const ProcText::Field *fields, int count) {
        // A mapping's line: its range, permissions, offset, device, inode and name, if any.
        const char *dash =
            count >= 5 ? static_cast<const char *>(memchr(fields[0].text, '-', fields[0].size)) : nullptr;
        char *startEnd = nullptr;
        const quint64 start = dash ? strtoull(fields[0].text, &startEnd, 16) : 0;
        if (dash && dash > fields[0].text && startEnd == dash) {
            const bool anonymous = count == 5;
            const bool threadHeap = anonymous && fields[1].is("rw-p") && start % threadHeapAlign == 0;
            arena = (count > 5 && fields[5].is("[heap]")) || threadHeap;
            simulator = threadHeap &&
                        std::find(simulatorHeaps.begin(), simulatorHeaps.end(), start) != simulatorHeaps.end();
            simulatorArenas += simulator ? 1 : 0;
        } else if (arena && count >= 2 && fields[0].is("Size:")) {
            *size += fields[1].number();
        } else if (arena && count >= 2 && fields[0].is("Rss:")) {
            *resident += fields[1].number();
            if (simulator)
                simulators += fields[1].number();
        }
    });
    if (simulatorResident)
        *simulatorResident = simulatorArenas == simulatorHeaps.size() ? simulators : -1;
}

// What malloc hands out now, and what it holds from the system (its arenas and mappings), KiB:
// the first growing is a leak, the second alone is fragmentation.
void heapKiB(qint64 *inUse, qint64 *held)
{
    const struct mallinfo2 info = mallinfo2();
    *inUse = qint64(info.uordblks + info.hblkhd) / 1024;
    *held = qint64(info.arena + info.hblkhd) / 1024;
}

double share(const std::vector<qint64> &sorted, double at)
{
    return sorted.empty() ? 0.0 : sorted[size_t(at * double(sorted.size() - 1))] / 1e6;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Every thread a malloc arena of its own, as with cores enough (glibc shares them beyond eight
    // a core): a simulator's arena then holds none of the program's memory. Before any thread runs.
    mallopt(M_ARENA_MAX, 1024);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    int seconds = 60;
    bool paced = false;
    bool graph = false;
    bool filled = false;
    int minutes = 0;
    int every = 10;
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--minutes") && i + 1 < args.size())
            minutes = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--every") && i + 1 < args.size())
            every = qMax(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--paced"))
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
        // Nothing here reads the records: over an hour those of 8 lines grow by megabytes that are
        // not the program's.
        line->setRecordRequests(false);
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
    ModelGraphic *model = SystemHandler::instance()->modelGraphic;
    // The variables the graph draws: the checked ones, as the program checked them.
    auto countPlotted = [model](int *samples) {
        model->lock();
        int variables = 0;
        *samples = 0;
        for (const ModelGraphicItem *item : model->items()) {
            if (item->type() != ModelGraphicItem::TypeVariable || !item->isChecked())
                continue;
            ++variables;
            *samples += item->sampleCount();
        }
        model->unlock();
        return variables;
    };
    if (graph) {
        model->rebuild();
        model->setMenuOpen(true);
        graphWindow = window->findChild<MenuGraphic *>();
        if (!graphWindow) {
            std::fprintf(stderr, "the graph window did not open\n");
            return 1;
        }
        int samples = 0;
        plotted = countPlotted(&samples);
        std::printf("graph window open, %d variables plotted (of %d devices)\n", plotted, model->rowCount());
        if (filled) {
            // The history is as far apart as the lines poll each variable: history closer together
            // than the polls would be pushed out by samples further apart, and the picture (crowded
            // columns giving way to single samples) would change for hours after the buffers are
            // full. The pace is taken from some polls first.
            QEventLoop polls;
            QTimer::singleShot(pacePollingMs, &polls, &QEventLoop::quit);
            polls.exec();
            model->lock();
            std::vector<double> paces;
            for (const ModelGraphicItem *item : model->items()) {
                if (item->type() != ModelGraphicItem::TypeVariable)
                    continue;
                const GraphSampleStore &store = *item->samples();
                const int n = store.size();
                paces.push_back(n >= 3 ? (store.at(n - 1).key - store.at(0).key) / (n - 1) : qQNaN());
            }
            model->unlock();
            std::vector<double> known;
            std::copy_if(paces.begin(), paces.end(), std::back_inserter(known),
                         [](double pace) { return pace > 0; });
            const double usual = known.empty() ? 0.5 : median(known);
            // The time axis starts again at 0; the history lies before it.
            model->clearSamples();
            const int size = model->maxPoints();
            model->lock();
            int v = 0;
            for (ModelGraphicItem *item : model->items()) {
                if (item->type() != ModelGraphicItem::TypeVariable)
                    continue;
                const double pace = paces[size_t(v)] > 0 ? paces[size_t(v)] : usual;
                for (int i = 0; i < size; ++i) {
                    const double value = 12.0 + 6.0 * std::sin(6.283185307179586 * i / size * 2 + v) +
                                         0.2 * std::sin(i * 12.9898 + v * 78.233);
                    item->appendSample((i - size) * pace, value, size);
                }
                ++v;
            }
            model->unlock();
            plotted = countPlotted(&samples);
            std::printf("buffers filled: %d samples in each of the %d variables, %d of them plotted with %d samples "
                        "in all; each variable's history at the pace of its polls, %.2f s apart at the median (%d "
                        "variables had too few polls and take the median)\n",
                        size, v, plotted, samples, usual, int(paces.size() - known.size()));
        }
        // The window's first layout, paint and redraw are start-up, not the steady state measured.
        QEventLoop settle;
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    int redraws = 0;
    // GUI thread CPU per redraw of the graph window, ms.
    std::vector<double> redrawCpu;
    qint64 redrawStart = 0;
    // When the last redraw began and ended on the ticks' clock, ns: a late tick whose gap holds
    // it was late for the redraw.
    QElapsedTimer wall;
    wall.start();
    qint64 redrawBegan = -1;
    qint64 redrawEnded = -1;
    // The GUI thread's longest hold of the graph model's lock within the redraws and between them
    // (the ranges, the means, the names), ns.
    qint64 holdInRedraw = 0;
    qint64 holdOutside = 0;
    if (graphWindow) {
        QObject::connect(graphWindow->plot(), &QCustomPlot::beforeReplot, [&] {
            holdOutside = std::max(holdOutside, model->takeLongestGuiHold());
            redrawStart = threadCpu();
            redrawBegan = wall.nsecsElapsed();
        });
        QObject::connect(graphWindow->plot(), &QCustomPlot::afterReplot, [&] {
            ++redraws;
            redrawCpu.push_back((threadCpu() - redrawStart) / 1e6);
            redrawEnded = wall.nsecsElapsed();
            holdInRedraw = std::max(holdInRedraw, model->takeLongestGuiHold());
        });
    }

    // Lateness of each tick of a 1 ms timer after the one before, over the given time. The ticks go
    // to one buffer taken once for the longest period: a buffer of megabytes taken and freed each
    // period would move malloc's threshold for mapping large blocks and so change how the heap of
    // the program measured is laid out. It is written through once here, so its pages (5 MiB for
    // ten minutes) are resident from the start and add nothing to own memory's change.
    std::vector<qint64> ticks(size_t(std::max(seconds, std::min(minutes, every) * 60)) * 1100);
    ticks.clear();
    // Ticks later than a frame: how many, how many of them waited for a redraw, and the latest of
    // those that did not, with the GUI thread's CPU in its gap: little of it is a thread that did
    // not run (the machine), much of it work of the program's own.
    int lateTicks = 0;
    int lateForRedraw = 0;
    qint64 worstWithoutRedraw = 0;
    qint64 worstWithoutRedrawCpu = 0;
    auto measure = [&](int seconds) -> const std::vector<qint64> & {
        std::vector<qint64> &lateness = ticks;
        lateness.clear();
        lateTicks = lateForRedraw = 0;
        worstWithoutRedraw = worstWithoutRedrawCpu = 0;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        qint64 last = -1;
        qint64 lastCpu = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 now = wall.nsecsElapsed();
            const qint64 cpu = threadCpu();
            if (last >= 0) {
                const qint64 late = std::max<qint64>(0, now - last - 1000000);
                lateness.push_back(late);
                const bool redrawn = redrawBegan >= last && redrawEnded <= now && redrawEnded >= redrawBegan;
                if (late > 16000000) {
                    ++lateTicks;
                    lateForRedraw += redrawn ? 1 : 0;
                }
                if (!redrawn && late > worstWithoutRedraw) {
                    worstWithoutRedraw = late;
                    worstWithoutRedrawCpu = cpu - lastCpu;
                }
            }
            last = now;
            lastCpu = cpu;
        });
        QEventLoop measuring;
        QTimer::singleShot(seconds * 1000, &measuring, &QEventLoop::quit);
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

    if (minutes > 0) {
        std::printf("long run: %d min, figures every %d min%s%s\n", minutes, every,
                    paced ? ", replies at 1200 baud" : "", graph ? ", graph window open" : "");
        std::printf("%7s | %-38s | %-19s | %-33s | %9s | %-19s | %-21s | %-38s | %s\n", "minutes",
                    "tick lateness ms (median/99.9%/worst)", "CPU % (GUI/workers)", "redraws (count/median/max CPU ms)",
                    "samples", "RSS KiB (all/own)", "heap KiB (used/held)", "arenas KiB (resident/size/simulators')",
                    "lock ms (feed wait/GUI hold/feed hold)");
        // The readers take their room now, not within the first period's figures.
        qint64 unused = 0;
        residentKiB(&unused, &unused);
        arenasKiB(&unused, &unused);
        // The simulators run in this process, each in a thread of its own, which has its own arena.
        // One whose thread has not told its address yet (0) matches no arena: the figure is then
        // not given, rather than given for some of them.
        std::vector<quint64> simulatorHeaps;
        for (const auto &line : lines)
            simulatorHeaps.push_back(line->threadHeapAddress() & ~(threadHeapAlign - 1));
        std::vector<double> periodCpu;
        std::vector<qint64> periodRss;
        std::vector<qint64> periodHeap;
        std::vector<qint64> periodHeld;
        std::vector<qint64> periodArenaResident;
        std::vector<qint64> periodArenaSize;
        std::vector<qint64> periodSimulators;
        for (int done = 0; done < minutes; done += every) {
            const int length = qMin(every, minutes - done);
            redrawCpu.clear();
            const int redrawsBefore = redraws;
            const qint64 cpu = threadCpu();
            const qint64 workersCpu = namedThreadsCpu(PaintWorkers::threadName());
            model->takeLongestFeedWait();
            model->takeLongestGuiHold();
            model->takeLongestFeedHold();
            holdInRedraw = holdOutside = 0;
            const std::vector<qint64> &lateness = measure(length * 60);
            const double feedWait = model->takeLongestFeedWait() / 1e6;
            const double guiHold = std::max({holdInRedraw, holdOutside, model->takeLongestGuiHold()}) / 1e6;
            const double feedHold = model->takeLongestFeedHold() / 1e6;
            const double busy = double(threadCpu() - cpu) / 1e7 / (length * 60);
            const double workersBusy =
                double(namedThreadsCpu(PaintWorkers::threadName()) - workersCpu) / 1e7 / (length * 60);
            int samples = 0;
            if (graph)
                countPlotted(&samples);
            qint64 rss = 0;
            qint64 own = 0;
            residentKiB(&rss, &own);
            qint64 heapUsed = 0;
            qint64 heapHeld = 0;
            heapKiB(&heapUsed, &heapHeld);
            qint64 arenaResident = 0;
            qint64 arenaSize = 0;
            qint64 simulatorResident = 0;
            arenasKiB(&arenaResident, &arenaSize, simulatorHeaps, &simulatorResident);
            periodCpu.push_back(busy);
            periodRss.push_back(own);
            periodHeap.push_back(heapUsed);
            periodHeld.push_back(heapHeld);
            periodArenaResident.push_back(arenaResident);
            periodArenaSize.push_back(arenaSize);
            periodSimulators.push_back(simulatorResident);
            std::printf("%3d-%-3d | %10.3f / %10.3f / %10.3f | %8.2f / %8.2f | %9d / %9.1f / %9.1f | %9d | %8lld / %8lld | "
                        "%9lld / %9lld | %12lld / %12lld / %8lld | %8.2f / %6.2f / %6.2f\n",
                        done,
                        done + length, share(lateness, 0.5), share(lateness, 0.999), share(lateness, 1.0), busy,
                        workersBusy,
                        redraws - redrawsBefore, median(redrawCpu),
                        redrawCpu.empty() ? 0.0 : *std::max_element(redrawCpu.begin(), redrawCpu.end()), samples,
                        rss, own, heapUsed, heapHeld, arenaResident, arenaSize, simulatorResident, feedWait, guiHold,
                        feedHold);
            std::fflush(stdout);
        }
        if (periodCpu.size() >= 2) {
            std::printf("GUI CPU of the last period / the first: %.2f; own resident memory of the last period - the first: "
                        "%+lld KiB, "
                        "heap in use %+lld KiB\n",
                        periodCpu.back() / qMax(periodCpu.front(), 1e-9), periodRss.back() - periodRss.front(),
                        periodHeap.back() - periodHeap.front());
            // Own memory is malloc's arenas' resident pages and the rest (stacks, mapped blocks, the
            // libraries' own): what the arenas' pages add within their size was already taken.
            const qint64 arenaResident = periodArenaResident.back() - periodArenaResident.front();
            const qint64 outside = (periodRss.back() - periodArenaResident.back()) -
                                   (periodRss.front() - periodArenaResident.front());
            std::printf("of the own memory's change: %+lld KiB resident in malloc's arenas (their size %+lld KiB; the "
                        "rest is pages they held, written for the first time), %+lld KiB outside them; malloc holds "
                        "%+lld KiB\n",
                        arenaResident, periodArenaSize.back() - periodArenaSize.front(), outside,
                        periodHeld.back() - periodHeld.front());
            if (std::find(periodSimulators.begin(), periodSimulators.end(), -1) != periodSimulators.end()) {
                std::printf("the simulators' threads do not each have a malloc arena of their own: their memory is not "
                            "told apart from the program's\n");
            } else {
                const qint64 simulators = periodSimulators.back() - periodSimulators.front();
                std::printf("of the arenas' change: %+lld KiB in the %zu simulators' threads' (the benchmark's own); "
                            "the program's own memory's change: %+lld KiB\n",
                            simulators, simulatorHeaps.size(), periodRss.back() - periodRss.front() - simulators);
            }
        }
        std::printf("goals: GUI CPU of the last ten minutes at most 1.2 x the first ten, RSS flat once the buffers "
                    "are full\n");
        window.reset();
        return 0;
    }

    const qint64 cpuBefore = threadCpu();
    model->takeLongestFeedWait();
    model->takeLongestGuiHold();
    model->takeLongestFeedHold();
    holdInRedraw = holdOutside = 0;
    redrawCpu.clear();
    const std::vector<qint64> polling = measure(seconds);
    const double feedWait = model->takeLongestFeedWait() / 1e6;
    holdOutside = std::max(holdOutside, model->takeLongestGuiHold());
    const double feedHold = model->takeLongestFeedHold() / 1e6;
    const double guiCpu = double(threadCpu() - cpuBefore) / 1e7 / seconds;
    double redrawShare = 0.0;
    for (double cpu : redrawCpu)
        redrawShare += cpu;
    redrawShare /= 10.0 * seconds;
    const double worst =
        report(graph ? "64 devices polled, graph window plotting" : "64 devices polled", polling);
    std::printf("ticks later than 16 ms: %d, of them %d waited for a redraw; the latest tick without a redraw "
                "%.3f ms, the GUI thread's CPU in its gap %.3f ms\n",
                lateTicks, lateForRedraw, worstWithoutRedraw / 1e6, worstWithoutRedrawCpu / 1e6);
    if (graphWindow) {
        int samples = 0;
        const int variables = countPlotted(&samples);
        std::printf("%d variables plotted, %d samples in them; %d redraws, CPU per redraw ms: median %.1f, "
                    "max %.1f\n",
                    variables, samples, redraws, median(redrawCpu),
                    redrawCpu.empty() ? 0.0 : *std::max_element(redrawCpu.begin(), redrawCpu.end()));
    }
    std::printf("longest wait of a port thread's feed for the graph model's lock: %.2f ms (goal 5); the longest "
                "the lock was held: by the GUI thread in a redraw %.2f ms, outside the redraws %.2f ms, by a feed "
                "%.2f ms\n",
                feedWait, holdInRedraw / 1e6, holdOutside / 1e6, feedHold);
    if (graphWindow) {
        // The user unchecks a variable and checks it again, five times: the graph is rebuilt each
        // time while the ports go on feeding.
        model->takeLongestFeedWait();
        QElapsedTimer rebuilding;
        qint64 longestRebuild = 0;
        const QModelIndex device = model->index(0, 0);
        // Row 1 under a device is its PV, plotted by default.
        const QModelIndex variable = model->index(1, 0, device);
        for (int i = 0; i < 10 && variable.isValid(); ++i) {
            rebuilding.start();
            model->setData(variable, i % 2 == 0 ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
            longestRebuild = std::max(longestRebuild, rebuilding.nsecsElapsed());
            QEventLoop pause;
            QTimer::singleShot(500, &pause, &QEventLoop::quit);
            pause.exec();
        }
        std::printf("a variable unchecked and checked 5 times: longest change %.1f ms, the feed's longest wait "
                    "for the lock meanwhile %.2f ms\n",
                    longestRebuild / 1e6, model->takeLongestFeedWait() / 1e6);
    }
    std::printf("port signals in the GUI thread: %d progress, %d device-list updates\n", progressSignals,
                listUpdates);
    {
        // The GUI thread's CPU as the program alone costs it: the same polling without the 1 ms
        // timer, which wakes the loop a thousand times a second and costs more than all the rest.
        const int untimed = std::min(seconds, 30);
        redrawCpu.clear();
        const qint64 cpu = threadCpu();
        const qint64 workersCpu = namedThreadsCpu(PaintWorkers::threadName());
        QEventLoop polling;
        QTimer::singleShot(untimed * 1000, &polling, &QEventLoop::quit);
        polling.exec();
        const double busy = double(threadCpu() - cpu) / 1e7 / untimed;
        const double workersBusy = double(namedThreadsCpu(PaintWorkers::threadName()) - workersCpu) / 1e7 / untimed;
        double redrawn = 0.0;
        for (double each : redrawCpu)
            redrawn += each;
        redrawn /= 10.0 * untimed;
        std::printf("GUI thread busy %.2f %% of the time while polling without the benchmark's timer (%d s): the "
                    "redraws %.2f %%, the rest %.2f %%; the paint workers besides %.2f %%\n",
                    busy, untimed, redrawn, busy - redrawn, workersBusy);
    }
    std::printf("GUI thread busy %.2f %% of the time while polling (the timer's own ticks included), of it the "
                "redraws %.2f %%\n",
                guiCpu, redrawShare);
    // The same window with its ports switched off: what the machine and the timer itself add. The
    // switching off (threads ending, the trees and the graphs rebuilt) is over before it is measured.
    for (int row = 0; row < ports->rowCount(); ++row)
        ports->setData(ports->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
    {
        QEventLoop settle;
        QTimer::singleShot(3000, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const int quietSeconds = std::min(seconds, 10);
    const qint64 quietCpu = threadCpu();
    const std::vector<qint64> quiet = measure(quietSeconds);
    report("ports off (machine noise)", quiet);
    const double quietGuiCpu = double(threadCpu() - quietCpu) / 1e7 / quietSeconds;
    std::printf("GUI thread busy %.2f %% of the time with the ports off\n", quietGuiCpu);
    // The 1 ms timer that measures the lateness costs the GUI thread with the ports off as well;
    // the program itself runs no such timer.
    std::printf("GUI thread busy %.2f %% of the time polling beyond the benchmark's own timer (the two figures "
                "above apart), %.2f %% beyond it and the redraws\n",
                guiCpu - quietGuiCpu, guiCpu - quietGuiCpu - redrawShare);
    // A redraw a second must not hold the loop for more than a frame or two.
    const double goal = graph ? 32.0 : 20.0;
    std::printf("measured %d s%s%s; goal: 99.9%% of ticks within 16 ms, worst < %.0f ms while polling, the GUI "
                "thread busy under 2 %% of a core\n",
                seconds, paced ? ", replies at 1200 baud" : "", graph ? ", graph window open" : "", goal);
    const bool met = worst < goal;
    window.reset();
    return met ? 0 : 2;
}
