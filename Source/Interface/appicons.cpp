/*
 * Draws, loads and hands out the program's icons. rebuild() measures the current style,
 * application font and palette, then makes the fixed set from glyphs, picture files, the style's
 * own icons and coloured squares; it has to run again for drawn icons to follow a change of these.
 * Logos take a separate path: requestLogos() collects device types, loadLogos() reads their files
 * together, and deviceIcon() and makerIcon() look up the results. QApplication must exist before
 * create().
 */
#include "appicons.h"

#include "settings.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>

AppIcons *AppIcons::s_instance = nullptr;

// Draws a filled square with a dark outline and a lighter centre. QRect takes inclusive corners,
// so a 25 by 25 icon has its outer square from 5 to 19 and its inner one from 8 to 16. A side
// below 17 leaves no room for the inner square.
void colorBoxIcon(QIcon &out, const QColor &color, const QSize &size)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(QPen(color.darker(200), 1.5));
    painter.setBrush(color);
    painter.drawRect(QRect(QPoint(5, 5), QPoint(size.width() - 6, size.height() - 6)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color.lighter(150));
    painter.drawRect(QRect(QPoint(8, 8), QPoint(size.width() - 9, size.height() - 9)));
    painter.end();
    out = QIcon(pixmap);
}

void AppIcons::create()
{
    if (!s_instance)
        s_instance = new AppIcons;
}

AppIcons *AppIcons::instance()
{
    return s_instance;
}

AppIcons::AppIcons()
{
    rebuild();
}

QString AppIcons::imagesPath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/images/");
}

QString AppIcons::manufacturerPath(quint16 manufacturerId)
{
    // The folder name is upper-case hexadecimal without leading zeros: id 171 gives devices/AB/
    // and id 14 gives devices/E/.
    return QCoreApplication::applicationDirPath() + QStringLiteral("/devices/") +
           QString::number(manufacturerId, 16).toUpper() + QLatin1Char('/');
}

QString AppIcons::devicePath(quint16 manufacturerId, quint16 deviceType)
{
    return manufacturerPath(manufacturerId) + QString::number(deviceType, 16).toUpper() + QLatin1Char('/');
}

QIcon AppIcons::glyphIcon(const QString &glyph, const QFont &font) const
{
    // m_buttonIconSize must be set by now, which is why rebuild() measures before it draws.
    QPixmap pixmap(m_buttonIconSize);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(font);
    painter.setPen(QApplication::palette().color(QPalette::Text));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    painter.end();
    return QIcon(pixmap);
}

QIcon AppIcons::pictureIcon(const QString &fileName, bool tint, const QColor &tintColor) const
{
    QImage image;
    // A picture that cannot be loaded gives a null icon rather than an error.
    if (!image.load(imagesPath() + fileName))
        return QIcon();
    // The picture is fitted into the button size without distortion: 64 by 32 pixels become 16 by
    // 8 for a 16 pixel side.
    QPixmap pixmap =
        QPixmap::fromImage(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                               .scaled(m_buttonIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    if (tint) {
        // Keeps the picture's shape and transparency, in one colour that reads on dark panels.
        QPainter painter(&pixmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), tintColor);
    }
    return QIcon(pixmap);
}

void AppIcons::rebuild()
{
    QStyle *style = QApplication::style();
    const int iconSide = style->pixelMetric(QStyle::PM_ButtonIconSize);
    m_buttonIconSize = QSize(iconSide, iconSide);
    const int fontHeight = QFontMetrics(QApplication::font()).height();
    // Two text lines high, but at least 19 pixels: a font height of 16 gives 32, and a height of 9
    // gives 19 instead of 18.
    const int logoSide = qMax(19, 2 * fontHeight);
    m_logoSize = QSize(logoSide, logoSide);
    m_checkIconSize =
        QSize(style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight));

    // The largest glyph font, at most eight points up, whose line still fits the limit.
    QFont glyphFont = QApplication::font();
    // One and a half line heights in whole pixels, so a height of 17 gives 25.
    const int limit = qMax(19, 15 * fontHeight / 10);
    // This is -1 for a font whose size is set in pixels; the search then starts at one point.
    int size = glyphFont.pointSize();
    for (int step = 0; step < 8; ++step) {
        QFont candidate = glyphFont;
        candidate.setPointSize(qMax(1, size + 1));
        if (QFontMetrics(candidate).height() > limit)
            break;
        size = qMax(1, size + 1);
    }
    // Still -1 when the font is set in pixels and not even one point fits; the font then keeps its
    // own size, as setPointSize() accepts only positive values.
    if (size > 0)
        glyphFont.setPointSize(size);

    m_icons[iconClose] = glyphIcon(QStringLiteral("\u2715"), glyphFont);
    m_icons[iconSave] = glyphIcon(QString::fromUcs4(U"\U0001F4BE"), glyphFont);
    m_icons[iconGraph] = glyphIcon(QString::fromUcs4(U"\U0001F4C8"), glyphFont);

    // Pictures are tinted only under the dark scheme; otherwise they keep their own colours.
    const bool dark = Settings::instance()->isDarkColorScheme();
    m_icons[iconRead] = pictureIcon(QStringLiteral("iconRead.png"), dark, QColor(Qt::green));
    m_icons[iconWrite] = pictureIcon(QStringLiteral("iconWrite.png"), dark,
                                     QApplication::palette().color(QPalette::Disabled, QPalette::BrightText));

    const std::pair<IconId, QStyle::StandardPixmap> standard[] = {
        {iconClear, QStyle::SP_TrashIcon},
        {iconLog, QStyle::SP_FileDialogContentsView},
        {iconSettingsNode, QStyle::SP_FileDialogDetailedView},
        {iconPortNode, QStyle::SP_DriveNetIcon},
        {iconMonitor, QStyle::SP_ComputerIcon},
        {iconSearch, QStyle::SP_CommandLink},
        {iconRefresh, QStyle::SP_BrowserReload},
        {iconInfo, QStyle::SP_MessageBoxInformation},
        {iconSuccess, QStyle::SP_DialogApplyButton},
        {iconError, QStyle::SP_MessageBoxCritical},
        {iconWarning, QStyle::SP_MessageBoxWarning},
        {iconMeasured, QStyle::SP_BrowserReload},
    };
    for (const auto &entry : standard)
        m_icons[entry.first] = style->standardIcon(entry.second);

    m_colorBoxSize = QSize(25, 25);
    colorBoxIcon(m_icons[iconLampOn], QColor(Qt::red), m_colorBoxSize);
    colorBoxIcon(m_icons[iconLampOff], QColor(145, 148, 148), m_colorBoxSize);
}

