/*
 * Exercises how menu lists are kept per device type: as ini files on disk, with a cache in front
 * of them. Maker and type form one key, the key names a file in the DeviceConfig folder, and a
 * list travels to that file and back. Saving by key changes the file but not a list that is
 * already cached, and several checks rest on that difference. Because the cache outlives each
 * test, the slots depend on their declared order and on type numbers that m_nextType hands out
 * once.
 */
#include "configurator.h"
#include "configuratorbackenddirect.h"
#include "devicemenuconfig.h"
#include "logrecorder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

MenuRef ref(const QVector<int> &path, int index)
{
    MenuRef entry;
    entry.path = path;
    entry.index = index;
    return entry;
}

QByteArray fileText(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads the same as an empty one, so callers compare against text
    // that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    // The QFile destructor closes the file on return, so the text is flushed before the code under
    // test opens it.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size();
}

} // namespace

class TestDeviceMenuConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void fileNames_data();
    void fileNames();
    // First to use the cache, which lives as long as the program: it starts empty here.
    void seventhTypeEmptiesCache();
    void storedListCreatesFolderAndFile();
    void readPaths_data();
    void readPaths();
    void countIsLimited();
    void missingFileReadsEmpty();

private:
    // The folder name is appended without a separator, so this relies on userDataPath() ending
    // with one.
    QString folder() const { return m_configurator->userDataPath() + QLatin1String("DeviceConfig/"); }

    QTemporaryDir m_documents;
    std::unique_ptr<Configurator> m_configurator;
    // Each test uses device types of its own: the cache lives as long as the program.
    quint16 m_nextType = 0x1000;
};

void TestDeviceMenuConfig::initTestCase()
{
    QVERIFY(m_documents.isValid());
    // The folder is set before the Configurator is built, so the ini files written below land in
    // the temporary directory.
    Configurator::setDocumentsFolder(m_documents.path());
    m_configurator = std::make_unique<Configurator>();
}

void TestDeviceMenuConfig::cleanupTestCase()
{
    // The configurator goes first, while the documents folder it was built with is still set.
    m_configurator.reset();
    Configurator::setDocumentsFolder(QString());
}

void TestDeviceMenuConfig::fileNames_data()
{
    QTest::addColumn<quint16>("maker");
    QTest::addColumn<quint16>("type");
    QTest::addColumn<QString>("name");
    // The maker fills the upper 16 bits of the key and the type the lower 16: 0x6C3B and 0xEB01
    // give 0x6C3BEB01, written as lowercase hex.
    QTest::newRow("maker's device") << quint16(0x6C3B) << quint16(0xEB01) << "6c3beb01.ini";
    // Zeros are dropped only at the front of the whole key: 0x00260A01 becomes 260a01, and the 0
    // that leads the type stays.
    QTest::newRow("no leading zeros") << quint16(0x0026) << quint16(0x0A01) << "260a01.ini";
    QTest::newRow("maker 0") << quint16(0) << quint16(0x00E0) << "e0.ini";
}

void TestDeviceMenuConfig::fileNames()
{
    QFETCH(quint16, maker);
    QFETCH(quint16, type);
    QFETCH(QString, name);
    QCOMPARE(deviceMenuConfigPath(deviceMenuKey(maker, type)), folder() + name);
}

void TestDeviceMenuConfig::storedListCreatesFolderAndFile()
{
    // Files left by earlier tests go together with the folder, so storing the list has to create
    // both again.
    QDir(folder()).removeRecursively();
    const MenuRefList list{ref({0, 3}, 2), ref({}, 0), ref({1}, 7)};
    const quint16 type = m_nextType++;
    setDeviceMenuConfig(0x6C3B, type, list);

    // The name is built here by hand, not with deviceMenuConfigPath(), so the file is looked for
    // independently of that function.
    const QString path = folder() + QString::number(deviceMenuKey(0x6C3B, type), 16) + ".ini";
    // Each path part is followed by a semicolon, an empty path still gets its line, and a blank
    // line ends the section. The file is read without text translation, so the line ends are
    // compared byte for byte.
    QCOMPARE(fileText(path), QByteArray("[MENU]\n"
                                        "refMenuCount=3\n"
                                        "m\\0\\p=0;3;\n"
                                        "m\\0\\i=2\n"
                                        "m\\1\\p=\n"
                                        "m\\1\\i=0\n"
                                        "m\\2\\p=1;\n"
                                        "m\\2\\i=7\n"
                                        "\n"));
    MenuRefList read;
    QVERIFY(loadDeviceMenuConfig(read, deviceMenuKey(0x6C3B, type)));
    QCOMPARE(read, list);
    QCOMPARE(deviceMenuConfig(0x6C3B, type), list);
}

