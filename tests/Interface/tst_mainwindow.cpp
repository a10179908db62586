/*
 * Drives the main window as a user would and checks its title, layout, start size, saving at
 * closing, log window, menu entries and port search. Each test starts with an empty documents
 * folder, and those that need a window make it with createWindow() and then reach the settings,
 * the log and the port model through their instance() functions. A failing save is staged by
 * linking the temporary file beside conf.ini to /dev/full, where every write ends with "no space
 * left". Message boxes block the test's own code, so small timer objects answer them from inside
 * the box's event loop. Searches run on a simulated line that never replies.
 */
#include "configurator.h"
#include "haction.h"
#include "hartsimulator.h"
#include "hbutton.h"
#include "hmenubar.h"
#include "hsplitter.h"
#include "hstatusbar.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menulog.h"
#include "modellog.h"
#include "modelports.h"
#include "qttranslations.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tab.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// The type is uchar because QCOMPARE needs the same type on both sides, and the signal's arguments
// are read as uchar.
const uchar actionSearch = 1;
const uchar resultInterrupted = 2;

// An empty log gives an empty text; last() must not be called on an empty list.
QString lastText()
{
    const QList<ModelLogItem> items = ModelLog::instance()->items();
    return items.isEmpty() ? QString() : items.last().text;
}

// The whole log is searched because other lines may follow the expected one. Text and level have
// to match in the same item.
bool logHas(const QString &text, int level)
{
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.text == text && item.level == level)
            return true;
    }
    return false;
}

Tab *openPage(const Screen *screen)
{
    // Only direct children of the screen count as pages. A page waiting for its deferred deletion
    // is still a child, so tests that switch pages carry out those deletions before they call
    // this.
    const auto pages = screen->findChildren<Tab *>(QString(), Qt::FindDirectChildrenOnly);
    return pages.isEmpty() ? nullptr : pages.last();
}

// Closes whatever modal dialog comes up and remembers that one did.
class ModalWatch : public QObject
{
public:
    ModalWatch()
    {
        // A modal dialog holds up the code that opened it, but its event loop still runs timers.
        // Closing the dialog from here lets the test go on and report it instead of hanging.
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                seen = true;
                modal->close();
            }
        });
        m_timer.start();
    }
    bool seen = false;

private:
    QTimer m_timer;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void title_data();
    void title();
    void frameAndFirstPage();
    void startSize_data();
    void startSize();
    void closeSavesConf_data();
    void closeSavesConf();
    void failedSaveOnCloseIsShown();
    void failedSaveOnCloseLetsTheUserStay_data();
    void failedSaveOnCloseLetsTheUserStay();
    void stayingKeepsTheLogWindow_data();
    void stayingKeepsTheLogWindow();
    void saveSettingsFailureTellsTheReason();
    void qtTextsInRussian();
    void exitEntryRunsCloseSequence();
    void errorOpensLogWindow_data();
    void errorOpensLogWindow();
    void startUpErrorOpensLogWindow_data();
    void startUpErrorOpensLogWindow();
    void changingPlaceMovesLogWindow();
    void deviceEntriesWithoutDevicePage_data();
    void deviceEntriesWithoutDevicePage();
    void configSuffix_data();
    void configSuffix();
    void actionWithoutPortsLocksAndUnlocks();
    void portPageOpensForKnownPort();
    void stopButtonInterruptsSearch();
    void closingWhileSearchingEndsPromptly();

private:
    MainWindow *createWindow();
    // One switched-on port on the simulator's line; every address stays silent.
    void addSilentPort();

    QTemporaryDir m_documents;
    QPointer<MainWindow> m_window;
    std::unique_ptr<HartSimulator> m_simulator;
};

void TestMainWindow::initTestCase()
{
    // Keeps Qt's standard paths and the program's documents folder away from the user's own files,
    // and has to happen before the first window is made.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
}

void TestMainWindow::init()
{
    // Every test starts without stored settings.
    QDir(m_documents.path()).removeRecursively();
    QDir().mkpath(m_documents.path());
}

void TestMainWindow::cleanup()
{
    // Does nothing if the test has already deleted the window, since the QPointer is then null.
    // The simulator goes second, so its port outlives the program's use of it.
    delete m_window;
    m_simulator.reset();
}