void AppIcons::requestLogos(quint16 manufacturerId, quint16 deviceType)
{
    // Maker in the high half, device type in the low half: 0x00AB and 0x000E give 0x00AB000E. The
    // cast comes first because a quint16 promotes to a signed int, which ids from 0x8000 up would
    // overflow when shifted.
    m_requestedDevices.insert(quint32(manufacturerId) << 16 | deviceType);
    m_requestedMakers.insert(manufacturerId);
}

void AppIcons::loadLogos()
{
    // Files are read again only when the set of device types (or makers) changes.
    if (m_requestedDevices != m_loadedDevices) {
        m_deviceLogos.clear();
        for (quint32 key : qAsConst(m_requestedDevices)) {
            const QString path = devicePath(quint16(key >> 16), quint16(key & 0xFFFF)) + "DeviceLogo.png";
            QImage image;
            if (QFile::exists(path) && image.load(path))
                m_deviceLogos.insert(key, QIcon(QPixmap::fromImage(image.scaled(
                                              m_logoSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
        }
        // Records what was requested, not what was found, so a missing file is not looked for
        // again while the set stays the same.
        m_loadedDevices = m_requestedDevices;
    }
    // Each round starts empty, so every device type still wanted must be requested again before
    // the next loadLogos(); one left out loses its logo.
    m_requestedDevices.clear();

    if (m_requestedMakers != m_loadedMakers) {
        m_makerLogos.clear();
        for (quint16 code : qAsConst(m_requestedMakers)) {
            const QString path = manufacturerPath(code) + "CompanyLogo.png";
            QImage image;
            // Unlike device logos, a maker's logo keeps the size of its file.
            if (QFile::exists(path) && image.load(path))
                m_makerLogos.insert(code, QIcon(QPixmap::fromImage(image)));
        }
        m_loadedMakers = m_requestedMakers;
    }
    m_requestedMakers.clear();
}

QIcon AppIcons::deviceIcon(quint16 manufacturerId, quint16 deviceType) const
{
    // The key must be packed exactly as in requestLogos(). A type without a loaded logo gets a
    // standard icon of the style.
    const auto it = m_deviceLogos.constFind(quint32(manufacturerId) << 16 | deviceType);
    if (it != m_deviceLogos.constEnd())
        return it.value();
    return QApplication::style()->standardIcon(QStyle::SP_DialogYesButton);
}

QIcon AppIcons::makerIcon(quint16 manufacturerId) const
{
    // An unknown maker gives a null icon, with no substitute as in deviceIcon().
    return m_makerLogos.value(manufacturerId);
}

QIcon AppIcons::checkIcon(bool on) const
{
    // One pixel larger each way than the indicator, which leaves a transparent strip at the right
    // and bottom.
    QPixmap pixmap(m_checkIconSize + QSize(1, 1));
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QStyleOptionButton option;
    option.state = QStyle::State_Enabled | (on ? QStyle::State_On : QStyle::State_Off);
    option.rect = QRect(QPoint(0, 0), m_checkIconSize);
    // The current style paints the box itself, so the icon matches the check boxes of real
    // widgets.
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, nullptr);
    painter.end();
    return QIcon(pixmap);
}

void AppIcons::numberIcon(QIcon &out, const QSize &size, uchar number)
{
    QPixmap pixmap(size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    // A one pixel pen draws the outline one pixel beyond the QRect at the right and bottom: in a
    // 20 pixel icon the corner at 18 puts those edges on pixel 19, the last one.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(size.width() - 2, size.height() - 2)));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString::number(number));
    painter.end();
    out = QIcon(pixmap);
}
