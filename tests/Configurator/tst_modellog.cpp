/*
 * Exercises the log model from both ends: entries come in through addItem() or the free log
 * functions, and go out as table cells, headers, signals and a saved text file. The free functions
 * find the model through ModelLog::instance(), so each test builds its own model on the stack and
 * that object is the target until it goes out of scope. Calls from the model's own thread take
 * effect at once, while calls from other threads are queued and need a running event loop.
 * Settings and the style are optional, and the tests cover the model with and without them.
 */
#include "logstyle.h"
#include "modellog.h"
#include "settings.h"

#include <QFile>
#include <QPixmap>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <thread>
#include <vector>

namespace {

// Distinct appearance values, so the test can tell which one a cell got.
class FakeStyle : public LogStyle
{
public:
    // Copies of a QIcon share its cache key, so cells() can tell by that key which level's icon a
    // cell returned.
    FakeStyle()
    {
        for (int level = 0; level < 5; ++level) {
            QPixmap pixmap(4, 4);
            pixmap.fill(QColor(level * 40, 0, 0));
            icons[level] = QIcon(pixmap);
        }
    }
    QIcon levelIcon(quint8 level) const override { return icons[level]; }
    QColor errorColor() const override { return Qt::red; }
    QColor successColor() const override { return Qt::green; }
    QFont emphasisFont() const override { return QFont(QStringLiteral("Sans"), 13, 63); }

    QIcon icons[5];
};

QStandardItemModel *makePorts(QObject *parent)
{
    auto *ports = new QStandardItemModel(parent);
    auto *item = new QStandardItem;
    // The name is stored under PortNameRole and not as display text, so a lookup through another
    // role would find nothing. Row 0 is what an entry with port index 0 refers to.
    item->setData(QStringLiteral("COM3"), ModelLog::PortNameRole);
    ports->appendRow(item);
    return ports;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return "<unreadable>";
    return file.readAll();
}

} // namespace

class TestModelLog : public QObject
{
    Q_OBJECT

private slots:
    void trimsAfterFiveHundredAndOne();
    void logFunctionsGiveLevels_data();
    void logFunctionsGiveLevels();
    void openRequests_data();
    void openRequests();
    void setMenuOpenOnlyOnChange();
    void cells();
    void headers();
    void saveWritesExactLines();
    void saveEmptyLogGivesEmptyFile();
    void saveFailures_data();
    void saveFailures();
    void entriesFromThreadsAllArriveInOrder();
    void clearFromAnotherThread();
    void logWithoutModelIsDropped();
};

void TestModelLog::trimsAfterFiveHundredAndOne()
{
    ModelLog log;
    // Exactly 501 entries, 0 to 500, still fit without trimming.
    for (int i = 0; i < 501; ++i)
        log.addItem(4, QString::number(i), -1, -1);
    QCOMPARE(log.rowCount(), 501);
    QCOMPARE(log.items().first().text, QStringLiteral("0"));

    // The 502nd entry triggers the trim: 502 minus 31 leaves 471 rows. Trimming in blocks means
    // the next 30 additions cost no removal.
    log.addItem(4, QStringLiteral("501"), -1, -1);
    QCOMPARE(log.rowCount(), 471);
    // The 31 oldest went; the rest keep their order with the new entry last.
    QCOMPARE(log.items().first().text, QStringLiteral("31"));
    QCOMPARE(log.items().last().text, QStringLiteral("501"));

    // 471 plus 30 is 501 again, the largest size the model keeps, so only the addition after this
    // loop trims.
    for (int i = 0; i < 30; ++i)
        log.addItem(4, QStringLiteral("more"), -1, -1);
    QCOMPARE(log.rowCount(), 501);
    log.addItem(4, QStringLiteral("more"), -1, -1);
    QCOMPARE(log.rowCount(), 471);
}

