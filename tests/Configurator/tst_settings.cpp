/*
 * Checks how Settings keeps its values in a conf file and reacts when they change. A test creates
 * a Settings with an owner of its own, so it starts from the defaults, while the conf path is
 * shared and is rewritten or removed before a test relies on its content. The helpers save and
 * load pass the same serialize call through a ConfiguratorBackendDirect opened for writing or
 * reading. ActionLog must be attached before the step under test, because it records signals as
 * they fire and the tests compare their order. The remaining tests cover the save question, the
 * locale, font scaling, search choices, reads from a second thread and the command line switches.
 */
#include "commontexts.h"
#include "configuratorbackenddirect.h"
#include "settings.h"
#include "watchdog.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <thread>

namespace {

// A file that cannot be opened gives a marker text, so a comparison tells it apart from an empty
// file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Records the change actions in the order they fire.
class ActionLog
{
public:
    // The connections use s as their context and capture this log, so the log must stay alive for
    // as long as s can still emit.
    explicit ActionLog(Settings *s)
    {
        add(s, &Settings::signalReopenCurrentItem, "reopen");
        add(s, &Settings::signalReselectCurrentItem, "reselect");
        add(s, &Settings::signalUpdateTreeData, "tree");
        add(s, &Settings::signalDeviceModelUpdate, "deviceModel");
        add(s, &Settings::signalUpdateHeaderFont, "headerFont");
        add(s, &Settings::signalApplyColorScheme, "colorScheme");
        add(s, &Settings::signalUpdateItemSizes, "itemSizes");
        add(s, &Settings::signalUpdateActionStates, "actionStates");
        add(s, &Settings::signalCloseLogMenuRequest, "closeLog");
        add(s, &Settings::signalOpenLogMenuRequest, "openLog");
        add(s, &Settings::signalCloseGraphMenuRequest, "closeGraph");
        // The argument goes into the recorded text, so a test sees which value was announced and
        // not just that the signal fired.
        QObject::connect(s, &Settings::signalSelectUserParametersChanged, s, [this](bool v) {
            actions << (v ? "userParameters(true)" : "userParameters(false)");
        });
        // The number takes its shortest usual form: 1.5 is recorded as "fontScale(1.5)".
        QObject::connect(s, &Settings::signalFontScaleChanged, s,
                         [this](double f) { actions << QStringLiteral("fontScale(%1)").arg(f); });
    }
    QStringList actions;

private:
    // The template accepts a pointer to any signal, and the lambda without parameters lets Qt drop
    // the arguments a signal may carry. Only the pointer to the name is captured, so callers must
    // pass text that outlives the connection, such as a literal.
    template <typename Signal> void add(Settings *s, Signal signal, const char *name)
    {
        QObject::connect(s, signal, s, [this, name] { actions << QLatin1String(name); });
    }
};

} // namespace

// A Q_OBJECT class declared in a .cpp file needs its moc output included at the end of that same
// file, or the link fails.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    // The directory is deleted together with the test object, so conf files do not outlast the
    // run.
    QTemporaryDir m_dir;
    // Set once in initTestCase. What one test leaves here is still present when the next one
    // starts.
    QString m_file;
    void writeConf(const QByteArray &settingsBody);
    // Returns what closing the store reports, so a test can require that the write succeeded.
    bool save(Settings *settings);
    // The values the store did not take.
    QStringList load(Settings *settings);

private slots:
    // Qt Test runs this slot before all the others. A slot ending in _data fills the table for the
    // slot of the same name, which then runs once per row.
    void initTestCase();
    void freshValuesWritten();
    void roundTrip();
    void readCorrections_data();
    void readCorrections();
    void choiceOutsideItsList_data();
    void choiceOutsideItsList();
    void damagedConfKeepsDefaults_data();
    void damagedConfKeepsDefaults();
    void changeActions_data();
    void changeActions();
    void equalValueChangesNothing();
    void logDisplayReopensLog();
    void saveQuestion_data();
    void saveQuestion();
    void decimalSeparatorFollowsSetting();
    void fontScale_data();
    void fontScale();
    void searchOptions();
    void readFromPortThread();
    void extendedMode_data();
    void extendedMode();
};

