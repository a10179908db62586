#include "configurator.h"
#include "configuratorbackenddirect.h"
#include "hartdevice.h"
#include "hartdevicebuilder.h"
#include "hartsimulator.h"
#include "harttaskhandler.h"
#include "modelgraphic.h"
#include "modellog.h"
#include "modelports.h"
#include "porthandler.h"
#include "settings.h"
#include "systemhandler.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

class PlainDevice : public HartDevice
{
protected:
    void buildListItems() override {}
    void buildParameters() override {}
    void buildCommands() override {}
    void buildActions() override {}
    void buildMenuList() override {}
};

// Receives what QDesktopServices would hand to the system.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }
};

// conf.ini with one port, switched on, on the simulator's line.
void writeConf(const QString &folder, const QString &portName)
{
    QDir().mkpath(folder);
    ConfiguratorBackendDirect backend;
    backend.open(ConfiguratorBackend::ModeWrite, folder + QStringLiteral("conf.ini"));
    backend.readGroup(QStringLiteral("PORTS"));
    backend.valueInt(QStringLiteral("portsCount"), 1, 999, 0);
    backend.beginGroup(QStringLiteral("p"), 0);
    backend.setArrayIndex(0);
    const QList<QPair<QString, QString>> keys = {
        {"name", "Стенд"}, {"portName", portName}, {"check", "1"}, {"timeout", "300"}, {"resend", "0"}};
    for (const auto &key : keys) {
        QString value = key.second;
        backend.string(key.first, value);
    }
    backend.endGroup();
    backend.writeGroup();
    QVERIFY(backend.close());
}

} // namespace

class TestSystemHandler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.isValid());
        Configurator::setDocumentsFolder(m_documents.path());
        HartDeviceBuilder::setFallbackCreator([](quint16) -> HartDevice * { return new PlainDevice; });
    }

    void cleanupTestCase() { Configurator::setDocumentsFolder(QString()); }

    void startUpRunsTheStoredPortsAndActionsReportOnce()
    {
        HartSimulator simulator;
        QVERIFY2(simulator.isOpen(), qPrintable(simulator.errorString()));
        simulator.addDevice(SimulatedDevice::maker(0, 0x1234, 7));
        writeConf(m_documents.path() + QStringLiteral("/HART Pelmix/"), simulator.portName());

        QVERIFY(!SystemHandler::instance());
        QObject window;
        bool appearanceCreated = false;
        bool schemeApplied = false;
        SystemHandler::setAppearanceHooks(
            {[&]() { appearanceCreated = true; }, [&]() { schemeApplied = true; }});
        SystemHandler::create(&window);
        SystemHandler *system = SystemHandler::instance();
        QVERIFY(system);
        QCOMPARE(system->parent(), &window);
        QVERIFY(system->configurator && system->modelPorts && system->modelLog && system->taskHandler);
        QCOMPARE(system->configurator->parent(), &window);
        QCOMPARE(system->taskHandler->parent(), &window);
        QCOMPARE(static_cast<QObject *>(system->modelPorts)->parent(), system);
        QCOMPARE(Settings::instance()->parent(), system);
        QVERIFY(system->modelGraphic);
        QCOMPARE(static_cast<QObject *>(system->modelGraphic)->parent(), system);
        // graphic.ini goes through the graph model.
        QVERIFY(system->configurator->saveGraphicConf());
        QVERIFY(QFile::exists(system->configurator->graphicConfPath()));
        QVERIFY(appearanceCreated && schemeApplied);
        QCOMPARE(ModelLog::instance(), system->modelLog);
        QCOMPARE(HartTaskHandler::instance(), system->taskHandler);

        // The stored port's worker already runs.
        ModelPorts *ports = system->modelPorts;
        QCOMPARE(ports->ports().size(), 1);
        QCOMPARE(ports->ports().at(0)->settings().name, QStringLiteral("Стенд"));
        QVERIFY(ports->ports().at(0)->isRunning());

        QObject other;
        SystemHandler::create(&other);
        QCOMPARE(SystemHandler::instance(), system);
        QCOMPARE(system->parent(), &window);

        Settings::instance()->prSearchLimit.setValue(0);
        QSignalSpy finish(ports, &ModelPorts::signalActionFinish);
        ports->startSearch();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 10000);
        QCOMPARE(finish.first().at(0).value<uchar>(), uchar(PortHandler::ActionSearch));
        QCOMPARE(finish.first().at(1).value<uchar>(), uchar(PortHandler::ResultSuccess));
        // The graph model finds the device through the running ports.
        system->modelGraphic->rebuild();
        QCOMPARE(system->modelGraphic->rowCount(), 1);

        // A stopped action reports 2, and the port runs normally afterwards.
        Settings::instance()->prSearchLimit.setValue(2);
        simulator.removeDevices();
        const int before = simulator.requestCount();
        ports->startSearch();
        QVERIFY(simulator.waitForRequests(before + 2, 5000));
        ports->interruptAll();
        QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 2, 3000);
        QCOMPARE(finish.last().at(1).value<uchar>(), uchar(PortHandler::ResultInterrupted));
        QTRY_VERIFY(!ports->ports().at(0)->isInterruptRequested());

        SystemHandler::setAppearanceHooks({});
    }

    void instanceEndsWithItsParent()
    {
        {
            QObject window;
            SystemHandler::create(&window);
            QVERIFY(SystemHandler::instance());
        }
        QVERIFY(!SystemHandler::instance());
    }

    void urls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QUrl>("url");
        const QString cwd = QDir::currentPath();
        QTest::newRow("absolute") << "/tmp/graph 1.png" << QUrl::fromLocalFile("/tmp/graph 1.png");
        QTest::newRow("relative") << "export.csv" << QUrl::fromLocalFile(cwd + "/export.csv");
        QTest::newRow("looks like a host")
            << "www.example.com" << QUrl::fromLocalFile(cwd + "/www.example.com");
        QTest::newRow("file URL") << "file:///tmp/a.txt" << QUrl::fromLocalFile("/tmp/a.txt");
        QTest::newRow("web URL") << "http://example.com/x"
                                 << QUrl::fromLocalFile(cwd + "/http:/example.com/x");
        QTest::newRow("empty") << "" << QUrl();
    }

    void urls()
    {
        QFETCH(QString, text);
        QFETCH(QUrl, url);
        QCOMPARE(SystemHandler::urlFor(text), url);
    }

    void openUrlHandsAFileUrlToTheDesktop()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
        SystemHandler::openUrl(QStringLiteral("/tmp/graph.png"));
        SystemHandler::openUrl(QStringLiteral("example.com"));
        SystemHandler::openUrl(QString());
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(catcher.urls.size(), 2);
        QVERIFY(catcher.urls.at(0).isLocalFile());
        QCOMPARE(catcher.urls.at(0).toLocalFile(), QStringLiteral("/tmp/graph.png"));
        QVERIFY(catcher.urls.at(1).isLocalFile());
    }

private:
    QTemporaryDir m_documents;
};

QTEST_GUILESS_MAIN(TestSystemHandler)
#include "tst_systemhandler.moc"