void TestModelLog::logFunctionsGiveLevels_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<int>("level");
    // The first number picks a case in the switch below, the second is the level the entry must
    // get. A completed action that failed gets level 2, not the error level 0.
    QTest::newRow("logError") << 0 << 0;
    QTest::newRow("logSuccess") << 1 << 1;
    QTest::newRow("logCompleted true") << 2 << 1;
    QTest::newRow("logCompleted false") << 3 << 2;
    QTest::newRow("logDetail") << 4 << 3;
    QTest::newRow("logInfo") << 5 << 4;
    QTest::newRow("logErrorOrInfo true") << 6 << 0;
    QTest::newRow("logErrorOrInfo false") << 7 << 4;
}

void TestModelLog::logFunctionsGiveLevels()
{
    QFETCH(int, call);
    QFETCH(int, level);
    ModelLog log;
    const QString text = QStringLiteral("текст");
    switch (call) {
    case 0:
        logError(text, 2, 7);
        break;
    case 1:
        logSuccess(text, 2, 7);
        break;
    case 2:
        logCompleted(true, text, 2, 7);
        break;
    case 3:
        logCompleted(false, text, 2, 7);
        break;
    case 4:
        logDetail(text, 2, 7);
        break;
    case 5:
        logInfo(text, 2, 7);
        break;
    case 6:
        logErrorOrInfo(true, text, 2, 7);
        break;
    case 7:
        logErrorOrInfo(false, text, 2, 7);
        break;
    }
    // From the GUI thread the entry is there at once.
    QCOMPARE(log.rowCount(), 1);
    const ModelLogItem item = log.items().first();
    QCOMPARE(int(item.level), level);
    QCOMPARE(item.text, text);
    QCOMPARE(item.portIndex, 2);
    QCOMPARE(item.deviceIndex, 7);
    // The level can be read from the port column too, so a view can ask for it on whichever cell
    // it is painting.
    QCOMPARE(log.data(log.index(0, 1), ModelLog::LevelRole).toInt(), level);
}

void TestModelLog::openRequests_data()
{
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<bool>("openOnSuccess");
    QTest::addColumn<bool>("menuOpen");
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("request");

    // An error asks for the window whenever it is closed, whatever the setting says. Level 1 asks
    // only with the setting on, and levels 2 to 4 do not ask even then.
    QTest::newRow("error, closed") << true << false << false << 0 << true;
    QTest::newRow("error, open") << true << false << true << 0 << false;
    QTest::newRow("success, setting off") << true << false << false << 1 << false;
    QTest::newRow("success, setting on") << true << true << false << 1 << true;
    QTest::newRow("success, setting on, open") << true << true << true << 1 << false;
    QTest::newRow("quiet success, setting on") << true << true << false << 2 << false;
    QTest::newRow("detail, setting on") << true << true << false << 3 << false;
    QTest::newRow("notice, setting on") << true << true << false << 4 << false;
    QTest::newRow("error, no settings") << false << false << false << 0 << true;
    // Missing settings count as the option being off.
    QTest::newRow("success, no settings") << false << false << false << 1 << false;
}

void TestModelLog::openRequests()
{
    QFETCH(bool, withSettings);
    QFETCH(bool, openOnSuccess);
    QFETCH(bool, menuOpen);
    QFETCH(int, level);
    QFETCH(bool, request);

    // Settings are optional for the log; the owner takes them away again after the row.
    QObject settingsOwner;
    // settingsOwner is the parent of the settings object, so leaving the function deletes the
    // settings and the next row starts without them. It is declared before the log and therefore
    // outlives it.
    if (withSettings) {
        Settings::create(&settingsOwner);
        Settings::instance()->setValue(idIsOpenLogOnSuccess, openOnSuccess);
    }
    // This also proves that the previous row left no settings behind.
    QCOMPARE(Settings::instance() != nullptr, withSettings);
    ModelLog log;
    // The state is set before the spies attach, so they count only what addItem() emits.
    log.setMenuOpenState(menuOpen);
    QSignalSpy open(&log, &ModelLog::signalOpenLogMenuRquest);
    QSignalSpy changed(&log, &ModelLog::signalDataChanged);
    log.addItem(quint8(level), QStringLiteral("x"), -1, -1);
    QCOMPARE(open.count(), request ? 1 : 0);
    // The change signal comes once per entry, whether or not the window is asked to open.
    QCOMPARE(changed.count(), 1);
}

