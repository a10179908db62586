/*
 * Drives the graph window through a real main window: samples go into the graph model, and the
 * checks read the plot, the variable tree, the exported files and the log. Every test gets a fresh
 * main window and two fixture devices whose feeds stand in for polling; the last test swaps them
 * for a simulated port and a real search. Redraws, closing and log entries may arrive through the
 * event loop, so the checks on them mostly poll with a time limit. Modal dialogs block their
 * caller, so their answers are queued before the call that opens them. Windows must go before the
 * devices that the model walks.
 */
#include "configurator.h"
#include "devicemodels.h"
#include "graphfixture.h"
#include "graphmeanline.h"
#include "graphsamplestore.h"
#include "haction.h"
#include "hartsimulator.h"
#include "hbutton.h"
#include "hcustomplot.h"
#include "hmenubar.h"
#include "hsplitter.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menugraphic.h"
#include "modeldevices.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modellog.h"
#include "modelports.h"
#include "settings.h"
#include "systemhandler.h"
#include "watchdog.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolTip>
#include <QtTest>

namespace {

// Receives what the program hands to the system's file viewer.
class UrlCatcher : public QObject
{
    Q_OBJECT

public slots:
    // Called by name through the URL handler that initTestCase() registers. It keeps the local
    // path instead of the URL, so a test can compare it directly with the path it exported to.
    void open(const QUrl &url) { opened.append(url.toLocalFile()); }

public:
    // Emptied by init(), so a test sees only the files opened on its own behalf.
    QStringList opened;
};

// Both text and level must match exactly. Callers poll it, since an entry may reach the log only
// after the call that caused it has returned.
bool logHas(const QString &text, int level)
{
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.text == text && item.level == level)
            return true;
    }
    return false;
}

// A file that cannot be opened gives a marker instead of an empty array, so it is not mistaken for
// an empty file and fails the checks on how a file starts.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

ModelGraphic *graphModel()
{
    return SystemHandler::instance()->modelGraphic;
}

// Key of a variable on port 0, the port that the fixture's devices and the simulated one use. Kind
// 1 is the PV; a device's own row has kind -1 and is not looked up through here.
int variableKey(int address, int kind)
{
    return ModelGraphicItem::sourceKey(0, address, kind);
}

// A graph without samples that notes, each time its ranges are asked, whether the asking thread
// holds the graph model's lock.
class RangeProbe : public QCPGraph
{
public:
    // The base constructor registers the graph with the plot that owns the axes. The plot then
    // asks it for ranges like its other graphs and also deletes it, so a test creates it with new
    // and never frees it.
    RangeProbe(QCPAxis *keyAxis, QCPAxis *valueAxis, ModelGraphic *model)
        : QCPGraph(keyAxis, valueAxis), m_model(model)
    {
    }
    // The base class still answers. Without samples it reports that no range was found, so the
    // probe leaves the autoscaled axes as they would be without it.
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain) const override
    {
        note();
        return QCPGraph::getKeyRange(foundRange, inSignDomain);
    }
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain,
                           const QCPRange &inKeyRange) const override
    {
        note();
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    }
    // Shows that the probe was asked at all; without it, a count of 0 locked calls would prove
    // nothing.
    int asked() const { return m_asked; }
    int askedLocked() const { return m_askedLocked; }

private:
    // The question is about the calling thread only, so a feed that holds the lock on another
    // thread at that moment is not counted. The range functions are const, hence the mutable
    // counters.
    void note() const
    {
        ++m_asked;
        m_askedLocked += m_model->isLockedByCaller() ? 1 : 0;
    }
    ModelGraphic *m_model;
    mutable int m_asked = 0;
    mutable int m_askedLocked = 0;
};

// Answers the next modal message box with the button of that text.
void answerNextQuestion(const QString &buttonText)
{
    // Must be queued before the call that opens the box: that call blocks, and the timer then
    // fires inside the box's own event loop. The text is captured by value because this function
    // has returned by then.
    QTimer::singleShot(0, [buttonText] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        // Without a matching button the box is still closed; otherwise its modal loop would keep
        // the test from going on.
        box->reject();
    });
}

} // namespace

