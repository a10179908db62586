/*
 * Checks the application's look end to end: style, palette, fonts, icons, logos and the log's
 * colours. setupAppearance() builds the application-wide singletons once, and the tests then drive
 * them mostly through Settings, expecting a changed value to reach AppStyle, AppFonts and AppIcons
 * at once. Because the singletons outlive a single test, cleanup() puts the settings, scheme and
 * scale back after each test row. Expected colours and sizes are either fixed numbers or computed
 * from the saved start-up palette and base font, so a result that compounds from one change to the
 * next is caught.
 */
#include "appearancesetup.h"
#include "appfonts.h"
#include "appicons.h"
#include "appstyle.h"
#include "modellog.h"
#include "settings.h"
#include "stylepelmix.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A picture with an opaque body and a transparent corner, to see that tinting keeps the shape.
void writePicture(const QString &path, const QColor &color)
{
    // QVERIFY expands to a plain return, so this helper has to stay void; a failure ends the
    // helper and is recorded against the running test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(color);
    // The clear square covers a quarter of the side, so after scaling pixel (0, 0) still falls
    // inside it while the middle, (16, 16) here, stays in the opaque body.
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            image.setPixelColor(x, y, Qt::transparent);
    QVERIFY(image.save(path));
}

QColor centre(const QIcon &icon, const QSize &size)
{
    const QImage image = icon.pixmap(size).toImage();
    // The middle is taken from the image actually returned, because an icon may deliver a pixmap
    // of another size than the one asked for.
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QColor corner(const QIcon &icon, const QSize &size)
{
    return icon.pixmap(size).toImage().pixelColor(0, 0);
}

// The pixel size at which the application's font family has the wanted line height, or 0.
int pixelSizeForHeight(int height)
{
    // Goes upwards, so the smallest of the sizes 4 to 39 wins. Line heights can jump over a value
    // from one pixel size to the next, and then 0 tells the caller to skip its test.
    for (int px = 4; px < 40; ++px) {
        QFont font = QApplication::font();
        font.setPixelSize(px);
        if (QFontMetrics(font).height() == height)
            return px;
    }
    return 0;
}

} // namespace

// The slots run in the order they are declared, and a slot ending in _data feeds rows to its
// namesake. All tests share one window and the same singletons, so a test that changes something
// cleanup() does not reset has to restore it itself.
class TestAppearance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void styleIsPelmixOverFusion();
    void itemHeightRule_data();
    void itemHeightRule();
    void itemHeightFollowsWindowFont_data();
    void itemHeightFollowsWindowFont();
    void headerStyleSheet();
    void graphColors_data();
    void graphColors();
    void colorArithmetic();
    void colorSchemes();
    void sameSchemeTwiceGivesSamePalette();
    void unknownSchemeOnlyRedrawsIcons();
    void checkBoxFrame();

    void fontScale_data();
    void fontScale();
    void fontScaleSetting();
    void headerFontWeight();
    void loadApplicationFontsWarns();
    void fontCoversCyrillic();

    void logoSizeFollowsFont_data();
    void logoSizeFollowsFont();
    void pictureIconsFollowScheme();
    void missingPictureGivesNullIcon();
    void checkIcons();
    void colorBox();
    void logoCache();
    void logFollowsAppearance();

private:
    // Never shown; it stands for the main window that receives the application's palette and font.
    // Deleting it also deletes m_child, its child widget.
    QWidget *m_window = nullptr;
    QLabel *m_child = nullptr;
    // Counts calls of the refresh handler. Tests set it to zero just before the change they
    // measure, because cleanup() applies a scheme too.
    int m_refreshCount = 0;
    // Pictures to delete after the test. cleanup() does it, so they go even when a check fails and
    // leaves the test early.
    QStringList m_createdFiles;
};

void TestAppearance::initTestCase()
{
    // Comes first so that the style, fonts and icons exist before a widget is made and before
    // AppStyle is given its window.
    setupAppearance();
    m_window = new QWidget;
    m_child = new QLabel(QStringLiteral("Значение"), m_window);
    AppStyle::setMainWindow(m_window);
    AppStyle::instance()->setRefreshHandler([this] { ++m_refreshCount; });
}

