/*
 * Exercises how the configurator finds its folders, writes and reads conf.ini and graphic.ini, and
 * copes with damaged or unwritable files. Tests build a Configurator over a temporary Documents
 * folder, plug in callbacks that serialize ports or graphs, then compare the files on disk, the
 * loaded values and the recorded log. The Settings object is one instance shared by the whole run,
 * so values set in one test reach the next unless they are put back, while the files are wiped
 * before each test. A Configurator has to exist before a test writes a file, because constructing
 * it creates the folder.
 */
#include "configurator.h"
#include "configuratorbackend.h"
#include "logrecorder.h"
#include "modelports.h"
#include "porthandler.h"
#include "settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. The tests use this
// to compare a file that should be absent with QByteArray().
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// The folder must exist already, since QFile does not create directories. A failed check returns
// from this helper only; the failure is recorded but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// graphic.ini's one group, as the graph model writes it without graphs.
void serializeGraphicCount(ConfiguratorBackend *backend)
{
    // The group is named before its value and closed after it. This serializer names its own
    // group, unlike the ports serializers below, which find [PORTS] already opened for them.
    backend->readGroup(QStringLiteral("COMMON"));
    backend->valueInt(QStringLiteral("confCount"), 0, 9999, 0);
    backend->writeGroup();
}

// conf.ini as the program writes it: a setting, then two ports.
const QByteArray wholeConf = "[SETTINGS]\nprSearchLimit=1\n\n"
                             "[PORTS]\nportsCount=2\n"
                             "p\\0\\name=Modem A\np\\0\\portName=ttyUSB0\np\\0\\check=1\n"
                             "p\\1\\name=Modem B\np\\1\\portName=ttyUSB1\np\\1\\check=0\n\n";

} // namespace