void TestModelLog::setMenuOpenOnlyOnChange()
{
    ModelLog log;
    QSignalSpy open(&log, &ModelLog::signalOpenLogMenuRquest);
    QSignalSpy close(&log, &ModelLog::signalCloseLogMenuRquest);
    QSignalSpy state(&log, &ModelLog::signalUpdateOpenState);

    // The window already counts as closed, so asking to close it emits nothing.
    log.setMenuOpen(false);
    QCOMPARE(open.count() + close.count(), 0);
    log.setMenuOpen(true);
    QCOMPARE(open.count(), 1);
    // Only the window itself changes the state.
    QVERIFY(!log.isMenuOpen());

    // setMenuOpenState() records what the window reports, and repeating the same state emits no
    // second signal. setMenuOpen() only sends requests, and compares them with this recorded
    // state.
    log.setMenuOpenState(true);
    log.setMenuOpenState(true);
    QCOMPARE(state.count(), 1);
    // The recorded state is open now, so the request count stays at the 1 from before.
    log.setMenuOpen(true);
    QCOMPARE(open.count(), 1);
    log.setMenuOpen(false);
    QCOMPARE(close.count(), 1);
}

void TestModelLog::cells()
{
    // The model is given a bare pointer to the style, so the style is declared first and is
    // destroyed after the log.
    FakeStyle style;
    ModelLog log;
    log.setStyle(&style);
    log.setPortModel(makePorts(&log));
    // Entry n has level n, so row numbers double as levels below. Only row 0 has a port and a
    // device; -1 stands for none.
    for (int level = 0; level < 5; ++level)
        log.addItem(quint8(level), QStringLiteral("m%1").arg(level), level == 0 ? 0 : -1,
                    level == 0 ? 5 : -1);

    QCOMPARE(log.columnCount(), 4);
    // The cell shows the name found in the port model for index 0, not the index itself.
    QCOMPARE(log.data(log.index(0, 1)).toString(), QStringLiteral("COM3"));
    QCOMPARE(log.data(log.index(0, 2)).toInt(), 5);
    QCOMPARE(log.data(log.index(0, 3)).toString(), QStringLiteral("m0"));
    QCOMPARE(log.data(log.index(0, 3), Qt::EditRole).toString(), QStringLiteral("m0"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$"))
                .match(log.data(log.index(0, 0)).toString())
                .hasMatch());
    // No port, no device: empty cells.
    QVERIFY(!log.data(log.index(1, 1)).isValid());
    QVERIFY(!log.data(log.index(1, 2)).isValid());

    for (int level = 0; level < 5; ++level) {
        const QModelIndex message = log.index(level, 3);
        QCOMPARE(log.data(message, Qt::DecorationRole).value<QIcon>().cacheKey(),
                 style.icons[level].cacheKey());
        // Levels 0 to 2 are emphasised; details and notices keep the view's own font. Level 2 also
        // shares the success colour with level 1.
        QCOMPARE(log.data(message, Qt::FontRole).isValid(), level <= 2);
        const QVariant colour = log.data(message, Qt::ForegroundRole);
        if (level == 0)
            QCOMPARE(colour.value<QColor>(), QColor(Qt::red));
        else if (level <= 2)
            QCOMPARE(colour.value<QColor>(), QColor(Qt::green));
        else
            QVERIFY(!colour.isValid());
        // Appearance belongs to the message column only.
        QVERIFY(!log.data(log.index(level, 0), Qt::DecorationRole).isValid());
        QVERIFY(!log.data(log.index(level, 0), Qt::ForegroundRole).isValid());
        QVERIFY(!log.data(log.index(level, 2), Qt::FontRole).isValid());
        QCOMPARE(log.data(log.index(level, 2), ModelLog::LevelRole).toInt(), level);
    }
    // A role the model does not serve and an invalid index both give an invalid QVariant.
    QVERIFY(!log.data(log.index(0, 3), Qt::ToolTipRole).isValid());
    QVERIFY(!log.data(QModelIndex()).isValid());

    // Without a style the colours are the light scheme's and no icon is shown.
    log.setStyle(nullptr);
    QCOMPARE(log.data(log.index(0, 3), Qt::ForegroundRole).value<QColor>(), QColor(158, 42, 16));
    QCOMPARE(log.data(log.index(1, 3), Qt::ForegroundRole).value<QColor>(), QColor(42, 130, 29));
    QCOMPARE(log.data(log.index(0, 3), Qt::FontRole).value<QFont>().weight(), 63);
    QVERIFY(!log.data(log.index(0, 3), Qt::DecorationRole).isValid());

    QObject settingsOwner;
    Settings::create(&settingsOwner);
    // The entry was added before this setting existed, yet its cell now shows milliseconds. The
    // time is formatted when the cell is read, so changing the setting affects old rows as well.
    Settings::instance()->setValue(idLogShowMsec, true);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d$"))
                .match(log.data(log.index(0, 0)).toString())
                .hasMatch());
}

