// A user's session on a 1200-baud line whose adapter hands replies over in bursts (as `hartsim
// --paced --burst-pause 100 --burst-bytes 4`): the real main window, the port named in conf.ini by
// the link the simulator offers, "Поиск устройств", "Считать все данные", then polling with the
// graph open. Not one exchange may fail. The polling lasts a few seconds in the suite;
//
//     tst_pacedbursts_e2e --poll-seconds 600
//
// is the long run (and prints what it counted).
#include "configurator.h"
#include "devicemodels.h"
#include "haction.h"
#include "hbutton.h"
#include "hartsimulator.h"
#include "hmenubar.h"
#include "logrecorder.h"
#include "mainwindow.h"
#include "menugraphic.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modelports.h"
#include "openpage.h"
#include "graphsamplestore.h"
#include "screen.h"
#include "simbrek.h"
#include "simmodels.h"
#include "simostraa2.h"
#include "simostrac.h"
#include "simulateddevice.h"
#include "systemhandler.h"
#include "tabsettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

int pollSeconds = 5;

// What went wrong on the line, as the log tells it: every error, every resend.
QStringList exchangeErrors(const LogRecorder &log)
{
    QStringList errors;
    for (const LogRecorder::Entry &entry : log.entries()) {
        if (entry.level == 0 || entry.text.contains(QStringLiteral("ошибка обмена")) ||
            entry.text.contains(QStringLiteral("перезапрос")))
            errors << entry.text;
    }
    return errors;
}

} // namespace

class TestPacedBurstsEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void searchReadAllAndPoll_data();
    void searchReadAllAndPoll();

private:
    QTemporaryDir m_documents;
    QPointer<MainWindow> m_window;
};

void TestPacedBurstsEndToEnd::initTestCase()
{
    qRegisterMetaType<uchar>("uchar");
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
}