void TestAppearance::cleanup()
{
    Settings *settings = Settings::instance();
    settings->setValue(idColorScheme, 0u);
    settings->setValue(idHeaderFontMode, 1u);
    settings->setValue(idTableItemSizeMode, 1u);
    // The explicit calls bring fonts and palette back in step with the settings just written,
    // whether or not writing them already caused an update.
    AppFonts::instance()->updateHeaderFont();
    AppStyle::instance()->applyColorScheme();
    AppFonts::instance()->setScale(1.0);
    for (const QString &file : qAsConst(m_createdFiles))
        QFile::remove(file);
    m_createdFiles.clear();
}

void TestAppearance::cleanupTestCase()
{
    // rmdir removes a folder only when it is empty, so an images folder that holds other files
    // stays. The devices folder is removed with all its content, which covers the logos that
    // logoCache() writes.
    QDir().rmdir(AppIcons::imagesPath());
    QDir(QCoreApplication::applicationDirPath() + "/devices").removeRecursively();
    delete m_window;
}

void TestAppearance::styleIsPelmixOverFusion()
{
    // The cast gives null for any other style class, so it proves the type of the installed style
    // before baseStyle() is used.
    auto *style = qobject_cast<StylePelmix *>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->objectName().toLower(), QStringLiteral("fusion"));
    // A second create changes nothing.
    AppStyle *before = AppStyle::instance();
    AppStyle::create();
    QCOMPARE(AppStyle::instance(), before);
    QCOMPARE(QApplication::style(), style);
}

void TestAppearance::itemHeightRule_data()
{
    // The rows fit factors of 1.6, 2 and 2.4 for modes 0, 1 and 2 with the fraction cut: 13 * 1.6
    // = 20.8 gives 20, and 13 * 2.4 = 31.2 gives 31. Mode 7 falls back to the normal factor.
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<int>("height");
    QTest::newRow("13 normal") << 13 << 1u << 26;
    QTest::newRow("13 small") << 13 << 0u << 20;
    QTest::newRow("13 large") << 13 << 2u << 31;
    QTest::newRow("10 small") << 10 << 0u << 16;
    QTest::newRow("10 large") << 10 << 2u << 24;
    QTest::newRow("5 normal") << 5 << 1u << 10;
    QTest::newRow("5 small") << 5 << 0u << 8;
    QTest::newRow("5 large") << 5 << 2u << 12;
    QTest::newRow("6 normal") << 6 << 1u << 12;
    QTest::newRow("unknown mode is normal") << 13 << 7u << 26;
}

void TestAppearance::itemHeightRule()
{
    QFETCH(int, fontHeight);
    QFETCH(unsigned, mode);
    QFETCH(int, height);
    QCOMPARE(AppStyle::itemHeightFor(fontHeight, mode), height);
}

void TestAppearance::itemHeightFollowsWindowFont_data()
{
    QTest::addColumn<unsigned>("mode");
    QTest::addColumn<int>("height");
    QTest::newRow("small") << 0u << 20;
    QTest::newRow("normal") << 1u << 26;
    QTest::newRow("large") << 2u << 31;
}

void TestAppearance::itemHeightFollowsWindowFont()
{
    QFETCH(unsigned, mode);
    QFETCH(int, height);
    // The expected heights hold for a line height of 13 only, so the window font is first brought
    // to exactly that.
    const int px = pixelSizeForHeight(13);
    if (!px)
        QSKIP("no pixel size of the font has a line height of 13");
    const QFont saved = m_window->font();
    QFont font = saved;
    font.setPixelSize(px);
    m_window->setFont(font);
    // Makes the next write a real change in each row; without it the "normal" row would write the
    // 1 that cleanup() has already left there.
    Settings::instance()->setValue(idTableItemSizeMode, 9u); // some other mode first
    AppStyle *style = AppStyle::instance();
    Settings::instance()->setValue(idTableItemSizeMode, mode); // recomputes at once
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // window with the test font. The checks still expect 13: the style keeps the metrics of its
    // last computation.
    m_window->setFont(saved);
    QCOMPARE(style->fontMetrics()->height(), 13);
    QCOMPARE(style->itemHeight(), height);
    QCOMPARE(style->fixedSize(), 30);
}