MainWindow *TestMainWindow::createWindow()
{
    // The window is kept in the member, so cleanup() deletes it even when a check fails and the
    // test returns early.
    m_window = new MainWindow;
    return m_window;
}

void TestMainWindow::addSilentPort()
{
    m_simulator = std::make_unique<HartSimulator>();
    QVERIFY(m_simulator->isOpen());
    m_simulator->setFailure(FailureMode::Silence);
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    const QString portName = m_simulator->portName();
    // The port name is captured by value because the model keeps this function and may call it
    // after the helper has returned.
    ports->setPortLister([portName] {
        PortSettings port;
        port.portName = portName;
        port.type = 1;
        return QList<PortSettings>{port};
    });
    ports->refresh();
    QCOMPARE(ports->switchedOnCount(), 1);
}

void TestMainWindow::title_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("extended");
    const QString program = QStringLiteral("/usr/bin/hart-pelmix");
    // Only the exact arguments "/z" and "/zeq" turn the extended mode on; capitals, a trailing
    // blank, a missing slash or extra characters do not.
    QTest::newRow("none") << QStringList{program} << false;
    QTest::newRow("/z") << QStringList{program, "/z"} << true;
    QTest::newRow("/zeq") << QStringList{program, "-x", "/zeq"} << true;
    QTest::newRow("/Z") << QStringList{program, "/Z"} << false;
    QTest::newRow("trailing blank") << QStringList{program, "/z "} << false;
    QTest::newRow("no slash") << QStringList{program, "z"} << false;
    QTest::newRow("longer") << QStringList{program, "/zeq2"} << false;
    // The test passes on the first argument too, so a program path of "/z" counts like any other
    // argument.
    QTest::newRow("program path") << QStringList{"/z"} << true;
}

void TestMainWindow::title()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, extended);
    MainWindow *window = createWindow();
    QCOMPARE(window->windowTitle(), QStringLiteral("HART Pelmix 0.59"));
    for (const QString &argument : arguments)
        Settings::instance()->parseArgument(argument);
    window->show();
    window->applyExtendedMode();
    // Carries out pending deleteLater() calls now, so the menu lookup below cannot meet an object
    // that is about to go.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(window->windowTitle(), extended ? QStringLiteral("HART Pelmix 0.59 (расширенный режим)")
                                             : QStringLiteral("HART Pelmix 0.59"));
    // The serial numbers group is present in the menu only in the extended mode.
    QCOMPARE(window->menu()->findAction(actionGroupSerialNumbers) != nullptr, extended);
}

void TestMainWindow::frameAndFirstPage()
{
    MainWindow *window = createWindow();
    QCOMPARE(window->minimumSize(), QSize(800, 600));
    // The casts give both sides the same pointer type, which QCOMPARE requires.
    QCOMPARE(window->menuBar(), static_cast<QMenuBar *>(window->menu()));
    QCOMPARE(window->statusBar(), static_cast<QStatusBar *>(window->statusBarWidget()));
    QCOMPARE(window->centralWidget(), static_cast<QWidget *>(window->mainSplitter()));
    QCOMPARE(window->mainSplitter()->widget(0), static_cast<QWidget *>(window->deviceTree()));
    QCOMPARE(window->pageSplitter()->widget(0), static_cast<QWidget *>(window->screen()));
    Tab *page = openPage(window->screen());
    // A page is open without anything having been chosen: the program starts on its settings page.
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Настройки"));
    QCOMPARE(MainWindow::instance(), window);
}

void TestMainWindow::startSize_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("size");
    QTest::newRow("desktop") << QRect(0, 0, 1920, 1040) << QSize(1280, 800);
    // The start size is 1280 by 800, cut down to the available area but never below the minimum of
    // 800 by 600. Here the width stays at 1280 and the height is cut from 800 to 740.
    QTest::newRow("laptop") << QRect(0, 0, 1366, 740) << QSize(1280, 740);
    QTest::newRow("the minimum") << QRect(0, 0, 800, 600) << QSize(800, 600);
    // Both sides fall below the minimum, so the window gets 800 by 600 although the screen is
    // smaller.
    QTest::newRow("smaller screen") << QRect(0, 0, 640, 480) << QSize(800, 600);
}

