#pragma once

#include <QString>
#include <QVector>

class HParameter;
class HartAction;
class HartMenu;

// One line of a menu table: a group caption, a parameter or a procedure. Parameters and procedures
// convert implicitly, so a menu reads as its list of contents:
//
//     MenuEntry::addTo(addMenu("Переменные"), {
//         MenuEntry::group("Значения"), measCommon.prValueVI, measCommon.prValuePV,
//     });
class MenuEntry
{
public:
    MenuEntry(HParameter *parameter) : m_kind(Parameter), m_parameter(parameter) {}
    MenuEntry(HartAction *action) : m_kind(Action), m_action(action) {}
    static MenuEntry group(const QString &caption);

    // Appends the entries to the menu in list order.
    static void addTo(HartMenu *menu, const QVector<MenuEntry> &entries);

private:
    enum Kind
    {
        Group,
        Parameter,
        Action
    };

    MenuEntry() = default;

    Kind m_kind = Group;
    QString m_caption;
    HParameter *m_parameter = nullptr;
    HartAction *m_action = nullptr;
};