void TestAppearance::headerStyleSheet()
{
    Settings *settings = Settings::instance();
    AppStyle *style = AppStyle::instance();
    settings->setValue(idHeaderFontMode, 1u);
    // Rebuilds explicitly, so the test covers rebuildStyle() reading the mode itself and does not
    // depend on the setting's change signal.
    style->rebuildStyle();
    QVERIFY(style->boldHeaders());
    QCOMPARE(style->headerStyleSheet(), QStringLiteral(" QHeaderView{font-weight:600;}"));
    settings->setValue(idHeaderFontMode, 0u);
    style->rebuildStyle();
    QVERIFY(!style->boldHeaders());
    QCOMPARE(style->headerStyleSheet(), QStringLiteral(" QHeaderView{font-weight:400;}"));
    // Only the low byte counts.
    settings->setValue(idHeaderFontMode, 257u);
    // 257 is 0x101, its low byte is 1, and so the headers are bold as in mode 1.
    style->rebuildStyle();
    QVERIFY(style->boldHeaders());
}

void TestAppearance::graphColors_data()
{
    // The palette repeats after 12 entries. Negative indexes follow the C++ remainder, which keeps
    // the sign: -12 % 12 is 0 and gives the first colour, while -1 % 12 stays -1 and gives black,
    // not the dark grey of index 11.
    QTest::addColumn<int>("index");
    QTest::addColumn<QColor>("color");
    QTest::newRow("0") << 0 << QColor(250, 60, 60);
    QTest::newRow("12 repeats 0") << 12 << QColor(250, 60, 60);
    QTest::newRow("1") << 1 << QColor(30, 60, 255);
    QTest::newRow("13 repeats 1") << 13 << QColor(30, 60, 255);
    QTest::newRow("8") << 8 << QColor(110, 0, 220);
    QTest::newRow("10") << 10 << QColor(Qt::black);
    QTest::newRow("11") << 11 << QColor(Qt::darkGray);
    QTest::newRow("-1") << -1 << QColor(Qt::black);
    QTest::newRow("-12") << -12 << QColor(250, 60, 60);
}

void TestAppearance::graphColors()
{
    QFETCH(int, index);
    QFETCH(QColor, color);
    QCOMPARE(AppStyle::graphColor(index), color);
}

void TestAppearance::colorArithmetic()
{
    // 0.9 * 255 = 229.5 is cut, not rounded.
    QCOMPARE(AppStyle::blendColors(QColor(255, 255, 255), QColor(0, 0, 0), 0.9f), QColor(229, 229, 229));
    // The factor is the share of the first colour and the rest goes to the second: 0 * 0.5 + 200 *
    // 0.5 = 100 for green.
    QCOMPARE(AppStyle::blendColors(QColor(0, 0, 0), QColor(100, 200, 10), 0.5f), QColor(50, 100, 5));
    // Both inputs have alpha 40, yet the blend comes out opaque: transparency is not carried over.
    QCOMPARE(AppStyle::blendColors(QColor(10, 20, 30, 40), QColor(10, 20, 30, 40), 0.3f).alpha(), 255);
    // The plain average also cuts: 21 / 2 gives 10 and 31 / 2 gives 15.
    QCOMPARE(AppStyle::mixColors(QColor(10, 21, 31), QColor(0, 0, 0)), QColor(5, 10, 15));
}

