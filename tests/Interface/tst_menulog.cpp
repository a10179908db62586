/*
 * Drives the log window against a real ModelLog and checks which entries its table shows, what
 * saving writes and logs, how opening and closing reach the log, and where the window is placed.
 * For every test init() makes a new log and parent widget and resets the two settings involved,
 * and cleanup() destroys both objects. The tests press the window's own buttons or call its public
 * methods, then compare the table's model, the last log entry, the stored setting or the file on
 * disk. The temporary directory is shared by the whole run, so the tests that save use different
 * file names.
 */
#include "appearancesetup.h"
#include "hbutton.h"
#include "htableview.h"
#include "menulog.h"
#include "modellog.h"
#include "modellogfilterproxy.h"
#include "settings.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Levels of the log entries.
enum
{
    levelError = 0,
    levelSuccess = 1,
    levelQuiet = 2,
    // The one level the tests expect to vanish when details are switched off. The confirmation of
    // a successful save is expected at this level too.
    levelDetail = 3,
    levelNotice = 4
};

// Takes the abstract model, so the same helper reads the log, a proxy over it, or whatever model
// the table currently has.
QStringList texts(const QAbstractItemModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, ModelLog::ColumnMessage).data().toString();
    return out;
}

// An empty log gives a null string, so a comparison with an expected message fails normally
// instead of calling last() on an empty list.
QString lastText(const ModelLog &log)
{
    const QList<ModelLogItem> items = log.items();
    return items.isEmpty() ? QString() : items.last().text;
}

// An empty log gives -1, which lies outside the levels above and so matches none of them.
int lastLevel(const ModelLog &log)
{
    const QList<ModelLogItem> items = log.items();
    return items.isEmpty() ? -1 : items.last().level;
}

} // namespace

class TestMenuLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test does not run a slot with the _data suffix as a test. It calls it before the test of
    // the same name to fill the rows that test is repeated for.
    void filterHidesDetailOnly_data();
    void filterHidesDetailOnly();
    void detailSwitchShowsAndStores();
    void switchStartsFromSetting();
    void saveWritesFileAndConfirmsAsDetail();
    void saveFailureIsReportedNotConfirmed();
    void saveAsThroughDialog();
    void closeButtonDeletesAndClearsOpenFlag();
    void clearButtonEmptiesLog();
    void placeWindowCentresWithoutGeometry();
    void placeWindowRestoresStoredGeometry();

private:
    ModelLog *m_log = nullptr;
    QWidget *m_main = nullptr;
    QTemporaryDir m_dir;
};

void TestMenuLog::initTestCase()
{
    // Comes first, so that any path asked from QStandardPaths later in the run is a test location
    // and not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    setupAppearance();
    QVERIFY(m_dir.isValid());
}

// Runs before every test and every data row. Both settings are reset because tests write them:
// without this, a test that leaves details hidden or a geometry stored would change the result of
// the next one.
void TestMenuLog::init()
{
    Settings::instance()->setValue(idLogHideInfo, false);
    Settings::instance()->setValue(idGeometryLog, QByteArray());
    m_log = new ModelLog;
    m_main = new QWidget;
    // placeWindowCentresWithoutGeometry() computes its expected position from these numbers, so
    // they must change together.
    m_main->setGeometry(100, 80, 1000, 600);
}

// Also runs after a failed check, which leaves the test function early. The widget goes first, so
// the log still exists while the widget and its children are being destroyed.
void TestMenuLog::cleanup()
{
    delete m_main;
    delete m_log;
}

void TestMenuLog::filterHidesDetailOnly_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("shown");
    // The casts are needed: a value streamed into a row must have exactly the type of its column,
    // and a bare enumerator has its own type.
    QTest::newRow("error") << int(levelError) << true;
    QTest::newRow("success") << int(levelSuccess) << true;
    QTest::newRow("quiet success") << int(levelQuiet) << true;
    QTest::newRow("detail") << int(levelDetail) << false;
    QTest::newRow("notice") << int(levelNotice) << true;
}

