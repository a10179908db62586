/*
 * Checks how the configuration store reads and writes its text files of groups and keys, and how
 * it replaces an old file with a new one. A store is opened for reading or writing, a group is
 * entered with readGroup(), values pass through it, writeGroup() leaves it, and close() tells
 * whether the save succeeded. A save goes to a ".save" file that then takes the real name, while
 * the previous version is kept as ".delete". FaultyStore makes one step of that replacement fail.
 * The tests share one temporary folder and stay apart by using different file names.
 */
#include "configuratorbackenddirect.h"
#include "parameters.h"

#include <QDataStream>
#include <QDate>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// A file that cannot be opened gives a marker text, so a comparison tells it apart from an empty
// file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A failed check returns from this helper alone: the test is marked as failed, but its caller goes
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Saves one group "G" with one key "k" holding the given text.
bool saveText(ConfiguratorBackendDirect &store, const QString &path, const QString &text)
{
    // The results of the single calls are not looked at here, since a failure on the way has to
    // show up in close().
    store.open(ConfiguratorBackend::ModeWrite, path);
    store.readGroup(QStringLiteral("G"));
    store.saveString(QStringLiteral("k"), text);
    store.writeGroup();
    return store.close();
}

// Builds the text form of a value from its stream bytes. 42 becomes the type 00000002 followed by
// 0000002a, eight bytes in all. fromLatin1() turns every byte into one character, and the explicit
// size keeps the zero bytes, which would otherwise end the text at once.
QString variantText(const QVariant &value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(QDataStream::Qt_4_0);
    stream << value;
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) +
           QLatin1Char(')');
}

// "@Variant(" text around stream bytes given in hexadecimal.
QString variantHex(const char *hex)
{
    // fromHex() skips the blanks, so callers can use them to set the fields of the stream apart.
    const QByteArray bytes = QByteArray::fromHex(hex);
    return QStringLiteral("@Variant(") + QString::fromLatin1(bytes.constData(), bytes.size()) +
           QLatin1Char(')');
}

// Fails the chosen step of a commit and records, before every step, what the real name holds:
// a crash at that moment would leave exactly that.
class FaultyStore : public ConfiguratorBackendDirect
{
public:
    // The steps that can be made to fail. Flushing the file is recorded in the list of steps but
    // has no entry here.
    enum Step
    {
        None,
        Remove,
        Keep,
        Replace,
        SyncFolder
    };
    Step failAt = None;
    // Filled by remove, keep and replace, but not by the flushes: when the folder is flushed, the
    // real name already holds the new version.
    QList<QByteArray> seenBeforeStep;
    // Every step in its order; the flushes with the folder flushed and whether the system did it.
    QStringList steps;
    QString syncedFolder;
    // Keeps what the real flush returned, even when the step is then reported as failed.
    bool folderSynced = false;

protected:
    bool removeFile(const QString &name) override
    {
        steps << QStringLiteral("remove");
        seenBeforeStep << readAll(fileName());
        // On a chosen failure the && skips the real call, so the disk stays as it was, as after a
        // system call that was refused. keepCopy() and replaceFile() work the same way.
        return failAt != Remove && ConfiguratorBackendDirect::removeFile(name);
    }
    bool keepCopy(const QString &from, const QString &to) override
    {
        steps << QStringLiteral("keep");
        seenBeforeStep << readAll(fileName());
        return failAt != Keep && ConfiguratorBackendDirect::keepCopy(from, to);
    }
    bool replaceFile(const QString &from, const QString &to) override
    {
        steps << QStringLiteral("replace");
        seenBeforeStep << readAll(fileName());
        return failAt != Replace && ConfiguratorBackendDirect::replaceFile(from, to);
    }
    bool syncFile(QFile &file) override
    {
        steps << QStringLiteral("sync file");
        return ConfiguratorBackendDirect::syncFile(file);
    }
    bool syncFolder(const QString &folder) override
    {
        steps << QStringLiteral("sync folder");
        syncedFolder = folder;
        // Unlike the steps above, the real flush runs even when a failure is asked for. errno is
        // set after it, because the flush may change errno itself, and the store is expected to
        // report this reason.
        folderSynced = ConfiguratorBackendDirect::syncFolder(folder);
        if (failAt == SyncFolder) {
            errno = EIO;
            return false;
        }
        return folderSynced;
    }
};

} // namespace

class TestConfigStore : public QObject
{
    Q_OBJECT

private:
    // One folder for all tests, deleted with the test object. Files stay between tests and between
    // the rows of a table, so a test that needs a fresh start removes its own files first.
    QTemporaryDir m_dir;
    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }
    QString loadText(const QByteArray &fileBytes, const QString &group, const QString &key,
                     const QString &defaultText = QStringLiteral("<default>"));

private slots:
    void writtenBytes();
    void valueText_data();
    void valueText();
    void textRoundTrip_data();
    void textRoundTrip();
    void valueIntLimits_data();
    void valueIntLimits();
    void keyLookup();
    void groupsInAnyOrder();
    void missingFileAndGroup();
    void damagedFiles_data();
    void damagedFiles();
    void wholeFile_data();
    void wholeFile();
    void readIsOnePass();
    void readOverflowKeepsWhatFits();
    void writeOverflowKeepsOldFile();
    void saveRotation();
    void saveCannotCreateTemporary();
    void failedCommitStep_data();
    void failedCommitStep();
    void failedFolderFlushFailsTheSave();
    void firstSaveFailureLeavesNoPartialFile();
    void saveFlushesFileThenFolder();
    void missingKeysQuietUnlessAsked();
    void fullDiskLeavesNoSaveFile();
    void parametersRoundTrip();
    void parametersMissingKeysUnchanged();
};