void TestAppearance::colorSchemes()
{
    Settings *settings = Settings::instance();
    AppStyle *style = AppStyle::instance();
    // The palette from start-up, which the system scheme is built from; the expected values of
    // scheme 0 below are derived from it.
    const QPalette saved = AppStyle::savedPalette();

    // The setting's change applies the scheme at once.
    m_refreshCount = 0;
    settings->setValue(idColorScheme, 1u);
    // Exactly one refresh for one change; a second call would mean the scheme was applied twice.
    QCOMPARE(m_refreshCount, 1);
    QPalette p = QApplication::palette();
    QCOMPARE(p.color(QPalette::Active, QPalette::Base), QColor(58, 69, 82).darker(150));
    QCOMPARE(p.color(QPalette::Inactive, QPalette::Highlight), QColor(0, 153, 153).darker(180));
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Link), QColor(Qt::green).lighter(150));
    // The main window is checked as well as the application, since a widget can hold a palette of
    // its own.
    QCOMPARE(m_window->palette().color(QPalette::Base), p.color(QPalette::Base));
    QCOMPARE(style->color(2), QColor(Qt::black));
    QCOMPARE(style->color(4), QColor(Qt::yellow).darker(150));
    // A QPalette made from one button colour derives the other roles from it, so Qt itself
    // supplies the expected disabled shade.
    QCOMPARE(style->color(8), QPalette(QColor(58, 69, 82)).color(QPalette::Disabled, QPalette::Button));
    QCOMPARE(style->color(10), QColor(158, 42, 16).lighter(150));
    QCOMPARE(style->color(11), QColor(42, 130, 29).lighter(150));
    QCOMPARE(p.color(QPalette::Active, QPalette::Mid),
             AppStyle::blendColors(style->color(3), QColor(32, 227, 227), 0.85f));
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Text),
             AppStyle::blendColors(style->color(3), Qt::white, 0.85f));

    settings->setValue(idColorScheme, 2u);
    // p is a copy of the palette, so it has to be fetched again after each change of scheme.
    p = QApplication::palette();
    QCOMPARE(p.color(QPalette::Active, QPalette::Window), QColor(30, 30, 30));
    QCOMPARE(p.color(QPalette::Active, QPalette::Base), QColor(20, 20, 20));
    QCOMPARE(p.color(QPalette::Active, QPalette::Highlight), QColor(61, 174, 233));
    QCOMPARE(style->color(4), QColor(Qt::yellow).darker(180));
    QCOMPARE(style->color(10), QColor(158, 42, 16));
    QCOMPARE(style->color(8),
             QPalette(QColor(30, 30, 30)).color(QPalette::Disabled, QPalette::Button).lighter(120));

    // Back to the system scheme: the start-up palette with the lighter highlight, fixed colours.
    settings->setValue(idColorScheme, 0u);
    p = QApplication::palette();
    QCOMPARE(p.color(QPalette::Active, QPalette::Base), saved.color(QPalette::Active, QPalette::Base));
    // The disabled group is compared with the highlight of the saved palette's current group made
    // 40 % lighter, so the highlight is not greyed out.
    QCOMPARE(p.color(QPalette::Disabled, QPalette::Highlight), saved.color(QPalette::Highlight).lighter(140));
    QCOMPARE(style->color(2), saved.color(QPalette::Active, QPalette::Text));
    QCOMPARE(style->color(4), QColor(Qt::yellow));
    QCOMPARE(style->color(8), QColor(235, 236, 237));
    QCOMPARE(style->color(10), QColor(158, 42, 16));
    QCOMPARE(style->color(1), QColor(255, 163, 26));
    QCOMPARE(style->color(0), QColor(0xE0, 0xF4, 0xFC));
    // The panel colour starts from the saved button colour, darkened and then mixed 85 to 15 with
    // a blue. Using the current palette here would give another result after a dark scheme.
    const QColor panel = AppStyle::blendColors(saved.color(QPalette::Active, QPalette::Button).darker(120),
                                               QColor(107, 130, 199), 0.85f);
    QCOMPARE(style->color(3), panel.lighter(110));
    QCOMPARE(style->color(5), saved.color(QPalette::Disabled, QPalette::Button));
    // Built on colour 5, which the line before has just checked, so a failure here points to the
    // blend and not to its input.
    QCOMPARE(style->color(9), AppStyle::blendColors(style->color(5), QColor(133, 237, 143), 0.9f));
}

void TestAppearance::sameSchemeTwiceGivesSamePalette()
{
    for (unsigned scheme : {0u, 1u, 2u}) {
        Settings::instance()->setValue(idColorScheme, scheme);
        // Applies the scheme even if the value was already set, as 0 is on the first pass, so that
        // the reference is taken from a freshly applied scheme.
        AppStyle::instance()->applyColorScheme();
        const QPalette first = QApplication::palette();
        const QColor panel = AppStyle::instance()->color(3);
        AppStyle::instance()->applyColorScheme();
        // A scheme that started from the current palette would shift its lighter and darker shades
        // on the second pass and fail here. The message names the scheme, since the loop has no
        // data rows.
        QVERIFY2(QApplication::palette() == first, qPrintable(QString::number(scheme)));
        QCOMPARE(AppStyle::instance()->color(3), panel);
    }
}