void TestSettings::initTestCase()
{
    // Created once for the whole run, unlike Settings. Its locale is what
    // decimalSeparatorFollowsSetting examines.
    CommonTexts::create();
    m_file = m_dir.filePath(QStringLiteral("conf.ini"));
}

// Replaces the whole file, so no line of an earlier test survives. A failed open marks the test as
// failed but returns only from this helper. The data is on disk when the helper returns, because
// the QFile is closed as it leaves scope.
void TestSettings::writeConf(const QByteArray &settingsBody)
{
    QFile f(m_file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(settingsBody);
}

// The group is read before the values are serialized and written after them. The mode passed to
// open is what makes this a save, since load makes the same calls in the same order.
bool TestSettings::save(Settings *settings)
{
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeWrite, m_file);
    store.readGroup(QStringLiteral("SETTINGS"));
    settings->serialize(&store);
    store.writeGroup();
    return store.close();
}

// The refused values are collected while serializing and returned as a list of their own, which
// stays usable after the store is gone.
QStringList TestSettings::load(Settings *settings)
{
    ConfiguratorBackendDirect store;
    store.open(ConfiguratorBackend::ModeRead, m_file);
    store.readGroup(QStringLiteral("SETTINGS"));
    settings->serialize(&store);
    store.writeGroup();
    store.close();
    return store.replacedValues();
}

void TestSettings::freshValuesWritten()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    QVERIFY(s);
    s->item(idGeometryLog).setValue(QByteArray::fromHex("0fa0"));
    // Without an old file, the text compared below can come only from this save.
    QFile::remove(m_file);
    QVERIFY(save(s));
    // The full text pins the key order and the form of each kind of value: flags as true or false,
    // numbers in decimal, byte arrays as lower case hex, and a blank line to end the group.
    // idGeometryMain is empty here, while roundTrip installs mainWindowGeometry and gets 01ff.
    QCOMPARE(readAll(m_file), QByteArray("[SETTINGS]\n"
                                         "prFontScaleFactor=1\n"
                                         "prSearchLimit=1\n"
                                         "prSearchMode=0\n"
                                         "idSplitterMain=250\n"
                                         "idSplitterDev=250\n"
                                         "idSelectUserParameters=false\n"
                                         "idParNameRightAlign=false\n"
                                         "idIsDisplayIconDevice=true\n"
                                         "idIsDisplayIconManufacture=false\n"
                                         "idIsDisplayInfoDevice=true\n"
                                         "idLogHideInfo=false\n"
                                         "idLogShowMsec=false\n"
                                         "idReadAfterSearch=false\n"
                                         "idMeasureAfterSearch=true\n"
                                         "idIsUpdatePortOnStart=false\n"
                                         "idIsOpenLogOnSuccess=false\n"
                                         "idIsReadMenuAfterWrite=false\n"
                                         "idTreeDisplayAddress=false\n"
                                         "idTreeDisplayId=false\n"
                                         "idIsSaveOnClose=true\n"
                                         "idHeaderFontMode=1\n"
                                         "idDisplayType=1\n"
                                         "idDisplayMonitor=true\n"
                                         "idLogDisplay=2\n"
                                         "idTableItemSizeMode=1\n"
                                         "idColorScheme=0\n"
                                         "idFloatDec=0\n"
                                         "idFloatFormat=0\n"
                                         "idGeometryMain=\n"
                                         "idGeometryLog=0fa0\n"
                                         "\n"));
    // Once the file is written, no change may be left marked as unsaved.
    QVERIFY(!s->changed);
}