// Writes the bytes to a file and reads one key back through a store. The result of readGroup() is
// not checked, so an absent group and an absent key both give the default text.
QString TestConfigStore::loadText(const QByteArray &fileBytes, const QString &group, const QString &key,
                                  const QString &defaultText)
{
    const QString file = path("load.ini");
    writeAll(file, fileBytes);
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    store.readGroup(group);
    QString text = defaultText;
    store.string(key, text);
    store.writeGroup();
    store.close();
    return text;
}

// Fixes the file format byte by byte: the separators, the order, the escapes and the empty line
// after each group.
void TestConfigStore::writtenBytes()
{
    const QString file = path("bytes.ini");
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeWrite, file);
    store.readGroup(QStringLiteral("EMPTY"));
    // A group left without any key writes nothing at all: the expected text has no [EMPTY] header.
    store.writeGroup();
    store.readGroup(QStringLiteral("PORTS"));
    // When writing, the number is stored and also handed back, so the caller can use it as a loop
    // count in both directions.
    QCOMPARE(store.valueInt(QStringLiteral("portsCount"), 2, 999, 0), 2);
    store.beginGroup(QStringLiteral("p"), 0);
    for (int i = 0; i < 2; ++i) {
        // The index belongs to the innermost open group. The inner group "q" is closed at the end
        // of each pass, so this changes the index of "p": the second pass writes keys that start
        // with p\1\.
        store.setArrayIndex(i);
        // A text that begins with @ is written with the sign doubled, because a single one
        // introduces a typed form such as @ByteArray(.
        store.saveString(QStringLiteral("name"), i ? QStringLiteral("@x") : QStringLiteral("Порт"));
        store.beginGroup(QStringLiteral("q"), 7);
        store.saveString(QStringLiteral("n"), QStringLiteral("a=b "));
        store.endGroup();
    }
    store.endGroup();
    store.saveString(QStringLiteral("after"), QString());
    store.writeGroup();
    store.readGroup(QStringLiteral("T"));
    // A line break inside a value would start a new line and pass for another key, so it is
    // written as a blank.
    store.saveString(QStringLiteral("line"), QStringLiteral("one\ntwo=3"));
    store.writeGroup();
    QVERIFY(store.close());

    const QByteArray expected = "[PORTS]\n"
                                "portsCount=2\n"
                                "p\\0\\name=\xd0\x9f\xd0\xbe\xd1\x80\xd1\x82\n"
                                "p\\0\\q\\7\\n=a=b \n"
                                "p\\1\\name=@@x\n"
                                "p\\1\\q\\7\\n=a=b \n"
                                "after=\n"
                                "\n"
                                "[T]\n"
                                "line=one two=3\n"
                                "\n";
    QCOMPARE(readAll(file), expected);
    // The temporary file has taken the real name, and with no earlier version there was nothing to
    // back up.
    QVERIFY(!QFile::exists(file + ".save"));
    QVERIFY(!QFile::exists(file + ".delete"));
}

// Lists the typed forms that start with @. A form that is not known or not closed stays plain
// text, while a recognised @Variant( whose content cannot be read gives an invalid value.
void TestConfigStore::valueText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("plain") << "abc" << QVariant(QStringLiteral("abc"));
    QTest::newRow("doubled at") << "@@x" << QVariant(QStringLiteral("@x"));
    QTest::newRow("byte array") << "@ByteArray(a b)" << QVariant(QByteArray("a b"));
    // The result is an empty byte array, which is a valid value, in contrast to @Invalid() in the
    // next row.
    QTest::newRow("empty byte array") << "@ByteArray()" << QVariant(QByteArray(""));
    QTest::newRow("invalid") << "@Invalid()" << QVariant();
    QTest::newRow("unknown form stays text")
        << "@Rect(1 2 3 4)" << QVariant(QStringLiteral("@Rect(1 2 3 4)"));
    QTest::newRow("unclosed byte array") << "@ByteArray(x" << QVariant(QStringLiteral("@ByteArray(x"));
    QTest::newRow("escaped byte array") << "@@ByteArray(x)" << QVariant(QStringLiteral("@ByteArray(x)"));
    QTest::newRow("variant int") << variantText(42) << QVariant(42);
    QTest::newRow("variant text") << variantText(QStringLiteral("ok")) << QVariant(QStringLiteral("ok"));
    QTest::newRow("variant date") << variantText(QDate(2024, 2, 29)) << QVariant(QDate(2024, 2, 29));

    // Damaged or foreign "@Variant(" texts read as invalid values.
    const QString good = variantText(42);
    QTest::newRow("variant empty") << "@Variant()" << QVariant();
    // Drops the bracket and two bytes of the number and closes the text again: six of the eight
    // stream bytes are left.
    QTest::newRow("variant truncated") << good.left(good.size() - 3) + ")" << QVariant();
    // The eight bytes of the number are intact, but two more follow. Bytes left over make the
    // whole value invalid.
    QTest::newRow("variant trailing bytes") << good.left(good.size() - 1) + "zz)" << QVariant();
    // The stream is well formed here; it is the type that the store does not accept.
    QTest::newRow("variant list type") << variantText(QVariantList{1, 2}) << QVariant();
    QTest::newRow("variant user type") << variantHex("0000007f 00000004 4576696c") << QVariant();
    QTest::newRow("variant pixmap type") << variantHex("00000041 00000000") << QVariant();
    // The length field claims 7ffffffe bytes while two follow, so it has to be checked before
    // memory is set aside for it.
    QTest::newRow("variant huge string") << variantHex("0000000a 7ffffffe 0041") << QVariant();
    // A string is stored as UTF-16, two bytes per character, so a length of 3 cannot be right even
    // though three bytes are there.
    QTest::newRow("variant odd string length") << variantHex("0000000a 00000003 7a7a7a") << QVariant();
    QTest::newRow("variant short int") << variantHex("00000002 0000") << QVariant();
    // 2 << 20 is 2,097,152 characters, more than the store is willing to decode.
    QTest::newRow("variant over size limit")
        << "@Variant(" + QString(2 << 20, QLatin1Char('a')) + ")" << QVariant();
}