void TestAppearance::unknownSchemeOnlyRedrawsIcons()
{
    Settings::instance()->setValue(idColorScheme, 1u);
    const QPalette before = QApplication::palette();
    const QColor color4 = AppStyle::instance()->color(4);
    // The key identifies an icon's content, so a different key later proves that the icon was
    // built anew, even if it looks the same.
    const qint64 iconKey = AppIcons::instance()->icon(AppIcons::iconClose).cacheKey();
    m_refreshCount = 0;

    // No scheme has the number 3: the palette and colours of scheme 1 stay, but the icons are
    // redrawn and the refresh handler still runs once.
    Settings::instance()->setValue(idColorScheme, 3u);
    QVERIFY(QApplication::palette() == before);
    QCOMPARE(AppStyle::instance()->color(4), color4);
    QVERIFY(AppIcons::instance()->icon(AppIcons::iconClose).cacheKey() != iconKey);
    QCOMPARE(m_refreshCount, 1);
}

void TestAppearance::checkBoxFrame()
{
    const QColor frame(255, 0, 255);
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | QStyle::State_Off;
    option.rect = QRect(0, 0, 20, 20);
    // The frame takes its colour from BrightText. Magenta stands out from both the white
    // background and the blue brush.
    option.palette.setColor(QPalette::BrightText, frame);
    auto paint = [&](const QStyle *style) {
        QImage image(20, 20, QImage::Format_ARGB32);
        // Both styles paint on the same white ground with the same option, so a differing pixel
        // can only come from the style.
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(Qt::blue); // the frame must not fill with the caller's brush
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, nullptr);
        return image;
    };
    auto *pelmix = qobject_cast<StylePelmix *>(QApplication::style());
    const QImage framed = paint(pelmix);
    const QImage plain = paint(pelmix->baseStyle());
    // A half-pixel line: the frame colour blends into the base style's edge.
    QVERIFY(framed.pixelColor(1, 10) != plain.pixelColor(1, 10));
    QVERIFY(framed.pixelColor(10, 1) != plain.pixelColor(10, 1));
    // The middle must match the base style exactly; a frame drawn with the caller's blue brush
    // would fill it and differ.
    QCOMPARE(framed.pixelColor(10, 10), plain.pixelColor(10, 10));
}

void TestAppearance::fontScale_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("ratio"); // of the start-up size; 0 means the floor of 0.1 pt
    QTest::newRow("1.0") << 1.0 << 1.0;
    QTest::newRow("0.5") << 0.5 << 0.5;
    QTest::newRow("1.5") << 1.5 << 1.5;
    QTest::newRow("NaN counts as 1") << qQNaN() << 1.0;
    QTest::newRow("0 gives the floor") << 0.0 << 0.0;
    QTest::newRow("negative gives the floor") << -2.0 << 0.0;
}

void TestAppearance::fontScale()
{
    QFETCH(double, factor);
    QFETCH(double, ratio);
    AppFonts *fonts = AppFonts::instance();
    // The base size has to be in points: pointSizeF() returns -1 for a font set in pixels, and the
    // ratios would mean nothing.
    const double base = fonts->baseFont().pointSizeF();
    const double expected = ratio > 0 ? base * ratio : 0.1;

    fonts->setScale(factor);
    fonts->setScale(factor); // from the base font each time, not compounding
    QCOMPARE(fonts->mainFont().pointSizeF(), expected);
    QCOMPARE(fonts->headerFont().pointSizeF(), expected);
    QCOMPARE(fonts->boldFont().pointSizeF(), expected);
    QCOMPARE(fonts->boldFont().weight(), int(QFont::DemiBold));
    QCOMPARE(QApplication::font().pointSizeF(), expected);
    QCOMPARE(m_window->font().pointSizeF(), expected);
    // The label was given no font by the test, so this shows that the new size also reaches the
    // window's children.
    QCOMPARE(m_child->font().pointSizeF(), expected);
    // The base font has to stay as it was, because every later scale is computed from it.
    QCOMPARE(fonts->baseFont().pointSizeF(), base);
    // The row height follows the new window font.
    QCOMPARE(AppStyle::instance()->itemHeight(),
             AppStyle::itemHeightFor(QFontMetrics(m_window->font()).height(), 1));
}

