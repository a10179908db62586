/*
 * Drives the monitor page inside a real main window, checking its tiles, plots, captions, settings
 * mode, value refreshes and exports against the shared graph model. Before a test, init makes an
 * empty documents folder, a new window and two simulated devices attached to the model; cleanup
 * takes them down with the window first and the devices last. A test opens the page, selects
 * variables through the model, feeds samples and reads back what the page shows. Page updates
 * arrive through the event loop, so many checks poll with QTRY macros. Variables are addressed by
 * device address and kind, and file URLs the program opens are caught in a list.
 */
#include "appicons.h"
#include "commontexts.h"
#include "configurator.h"
#include "deviceunknown.h"
#include "graphfixture.h"
#include "hbutton.h"
#include "hcustomplot.h"
#include "hmonitorvaluedisplay.h"
#include "hsplitter.h"
#include "modelgraphicsettings.h"
#include "htableview.h"
#include "htreeview.h"
#include "mainwindow.h"
#include "menugraphic.h"
#include "menulog.h"
#include "modelgraphic.h"
#include "modelgraphicitem.h"
#include "modellog.h"
#include "parameterenum.h"
#include "parameterint.h"
#include "parameterstring.h"
#include "parameterstyle.h"
#include "prfield.h"
#include "screen.h"
#include "settings.h"
#include "systemhandler.h"
#include "tabmonitor.h"
#include "watchdog.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Stands in for the desktop's file opener, so an export records the path it would open and starts
// no outside program. QDesktopServices invokes the handler by method name, which is why open must
// be a slot of a Q_OBJECT class.
class UrlCatcher : public QObject
{
    Q_OBJECT

public slots:
    void open(const QUrl &url) { opened.append(url.toLocalFile()); }

public:
    QStringList opened;
};

ModelGraphic *graphModel()
{
    // Looked up on every call, so no test keeps a model pointer while the main window is being
    // replaced.
    return SystemHandler::instance()->modelGraphic;
}

// The first part of the key is 0 throughout these tests. Callers use the result without a null
// check, so the address and kind must exist in the model.
ModelGraphicItem *variable(int address, int kind)
{
    return graphModel()->findItem(ModelGraphicItem::sourceKey(0, address, kind));
}

bool logHas(const QString &text, int level)
{
    // Text and level must both match within one entry; the right message at another level does not
    // count.
    for (const ModelLogItem &item : ModelLog::instance()->items()) {
        if (item.text == text && item.level == level)
            return true;
    }
    return false;
}

QByteArray readFile(const QString &path)
{
    // The marker keeps a file that cannot be opened from passing for an empty one.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Gives the grid cell as x = column and y = row, so QPoint(0, 1) is the second row of the first
// column. The widget's parent must have a QGridLayout; a widget outside that layout gives (-1,
// -1), because getItemPosition leaves the starting values alone.
QPoint gridCell(QWidget *widget)
{
    auto *grid = qobject_cast<QGridLayout *>(widget->parentWidget()->layout());
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return QPoint(column, row);
}

} // namespace

class TestMonitorPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void textsAndToolBar();
    void plotsPerGraphNumber();
    void captions_data();
    void captions();
    void columnsFollowTheWidth();
    void settingsMode();
    void refreshShowsValues();
    void feedsGoOnWhilePlotsAreBuilt();
    void damagedIniKeepsTheValuesDigits();
    void hiddenPageRefreshesWhenShown();
    void absentDeviceShowsTheWord();
    void exportFiles_data();
    void exportFiles();
    void imageWithoutPlotsFails();
    void clearQuestionHoldsOffRefreshes();
    void settingsEditsMarkTheModel();
    void tilesKeepTheirHeightUnderDockedWindows();

private:
    TabMonitor *openPage();
    // Check boxes and graph numbers by (address, kind); a check change rebuilds the pages.
    void choose(int address, int kind, bool checked, int graph);

    // Two folders with different lives: init empties the documents folder for each test, while the
    // folder for exported files keeps its content through the whole run.
    QTemporaryDir m_documents;
    QTemporaryDir m_files;
    // A QPointer turns null when the window is deleted, which lets cleanup see whether a test
    // ended without one.
    QPointer<MainWindow> m_window;
    std::unique_ptr<GraphFixture> m_devices;
    UrlCatcher m_catcher;
};

