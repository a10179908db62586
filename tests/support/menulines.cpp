/*
 * Turns menus and field names into plain string lists that a test can compare in one step, and
 * finds a submenu by its name.
 */
#include "menulines.h"

#include "hartaction.h"
#include "hartmenu.h"
#include "hparameter.h"

QStringList menuLines(const HartMenu *menu)
{
    QStringList lines;
    for (const HartMenuItem &item : menu->items) {
        switch (item.kind) {
        case HartMenuItem::Caption:
            lines << "#" + item.text();
            break;
        case HartMenuItem::Parameter:
            lines << QString::fromLatin1(item.parameter()->key);
            break;
        case HartMenuItem::Action:
            lines << "!" + item.action()->name;
            break;
        default:
            break;
        }
    }
    // Submenus follow all items and give their name only; their own content needs a call of its
    // own.
    for (const HartMenu *child : menu->children)
        lines << ">" + child->name;
    return lines;
}

QStringList prefixed(const QString &prefix, const QStringList &fields)
{
    QStringList keys;
    for (const QString &field : fields)
        keys << prefix + field;
    return keys;
}

// Looks at direct children only, and the first of two equal names wins.
const HartMenu *submenu(const HartMenu *menu, const QString &name)
{
    for (const HartMenu *child : menu->children) {
        if (child->name == name)
            return child;
    }
    return nullptr;
}
