/*
 * Keeps the numbered colours, header style and table sizes, and derives them from the settings and
 * the palette. After create has installed the style and connected the settings, applyColorScheme
 * resets the palette to the scheme's base and lets buildPalette fill the colours. Only then are
 * the icons rebuilt and the refresh handler called, so both find finished colours. Within
 * buildPalette the fixed colours come first, the palette-based ones second and the dark schemes'
 * replacements last; each step relies on the one before. The application and the settings must
 * exist before create.
 */
#include "appstyle.h"

#include "appicons.h"
#include "settings.h"
#include "stylepelmix.h"

#include <QApplication>
#include <QStyleFactory>

AppStyle *AppStyle::s_instance = nullptr;
QPalette AppStyle::s_savedPalette;
QPointer<QWidget> AppStyle::s_mainWindow;

namespace {

// Scheme, header mode and size mode are stored as unsigned numbers; only the low byte counts.
quint8 settingByte(int id)
{
    return quint8(Settings::instance()->value(id).toUInt());
}

void setAllGroups(QPalette &palette, QPalette::ColorRole role, const QColor &color)
{
    palette.setBrush(QPalette::All, role, QBrush(color));
}

} // namespace

void AppStyle::create()
{
    // A second call must not connect the signals twice or save an already altered palette.
    if (s_instance)
        return;
    // Comes before setStyle, because the constructor saves the start-up palette to which scheme 0
    // returns.
    s_instance = new AppStyle;
    QApplication::setStyle(new StylePelmix(QStyleFactory::create(QStringLiteral("Fusion"))));
    // The settings announce the changes that the style applies at once.
    Settings *settings = Settings::instance();
    QObject::connect(settings, &Settings::signalApplyColorScheme, settings,
                     [] { s_instance->applyColorScheme(); });
    QObject::connect(settings, &Settings::signalUpdateItemSizes, settings,
                     [] { s_instance->updateItemSizes(); });
}

AppStyle *AppStyle::instance()
{
    return s_instance;
}

AppStyle::AppStyle()
{
    s_savedPalette = QGuiApplication::palette();
}

void AppStyle::setMainWindow(QWidget *window)
{
    s_mainWindow = window;
}

// Null before a window is set and again once it is destroyed, as the QPointer clears itself.
QWidget *AppStyle::mainWindow()
{
    return s_mainWindow.data();
}

// Doubles the font height, with 10 as the smallest start value, then scales by mode and cuts off
// the fraction. A font height of 16 gives 32; mode 0 makes it 25 (from 25.6), mode 2 makes it 38
// (from 38.4), and other modes leave 32.
int AppStyle::itemHeightFor(int fontHeight, unsigned sizeMode)
{
    int height = fontHeight <= 5 ? 10 : 2 * fontHeight;
    // Single-precision factors, as the stored layouts were measured with them.
    if (sizeMode == 0)
        height = int(height * double(0.8f));
    else if (sizeMode == 2)
        height = int(height * double(1.2f));
    return height;
}

// Measures the main window's font, or the application's while there is no window, so it has to run
// again after a font change.
void AppStyle::updateItemSizes()
{
    const QFont font = s_mainWindow ? s_mainWindow->font() : QApplication::font();
    m_fontMetrics = std::make_unique<QFontMetrics>(font);
    m_itemHeight =
        itemHeightFor(m_fontMetrics->height(), Settings::instance()->value(idTableItemSizeMode).toUInt());
    m_fixedSize = 30;
}

// Sets the colours that need no palette; 2, 3, 5 and 9 follow in setPanelColors. Resetting 4, 8,
// 10 and 11 here also undoes what a dark scheme put there.
void AppStyle::rebuildStyle()
{
    m_colors[0] = QColor(QStringLiteral("#E0F4FC"));
    m_colors[1] = QColor(255, 163, 26);
    m_colors[4] = QColor(Qt::yellow);
    m_colors[6] = QColor(245, 250, 187);
    m_colors[7] = QColor(208, 245, 206);
    m_colors[8] = QColor(235, 236, 237);
    m_colors[10] = QColor(158, 42, 16);
    m_colors[11] = QColor(42, 130, 29);
    m_boldHeaders = settingByte(idHeaderFontMode) == 1;
    m_headerStyleSheet = m_boldHeaders ? QStringLiteral(" QHeaderView{font-weight:600;}")
                                       : QStringLiteral(" QHeaderView{font-weight:400;}");
    updateItemSizes();
}

void AppStyle::setPanelColors(const QPalette &palette)
{
    QColor panel = palette.color(QPalette::Active, QPalette::Button).darker(120);
    panel = blendColors(panel, QColor(107, 130, 199), 0.85f);
    m_colors[3] = panel.lighter(110);
    m_colors[5] = palette.color(QPalette::Disabled, QPalette::Button);
    // Must be set before colour 9, which is blended from it.
    m_colors[9] = blendColors(m_colors[5], QColor(133, 237, 143), 0.9f);
    m_colors[2] = palette.color(QPalette::Active, QPalette::Text);
}