// Runs once, before init creates the first window, so the window's start-up already sees the
// temporary documents folder and the test-mode standard paths. The catcher is a member because the
// registered handler must outlive the single tests.
void TestMonitorPage::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid() && m_files.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &m_catcher, "open");
}

// Runs before every test function and every data row. Emptying the folder keeps files from one
// test out of the next window's start-up; removeRecursively deletes the folder itself too, hence
// mkpath. The window comes before the devices, which are attached to the graph model once it is
// up.
void TestMonitorPage::init()
{
    QDir(m_documents.path()).removeRecursively();
    QDir().mkpath(m_documents.path());
    m_window = new MainWindow;
    m_window->resize(1200, 800);
    m_window->show();
    Settings::instance()->setValue(idFloatDec, 1);
    m_devices = std::make_unique<GraphFixture>(2);
    m_devices->attach(graphModel());
    // The catcher is shared by all tests, so paths from an earlier export would spoil a comparison
    // of the whole list.
    m_catcher.opened.clear();
}

void TestMonitorPage::cleanup()
{
    // There is no window here if damagedIniKeepsTheValuesDigits fails between deleting the old one
    // and creating the new one; the model is then left alone.
    if (m_window)
        graphModel()->setPortWalker({});
    delete m_window;
    // Objects released with deleteLater go now, while the devices still exist; the devices are
    // destroyed last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_devices.reset();
}

// Opens the monitor page and waits until it has been laid out. Pending deletions are carried out
// first, so findChild cannot return an old page that is only waiting to be deleted. Returns null
// when there is no page or the column count still stands at its starting 999 when the wait times
// out.
TabMonitor *TestMonitorPage::openPage()
{
    m_window->screen()->onOpenMonitor();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *page = m_window->screen()->findChild<TabMonitor *>();
    // The first layout with the page's size builds the tiles.
    if (page && !QTest::qWaitFor([page] { return page->columnCount() != 999; }))
        return nullptr;
    return page;
}