// The test functions depend on init() for an open main window and two devices, and on cleanup() to
// take them down in the right order. Members that outlive a single test are the two folders and
// the URL catcher.
class TestGraphWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensAndClosesFromMenuAndModel();
    void separateWindowPlacement();
    void toolBarMenuAndFreshFlags();
    void exportFiles_data();
    void exportFiles();
    void exportFailures_data();
    void exportFailures();
    void saveDialogOffersFiltersInOrder();
    void redrawOnceASecondWithAutoscale();
    void lastSamplesAppearWithoutFurtherPolls();
    void minimisedWindowDrawsWhenShownAgain();
    void meanLinesFollowVisibility();
    void feedsGoOnWhileGraphsAreBuilt();
    void redrawTakesTheLockPerGraph();
    void selectionAndValueTooltip();
    void clearStartsAgain();
    void endToEndOverSimulatedPort();

private:
    // Triggers the menu's check entry, which toggles: call it only while no graph window is open,
    // or it closes the one there is. Gives null when no window came up.
    MenuGraphic *openWindow();
    MenuGraphic *findWindow() const;
    HAction *graphAction() const { return m_window->menu()->findAction(actionGraphWindow); }

    // Emptied before each main window is built, so nothing stored by one test reaches the next.
    QTemporaryDir m_documents;
    // Kept for the whole run, so a test that writes here first removes its target. Otherwise a
    // file from an earlier row could pass for a new one.
    QTemporaryDir m_files;
    // A guarded pointer, because the main window can be deleted and replaced within a test; it
    // turns null by itself when the window goes.
    QPointer<MainWindow> m_window;
    std::unique_ptr<GraphFixture> m_devices;
    // A member and not a local, since the handler registered once in initTestCase() refers to it
    // during all tests.
    UrlCatcher m_catcher;
};

void TestGraphWindow::initTestCase()
{
    // Moves the standard paths to test locations, so the run does not touch the user's own files
    // there.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid() && m_files.isValid());
    // Set before init() builds the first main window, so that no window is created while another
    // folder is in force.
    Configurator::setDocumentsFolder(m_documents.path());
    DeviceModels::registerAll();
    // From here on every local file that is opened through the desktop services ends in the
    // catcher, and no viewer starts on the machine running the tests.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
}

void TestGraphWindow::init()
{
    // Removes the folder itself as well as its contents, which is why it is made again on the next
    // line.
    QDir(m_documents.path()).removeRecursively();
    QDir().mkpath(m_documents.path());
    m_window = new MainWindow;
    // separateWindowPlacement() computes its expected offset from this size; change both together.
    m_window->resize(1000, 800);
    m_window->show();
    // One decimal with a point, as in "12.5". Tests compare displayed text, so they rely on this
    // value.
    Settings::instance()->setValue(idFloatDec, 1);
    // Two measured devices on port 0 stand in for a search; the model walks them.
    m_devices = std::make_unique<GraphFixture>(2);
    m_devices->attach(graphModel());
    m_catcher.opened.clear();
}

void TestGraphWindow::cleanup()
{
    // The walker hands the fixture's devices to the model, so it is taken away before they are
    // freed. Without a main window the model is not touched.
    if (m_window)
        graphModel()->setPortWalker({});
    delete m_window;
    // Objects given up with deleteLater() are destroyed now, while the devices they may still
    // refer to exist; the fixture is released only after that.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_devices.reset();
}

// A window that is closing is still found until it is destroyed. Tests therefore wait for their
// QPointer to turn null before they open the next one.
MenuGraphic *TestGraphWindow::findWindow() const
{
    const auto windows = m_window->findChildren<MenuGraphic *>();
    return windows.isEmpty() ? nullptr : windows.first();
}

MenuGraphic *TestGraphWindow::openWindow()
{
    graphAction()->trigger();
    return findWindow();
}