// Without stored geometry the window starts at the size for its screen; a stored one wins.
void TestMainWindow::startSize()
{
    QFETCH(QRect, available);
    QFETCH(QSize, size);
    // startSize() is given the area as an argument, so these sizes can be checked without such a
    // screen. The real window is then compared using the real primary screen.
    QCOMPARE(MainWindow::startSize(available), size);
    MainWindow *window = createWindow();
    QCOMPARE(window->size(), MainWindow::startSize(QGuiApplication::primaryScreen()->availableGeometry()));
}

void TestMainWindow::closeSavesConf_data()
{
    QTest::addColumn<bool>("saveOnClose");
    QTest::newRow("save on close") << true;
    QTest::newRow("not on close") << false;
}

void TestMainWindow::closeSavesConf()
{
    QFETCH(bool, saveOnClose);
    MainWindow *window = createWindow();
    const QString conf = Configurator::instance()->confPath();
    QVERIFY(!QFile::exists(conf));
    Settings *settings = Settings::instance();
    // With no question function set, no question can come from the settings and hold up the test.
    settings->askQuestion = nullptr;
    settings->setValue(idIsSaveOnClose, saveOnClose);
    // Changes a value that can be looked for in the file afterwards.
    settings->setValue(idLogShowMsec, true);
    QSignalSpy aboutToClose(window, &MainWindow::signalAboutToClose);
    window->show();
    QVERIFY(window->close());

    QCOMPARE(aboutToClose.count(), 1);
    // The file did not exist before, so its presence shows whether closing wrote it.
    QCOMPARE(QFile::exists(conf), saveOnClose);
    if (saveOnClose) {
        QFile file(conf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("idLogShowMsec=true"));
    }
}

// A disk without room: the session's changes cannot be kept, and the user is told before the
// window goes; nothing half written stays beside the file.
void TestMainWindow::failedSaveOnCloseIsShown()
{
    // The device file is a feature of some Unix systems such as Linux; elsewhere the test is
    // skipped, not failed.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    MainWindow *window = createWindow();
    const QString conf = Configurator::instance()->confPath();
    // The settings are first written to the ".save" file. Opening that name follows the link, so
    // the write fails with ENOSPC as on a full disk.
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), conf + QLatin1String(".save")));
    Settings *settings = Settings::instance();
    settings->askQuestion = nullptr;
    settings->setValue(idIsSaveOnClose, true);
    settings->setValue(idLogShowMsec, true);
    QStringList shown;
    // Replaces the message box, so no dialog appears. The function notes the text and answers that
    // the window may close without saving.
    window->setSaveFailureNotice([&shown, window](QWidget *parent, const QString &text) {
        // QCOMPARE and QVERIFY contain a plain "return;", which does not compile in a function
        // that returns a value. The inner lambda returns nothing, so the macros can be used in it.
        [&] {
            QCOMPARE(parent, window);
            QVERIFY(window->isVisible());
        }();
        shown << text;
        return MainWindow::SaveFailureChoice::CloseWithoutSaving;
    });
    window->show();
    QVERIFY(window->close());

    QCOMPARE(shown.size(), 1);
    // The notice has to hold the full path and the system's own reason. strerror() answers in the
    // local encoding, hence the conversion.
    QVERIFY2(
        shown.first().contains(conf + QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC))),
        qPrintable(shown.first()));
    // The link has been taken away, and conf.ini was not created from an incomplete write.
    QVERIFY(!QFileInfo(conf + QLatin1String(".save")).isSymLink());
    QVERIFY(!QFile::exists(conf));
}

// Answers the next message box with the button of the given text, noting the box's text and
// buttons; a box without that button is rejected.
class BoxAnswer : public QObject
{
public:
    // The timer starts at once, so the object has to be made before the call that opens the box,
    // because that call returns only after the answer.
    explicit BoxAnswer(const QString &button) : m_button(button)
    {
        m_timer.setInterval(10);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            // The cast gives null both when no dialog is open and when the open one is not a
            // message box; the timer then simply tries again.
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Stopped before the answer, so one object deals with one box. A second box needs a
            // BoxAnswer of its own.
            m_timer.stop();
            ++boxes;
            text = box->text();
            QAbstractButton *chosen = nullptr;
            // The loop goes on after a match, because the texts of all the buttons are noted for
            // the test.
            for (QAbstractButton *each : box->buttons()) {
                buttons << each->text();
                if (each->text() == m_button)
                    chosen = each;
            }
            if (chosen)
                chosen->click();
            else
                box->reject();
        });
        m_timer.start();
    }
    int boxes = 0;
    QString text;
    QStringList buttons;

