#include "menuentry.h"

#include "hartmenu.h"

MenuEntry MenuEntry::group(const QString &caption)
{
    MenuEntry entry;
    entry.m_caption = caption;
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
        }
    }
}