void TestAppearance::fontScaleSetting()
{
    AppFonts *fonts = AppFonts::instance();
    Settings::instance()->setFontScaleFactor(1.5);
    QCOMPARE(fonts->mainFont().pointSizeF(), fonts->baseFont().pointSizeF() * 1.5);
    QCOMPARE(m_child->font().pointSizeF(), fonts->baseFont().pointSizeF() * 1.5);
    Settings::instance()->setFontScaleFactor(5.0); // clamped by the setting to 1.8
    QCOMPARE(fonts->mainFont().pointSizeF(), fonts->baseFont().pointSizeF() * 1.8);
    // Also puts the stored factor back: cleanup() resets the scale in AppFonts but not this
    // setting.
    Settings::instance()->setFontScaleFactor(1.0);
    QCOMPARE(fonts->mainFont().pointSizeF(), fonts->baseFont().pointSizeF());
}

void TestAppearance::headerFontWeight()
{
    AppFonts *fonts = AppFonts::instance();
    fonts->setScale(1.5);
    // Taken at scale 1.5 so that a header font rebuilt from the unscaled base would show up as a
    // changed size.
    const double size = fonts->headerFont().pointSizeF();
    // The setting's change updates the header font and then the header sheet.
    Settings::instance()->setValue(idHeaderFontMode, 0u);
    QCOMPARE(fonts->headerFont().weight(), int(QFont::Normal));
    QCOMPARE(fonts->headerFont().pointSizeF(), size);
    QCOMPARE(AppStyle::instance()->headerStyleSheet(), QStringLiteral(" QHeaderView{font-weight:400;}"));
    Settings::instance()->setValue(idHeaderFontMode, 1u);
    QCOMPARE(fonts->headerFont().weight(), int(QFont::DemiBold));
    QCOMPARE(fonts->headerFont().pointSizeF(), size);
    QCOMPARE(AppStyle::instance()->headerStyleSheet(), QStringLiteral(" QHeaderView{font-weight:600;}"));
    // Only 1 means bold; 2 gives the normal weight, just as 0 does.
    Settings::instance()->setValue(idHeaderFontMode, 2u);
    QCOMPARE(fonts->headerFont().weight(), int(QFont::Normal));
}

void TestAppearance::loadApplicationFontsWarns()
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    // Has to be announced before the call: an expected message that never arrives fails the test.
    // The folder is empty here, so the warning names the whole path.
    QTest::ignoreMessage(QtWarningMsg, qPrintable("Fonts not found at " + folder));
    AppFonts::loadApplicationFonts(folder);

    QFile bad(folder + "broken.ttf");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("not a font");
    // Closing writes the buffered bytes to disk, so the loader finds a file with content that is
    // not a font. This time the warning gives the bare file name.
    bad.close();
    QTest::ignoreMessage(QtWarningMsg, "Fail to load font broken.ttf");
    AppFonts::loadApplicationFonts(folder);
}