// The entry under test stands between two notices, so the comparison shows that the proxy drops
// just that row and keeps the order. Level 3 must give before, after; the other levels give
// before, entry, after.
void TestMenuLog::filterHidesDetailOnly()
{
    QFETCH(int, level);
    QFETCH(bool, shown);
    m_log->addItem(levelNotice, QStringLiteral("before"), -1, -1);
    m_log->addItem(quint8(level), QStringLiteral("entry"), -1, -1);
    m_log->addItem(levelNotice, QStringLiteral("after"), -1, -1);

    ModelLogFilterProxy proxy;
    proxy.setSourceModel(m_log);
    QStringList expected{QStringLiteral("before")};
    if (shown)
        expected << QStringLiteral("entry");
    expected << QStringLiteral("after");
    QCOMPARE(texts(&proxy), expected);
}

// The switch starts checked because init() stored false. The first click stores true and leaves
// "notice"; of the two entries added meanwhile just "error" appears. The second click brings back
// all 4 entries, including the detail line added while hidden.
void TestMenuLog::detailSwitchShowsAndStores()
{
    m_log->addItem(levelNotice, QStringLiteral("notice"), -1, -1);
    m_log->addItem(levelDetail, QStringLiteral("detail"), -1, -1);
    auto *window = new MenuLog(m_main);
    QVERIFY(window->detailButton()->isChecked());
    QCOMPARE(texts(window->table()->model()), (QStringList{"notice", "detail"}));

    window->detailButton()->click();
    QCOMPARE(Settings::instance()->value(idLogHideInfo).toBool(), true);
    QCOMPARE(texts(window->table()->model()), QStringList{"notice"});
    // New detail lines stay hidden while the switch is off.
    m_log->addItem(levelDetail, QStringLiteral("detail 2"), -1, -1);
    m_log->addItem(levelError, QStringLiteral("error"), -1, -1);
    QCOMPARE(texts(window->table()->model()), (QStringList{"notice", "error"}));

    window->detailButton()->click();
    QCOMPARE(Settings::instance()->value(idLogHideInfo).toBool(), false);
    // With details on, the table must work on the log itself and not on a filter that lets
    // everything through. The cast is there because QCOMPARE wants both sides to have one type.
    QCOMPARE(window->table()->model(), static_cast<QAbstractItemModel *>(m_log));
    QCOMPARE(texts(window->table()->model()).size(), 4);
    delete window;
}

void TestMenuLog::switchStartsFromSetting()
{
    // Stored before the window is built, since the test is about the state the constructor takes
    // over. The open flag is checked here as well: it holds from construction and is cleared by a
    // plain delete, without the close button.
    Settings::instance()->setValue(idLogHideInfo, true);
    m_log->addItem(levelDetail, QStringLiteral("detail"), -1, -1);
    auto *window = new MenuLog(m_main);
    QVERIFY(!window->detailButton()->isChecked());
    QCOMPARE(window->table()->model()->rowCount(), 0);
    QVERIFY(m_log->isMenuOpen());
    delete window;
    QVERIFY(!m_log->isMenuOpen());
}

void TestMenuLog::saveWritesFileAndConfirmsAsDetail()
{
    m_log->addItem(levelError, QStringLiteral("Ошибка связи"), -1, -1);
    auto *window = new MenuLog(m_main);
    window->detailButton()->setChecked(false);
    const QString path = m_dir.filePath(QStringLiteral("log.txt"));
    QVERIFY(window->saveToFile(path));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Text outside ASCII is used so that a wrong encoding of the file would show up here.
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("Ошибка связи")));
    QCOMPARE(lastText(*m_log), QStringLiteral("Журнал сохранён в файл %1").arg(path));
    QCOMPARE(lastLevel(*m_log), int(levelDetail));
    // With "Подробно" off the confirmation does not show.
    QVERIFY(!texts(window->table()->model()).contains(lastText(*m_log)));
    delete window;
}

void TestMenuLog::saveFailureIsReportedNotConfirmed()
{
    m_log->addItem(levelNotice, QStringLiteral("entry"), -1, -1);
    auto *window = new MenuLog(m_main);
    // Neither folder in this path exists, so the file cannot be opened for writing.
    const QString path = m_dir.filePath(QStringLiteral("missing/folder/log.txt"));
    QVERIFY(!window->saveToFile(path));
    QCOMPARE(lastText(*m_log), QStringLiteral("Ошибка сохранения журнала в файл %1").arg(path));
    QCOMPARE(lastLevel(*m_log), int(levelError));
    // Goes through the whole log, because a confirmation written before the error entry would not
    // be seen in the last entry.
    for (const ModelLogItem &item : m_log->items())
        QVERIFY(!item.text.startsWith(QStringLiteral("Журнал сохранён")));
    delete window;
}