void TestSettings::roundTrip()
{
    // The marker differs from an empty geometry, so a callback that never ran cannot pass for one
    // that delivered nothing.
    QByteArray restored = "<not restored>";
    {
        QObject owner;
        Settings::create(&owner);
        Settings *s = Settings::instance();
        // The main window geometry is fetched through this callback during the save. The test
        // never sets idGeometryMain itself, yet finds 01ff in it afterwards.
        s->mainWindowGeometry = [] { return QByteArray::fromHex("01ff"); };
        // Each value set here differs from its default, for example -17 against 250 and false
        // against true. A value lost on the way to the file or back would therefore show up as the
        // default.
        s->setValue(idSplitterMain, -17);
        s->setValue(idMeasureAfterSearch, false);
        s->setValue(idTreeDisplayId, true);
        s->setValue(idColorScheme, 2u);
        s->setValue(idGeometryLog, QByteArray::fromHex("0fa0"));
        s->setFontScaleFactor(1.3);
        s->prSearchLimit.setValue(2);
        s->prSearchMode.setValue(1);
        QVERIFY(save(s));
        QCOMPARE(s->value(idGeometryMain).toByteArray(), QByteArray::fromHex("01ff"));
    }
    // The line breaks on both sides make this match a complete line, not part of a longer key or
    // value.
    QVERIFY(readAll(m_file).contains("\nidGeometryMain=01ff\n"));

    // A second Settings reads the file, so the values checked below must come from the file and
    // not from memory. The pointer is fetched again because the first object belonged to the scope
    // that has ended.
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    s->restoreMainWindowGeometry = [&restored](const QByteArray &g) { restored = g; };
    ActionLog log(s);
    load(s);
    QCOMPARE(s->value(idSplitterMain), QVariant(-17));
    QCOMPARE(s->value(idMeasureAfterSearch), QVariant(false));
    QCOMPARE(s->value(idTreeDisplayId), QVariant(true));
    QCOMPARE(s->value(idColorScheme), QVariant(2u));
    QCOMPARE(s->value(idGeometryLog).toByteArray(), QByteArray::fromHex("0fa0"));
    QCOMPARE(restored, QByteArray::fromHex("01ff"));
    QCOMPARE(s->fontScaleFactor(), 1.3);
    // The stored code 2 stands for addresses up to 63, and mode 1 is not the single device mode.
    // This checks that the derived answers follow the codes that were read.
    QCOMPARE(s->searchAddressLimit(), 63);
    QVERIFY(!s->isSearchSingleDevice());
    QVERIFY(s->isDarkColorScheme());
    // Reading runs no change action; only a factor other than 1 is applied to the fonts.
    QCOMPARE(log.actions, QStringList{QStringLiteral("fontScale(1.3)")});
    // Taking values from the file does not count as a change that needs saving.
    QVERIFY(!s->changed);
}