// The graph number is set before the check state, because the check change triggers the rebuild
// and the rebuild must already find the new number. The address doubles as the device's row in the
// model; the variable's row is found by key, so its position under the device does not matter.
void TestMonitorPage::choose(int address, int kind, bool checked, int graph)
{
    ModelGraphicItem *item = variable(address, kind);
    item->graphParameter()->setValue(qint16(graph));
    const QModelIndex device = graphModel()->index(address, 0);
    for (int row = 0; row < graphModel()->rowCount(device); ++row) {
        const QModelIndex index = graphModel()->index(row, 0, device);
        if (index.data(HTreeModel::KeyRole).toInt() == item->key())
            graphModel()->setData(index, checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    }
}

void TestMonitorPage::textsAndToolBar()
{
    TabMonitor *page = openPage();
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Мониток"));
    QStringList labels;
    // The page's heading is searched for among all labels, since only its text matters here, not
    // its place.
    for (QLabel *label : page->findChildren<QLabel *>())
        labels.append(label->text());
    QVERIFY(labels.contains(QStringLiteral("Монитор")));
    QCOMPARE(page->settingsButton()->text(), QStringLiteral(" Настройка отображения"));
    QVERIFY(page->settingsButton()->isCheckable() && !page->settingsButton()->isChecked());
    QCOMPARE(page->settingsButton()->key(), uchar(TabMonitor::keySettings));
    QCOMPARE(page->saveButton()->toolTip(), QStringLiteral("Сохранить как..."));
    QCOMPARE(page->clearButton()->toolTip(), QStringLiteral("Очистить"));
    QVERIFY(page->settingsPanel()->isHidden() && page->displayPanel()->isVisible());
}

// Graph numbers 1, 3, 3 give two plots stacked without a gap; graph 0 gives a tile without a
// graph; an unchecked variable gives nothing.
void TestMonitorPage::plotsPerGraphNumber()
{
    TabMonitor *page = openPage();
    choose(0, 1, true, 1);
    choose(1, 1, true, 3);
    choose(0, 0, true, 3);
    choose(1, 0, true, 0);
    // Unchecked, so its graph number 2 must produce neither a plot nor a tile; the counts below
    // would show either.
    choose(0, 2, false, 2);
    QCOMPARE(page->plots().size(), 2);
    QCOMPARE(page->plots().at(0)->graphCount(), 1);
    QCOMPARE(page->plots().at(1)->graphCount(), 2);
    // Plots are packed by order of graph number and not placed at it: number 3 lands in row 1,
    // directly below number 1.
    QCOMPARE(gridCell(page->plots().at(0)), QPoint(0, 0));
    QCOMPARE(gridCell(page->plots().at(1)), QPoint(0, 1));
    // An empty flag set means that the user cannot drag, zoom or select in the plot.
    QCOMPARE(page->plots().at(0)->interactions(), QCP::Interactions());

    // The variables were chosen in mixed order, yet the tiles must come sorted by address and then
    // kind. The variable with graph 0 is among them.
    QList<int> keys;
    for (HMonitorValueDisplay *display : page->displays())
        keys.append(display->key());
    const QList<int> expected{ModelGraphicItem::sourceKey(0, 0, 0), ModelGraphicItem::sourceKey(0, 0, 1),
                              ModelGraphicItem::sourceKey(0, 1, 0), ModelGraphicItem::sourceKey(0, 1, 1)};
    QCOMPARE(keys, expected);
    // The tile has its graph's colour.
    QCOMPARE(page->displays().at(1)->color(), variable(0, 1)->styleParameter()->color());
}

// Guards the locking of the model: a rebuild of the page must not hold it so long that a port
// thread cannot deliver a sample. The probe watches the plot area's events and tries to feed while
// plots are being built.
void TestMonitorPage::feedsGoOnWhilePlotsAreBuilt()
{
    TabMonitor *page = openPage();
    choose(0, 1, true, 1);
    QCOMPARE(page->plots().size(), 1);
    // The area is reached through an existing plot, which is why one variable gets a graph before
    // the probe is installed.
    QWidget *plotArea = page->plots().first()->parentWidget();
    QVERIFY(plotArea);
    // Another check: the page builds its plots and tiles anew while a port thread feeds.
    FeedDuringBuild probe(graphModel(), m_devices->portIndex(), 1);
    plotArea->installEventFilter(&probe);
    choose(1, 1, true, 2);
    plotArea->removeEventFilter(&probe);
    probe.finish();
    // Checked first, so a probe that never got to try is not reported as a feed that had to wait.
    QVERIFY(probe.tried());
    QVERIFY2(probe.fedDuringBuild(), "the feed waited for the monitor page's whole build");
    QCOMPARE(page->plots().size(), 2);
}

void TestMonitorPage::captions_data()
{
    QTest::addColumn<int>("naming");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("caption");
    const QString model = QStringLiteral("%1");
    // The captions are templates: %1 becomes the device's text and %2 its identifier text. The
    // comparison is exact, so the leading space in the first row is part of the expected caption.
    QTest::newRow("variables") << 0 << QString() << " PV";
    QTest::newRow("model, variables") << 1 << QString() << "%1 PV";
    QTest::newRow("model, serial, variables") << 2 << QString() << "%1 %2 PV";
    QTest::newRow("description wins") << 2 << QStringLiteral("Давление") << "Давление";
}

void TestMonitorPage::captions()
{
    QFETCH(int, naming);
    QFETCH(QString, description);
    QFETCH(QString, caption);
    // Set before the page opens, so the first tiles are already built with this naming.
    graphModel()->settings()->prHeaderFormat->setValue(qint16(naming));
    TabMonitor *page = openPage();
    const ModelGraphicItem *device = graphModel()->findItem(ModelGraphicItem::sourceKey(0, 0, -1));
    // With an empty identifier the row that expects a serial would prove nothing.
    QVERIFY(!device->deviceIdText().isEmpty());
    variable(0, 1)->descriptionParameter()->setText(description);
    // Does two jobs: it leaves one tile, since the variables of kind 1 start out checked on both
    // devices, and the change rebuilds the page so that the new description is taken up.
    choose(1, 1, false, 1);
    QCOMPARE(page->displays().size(), 1);
    QCOMPARE(page->displays().first()->caption(), caption.arg(device->text(), device->deviceIdText()));
}

// Tiles flow in as many columns as fit, at least one; the page rebuilds only when that changes.
void TestMonitorPage::columnsFollowTheWidth()
{
    TabMonitor *page = openPage();
    for (int kind = 0; kind < 2; ++kind) {
        choose(0, kind, true, 1);
        choose(1, kind, true, 1);
    }
    const int columnWidth = page->tileColumnWidth();
    QVERIFY(columnWidth > 0);
    QCOMPARE(page->columnCount(), page->width() / columnWidth);

    // Half a column wide, so the plain division would give 0 columns; the page must still use one,
    // with tile i in row i.
    page->resize(columnWidth / 2, page->height());
    QTRY_COMPARE(page->columnCount(), 1);
    QCOMPARE(page->displays().size(), 4);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(gridCell(page->displays().at(i)), QPoint(0, i));

    // Just over two columns. Tile 3 then sits at row 3 / 2 = 1 and column 3 % 2 = 1.
    page->resize(2 * columnWidth + 1, page->height());
    QTRY_COMPARE(page->columnCount(), 2);
    QCOMPARE(gridCell(page->displays().at(3)), QPoint(1, 1));
    // Two and a half columns still hold two, so no rebuild may happen. The QPointer would turn
    // null if the tile were deleted, so even a new tile at the same memory address could not pass
    // for the old one.
    const QPointer<HMonitorValueDisplay> kept = page->displays().first();
    page->resize(2 * columnWidth + columnWidth / 2, page->height());
    QCoreApplication::processEvents();
    QCOMPARE(page->displays().first(), kept.data());
    // Tiles never clip their value line.
    for (HMonitorValueDisplay *display : page->displays())
        QVERIFY(display->height() >= display->minimumHeight());
}

void TestMonitorPage::settingsMode()
{
    TabMonitor *page = openPage();
    // value(0) gives null for an empty list where first() would be invalid; the check below then
    // reports it.
    const QPointer<HMonitorValueDisplay> before = page->displays().value(0);
    QVERIFY(before);
    page->settingsButton()->click();
    QVERIFY(page->isSettingsMode());
    QVERIFY(page->saveButton()->isHidden() && page->clearButton()->isHidden());
    QVERIFY(page->displayPanel()->isHidden() && page->settingsPanel()->isVisible());
    // The tree edits the drawing columns; the table the three settings.
    QVERIFY(!page->variableTree()->isColumnHidden(1));
    QCOMPARE(page->settingsTable()->model()->rowCount(), 3);
    QCOMPARE(page->variableTree()->header()->sectionSize(0), graphModel()->columnWidth(0));
    // A drawing cell opens the parameter's editor in place.
    const QModelIndex description =
        graphModel()->index(1, ModelGraphic::ColumnDescription, graphModel()->index(0, 0));
    page->variableTree()->setCurrentIndex(description);
    page->variableTree()->edit(description);
    // Item views make their cell editors children of the viewport, so finding a PrField there
    // shows that the editor has opened.
    QTRY_VERIFY(page->variableTree()->viewport()->findChild<PrField *>());

    page->settingsButton()->click();
    QVERIFY(!page->isSettingsMode());
    QVERIFY(page->saveButton()->isVisible() && page->displayPanel()->isVisible());
    // Leaving settings mode builds new tiles. The check holds whether the old tile is already
    // deleted, which makes the pointer null, or still waiting for deletion.
    QVERIFY(page->displays().first() != before.data());
}

void TestMonitorPage::refreshShowsValues()
{
    TabMonitor *page = openPage();
    QCOMPARE(page->displays().size(), 2);
    QCOMPARE(page->displays().first()->valueText(), QStringLiteral("-"));
    // Three decimals, so 4.5 has to appear as "4.500 " followed by the units.
    variable(0, 1)->formatParameter()->setValue(3);
    // The comma expression feeds a new sample on every polling round and then looks at the tile,
    // so the wait does not hang on a single refresh.
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 4.5),
                              page->displays().first()->valueText() != QStringLiteral("-")),
                             3000);
    // The model is also fed from port threads, so item data is read between lock and unlock.
    graphModel()->lock();
    const QString units = variable(0, 1)->unitsText();
    graphModel()->unlock();
    QCOMPARE(page->displays().first()->valueText(), QStringLiteral("4.500 ") + units);
    // Only device 0 was fed, so the tile of device 1 must still show the placeholder.
    QCOMPARE(page->displays().at(1)->valueText(), QStringLiteral("-"));
    // The last poll of a burst shows even when no other follows it.
    m_devices->feed(graphModel(), 0, 4.0, 7.25);
    QTRY_COMPARE_WITH_TIMEOUT(page->displays().first()->valueText(), QStringLiteral("7.250 ") + units, 3000);
}