void AppStyle::buildPalette(QWidget *widget)
{
    rebuildStyle();
    QPalette p = widget ? widget->palette() : QApplication::palette();
    // Lightens whatever highlight the palette has now, so a second run on its own result would
    // lighten it again. This is why applyColorScheme restores the base palette first.
    setAllGroups(p, QPalette::Highlight, p.color(QPalette::Highlight).lighter(140));
    setPanelColors(p);

    const quint8 scheme = settingByte(idColorScheme);
    if (scheme == 1 || scheme == 2) {
        // Both blends start from colour 3, so setPanelColors has to run before them.
        const QColor mid = blendColors(m_colors[3], QColor(32, 227, 227), 0.85f);
        const QColor disabledText = blendColors(m_colors[3], QColor(Qt::white), 0.85f);
        if (scheme == 1) {
            m_colors[8] = p.color(QPalette::Disabled, QPalette::Button);
            m_colors[10] = QColor(158, 42, 16).lighter(150);
            m_colors[11] = QColor(42, 130, 29).lighter(150);
            setAllGroups(p, QPalette::Highlight, QColor(0, 153, 153).darker(180));
            setAllGroups(p, QPalette::Base, QColor(58, 69, 82).darker(150));
            setAllGroups(p, QPalette::Link, QColor(Qt::green).lighter(150));
            m_colors[4] = QColor(Qt::yellow).darker(150);
        } else {
            m_colors[8] = p.color(QPalette::Disabled, QPalette::Button).lighter(120);
            setAllGroups(p, QPalette::Highlight, QColor(61, 174, 233));
            setAllGroups(p, QPalette::Base, QColor(20, 20, 20));
            setAllGroups(p, QPalette::Link, QColor(61, 174, 233));
            setAllGroups(p, QPalette::Window, QColor(30, 30, 30));
            m_colors[4] = QColor(Qt::yellow).darker(180);
        }
        setAllGroups(p, QPalette::Mid, mid);
        p.setBrush(QPalette::Disabled, QPalette::Text, QBrush(disabledText));
        // Changed values keep a yellow background in the dark schemes too, where the palette's
        // light text would be hard to read.
        m_colors[2] = QColor(Qt::black);
    }

    if (widget)
        widget->setPalette(p);
    QApplication::setPalette(p);
}

void AppStyle::applyColorScheme()
{
    const quint8 scheme = settingByte(idColorScheme);
    // An unknown scheme leaves palette and colours as they are; the icons and the refresh handler
    // still run.
    if (scheme <= 2) {
        // Every scheme starts from its own base palette, so applying it twice gives the same.
        if (scheme == 0)
            QApplication::setPalette(s_savedPalette);
        else
            QApplication::setPalette(QPalette(scheme == 1 ? QColor(58, 69, 82) : QColor(30, 30, 30)));
        // The window keeps the palette set on it last time, and buildPalette starts from the
        // window's palette, so it needs the base as well.
        if (s_mainWindow)
            s_mainWindow->setPalette(QApplication::palette());
        buildPalette(s_mainWindow);
    }
    if (AppIcons::instance())
        AppIcons::instance()->rebuild();
    if (m_refreshHandler)
        m_refreshHandler();
}

// Scheme 0 leaves the palette, colours and icons untouched.
void AppStyle::applySavedColorScheme()
{
    if (settingByte(idColorScheme) != 0)
        applyColorScheme();
}

// The share, from 0 to 1, is the weight of a. Channels of 101 and 200 at 0.75 give 125.75, cut to
// 125. The result is opaque whatever the inputs' alpha.
QColor AppStyle::blendColors(const QColor &a, const QColor &b, float share)
{
    auto mix = [share](int ca, int cb) { return int((1.0f - share) * float(cb) + share * float(ca)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255);
}

QColor AppStyle::mixColors(const QColor &a, const QColor &b)
{
    // Integer halves round down: 10 and 15 give 12.
    return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2, 255);
}

QColor AppStyle::graphColor(int index)
{
    static const QColor colors[colorCount] = {
        QColor(250, 60, 60), QColor(30, 60, 255), QColor(0, 128, 0),   QColor(240, 130, 40),
        QColor(0, 210, 140), QColor(0, 255, 255), QColor(0, 200, 200), QColor(0, 160, 255),
        QColor(110, 0, 220), QColor(160, 0, 200), QColor(Qt::black),   QColor(Qt::darkGray),
    };
    // Indexes past the end start over, so colorCount gives the first colour again. A negative
    // remainder gives black instead of reading before the array.
    const int remainder = index % colorCount;
    return remainder < 0 ? QColor(Qt::black) : colors[remainder];
}