// Each row is one conf line and its expected outcome. An index of -1 means the value is the font
// factor, which is not reached through value(index). The column changed tells whether reading
// itself alters a setting, and refused whether the store notes a replaced value.
void TestSettings::readCorrections_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("refused");

    // A value that is not valid keeps the default, runs nothing and is noted.
    QTest::newRow("colour scheme 7") << QByteArray("idColorScheme=7") << int(idColorScheme) << QVariant(0u)
                                     << QStringList() << false << true;
    QTest::newRow("colour scheme 99") << QByteArray("idColorScheme=99") << int(idColorScheme) << QVariant(0u)
                                      << QStringList() << false << true;
    // The accepted counterpart to the rows above: 2 is kept, and no note is made.
    QTest::newRow("colour scheme 2 in range") << QByteArray("idColorScheme=2") << int(idColorScheme)
                                              << QVariant(2u) << QStringList() << false << false;
    QTest::newRow("colour scheme no number") << QByteArray("idColorScheme=dark") << int(idColorScheme)
                                             << QVariant(0u) << QStringList() << false << true;
    QTest::newRow("log display 9") << QByteArray("idLogDisplay=9") << int(idLogDisplay) << QVariant(2u)
                                   << QStringList() << false << true;
    QTest::newRow("item size 5") << QByteArray("idTableItemSizeMode=5") << int(idTableItemSizeMode)
                                 << QVariant(1u) << QStringList() << false << true;
    QTest::newRow("header font 3") << QByteArray("idHeaderFontMode=3") << int(idHeaderFontMode)
                                   << QVariant(1u) << QStringList() << false << true;
    QTest::newRow("display type 4") << QByteArray("idDisplayType=4") << int(idDisplayType) << QVariant(1u)
                                    << QStringList() << false << true;
    // A flag accepts 0 as false, so this differs from the default true without being a correction.
    QTest::newRow("display monitor uncorrected") << QByteArray("idDisplayMonitor=0") << int(idDisplayMonitor)
                                                 << QVariant(false) << QStringList() << false << false;
    QTest::newRow("float format 5") << QByteArray("idFloatFormat=5") << int(idFloatFormat) << QVariant(0u)
                                    << QStringList() << false << true;
    // A stored true is valid text, so it is not refused, yet it does not survive loading. The
    // setting ends as false, its action fires with false, and Settings counts as changed because
    // it now differs from the file.
    QTest::newRow("user parameters true")
        << QByteArray("idSelectUserParameters=true") << int(idSelectUserParameters) << QVariant(false)
        << QStringList{"userParameters(false)"} << true << false;
    // Flags are read without regard to letter case, and the next two rows show that 0 and 1 are
    // accepted as well.
    QTest::newRow("bool FALSE") << QByteArray("idIsSaveOnClose=FALSE") << int(idIsSaveOnClose)
                                << QVariant(false) << QStringList() << false << false;
    QTest::newRow("bool 0") << QByteArray("idMeasureAfterSearch=0") << int(idMeasureAfterSearch)
                            << QVariant(false) << QStringList() << false << false;
    QTest::newRow("bool 1") << QByteArray("idLogShowMsec=1") << int(idLogShowMsec) << QVariant(true)
                            << QStringList() << false << false;
    // The default here is true, so the row proves that empty text is refused and not simply read
    // as false.
    QTest::newRow("bool empty") << QByteArray("idMeasureAfterSearch=") << int(idMeasureAfterSearch)
                                << QVariant(true) << QStringList() << false << true;
    QTest::newRow("bool other text") << QByteArray("idLogShowMsec=yes") << int(idLogShowMsec)
                                     << QVariant(false) << QStringList() << false << true;
    // The whole text must be a number. The leading 12 is not used, and the splitter keeps 250.
    QTest::newRow("int not a number") << QByteArray("idSplitterDev=12px") << int(idSplitterDev) << QVariant(250)
                                      << QStringList() << false << true;
    // One bad digit refuses the whole value: the valid first byte 0f is not kept, and the array
    // stays empty.
    QTest::newRow("bad hex") << QByteArray("idGeometryLog=0fzz") << int(idGeometryLog) << QVariant(QByteArray())
                             << QStringList() << false << true;
    // Hex digits may mix upper and lower case when read, although saving writes lower case.
    QTest::newRow("hex") << QByteArray("idGeometryLog=0fA0") << int(idGeometryLog)
                         << QVariant(QByteArray::fromHex("0fa0")) << QStringList() << false << false;
    // A factor out of range in the file falls back to 1, whereas setFontScaleFactor, tested in
    // fontScale, brings the same 2.5 down to 1.8.
    QTest::newRow("font factor 2.5") << QByteArray("prFontScaleFactor=2.5") << -1 << QVariant(1.0)
                                     << QStringList() << false << true;
    QTest::newRow("font factor 100") << QByteArray("prFontScaleFactor=100") << -1 << QVariant(1.0)
                                     << QStringList() << false << true;
    // NaN compares false with both limits, so a plain range test alone may not catch it.
    QTest::newRow("font factor nan") << QByteArray("prFontScaleFactor=nan") << -1 << QVariant(1.0)
                                     << QStringList() << false << true;
    QTest::newRow("font factor 1.5") << QByteArray("prFontScaleFactor=1.5") << -1 << QVariant(1.5)
                                     << QStringList{"fontScale(1.5)"} << false << false;
}

void TestSettings::readCorrections()
{
    QFETCH(QByteArray, line);
    QFETCH(int, index);
    QFETCH(QVariant, value);
    QFETCH(QStringList, actions);
    QFETCH(bool, changed);
    QFETCH(bool, refused);
    // The extra line break leaves a blank line after the entry, the way a saved group ends.
    writeConf("[SETTINGS]\n" + line + "\n\n");

    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    ActionLog log(s);
    const QStringList replaced = load(s);
    // Rows with a negative index compare the font factor, and the others look up the setting by
    // its index.
    if (index < 0)
        QCOMPARE(QVariant(s->fontScaleFactor()), value);
    else
        QCOMPARE(s->value(index), value);
    QCOMPARE(log.actions, actions);
    QCOMPARE(s->changed, changed);
    // The note names the group, the key and the value as the file holds it.
    QCOMPARE(replaced.size(), refused ? 1 : 0);
    // For the line idColorScheme=7 the note must begin with "[SETTINGS] idColorScheme=7". Whatever
    // follows is left open and is shown if the check fails.
    if (refused)
        QVERIFY2(replaced.first().startsWith(QStringLiteral("[SETTINGS] ") + QString::fromUtf8(line)),
                 qPrintable(replaced.first()));
}

