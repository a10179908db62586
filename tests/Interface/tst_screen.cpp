#include "appearancesetup.h"
#include "configurator.h"
#include "parameterint.h"
#include "prfield.h"
#include "screen.h"
#include "systemhandler.h"
#include "tab.h"

#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A page that counts its layout passes and fills a panel the way pages do.
class CountingTab : public Tab
{
public:
    explicit CountingTab(QWidget *parent) : Tab(QStringLiteral("Проба"), 7, parent)
    {
        panel = createPanel();
        beginGrid(panel);
        addRowWidget(new QLabel(QStringLiteral("a"), panel));
        addRowWidget(new QLabel(QStringLiteral("b"), panel));
        addGridWidget(new QLabel(QStringLiteral("c"), panel), 0, 1);
        beginGrid(contentWidget());
        labelLimit = setLabelWidthChars(50);
        addRowWidget(panel);
        field = addParameterRow(&parameter);
        addRowSpacer(QSizePolicy::Expanding);

        strip = new QWidget(contentWidget());
        new QHBoxLayout(strip);
        beginGrid(strip);
        addRowWidget(new QLabel(QStringLiteral("d"), strip));
        // Cells need a grid; a plain layout ignores them.
        addGridWidget(new QLabel(QStringLiteral("e"), strip), 0, 3);
        beginGrid(contentWidget());
        addRowWidget(strip);
        finishBuild();
    }
    void updateLayout() override { ++layoutPasses; }

    const QString caption = QStringLiteral("Очень длинное название параметра, которое никак не помещается");
    ParameterInt parameter{&caption, 0, 100, 1};
    QFrame *panel = nullptr;
    PrField *field = nullptr;
    QWidget *strip = nullptr;
    int labelLimit = 0;
    int layoutPasses = 0;
};

int rowOf(QGridLayout *grid, const QString &text)
{
    for (int i = 0; i < grid->count(); ++i) {
        QWidget *widget = grid->itemAt(i)->widget();
        if (widget && widget->property("text").toString() == text) {
            int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
            grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
            return column == 0 ? row : -1;
        }
    }
    return -1;
}

Tab *openPage(const Screen &screen)
{
    Tab *open = nullptr;
    for (Tab *tab : screen.findChildren<Tab *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!open)
            open = tab;
    }
    return open;
}

} // namespace

class TestScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void settingsPageFirst();
    void pageKinds_data();
    void pageKinds();
    void reopenGivesNewPageOldGoesLater();
    void invalidKindKeepsPage();
    void unknownPortOrDeviceOpensNothing();
    void portButtonClearsTreeSelection();
    void hostBackgroundWithoutPage();
    void gridFilling();

private:
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The settings page shows the application root's port list: a root without stored ports.
    QTemporaryDir m_documents;
    QObject m_root;
};

void TestScreen::initTestCase()
{
    setupAppearance();
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_documents.isValid());
    Configurator::setDocumentsFolder(m_documents.path());
    SystemHandler::create(&m_root);
    QVERIFY(SystemHandler::instance()->modelPorts);
}

void TestScreen::settingsPageFirst()
{
    Screen screen;
    screen.openItem(0, 0, 0);
    settle();
    Tab *page = openPage(screen);
    QVERIFY(page);
    QCOMPARE(page->title(), QStringLiteral("Настройки"));
    QCOMPARE(page->kind(), 0);
    QVERIFY(!screen.currentDevice());
}

void TestScreen::pageKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("settings") << 0 << "Настройки";
    QTest::newRow("monitor") << 3 << "Мониток";
}

void TestScreen::pageKinds()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    Screen screen;
    screen.openItem(kind, 0, 0);
    settle();
    QVERIFY(openPage(screen));
    QCOMPARE(openPage(screen)->title(), title);
}

void TestScreen::reopenGivesNewPageOldGoesLater()
{
    Screen screen;
    screen.openItem(0, 0, 0);
    settle();
    QPointer<Tab> first = openPage(screen);
    screen.openItem(0, 0, 0);
    // Still there until the event loop turns: it may be the sender of the request.
    QVERIFY(!first.isNull());
    QCOMPARE(screen.findChildren<Tab *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    settle();
    QVERIFY(first.isNull());
    QCOMPARE(screen.findChildren<Tab *>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

void TestScreen::invalidKindKeepsPage()
{
    Screen screen;
    screen.openItem(3, 0, 0);
    settle();
    QPointer<Tab> page = openPage(screen);
    screen.openItem(-1, -1, -1);
    screen.openItem(4, 0, 0);
    settle();
    QVERIFY(!page.isNull());
}

void TestScreen::unknownPortOrDeviceOpensNothing()
{
    Screen screen;
    screen.openItem(0, 0, 0);
    settle();
    screen.openItem(2, 5, 0);
    settle();
    QVERIFY(!openPage(screen));
    QVERIFY(!screen.currentDevice());
    screen.openItem(1, 99, 0);
    settle();
    QVERIFY(!openPage(screen));
}

void TestScreen::portButtonClearsTreeSelection()
{
    Screen screen;
    QSignalSpy clear(&screen, &Screen::signalClearDeivceSelection);
    screen.onOpenPortButton(0);
    QCOMPARE(clear.count(), 1);
}

void TestScreen::hostBackgroundWithoutPage()
{
    Screen screen;
    screen.resize(60, 40);
    const QImage image = screen.grab().toImage();
    QCOMPARE(image.pixelColor(30, 20), QColor(111, 119, 125));
}

void TestScreen::gridFilling()
{
    QWidget host;
    host.resize(640, 480);
    auto *tab = new CountingTab(&host);
    QCOMPARE(tab->size(), QSize(640, 480));
    QCOMPARE(tab->layoutPasses, 1);
    QCOMPARE(tab->title(), QStringLiteral("Проба"));
    QCOMPARE(tab->kind(), 7);

    auto *panelGrid = qobject_cast<QGridLayout *>(tab->panel->layout());
    QVERIFY(panelGrid);
    const int a = rowOf(panelGrid, QStringLiteral("a"));
    QVERIFY(a >= 0);
    QCOMPARE(rowOf(panelGrid, QStringLiteral("b")), a + 1);
    QCOMPARE(panelGrid->itemAtPosition(0, 1)->widget()->property("text").toString(), QStringLiteral("c"));
    QCOMPARE(tab->panel->frameStyle(), int(QFrame::StyledPanel | QFrame::Raised));

    QCOMPARE(tab->strip->layout()->count(), 1);
    QCOMPARE(tab->labelLimit, QFontMetrics(tab->font()).horizontalAdvance(QString(50, QLatin1Char('#'))));

    // A parameter row is never wider than the limit.
    QCOMPARE(tab->field->maximumWidth(), tab->labelLimit);
    QCOMPARE(tab->field->parentWidget(), tab->contentWidget());

    // Content rows in order: the panel, the parameter row, the spacer, the strip, all in column 0.
    QGridLayout *content = tab->contentGrid();
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    content->getItemPosition(content->indexOf(tab->panel), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(column, 0);
    QCOMPARE(content->itemAtPosition(row + 1, 0)->widget(), static_cast<QWidget *>(tab->field));
    QVERIFY(content->itemAtPosition(row + 2, 0)->spacerItem());
    QCOMPARE(content->itemAtPosition(row + 3, 0)->widget(), tab->strip);
}

QTEST_MAIN(TestScreen)
#include "tst_screen.moc"
