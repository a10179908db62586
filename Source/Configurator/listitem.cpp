/*
 * Searches a list from the front by code and returns a pointer into the list itself, not to a
 * copy.
 */
#include "listitem.h"

ListItem *findListItem(QList<ListItem> &list, qint16 code)
{
    for (ListItem &item : list) {
        if (item.code == code)
            return &item;
    }
    return &list.first();
}

const ListItem *findListItem(const QList<ListItem> &list, qint16 code)
{
    for (const ListItem &item : list) {
        if (item.code == code)
            return &item;
    }
    return &list.first();
}