// A hand-damaged graphic.ini: a drawing cut off (its missing bytes would read as a format of no
// decimals, 1.5 shown as "2"), a buffer size and a header format out of range, a blank choice.
// The page shows the value with the variable's own digits, the settings keep their defaults, and
// one line of the log names every value not taken.
void TestMonitorPage::damagedIniKeepsTheValuesDigits()
{
    // The file is read while a window starts, so the window from init must go before the file is
    // written. The steps of init are then repeated, without clearing the folder.
    delete m_window;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_devices.reset();
    const QString ini = m_documents.filePath(QStringLiteral("HART Pelmix/graphic.ini"));
    QVERIFY(QDir().mkpath(QFileInfo(ini).path()));
    {
        // The inner block closes the file, and with that flushes it, before the new window reads
        // it.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[COMMON]\nconfCount=1\n&*prMaxPoint=999999999\n&*prDrawErrors=\n&*prHeaderFormat=77\n\n"
                   "[G0]\nv\\1\\m=0102\n\n");
    }
    m_window = new MainWindow;
    m_window->resize(1200, 800);
    m_window->show();
    Settings::instance()->setValue(idFloatDec, 1);
    m_devices = std::make_unique<GraphFixture>(2);
    m_devices->attach(graphModel());

    QCOMPARE(graphModel()->settings()->prMaxPoint->value(), ModelGraphicSettings::defaultMaxPoint);
    QCOMPARE(graphModel()->settings()->prDrawErrors->value(), qint16(1));
    QCOMPARE(graphModel()->settings()->prHeaderFormat->value(), qint16(0));
    // With a format of 0 the value 1.5 would be rounded to "2", so the cut-off drawing must not
    // have been taken over.
    QVERIFY(variable(0, 1)->formatParameter()->value() > 0);

    TabMonitor *page = openPage();
    QVERIFY(page);
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 1.5),
                              page->displays().first()->valueText() != QStringLiteral("-")),
                             3000);
    const QString shown = page->displays().first()->valueText();
    QVERIFY2(shown.startsWith(QStringLiteral("1.5")), qPrintable(shown));

    // The window's own log, which its start-up made.
    const auto lines = [] {
        QStringList found;
        for (const ModelLogItem &item : ModelLog::instance()->items()) {
            if (item.text.contains(QStringLiteral("graphic.ini")))
                found << item.text;
        }
        return found;
    };
    // Exactly one line may name the file, however many values were refused; the loop below then
    // looks for all four in that line, the blank one written as (пусто).
    QTRY_COMPARE(lines().size(), 1);
    const QString line = lines().first();
    for (const char *named : {"prMaxPoint=999999999", "prDrawErrors=(пусто)", "prHeaderFormat=77", "v\\1\\m=0102"})
        QVERIFY2(line.contains(QString::fromUtf8(named)), qPrintable(line));
}

