/*
 * Derives the program's fonts from the application font found at start-up and follows the
 * settings. create() makes the single instance and connects it to the Settings signals; a header
 * change then alters only a weight, while a scale change resizes the derived fonts, sets the
 * application font and pushes the main font through the main window's widgets. create() must run
 * after QApplication exists, and instance() is null until then.
 */
#include "appfonts.h"

#include "appstyle.h"
#include "settings.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QFontDatabase>
#include <QWidget>
#include <QtMath>

AppFonts *AppFonts::s_instance = nullptr;

void AppFonts::create()
{
    // A second call must not connect the signals again.
    if (s_instance)
        return;
    s_instance = new AppFonts;
    // The header font changes before the style rebuilds its header sheet on the same setting.
    Settings *settings = Settings::instance();
    // AppFonts is no QObject, so settings is also the context object, and the connections end with
    // it.
    QObject::connect(settings, &Settings::signalUpdateHeaderFont, settings,
                     [] { s_instance->updateHeaderFont(); });
    QObject::connect(settings, &Settings::signalFontScaleChanged, settings,
                     [](double factor) { s_instance->setScale(factor); });
}

AppFonts *AppFonts::instance()
{
    return s_instance;
}

AppFonts::AppFonts() : m_baseFont(QApplication::font()), m_mainFont(m_baseFont), m_headerFont(m_mainFont)
{
    m_boldFont = m_mainFont;
    m_boldFont.setWeight(QFont::DemiBold);
    updateHeaderFont();
}

void AppFonts::updateHeaderFont()
{
    const bool bold = quint8(Settings::instance()->value(idHeaderFontMode).toUInt()) == 1;
    m_headerFont.setWeight(bold ? QFont::DemiBold : QFont::Normal);
}

void AppFonts::setScale(double factor)
{
    if (qIsNaN(factor))
        factor = 1.0;
    // Always from the start-up font, so the same factor twice gives the same size.
    double size = m_baseFont.pointSizeF() * factor;
    // Zero and negative sizes end here too, since a font accepts only a positive point size.
    // Normally the product is used as it is: 9 points at a factor of 1.5 give 13.5.
    if (!(size > 0.1))
        size = 0.1;
    m_mainFont.setPointSizeF(size);
    m_headerFont.setPointSizeF(m_mainFont.pointSizeF());
    m_boldFont.setPointSizeF(m_mainFont.pointSizeF());

    QApplication::setFont(m_mainFont);
    if (QWidget *window = AppStyle::mainWindow())
        applyToWidgetTree(window);
    if (AppStyle::instance())
        AppStyle::instance()->updateItemSizes();
}

void AppFonts::applyToWidgetTree(QWidget *widget)
{
    if (!widget)
        return;
    widget->setFont(m_mainFont);
    // Direct children only, because the recursion reaches the deeper ones; a full search would
    // visit them repeatedly.
    const auto children = widget->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        applyToWidgetTree(child);
}

void AppFonts::loadApplicationFonts(const QString &folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    if (files.isEmpty()) {
        qWarning().noquote() << "Fonts not found at " + folder;
        return;
    }
    for (const QString &file : files) {
        // The folder must end with a separator, as the name is appended directly. A negative id
        // means the font was not loaded, and the loop goes on with the next file.
        if (QFontDatabase::addApplicationFont(folder + file) < 0)
            qWarning().noquote() << "Fail to load font " + file;
    }
}