void TestGraphWindow::opensAndClosesFromMenuAndModel()
{
    QVERIFY(!graphAction()->isChecked());
    QPointer<MenuGraphic> window = openWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("График"));
    QCOMPARE(window->minimumSize(), QSize(200, 200));
    QVERIFY(graphModel()->isMenuOpen());
    QVERIFY(graphAction()->isChecked());
    // Docked below the pages by default, as the log window.
    QCOMPARE(m_window->pageSplitter()->indexOf(window), 1);
    // A second request while open makes no second window.
    emit graphModel()->signalOpenMenuRquest();
    QCOMPARE(m_window->findChildren<MenuGraphic *>().size(), 1);

    // The check entry closes it again.
    graphAction()->trigger();
    // The window is destroyed through the event loop and not within trigger(), so the pointer has
    // to be polled.
    QTRY_VERIFY(!window);
    QVERIFY(!graphModel()->isMenuOpen());
    QVERIFY(!graphAction()->isChecked());

    // The settings' close request, the close button and the main window's closing close it too.
    window = openWindow();
    emit Settings::instance()->signalCloseGraphMenuRequest();
    QTRY_VERIFY(!window);
    window = openWindow();
    HButton *closeButton = nullptr;
    // The close button is recognised by its tooltip, so a changed tooltip text breaks this search
    // and not only the check of the texts.
    for (HButton *button : window->findChildren<HButton *>()) {
        if (button->toolTip() == QStringLiteral("Закрыть"))
            closeButton = button;
    }
    QVERIFY(closeButton);
    closeButton->click();
    QTRY_VERIFY(!window);
    window = openWindow();
    emit m_window->signalAboutToClose();
    QTRY_VERIFY(!window);
    QVERIFY(!graphModel()->isMenuOpen());
}

void TestGraphWindow::separateWindowPlacement()
{
    // The graph window follows the log window's display setting: 0 gives it a window of its own
    // instead of a place in the splitter. Both settings are written before it opens, because they
    // decide where it appears.
    Settings::instance()->setValue(idLogDisplay, 0u);
    Settings::instance()->setValue(idGeometryLog, QByteArray());
    MenuGraphic *window = openWindow();
    QVERIFY(window);
    QVERIFY(window->isWindow());
    QCOMPARE(window->size(), QSize(700, 400));
    // Centred over the main window (window frames may shift it by a few pixels).
    const QPoint offset = window->pos() - m_window->pos();
    // The main window is 1000 x 800 and the graph window 700 x 400, so centring gives (1000 - 700)
    // / 2 = 150 and (800 - 400) / 2 = 200. The tolerance is the sum of both deviations: 5 and 3
    // pixels pass, 5 and 4 do not.
    QVERIFY2((offset - QPoint(150, 200)).manhattanLength() <= 8,
             qPrintable(QStringLiteral("%1,%2").arg(offset.x()).arg(offset.y())));
}