void TestModelLog::headers()
{
    ModelLog log;
    const QStringList captions{QStringLiteral("Время"), QStringLiteral("Порт"), QStringLiteral("Адрес"),
                               QStringLiteral("Сообщение")};
    for (int section = 0; section < 4; ++section)
        QCOMPARE(log.headerData(section, Qt::Horizontal).toString(), captions.at(section));
    QVERIFY(!log.headerData(0, Qt::Vertical).isValid());
    // Until updateColumnWidths() has run, the size hint is zero.
    QCOMPARE(log.headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize(), QSize(0, 0));

    // QSignalSpy can record the orientation argument of headerDataChanged only if its type is
    // registered.
    qRegisterMetaType<Qt::Orientation>();
    QSignalSpy changed(&log, &ModelLog::headerDataChanged);
    log.updateColumnWidths();
    QCOMPARE(changed.count(), 1);
    // No style is set on the log, so its widths are measured with the font of a plain LogStyle,
    // and the test does the same.
    const QFontMetrics metrics(LogStyle().mainFont());
    // Each width is the advance of a sample text plus a fixed padding, with height 0. The sample
    // need not be the caption: column 0 measures a date pattern, and column 2 a longer word than
    // the one it shows.
    QCOMPARE(log.headerData(0, Qt::Horizontal, Qt::SizeHintRole).toSize(),
             QSize(metrics.horizontalAdvance(QStringLiteral("yyyy.MM.dd")) + 15, 0));
    QCOMPARE(log.headerData(1, Qt::Horizontal, Qt::SizeHintRole).toSize(),
             QSize(metrics.horizontalAdvance(QStringLiteral("Порт")) + 65, 0));
    QCOMPARE(log.headerData(2, Qt::Horizontal, Qt::SizeHintRole).toSize(),
             QSize(metrics.horizontalAdvance(QStringLiteral("Устройство")) + 25, 0));
    // The message column gives no hint, so its width is left to the view.
    QVERIFY(!log.headerData(3, Qt::Horizontal, Qt::SizeHintRole).isValid());
}

void TestModelLog::saveWritesExactLines()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is far longer than the new, so a save that failed to truncate would
        // leave a tail of x characters behind.
        old.write(QByteArray(4096, 'x'));
    }

    ModelLog log;
    log.setPortModel(makePorts(&log));
    log.addItem(0, QStringLiteral("Ошибка обмена"), 0, 5);
    log.addItem(3, QStringLiteral("без порта"), -1, -1);
    QVERIFY(log.saveToFile(path));

    // The expected times are read from the cells, since the moment of logging is not known; the
    // file must use the same format as the table.
    const QString time0 = log.data(log.index(0, 0)).toString();
    const QString time1 = log.data(log.index(1, 0)).toString();
    // Fields are separated by tabs, lines end in CR LF and the text is UTF-8. Empty port and
    // device fields keep their tabs, so the message stays in the fourth column.
    const QByteArray expected = (time0 + QStringLiteral("\tCOM3\t5\tОшибка обмена\r\n") + time1 +
                                 QStringLiteral("\t\t\tбез порта\r\n"))
                                    .toUtf8();
    QCOMPARE(readFile(path), expected);
}