void TestMenuLog::saveAsThroughDialog()
{
    m_log->addItem(levelNotice, QStringLiteral("через диалог"), -1, -1);
    auto *window = new MenuLog(m_main);
    const QString base = m_dir.filePath(QStringLiteral("dialog"));
    bool seen = false;
    // saveAs() does not return while its modal dialog is open, so the answer is queued beforehand
    // and runs inside the dialog's own event loop. If no file dialog is active then, seen stays
    // false and the test fails below.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = dialog->acceptMode() == QFileDialog::AcceptSave;
        dialog->selectFile(base);
        // accept() is protected in QFileDialog but public in QDialog. The call through the base
        // class still reaches the file dialog's override, as the method is virtual.
        static_cast<QDialog *>(dialog)->accept();
    });
    window->saveAs();
    QVERIFY(seen);
    // The default suffix completes a name typed without one.
    QFile file(base + QStringLiteral(".txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(file.readAll()).contains(QStringLiteral("через диалог")));
    delete window;
}

void TestMenuLog::closeButtonDeletesAndClearsOpenFlag()
{
    // Created before the window, so it records both changes: one signal for opening and one for
    // closing make the expected count of 2.
    QSignalSpy openState(m_log, &ModelLog::signalUpdateOpenState);
    QPointer<MenuLog> window = new MenuLog(m_main);
    QVERIFY(m_log->isMenuOpen());
    window->show();
    // The loop goes on over this list after the click, so the window and its buttons must outlive
    // the click itself. The deletion is therefore awaited afterwards through the QPointer, which
    // turns null once the window is destroyed.
    const auto buttons = window->findChildren<HButton *>();
    for (HButton *button : buttons) {
        if (button->key() == MenuLog::keyClose && !button->isCheckable())
            button->click();
    }
    QTRY_VERIFY(window.isNull());
    QVERIFY(!m_log->isMenuOpen());
    QCOMPARE(openState.count(), 2);
    // The log model's close request closes a window just as well.
    window = new MenuLog(m_main);
    window->show();
    m_log->setMenuOpen(false);
    QTRY_VERIFY(window.isNull());
}

void TestMenuLog::clearButtonEmptiesLog()
{
    m_log->addItem(levelNotice, QStringLiteral("entry"), -1, -1);
    auto *window = new MenuLog(m_main);
    const auto buttons = window->findChildren<HButton *>();
    for (HButton *button : buttons) {
        if (button->key() == MenuLog::keyClear && !button->isCheckable())
            button->click();
    }
    // Zero rows also means that clearing leaves no entry of its own behind.
    QCOMPARE(m_log->rowCount(), 0);
    delete window;
}

void TestMenuLog::placeWindowCentresWithoutGeometry()
{
    auto *window = new MenuLog(m_main);
    window->placeWindow();
    QCOMPARE(window->size(), QSize(700, 300));
    // The window is centred over the main one: (1000 - 700) / 2 = 150 across and (600 - 300) / 2 =
    // 150 down, added to the main window's corner at 100, 80.
    QCOMPARE(window->pos(), QPoint(100 + 150, 80 + 150));
    delete window;
}

void TestMenuLog::placeWindowRestoresStoredGeometry()
{
    auto *first = new MenuLog(m_main);
    first->setGeometry(40, 50, 420, 260);
    first->show();
    QVERIFY(QTest::qWaitForWindowExposed(first));
    // The geometry is stored while the window is open, possibly some time after it appears, so the
    // test waits for the setting before deleting the window.
    QTRY_VERIFY(!Settings::instance()->value(idGeometryLog).toByteArray().isEmpty());
    // The real size is taken instead of 420 x 260, as a window system may adjust what was asked
    // for.
    const QSize stored = first->size();
    delete first;

    auto *second = new MenuLog(m_main);
    second->placeWindow();
    QCOMPARE(second->size(), stored);
    delete second;
}

QTEST_MAIN(TestMenuLog)
#include "tst_menulog.moc"