void TestGraphWindow::toolBarMenuAndFreshFlags()
{
    MenuGraphic *window = openWindow();
    QStringList labels;
    for (QLabel *label : window->findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY(labels.contains(QStringLiteral("График")));
    QStringList toolTips;
    HButton *parameters = nullptr;
    // The order in which the buttons are found is part of the check below, as the tooltips are
    // compared as a list.
    for (HButton *button : window->findChildren<HButton *>()) {
        if (button->text() == QStringLiteral("Параметры"))
            parameters = button;
        else
            toolTips.append(button->toolTip());
    }
    QVERIFY(parameters);
    QCOMPARE(parameters->menu(), window->parametersMenu());
    QCOMPARE(toolTips, (QStringList{"Сохранить как...", "Очистить", "Закрыть"}));

    // Takes the window as an argument because it is used on two windows, the second opened after
    // the first is gone. It reads the menu afresh each time, so it shows the present check marks.
    auto entries = [](MenuGraphic *w) {
        QStringList texts;
        QList<bool> checked;
        for (QAction *action : w->parametersMenu()->actions()) {
            texts.append(action->text());
            checked.append(action->isChecked());
        }
        return qMakePair(texts, checked);
    };
    const QStringList texts{"Обновление графика", "Автомасштабирование графика",
                            "Отображать список переменных", "Отображать среднее значение"};
    QCOMPARE(entries(window).first, texts);
    QCOMPARE(entries(window).second, (QList<bool>{true, true, true, false}));
    // Only the variable names are shown beside the plot.
    QVERIFY(!window->tree()->isColumnHidden(0));
    for (int column = 1; column < 5; ++column)
        QVERIFY(window->tree()->isColumnHidden(column));

    // Each entry is flipped once, so the defaults on, on, on, off become off, off, off, on.
    for (QAction *action : window->parametersMenu()->actions())
        action->trigger();
    QVERIFY(!window->isUpdate() && !window->isAutoscale() && !window->isDisplayTree() &&
            window->isDisplayMidValue());
    QVERIFY(window->tree()->isHidden());
    QCOMPARE(entries(window).second, (QList<bool>{false, false, false, true}));

    // A new window starts with the defaults again.
    QPointer<MenuGraphic> old = window;
    // This trigger closes the window. Its end is awaited, since openWindow() works only from the
    // closed state.
    graphAction()->trigger();
    QTRY_VERIFY(!old);
    window = openWindow();
    QCOMPARE(entries(window).second, (QList<bool>{true, true, true, false}));
    QVERIFY(window->isUpdate() && window->isAutoscale() && window->isDisplayTree() &&
            !window->isDisplayMidValue());
}

// "name" is what the user types and "finalName" what must be on disk. The format "text" means a
// comparison with the model's own export; the others name the file type to be recognised in the
// result.
void TestGraphWindow::exportFiles_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("finalName");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("csv") << "Файл CSV (*.csv)"
                         << "data"
                         << "data.csv" << QByteArray("text");
    QTest::newRow("txt") << "Файл TXT (*.txt)"
                         << "data"
                         << "data.txt" << QByteArray("text");
    QTest::newRow("png") << "Файл PNG (*.png)"
                         << "plot"
                         << "plot.png" << QByteArray("png");
    // The extension is recognised whatever its case and kept as typed, so no second one is added.
    QTest::newRow("png, extension in capitals") << "Файл PNG (*.png)"
                                                << "plot.PNG"
                                                << "plot.PNG" << QByteArray("png");
    QTest::newRow("bmp") << "Файл BMP (*.bmp)"
                         << "plot.bmp"
                         << "plot.bmp" << QByteArray("bmp");
    QTest::newRow("pdf") << "Файл PDF (*.pdf)"
                         << "plot"
                         << "plot.pdf" << QByteArray("pdf");
    // A typed extension that the dialog offers chooses the format, whatever type is chosen.
    QTest::newRow("png typed, csv chosen") << "Файл CSV (*.csv)"
                                           << "graph1.png"
                                           << "graph1.png" << QByteArray("png");
    QTest::newRow("pdf typed, bmp chosen") << "Файл BMP (*.bmp)"
                                           << "graph1.PDF"
                                           << "graph1.PDF" << QByteArray("pdf");
    QTest::newRow("csv typed, png chosen") << "Файл PNG (*.png)"
                                           << "data.csv"
                                           << "data.csv" << QByteArray("text");
    // The dialog does not offer jpg, so ".jpg" counts as part of the name and the chosen type's
    // extension is added after it.
    QTest::newRow("other extension kept") << "Файл TXT (*.txt)"
                                          << "data.jpg"
                                          << "data.jpg.txt" << QByteArray("text");
}

// The window holds the model's mutex around every writer; the text export must not take it again.
void TestGraphWindow::exportFiles()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, finalName);
    QFETCH(QByteArray, format);
    Watchdog watchdog(30);
    m_devices->feed(graphModel(), 0, 4.0, 12.5);
    m_devices->feed(graphModel(), 1, 8.0, 1.25);
    // A PV that is not a number, so the writers meet a gap as well as ordinary samples.
    m_devices->feed(graphModel(), 0, 5.0, qQNaN(), true);
    MenuGraphic *window = openWindow();
    window->resize(500, 300);
    // Not const: exportTo() writes the final name back into it, so "data" comes back as
    // "data.csv". The checks on the log and the opened file need that changed path.
    QString path = m_files.filePath(name);
    QFile::remove(m_files.filePath(finalName));
    QVERIFY(window->exportTo(path, filter));
    QCOMPARE(path, m_files.filePath(finalName));
    QVERIFY(!graphModel()->isLockedByCaller());

    if (format == "text") {
        // The model writes the same samples without the window. Nothing is fed between the two
        // exports, so the files must agree byte for byte.
        const QString reference = m_files.filePath(QStringLiteral("reference"));
        QVERIFY(graphModel()->exportData(reference));
        QCOMPARE(readFile(path), readFile(reference));
        QVERIFY(readFile(path).startsWith("Время мс;"));
        QVERIFY(readFile(path).split('\n').first().contains(" PV "));
    } else if (format == "pdf") {
        QVERIFY(readFile(path).startsWith("%PDF-"));
    } else {
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        QCOMPARE(image.size(), window->plot()->size());
    }
    // Level 3 goes with a successful export, level 0 with a failed one, as exportFailures()
    // expects.
    QTRY_VERIFY(logHas(QStringLiteral("График сохранён в файл %1").arg(path), 3));
    QTRY_COMPARE(m_catcher.opened, QStringList{path});
}