void TestConfigStore::valueText()
{
    QFETCH(QString, text);
    QFETCH(QVariant, value);
    const QVariant result = ConfiguratorBackendDirect::textToValue(text);
    // Validity and type are compared first, since comparing two variants may convert one to the
    // type of the other and hide a wrong type.
    QCOMPARE(result.isValid(), value.isValid());
    QCOMPARE(result.userType(), value.userType());
    QCOMPARE(result, value);
}

// The two columns differ where the text does not survive unchanged. Trailing blanks are lost in
// reading, as writtenBytes() shows them still present in the file; leading blanks stay. A line
// break comes back as the blank it was written as.
void TestConfigStore::textRoundTrip_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");

    QTest::newRow("at") << "@x"
                        << "@x";
    QTest::newRow("byte array form as text") << "@ByteArray(x)"
                                             << "@ByteArray(x)";
    QTest::newRow("invalid form as text") << "@Invalid()"
                                          << "@Invalid()";
    QTest::newRow("trailing blanks") << "ab  "
                                     << "ab";
    QTest::newRow("blanks only") << "   "
                                 << "";
    QTest::newRow("leading blanks") << "  ab"
                                    << "  ab";
    QTest::newRow("unicode and equals") << "Давление=1"
                                        << "Давление=1";
    QTest::newRow("line break") << "a\nb"
                                << "a b";
}

void TestConfigStore::textRoundTrip()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    const QString file = path("roundtrip.ini");
    QFile::remove(file);
    ConfiguratorBackendDirect store;
    QVERIFY(saveText(store, file, written));
    store.open(ConfiguratorBackend::ModeRead, file);
    QVERIFY(store.readGroup(QStringLiteral("G")));
    // Differs from every expected text, so a key that was not found cannot pass for the empty
    // value of the "blanks only" row.
    QString text = QStringLiteral("<default>");
    store.string(QStringLiteral("k"), text);
    QCOMPARE(text, read);
}

// The upper limit is applied first and the lower one last, so the lower one wins when they cross:
// 5 with a maximum of 1 and a minimum of 3 goes to 1 and then to 3. Text that is not a number
// counts as 0, not as the minimum, which the rows with -5 show.
void TestConfigStore::valueIntLimits_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("result");

    QTest::newRow("within") << QByteArray("[G]\nn=5\n\n") << 9 << 0 << 5;
    QTest::newRow("above max") << QByteArray("[G]\nn=1200\n\n") << 999 << 0 << 999;
    QTest::newRow("below min") << QByteArray("[G]\nn=-4\n\n") << 9 << 0 << 0;
    QTest::newRow("min above max") << QByteArray("[G]\nn=5\n\n") << 1 << 3 << 3;
    QTest::newRow("missing") << QByteArray("[G]\nm=5\n\n") << 9 << 2 << 2;
    QTest::newRow("not a number") << QByteArray("[G]\nn=x7\n\n") << 9 << -5 << 0;
    QTest::newRow("invalid") << QByteArray("[G]\nn=@Invalid()\n\n") << 9 << -5 << 0;
}

void TestConfigStore::valueIntLimits()
{
    QFETCH(QByteArray, file);
    QFETCH(int, max);
    QFETCH(int, min);
    QFETCH(int, result);
    const QString name = path("int.ini");
    writeAll(name, file);
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, name);
    QVERIFY(store.readGroup(QStringLiteral("G")));
    // The 77 matters for writing. In reading it is not a fallback: the row with the missing key
    // expects its minimum, 2. Note the order of the limits, maximum before minimum.
    QCOMPARE(store.valueInt(QStringLiteral("n"), 77, max, min), result);
}

// A lookup starts behind the last key found and goes on from the top when it reaches the end. Keys
// asked for in file order are therefore found at once, but the position of the previous lookup can
// decide which of two equal keys is returned.
void TestConfigStore::keyLookup()
{
    const QString file = path("keys.ini");
    writeAll(file, "[G]\n"
                   "alpha=1\n"
                   "keyLonger=long\n"
                   "beta=2\n"
                   "twice=first\n"
                   "gamma=3\n"
                   "twice=second\n"
                   "p\\1\\portName=COM3\n"
                   "\n");
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    QVERIFY(store.readGroup(QStringLiteral("G")));

    // Reverse order: every lookup wraps around the buffer.
    QCOMPARE(store.valueInt(QStringLiteral("gamma"), 0, 99, 0), 3);
    QCOMPARE(store.valueInt(QStringLiteral("beta"), 0, 99, 0), 2);
    QCOMPARE(store.valueInt(QStringLiteral("alpha"), 0, 99, 0), 1);

    QString text = QStringLiteral("kept");
    // "key" must not match the line "keyLonger=long": the whole name up to the equals sign counts.
    // The text passed in stays untouched when nothing is found.
    store.loadString(QStringLiteral("key"), text);
    QCOMPARE(text, QStringLiteral("kept"));

    store.loadString(QStringLiteral("twice"), text);
    QCOMPARE(text, QStringLiteral("first"));
    // The same call as before gives the second line now, because the search goes on behind the
    // first.
    store.loadString(QStringLiteral("twice"), text);
    QCOMPARE(text, QStringLiteral("second"));

    store.beginGroup(QStringLiteral("p"), 0);
    // The open group and its index form the prefix, so the key looked for is p\1\portName.
    store.setArrayIndex(1);
    store.loadString(QStringLiteral("portName"), text);
    QCOMPARE(text, QStringLiteral("COM3"));
    store.endGroup();
    // Without the prefix the name must not be found in the tail of p\1\portName. The text is reset
    // inside the argument, so "none" is in place before the call.
    store.loadString(QStringLiteral("portName"), text = QStringLiteral("none"));
    QCOMPARE(text, QStringLiteral("none"));
}

