// A port's serial line as the user meets it: a modem that cannot be opened, and one that goes away
// while its devices are polled and comes back on the same path.
#include "commontexts.h"
#include "devicemodels.h"
#include "hartdevice.h"
#include "hartdevicecommon.h"
#include "harthandler.h"
#include "hartsearchoptions.h"
#include "parameterdouble.h"
#include "porthandler.h"
#include "settings.h"
#include "uart.h"

#include "hartsimulator.h"
#include "logrecorder.h"
#include "portrunner.h"
#include "watchdog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>

namespace {

const int portIndex = 2;

QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

SimulatedDevice genericDevice()
{
    return SimulatedDevice::other(0, 0x0026, 0x2618, 0xA1B2C3);
}

PortSettings portOn(const QString &portName)
{
    PortSettings s;
    s.check = true;
    s.portName = portName;
    s.timeout = 300;
    s.resend = 1;
    return s;
}

// The worker's results, received queued in the test thread.
class ResultRecorder : public QObject
{
    Q_OBJECT

public:
    explicit ResultRecorder(PortHandler *port)
    {
        connect(port, &PortHandler::signalActionResult, this,
                [this](uchar, uchar result) { results.append(result); });
    }
    QList<int> results;
};

// Error entries of the port, as the log window shows them.
QList<LogRecorder::Entry> errors(const LogRecorder &log)
{
    QList<LogRecorder::Entry> list;
    for (const LogRecorder::Entry &entry : log.entries()) {
        if (entry.level == 0)
            list.append(entry);
    }
    return list;
}

} // namespace

class TestPortLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        CommonTexts::create();
        Settings::create(this);
        Settings::instance()->setValue(idMeasureAfterSearch, true);
        DeviceModels::registerAll();
        QVERIFY(m_dir.isValid());
        QFile plain(m_dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
    }

    void init() { Settings::instance()->prSearchLimit.setValue(0); }

    void openFailureOncePerAction_data()
    {
        QTest::addColumn<QString>("portName");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error");
        const QString absent = m_dir.filePath(QStringLiteral("absent"));
        const QString plain = m_dir.filePath(QStringLiteral("plain.txt"));
        QTest::newRow("missing") << absent << absent << ENOENT;
        QTest::newRow("bare name") << QStringLiteral("ttyPelmixAbsent")
                                   << QStringLiteral("/dev/ttyPelmixAbsent") << ENOENT;
        QTest::newRow("regular file") << plain << plain << ENOTTY;
        QTest::newRow("directory") << m_dir.path() << m_dir.path() << EISDIR;
    }

    // A search probes every address twice: still one line per search, with the whole path and
    // the system's reason, in the port's column.
    void openFailureOncePerAction()
    {
        QFETCH(QString, portName);
        QFETCH(QString, path);
        QFETCH(int, error);
        Watchdog dog(20);
        LogRecorder log;
        PortHandler port(portOn(portName));
        port.setHandlerIndex(portIndex);
        ResultRecorder recorder(&port);
        port.updateThreadState();
        for (int search = 1; search <= 2; ++search) {
            port.setAction(PortHandler::ActionSearch);
            QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), search, 10000);
            QCOMPARE(recorder.results.last(), int(PortHandler::ResultError));
        }
        const QList<LogRecorder::Entry> lines = errors(log);
        QCOMPARE(lines.size(), 2);
        const QString text = QStringLiteral("Ошибка открытия порта %1! (%2)").arg(path, systemText(error));
        for (const LogRecorder::Entry &line : lines) {
            QCOMPARE(line.text, text);
            QCOMPARE(line.port, portIndex);
        }
    }

    // The modem goes away while its device is polled: one line with the system's reason, the
    // values no longer count as current, the worker rests instead of spinning, and polling goes on
    // by itself once a modem is back on the same path.
    void lostLineRecovers()
    {
        Watchdog dog(40);
        const QString link = m_dir.filePath(QStringLiteral("modem"));
        auto simulator = std::make_unique<HartSimulator>();
        simulator->addDevice(genericDevice());
        QVERIFY(simulator->linkPort(link));

        LogRecorder log;
        PortHandler port(portOn(link));
        port.setHandlerIndex(portIndex);
        ResultRecorder recorder(&port);
        port.updateThreadState();
        port.setAction(PortHandler::ActionSearch);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(recorder.results.last(), int(PortHandler::ResultSuccess));
        QTRY_COMPARE_WITH_TIMEOUT(valueState(port), int(HParameter::StateRead), 5000);

        log.clear();
        simulator.reset();
        // An unplugged modem's stable name goes with it. Left behind, the link would name a
        // pseudo-terminal number that a test running beside this one may be given next.
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE_WITH_TIMEOUT(errors(log).size(), 1, 5000);
        const LogRecorder::Entry lost = errors(log).first();
        QVERIFY2(lost.text.startsWith(
                     QStringLiteral("Потеряна связь с портом %1! (%2)").arg(link, systemText(EIO))),
                 qPrintable(lost.text));
        QCOMPARE(lost.port, portIndex);
        QCOMPARE(valueState(port), int(HParameter::StateFailed));

        // Down: nothing waits on the line, and it is tried again only now and then, silently. The
        // first retry shows the port resting; the exchange that lost the line may still be ending
        // before it on a busy machine.
        const quint64 lostAt = uartCount(port, &UART::openAttempts);
        QTRY_VERIFY_WITH_TIMEOUT(uartCount(port, &UART::openAttempts) > lostAt, 3 * UART::reopenIntervalMs);
        const quint64 waits = uartCount(port, &UART::inputWaits);
        const quint64 opens = uartCount(port, &UART::openAttempts);
        QElapsedTimer down;
        down.start();
        QTRY_VERIFY_WITH_TIMEOUT(uartCount(port, &UART::openAttempts) > opens, 3 * UART::reopenIntervalMs);
        QCOMPARE(uartCount(port, &UART::inputWaits), waits);
        QVERIFY(uartCount(port, &UART::openAttempts) - opens <=
                quint64(down.elapsed() / UART::reopenIntervalMs + 1));
        QCOMPARE(errors(log).size(), 1);

        auto back = std::make_unique<HartSimulator>();
        back->addDevice(genericDevice());
        QVERIFY(back->linkPort(link));
        QVERIFY(back->waitForRequests(1, 3 * UART::reopenIntervalMs));
        QTRY_COMPARE_WITH_TIMEOUT(valueState(port), int(HParameter::StateRead), 5000);
        QCOMPARE(errors(log).size(), 1);
        QCOMPARE(log.count(QStringLiteral("Связь с портом %1 восстановлена").arg(link)), 1);
    }

    // The tests' port runner: a job that outlasts its time is stopped as the stop button stops it and
    // waited for, since it may still write into the caller's frame.
    void lateJobIsStoppedAndWaitedFor()
    {
        Watchdog dog(30);
        const QString link = m_dir.filePath(QStringLiteral("modem-late"));
        auto simulator = std::make_unique<HartSimulator>();
        QVERIFY(simulator->linkPort(link));
        PortRunner port(link);
        bool finished = false;
        const bool ended = port.run(
            [&finished](HartHandler &handler) {
                while (!handler.isInterrupted())
                    QThread::msleep(5);
                finished = true;
            },
            100);
        QVERIFY(!ended);
        QVERIFY(finished);
        // The interrupt is cleared: the next job runs as usual.
        bool interrupted = true;
        QVERIFY(port.run([&interrupted](HartHandler &handler) { interrupted = handler.isInterrupted(); }));
        QVERIFY(!interrupted);
    }

    // The line comes back with other devices behind the addresses: each device is asked at its
    // address who is there. The one still there stays as it was; the one whose address another
    // device answers, and the one that is silent, are marked so, and their values stop counting as
    // current.
    void lineReturnsWithOtherDevices()
    {
        Watchdog dog(60);
        const QString link = m_dir.filePath(QStringLiteral("modem-swapped"));
        // The one that stays is a HART 5 device, whose short identity must compare as well.
        const SimulatedDevice staying = SimulatedDevice::hart5(0, 0x26, 0x01, 0xA1B2C3);
        auto simulator = std::make_unique<HartSimulator>();
        simulator->addDevice(staying);
        for (int address = 1; address < 3; ++address)
            simulator->addDevice(
                SimulatedDevice::other(address, 0x0026, 0x2618, 0xA1B2C3 + quint32(address)));
        QVERIFY(simulator->linkPort(link));

        LogRecorder log;
        PortRunner::Options options;
        options.portIndex = portIndex;
        PortRunner port(link, options);
        HartSearchOptions search;
        search.addressLimit = 2;
        search.singleDevice = false;
        bool found = false;
        QVERIFY(port.run([&](HartHandler &handler) { found = handler.search(search); }));
        QVERIFY(found);
        const int present = int(HartDevice::Presence::Present);
        const int lineDown = int(HartDevice::Presence::LineDown);
        QCOMPARE(presences(port), QList<int>({present, present, present}));
        port.setServicing(true);
        for (int position = 0; position < 3; ++position)
            QTRY_COMPARE_WITH_TIMEOUT(valueState(port, position), int(HParameter::StateRead), 10000);

        simulator.reset();
        QVERIFY(QFile::remove(link));
        QTRY_COMPARE_WITH_TIMEOUT(presences(port), QList<int>({lineDown, lineDown, lineDown}), 10000);

        auto back = std::make_unique<HartSimulator>();
        back->addDevice(staying);
        back->addDevice(SimulatedDevice::other(1, 0x0026, 0x2618, 0x0BCDEF));
        QVERIFY(back->linkPort(link));
        const QList<int> marks = {present, int(HartDevice::Presence::Replaced),
                                  int(HartDevice::Presence::Gone)};
        QTRY_COMPARE_WITH_TIMEOUT(presences(port), marks, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(valueState(port, 0), int(HParameter::StateRead), 10000);
        QCOMPARE(valueState(port, 1), int(HParameter::StateFailed));
        QCOMPARE(valueState(port, 2), int(HParameter::StateFailed));
        // Command 0 went to the short addresses of the devices.
        bool asked[3] = {};
        for (const SimRequest &request : back->requests()) {
            if (request.command == 0 && !request.longFrame)
                asked[quint8(request.address.at(0)) & 0x3F] = true;
        }
        QVERIFY(asked[0] && asked[1] && asked[2]);
        QCOMPARE(log.count(QStringLiteral("По адресу 1 отвечает другое устройство: 0x26 0x2618 (773615), "
                                          "а не «%1» (10597060)")
                               .arg(modelName(port, 1))),
                 1);
        QCOMPARE(
            log.count(
                QStringLiteral("Устройство «%1» (10597061) не отвечает по адресу 2").arg(modelName(port, 2))),
            1);

        // A write meant for the device whose address another one answers is not sent.
        const int before = back->requestCount();
        bool written = true;
        QVERIFY(port.run([&](HartHandler &handler) {
            HartDevice *device = handler.devices().value(1);
            written = handler.runCommandList(device, nullptr, {device->findCommand(18)});
        }));
        QVERIFY(!written);
        for (const SimRequest &request : back->requests().mid(before))
            QVERIFY(request.command != 18);
        QCOMPARE(log.count(QStringLiteral("Команда 18 не отправлена: по адресу 1 отвечает другое устройство, "
                                          "а не «%1» (10597060)")
                               .arg(modelName(port, 1))),
                 1);

        // Both come back behind the same link: each answers at its address again, and the marks go.
        back->updateDevice(1, [](SimulatedDevice &d) {
            d = SimulatedDevice::other(1, 0x0026, 0x2618, 0xA1B2C3 + 1);
        });
        back->addDevice(SimulatedDevice::other(2, 0x0026, 0x2618, 0xA1B2C3 + 2));
        QTRY_COMPARE_WITH_TIMEOUT(presences(port), QList<int>({present, present, present}), 10000);
        for (int position = 1; position < 3; ++position)
            QTRY_COMPARE_WITH_TIMEOUT(valueState(port, position), int(HParameter::StateRead), 10000);
    }

    // A port kept open while its modem is unplugged and plugged in again, with nothing polled in
    // between: the next search asks the addresses on the line that is back.
    void keptOpenLineReturnsForSearch()
    {
        Watchdog dog(40);
        const QString link = m_dir.filePath(QStringLiteral("modem-kept"));
        auto simulator = std::make_unique<HartSimulator>();
        simulator->addDevice(genericDevice());
        QVERIFY(simulator->linkPort(link));

        LogRecorder log;
        PortRunner::Options options;
        options.portIndex = portIndex;
        PortRunner port(link, options);
        bool ok = false;
        HartSearchOptions search;
        QVERIFY(port.run([&](HartHandler &handler) { ok = handler.search(search); }));
        QVERIFY(ok);

        simulator.reset();
        QVERIFY(QFile::remove(link));
        auto back = std::make_unique<HartSimulator>();
        back->addDevice(genericDevice());
        QVERIFY(back->linkPort(link));
        log.clear();
        ok = false;
        QVERIFY(port.run([&](HartHandler &handler) {
            handler.retryLine();
            ok = handler.search(search) && handler.readAllDevices();
        }));
        QVERIFY(ok);
        QVERIFY(back->requestCount() > 0);
        QVERIFY2(errors(log).isEmpty(), qPrintable(errors(log).value(0).text));
    }

    // A port set to another line starts without the devices of the previous one.
    void changedPortPathStartsEmpty()
    {
        Watchdog dog(40);
        HartSimulator first;
        first.addDevice(genericDevice());
        HartSimulator second;
        second.addDevice(SimulatedDevice::other(0, 0x0026, 0x2618, 0x0BCDEF));

        PortHandler port(portOn(first.portName()));
        port.setHandlerIndex(portIndex);
        ResultRecorder recorder(&port);
        port.updateThreadState();
        port.setAction(PortHandler::ActionSearch);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 1, 10000);
        QCOMPARE(deviceIds(port), QStringList{QStringLiteral("10597059")});

        QSignalSpy listChanged(&port, &PortHandler::signalDeviceListUpdate);
        PortSettings settings = port.settings();
        settings.portName = second.portName();
        port.setSettings(settings);
        QTRY_VERIFY_WITH_TIMEOUT(deviceIds(port).isEmpty(), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(listChanged.count() > 0, 5000);

        port.setAction(PortHandler::ActionSearch);
        QTRY_COMPARE_WITH_TIMEOUT(recorder.results.size(), 2, 10000);
        QCOMPARE(deviceIds(port), QStringList{QStringLiteral("773615")});
    }

private:
    // The read state of the polled primary value of the port's device at that position.
    static int valueState(PortHandler &port, int position = 0)
    {
        int state = -1;
        port.withHartHandler([&](HartHandler *handler) { state = valueState(handler, position); });
        return state;
    }
    static int valueState(PortRunner &port, int position)
    {
        int state = -1;
        port.visit([&](HartHandler *handler) { state = valueState(handler, position); });
        return state;
    }
    static int valueState(HartHandler *handler, int position)
    {
        int state = -1;
        handler->lock();
        const QList<HartDevice *> devices = handler->devices();
        if (auto *device = dynamic_cast<HartDeviceCommon *>(devices.value(position, nullptr))) {
            std::lock_guard<std::mutex> values(device->valueMutex);
            state = device->measCommon.prValuePV->readState;
        }
        handler->unlock();
        return state;
    }

    static QList<int> presences(PortRunner &port)
    {
        QList<int> list;
        port.visit([&](HartHandler *handler) {
            handler->lock();
            for (const HartDevice *device : handler->devices())
                list.append(int(device->presence.load()));
            handler->unlock();
        });
        return list;
    }

    static QStringList deviceIds(PortHandler &port)
    {
        QStringList list;
        port.withHartHandler([&](HartHandler *handler) {
            handler->lock();
            for (const HartDevice *device : handler->devices())
                list.append(device->identity().deviceIdText());
            handler->unlock();
        });
        return list;
    }

    static QString modelName(PortRunner &port, int position)
    {
        QString name;
        port.visit([&](HartHandler *handler) {
            handler->lock();
            if (const HartDevice *device = handler->devices().value(position, nullptr))
                name = device->modelName;
            handler->unlock();
        });
        return name;
    }

    static quint64 uartCount(PortHandler &port, quint64 (UART::*count)() const)
    {
        quint64 n = 0;
        port.withHartHandler([&](HartHandler *handler) { n = (handler->uart()->*count)(); });
        return n;
    }

    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPortLine)
#include "tst_portline.moc"
