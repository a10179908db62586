#pragma once

#include <QVector>

// One user parameter of a device type: the menu it comes from and its place there. The path holds
// the index among the device's top-level menus first, then the index among the child menus of the
// menu reached so far; index is the item's position in that menu's item list.
struct MenuRef
{
    QVector<int> path;
    int index = 0;

    bool operator==(const MenuRef &other) const { return path == other.path && index == other.index; }
    bool operator!=(const MenuRef &other) const { return !(*this == other); }
};

// A device type's user parameters, in the user's order.
using MenuRefList = QVector<MenuRef>;