// Qt Test runs the private slots as tests, apart from the reserved names: initTestCase() and
// cleanupTestCase() run once around the whole run, init() before each test and each data row, and
// a slot ending in _data fills the table for the test of the same name.
class TestConfigurator : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to come first, because init() and the tests reach the settings through
        // Settings::instance().
        Settings::create();
        QVERIFY(m_documents.isValid());
        // Never the real Documents folder.
        Configurator::setDocumentsFolder(m_documents.path());
    }

    // The folder override is static and outlives any Configurator, so it is taken back before the
    // temporary folder goes away.
    void cleanupTestCase() { Configurator::setDocumentsFolder(QString()); }

    void init()
    {
        // This removes the temporary folder itself as well as its contents. The next Configurator
        // therefore has to create the whole path, not just the last folder.
        QDir(m_documents.path()).removeRecursively();
        Settings::instance()->changed = false;
        Settings::instance()->setValue(idIsSaveOnClose, true);
        // Cleared after setValue(), so that setting the option here cannot count as a change the
        // test made.
        Settings::instance()->changed = false;
    }

    void folders_data()
    {
        // The columns are int because the hex literals in the rows are int and the types must
        // match exactly; the test narrows them to quint16.
        QTest::addColumn<int>("manufacturer");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("manufacturerTail");
        QTest::addColumn<QString>("deviceTail");
        // Numbers become upper-case hex without padding: 0x0A gives the folder "A", not "0A".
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
        // Guards the check below: the folder must be missing first, or finding it later would
        // prove nothing about the constructor.
        QVERIFY(!QDir(expected).exists());
        Configurator configurator;
        QCOMPARE(configurator.userDataPath(), expected);
        QVERIFY(QDir(expected).exists());
        QCOMPARE(configurator.confPath(), expected + QStringLiteral("conf.ini"));
        QCOMPARE(configurator.graphicConfPath(), expected + QStringLiteral("graphic.ini"));
        // Constructing the object is enough to make instance() return it.
        QCOMPARE(Configurator::instance(), &configurator);
    }

    void withoutDocumentsTheProgramFolderIsUsed()
    {
        // The function is static and takes both folders as arguments, so the fallback can be
        // tested without touching the override. In the second case the separator missing after
        // Documents is added.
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
        // One callback serves both directions. When writing, valueInt() puts out the value it is
        // given; when reading, it returns the one from the file. The callback never names a group,
        // yet its value must land under [PORTS], so saveConf() has to open that group.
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

        // Wiped so that the 3 checked below can only have come from the file.
        stored = 0;
        configurator.loadConf();
        QCOMPARE(stored, 3);
        QCOMPARE(seenModes, QList<int>({ConfiguratorBackend::ModeWrite, ConfiguratorBackend::ModeRead}));
        QVERIFY(Settings::instance()->saveConfiguration);
    }

    void missingConfKeepsTheDefaults()
    {
        Configurator configurator;
        // Starts at a value the serializer cannot leave behind, so 0 proves that it ran even
        // without a file.
        int count = -1;
        configurator.setPortsSerializer([&](ConfiguratorBackend *backend) {
            count = backend->valueInt(QStringLiteral("portsCount"), 0, 999, 0);
        });
        const QVariant before = Settings::instance()->value(idFloatDec);
        configurator.loadConf();
        QCOMPARE(count, 0);
        QCOMPARE(Settings::instance()->value(idFloatDec), before);
        // Loading must not create the file.
        QVERIFY(!QFile::exists(configurator.confPath()));
    }

    void saveOnClose_data()
    {
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("saveOnClose");
        QTest::addColumn<bool>("graphicChanged");
        QTest::addColumn<bool>("confWritten");
        QTest::addColumn<bool>("graphicWritten");
        // conf.ini is written only when something changed and the option is on. graphic.ini
        // follows its own query: in the "unchanged" row it is written while conf.ini is not. No
        // row combines a changed graph with the option off.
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
        // Assigned after setValue(), so that the row's value stands whatever setValue() does to
        // the flag.
        Settings::instance()->changed = changed;
        Configurator configurator;
        configurator.setGraphicSerializer(serializeGraphicCount);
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
        // The query reports a change, so only the lack of a serializer can keep the file from
        // being rewritten.
        configurator.setGraphicChangedQuery([]() { return true; });
        QVERIFY(!configurator.saveGraphicConf());
        configurator.loadGraphicConf();
        configurator.saveOnClose();
        QCOMPARE(readFile(configurator.graphicConfPath()), QByteArray("[COMMON]\nconfCount=2\n\n"));
    }

    void damagedConfIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("damaged");
        QTest::addColumn<int>("searchLimit");
        QTest::addColumn<QStringList>("ports");
        // The cut falls six bytes into this key, leaving "p\1\po" with no value, so the second
        // port has no port name and only ttyUSB0 is expected.
        const int cutInSecondPort = wholeConf.indexOf("p\\1\\portName");
        QTest::newRow("whole") << wholeConf << false << 1 << QStringList{"ttyUSB0", "ttyUSB1"};
        // replace() edits in place, so it works on a copy of the shared constant.
        QTest::newRow("windows line ends")
            << QByteArray(wholeConf).replace("\n", "\r\n") << false << 1 << QStringList{"ttyUSB0", "ttyUSB1"};
        // As an editor saves it: the last group ends at the end of the file.
        QTest::newRow("no blank line at the end")
            << wholeConf.chopped(1) << false << 1 << QStringList{"ttyUSB0", "ttyUSB1"};
        QTest::newRow("byte-order mark")
            << "\xef\xbb\xbf" + wholeConf << false << 1 << QStringList{"ttyUSB0", "ttyUSB1"};
        // With two-byte line ends, dropping the blank last line means dropping two bytes instead
        // of one.
        QTest::newRow("byte-order mark, windows line ends, no blank line")
            << "\xef\xbb\xbf" + QByteArray(wholeConf).replace("\n", "\r\n").chopped(2) << false << 1
            << QStringList{"ttyUSB0", "ttyUSB1"};
        QTest::newRow("cut in the second port")
            << wholeConf.left(cutInSecondPort + 6) << true << 1 << QStringList{"ttyUSB0"};
        // 27 bytes reach just past the line end after prSearchLimit=1. The value is complete and
        // is taken, but the blank line and the ports are gone.
        QTest::newRow("cut in the settings") << wholeConf.left(27) << true << 1 << QStringList();
        // The settings group is complete here; the absent [PORTS] group alone makes the file count
        // as damaged.
        QTest::newRow("cut after the settings")
            << wholeConf.left(wholeConf.indexOf("[PORTS]")) << true << 1 << QStringList();
        QTest::newRow("zeros after a crash")
            << QByteArray(wholeConf.size(), '\0') << true << 0 << QStringList();
        // The settings and the "[PORTS]" and "portsCount=2" lines take 49 bytes, so 60 bytes end
        // inside the first port's name, at "p\0\name=Mo". No portName was reached, so no port is
        // expected although the count says two.
        QTest::newRow("zeros at the end")
            << wholeConf.left(60) + QByteArray(40, '\0') << true << 1 << QStringList();
    }

    // A conf.ini that cannot be read whole gives what it holds before the damage, and is kept
    // aside with a word in the log, so that neither the next save nor its backup loses it.
    void damagedConfIsKeptAside()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, damaged);
        QFETCH(int, searchLimit);
        QFETCH(QStringList, ports);
        LogRecorder log;
        // Differs from the 1 in the sample file, so the result shows whether the setting was read.
        // The all-zero row expects this 0 to survive.
        Settings::instance()->prSearchLimit.setValue(0);
        Configurator configurator;
        ModelPorts model;
        configurator.setPortsSerializer([&model](ConfiguratorBackend *backend) { model.serialize(backend); });
        const QString conf = configurator.confPath();
        writeFile(conf, file);
        const QByteArray backup = "[SETTINGS]\nprSearchLimit=2\n\n";
        // An earlier backup with a different value, so the end of the test can tell whether the
        // save replaced it.
        writeFile(conf + QLatin1String(".delete"), backup);

        configurator.loadConf();
        QCOMPARE(Settings::instance()->prSearchLimit.value(), searchLimit);
        QStringList loaded;
        for (const PortHandler *port : model.ports())
            loaded << port->settings().portName;
        QCOMPARE(loaded, ports);
        // A damaged file is moved, not copied: conf.ini itself must be gone after loading.
        QCOMPARE(QFile::exists(conf), !damaged);
        QCOMPARE(readFile(conf + QLatin1String(".damaged")), damaged ? file : QByteArray());
        QCOMPARE(log.entries().size(), damaged ? 1 : 0);
        if (damaged) {
            QCOMPARE(log.entries().first().level, 0);
            QVERIFY(log.entries().first().text.contains(conf + QLatin1String(".damaged")));
        }

        // The next save starts a new file and leaves the earlier backup alone.
        QVERIFY(configurator.saveConf());
        // A save turns the existing conf.ini into the ".delete" backup. After damage there is no
        // conf.ini to turn into one, so the older backup has to survive.
        QCOMPARE(readFile(conf + QLatin1String(".delete")), damaged ? backup : file);
    }

    // A hand-edited conf.ini: values the program cannot take keep their defaults (not a limit, not
    // the number a text without digits gives), the valid ones around them are taken, and one line
    // of the log names the file and every value not taken.
    void invalidValuesKeepDefaultsInOneLine()
    {
        LogRecorder log;
        Configurator configurator;
        ModelPorts model;
        configurator.setPortsSerializer([&model](ConfiguratorBackend *backend) { model.serialize(backend); });
        const QString conf = configurator.confPath();
        // Bad values sit in both groups, next to valid ones, so the single log line expected below
        // has to gather them across [SETTINGS] and [PORTS].
        writeFile(conf, "[SETTINGS]\nprFontScaleFactor=100\nprSearchLimit=2\nprSearchMode=7\n"
                        "idSplitterDev=321\nidColorScheme=99\n\n"
                        "[PORTS]\nportsCount=1\np\\0\\portName=ttyUSB0\np\\0\\timeout=abc\n"
                        "p\\0\\resend=3\np\\0\\logPortData=ja\n\n");
        configurator.loadConf();

        Settings *settings = Settings::instance();
        QCOMPARE(settings->fontScaleFactor(), 1.0);
        // The stored 2 is a choice, not the limit itself; it stands for a highest address of 63.
        QCOMPARE(settings->searchAddressLimit(), 63);
        QVERIFY(settings->isSearchSingleDevice());
        QCOMPARE(settings->value(idSplitterDev).toInt(), 321);
        QCOMPARE(settings->value(idColorScheme).toUInt(), 0u);
        QCOMPARE(model.ports().size(), 1);
        const PortSettings port = model.ports().first()->settings();
        QCOMPARE(port.timeout, PortSettings::defaultTimeout);
        QCOMPARE(port.resend, 3);
        QCOMPARE(port.logPortData, false);

        QCOMPARE(log.entries().size(), 1);
        const QString line = log.entries().first().text;
        QVERIFY2(line.contains(conf), qPrintable(line));
        for (const char *named : {"prFontScaleFactor=100", "prSearchMode=7", "idColorScheme=99",
                                  "p\\0\\timeout=abc", "p\\0\\logPortData=ja"})
            QVERIFY2(line.contains(QLatin1String(named)), qPrintable(line));
        // Values that were taken must not be listed, or the line would send the user after entries
        // that are fine.
        for (const char *taken : {"prSearchLimit", "idSplitterDev", "resend"})
            QVERIFY2(!line.contains(QLatin1String(taken)), qPrintable(line));
        // The file itself is not damaged: it stays where it is.
        QVERIFY(QFile::exists(conf));
        // Puts back the two valid values this test loaded, as the shared Settings would carry them
        // into later tests. init() resets only the save-on-close option and the changed flag.
        settings->prSearchLimit.setValue(1);
        settings->item(idSplitterDev).setValue(250);
    }

    void secondDamagedConfDoesNotReplaceTheFirst()
    {
        LogRecorder log;
        Configurator configurator;
        const QString conf = configurator.confPath();
        writeFile(conf, "[SETTINGS]\nfirst");
        configurator.loadConf();
        // The first load moved conf.ini away, so this creates a new file. With ".damaged" already
        // taken, the second one has to get a numbered name.
        writeFile(conf, "[SETTINGS]\nsecond");
        configurator.loadConf();
        QCOMPARE(readFile(conf + QLatin1String(".damaged")), QByteArray("[SETTINGS]\nfirst"));
        QCOMPARE(readFile(conf + QLatin1String(".damaged.2")), QByteArray("[SETTINGS]\nsecond"));
    }

    // A disk without room: every file that should have been saved on closing is named with the
    // reason, and nothing half written is left beside it.
    void failedSavesOnCloseAreReported()
    {
        // On Linux this device can be opened, but writing to it fails with ENOSPC, which imitates
        // a full disk without filling one.
        if (!QFile::exists(QStringLiteral("/dev/full")))
            QSKIP("needs /dev/full");
        Settings::instance()->changed = true;
        Configurator configurator;
        configurator.setGraphicSerializer(serializeGraphicCount);
        configurator.setGraphicChangedQuery([]() { return true; });
        const QStringList files{configurator.confPath(), configurator.graphicConfPath()};
        for (const QString &file : files) {
            writeFile(file, "[SETTINGS]\nkept=1\n\n");
            // The save goes to a ".save" file beside the target first. A link of that name sends
            // those bytes to the full device; link() takes the target first and the link name
            // second.
            QVERIFY(QFile::link(QStringLiteral("/dev/full"), file + QLatin1String(".save")));
        }

        const QStringList failures = configurator.saveOnClose();
        // The text depends on the system's language, so it is fetched at run time instead of being
        // spelled out.
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QCOMPARE(failures, QStringList({files.at(0) + QLatin1String(": ") + reason,
                                        files.at(1) + QLatin1String(": ") + reason}));
        // The old contents must survive the failed save. isSymLink() looks at the link itself and
        // exists() at what the path leads to, so neither the link nor a regular file in its place
        // may remain.
        for (const QString &file : files) {
            QCOMPARE(readFile(file), QByteArray("[SETTINGS]\nkept=1\n\n"));
            QVERIFY(!QFileInfo(file + QLatin1String(".save")).isSymLink());
            QVERIFY(!QFile::exists(file + QLatin1String(".save")));
        }
    }

    void deviceConfigPath()
    {
        Configurator configurator;
        // Empty until set; afterwards the path comes back unchanged, and the test needs no such
        // file on disk.
        QVERIFY(configurator.deviceConfigPath().isEmpty());
        configurator.setDeviceConfigPath(QStringLiteral("/tmp/a.pelconf"));
        QCOMPARE(configurator.deviceConfigPath(), QStringLiteral("/tmp/a.pelconf"));
    }

private:
    // Shared by all tests. init() deletes the directory, but the object keeps its path, and
    // whatever the last test leaves there is removed when the object is destroyed.
    QTemporaryDir m_documents;
};

// Creates a QCoreApplication, which applicationDirPath() needs, and no GUI, so the tests run
// without a display. The include below is required because the Q_OBJECT class is declared in a
// .cpp file.
QTEST_GUILESS_MAIN(TestConfigurator)
#include "tst_configurator.moc"
