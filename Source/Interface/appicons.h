#pragma once

#include <QColor>
#include <QIcon>
#include <QMap>
#include <QSet>
#include <QSize>
#include <QString>
#include <array>

// The colour-box picture of the lamps and of the monitor's value displays.
void colorBoxIcon(QIcon &out, const QColor &color, const QSize &size);

// The program's icons: the fixed icons that follow the colour scheme and the caches of device
// and maker logos from the "devices/" folder beside the program. One instance, GUI thread only.
class AppIcons
{
public:
    enum IconId
    {
        iconClose,
        iconLampOn,
        iconLampOff,
        iconRead,
        iconWrite,
        iconClear,
        iconSave,
        iconLog,
        iconGraph,
        iconSettingsNode,
        iconPortNode,
        iconMonitor,
        iconSearch,
        iconRefresh,
        iconInfo,
        iconSuccess,
        iconError,
        iconWarning,
        iconMeasured,
        iconCount
    };

    static void create();
    static AppIcons *instance();

    const QIcon &icon(IconId id) const { return m_icons[size_t(id)]; }
    QSize buttonIconSize() const { return m_buttonIconSize; }
    QSize logoSize() const { return m_logoSize; }
    QSize checkIconSize() const { return m_checkIconSize; }
    QSize colorBoxSize() const { return m_colorBoxSize; }

    void rebuild();

    void requestLogos(quint16 manufacturerId, quint16 deviceType);
    void loadLogos();
    QIcon deviceIcon(quint16 manufacturerId, quint16 deviceType) const;
    QIcon makerIcon(quint16 manufacturerId) const;

    QIcon checkIcon(bool on) const;
    static void numberIcon(QIcon &out, const QSize &size, uchar number);

    // Folders of the pictures beside the program.
    static QString imagesPath();
    static QString manufacturerPath(quint16 manufacturerId);
    static QString devicePath(quint16 manufacturerId, quint16 deviceType);

private:
    AppIcons();
    QIcon glyphIcon(const QString &glyph, const QFont &font) const;
    QIcon pictureIcon(const QString &fileName, bool tint, const QColor &tintColor) const;

    QSize m_buttonIconSize{-1, -1};
    QSize m_logoSize{-1, -1};
    QSize m_checkIconSize{-1, -1};
    QSize m_colorBoxSize{-1, -1};
    std::array<QIcon, iconCount> m_icons;

    QSet<quint32> m_requestedDevices;
    QSet<quint32> m_loadedDevices;
    QMap<quint32, QIcon> m_deviceLogos;
    QSet<quint16> m_requestedMakers;
    QSet<quint16> m_loadedMakers;
    QMap<quint16, QIcon> m_makerLogos;

    static AppIcons *s_instance;
};