// A page behind another (hidden) spends nothing on refreshes; shown, it shows the last values.
void TestMonitorPage::hiddenPageRefreshesWhenShown()
{
    TabMonitor *page = openPage();
    variable(0, 1)->formatParameter()->setValue(3);
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 4.5),
                              page->displays().first()->valueText().startsWith(QStringLiteral("4.5"))),
                             3000);
    page->hide();
    // Fed once only: the hidden page must keep 4.5, and after show() it must reach 7.25 without a
    // further sample.
    m_devices->feed(graphModel(), 0, 4.0, 7.25);
    // A visible page would have refreshed within the second, at once or by its timer.
    QTest::qWait(1100);
    QVERIFY(page->displays().first()->valueText().startsWith(QStringLiteral("4.5")));
    page->show();
    QTRY_VERIFY_WITH_TIMEOUT(page->displays().first()->valueText().startsWith(QStringLiteral("7.25")), 3000);
}

// Another device answers at the device's address: its tile shows no value but says why, also
// where a failed poll leaves no sample behind; the device back, its value shows again.
void TestMonitorPage::absentDeviceShowsTheWord()
{
    TabMonitor *page = openPage();
    variable(0, 1)->formatParameter()->setValue(3);
    QTRY_VERIFY_WITH_TIMEOUT((m_devices->feed(graphModel(), 0, 4.0, 4.5),
                              page->displays().first()->valueText() != QStringLiteral("-")),
                             3000);
    DeviceUnknown *device = m_devices->device(0);
    // Presence and read states are set directly on the device and then handed to the model, as a
    // poll would do. Both readings are marked failed, so the tile has to learn of the absence
    // without a new sample.
    device->presence = HartDevice::Presence::Replaced;
    device->measCommon.prValueVI->readState = HParameter::StateFailed;
    device->measCommon.prValuePV->readState = HParameter::StateFailed;
    graphModel()->appendDeviceValues(device, 0, device->pollingAddress());
    const QString word = HartDevice::presenceWord(HartDevice::Presence::Replaced);
    QVERIFY(!word.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(page->displays().first()->absence(), word, 3000);
    QCOMPARE(page->displays().first()->valueText(), QStringLiteral("-"));
    // The word belongs to the replaced device alone; the other device's tile stays free of it.
    QVERIFY(page->displays().at(1)->absence().isEmpty());

    device->presence = HartDevice::Presence::Present;
    device->measCommon.prValuePV->setValue(7.25);
    device->measCommon.prValueVI->readState = HParameter::StateRead;
    device->measCommon.prValuePV->readState = HParameter::StateRead;
    // One good reading has to clear the word and bring back a number, here 7.25 shown as "7.250 ".
    graphModel()->appendDeviceValues(device, 0, device->pollingAddress());
    QTRY_VERIFY_WITH_TIMEOUT(page->displays().first()->absence().isEmpty(), 3000);
    QVERIFY(page->displays().first()->valueText().startsWith(QStringLiteral("7.250 ")));
}

void TestMonitorPage::exportFiles_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("finalName");
    QTest::addColumn<QByteArray>("format");
    QTest::newRow("csv") << "Файл CSV (*.csv)"
                         << "data"
                         << "data.csv" << QByteArray("text");
    // The extension is matched without regard to case and the name stays as typed, so "data.TXT"
    // does not become "data.TXT.txt".
    QTest::newRow("txt") << "Файл TXT (*.txt)"
                         << "data.TXT"
                         << "data.TXT" << QByteArray("text");
    QTest::newRow("png") << "Файл PNG (*.png)"
                         << "plots"
                         << "plots.png" << QByteArray("png");
    QTest::newRow("bmp") << "Файл BMP (*.bmp)"
                         << "plots"
                         << "plots.bmp" << QByteArray("bmp");
    // A typed extension that the dialog offers chooses the format; one it does not offer is a name.
    QTest::newRow("png typed, csv chosen") << "Файл CSV (*.csv)"
                                           << "graph1.png"
                                           << "graph1.png" << QByteArray("png");
    QTest::newRow("txt typed, bmp chosen") << "Файл BMP (*.bmp)"
                                           << "data.txt"
                                           << "data.txt" << QByteArray("text");
    QTest::newRow("pdf typed, png chosen") << "Файл PNG (*.png)"
                                           << "plots.pdf"
                                           << "plots.pdf.png" << QByteArray("png");
}

