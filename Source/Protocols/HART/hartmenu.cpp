/*
 * Builds a menu tree from the parent down and tells where a node sits in it.
 */
#include "hartmenu.h"

#include <algorithm>

HartMenu::HartMenu(const QString &name, int index) : name(name), index(index) {}

HartMenu::~HartMenu()
{
    qDeleteAll(children);
}

HartMenu *HartMenu::addMenu(const QString &name)
{
    // The index is the list size before the append, so it equals the child's position: the first
    // child gets 0.
    auto *child = new HartMenu(name, children.size());
    child->parent = this;
    children.append(child);
    return child;
}

void HartMenu::addGroup(const QString &text)
{
    items.append(HartMenuItem(text));
}

void HartMenu::addParameter(HParameter *parameter)
{
    items.append(HartMenuItem(parameter));
}

void HartMenu::addAction(HartAction *action)
{
    items.append(HartMenuItem(action));
}

void HartMenu::addInitParameter(HParameter *parameter)
{
    initItems.append(HartMenuItem(parameter));
}

void HartMenu::setInitState(bool state)
{
    initState = state;
    for (HartMenu *child : qAsConst(children))
        child->setInitState(state);
}

void HartMenu::clearItems()
{
    items.clear();
    initItems.clear();
    // Only this node counts as unread again; the child menus keep their state.
    initState = false;
}

std::vector<int> HartMenu::indexPath() const
{
    std::vector<int> path;
    // Climbs from this node to the root, whose own index is included: child 2 of root 0 collects
    // 2, 0 and returns 0, 2.
    for (const HartMenu *node = this; node; node = node->parent)
        path.push_back(node->index);
    std::reverse(path.begin(), path.end());
    return path;
}