void TestPacedBurstsEndToEnd::cleanup()
{
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TestPacedBurstsEndToEnd::searchReadAllAndPoll_data()
{
    QTest::addColumn<QList<SimulatedDevice>>("devices");
    // ОСТРА-А2's longest replies carry some 180 bytes: two seconds of line time.
    QTest::newRow("ОСТРА-А2") << QList<SimulatedDevice>{SimModels::make(SimOstraA2::deviceType, 0, 0x0C0001)};
    // Two devices, and the search visits the free addresses up to 15.
    QTest::newRow("ОСТРА-В and БРЕК-А")
        << QList<SimulatedDevice>{SimModels::make(SimOstraC::deviceType, 0, 0x0C0002),
                                  SimModels::make(SimBrek::deviceTypeA, 1, 0x0C0003)};
    SimulatedDevice old = SimulatedDevice::hart5(0, 0x26, 0x01, 0x0C0004);
    old.lackingCommands = {14, 16};
    QTest::newRow("HART 5 lacking 14 and 16") << QList<SimulatedDevice>{old};
}

void TestPacedBurstsEndToEnd::searchReadAllAndPoll()
{
    QFETCH(QList<SimulatedDevice>, devices);
    HartSimulator sim;
    QVERIFY2(sim.isOpen(), qPrintable(sim.errorString()));
    for (const SimulatedDevice &device : devices)
        sim.addDevice(device);
    sim.setFailure(FailureMode::LineSpeed);
    sim.addFailure(Failure::bursts(100, 4));
    QTemporaryDir lines;
    QVERIFY(lines.isValid());
    const QString link = lines.filePath(QStringLiteral("ttyHART"));
    QString error;
    QVERIFY2(sim.linkPort(link, &error), qPrintable(error));

    // The user's conf.ini: the one port, switched on, and a search for every device in the range;
    // the rest as the program's defaults have it (where free addresses are visited, a short timeout
    // and no resend: a resend would hide a failed attempt, and the log tells each one anyway).
    QDir(m_documents.path()).removeRecursively();
    QVERIFY(QDir().mkpath(m_documents.path() + QStringLiteral("/HART Pelmix")));
    QFile conf(m_documents.path() + QStringLiteral("/HART Pelmix/conf.ini"));
    QVERIFY(conf.open(QIODevice::WriteOnly));
    QString text = QStringLiteral("[SETTINGS]\nprSearchMode=1\nprSearchLimit=%1\n[PORTS]\nportsCount=1\n"
                                  "p\\0\\portName=%2\np\\0\\check=1\n")
                       .arg(devices.size() > 1 ? 1 : 0)
                       .arg(link);
    if (devices.size() > 1)
        text += QStringLiteral("p\\0\\timeout=300\np\\0\\resend=0\n");
    conf.write(text.toUtf8());
    conf.close();

    m_window = new MainWindow;
    m_window->resize(1000, 700);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    LogRecorder log;
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    QCOMPARE(ports->switchedOnCount(), 1);

    // "Поиск устройств" on the settings page.
    QElapsedTimer timer;
    timer.start();
    TabSettings *page = openPage<TabSettings>(m_window->screen());
    QVERIFY(page);
    QSignalSpy searchEnd(ports, &ModelPorts::signalSeachFinish);
    QTest::mouseClick(page->searchButton(), Qt::LeftButton);
    QVERIFY(searchEnd.wait(120000));
    QTRY_VERIFY2_WITH_TIMEOUT(log.count(QStringLiteral("Задача «Поиск устройств» успешно завершена")) == 1,
                              qPrintable(log.texts().join('\n')), 5000);
    const qint64 searchMs = timer.elapsed();
    ModelGraphic *graph = SystemHandler::instance()->modelGraphic;
    QTRY_COMPARE_WITH_TIMEOUT(graph->rowCount(), devices.size(), 5000);

    // "Считать все данные" from the menu.
    timer.restart();
    const int beforeReadAll = sim.replyCount();
    m_window->menu()->findAction(actionReadAll)->trigger();
    // The task's end is told on the window's thread: the events go on meanwhile.
    QTRY_VERIFY2_WITH_TIMEOUT(log.count(QStringLiteral("Задача «Чтение всех данных» успешно завершена")) == 1,
                              qPrintable(log.texts().join('\n')), 120000);
    const qint64 readAllMs = timer.elapsed();
    const int readAllExchanges = sim.replyCount() - beforeReadAll;
    // Polling (on after the search, as the program's default has it) with the graph open.
    m_window->menu()->findAction(actionGraphWindow)->trigger();
    QVERIFY(graph->isMenuOpen());
    QVERIFY(!m_window->findChildren<MenuGraphic *>().isEmpty());
    const int beforePolling = sim.replyCount();
    timer.restart();
    while (timer.elapsed() < qint64(pollSeconds) * 1000) {
        QTest::qWait(200);
        if (!exchangeErrors(log).isEmpty())
            break;
    }
    const int polls = sim.replyCount() - beforePolling;
    const QStringList errors = exchangeErrors(log);
    qInfo("search %lld ms; read-all %d exchanges in %lld ms; polled %lld s: %d exchanges, %d errors",
          searchMs, readAllExchanges, readAllMs, timer.elapsed() / 1000, polls, int(errors.size()));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    // Every device was polled, and its samples reached the graph.
    QVERIFY2(polls >= devices.size() * (pollSeconds / 4), qPrintable(QString::number(polls)));
    graph->lock();
    int emptyStores = 0;
    for (int address = 0; address < devices.size(); ++address) {
        const ModelGraphicItem *pv = graph->findItem(ModelGraphicItem::sourceKey(0, address, 1));
        if (!pv || !pv->samples() || pv->samples()->isEmpty())
            ++emptyStores;
    }
    graph->unlock();
    QCOMPARE(emptyStores, 0);
}

int main(int argc, char *argv[])
{
    // The test's own option goes before Qt Test sees the arguments.
    QVector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (qstrcmp(argv[i], "--poll-seconds") == 0 && i + 1 < argc) {
            bool ok = false;
            const int seconds = QByteArray(argv[++i]).toInt(&ok);
            if (!ok || seconds < 1) {
                std::fprintf(stderr, "--poll-seconds takes a whole number of seconds, not \"%s\"\n", argv[i]);
                return 2;
            }
            pollSeconds = seconds;
            continue;
        }
        rest.append(argv[i]);
    }
    // Qt Test ends a test function after five minutes unless told otherwise.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number((qint64(pollSeconds) + 900) * 1000));
    int count = rest.size();
    QApplication app(count, rest.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPacedBurstsEndToEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, count, rest.data());
}

#include "tst_pacedbursts_e2e.moc"