void TestModelLog::saveEmptyLogGivesEmptyFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.txt"));
    ModelLog log;
    QVERIFY(log.saveToFile(path));
    // Checked apart from the content: an empty log must still create its file.
    QVERIFY(QFile::exists(path));
    QCOMPARE(readFile(path), QByteArray());
}

void TestModelLog::saveFailures_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("missing directory") << QStringLiteral("/nonexistent-dir-for-log/sub/log.txt");
    // On Linux this device opens normally and then refuses the data, so the failure shows only on
    // writing or flushing. The row is added only where the device exists.
    if (QFile::exists(QStringLiteral("/dev/full")))
        QTest::newRow("full device") << QStringLiteral("/dev/full");
}

void TestModelLog::saveFailures()
{
    QFETCH(QString, path);
    ModelLog log;
    log.addItem(4, QStringLiteral("строка"), -1, -1);
    QVERIFY(!log.saveToFile(path));
}

void TestModelLog::entriesFromThreadsAllArriveInOrder()
{
    ModelLog log;
    // 4 times 100 is 400 entries, below the 501 at which trimming would start to lose some.
    const int threadCount = 4;
    const int perThread = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([t] {
            // The port index carries the thread number and the device index the position within
            // that thread, so each entry tells where it belongs.
            for (int i = 0; i < perThread; ++i)
                logInfo(QStringLiteral("%1 %2").arg(t).arg(i), t, i);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // Queued into this thread: nothing is there before the event loop runs.
    QCOMPARE(log.rowCount(), 0);
    QTRY_COMPARE(log.rowCount(), threadCount * perThread);

    // Threads may interleave freely, so order is checked per thread: next[t] is the number
    // expected from thread t, and a lost, doubled or swapped entry breaks the match.
    std::vector<int> next(threadCount, 0);
    for (const ModelLogItem &item : log.items()) {
        QCOMPARE(item.text, QStringLiteral("%1 %2").arg(item.portIndex).arg(item.deviceIndex));
        QCOMPARE(item.deviceIndex, next[item.portIndex]);
        ++next[item.portIndex];
    }
    QCOMPARE(next, std::vector<int>(threadCount, perThread));
}

void TestModelLog::clearFromAnotherThread()
{
    ModelLog log;
    logInfo(QStringLiteral("a"));
    logInfo(QStringLiteral("b"));
    QCOMPARE(log.rowCount(), 2);
    // The spy attaches after the first two entries, so it sees only the work queued by the other
    // thread.
    QSignalSpy changed(&log, &ModelLog::signalDataChanged);
    std::thread([] {
        clearLog();
        logDetail(QStringLiteral("after"));
    }).join();
    // One signal comes from the clear and one from the entry after it. Both calls must be queued
    // in the order they were made; if the clear ran last, the log would end up empty.
    QTRY_COMPARE(changed.count(), 2);
    QCOMPARE(log.rowCount(), 1);
    QCOMPARE(log.items().first().text, QStringLiteral("after"));
}

void TestModelLog::logWithoutModelIsDropped()
{
    {
        ModelLog log;
        QCOMPARE(ModelLog::instance(), &log);
    }
    // The model withdraws itself as the instance when destroyed, so the log functions find null
    // and not a dangling pointer.
    QVERIFY(!ModelLog::instance());
    // There is nothing to compare here: the test passes if both calls return without a model.
    logError(QStringLiteral("nobody listens"));
    clearLog();
}

// Icons, pixmaps and font metrics need a GUI application object, which the guiless variant does
// not create.
QTEST_MAIN(TestModelLog)
#include "tst_modellog.moc"
