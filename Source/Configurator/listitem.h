#pragma once

#include <QList>
#include <QString>

// One choice of an enumeration: the choices of a ParameterEnum, the option lists of the window and the
// code tables of the device models. Codes need not be contiguous or unique; lookups take the first match.
struct ListItem
{
    ListItem() = default;
    ListItem(const QString &text, qint16 code) : text(text), code(code) {}

    // The text comes first: device models point unit texts at an item, so a pointer to the item's text
    // must stay valid as long as the list is not changed.
    QString text;
    qint16 code = 0;
};

// The first item with the code, else the first item of the list. The list must not be empty.
ListItem *findListItem(QList<ListItem> &list, qint16 code);
const ListItem *findListItem(const QList<ListItem> &list, qint16 code);
