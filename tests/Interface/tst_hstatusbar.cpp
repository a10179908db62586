/*
 * Checks how the status bar reacts when its slots are called directly: the progress bar, the stop
 * button, the log lines and the signal that locks the window. Each test reads the widgets and the
 * log straight after a call, without waiting, so the bar has to update within the call itself.
 * Every test and every data row gets a new log and a new bar, so exact log sizes and signal counts
 * can be compared. The bar has to work out from starts and finishes alone whether something is
 * still running.
 */
#include "appearancesetup.h"
#include "hbutton.h"
#include "hstatusbar.h"
#include "modellog.h"

#include <QProgressBar>
#include <QtTest>

namespace {

// These numbers are compared with ModelLogItem::level. The enum has its own type, so the data rows
// cast with int() to match their int columns; Qt Test checks that each streamed value has its
// column's type.
enum
{
    levelError = 0,
    levelSuccess = 1,
    levelQuiet = 2,
    levelNotice = 4
};

constexpr uchar actionSearch = 1;
constexpr uchar actionReadAll = 3;
constexpr uchar actionReadAndSave = 5;

constexpr uchar resultSuccess = 0;
constexpr uchar resultError = 1;
constexpr uchar resultInterrupted = 2;

} // namespace

class TestStatusBar : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once, and init() and cleanup() around each test and each data
    // row. The slots ending in _data only supply rows for the test they are named after.
    void initTestCase();
    void init();
    void cleanup();

    void idleAtStart();
    void actionLinesAndLock_data();
    void actionLinesAndLock();
    void taskFormatShowsProgress_data();
    void taskFormatShowsProgress();
    void actionAndTaskTogether();
    void progressIgnoredWhenIdle();
    void unmatchedFinishKeepsIdle();

private:
    ModelLog *m_log = nullptr;
    HStatusBar *m_bar = nullptr;
};

void TestStatusBar::initTestCase()
{
    setupAppearance();
}

void TestStatusBar::init()
{
    // The log is made before the bar and deleted after it, so it exists for the bar's whole life.
    // The bar is not handed the log, yet the tests expect its lines to appear in m_log.
    m_log = new ModelLog;
    m_bar = new HStatusBar;
}

void TestStatusBar::cleanup()
{
    delete m_bar;
    delete m_log;
}

void TestStatusBar::idleAtStart()
{
    QVERIFY(!m_bar->progressBar()->isEnabled());
    QVERIFY(m_bar->progressBar()->format().isEmpty());
    QVERIFY(m_bar->stopButton()->isHidden());
}

// Success is logged at the level of the start line, but an interruption depends on the action:
// level 4 for the search, level 0 for reading all data. Only the two reading actions lock the
// window.
void TestStatusBar::actionLinesAndLock_data()
{
    QTest::addColumn<uchar>("action");
    QTest::addColumn<uchar>("result");
    QTest::addColumn<int>("startLevel");
    QTest::addColumn<QString>("finishText");
    QTest::addColumn<int>("finishLevel");
    QTest::addColumn<bool>("locks");

    QTest::newRow("search done") << actionSearch << resultSuccess << int(levelQuiet)
                                 << "Задача «Поиск устройств» успешно завершена" << int(levelQuiet) << false;
    QTest::newRow("search interrupted") << actionSearch << resultInterrupted << int(levelQuiet)
                                        << "Задача «Поиск устройств» прервана!" << int(levelNotice) << false;
    QTest::newRow("search failed") << actionSearch << resultError << int(levelQuiet)
                                   << "Задача «Поиск устройств» завершена с ошибкой!" << int(levelError) << false;
    QTest::newRow("read all done") << actionReadAll << resultSuccess << int(levelSuccess)
                                   << "Задача «Чтение всех данных» успешно завершена" << int(levelSuccess) << true;
    QTest::newRow("read all interrupted") << actionReadAll << resultInterrupted << int(levelSuccess)
                                          << "Задача «Чтение всех данных» прервана!" << int(levelError) << true;
    QTest::newRow("save failed") << actionReadAndSave << resultError << int(levelSuccess)
                                 << "Задача «Чтение и сохранение настроек» завершена с ошибкой!" << int(levelError)
                                 << true;
}