// The columns limit and mode hold the codes expected after reading. The defaults are 1 and 0, so
// the accepted codes 2 and 1 can be told from a fallback.
void TestSettings::choiceOutsideItsList_data()
{
    QTest::addColumn<QByteArray>("lines");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("mode");

    QTest::newRow("in the lists") << QByteArray("prSearchLimit=2\nprSearchMode=1") << 2 << 1;
    // Only the bad entry falls back: the limit becomes 1 while the valid mode 1 beside it is kept.
    QTest::newRow("range 77") << QByteArray("prSearchLimit=77\nprSearchMode=1") << 1 << 1;
    QTest::newRow("range -1") << QByteArray("prSearchLimit=-1\nprSearchMode=1") << 1 << 1;
    QTest::newRow("mode 9") << QByteArray("prSearchLimit=2\nprSearchMode=9") << 2 << 0;
    // A code is stored as its 16 bits: a number beyond them is no code of the list.
    QTest::newRow("mode 65537") << QByteArray("prSearchLimit=2\nprSearchMode=65537") << 2 << 0;
    // Cut to 16 bits, 65538 would become 2 (65538 - 65536), and so would -65534 in the next row.
    // Since 2 is a valid code, the range must be checked before the number is narrowed.
    QTest::newRow("range 65538") << QByteArray("prSearchLimit=65538\nprSearchMode=1") << 1 << 1;
    QTest::newRow("range -65534") << QByteArray("prSearchLimit=-65534\nprSearchMode=1") << 1 << 1;
}

// A choice outside its list takes its default, as a number takes its limits, and the default is
// what is written back.
void TestSettings::choiceOutsideItsList()
{
    QFETCH(QByteArray, lines);
    QFETCH(int, limit);
    QFETCH(int, mode);
    writeConf("[SETTINGS]\n" + lines + "\n\n");

    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    load(s);
    QCOMPARE(int(s->prSearchLimit.value()), limit);
    QCOMPARE(int(s->prSearchMode.value()), mode);
    QVERIFY(s->prSearchLimit.hasValidValue());
    QVERIFY(s->prSearchMode.hasValidValue());
    // Saving straight after loading shows that the corrected code replaces the bad text in the
    // file.
    QVERIFY(save(s));
    const QByteArray written = readAll(m_file);
    // The closing line break matters: without it, an expected 1 would also match a line holding 1
    // followed by more digits.
    QVERIFY(written.contains("\nprSearchLimit=" + QByteArray::number(limit) + "\n"));
    QVERIFY(written.contains("\nprSearchMode=" + QByteArray::number(mode) + "\n"));
}

void TestSettings::damagedConfKeepsDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("splitter");
    QTest::addColumn<uint>("scheme");

    // A null array stands for no file at all, which the test tells apart from a file without
    // content.
    QTest::newRow("no file") << QByteArray() << 250 << 0u;
    QTest::newRow("other group only") << QByteArray("[PORTS]\nidSplitterMain=5\n\n") << 250 << 0u;
    // Windows line ends must not become part of a value, or 5 followed by a carriage return would
    // fail as a number.
    QTest::newRow("crlf") << QByteArray("[SETTINGS]\r\nidSplitterMain=5\r\nidColorScheme=1\r\n\r\n") << 5
                          << 1u;
    // The file stops inside a key. The complete line before it still counts, and the cut one
    // leaves the colour scheme at 0.
    QTest::newRow("truncated") << QByteArray("[SETTINGS]\nidSplitterMain=5\nidColorSch") << 5 << 0u;
    // The first entry of a repeated key wins, so the result is 5 and not 6.
    QTest::newRow("doubled key") << QByteArray("[SETTINGS]\nidSplitterMain=5\nidSplitterMain=6\n\n") << 5
                                 << 0u;
    // The length is given because the text starts with a zero byte, at which a plain C string
    // would end. The broken header is passed over, and the group is found at the intact one after
    // it.
    QTest::newRow("garbage") << QByteArray("\x00\x01[SETTINGS\xff\n[SETTINGS]\n\x02\x03\nidColorScheme=2\n",
                                           43)
                             << 250 << 2u;
}