void TestConfigStore::groupsInAnyOrder()
{
    const QString file = path("groups.ini");
    writeAll(file, "[A]\nk=a\n\n[B]\nk=b\n\n[C]\nk=c\n\n");
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    // The order goes back, forward and to the same group twice, and no writeGroup() comes between:
    // readGroup() has to drop the previous group by itself.
    for (const char *name : {"C", "A", "B", "B", "C"}) {
        QVERIFY2(store.readGroup(QLatin1String(name)), name);
        QString text;
        store.loadString(QStringLiteral("k"), text);
        QCOMPARE(text, QString(QLatin1Char(name[0])).toLower());
    }
    // An absent group is reported, and the store still finds the others afterwards.
    QVERIFY(!store.readGroup(QStringLiteral("D")));
    QVERIFY(store.readGroup(QStringLiteral("A")));
}

void TestConfigStore::missingFileAndGroup()
{
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, path("nothing-here.ini"));
    // With no file at all every group counts as present and its values keep their defaults. In an
    // existing file an absent group gives false, as groupsInAnyOrder() checks.
    QVERIFY(store.readGroup(QStringLiteral("ANY")));
    QString text = QStringLiteral("default");
    store.string(QStringLiteral("k"), text);
    QCOMPARE(text, QStringLiteral("default"));
    // Nothing there is nothing to keep aside.
    QVERIFY(store.isWhole({QStringLiteral("ANY")}));
    QVERIFY(store.close());

    QCOMPARE(loadText("[A]\nk=a\n\n", QStringLiteral("B"), QStringLiteral("k")), QStringLiteral("<default>"));

    // Not a regular file: a directory, and a device that never ends.
    for (const QString &name : {m_dir.path(), QStringLiteral("/dev/zero")}) {
        if (!QFileInfo::exists(name))
            continue;
        store.open(ConfiguratorBackend::ModeRead, name);
        QVERIFY(store.readGroup(QStringLiteral("ANY")));
        store.string(QStringLiteral("k"), text);
        QCOMPARE(text, QStringLiteral("default"));
        // Even with no groups asked for the answer is no: something is there under the name, but
        // it could not be read as a configuration.
        QVERIFY(!store.isWhole({}));
        QVERIFY(store.close());
    }
}

// Each row names the key to look up and what must still be read from the damaged bytes;
// "<default>" means that the key is not found.
void TestConfigStore::damagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    const QByteArray good = "[A]\nx=1\n\n[B]\nk=v\ny=2\n\n";
    QTest::newRow("crlf") << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\ny=2\r\n\r\n") << "B"
                          << "y"
                          << "2";
    // A line of nothing but CR and LF counts as empty and ends the group, so the key of group B
    // must not be visible from A.
    QTest::newRow("crlf ends group") << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n") << "A"
                                     << "k"
                                     << "<default>";
    // The text has 22 bytes and 17 remain, up to the end of the line "k=v".
    QTest::newRow("truncated last line") << good.left(good.size() - 5) << "B"
                                         << "k"
                                         << "v";
    // 14 bytes remain: the header of B and a lone "k" after it. Without an equals sign the line is
    // no key.
    QTest::newRow("truncated inside header") << good.left(14) << "B"
                                             << "k"
                                             << "<default>";
    QTest::newRow("byte-order mark") << QByteArray("\xef\xbb\xbf[B]\nk=v\n\n") << "B"
                                     << "k"
                                     << "v";
    QTest::newRow("byte-order mark and crlf") << QByteArray("\xef\xbb\xbf[B]\r\nk=v\r\n") << "B"
                                              << "k"
                                              << "v";
    QTest::newRow("no final line end") << QByteArray("[B]\nk=v") << "B"
                                       << "k"
                                       << "v";
    // The size is given because the first byte is zero, which would otherwise end the literal.
    // "[B" has no closing bracket, so it is not taken for the header and the real one further on
    // is found.
    QTest::newRow("garbage before group") << QByteArray("\x00\xff\xfe[B\n\x01\x02=\x03\n", 11) + good << "B"
                                          << "y"
                                          << "2";
    QTest::newRow("nul inside value") << QByteArray("[B]\nk=ab\0cd\n\n", 13) << "B"
                                      << "k"
                                      << "ab";
    // Each of the two bytes that are not UTF-8 turns into one replacement character, and the rest
    // of the value stays.
    QTest::newRow("invalid utf8") << QByteArray("[B]\nk=\xff\xfeok\n\n") << "B"
                                  << "k" << QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbdok");
    QTest::newRow("doubled key") << QByteArray("[B]\nk=one\nk=two\n\n") << "B"
                                 << "k"
                                 << "one";
    // A group runs to the next empty line, not to the next header, so "k" is found in A although a
    // line [B] stands before it.
    QTest::newRow("header without empty line") << QByteArray("[A]\nx=1\n[B]\nk=v\n\n") << "A"
                                               << "k"
                                               << "v";
    // A line of more than 120,000 bytes must neither break the reading nor hide the key behind it.
    QTest::newRow("long line") << "[B]\nq=" + QByteArray(120000, 'z') + "\nk=v\n\n"
                               << "B"
                               << "k"
                               << "v";
}

void TestConfigStore::damagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, group);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QCOMPARE(loadText(file, group, key), value);
}