void TestAppearance::fontCoversCyrillic()
{
    // The interface is Russian: the font the program starts with must draw it.
    const QFontMetrics metrics(QApplication::font());
    const QString text = QStringLiteral("Выбрать... Ёё Щщ Ъъ Юю");
    for (const QChar c : text)
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void TestAppearance::logoSizeFollowsFont_data()
{
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<int>("side");
    // 13 gives 26 but 9 gives 19, so the side is not simply twice the line height.
    QTest::newRow("13") << 13 << 26;
    QTest::newRow("9") << 9 << 19;
}

void TestAppearance::logoSizeFollowsFont()
{
    QFETCH(int, fontHeight);
    QFETCH(int, side);
    const int px = pixelSizeForHeight(fontHeight);
    if (!px)
        QSKIP("no pixel size of the font has the wanted line height");
    const QFont saved = QApplication::font();
    QFont font = saved;
    font.setPixelSize(px);
    QApplication::setFont(font);
    // The logo size is worked out when the icons are built, so a new application font counts only
    // after a rebuild.
    AppIcons::instance()->rebuild();
    const QSize logo = AppIcons::instance()->logoSize();
    // Font and icons are put back before the check, which returns on failure. The size was copied
    // beforehand, so the second rebuild does not change it.
    QApplication::setFont(saved);
    AppIcons::instance()->rebuild();
    QCOMPARE(logo, QSize(side, side));
}

void TestAppearance::pictureIconsFollowScheme()
{
    const QString read = AppIcons::imagesPath() + "iconRead.png";
    const QString write = AppIcons::imagesPath() + "iconWrite.png";
    writePicture(read, Qt::red);
    writePicture(write, Qt::blue);
    m_createdFiles << read << write;
    AppIcons *icons = AppIcons::instance();
    const QSize size = icons->buttonIconSize();

    // The icons were first built before these pictures existed, so they have to be read again.
    icons->rebuild();
    QCOMPARE(icons->icon(AppIcons::iconRead).pixmap(size).size(), size);
    QCOMPARE(centre(icons->icon(AppIcons::iconRead), size), QColor(Qt::red));
    QCOMPARE(centre(icons->icon(AppIcons::iconWrite), size), QColor(Qt::blue));

    for (unsigned scheme : {1u, 2u}) {
        Settings::instance()->setValue(idColorScheme, scheme);
        // Under the dark schemes the red picture must come out pure green: the tint replaces the
        // picture's colour instead of mixing with it.
        QCOMPARE(centre(icons->icon(AppIcons::iconRead), size), QColor(Qt::green));
        QCOMPARE(centre(icons->icon(AppIcons::iconWrite), size),
                 QApplication::palette().color(QPalette::Disabled, QPalette::BrightText));
        // The clear corner stays clear, so only the opaque pixels take the tint.
        QCOMPARE(corner(icons->icon(AppIcons::iconRead), size).alpha(), 0);
    }

    Settings::instance()->setValue(idColorScheme, 0u);
    // The original red returns, which shows that the tinted picture did not take the place of the
    // source.
    QCOMPARE(centre(icons->icon(AppIcons::iconRead), size), QColor(Qt::red));
}

void TestAppearance::missingPictureGivesNullIcon()
{
    // Makes sure the picture is absent whatever ran before. A missing file gives a null icon for
    // this entry and leaves the other two usable.
    QFile::remove(AppIcons::imagesPath() + "iconRead.png");
    AppIcons::instance()->rebuild();
    QVERIFY(AppIcons::instance()->icon(AppIcons::iconRead).isNull());
    QVERIFY(!AppIcons::instance()->icon(AppIcons::iconClear).isNull());
    QVERIFY(!AppIcons::instance()->icon(AppIcons::iconClose).isNull());
}

void TestAppearance::checkIcons()
{
    const AppIcons *icons = AppIcons::instance();
    // The check icon is one pixel larger each way than its nominal size; asking for exactly that
    // size avoids comparing scaled images.
    const QSize size = icons->checkIconSize() + QSize(1, 1);
    const QImage on = icons->checkIcon(true).pixmap(size).toImage();
    const QImage off = icons->checkIcon(false).pixmap(size).toImage();
    // value(0) returns an invalid size for an empty list, so an icon without a pixmap fails the
    // comparison instead of stopping the program.
    QCOMPARE(icons->checkIcon(true).availableSizes().value(0), size);
    QVERIFY(on != off);
}

void TestAppearance::colorBox()
{
    QIcon icon;
    const QColor color(0, 128, 0);
    colorBoxIcon(icon, color, QSize(25, 25));
    const QImage image = icon.pixmap(25, 25).toImage();
    QCOMPARE(image.size(), QSize(25, 25));
    // The box keeps a clear margin. Going inwards, the pixel 5 from the top is the darker edge,
    // the one 7 from the left is the plain colour and the centre is the lighter fill.
    QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(image.pixelColor(12, 12), color.lighter(150));
    QCOMPARE(image.pixelColor(7, 12), color);
    QCOMPARE(image.pixelColor(12, 5), color.darker(200));
}

void TestAppearance::logoCache()
{
    AppIcons *icons = AppIcons::instance();
    // The path is built from the two numbers as upper-case hexadecimal folders, which the next
    // line checks.
    const QString logo = AppIcons::devicePath(0x6C3B, 0xA1) + "DeviceLogo.png";
    QVERIFY(logo.endsWith("/devices/6C3B/A1/DeviceLogo.png"));
    writePicture(logo, Qt::red);
    const QSize side = icons->logoSize();

    icons->requestLogos(0x6C3B, 0xA1);
    icons->loadLogos();
    QCOMPARE(centre(icons->deviceIcon(0x6C3B, 0xA1), side), QColor(Qt::red));
    QVERIFY(icons->makerIcon(0x6C3B).isNull());
    const QImage fallback =
        QApplication::style()->standardIcon(QStyle::SP_DialogYesButton).pixmap(side).toImage();
    // This device was never requested and still gets the style's standard icon, whereas a maker
    // without a logo gives a null icon.
    QCOMPARE(icons->deviceIcon(0x26, 0x0A).pixmap(side).toImage(), fallback);

    // The same set of devices reads no file, so a changed picture is not seen.
    writePicture(logo, Qt::blue);
    // Written before the repeated request, so the maker icon staying null proves that the folder
    // was not looked at again.
    writePicture(AppIcons::manufacturerPath(0x6C3B) + "CompanyLogo.png", Qt::green);
    icons->requestLogos(0x6C3B, 0xA1);
    icons->loadLogos();
    QCOMPARE(centre(icons->deviceIcon(0x6C3B, 0xA1), side), QColor(Qt::red));
    QVERIFY(icons->makerIcon(0x6C3B).isNull());

    // One more device type (and maker) reloads the whole set.
    icons->requestLogos(0x6C3B, 0xA1);
    icons->requestLogos(0x26, 0x0A);
    icons->loadLogos();
    QCOMPARE(centre(icons->deviceIcon(0x6C3B, 0xA1), side), QColor(Qt::blue));
    // The second device has no picture, so it keeps the fallback even after a reload that did
    // include it.
    QCOMPARE(icons->deviceIcon(0x26, 0x0A).pixmap(side).toImage(), fallback);
    QVERIFY(!icons->makerIcon(0x6C3B).isNull());
    QVERIFY(icons->makerIcon(0x26).isNull());
}

void TestAppearance::logFollowsAppearance()
{
    ModelLog log;
    log.setMenuOpenState(true); // no open request for the error entry
    // The entries are added under the starting scheme and the settings are changed afterwards, so
    // the checks show that existing rows follow the new look.
    log.setStyle(AppStyle::instance()->logStyle());
    log.addItem(0, QStringLiteral("Команда 3 - ошибка обмена!"), -1, -1);
    log.addItem(1, QStringLiteral("Найдено устройство"), -1, -1);
    log.addItem(4, QStringLiteral("Перезапрос"), -1, -1);
    const auto message = [&](int row, int role) {
        return log.data(log.index(row, ModelLog::ColumnMessage), role);
    };

    Settings::instance()->setValue(idColorScheme, 1u);
    QCOMPARE(message(0, Qt::ForegroundRole).value<QColor>(), QColor(158, 42, 16).lighter(150));
    QCOMPARE(message(1, Qt::ForegroundRole).value<QColor>(), QColor(42, 130, 29).lighter(150));
    // Level 0, the error, is shown in bold; level 1 uses the main font, as checked after the
    // rescale below.
    QCOMPARE(message(0, Qt::FontRole).value<QFont>(), AppFonts::instance()->boldFont());

    AppFonts::instance()->setScale(1.5);
    QCOMPARE(message(1, Qt::FontRole).value<QFont>().pointSizeF(),
             AppFonts::instance()->mainFont().pointSizeF());
    const AppIcons *icons = AppIcons::instance();
    // Copies of an icon share its key, so equal keys show that the log hands out the current icon
    // and not one left from before the change.
    QCOMPARE(message(0, Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->icon(AppIcons::iconError).cacheKey());
    QCOMPARE(message(1, Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->icon(AppIcons::iconSuccess).cacheKey());
    QCOMPARE(message(2, Qt::DecorationRole).value<QIcon>().cacheKey(),
             icons->icon(AppIcons::iconWarning).cacheKey());
    // Detaches the local log from the application-wide style before it goes out of scope.
    log.setStyle(nullptr);
}

// Creates the QApplication before the first slot runs. The generated moc code is included after it
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