void TestSettings::damagedConfKeepsDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(int, splitter);
    QFETCH(uint, scheme);
    // Earlier tests leave their conf behind, so the row without a file works only if it is removed
    // first.
    QFile::remove(m_file);
    if (!file.isNull())
        writeConf(file);

    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    load(s);
    QCOMPARE(s->value(idSplitterMain).toInt(), splitter);
    QCOMPARE(s->value(idColorScheme).toUInt(), scheme);
    // None of the rows contains these keys, so they must hold their defaults whatever the damage.
    // The limit of 15 follows from the default code 1.
    QCOMPARE(s->value(idIsSaveOnClose), QVariant(true));
    QCOMPARE(s->fontScaleFactor(), 1.0);
    QCOMPARE(s->searchAddressLimit(), 15);
}

// Every value differs from its default, since setting an equal value triggers nothing. The lists
// are compared in order: a new header font must fire headerFont before colorScheme.
void TestSettings::changeActions_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QStringList>("actions");

    QTest::newRow("user parameters") << int(idSelectUserParameters) << QVariant(true)
                                     << QStringList{"userParameters(true)"};
    QTest::newRow("device icon") << int(idIsDisplayIconDevice) << QVariant(false) << QStringList{"reopen"};
    QTest::newRow("maker logo") << int(idIsDisplayIconManufacture) << QVariant(true) << QStringList{"reopen"};
    QTest::newRow("device info") << int(idIsDisplayInfoDevice) << QVariant(false) << QStringList{"reopen"};
    QTest::newRow("tree address") << int(idTreeDisplayAddress) << QVariant(true) << QStringList{"tree"};
    QTest::newRow("tree id") << int(idTreeDisplayId) << QVariant(true) << QStringList{"tree"};
    QTest::newRow("header font") << int(idHeaderFontMode) << QVariant(0u)
                                 << QStringList{"headerFont", "colorScheme"};
    QTest::newRow("display type") << int(idDisplayType) << QVariant(0u) << QStringList{"deviceModel"};
    QTest::newRow("display monitor") << int(idDisplayMonitor) << QVariant(false)
                                     << QStringList{"deviceModel"};
    QTest::newRow("item size") << int(idTableItemSizeMode) << QVariant(2u)
                               << QStringList{"itemSizes", "reselect"};
    QTest::newRow("colour scheme") << int(idColorScheme) << QVariant(1u) << QStringList{"colorScheme"};
    // Splitter and geometry values have no action, yet the test still expects them to mark
    // Settings as changed.
    QTest::newRow("splitter has none") << int(idSplitterMain) << QVariant(300) << QStringList();
    QTest::newRow("geometry has none") << int(idGeometryLog) << QVariant(QByteArray("g")) << QStringList();
}

void TestSettings::changeActions()
{
    QFETCH(int, index);
    QFETCH(QVariant, value);
    QFETCH(QStringList, actions);
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    ActionLog log(s);
    s->setValue(index, value);
    QCOMPARE(s->value(index), value);
    QCOMPARE(log.actions, actions);
    QVERIFY(s->changed);
}

void TestSettings::equalValueChangesNothing()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    ActionLog log(s);
    s->setValue(idColorScheme, 1u);
    // The first setValue logs colorScheme and marks a change, so both traces are cleared before
    // the step under test.
    log.actions.clear();
    s->changed = false;
    // The same number is passed as int after being stored as unsigned. The comparison must go by
    // value, or the differing type would count as a change.
    s->setValue(idColorScheme, 1);
    QVERIFY(log.actions.isEmpty());
    QVERIFY(!s->changed);
}

void TestSettings::logDisplayReopensLog()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    ActionLog log(s);
    // The log menu is closed within setValue but reopened later from the event loop. The first
    // comparison therefore sees only the two close actions, and wait then runs the loop for up to
    // two seconds until the open request arrives.
    QSignalSpy reopened(s, &Settings::signalOpenLogMenuRequest);
    s->setValue(idLogDisplay, 0u);
    QCOMPARE(log.actions, (QStringList{"closeLog", "closeGraph"}));
    QVERIFY(reopened.wait(2000));
    QCOMPARE(log.actions, (QStringList{"closeLog", "closeGraph", "openLog"}));
}

