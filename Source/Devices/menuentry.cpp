/*
 * Turns a menu table into calls on a HartMenu. The factories build rows, each setting the fields
 * that its kind uses, and addTo walks a table and dispatches on the kind, calling itself for the
 * two kinds that hold nested rows.
 */
#include "menuentry.h"

#include "hartdevice.h"
#include "hartmenu.h"

MenuEntry MenuEntry::group(const QString &caption)
{
    MenuEntry entry;
    entry.m_caption = caption;
    return entry;
}

MenuEntry MenuEntry::submenu(const QString &name, const QVector<MenuEntry> &entries)
{
    MenuEntry entry;
    entry.m_kind = Submenu;
    entry.m_caption = name;
    // Copies of the entry share this one constant list, so copying a table does not copy its
    // nested rows.
    entry.m_entries = std::make_shared<const QVector<MenuEntry>>(entries);
    return entry;
}

MenuEntry MenuEntry::extended(const QVector<MenuEntry> &entries)
{
    MenuEntry entry;
    entry.m_kind = Extended;
    entry.m_entries = std::make_shared<const QVector<MenuEntry>>(entries);
    return entry;
}

MenuEntry MenuEntry::init(HParameter *parameter)
{
    MenuEntry entry;
    entry.m_kind = Init;
    entry.m_parameter = parameter;
    return entry;
}

void MenuEntry::addTo(HartMenu *menu, const QVector<MenuEntry> &entries)
{
    for (const MenuEntry &entry : entries) {
        switch (entry.m_kind) {
        case Group:
            menu->addGroup(entry.m_caption);
            break;
        case Parameter:
            menu->addParameter(entry.m_parameter);
            break;
        case Action:
            menu->addAction(entry.m_action);
            break;
        case Submenu:
            // The nested rows go into the menu that addMenu returns, not into this one. The list
            // is dereferenced unchecked because the Submenu and Extended kinds are set only by the
            // factories that also fill it.
            addTo(menu->addMenu(entry.m_caption), *entry.m_entries);
            break;
        case Extended:
            // Decided when the menu is built: the mode is fixed at start-up.
            if (HartDevice::isExtendedMode())
                addTo(menu, *entry.m_entries);
            break;
        case Init:
            menu->addInitParameter(entry.m_parameter);
            break;
        }
    }
}