// The first two rows fail on a missing folder, once for the image writer and once for the text
// writer. The third fails on a type that the dialog does not offer.
void TestGraphWindow::exportFailures_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("path");
    QTest::newRow("no such folder") << "Файл PNG (*.png)"
                                    << "missing/plot";
    QTest::newRow("no such folder, text") << "Файл CSV (*.csv)"
                                          << "missing/data";
    QTest::newRow("unknown filter") << "Файл JPG (*.jpg)"
                                    << "plot.jpg";
}

void TestGraphWindow::exportFailures()
{
    QFETCH(QString, filter);
    QFETCH(QString, path);
    MenuGraphic *window = openWindow();
    QString full = m_files.filePath(path);
    QVERIFY(!window->exportTo(full, filter));
    // The message is built after the call, so it contains the path as exportTo() left it, with any
    // extension it added.
    QTRY_VERIFY(logHas(QStringLiteral("Ошибка сохранения графика в файл %1").arg(full), 0));
    QVERIFY(m_catcher.opened.isEmpty());
}

void TestGraphWindow::saveDialogOffersFiltersInOrder()
{
    m_devices->feed(graphModel(), 0, 4.0, 12.5);
    MenuGraphic *window = openWindow();
    QStringList offered;
    const QString target = m_files.filePath(QStringLiteral("chosen"));
    // An existing target would make the dialog ask about overwriting, with nobody to answer, and
    // would also let the last check pass without a save.
    QFile::remove(target + QStringLiteral(".txt"));
    // Queued first, because onSaveData() returns only when the dialog is closed. That is also why
    // the locals can be captured by reference.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        offered = dialog->nameFilters();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Сохранение файла..."));
        dialog->selectNameFilter(QStringLiteral("Файл TXT (*.txt)"));
        dialog->selectFile(target);
        // accept() is protected in QFileDialog, so it is called through the meta-object, as a
        // slot.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    window->onSaveData();
    QCOMPARE(offered, (QStringList{"Файл CSV (*.csv)", "Файл TXT (*.txt)", "Файл PNG (*.png)",
                                   "Файл BMP (*.bmp)", "Файл PDF (*.pdf)"}));
    QVERIFY(QFile::exists(target + QStringLiteral(".txt")));
}

void TestGraphWindow::redrawOnceASecondWithAutoscale()
{
    MenuGraphic *window = openWindow();
    HCustomPlot *plot = window->plot();
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    // Device 0's PV is the only visible graph.
    // Notifications within the first second of the window are dropped; the polls go on.
    m_devices->feed(graphModel(), 0, 4.0, 10.0);
    // Each attempt feeds a sample before it looks at the axis, so a notification is sure to come
    // once the first second is over.
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 30.0), plot->yAxis->range().upper > 30.0),
                             3000);
    // The PV samples run from 10 to 30; the range has 0.5 added at each end, which is 2.5 % of the
    // span of 20. The 4.0 in each feed belongs to a hidden graph, or the lower end would lie below
    // 4.
    QCOMPARE(plot->yAxis->range(), QCPRange(9.5, 30.5));
    QCOMPARE(plot->yAxis2->range(), plot->yAxis->range());

    // Within the second after a redraw a notification only costs a timer test.
    const int afterRedraw = replots.count();
    m_devices->feed(graphModel(), 0, 4.0, 50.0);
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), afterRedraw);

    // A press on the plot keeps the user's view through the redraws of the next five seconds.
    QTest::mousePress(plot, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseRelease(plot, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 60.0), replots.count() > afterRedraw),
                             3000);
    // The plot has been redrawn with samples of 50 and 60 in the store, yet the axis still ends at
    // 30.5: the press suspends the autoscale, not the drawing.
    QCOMPARE(plot->yAxis->range(), QCPRange(9.5, 30.5));

    // With updating off nothing is redrawn.
    window->onUpdateFlagCheck();
    const int frozen = replots.count();
    // Longer than the second between redraws, so the missing redraw can only be due to the flag.
    QTest::qWait(1100);
    m_devices->feed(graphModel(), 0, 4.0, 70.0);
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), frozen);
}