// Only switching the setting off asks a question, and only an accepted question saves at once.
void TestSettings::saveQuestion_data()
{
    QTest::addColumn<bool>("newValue");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("saves");
    QTest::newRow("off, save") << false << true << 1 << 1;
    QTest::newRow("off, cancel") << false << false << 1 << 0;
    QTest::newRow("on asks nothing") << true << true << 0 << 0;
}

void TestSettings::saveQuestion()
{
    QFETCH(bool, newValue);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, saves);
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    // The default is already true, so it is first set to false to make switching on a real change.
    // This happens before the callbacks are installed and cannot add to the counts.
    if (newValue)
        s->item(idIsSaveOnClose).setValue(false);
    QStringList asked;
    int saved = 0;
    s->askQuestion = [&](const QString &text, const QString &accept, const QString &reject) {
        asked << text << accept << reject;
        return answer;
    };
    // Starting from the opposite value exposes a save that runs before the new value is stored.
    bool valueWhenSaved = !newValue;
    s->saveConfiguration = [&] {
        valueWhenSaved = s->value(idIsSaveOnClose).toBool();
        ++saved;
        return true;
    };
    s->setValue(idIsSaveOnClose, newValue);
    // Each question adds three texts to the list: the question and its two button captions.
    QCOMPARE(asked.size(), questions * 3);
    if (questions)
        QCOMPARE(asked, (QStringList{"Сохранить конфигурацию?", "Сохранить", "Отмена"}));
    QCOMPARE(saved, saves);
    // The file written at once already holds the new value.
    if (saves)
        QCOMPARE(valueWhenSaved, newValue);
}

void TestSettings::decimalSeparatorFollowsSetting()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    s->setValue(idFloatDec, 2u);
    QCOMPARE(CommonTexts::instance()->locale()->decimalPoint(), QLatin1Char(','));
    s->setValue(idFloatDec, 1u);
    QCOMPARE(CommonTexts::instance()->locale()->decimalPoint(), QLatin1Char('.'));
    s->setValue(idFloatFormat, 2u);
    QCOMPARE(int(s->numberFormatMode), 2);
    // Back to the default 0, so that the comma expected below can only come from the file.
    s->setValue(idFloatDec, 0u);

    // After reading, the number form follows the stored setting without any change action.
    writeConf("[SETTINGS]\nidFloatFormat=1\nidFloatDec=2\n\n");
    // The setting and the number form are both set to 0, unlike the 1 in the file, so a match
    // afterwards proves that reading updated them.
    s->item(idFloatFormat).setValue(0u);
    s->numberFormatMode = 0;
    load(s);
    QCOMPARE(int(s->numberFormatMode), 1);
    QCOMPARE(CommonTexts::instance()->locale()->decimalPoint(), QLatin1Char(','));
    // The locale belongs to CommonTexts, which later tests share, so the separator is put back to
    // its default setting.
    s->setValue(idFloatDec, 0u);
}

// A requested factor is held between 0.5 and 1.8, so 2.5 gives 1.8 and 0.1 gives 0.5. NaN has no
// nearest limit and gives 1.
void TestSettings::fontScale_data()
{
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("factor");
    QTest::newRow("within") << 1.2 << 1.2;
    QTest::newRow("above") << 2.5 << 1.8;
    QTest::newRow("below") << 0.1 << 0.5;
    QTest::newRow("not a number") << qQNaN() << 1.0;
}

void TestSettings::fontScale()
{
    QFETCH(double, requested);
    QFETCH(double, factor);
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    ActionLog log(s);
    s->setFontScaleFactor(requested);
    QCOMPARE(s->fontScaleFactor(), factor);
    // The setter also asks for the action states to be refreshed, which loading a factor from the
    // file does not do.
    QCOMPARE(log.actions, (QStringList{QStringLiteral("fontScale(%1)").arg(factor), "actionStates"}));
    QVERIFY(!s->changed);
}

