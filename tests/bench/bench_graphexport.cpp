// Export of a long recording: 16 variables of 1,000,000 samples each written as CSV. Reports the
// time and the memory the export itself adds (the peak resident size is reset after filling the
// samples), so that it shows whether the export streams, and the longest time a port thread that
// goes on feeding one device every millisecond waits in one feed meanwhile.
//
// Usage: bench_graphexport [output file]   (default: a file in the system's temporary folder)

#include "commontexts.h"
#include "deviceunknown.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "parameterint.h"
#include "settings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {
constexpr int deviceCount = 4;
constexpr int kindsPerDevice = 4; // loop current, PV, SV, TV: 16 columns
constexpr int samplesPerVariable = 1000000;

// Resident and peak resident size of this process in KiB.
long procStatus(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

void resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (clearRefs.open(QIODevice::WriteOnly))
        clearRefs.write("5");
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    CommonTexts::create();
    Settings::create();
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::temp().filePath(QStringLiteral("bench_graphexport.csv"));

    std::vector<std::unique_ptr<DeviceUnknown>> devices;
    QList<HartDevice *> list;
    for (int i = 0; i < deviceCount; ++i) {
        devices.push_back(std::make_unique<DeviceUnknown>(0xA1));
        devices.back()->setPollingAddress(quint8(i + 1));
        devices.back()->build();
        devices.back()->setMeasureEnabled(true);
        list.append(devices.back().get());
    }
    ModelGraphic model;
    model.setPortWalker([&list](const ModelGraphic::PortVisitor &visit) { visit(0, list); });
    model.rebuild();
    model.settings()->prMaxPoint->setValue(samplesPerVariable);
    model.settings()->commit();

    QElapsedTimer timer;
    timer.start();
    for (int d = 0; d < deviceCount; ++d) {
        for (int kind = 0; kind < kindsPerDevice; ++kind) {
            ModelGraphicItem *item = model.findItem(ModelGraphicItem::sourceKey(0, d + 1, kind));
            item->setChecked(true);
            item->setUnitsText(QStringLiteral("мА"));
            for (int s = 0; s < samplesPerVariable; ++s) {
                // A poll a second before the model began, values as a transmitter gives them, a
                // failed poll now and then.
                const double value =
                    (s % 997 == 0) ? std::nan("") : 4.0 + 16.0 * ((s * 7919 + kind) % 10007) / 10007.0;
                item->appendSample((s - samplesPerVariable) * 1.001, value, samplesPerVariable);
            }
        }
    }
    const qint64 fillMs = timer.elapsed();
    const long rssBefore = procStatus("VmRSS:");
    resetPeak();

    std::atomic<bool> stop{false};
    qint64 longestFeed = 0;
    int feeds = 0;
    std::thread port([&] {
        ModelGraphic::DeviceReadings readings;
        for (int kind = 0; kind < kindsPerDevice; ++kind) {
            readings[size_t(kind)].present = true;
            readings[size_t(kind)].value = 12.0;
        }
        while (!stop) {
            const auto start = std::chrono::steady_clock::now();
            model.appendReadings(readings, 0, 1);
            longestFeed = qMax<qint64>(longestFeed, std::chrono::duration_cast<std::chrono::microseconds>(
                                                        std::chrono::steady_clock::now() - start)
                                                        .count());
            ++feeds;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    timer.restart();
    const bool ok = model.exportData(path);
    const qint64 exportMs = timer.elapsed();
    stop = true;
    port.join();
    const long peakDuring = procStatus("VmHWM:");
    const qint64 size = QFileInfo(path).size();

    std::printf("samples filled:        %d x %d in %lld ms\n", deviceCount * kindsPerDevice,
                samplesPerVariable, static_cast<long long>(fillMs));
    std::printf("export:                %s, %lld ms, %.1f MiB written\n", ok ? "ok" : "FAILED",
                static_cast<long long>(exportMs), size / 1048576.0);
    std::printf("port thread meanwhile:  %d feeds, the longest %.2f ms (goal: under 5 ms)\n", feeds,
                longestFeed / 1000.0);
    std::printf("resident before export: %ld KiB\n", rssBefore);
    std::printf("peak during export:     %ld KiB (+%ld KiB)\n", peakDuring, peakDuring - rssBefore);
    if (argc <= 1)
        QFile::remove(path);
    return ok ? 0 : 1;
}