private:
    QString m_button;
    QTimer m_timer;
};

void TestMainWindow::failedSaveOnCloseLetsTheUserStay_data()
{
    QTest::addColumn<bool>("stayFirst");
    QTest::newRow("stay, then save") << true;
    QTest::newRow("close without saving") << false;
}

// The disk is full as the window closes: the warning box offers to save again, to close without
// saving or to stay in the program. Staying keeps the window and its ports; after room is made,
// saving again keeps the session's settings and closes.
void TestMainWindow::failedSaveOnCloseLetsTheUserStay()
{
    QFETCH(bool, stayFirst);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    MainWindow *window = createWindow();
    const QString conf = Configurator::instance()->confPath();
    const QString aside = conf + QLatin1String(".save");
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), aside));
    Settings *settings = Settings::instance();
    settings->askQuestion = nullptr;
    settings->setValue(idIsSaveOnClose, true);
    settings->setValue(idLogShowMsec, true);
    window->show();

    if (stayFirst) {
        BoxAnswer stay(QStringLiteral("Отмена"));
        // close() returns false when the window refuses to close, which is how choosing to stay
        // shows itself.
        QVERIFY(!window->close());
        QCOMPARE(stay.boxes, 1);
        // In the order of the platform's button layout.
        stay.buttons.sort();
        QCOMPARE(stay.buttons, (QStringList{"Не сохранять", "Отмена", "Сохранить"}));
        QVERIFY2(stay.text.contains(conf + QLatin1String(": ") + QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(stay.text));
        QVERIFY(window->isVisible());
        QVERIFY(!QFile::exists(conf));

        // The failed save takes the full file away again, so saving again finds room: the
        // session's settings are kept, and the window goes.
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), aside));
        // The first attempt of this close fails on the new link and brings up the box; the button
        // then saves a second time, without the link. The earlier answer object is still alive,
        // but its timer has stopped.
        BoxAnswer retry(QStringLiteral("Сохранить"));
        QVERIFY(window->close());
        QCOMPARE(retry.boxes, 1);
        QVERIFY(!window->isVisible());
        QFile file(conf);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("idLogShowMsec=true"));
        // The other data row has its own ending below, starting from the same failed save.
        return;
    }
    BoxAnswer discard(QStringLiteral("Не сохранять"));
    QVERIFY(window->close());
    QCOMPARE(discard.boxes, 1);
    QVERIFY(!window->isVisible());
    QVERIFY(!QFile::exists(conf));
}

void TestMainWindow::stayingKeepsTheLogWindow_data()
{
    QTest::addColumn<uint>("display");
    QTest::newRow("separate") << 0u;
    QTest::newRow("below") << 2u;
}

// The user who stays after a failed save at closing keeps the log window that tells why it
// failed; it closes only with the main window.
void TestMainWindow::stayingKeepsTheLogWindow()
{
    QFETCH(uint, display);
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    MainWindow *window = createWindow();
    const QString conf = Configurator::instance()->confPath();
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), conf + QLatin1String(".save")));
    Settings *settings = Settings::instance();
    settings->askQuestion = nullptr;
    settings->item(idLogDisplay).setValue(display);
    settings->setValue(idIsSaveOnClose, true);
    settings->setValue(idLogShowMsec, true);
    window->show();
    // Logging an error opens the log window, which is found directly afterwards.
    logError(QStringLiteral("Ошибка"));
    QPointer<MenuLog> log = window->findChild<MenuLog *>();
    QVERIFY(log);

    BoxAnswer stay(QStringLiteral("Отмена"));
    QVERIFY(!window->close());
    QCOMPARE(stay.boxes, 1);
    QVERIFY(window->isVisible());
    // Lets pending events through, so a log window whose closing was only posted would be gone
    // before the checks.
    QCoreApplication::processEvents();
    QVERIFY(!log.isNull());
    QVERIFY(log->isVisible());
    QVERIFY(ModelLog::instance()->isMenuOpen());

    // The failed save removed the link, so this close may save without a box. The answer stands
    // ready in case one comes, and its count is not checked.
    BoxAnswer discard(QStringLiteral("Не сохранять"));
    QVERIFY(window->close());
    // The log window may be deleted or only hidden, and possibly a little later, so either state
    // is accepted and waited for.
    QTRY_VERIFY(log.isNull() || !log->isVisible());
}