// Separates files that are merely laid out differently, such as by an editor, from files of which
// a part is lost. The last line may lack the empty line after it, but not its own line end.
void TestConfigStore::wholeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("whole");

    const QByteArray good = "[A]\nx=1\n\n[B]\nk=v\n\n";
    const QByteArray crlf = QByteArray(good).replace("\n", "\r\n");
    QTest::newRow("as the store writes it") << good << true;
    // As an editor saves it.
    QTest::newRow("last group ends at the end") << good.chopped(1) << true;
    QTest::newRow("crlf") << crlf << true;
    QTest::newRow("crlf, last group ends at the end") << crlf.chopped(2) << true;
    QTest::newRow("byte-order mark") << "\xef\xbb\xbf" + good.chopped(1) << true;
    QTest::newRow("group without its empty line") << QByteArray("[A]\nx=1\n[B]\nk=v\n") << true;

    // 15 of the 18 bytes remain, so the text ends in "k=" with no line end.
    QTest::newRow("last line cut") << good.left(good.size() - 3) << false;
    QTest::newRow("cut inside the header") << good.left(11) << false;
    // What is left is a complete group A. The file fails because B, which the test asks for, is
    // not there.
    QTest::newRow("group missing") << good.left(9) << false;
    QTest::newRow("header not on a line of its own") << QByteArray("[A]\nx=1\n\n [B]\nk=v\n\n") << false;
    // An existing file without content is not whole, whereas a file that does not exist is, as
    // missingFileAndGroup() checks.
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("zeros") << QByteArray(good.size(), '\0') << false;
    QTest::newRow("zero in a value") << QByteArray("[A]\nx=1\n\n[B]\nk=\0v\n\n", 17) << false;
    QTest::newRow("byte-order mark only") << QByteArray("\xef\xbb\xbf") << false;
}

// A file is damaged only when something in it could not be read.
void TestConfigStore::wholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, whole);
    const QString name = path("whole.ini");
    writeAll(name, file);
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, name);
    // The expected results come from the bytes themselves: group A must be found whenever its
    // header is in the file, and x falls to its minimum of 0 when its line is not there.
    QCOMPARE(store.readGroup(QStringLiteral("A")), file.contains("[A]"));
    QCOMPARE(store.valueInt(QStringLiteral("x"), 0, 9, 0), file.contains("x=1") ? 1 : 0);
    // The result is left unchecked, since several rows have no readable group B; isWhole() has to
    // report that.
    store.readGroup(QStringLiteral("B"));
    QCOMPARE(store.isWhole({QStringLiteral("A"), QStringLiteral("B")}), whole);
    QVERIFY(store.close());
}

// graphic.ini announcing many graph rows whose groups are mostly missing: every group is asked
// for, and the file is still read about once.
void TestConfigStore::readIsOnePass()
{
    const int groups = 3000;
    QByteArray content = "[COMMON]\nconfCount=" + QByteArray::number(groups) + "\n\n";
    // Every tenth group exists, 300 of 3000, each with four lines including the empty one. With
    // the three lines of COMMON that makes 1203.
    for (int i = 0; i < groups; i += 10)
        content += "[G" + QByteArray::number(i) + "]\nv\\0\\m=" + QByteArray::number(i) + "\nv\\1\\m=x\n\n";
    const QString file = path("large.ini");
    writeAll(file, content);

    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    QVERIFY(store.readGroup(QStringLiteral("COMMON")));
    QCOMPARE(store.valueInt(QStringLiteral("confCount"), 0, 9999, 0), groups);
    for (int i = 0; i < groups; ++i) {
        QCOMPARE(store.readGroup(QStringLiteral("G%1").arg(i)), i % 10 == 0);
        store.beginGroup(QStringLiteral("v"), 0);
        QString text;
        store.loadString(QStringLiteral("m"), text);
        // For an absent group the text must stay empty: a value here would come from the group
        // read before.
        QCOMPARE(text, i % 10 == 0 ? QString::number(i) : QString());
        store.endGroup();
        store.writeGroup();
    }
    QVERIFY(store.isWhole({QStringLiteral("COMMON")}));
    // One pass to find the groups, then each group's own lines once.
    const int lines = content.count('\n');
    // The limit is 2406 lines. Scanning the file anew for each of the 3000 groups would read
    // millions.
    QVERIFY2(store.linesRead() <= 2 * lines, qPrintable(QString::number(store.linesRead())));
}

void TestConfigStore::readOverflowKeepsWhatFits()
{
    // 64 lines of 40,000 bytes: 62 fit beside "first=1", two are dropped, "last=2" fits again.
    const QString file = path("big.ini");
    QByteArray content = "[G]\nfirst=1\n";
    for (int i = 0; i < 64; ++i) {
        const QByteArray key = QByteArray::number(100 + i) + "=";
        // The key takes four bytes and the line end one, so 39,995 x's bring each line to exactly
        // 40,000 bytes.
        content += key + QByteArray(40000 - key.size() - 1, 'x') + "\n";
    }
    content += "last=2\n\n[H]\nk=h\n\n";
    writeAll(file, content);

    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    // One warning is expected for each dropped line. Qt Test fails the test if an announced
    // message does not come.
    for (int i = 0; i < 2; ++i)
        QTest::ignoreMessage(QtWarningMsg, "BUFFER GROUP READ OVERFLOW!");
    // The group still counts as found, and what fitted can be used; ioError() and isWhole() tell
    // that something was lost.
    QVERIFY(store.readGroup(QStringLiteral("G")));
    QVERIFY(store.ioError());
    QCOMPARE(store.valueInt(QStringLiteral("first"), 0, 9, 0), 1);
    QCOMPARE(store.valueInt(QStringLiteral("last"), 0, 9, 0), 2);
    QVERIFY(!store.isWhole({QStringLiteral("G")}));
    QString dropped = QStringLiteral("dropped");
    // The keys run from 100 to 163. Key 161 is the 62nd line and the last long one to fit, 162 the
    // first to be dropped.
    store.loadString(QStringLiteral("162"), dropped);
    QCOMPARE(dropped, QStringLiteral("dropped"));
    store.loadString(QStringLiteral("161"), dropped);
    QCOMPARE(dropped.size(), 39995);
    // The overflow concerns one group: the next one must be read as usual.
    QVERIFY(store.readGroup(QStringLiteral("H")));
    QString text;
    store.loadString(QStringLiteral("k"), text);
    QCOMPARE(text, QStringLiteral("h"));
}