// Three plots make one image as wide as the widest and as high as all three.
void TestMonitorPage::exportFiles()
{
    QFETCH(QString, filter);
    QFETCH(QString, name);
    QFETCH(QString, finalName);
    QFETCH(QByteArray, format);
    Watchdog watchdog(30);
    TabMonitor *page = openPage();
    choose(0, 1, true, 1);
    choose(1, 1, true, 2);
    choose(0, 0, true, 5);
    m_devices->feed(graphModel(), 0, 4.0, 12.5);
    m_devices->feed(graphModel(), 1, 6.0, 2.5);
    QCOMPARE(page->plots().size(), 3);
    // The plots get their size in a later layout pass, and the expected image size is computed
    // from them.
    QTRY_VERIFY(page->plots().last()->height() > 0);

    QString path = m_files.filePath(name);
    // The folder outlives the data rows, so a file left by an earlier row could otherwise pass for
    // this export.
    QFile::remove(m_files.filePath(finalName));
    // exportTo changes the path it is given to the name really used, for instance "plots" to
    // "plots.png"; the checks below rely on that.
    QVERIFY(page->exportTo(path, filter));
    QCOMPARE(path, m_files.filePath(finalName));
    if (format == "text") {
        // The text formats must match the model's own export byte for byte.
        const QString reference = m_files.filePath(QStringLiteral("reference"));
        QVERIFY(graphModel()->exportData(reference));
        QCOMPARE(readFile(path), readFile(reference));
    } else {
        QImageReader reader(path);
        QCOMPARE(reader.format(), format);
        const QImage image = reader.read();
        // The plots are stacked, so widths combine by maximum and heights by sum: three plots of
        // 600 x 100 pixels would make an image of 600 x 300.
        int width = 0;
        int height = 0;
        for (HCustomPlot *plot : page->plots()) {
            width = qMax(width, plot->width());
            height += plot->height();
        }
        QCOMPARE(image.size(), QSize(width, height));
        // 3780 dots per metre is 96 dots per inch: 96 / 0.0254, rounded.
        QCOMPARE(image.dotsPerMeterX(), 3780);
    }
    QTRY_VERIFY(logHas(QStringLiteral("График сохранён в файл %1").arg(path), 3));
    QCOMPARE(m_catcher.opened, QStringList{path});
}

