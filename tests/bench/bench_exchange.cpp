// What one exchange of command 3 costs on a port, end to end over a pseudo-terminal against the
// simulated device: at line speed (1200 baud, 11 bits a character) and without pacing. Prints
// the median exchange time, the part the line and the device take (the reply's bytes at
// 9.1667 ms each plus the 30 ms gap that ends a reply), their ratio, and the CPU time the port's
// thread spends per exchange; then the CPU share of a port that only waits.

#include "hartcommand.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "uart.h"

#include "hartsimulator.h"
#include "testhartdevice.h"

#include "commontexts.h"
#include "settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <thread>
#include <vector>

namespace {

const double byteMs = 9.1667;
const double replyGapMs = 30.0;

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void run(const char *label, bool lineSpeed, int count)
{
    HartSimulator sim;
    SimulatedDevice simDevice = SimulatedDevice::maker(0, 0xEB0C, 0x123456);
    sim.addDevice(simDevice);
    if (lineSpeed)
        sim.setFailure(FailureMode::LineSpeed);

    UART uart;
    uart.setPortName(sim.portName());
    uart.setBaudRate(QSerialPort::Baud1200);
    uart.setDataBits(QSerialPort::Data8);
    uart.setParity(QSerialPort::OddParity);
    uart.setStopBits(QSerialPort::OneStop);
    HartHandler handler(&uart);
    handler.setTimeout(2000);

    TestHartDevice device;
    device.build();
    device.takeIdentity(simDevice.identity());
    HartCommand *command3 = device.findCommand(3);

    // How long the simulator actually took from the request to the reply's last byte: on a busy
    // machine its pacing runs late, which is no cost of the program's.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> requestAt{0};
    std::atomic<qint64> replyAt{0};
    sim.setRequestHook([&](const SimRequest &) { requestAt = clock.nsecsElapsed(); });
    std::atomic<bool> watching{true};
    std::thread watcher([&] {
        for (int n = 1; watching; ++n) {
            while (watching && !sim.waitForReplies(n, 100)) {
            }
            replyAt = clock.nsecsElapsed();
        }
    });

    std::vector<double> wall, cpu, delivered;
    int replyBytes = 0;
    int failures = 0;
    for (int i = 0; i < count + 1; ++i) {
        const double cpuStart = threadCpuMs();
        const qint64 start = clock.nsecsElapsed();
        const bool ok = handler.exchange(command3, &device);
        const double elapsed = (clock.nsecsElapsed() - start) / 1e6;
        const double cpuUsed = threadCpuMs() - cpuStart;
        if (!ok) {
            ++failures;
            continue;
        }
        replyBytes = uart.received();
        // The first exchange opens the port.
        if (i > 0) {
            wall.push_back(elapsed);
            cpu.push_back(cpuUsed);
            delivered.push_back((replyAt - start) / 1e6 + replyGapMs);
        }
    }
    watching = false;
    watcher.join();
    if (wall.empty()) {
        std::printf("%s: no exchange succeeded\n", label);
        return;
    }
    const double line = (lineSpeed ? replyBytes * byteMs : 0.0) + replyGapMs;
    const double exchange = median(wall);
    std::printf("%-12s exchanges %d (failed %d), reply %d bytes\n", label, int(wall.size()), failures,
                replyBytes);
    std::printf(
        "%-12s median exchange %.1f ms, line and device %.1f ms, ratio %.3f, CPU %.3f ms per exchange\n",
        label, exchange, line, exchange / line, median(cpu));
    std::vector<double> ratios;
    for (size_t i = 0; i < wall.size(); ++i)
        ratios.push_back(wall[i] / delivered[i]);
    std::printf("%-12s as the simulator delivered: median %.1f ms, ratio %.3f\n", label, median(delivered),
                median(ratios));
}

void waitingPort()
{
    HartSimulator sim;
    UART uart;
    uart.setPortName(sim.portName());
    HartHandler handler(&uart);
    const int ms = 3000;
    QElapsedTimer timer;
    double cpuStart = threadCpuMs();
    timer.start();
    handler.delay(ms);
    double share = (threadCpuMs() - cpuStart) / timer.elapsed() * 100.0;
    std::printf("waiting port (delay):          %.3f %% of a core\n", share);

    cpuStart = threadCpuMs();
    timer.start();
    while (timer.elapsed() < ms)
        handler.serviceStep();
    share = (threadCpuMs() - cpuStart) / timer.elapsed() * 100.0;
    std::printf("waiting port (service step):   %.3f %% of a core\n", share);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommonTexts::create();
    Settings::create(&app);
    initDefaultResponseCodes();
    const int count = argc > 1 ? std::max(3, atoi(argv[1])) : 15;
    run("line speed", true, count);
    run("unpaced", false, count * 4);
    waitingPort();
    return 0;
}