// "Сохранить настройки" where the file cannot be written: the log names the file and the
// system's reason.
void TestMainWindow::saveSettingsFailureTellsTheReason()
{
    if (!QFile::exists(QStringLiteral("/dev/full")))
        QSKIP("needs /dev/full");
    MainWindow *window = createWindow();
    const QString conf = Configurator::instance()->confPath();
    QVERIFY(QFile::link(QStringLiteral("/dev/full"), conf + QLatin1String(".save")));
    window->show();
    window->menu()->findAction(actionSaveSettings)->trigger();
    // Passing both texts to one arg() call fills the placeholders in a single pass, so a percent
    // sign in the path is not taken for a placeholder.
    const QString expected = QStringLiteral("Ошибка сохранения настроек в файл %1: %2")
                                 .arg(conf, QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // If the line does not arrive in time, the last log line is printed to show what came instead.
    QTRY_VERIFY2(logHas(expected, 0), qPrintable(lastText()));
    QVERIFY(!QFile::exists(conf));
}

void TestMainWindow::qtTextsInRussian()
{
    QVERIFY(installQtTranslations(*qApp));
    // The buttons are made after the translator is installed, because they take their texts when
    // they are created.
    QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Open);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
    QCOMPARE(buttons.button(QDialogButtonBox::Open)->text(), QStringLiteral("Открыть"));
    // Takes the translators out again, so the tests that follow run with Qt's texts as they were
    // before.
    for (QTranslator *translator : qApp->findChildren<QTranslator *>())
        QCoreApplication::removeTranslator(translator);
}

void TestMainWindow::exitEntryRunsCloseSequence()
{
    MainWindow *window = createWindow();
    Settings::instance()->setValue(idLogShowMsec, true);
    window->show();
    QSignalSpy aboutToClose(window, &MainWindow::signalAboutToClose);
    window->menu()->findAction(actionExit)->trigger();
    QCOMPARE(aboutToClose.count(), 1);
    QVERIFY(!window->isVisible());
    // The save-on-close setting is left untouched here, so the file also shows that saving is the
    // default.
    QVERIFY(QFile::exists(Configurator::instance()->confPath()));
}

void TestMainWindow::errorOpensLogWindow_data()
{
    QTest::addColumn<uint>("display");
    QTest::newRow("separate") << 0u;
    QTest::newRow("right") << 1u;
    QTest::newRow("below") << 2u;
    // A stored number outside the known places behaves like 2: the log window goes below the page.
    QTest::newRow("unknown value") << 7u;
}

void TestMainWindow::errorOpensLogWindow()
{
    QFETCH(uint, display);
    MainWindow *window = createWindow();
    Settings::instance()->item(idLogDisplay).setValue(display);
    window->show();
    // The log window is created on demand, so there is none before the first error.
    QVERIFY(!window->findChild<MenuLog *>());

    logError(QStringLiteral("Ошибка"));
    QPointer<MenuLog> log = window->findChild<MenuLog *>();
    QVERIFY(log);
    QVERIFY(log->isVisible());
    QVERIFY(ModelLog::instance()->isMenuOpen());
    QVERIFY(window->menu()->findAction(actionLogWindow)->isChecked());
    if (display == 0) {
        // Even as a separate window the log stays a child object of the main window, which is why
        // findChild() finds it.
        QVERIFY(log->isWindow());
    } else {
        // The screen is at position 0 of the splitter, so the log comes second. The orientation is
        // horizontal only for 1; 2 and 7 both give vertical.
        QCOMPARE(window->pageSplitter()->indexOf(log), 1);
        QCOMPARE(window->pageSplitter()->orientation(), display == 1 ? Qt::Horizontal : Qt::Vertical);
    }
    // A second error opens no second window.
    logError(QStringLiteral("Ещё ошибка"));
    QCOMPARE(window->findChildren<MenuLog *>().size(), 1);

    // Closing the main window closes the log window first.
    window->close();
    // The log window is deleted through the event loop, so the test waits for the pointer to
    // become null.
    QTRY_VERIFY(log.isNull());
    QVERIFY(!ModelLog::instance()->isMenuOpen());
}