void TestMonitorPage::imageWithoutPlotsFails()
{
    TabMonitor *page = openPage();
    // Graph 0 keeps the tiles but removes the plots, leaving an image export nothing to draw.
    choose(0, 1, true, 0);
    choose(1, 1, true, 0);
    QVERIFY(page->plots().isEmpty());
    QString path = m_files.filePath(QStringLiteral("empty"));
    QVERIFY(!page->exportTo(path, QStringLiteral("Файл PNG (*.png)")));
    // The message names the path with the extension added from the filter, even though the export
    // failed.
    QTRY_VERIFY(
        logHas(QStringLiteral("Ошибка сохранения графика в файл %1.png").arg(m_files.filePath("empty")), 0));
    // A filter for a format the export does not offer must fail as well, and neither failure may
    // open a file.
    QString pdf = m_files.filePath(QStringLiteral("plots"));
    QVERIFY(!page->exportTo(pdf, QStringLiteral("Файл PDF (*.pdf)")));
    QVERIFY(m_catcher.opened.isEmpty());
}

// While the clear question is open its nested event loop delivers refreshes: they are dropped,
// the page's lists stay as they are.
void TestMonitorPage::clearQuestionHoldsOffRefreshes()
{
    Watchdog watchdog(30);
    TabMonitor *page = openPage();
    for (int i = 0; i < 3; ++i)
        m_devices->feed(graphModel(), 0, 4.0, 1.0 + i);
    QList<HMonitorValueDisplay *> during;
    // Queued before onClearData, which does not return while its question is open; the lambda
    // therefore runs inside the question's nested event loop and answers it.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()));
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QCOMPARE(box->text(), QStringLiteral("Очистить данные графика?"));
        // Longer than the one second between refreshes, so the feed and the direct onModelUpdate
        // call are not held back merely because the last refresh was recent.
        QTest::qWait(1100);
        m_devices->feed(graphModel(), 0, 4.0, 9.0);
        page->onModelUpdate();
        QCoreApplication::processEvents();
        during = page->displays();
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == QStringLiteral("Очистить"))
                button->click();
        }
    });
    const QList<HMonitorValueDisplay *> before = page->displays();
    page->onClearData();
    // The pointers are only compared. Equal lists mean that no tile was rebuilt during the
    // question; the last check then wants a new first tile once the data is cleared.
    QCOMPARE(during, before);
    QCOMPARE(page->displays().first()->valueText(), QStringLiteral("-"));
    graphModel()->lock();
    QCOMPARE(variable(0, 1)->sampleCount(), 0);
    graphModel()->unlock();
    QVERIFY(page->displays().first() != before.first());
}