// Polls stop (a device switched off): the samples of the last second are still drawn.
void TestGraphWindow::lastSamplesAppearWithoutFurtherPolls()
{
    MenuGraphic *window = openWindow();
    HCustomPlot *plot = window->plot();
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_devices->feed(graphModel(), 0, 4.0, 30.0), plot->yAxis->range().contains(30.0)), 3000);
    // A single feed right after a redraw: it falls in the second in which notifications do not
    // draw, and no later one comes to help.
    m_devices->feed(graphModel(), 0, 4.0, 100.0);
    QTRY_VERIFY_WITH_TIMEOUT(plot->yAxis->range().contains(100.0), 3000);
}

// A minimised window spends nothing on redraws; shown again, it draws the samples that came.
void TestGraphWindow::minimisedWindowDrawsWhenShownAgain()
{
    MenuGraphic *window = openWindow();
    HCustomPlot *plot = window->plot();
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_devices->feed(graphModel(), 0, 4.0, 30.0), plot->yAxis->range().contains(30.0)), 3000);
    window->showMinimized();
    // Created after minimising, so a redraw caused by the change of state itself is not counted.
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    // Past the second within which a visible window would not redraw either.
    QTest::qWait(1100);
    m_devices->feed(graphModel(), 0, 4.0, 100.0);
    QCoreApplication::processEvents();
    QCOMPARE(replots.count(), 0);
    // No feed follows, so showing the window must itself bring the drawing of the sample of 100.
    window->showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(plot->yAxis->range().contains(100.0), 3000);
}

void TestGraphWindow::feedsGoOnWhileGraphsAreBuilt()
{
    MenuGraphic *window = openWindow();
    QVERIFY(window);
    for (int i = 0; i < 20; ++i)
        m_devices->feed(graphModel(), i % 2, 4.0 + i, 10.0 + i);
    // A check changed: the window builds its graphs anew while a port thread feeds.
    const int before = graphModel()->findItem(variableKey(1, 1))->sampleCount();
    FeedDuringBuild probe(graphModel(), m_devices->portIndex(), 1);
    // The filter is on the plot only around setData(), which builds the graphs before it returns,
    // so events from other work do not set the probe off.
    window->plot()->installEventFilter(&probe);
    const QModelIndex device = graphModel()->index(0, 0);
    graphModel()->setData(graphModel()->index(0, 0, device), Qt::Checked, Qt::CheckStateRole);
    window->plot()->removeEventFilter(&probe);
    probe.finish();
    QVERIFY(probe.tried());
    QVERIFY2(probe.fedDuringBuild(), "the feed waited for the graph window's whole build");
    // Exactly one more: the feed made during the build was neither lost nor stored twice.
    QCOMPARE(graphModel()->findItem(variableKey(1, 1))->sampleCount(), before + 1);
}

// The autoscale of a redraw asks every graph for its ranges; each graph takes the lock for its own
// store. Held across all of them, a feed waited for 64 graphs' ranges and means in a row.
void TestGraphWindow::redrawTakesTheLockPerGraph()
{
    MenuGraphic *window = openWindow();
    HCustomPlot *plot = window->plot();
    auto *probe = new RangeProbe(plot->xAxis, plot->yAxis, graphModel());
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    // Waits for a redraw and for a question to the probe, so the 0 expected below comes from calls
    // that really took place.
    QTRY_VERIFY_WITH_TIMEOUT(
        (m_devices->feed(graphModel(), 0, 4.0, 30.0), replots.count() > 0 && probe->asked() > 0), 3000);
    QVERIFY(plot->yAxis->range().contains(30.0));
    QCOMPARE(probe->askedLocked(), 0);
}