void TestMainWindow::startUpErrorOpensLogWindow_data()
{
    QTest::addColumn<QByteArray>("conf");
    // The file ends in the middle of a value and without a line end, as if writing had been cut
    // off.
    QTest::newRow("cut") << QByteArray("[SETTINGS]\nidLogShowMsec=tr");
    // The length is given because the data starts with a zero byte: 3 bytes plus the 11 of the
    // section line make 14.
    QTest::newRow("binary") << QByteArray("\x00\x01\x02[SETTINGS]\n", 14);
    // A file that exists but holds nothing counts as damaged as well, unlike a missing one.
    QTest::newRow("empty") << QByteArray("");
}

// A damaged conf.ini is kept aside while the program starts, before this window listens to the
// log: the error is still shown once the window is up, as any later one.
void TestMainWindow::startUpErrorOpensLogWindow()
{
    QFETCH(QByteArray, conf);
    // The path is worked out without a window, because the file has to be in place before
    // createWindow() makes the program read it.
    const QString folder = Configurator::userDataPathFor(m_documents.path(), QString());
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QLatin1String("conf.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(conf), qint64(conf.size()));
    // Closing writes out the buffered bytes, so the program reads the complete test content.
    file.close();

    MainWindow *window = createWindow();
    // The copy is there as soon as the window has been constructed, so the file is read and set
    // aside during construction.
    QVERIFY(QFile::exists(file.fileName() + QLatin1String(".damaged")));
    window->show();
    QTRY_VERIFY(window->findChild<MenuLog *>());
    QVERIFY(window->findChild<MenuLog *>()->isVisible());
    QVERIFY(ModelLog::instance()->isMenuOpen());
    QVERIFY(logHas(QStringLiteral("Файл %1 повреждён и прочитан не полностью; он сохранён как %2")
                       .arg(QDir::toNativeSeparators(file.fileName()),
                            QDir::toNativeSeparators(file.fileName() + QLatin1String(".damaged"))),
                   0));
    // Taken once: a later window of the same log does not open it again by itself.
    QVERIFY(!ModelLog::instance()->takeOpenRequest());
}

void TestMainWindow::changingPlaceMovesLogWindow()
{
    MainWindow *window = createWindow();
    window->show();
    logError(QStringLiteral("Ошибка"));
    QPointer<MenuLog> below = window->findChild<MenuLog *>();
    QVERIFY(below);
    // No place has been set, so this also shows that the default place is below the page.
    QCOMPARE(window->pageSplitter()->orientation(), Qt::Vertical);

    window->menu()->findAction(actionWindowsRight)->trigger();
    // The old log window has to be gone before the new one is looked for; otherwise findChild()
    // could return the old one.
    QTRY_VERIFY(below.isNull());
    QTRY_VERIFY(window->findChild<MenuLog *>());
    QCOMPARE(window->pageSplitter()->orientation(), Qt::Horizontal);
    QCOMPARE(window->pageSplitter()->indexOf(window->findChild<MenuLog *>()), 1);
    QVERIFY(window->menu()->findAction(actionWindowsRight)->isChecked());
}

void TestMainWindow::deviceEntriesWithoutDevicePage_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("save") << int(actionSaveDeviceConfig);
    QTest::newRow("load") << int(actionLoadDeviceConfig);
    QTest::newRow("write selected") << int(actionWriteSelected);
}

void TestMainWindow::deviceEntriesWithoutDevicePage()
{
    QFETCH(int, id);
    MainWindow *window = createWindow();
    // These entries could open a file dialog, which would block trigger(). The watch would close
    // it and remember it, so the test would fail instead of hanging.
    ModalWatch watch;
    window->menu()->findAction(id)->trigger();
    QVERIFY(!watch.seen);
    QCOMPARE(lastText(), QStringLiteral("Выбранно некорректное устройство!"));
    QCOMPARE(int(ModelLog::instance()->items().last().level), 0);
}