void TestSettings::searchOptions()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    QCOMPARE(*s->prSearchLimit.name(), QStringLiteral("Диапазон адресов"));
    QCOMPARE(*s->prSearchMode.name(), QStringLiteral("Режим поиска"));
    // A fresh Settings starts with range code 1 and mode code 0, and these are the texts of those
    // codes.
    QCOMPARE(s->prSearchLimit.toString(), QStringLiteral("0 ... 15"));
    QCOMPARE(s->prSearchMode.toString(), QStringLiteral("одно устройство"));
    QVERIFY(s->isSearchSingleDevice());
    // The highest address for the codes 0 to 3, with the code as index. Code 3 gives 0, the same
    // as code 0.
    const int limits[] = {0, 15, 63, 0};
    for (int code = 0; code < 4; ++code) {
        s->prSearchLimit.setValue(qint16(code));
        QCOMPARE(s->searchAddressLimit(), limits[code]);
    }
    QVERIFY(!s->isDarkColorScheme());
    s->setValue(idColorScheme, 1u);
    QVERIFY(s->isDarkColorScheme());
    // Schemes 1 and 2 both count as dark, and only the default 0 checked above does not.
    s->setValue(idColorScheme, 2);
    QVERIFY(s->isDarkColorScheme());
    QVERIFY(!s->portsChanged);
    s->setPortsChanged();
    QVERIFY(s->portsChanged);
}

// A port thread reads settings while the GUI thread changes them: every read is a whole value,
// never the inside of one being replaced.
void TestSettings::readFromPortThread()
{
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    // The two values differ in length and content, so a mixture of them equals neither.
    const QByteArray shortValue = QByteArray::fromHex("01");
    const QByteArray longValue(4096, char(0x5A));
    // Stored before the thread starts, because the empty default would otherwise be counted as a
    // torn read.
    s->setValue(idGeometryLog, shortValue);

    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    Watchdog watchdog(20);
    // The thread uses locals of this function by reference, so it must be joined before they go
    // out of scope. It only counts mismatches, and the comparison is made by the test's own thread
    // after the join.
    std::thread port([&] {
        while (!done) {
            const QByteArray seen = s->value(idGeometryLog).toByteArray();
            if (seen != shortValue && seen != longValue)
                ++torn;
            s->value(idIsReadMenuAfterWrite).toBool();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Odd rounds store the long value and even ones the short value. From the second round on,
        // each call replaces a value of another size while the reader may be copying it.
        s->setValue(idGeometryLog, (i & 1) ? longValue : shortValue);
        s->setValue(idIsReadMenuAfterWrite, bool(i & 1));
    }
    // The flag must be set before join, since the reader loops until it sees it and join would
    // otherwise never return.
    done = true;
    port.join();
    QCOMPARE(torn.load(), 0);
}

// Only the exact texts /z and /zeq switch the mode on. Case, surrounding blanks and extra letters
// all count, so /Z and /zeqq do not.
void TestSettings::extendedMode_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("extended");
    const QString program = QStringLiteral("/usr/bin/hart-pelmix");
    QTest::newRow("none") << QStringList{program} << false;
    QTest::newRow("/z") << QStringList{program, "/z"} << true;
    QTest::newRow("/zeq") << QStringList{program, "a", "/zeq", "b"} << true;
    QTest::newRow("/Z") << QStringList{program, "/Z"} << false;
    QTest::newRow("leading blank") << QStringList{program, " /z"} << false;
    QTest::newRow("trailing blank") << QStringList{program, "/z "} << false;
    QTest::newRow("longer") << QStringList{program, "/zeqq", "/zz", "z"} << false;
    // The first argument, normally the program path, is tested like the others, so /z in that
    // place also switches the mode on.
    QTest::newRow("program path itself") << QStringList{"/z"} << true;
}

void TestSettings::extendedMode()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, extended);
    QObject owner;
    Settings::create(&owner);
    Settings *s = Settings::instance();
    // Arguments are passed one at a time, and an unknown one does not reset the mode: in "a",
    // "/zeq", "b" it stays on after b.
    for (const QString &arg : arguments)
        s->parseArgument(arg);
    QCOMPARE(bool(s->extendedMode), extended);
}

// Runs without a GUI, so no display is needed, but still provides the event loop that
// logDisplayReopensLog waits on.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