void TestGraphWindow::meanLinesFollowVisibility()
{
    MenuGraphic *window = openWindow();
    m_devices->feed(graphModel(), 1, 4.0, 10.0);
    // The gap must not enter the mean: (10 + 20) / 2 = 15, whereas counting it as a third sample
    // of 0 would give 10.
    m_devices->feed(graphModel(), 1, 4.0, qQNaN(), true);
    m_devices->feed(graphModel(), 1, 4.0, 20.0);
    QCoreApplication::processEvents();
    // The fourth entry shows the mean values. It is off in a new window, so one trigger turns it
    // on.
    window->parametersMenu()->actions().at(3)->trigger();
    const GraphMeanLine *pv = nullptr;
    for (const GraphMeanLine &record : window->meanLines()) {
        if (record.itemKey == variableKey(1, 1))
            pv = &record;
        QCOMPARE(record.line->visible(), record.graph->visible());
    }
    QVERIFY(pv);
    QVERIFY(pv->line->visible());
    QCOMPARE(pv->line->point1->coords().y(), 15.0);
    // Both ends at the same height make the line horizontal.
    QCOMPARE(pv->line->point2->coords().y(), 15.0);

    // Unchecking the variable hides its graph and its line.
    const QModelIndex device = graphModel()->index(1, 0);
    const QModelIndex pvRow = graphModel()->index(1, 0, device);
    QCOMPARE(pvRow.data(HTreeModel::KeyRole).toInt(), variableKey(1, 1));
    QVERIFY(graphModel()->setData(pvRow, Qt::Unchecked, Qt::CheckStateRole));
    for (const GraphMeanLine &record : window->meanLines()) {
        if (record.itemKey == variableKey(1, 1))
            QVERIFY(!record.graph->visible());
        QCOMPARE(record.line->visible(), record.graph->visible());
    }
    // Every variable row shows its line's picture.
    QVERIFY(!pvRow.data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestGraphWindow::selectionAndValueTooltip()
{
    m_devices->feed(graphModel(), 0, 4.0, 12.5);
    m_devices->feed(graphModel(), 1, 4.0, 3.0);
    MenuGraphic *window = openWindow();
    window->resize(600, 400);
    const QModelIndex device = graphModel()->index(1, 0);
    const QModelIndex pv = graphModel()->index(1, 0, device);
    window->tree()->setCurrentIndex(pv);
    for (const GraphMeanLine &record : window->meanLines()) {
        const bool chosen = record.itemKey == variableKey(1, 1);
        // Exactly one graph may be selected, the one whose row is current. Its selection must span
        // all its samples, not just one.
        QCOMPARE(!record.graph->selection().isEmpty(), chosen);
        if (chosen)
            QCOMPARE(record.graph->selection().span().size(), record.graph->dataCount());
    }
    // A device row stands for no single graph, so moving to it clears the selection.
    window->tree()->setCurrentIndex(device);
    for (const GraphMeanLine &record : window->meanLines())
        QVERIFY(record.graph->selection().isEmpty());

    // A click on device 0's PV selects it whole and adds its row to the tree's selection.
    QCPGraph *graph = window->meanLines().at(1).graph;
    QCOMPARE(window->meanLines().at(1).itemKey, variableKey(0, 1));
    // Device 0 has one sample, so the range from 0 up to but not including 1 covers all its data.
    // The selection is set in code and the window's slot called by hand, in place of a mouse
    // click.
    graph->setSelection(QCPDataSelection(QCPDataRange(0, 1)));
    window->onSelectionChanged();
    QVERIFY(
        window->tree()->selectionModel()->isSelected(graphModel()->index(1, 0, graphModel()->index(0, 0))));

    window->onGraphClicked(graph, 0);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("PV: 12.5"));
    // The setting takes effect at the next click without a new window: value 1 shows a decimal
    // point, value 2 a comma.
    Settings::instance()->setValue(idFloatDec, 2);
    window->onGraphClicked(graph, 0);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("PV: 12,5"));
}

void TestGraphWindow::clearStartsAgain()
{
    for (int i = 0; i < 3; ++i)
        m_devices->feed(graphModel(), 0, 4.0, 1.0 + i);
    MenuGraphic *window = openWindow();
    // Cancelling comes first and must leave all three samples; the second round confirms and must
    // leave none.
    answerNextQuestion(QStringLiteral("Отмена"));
    window->onClearData();
    // The pointer is used again after the clearing, which empties the variables' stores but keeps
    // the items themselves.
    ModelGraphicItem *pv = graphModel()->findItem(variableKey(0, 1));
    QCOMPARE(pv->sampleCount(), 3);

    answerNextQuestion(QStringLiteral("Очистить"));
    window->onClearData();
    QCOMPARE(pv->sampleCount(), 0);
    for (const GraphMeanLine &record : window->meanLines())
        QCOMPARE(record.graph->dataCount(), 0);
    // The time axis starts again at 0.
    m_devices->feed(graphModel(), 0, 4.0, 1.0);
    // The samples are read through an iterator into the store, so the lock is held until the key
    // has been copied out.
    graphModel()->lock();
    const double key = pv->samples()->constBegin()->key;
    graphModel()->unlock();
    QVERIFY(key < 1.0);
}