void TestMainWindow::configSuffix_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("result");
    const QString filter = QStringLiteral("Конфигурация HART-устройства (*.pelconf)");
    QTest::newRow("appended") << "/tmp/dev" << filter << "/tmp/dev.pelconf";
    QTest::newRow("kept") << "/tmp/dev.pelconf" << filter << "/tmp/dev.pelconf";
    // The suffix is compared without regard to case, so the name stays as typed and no second
    // suffix is added.
    QTest::newRow("other case kept") << "/tmp/dev.PELCONF" << filter << "/tmp/dev.PELCONF";
    // The filter is matched without regard to case too, but the suffix is added in the spelling
    // passed by the caller, ".pelconf".
    QTest::newRow("filter case") << "/tmp/dev"
                                 << "X (*.PelConf)"
                                 << "/tmp/dev.pelconf";
    // This filter does not name the suffix, so the file name is left alone.
    QTest::newRow("other filter") << "/tmp/dev"
                                  << "Все файлы (*)"
                                  << "/tmp/dev";
}

void TestMainWindow::configSuffix()
{
    QFETCH(QString, file);
    QFETCH(QString, filter);
    QFETCH(QString, result);
    QCOMPARE(MainWindow::configFileWithSuffix(file, filter, QStringLiteral(".pelconf")), result);
}

void TestMainWindow::actionWithoutPortsLocksAndUnlocks()
{
    MainWindow *window = createWindow();
    QSignalSpy lock(window->statusBarWidget(), &HStatusBar::signalLockWindow);
    window->menu()->findAction(actionReadAll)->trigger();
    // Without a port there is nothing to wait for: the action starts and fails inside trigger(),
    // so both signals have already arrived.
    QCOMPARE(lock.count(), 2);
    QCOMPARE(lock.at(0).at(0).toBool(), false);
    QCOMPARE(lock.at(1).at(0).toBool(), true);
    // The window's parts have to be usable again even though the action ended with an error.
    QVERIFY(window->menu()->isEnabled());
    QVERIFY(window->screen()->isEnabled());
    QVERIFY(window->deviceTree()->isEnabled());
    QVERIFY(logHas(QStringLiteral("Запущена задача «Чтение всех данных»"), 1));
    QVERIFY(logHas(QStringLiteral("Задача «Чтение всех данных» завершена с ошибкой!"), 0));
}

void TestMainWindow::portPageOpensForKnownPort()
{
    MainWindow *window = createWindow();
    addSilentPort();
    Screen *screen = window->screen();
    screen->openItem(1, 0, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(openPage(screen));
    QCOMPARE(openPage(screen)->title(), QStringLiteral("Порт"));
    // The port has found no device: nothing opens and no device is current.
    screen->openItem(2, 0, 0);
    // Until the deferred deletion is carried out, the port page is still a child of the screen and
    // openPage() would return it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!openPage(screen));
    QVERIFY(!screen->currentDevice());
}

void TestMainWindow::stopButtonInterruptsSearch()
{
    MainWindow *window = createWindow();
    addSilentPort();
    QSignalSpy finish(SystemHandler::instance()->modelPorts, &ModelPorts::signalActionFinish);
    SystemHandler::instance()->modelPorts->startSearch();
    // Waits until a request is on the line, so the stop meets a search that is really running.
    QVERIFY(m_simulator->waitForRequests(1, 5000));
    QVERIFY(!window->statusBarWidget()->stopButton()->isHidden());

    window->statusBarWidget()->stopButton()->click();
    // The click only asks for the stop; the finish signal comes later through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(finish.count(), 1, 5000);
    QCOMPARE(finish.at(0).at(0).value<uchar>(), actionSearch);
    QCOMPARE(finish.at(0).at(1).value<uchar>(), resultInterrupted);
    QVERIFY(logHas(QStringLiteral("Задача «Поиск устройств» прервана!"), 4));
    QVERIFY(window->statusBarWidget()->stopButton()->isHidden());
}

void TestMainWindow::closingWhileSearchingEndsPromptly()
{
    MainWindow *window = createWindow();
    addSilentPort();
    window->show();
    SystemHandler::instance()->modelPorts->startSearch();
    QVERIFY(m_simulator->waitForRequests(1, 5000));

    // A silent line keeps the search in its two-second reply waits: closing must cut them short.
    QElapsedTimer watchdog;
    watchdog.start();
    QVERIFY(window->close());
    // Deleting the window is part of the measured time, since its destruction has to end the
    // search. Afterwards the port system is gone too, so instance() is null.
    delete window;
    QVERIFY(!SystemHandler::instance());
    // The limit of 1500 ms is shorter than a single two-second reply wait, so the test passes only
    // if the running wait was cut short.
    QVERIFY2(watchdog.elapsed() < 1500, qPrintable(QString::number(watchdog.elapsed())));
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
