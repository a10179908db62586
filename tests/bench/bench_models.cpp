// What the maker's device models cost. For every registered model: the median time to create and
// build one object. For the largest (the most commands): the resident memory of 64 built objects.
// For the models given with --model (КАВТОН-ДАЛМ and КАВТОН-ТЕСК by default): one exchange of each
// of its read commands in registration order, at 1200 baud against its simulated model, next to
// the time the line itself takes for those replies (their bytes at 9.1667 ms each: a reply ends at
// its byte count) and next to the time the simulator took to deliver them on this machine, from
// the request's start to the simulator's own time stamp of each reply's last byte.
//
//   bench_models [--model 0xEB15]... [--rounds N]

#include "devicemodels.h"
#include "hartcommand.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "harthandler.h"
#include "hartresponsecode.h"
#include "uart.h"

#include "hartsimulator.h"
#include "simmodels.h"

#include "commontexts.h"
#include "settings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

const quint16 maker = 0x6C3B;
const double byteMs = 9.1667;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double residentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1.0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::unique_ptr<HartDevice> built(quint16 type)
{
    std::unique_ptr<HartDevice> device(HartDeviceBuilder::createDevice(maker, type));
    device->build();
    return device;
}

// Returns the type with the most commands.
quint16 buildTimes(int rounds)
{
    quint16 largest = 0;
    int mostCommands = -1;
    std::printf("%-8s %-24s %9s %9s\n", "type", "model", "commands", "build ms");
    for (const HartDeviceBuilder::DeviceKey &key : HartDeviceBuilder::registeredTypes()) {
        std::vector<double> times;
        int commands = 0;
        QString name;
        for (int i = 0; i < rounds; ++i) {
            QElapsedTimer clock;
            clock.start();
            std::unique_ptr<HartDevice> device = built(key.deviceType);
            times.push_back(clock.nsecsElapsed() / 1e6);
            commands = device->commands.size();
            name = device->modelName;
        }
        // Padded by characters: the names are Cyrillic.
        std::printf("0x%04X   %s %9d %9.3f\n", key.deviceType, qPrintable(name.leftJustified(24)), commands,
                    median(times));
        if (commands > mostCommands) {
            mostCommands = commands;
            largest = key.deviceType;
        }
    }
    return largest;
}

void memoryOf(quint16 type, int count)
{
    const double before = residentMiB();
    std::vector<std::unique_ptr<HartDevice>> devices;
    for (int i = 0; i < count; ++i)
        devices.push_back(built(type));
    const double after = residentMiB();
    std::printf("\n%d built devices of 0x%04X (%s): resident %.1f MiB, %.1f MiB more than before them\n",
                count, type, qPrintable(devices.front()->modelName), after, after - before);
}

void readAll(quint16 type, int rounds)
{
    HartSimulator sim;
    const SimulatedDevice simDevice = SimModels::make(type, 0, 0x123456);
    sim.addDevice(simDevice);
    sim.setFailure(FailureMode::LineSpeed);

    UART uart;
    uart.setPortName(sim.portName());
    uart.setBaudRate(QSerialPort::Baud1200);
    uart.setDataBits(QSerialPort::Data8);
    uart.setParity(QSerialPort::OddParity);
    uart.setStopBits(QSerialPort::OneStop);
    HartHandler handler(&uart);
    handler.setTimeout(2000);

    std::unique_ptr<HartDevice> device = built(type);
    HartCommand command0(0);
    const QByteArray identity = simDevice.identity();
    device->handleResponse(command0, identity.constData(), identity.size());
    // Only the line's time counts: no pause between the commands.
    device->interCommandDelay = 0;
    QList<HartCommand *> reads;
    for (HartCommand *command : qAsConst(device->commands)) {
        if (command->kind == HartCommand::Read)
            reads << command;
    }
    // Opens the port outside the measured rounds.
    handler.exchange(device->findCommand(0), device.get());

    std::vector<double> walls, lines, delivered;
    int failed = 0;
    int bytes = 0;
    for (int round = 0; round < rounds; ++round) {
        double wall = 0.0, line = 0.0, late = 0.0;
        bytes = 0;
        for (HartCommand *command : qAsConst(reads)) {
            const qint64 start = steadyNs();
            const bool ok = handler.exchange(command, device.get());
            const double elapsed = (steadyNs() - start) / 1e6;
            failed += ok ? 0 : 1;
            wall += elapsed;
            line += uart.received() * byteMs;
            // The simulator stamps a reply once its last byte is out; a failed exchange has none.
            const qint64 replyEnd = sim.lastReplyEndNs();
            late += replyEnd > start ? (replyEnd - start) / 1e6 : elapsed;
            bytes += uart.received();
        }
        walls.push_back(wall);
        lines.push_back(line);
        delivered.push_back(late);
    }

    const double wall = median(walls);
    const double line = median(lines);
    const double late = median(delivered);
    std::printf("\n0x%04X %s: %d read commands, %d reply bytes, %d failed exchanges in %d rounds\n", type,
                qPrintable(device->modelName), int(reads.size()), bytes, failed, rounds);
    std::printf(
        "  read all %.0f ms, line %.0f ms, ratio %.3f; as the simulator delivered %.0f ms, ratio %.3f\n",
        wall, line, wall / line, late, wall / late);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    CommonTexts::create();
    Settings::create(&app);
    initDefaultResponseCodes();
    DeviceModels::registerAll();

    QList<quint16> models;
    int rounds = 3;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--model"))
            models << quint16(args[++i].toUInt(nullptr, 0));
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[++i].toInt());
    }
    if (models.isEmpty())
        models = {0xEB15, 0xEB16};

    const quint16 largest = buildTimes(21);
    memoryOf(largest, 64);
    for (quint16 type : models)
        readAll(type, rounds);
    return 0;
}