void TestMonitorPage::settingsEditsMarkTheModel()
{
    TabMonitor *page = openPage();
    QVERIFY(!graphModel()->isChanged());
    graphModel()->settings()->prMaxPoint->setValue(500);
    // Called directly because the value was set in code and not through the settings table's
    // editor.
    page->onParameterChange();
    QVERIFY(graphModel()->isChanged());
    QCOMPARE(graphModel()->maxPoints(), 500);
    page->settingsButton()->click();
    // The reverse of the check in settingsMode: a width dragged in the tree's header must be
    // stored in the model.
    page->variableTree()->header()->resizeSection(1, 123);
    QCOMPARE(graphModel()->columnWidth(1), 123);
}

// Eight variables on the monitor page, the log and the graph docked below it: every tile keeps the
// height of its header and value font and none covers another, the page scrolls instead; the
// graph starts with a third of the room and its divider drags it larger over the page.
void TestMonitorPage::tilesKeepTheirHeightUnderDockedWindows()
{
    Watchdog watchdog(30);
    m_window->resize(1280, 800);
    Settings::instance()->item(idLogDisplay).setValue(2u);
    TabMonitor *page = openPage();
    QVERIFY(page);
    // All five kinds of device 0 and the first three of device 1 are checked, 5 + 3 = 8 tiles, all
    // on graph 1.
    for (int address = 0; address < 2; ++address) {
        for (int kind = 0; kind < 5; ++kind)
            choose(address, kind, address == 0 || kind < 3, 1);
    }
    logError(QStringLiteral("Ошибка"));
    graphModel()->setMenuOpen(true);
    QPointer<MenuGraphic> graph = m_window->findChild<MenuGraphic *>();
    QVERIFY(graph && m_window->findChild<MenuLog *>());
    HSplitter *splitter = m_window->pageSplitter();
    // Page, log and graph share the splitter, with the graph as the last pane.
    QCOMPARE(splitter->count(), 3);
    QCOMPARE(splitter->indexOf(graph), 2);
    QTRY_COMPARE(page->displays().size(), 8);
    QCoreApplication::processEvents();

    const int room = splitter->height();
    // A third of the room, less an allowance of two handle widths for the dividers between three
    // panes: with 600 pixels and handles of 5, at least 190.
    QVERIFY2(graph->height() >= room / 3 - splitter->handleWidth() * 2,
             qPrintable(QStringLiteral("%1 of %2").arg(graph->height()).arg(room)));
    // Compares every pair of tiles: each must have at least its minimum height and none may
    // intersect another.
    auto tilesApart = [page] {
        const QList<HMonitorValueDisplay *> tiles = page->displays();
        for (HMonitorValueDisplay *tile : tiles) {
            if (tile->height() < tile->minimumHeight())
                return false;
            for (HMonitorValueDisplay *other : tiles) {
                if (other != tile && other->geometry().intersects(tile->geometry()))
                    return false;
            }
        }
        return true;
    };
    QTRY_VERIFY(tilesApart());

    // The divider above the graph, dragged 300 pixels up.
    const int before = graph->height();
    // QSplitter's handle(i) lies directly before widget i, so handle 2 is the divider above the
    // graph.
    QSplitterHandle *handle = splitter->handle(2);
    const QPoint from = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, from);
    for (int step = 1; step <= 30; ++step) {
        const QPoint to = from - QPoint(0, 10 * step);
        // The move events name the left button as held, because a splitter handle ignores moves
        // without it. Thirty steps of 10 pixels make up the 300.
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
    }
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, from - QPoint(0, 300));
    // Asks for 250 of the 300 pixels, which leaves some slack for the layout.
    QVERIFY2(graph->height() >= before + 250,
             qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(graph->height())));
    QTRY_VERIFY(tilesApart());
    auto *scroll = page->findChild<QScrollArea *>();
    // A scroll range above zero proves that the content is taller than the view, so the page
    // scrolls where it would otherwise squeeze its tiles.
    QVERIFY(scroll && scroll->verticalScrollBar()->maximum() > 0);
}

// Q_OBJECT classes defined in a .cpp file need their generated moc code included at its end.
QTEST_MAIN(TestMonitorPage)
#include "tst_monitorpage.moc"