void TestConfigStore::writeOverflowKeepsOldFile()
{
    const QString file = path("overflow.ini");
    // Both files are removed so that the first save makes no backup. A ".delete" file found at the
    // end could then only come from the save that has to fail.
    QFile::remove(file);
    QFile::remove(file + ".delete");
    ConfiguratorBackendDirect store;
    QVERIFY(saveText(store, file, QStringLiteral("old")));
    const QByteArray old = readAll(file);

    store.open(ConfiguratorBackend::ModeWrite, file);
    store.readGroup(QStringLiteral("G"));
    const QString piece(1000000, QLatin1Char('y'));
    QTest::ignoreMessage(QtWarningMsg, "BUFFER GROUP WRITE OVERFLOW!");
    // Three lines of about a million bytes each are more than one group can hold.
    for (int i = 0; i < 3; ++i)
        store.saveString(QStringLiteral("k%1").arg(i), piece);
    store.writeGroup();
    // After an overflow the replacement must not even begin: the old file is unchanged and no
    // backup of it was made.
    QVERIFY(!store.close());
    QCOMPARE(readAll(file), old);
    QVERIFY(!QFile::exists(file + ".delete"));
}

// Three saves in a row show that one earlier version is kept: the second save backs up "one", and
// the third puts "two" in its place.
void TestConfigStore::saveRotation()
{
    const QString file = path("rotation.ini");
    ConfiguratorBackendDirect store;

    QVERIFY(saveText(store, file, QStringLiteral("one")));
    QCOMPARE(readAll(file), QByteArray("[G]\nk=one\n\n"));
    QVERIFY(!QFile::exists(file + ".save"));
    QVERIFY(!QFile::exists(file + ".delete"));

    QVERIFY(saveText(store, file, QStringLiteral("two")));
    QCOMPARE(readAll(file), QByteArray("[G]\nk=two\n\n"));
    QCOMPARE(readAll(file + ".delete"), QByteArray("[G]\nk=one\n\n"));
    QVERIFY(!QFile::exists(file + ".save"));

    QVERIFY(saveText(store, file, QStringLiteral("three")));
    QCOMPARE(readAll(file), QByteArray("[G]\nk=three\n\n"));
    QCOMPARE(readAll(file + ".delete"), QByteArray("[G]\nk=two\n\n"));
    QVERIFY(!QFile::exists(file + ".save"));
}

void TestConfigStore::saveCannotCreateTemporary()
{
    const QString file = path("blocked.ini");
    writeAll(file, "[G]\nk=old\n\n");
    writeAll(file + ".delete", "older");
    // A folder with the name of the temporary file keeps the store from creating that file.
    QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("blocked.ini.save")));

    ConfiguratorBackendDirect store;
    QVERIFY(!saveText(store, file, QStringLiteral("new")));
    QVERIFY(store.ioError());
    QCOMPARE(readAll(file), QByteArray("[G]\nk=old\n\n"));
    // The old backup survives too, so nothing is removed before the new version has been written.
    QCOMPARE(readAll(file + ".delete"), QByteArray("older"));
}

// The step is passed as an int, which Qt Test can hold in a column without the enum being
// registered as a type, and is turned back in the test.
void TestConfigStore::failedCommitStep_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("saved");
    QTest::newRow("all steps succeed") << int(FaultyStore::None) << true;
    QTest::newRow("old backup cannot be removed") << int(FaultyStore::Remove) << false;
    QTest::newRow("backup cannot be made") << int(FaultyStore::Keep) << false;
    QTest::newRow("new version cannot be put in place") << int(FaultyStore::Replace) << false;
}

void TestConfigStore::failedCommitStep()
{
    QFETCH(int, step);
    QFETCH(bool, saved);
    const QString file = path("commit.ini");
    const QByteArray oldContent = "[G]\nk=old\n\n";
    const QByteArray newContent = "[G]\nk=new\n\n";
    writeAll(file, oldContent);
    // The old backup has to exist, or the store would have nothing to remove and that step would
    // not run.
    writeAll(file + ".delete", "older");

    FaultyStore store;
    store.failAt = FaultyStore::Step(step);
    QCOMPARE(saveText(store, file, QStringLiteral("new")), saved);

    // Up to the moment the new version is complete, the real name holds the old one.
    QVERIFY(!store.seenBeforeStep.isEmpty());
    for (const QByteArray &seen : qAsConst(store.seenBeforeStep))
        QCOMPARE(seen, oldContent);
    QCOMPARE(readAll(file), saved ? newContent : oldContent);
    // After a failure the backup is not checked: if the copy fails, the older backup has already
    // been removed.
    if (saved)
        QCOMPARE(readAll(file + ".delete"), oldContent);
    // The temporary file must be gone on either outcome, renamed after a success and deleted after
    // a failure.
    QVERIFY(!QFile::exists(file + ".save"));
    QCOMPARE(store.errorString().isEmpty(), saved);
}

