#pragma once

#include "applogstyle.h"

#include <QColor>
#include <QFontMetrics>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

// The program's appearance decisions: the application style, the colour schemes with their
// scheme colours, the header style sheet, the row and button height and the graph colours.
// One instance, GUI thread only.
class AppStyle
{
public:
    enum
    {
        colorCount = 12
    };

    static void create();
    static AppStyle *instance();

    // The window whose font gives the item heights and whose palette follows the scheme;
    // the main window registers itself at construction. Without one the application's font
    // and palette are used.
    static void setMainWindow(QWidget *window);
    static QWidget *mainWindow();
    // Run after every scheme change, so that the window can refresh its views.
    void setRefreshHandler(std::function<void()> handler) { m_refreshHandler = std::move(handler); }

    const QColor &color(int index) const { return m_colors[size_t(index)]; }
    const QString &headerStyleSheet() const { return m_headerStyleSheet; }
    bool boldHeaders() const { return m_boldHeaders; }
    int itemHeight() const { return m_itemHeight; }
    int fixedSize() const { return m_fixedSize; }
    const QFontMetrics *fontMetrics() const { return m_fontMetrics.get(); }
    static const QPalette &savedPalette() { return s_savedPalette; }
    // The look of the event log; lives as long as the style.
    const LogStyle *logStyle() const { return &m_logStyle; }

    void updateItemSizes();
    void rebuildStyle();
    void buildPalette(QWidget *widget);
    void applyColorScheme();
    void applySavedColorScheme();

    // Row height for a font height and a size mode (0 small, 2 large, others normal).
    static int itemHeightFor(int fontHeight, unsigned sizeMode);
    static QColor blendColors(const QColor &a, const QColor &b, float share);
    static QColor mixColors(const QColor &a, const QColor &b);
    static QColor graphColor(int index);

private:
    AppStyle();
    void setPanelColors(const QPalette &palette);

    std::array<QColor, colorCount> m_colors;
    QString m_headerStyleSheet;
    bool m_boldHeaders = false;
    int m_itemHeight = 0;
    int m_fixedSize = 0;
    std::unique_ptr<QFontMetrics> m_fontMetrics;
    std::function<void()> m_refreshHandler;
    AppLogStyle m_logStyle;

    static AppStyle *s_instance;
    static QPalette s_savedPalette;
    static QPointer<QWidget> s_mainWindow;
};
