#pragma once

#include <QString>
#include <QVector>
#include <memory>

class HParameter;
class HartAction;
class HartMenu;

// One line of a menu table: a group caption, a parameter, a procedure, a submenu with its own
// lines, lines shown only in the extended mode, or a parameter read together with the menu.
// Parameters and procedures convert implicitly, so a menu reads as its list of contents:
//
//     using E = MenuEntry;
//     addMenu("Конфигурация", {
//         E::group("Сенсор"), info.info_pv_damping, commonActions[ActionTrimCurrent],
//         E::extended({E::group("Заводские"), calibrationAction}),
//         E::submenu("Сервисные функции", {commonActions[ActionRestart]}),
//         E::init(sensorType),
//     });
class MenuEntry
{
public:
    MenuEntry(HParameter *parameter) : m_kind(Parameter), m_parameter(parameter) {}
    MenuEntry(HartAction *action) : m_kind(Action), m_action(action) {}
    static MenuEntry group(const QString &caption);
    // A child menu, appended to the menu's children in table order.
    static MenuEntry submenu(const QString &name, const QVector<MenuEntry> &entries);
    // Lines (any kind, submenus too) that exist only when the program runs in the extended mode:
    // the factory, metrology and service functions.
    static MenuEntry extended(const QVector<MenuEntry> &entries);
    // Read with the menu while still unread, never shown (HartMenu::addInitParameter).
    static MenuEntry init(HParameter *parameter);

    // Appends the entries to the menu in list order.
    static void addTo(HartMenu *menu, const QVector<MenuEntry> &entries);

private:
    enum Kind
    {
        Group,
        Parameter,
        Action,
        Submenu,
        Extended,
        Init
    };

    MenuEntry() = default;

    Kind m_kind = Group;
    QString m_caption;
    HParameter *m_parameter = nullptr;
    HartAction *m_action = nullptr;
    std::shared_ptr<const QVector<MenuEntry>> m_entries;
};