void TestStatusBar::actionLinesAndLock()
{
    QFETCH(uchar, action);
    QFETCH(uchar, result);
    QFETCH(int, startLevel);
    QFETCH(QString, finishText);
    QFETCH(int, finishLevel);
    QFETCH(bool, locks);

    // The spy has to exist before the start call, because the signal is counted as soon as that
    // call returns.
    QSignalSpy lock(m_bar, &HStatusBar::signalLockWindow);
    m_bar->onActionStart(action);
    QList<ModelLogItem> items = m_log->items();
    QCOMPARE(items.size(), 1);
    QVERIFY(items.last().text.startsWith(QStringLiteral("Запущена задача «")));
    QCOMPARE(int(items.last().level), startLevel);
    QVERIFY(m_bar->progressBar()->isEnabled());
    QVERIFY(!m_bar->stopButton()->isHidden());
    QCOMPARE(lock.count(), locks ? 1 : 0);
    // The signal's argument is false at the start and true at the finish, so it means "enabled",
    // not "locked". The guard keeps last() from being called on an empty spy when the action does
    // not lock.
    if (locks)
        QCOMPARE(lock.last().at(0).toBool(), false);

    m_bar->onActionFinish(action, result);
    // The list taken after the start is a copy, so it is fetched again to see the finish line.
    items = m_log->items();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.last().text, finishText);
    QCOMPARE(int(items.last().level), finishLevel);
    QCOMPARE(lock.count(), locks ? 2 : 0);
    if (locks)
        QCOMPARE(lock.last().at(0).toBool(), true);
    QVERIFY(!m_bar->progressBar()->isEnabled());
    QVERIFY(m_bar->stopButton()->isHidden());
}

void TestStatusBar::taskFormatShowsProgress_data()
{
    QTest::addColumn<uchar>("kind");
    QTest::addColumn<QString>("text");
    QTest::newRow("menu read") << uchar(0) << "Чтение параметров меню... 37%";
    QTest::newRow("write all") << uchar(4) << "Запись всех параметров... 37%";
    QTest::newRow("function") << uchar(5) << "Обработка команды... 37%";
}

void TestStatusBar::taskFormatShowsProgress()
{
    QFETCH(uchar, kind);
    QFETCH(QString, text);
    m_bar->onTaskStart(kind);
    m_bar->onProgressChanged(37);
    // text() is the format with its placeholders filled in, so one comparison covers both the
    // task's wording and the value 37.
    QCOMPARE(m_bar->progressBar()->text(), text);
    // Device tasks neither log nor lock.
    QCOMPARE(m_log->rowCount(), 0);
}

void TestStatusBar::actionAndTaskTogether()
{
    m_bar->onActionStart(actionReadAll);
    m_bar->onTaskStart(1);
    // Two starts and one finish leave the task running, so the bar stays enabled and still accepts
    // progress until the task ends too.
    m_bar->onActionFinish(actionReadAll, resultSuccess);
    QVERIFY(m_bar->progressBar()->isEnabled());
    QVERIFY(!m_bar->stopButton()->isHidden());
    m_bar->onProgressChanged(60);
    QCOMPARE(m_bar->progressBar()->value(), 60);
    m_bar->onTaskFinish(1, 0);
    QVERIFY(!m_bar->progressBar()->isEnabled());
    // The value goes back to 0 with the last finish, so the next run does not begin at 60.
    QCOMPARE(m_bar->progressBar()->value(), 0);
    QVERIFY(m_bar->stopButton()->isHidden());
}

void TestStatusBar::progressIgnoredWhenIdle()
{
    m_bar->onProgressChanged(80);
    QCOMPARE(m_bar->progressBar()->value(), 0);
}

void TestStatusBar::unmatchedFinishKeepsIdle()
{
    // A finish without its start must not make a later pair of tasks look finished too early.
    m_bar->onTaskFinish(0, 0);
    QVERIFY(!m_bar->progressBar()->isEnabled());
    // Had the stray finish been counted as -1, these two starts would give 1 and the finish of
    // task 0 would give 0, switching the bar off while task 1 still runs.
    m_bar->onTaskStart(0);
    m_bar->onTaskStart(1);
    m_bar->onTaskFinish(0, 0);
    QVERIFY(m_bar->progressBar()->isEnabled());
    QVERIFY(!m_bar->stopButton()->isHidden());
    m_bar->onTaskFinish(1, 0);
    QVERIFY(!m_bar->progressBar()->isEnabled());
}

QTEST_MAIN(TestStatusBar)
#include "tst_hstatusbar.moc"