// A rename is on the disk only once its folder is: the new file's data is flushed before it takes
// the name, and the folder after the renames, so that a power cut leaves the old or the new file.
void TestConfigStore::saveFlushesFileThenFolder()
{
    const QString file = path("flushed.ini");
    QFile::remove(file);
    QFile::remove(file + ".delete");
    FaultyStore first;
    QVERIFY(saveText(first, file, QStringLiteral("one")));
    // With no earlier version there is nothing to remove or keep, so those two steps are absent.
    QCOMPARE(first.steps, (QStringList{"sync file", "replace", "sync folder"}));

    FaultyStore second;
    // Puts an old backup in place, so that the second save goes through all five steps.
    writeAll(file + ".delete", "older");
    QVERIFY(saveText(second, file, QStringLiteral("two")));
    QCOMPARE(second.steps, (QStringList{"sync file", "remove", "keep", "replace", "sync folder"}));
    // What gets flushed is the folder that holds the file, as that is where the new name is
    // recorded.
    QCOMPARE(second.syncedFolder, QFileInfo(file).absolutePath());
#if defined(Q_OS_UNIX)
    // The system flushes a folder it can open; a temporary folder is one.
    QVERIFY(second.folderSynced);
#endif

    // A save that failed put nothing in place: there is no rename to flush.
    FaultyStore failed;
    failed.failAt = FaultyStore::Replace;
    QVERIFY(!saveText(failed, file, QStringLiteral("three")));
    QVERIFY(!failed.steps.contains(QStringLiteral("sync folder")));
}

// The folder could not be flushed after the rename: the new file has its name but may not keep
// it, so the save is a failed one, with the system's reason.
void TestConfigStore::failedFolderFlushFailsTheSave()
{
    const QString file = path("folderflush.ini");
    writeAll(file, "[G]\nk=old\n\n");
    FaultyStore store;
    store.failAt = FaultyStore::SyncFolder;
    QVERIFY(!saveText(store, file, QStringLiteral("new")));
    QCOMPARE(store.steps.last(), QStringLiteral("sync folder"));
    // FaultyStore sets EIO as its last act before returning, and the store must pass on that
    // reason. The content of the file is not checked, as the rename has already happened.
    QCOMPARE(store.errorString(), QString::fromLocal8Bit(std::strerror(EIO)));
    QVERIFY(!QFile::exists(file + ".save"));
}

// On a first save there is no old version to fall back on, so a failure has to leave none of the
// three names behind.
void TestConfigStore::firstSaveFailureLeavesNoPartialFile()
{
    const QString file = path("fresh.ini");
    QFile::remove(file);
    FaultyStore store;
    store.failAt = FaultyStore::Replace;
    QVERIFY(!saveText(store, file, QStringLiteral("new")));
    QVERIFY(!QFile::exists(file));
    QVERIFY(!QFile::exists(file + ".delete"));
    QVERIFY(!QFile::exists(file + ".save"));
}

namespace {
// Kept outside the class because a message handler is a plain function and cannot carry an object
// with it.
QStringList s_messages;
void keepMessage(QtMsgType, const QMessageLogContext &, const QString &text)
{
    s_messages << text;
}
} // namespace

// A file of defaults would print one line per key: only when asked for.
void TestConfigStore::missingKeysQuietUnlessAsked()
{
    s_messages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    loadText("[B]\nk=v\n\n", QStringLiteral("B"), QStringLiteral("absent"));
    // Counted before the category is switched on. The list is not cleared in between, so the last
    // check covers both loads, and its single message must come from the second.
    const int quiet = s_messages.filter(QStringLiteral("VALUE NOT FOUND")).size();
    QLoggingCategory::setFilterRules(QStringLiteral("pelmix.configstore.debug=true"));
    loadText("[B]\nk=v\n\n", QStringLiteral("B"), QStringLiteral("absent"));
    QLoggingCategory::setFilterRules(QString());
    // The handler and the filter rules are put back before the checks, since a failed check
    // returns at once and would leave them changed for the following tests.
    qInstallMessageHandler(previous);
    QCOMPARE(quiet, 0);
    QCOMPARE(s_messages.filter(QStringLiteral("VALUE NOT FOUND")).size(), 1);
}

void TestConfigStore::fullDiskLeavesNoSaveFile()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    const QString file = path("full.ini");
    writeAll(file, "[G]\nk=old\n\n");
    // Writing to /dev/full fails as on a full disk. The link under the temporary name sends the
    // store's output there.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), file + ".save"));
    ConfiguratorBackendDirect store;
    QVERIFY(!saveText(store, file, QStringLiteral("new")));
    // The reason has to be the failed write itself, not the result of the clean-up that follows
    // it.
    QCOMPARE(store.errorString(), QString::fromLocal8Bit(std::strerror(ENOSPC)));
    QCOMPARE(readAll(file), QByteArray("[G]\nk=old\n\n"));
    // Asks about the link itself, since exists() would answer for the device it points to.
    QVERIFY(!QFileInfo(file + ".save").isSymLink());
    QVERIFY(!QFile::exists(file + ".delete"));
}

