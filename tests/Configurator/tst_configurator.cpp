#include "configurator.h"
#include "configuratorbackend.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

class TestConfigurator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        Settings::create();
        QVERIFY(m_documents.isValid());
        // Never the real Documents folder.
        Configurator::setDocumentsFolder(m_documents.path());
    }

    void cleanupTestCase() { Configurator::setDocumentsFolder(QString()); }

    void init()
    {
        QDir(m_documents.path()).removeRecursively();
        Settings::instance()->changed = false;
        Settings::instance()->setValue(idIsSaveOnClose, true);
        Settings::instance()->changed = false;
    }

    void folders_data()
    {
        QTest::addColumn<int>("manufacturer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("manufacturerTail");
        QTest::addColumn<QString>("deviceTail");
        QTest::newRow("no leading zeros") << 0x26 << 0x0A << "devices/26/"
                                          << "devices/26/A/";
        QTest::newRow("maker") << 0x6C3B << 0xE4B1 << "devices/6C3B/"
                               << "devices/6C3B/E4B1/";
        QTest::newRow("zero") << 0 << 0 << "devices/0/"
                              << "devices/0/0/";
    }

    void folders()
    {
        QFETCH(int, manufacturer);
        QFETCH(int, type);
        QFETCH(QString, manufacturerTail);
        QFETCH(QString, deviceTail);
        Configurator configurator;
        const QString app = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        QCOMPARE(configurator.applicationPath(), app);
        QCOMPARE(configurator.devicesPath(), app + QStringLiteral("devices/"));
        QCOMPARE(configurator.manufacturerPath(quint16(manufacturer)), app + manufacturerTail);
        QCOMPARE(configurator.devicePath(quint16(manufacturer), quint16(type)), app + deviceTail);
        QCOMPARE(Configurator::deviceConfigSuffix(), QStringLiteral(".pelconf"));
    }

    void userFolderIsCreated()
    {
        const QString expected = m_documents.path() + QStringLiteral("/HART Pelmix/");
        QVERIFY(!QDir(expected).exists());
        Configurator configurator;
        QCOMPARE(configurator.userDataPath(), expected);
        QVERIFY(QDir(expected).exists());
        QCOMPARE(configurator.confPath(), expected + QStringLiteral("conf.ini"));
        QCOMPARE(configurator.graphicConfPath(), expected + QStringLiteral("graphic.ini"));
        QCOMPARE(Configurator::instance(), &configurator);
    }

    void withoutDocumentsTheProgramFolderIsUsed()
    {
        QCOMPARE(Configurator::userDataPathFor(QString(), QStringLiteral("/opt/pelmix/")),
                 QStringLiteral("/opt/pelmix/"));
        QCOMPARE(Configurator::userDataPathFor(QStringLiteral("/home/u/Documents"), QStringLiteral("/opt/")),
                 QStringLiteral("/home/u/Documents/HART Pelmix/"));
    }

    void confHoldsSettingsThenPorts()
    {
        Configurator configurator;
        int stored = 3;
        QList<int> seenModes;
        configurator.setPortsSerializer([&](ConfiguratorBackend *backend) {
            seenModes.append(backend->mode());
            stored = backend->valueInt(QStringLiteral("portsCount"), stored, 999, 0);
        });
        QVERIFY(configurator.saveConf());
        const QByteArray text = readFile(configurator.confPath());
        const int settings = text.indexOf("[SETTINGS]");
        const int ports = text.indexOf("[PORTS]");
        QVERIFY(settings == 0);
        QVERIFY(ports > settings);
        QVERIFY(text.indexOf("idIsSaveOnClose=true") > settings);
        QVERIFY(text.indexOf("portsCount=3") > ports);

        stored = 0;
        configurator.loadConf();
        QCOMPARE(stored, 3);
        QCOMPARE(seenModes, QList<int>({ConfiguratorBackend::ModeWrite, ConfiguratorBackend::ModeRead}));
        QVERIFY(Settings::instance()->saveConfiguration);
    }

    void missingConfKeepsTheDefaults()
    {
        Configurator configurator;
        int count = -1;
        configurator.setPortsSerializer([&](ConfiguratorBackend *backend) {
            count = backend->valueInt(QStringLiteral("portsCount"), 0, 999, 0);
        });
        const QVariant before = Settings::instance()->value(idFloatDec);
        configurator.loadConf();
        QCOMPARE(count, 0);
        QCOMPARE(Settings::instance()->value(idFloatDec), before);
        QVERIFY(!QFile::exists(configurator.confPath()));
    }

    void saveOnClose_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("saveOnClose");
        QTest::addColumn<bool>("graphicChanged");
        QTest::addColumn<bool>("confWritten");
        QTest::addColumn<bool>("graphicWritten");
        QTest::newRow("changed, save on close") << true << true << false << true << false;
        QTest::newRow("changed, no save on close") << true << false << false << false << false;
        QTest::newRow("unchanged") << false << true << true << false << true;
        QTest::newRow("both") << true << true << true << true << true;
    }

    void saveOnClose()
    {
        QFETCH(bool, changed);
        QFETCH(bool, saveOnClose);
        QFETCH(bool, graphicChanged);
        QFETCH(bool, confWritten);
        QFETCH(bool, graphicWritten);
        Settings::instance()->setValue(idIsSaveOnClose, saveOnClose);
        Settings::instance()->changed = changed;
        Configurator configurator;
        configurator.setGraphicSerializer([](ConfiguratorBackend *backend) {
            backend->readGroup(QStringLiteral("COMMON"));
            backend->valueInt(QStringLiteral("confCount"), 0, 9999, 0);
            backend->writeGroup();
        });
        configurator.setGraphicChangedQuery([graphicChanged]() { return graphicChanged; });
        configurator.saveOnClose();
        QCOMPARE(QFile::exists(configurator.confPath()), confWritten);
        QCOMPARE(QFile::exists(configurator.graphicConfPath()), graphicWritten);
    }

    void withoutGraphModelGraphicIniIsLeftAlone()
    {
        Configurator configurator;
        QFile file(configurator.graphicConfPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[COMMON]\nconfCount=2\n\n");
        file.close();
        configurator.setGraphicChangedQuery([]() { return true; });
        QVERIFY(!configurator.saveGraphicConf());
        configurator.loadGraphicConf();
        configurator.saveOnClose();
        QCOMPARE(readFile(configurator.graphicConfPath()), QByteArray("[COMMON]\nconfCount=2\n\n"));
    }

    void deviceConfigPath()
    {
        Configurator configurator;
        QVERIFY(configurator.deviceConfigPath().isEmpty());
        configurator.setDeviceConfigPath(QStringLiteral("/tmp/a.pelconf"));
        QCOMPARE(configurator.deviceConfigPath(), QStringLiteral("/tmp/a.pelconf"));
    }

private:
    QTemporaryDir m_documents;
};

QTEST_GUILESS_MAIN(TestConfigurator)
#include "tst_configurator.moc"
