// Serves simulated HART devices on a pseudo-terminal until killed, so the program can be tried
// by hand: start it, then give the printed path to the program as a serial port.
#include "hartsimulator.h"
#include "simmodels.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {
// Turns the command line into a set of simulated devices and faults, then lets one HartSimulator
// answer requests from inside the Qt event loop. main first checks the options that take numbers,
// then opens the simulator, adds the devices and hands over the faults, and prints the path last,
// so whoever reads it finds the port ready. This pipe joins the signal handler to the event loop:
// the handler writes to one end, a notifier on the other end quits the application. Exit code 2
// means a refused option value, 1 a port, pipe or link that could not be set up.
int stopPipe[2];
void onSignal(int)
{
    // A signal may interrupt the program anywhere, even inside Qt or malloc, so the handler keeps
    // to write(), which is allowed there. The value of the byte does not matter, only that the
    // pipe becomes readable.
    const char c = 's';
    [[maybe_unused]] ssize_t n = ::write(stopPipe[1], &c, 1);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("HART device simulator on a pseudo-terminal"));
    parser.addHelpOption();
    QCommandLineOption paced(QStringLiteral("paced"), QStringLiteral("Send replies at 1200 baud."));
    QCommandLineOption count(QStringLiteral("devices"), QStringLiteral("Number of devices (1-64)."),
                             QStringLiteral("n"), QStringLiteral("2"));
    QCommandLineOption wave(QStringLiteral("wave"),
                            QStringLiteral("Let every device's primary value swing slowly, for the plots."));
    QCommandLineOption model(QStringLiteral("model"),
                             QStringLiteral("Serve a device of the maker's model with this device type "
                                            "(for example 0xEB1C); repeatable, in place of --devices."),
                             QStringLiteral("type"));
    QCommandLineOption link(
        QStringLiteral("link"),
        QStringLiteral("Also reach the port through this symbolic link, moved to every new "
                       "simulator started with it (a modem plugged in again)."),
        QStringLiteral("path"));
    parser.addOption(paced);
    parser.addOption(link);
    parser.addOption(count);
    parser.addOption(wave);
    parser.addOption(model);
    QCommandLineOption hart5(QStringLiteral("hart5"),
                             QStringLiteral("Every device answers as a HART 5 device of another maker."));
    QCommandLineOption lacking(QStringLiteral("lacking"),
                               QStringLiteral("Commands every device leaves out, answering them with "
                                              "response code 64 (for example 14,16)."),
                               QStringLiteral("list"));
    parser.addOption(hart5);
    parser.addOption(lacking);
    QCommandLineOption burstPause(
        QStringLiteral("burst-pause"),
        QStringLiteral("Pause this many ms in the middle of every reply, after each "
                       "burst of bytes, as a busy machine does (for example 40 or 100); "
                       "with --paced, the pauses of a USB serial adapter handing over "
                       "what the line brought meanwhile."),
        QStringLiteral("ms"));
    QCommandLineOption burstBytes(QStringLiteral("burst-bytes"),
                                  QStringLiteral("Bytes of a reply between two pauses of --burst-pause."),
                                  QStringLiteral("n"), QStringLiteral("16"));
    parser.addOption(burstPause);
    parser.addOption(burstBytes);
    QCommandLineOption refuseWrites(QStringLiteral("refuse-writes"),
                                    QStringLiteral("Every device refuses every request that would change it "
                                                   "(writes and actions) with this response code (for "
                                                   "example 7); reads are answered."),
                                    QStringLiteral("code"));
    QCommandLineOption refuse(QStringLiteral("refuse"),
                              QStringLiteral("Refuse a command with a response code, given as "
                                             "command:code (for example 35:9); repeatable."),
                              QStringLiteral("command:code"));
    QCommandLineOption silentOnce(QStringLiteral("silent-once"),
                                  QStringLiteral("Leave the first request of this command unanswered "
                                                 "(\"any\": the first request of all); repeatable."),
                                  QStringLiteral("command"));
    QCommandLineOption delayedAgain(QStringLiteral("delayed-again"),
                                    QStringLiteral("Answer a delayed command (for example 123 or 136) "
                                                   "\"delayed response\" (33) to the first request and to "
                                                   "its repeat, never doing it; repeatable."),
                                    QStringLiteral("command"));
    parser.addOption(refuseWrites);
    parser.addOption(refuse);
    parser.addOption(silentOnce);
    parser.addOption(delayedAgain);
    // Must come after the last addOption: an option not yet added counts as unknown, and process()
    // then ends the program with a message. It also serves --help and exits.
    parser.process(app);

    // A whole number within bounds, or -1 after telling what the option takes.
    const auto bounded = [&parser](const QCommandLineOption &option, int low, int high, const char *unit) {
        bool ok = false;
        const int value = parser.value(option).toInt(&ok);
        if (ok && value >= low && value <= high)
            return value;
        std::fprintf(stderr, "hartsim: --%s takes %d to %d %s, not \"%s\"\n",
                     qPrintable(option.names().first()), low, high, unit, qPrintable(parser.value(option)));
        return -1;
    };
    // 0 stands for no pauses, which an explicit value cannot give, as the option starts at 1.
    const int pauseMs = parser.isSet(burstPause) ? bounded(burstPause, 1, 10000, "ms") : 0;
    // Checked even without --burst-pause; the default of 16 passes, so only a value typed wrongly
    // ends the program here.
    const int pauseEvery = bounded(burstBytes, 1, 512, "bytes");
    if (pauseMs < 0 || pauseEvery < 0)
        return 2;

    QSet<int> lackingCommands;
    // Without --lacking the value is empty and, with empty parts skipped, the loop does not run.
    // For the same reason "14,,16" gives just 14 and 16.
    for (const QString &number : parser.value(lacking).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int command = number.trimmed().toInt(&ok);
        if (!ok || command < 0 || command > 0xFFFF) {
            std::fprintf(stderr, "hartsim: --lacking takes command numbers such as 14,16, not \"%s\"\n",
                         qPrintable(number));
            return 2;
        }
        lackingCommands.insert(command);
    }

    // The chosen faults, each checked before anything is served.
    QList<Failure> failures;
    // Writes to out even when it fails (0 for text that is no number), so callers must use the
    // result only after a true return.
    const auto number = [](const QString &text, int high, int *out) {
        bool ok = false;
        *out = text.trimmed().toInt(&ok);
        return ok && *out >= 0 && *out <= high;
    };
    if (parser.isSet(refuseWrites)) {
        int code = 0;
        if (!number(parser.value(refuseWrites), 255, &code)) {
            std::fprintf(stderr, "hartsim: --refuse-writes takes a response code 0 to 255, not \"%s\"\n",
                         qPrintable(parser.value(refuseWrites)));
            return 2;
        }
        // Only collected here: the simulator does not exist until all the options have been
        // checked.
        failures.append(Failure::refuseWrites(quint8(code)));
    }
    for (const QString &text : parser.values(refuse)) {
        const QStringList parts = text.split(QLatin1Char(':'));
        int command = 0;
        int code = 0;
        // The count of parts is tested first, which keeps parts[1] from being read for "35" alone.
        // "35:9" gives command 35 and code 9; "35:9:1" has three parts and is refused.
        if (parts.size() != 2 || !number(parts[0], 0xFFFF, &command) || !number(parts[1], 255, &code)) {
            std::fprintf(stderr, "hartsim: --refuse takes command:code such as 35:9, not \"%s\"\n",
                         qPrintable(text));
            return 2;
        }
        failures.append(Failure::code(quint8(code), command));
    }
    for (const QString &text : parser.values(silentOnce)) {
        // For "any" the -1 stays and is passed on as the command. The comparison below has to come
        // before number(), which would overwrite it with 0.
        int command = -1;
        if (text != QLatin1String("any") && !number(text, 0xFFFF, &command)) {
            std::fprintf(stderr, "hartsim: --silent-once takes a command number or \"any\", not \"%s\"\n",
                         qPrintable(text));
            return 2;
        }
        failures.append(Failure::silentOnce(command));
    }
    for (const QString &text : parser.values(delayedAgain)) {
        int command = 0;
        if (!number(text, 0xFFFF, &command)) {
            std::fprintf(stderr, "hartsim: --delayed-again takes a command number such as 123, not \"%s\"\n",
                         qPrintable(text));
            return 2;
        }
        failures.append(Failure::delayedAgain(command));
    }

    // Device types first, so that a typing error ends before anything is served.
    QList<quint16> models;
    for (const QString &text : parser.values(model)) {
        bool ok = false;
        // Base 0 follows the C notation: "0xEB1C" is read as hexadecimal, "60188" as the same type
        // in decimal, and a leading 0 means octal.
        const uint type = text.toUInt(&ok, 0);
        if (!ok || type > 0xFFFF) {
            std::fprintf(stderr, "hartsim: --model takes a device type such as 0xEB1C, not \"%s\"\n",
                         qPrintable(text));
            return 2;
        }
        models.append(quint16(type));
    }
    // Each model takes its index as address, so 64 models fill the polling addresses 0 to 63.
    if (models.size() > 64) {
        std::fprintf(stderr, "hartsim: at most 64 devices share a line\n");
        return 2;
    }

    HartSimulator sim;
    if (!sim.isOpen()) {
        std::fprintf(stderr, "hartsim: %s\n", qPrintable(sim.errorString()));
        return 1;
    }
    // Every other device is of the maker; the rest are of another maker (code 0x0026). Models
    // asked for by type take the addresses from 0 on instead.
    const int n = models.isEmpty() ? qBound(1, parser.value(count).toInt(), 64) : models.size();
    for (int i = 0; i < n; ++i) {
        SimulatedDevice d;
        if (!models.isEmpty()) {
            // The index goes into the device id as well, so two devices of the same type still
            // differ: the third gets 0x100002.
            d = SimModels::make(models[i], i, 0x100000 + quint32(i));
            // Looked up only for the message: a type without a simulated model gives null here and
            // is served all the same.
            const SimModel *known = SimModels::find(models[i]);
            std::fprintf(stderr, "hartsim: address %d: 0x%04X %s\n", i, models[i],
                         known ? qPrintable(known->name)
                               : "(no simulated model of this type: the common commands only)");
        } else {
            // With --devices 3, addresses 0 and 2 are of type 0xE501 with ids 0x100000 and
            // 0x100002, and address 1 is the other maker's with id 0x200001.
            d = i % 2 == 0 ? SimulatedDevice::maker(i, 0xE501, 0x100000 + quint32(i))
                           : SimulatedDevice::other(i, 0x0026, 0x2601, 0x200000 + quint32(i));
            if (parser.isSet(hart5))
                d = SimulatedDevice::hart5(i, 0x26, 0x01, 0x300000 + quint32(i));
        }
        // Added to the set, not assigned, so commands that the model itself leaves out stay left
        // out.
        d.lackingCommands += lackingCommands;
        d.tag = QStringLiteral("DEV%1").arg(i);
        sim.addDevice(d);
    }
    if (parser.isSet(paced))
        sim.setFailure(FailureMode::LineSpeed);
    if (pauseMs > 0)
        sim.addFailure(Failure::bursts(pauseMs, pauseEvery));
    // Handed over before the path is printed, so a fault meant for the first request is in place
    // when a program starts from that path.
    for (const Failure &failure : failures)
        sim.addFailure(failure);

    // The pipe must exist before the handlers are installed, since onSignal writes to it. Until
    // then a signal ends the program in the system's default way.
    if (::pipe(stopPipe) != 0)
        return 1;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    const QString linkPath = parser.value(link);
    if (!linkPath.isEmpty()) {
        QString error;
        // Done before the path is printed: a script that waits for that line can open the link at
        // once.
        if (!sim.linkPort(linkPath, &error)) {
            std::fprintf(stderr, "hartsim: %s\n", qPrintable(error));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(linkPath.isEmpty() ? sim.portName() : linkPath));
    // Into a pipe or a file stdout is buffered in blocks, and exec() below does not return until
    // the end, so without the flush a script waiting for the path would not get it.
    std::fflush(stdout);
    QSocketNotifier stop(stopPipe[0], QSocketNotifier::Read);
    // Quitting from the event loop lets exec() return and main() destroy its objects, the
    // simulator among them, which an exit from the signal handler would not do.
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);

    // A 20 s swing between 10 and 90 % of the range, each device a little apart, with the loop
    // current following it.
    QElapsedTimer clock;
    clock.start();
    QTimer swing;
    // The lambda refers to locals of main(), which works because they outlive exec() and the timer
    // fires only inside it.
    QObject::connect(&swing, &QTimer::timeout, [&] {
        const double t = clock.elapsed() / 1000.0;
        for (int i = 0; i < n; ++i) {
            sim.updateDevice(i, [&](SimulatedDevice &d) {
                // One full turn of the sine takes 20 s, and adding i shifts each device by one
                // radian, about 3.2 s. For device 0 at t = 5 s the sine is 1: 90 % of the range,
                // and a loop current of 4 + 16 * 0.9 = 18.4 mA. At 15 s it is 10 % and 5.6 mA.
                const double percent = 50.0 + 40.0 * std::sin(2 * M_PI * t / 20.0 + i);
                d.values[0] = float(d.lowerRange + (d.upperRange - d.lowerRange) * percent / 100.0);
                d.percentOfRange = float(percent);
                d.loopCurrent = float(4.0 + 16.0 * percent / 100.0);
            });
        }
    });
    if (parser.isSet(wave))
        swing.start(200);
    return app.exec();
}