// The program's road: a search on a simulated port fills the device tree and the graph model, the
// device tree's check box switches a device's variables, polls reach the open graph window.
void TestGraphWindow::endToEndOverSimulatedPort()
{
    // The same order as in cleanup(): walker, window, devices. After this only the simulated
    // device can fill the model.
    graphModel()->setPortWalker({});
    delete m_window;
    m_devices.reset();
    QDir(m_documents.path()).removeRecursively();
    m_window = new MainWindow;
    m_window->show();

    HartSimulator simulator;
    QVERIFY(simulator.isOpen());
    SimulatedDevice device = SimulatedDevice::other(0, 0x26, 0xE0C, 0x000300);
    device.values[0] = 42.0f;
    simulator.addDevice(device);
    Settings *settings = Settings::instance();
    settings->setValue(idMeasureAfterSearch, true);
    settings->setValue(idFloatDec, 1);
    settings->prSearchLimit.setValue(0);
    ModelPorts *ports = SystemHandler::instance()->modelPorts;
    const QString portName = simulator.portName();
    // Replaces the list of the machine's ports with the simulated one. The name is captured by
    // value, as the model keeps the function for later calls; refresh() then asks it for the list.
    ports->setPortLister([portName] {
        PortSettings port;
        port.portName = portName;
        port.type = 1;
        port.timeout = 300;
        port.resend = 0;
        return QList<PortSettings>{port};
    });
    ports->refresh();
    QCOMPARE(ports->switchedOnCount(), 1);

    ports->startSearch();
    ModelGraphic *graph = graphModel();
    QTRY_COMPARE_WITH_TIMEOUT(graph->rowCount(), 1, 15000);
    const QModelIndex found = graph->index(0, 0);
    QCOMPARE(found.data(HTreeModel::KeyRole).toInt(), ModelGraphicItem::sourceKey(0, 0, -1));
    QVERIFY(graph->rowCount(found) >= 2);
    // The index is looked up anew at each attempt, since one kept from before could be outdated if
    // the tree is rebuilt meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(graph->index(1, 0, graph->index(0, 0)).data().toString().startsWith("PV  42.0"),
                             10000);

    MenuGraphic *window = openWindow();
    QVERIFY(window);
    QSignalSpy replots(window->plot(), &QCustomPlot::afterReplot);
    QTRY_VERIFY_WITH_TIMEOUT(replots.count() > 0 && window->plot()->yAxis->range().contains(42.0), 5000);

    // The device tree's check box takes the device's variables out and puts them back.
    ModelDevices *devices = m_window->deviceModel();
    QModelIndex deviceRow;
    // Type 2 marks a device row among the tree's other rows. The simulator has one device, so
    // there is a single match.
    for (const QModelIndex &index : collectModelIndexes(devices)) {
        if (index.data(ModelDevices::TypeRole).toInt() == 2)
            deviceRow = index;
    }
    QVERIFY(deviceRow.isValid());
    QVERIFY(devices->setData(deviceRow, Qt::Unchecked, Qt::CheckStateRole));
    // Checked without waiting: the graph tree and the window's list of lines must have followed by
    // the time setData() returns.
    QCOMPARE(graph->rowCount(graph->index(0, 0)), 0);
    QVERIFY(window->meanLines().isEmpty());
    QVERIFY(devices->setData(deviceRow, Qt::Checked, Qt::CheckStateRole));
    QVERIFY(graph->rowCount(graph->index(0, 0)) >= 2);
    // The window keeps one record per variable row, whether its graph is visible or not.
    QCOMPARE(window->meanLines().size(), graph->rowCount(graph->index(0, 0)));
    QTRY_VERIFY_WITH_TIMEOUT(graph->index(1, 0, graph->index(0, 0)).data().toString().startsWith("PV  42.0"),
                             10000);
    settings->prSearchLimit.setValue(1);
}

// Creates a full application object, which the widgets and dialogs in these tests need.
QTEST_MAIN(TestGraphWindow)
#include "tst_graphwindow.moc"
