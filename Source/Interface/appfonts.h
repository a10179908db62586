#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The program's fonts: the start-up application font and the scaled main, header and bold
// fonts derived from it. One instance, GUI thread only.
class AppFonts
{
public:
    static void create();
    static AppFonts *instance();

    const QFont &baseFont() const { return m_baseFont; }
    const QFont &mainFont() const { return m_mainFont; }
    const QFont &headerFont() const { return m_headerFont; }
    const QFont &boldFont() const { return m_boldFont; }

    void updateHeaderFont();
    void setScale(double factor);
    void applyToWidgetTree(QWidget *widget);

    static void loadApplicationFonts(const QString &folder);

private:
    AppFonts();

    QFont m_baseFont;
    QFont m_mainFont;
    QFont m_headerFont;
    QFont m_boldFont;

    static AppFonts *s_instance;
};