void TestConfigStore::parametersRoundTrip()
{
    // The parameters get the addresses of the caption and the list, so both are declared first and
    // outlive them.
    const QString caption;
    QList<ListItem> items{{QStringLiteral("a"), 0}};
    ParameterDouble d(&caption, qQNaN(), qQNaN(), 0);
    ParameterFloat f(&caption, qQNaN(), qQNaN(), 0);
    // With both limits at the same number nothing is cut off: the -42 set below reaches the file.
    ParameterInt i(&caption, 2147483647, 2147483647, 0);
    ParameterEnum e(&caption, &items, 0);
    ParameterString s(&caption, 32, 0);
    ParameterTime t(&caption, 0);
    ParameterDate dt(&caption, 0);
    ParameterDateTime dtt(&caption, 0);
    ParameterHostAddress h(&caption, 0);
    ParameterPath pa(&caption, 0);
    ParameterStyle st(&caption, 0);
    d.setValue(0.1);
    f.setValue(0.1f);
    i.setValue(-42);
    // The list has no code -1, yet setValue() takes it. It is written as an unsigned 16-bit
    // number, 65535, and refused when it is read back.
    e.setValue(-1);
    s.setText(QStringLiteral("@Тест 1"));
    t.setValue(QTime(12, 34, 56, 789));
    dt.setValue(QDate(2024, 2, 29));
    dtt.setValue(QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3)));
    h.setValue(QHostAddress(QStringLiteral("192.168.0.1")));
    pa.setValue(QStringLiteral("C:/data/conf.ini"));

    const QString file = path("parameters.ini");
    QFile::remove(file);
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeWrite, file);
    store.readGroup(QStringLiteral("DEVICE"));
    // The style parameter is left out, as it can be neither saved nor loaded. The type numbers
    // serve as keys, which explains the names in the expected file.
    const QList<HParameter *> all{&d, &f, &i, &e, &s, &t, &dt, &dtt, &h, &pa};
    // parametr() saves or loads depending on the mode of the store, so the same loop serves for
    // reading further down.
    for (HParameter *p : all)
        store.parametr(QString::number(p->type()), p);
    QTest::ignoreMessage(QtWarningMsg, "Configurator::saveParametr ERROR");
    // This leaves a warning and no line in the file, and close() still reports success.
    store.parametr(QStringLiteral("style"), &st);
    store.writeGroup();
    QVERIFY(store.close());
    QCOMPARE(readAll(file), QByteArray("[DEVICE]\n"
                                       "0=0.1\n"
                                       "1=0.10000000149011612\n" // the float widened by QVariant
                                       "2=-42\n"
                                       "3=65535\n"
                                       "4=@@\xd0\xa2\xd0\xb5\xd1\x81\xd1\x82 1\n"
                                       "6=12:34:56.789\n"
                                       "7=2024-02-29\n"
                                       "8=2024-02-29T01:02:03.000\n"
                                       "9=192.168.0.1\n"
                                       "10=C:/data/conf.ini\n"
                                       "\n"));

    // Fresh parameters with narrower limits: a value the parameter cannot take (outside its
    // limits, a code its list lacks) is not taken and is noted; a text is cut to its field.
    ParameterDouble d2(&caption, 0.0, 1.0, 0);
    ParameterFloat f2(&caption, qQNaN(), qQNaN(), 0);
    // The stored -42 lies outside -10 to 10, so the parameter must stay at 0 instead of moving to
    // the nearest limit.
    ParameterInt i2(&caption, -10, 10, 0);
    ParameterEnum e2(&caption, &items, 0);
    ParameterString s2(&caption, 4, 0);
    ParameterTime t2(&caption, 0);
    ParameterDate dt2(&caption, 0);
    ParameterDateTime dtt2(&caption, 0);
    ParameterHostAddress h2(&caption, 0);
    ParameterPath pa2(&caption, 0);
    store.open(ConfiguratorBackend::ModeRead, file);
    QVERIFY(store.readGroup(QStringLiteral("DEVICE")));
    const QList<HParameter *> fresh{&d2, &f2, &i2, &e2, &s2, &t2, &dt2, &dtt2, &h2, &pa2};
    for (HParameter *p : fresh)
        store.parametr(QString::number(p->type()), p);
    QTest::ignoreMessage(QtWarningMsg, "Configurator::loadParametr ERROR");
    store.parametr(QStringLiteral("style"), &st);
    QVERIFY(store.close());

    QCOMPARE(d2.value(), 0.1);
    // The file holds the digits of the widened double, and narrowing them gives exactly the same
    // float again.
    QCOMPARE(f2.value, 0.1f);
    QCOMPARE(i2.value(), 0);
    QCOMPARE(e2.value(), qint16(0));
    // Each note names the group, the key, the refused text and what stays in force. For the list
    // parameter that is the caption "a", not its code 0.
    QCOMPARE(store.replacedValues(), (QStringList{"[DEVICE] 2=-42 → 0", "[DEVICE] 3=65535 → a"}));
    // The field holds four characters and the @ is one of them, so "@Тест 1" is cut to "@Тес". The
    // doubled sign in the file does not count.
    QCOMPARE(s2.value(), QStringLiteral("@Тес"));
    QCOMPARE(t2.value(), QTime(12, 34, 56, 789));
    QCOMPARE(dt2.value(), QDate(2024, 2, 29));
    QCOMPARE(dtt2.value(), QDateTime(QDate(2024, 2, 29), QTime(1, 2, 3)));
    QCOMPARE(h2.value(), QHostAddress(QStringLiteral("192.168.0.1")));
    QCOMPARE(pa2.value(), QStringLiteral("C:/data/conf.ini"));
}

// A key that is not in the file must leave the parameter as it is, with no reset to a default.
void TestConfigStore::parametersMissingKeysUnchanged()
{
    const QString file = path("noparameters.ini");
    writeAll(file, "[DEVICE]\nother=1\n\n");
    const QString caption;
    QList<ListItem> items{{QStringLiteral("a"), 0}};
    ParameterDouble d(&caption, 0.0, 10.0, 0);
    ParameterEnum e(&caption, &items, 0);
    ParameterString s(&caption, 8, 0);
    ParameterTime t(&caption, 0);
    d.setValue(2.5);
    // 7 is not in the list either, but it stays: the check applies to a code that was read, and
    // here none is.
    e.setValue(7);
    s.setText(QStringLiteral("keep"));
    t.setValue(QTime(1, 2));

    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, file);
    QVERIFY(store.readGroup(QStringLiteral("DEVICE")));
    for (HParameter *p : QList<HParameter *>{&d, &e, &s, &t})
        store.loadParametr(QStringLiteral("missing"), p);
    QCOMPARE(d.value(), 2.5);
    QCOMPARE(e.value(), qint16(7));
    QCOMPARE(s.value(), QStringLiteral("keep"));
    QCOMPARE(t.value(), QTime(1, 2));
}

// Runs without a graphical application, so the tests need no display.
QTEST_GUILESS_MAIN(TestConfigStore)
#include "tst_configstore.moc"