void TestDeviceMenuConfig::readPaths_data()
{
    QTest::addColumn<QByteArray>("p");
    QTest::addColumn<QByteArray>("i");
    QTest::addColumn<QVector<int>>("path");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("refused");
    QTest::newRow("as written") << QByteArray("1;0;2;") << QByteArray("4") << QVector<int>{1, 0, 2} << 4 << 0;
    // A written path ends in a semicolon, so splitting it leaves an empty last part; such parts
    // are dropped and not counted as refused.
    QTest::newRow("empty parts at the end") << QByteArray("4;;") << QByteArray("1") << QVector<int>{4} << 1 << 0;
    // What cannot be read leads nowhere (a part read as 0 would be another menu's item) and is
    // named in the log.
    QTest::newRow("empty part inside")
        << QByteArray("1;;2;") << QByteArray("4") << QVector<int>{} << 4 << 1;
    // An empty path is a valid value, as the stored list above shows, so only the index is refused
    // here and becomes -1.
    QTest::newRow("empty") << QByteArray("") << QByteArray("") << QVector<int>{} << -1 << 1;
    QTest::newRow("no numbers") << QByteArray("x;2") << QByteArray("y") << QVector<int>{} << -1 << 2;
    QTest::newRow("negative index") << QByteArray("3;") << QByteArray("-2") << QVector<int>{3} << -1 << 1;
}

void TestDeviceMenuConfig::readPaths()
{
    QFETCH(QByteArray, p);
    QFETCH(QByteArray, i);
    QFETCH(QVector<int>, path);
    QFETCH(int, index);
    QFETCH(int, refused);
    const quint32 key = deviceMenuKey(0x26, m_nextType++);
    QVERIFY(writeFile(deviceMenuConfigPath(key),
                      "[MENU]\nrefMenuCount=1\nm\\0\\p=" + p + "\nm\\0\\i=" + i + "\n\n"));
    LogRecorder log;
    MenuRefList list;
    QVERIFY(loadDeviceMenuConfig(list, key));
    QCOMPARE(list, MenuRefList{ref(path, index)});
    // One file gives at most one log entry, however many values it refuses: "x;2" with "y" is two
    // refusals in a single line, told apart by counting the phrase below.
    QCOMPARE(log.entries().size(), refused ? 1 : 0);
    if (refused) {
        const QString line = log.entries().first().text;
        QVERIFY2(line.contains(deviceMenuConfigPath(key)) && line.count(QStringLiteral("не взято")) == refused,
                 qPrintable(line));
    }
}

void TestDeviceMenuConfig::countIsLimited()
{
    const quint32 key = deviceMenuKey(0x26, m_nextType++);
    MenuRefList list;
    for (int n = 0; n < 1001; ++n)
        list.append(ref({n}, n));
    QVERIFY(saveDeviceMenuConfig(list, key));
    const QByteArray text = fileText(deviceMenuConfigPath(key));
    // The count line keeps the true size, 1001, but records stop after number 998. Reading
    // therefore yields 999 entries, not the count the file claims.
    QVERIFY(text.contains("refMenuCount=1001\n"));
    QVERIFY(text.contains("m\\998\\i=998\n"));
    QVERIFY(!text.contains("m\\999\\"));
    MenuRefList read;
    QVERIFY(loadDeviceMenuConfig(read, key));
    QCOMPARE(read.size(), 999);
    QCOMPARE(read.last(), ref({998}, 998));
}

void TestDeviceMenuConfig::missingFileReadsEmpty()
{
    const quint16 type = m_nextType++;
    QVERIFY(deviceMenuConfig(0x26, type).isEmpty());
    // The empty list is cached: a file that turns up later is not read.
    QVERIFY(writeFile(deviceMenuConfigPath(deviceMenuKey(0x26, type)),
                      "[MENU]\nrefMenuCount=1\nm\\0\\p=1;\nm\\0\\i=1\n\n"));
    QVERIFY(deviceMenuConfig(0x26, type).isEmpty());
}

void TestDeviceMenuConfig::seventhTypeEmptiesCache()
{
    // Seven types in a row are reserved at once, so later tests start past them.
    const quint16 first = m_nextType;
    m_nextType += 7;
    for (quint16 n = 0; n < 7; ++n) {
        const quint32 key = deviceMenuKey(0x6C3B, quint16(first + n));
        QVERIFY(saveDeviceMenuConfig(MenuRefList{ref({n}, 0)}, key));
    }
    // Six types read: six cached lists, each taken from its file once, so changed files are not seen.
    for (quint16 n = 0; n < 6; ++n)
        QCOMPARE(deviceMenuConfig(0x6C3B, quint16(first + n)), MenuRefList{ref({n}, 0)});
    // The files now hold index 1 while the cache still holds index 0, so the index alone tells
    // where a list came from.
    for (quint16 n = 0; n < 7; ++n)
        QVERIFY(saveDeviceMenuConfig(MenuRefList{ref({n}, 1)}, deviceMenuKey(0x6C3B, quint16(first + n))));
    for (quint16 n = 0; n < 6; ++n)
        QCOMPARE(deviceMenuConfig(0x6C3B, quint16(first + n)), MenuRefList{ref({n}, 0)});

    // The seventh type empties the cache and is the only list left in it.
    QCOMPARE(deviceMenuConfig(0x6C3B, quint16(first + 6)), MenuRefList{ref({6}, 1)});
    // With type 6 cached, the first five reads here fill the cache to six lists and the last one
    // empties it again. Index 1 comes back either way, since no old list survived.
    for (quint16 n = 0; n < 6; ++n)
        QCOMPARE(deviceMenuConfig(0x6C3B, quint16(first + n)), MenuRefList{ref({n}, 1)});
}

QTEST_GUILESS_MAIN(TestDeviceMenuConfig)
#include "tst_devicemenuconfig.moc"
