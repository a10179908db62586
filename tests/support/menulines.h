#pragma once

#include <QString>
#include <QStringList>

class HartMenu;

// A menu as lines, for comparing a model's menus with what they must hold: "#caption" for a group,
// the key for a parameter, "!name" for a procedure, then ">name" for each submenu.
QStringList menuLines(const HartMenu *menu);
// The fields with the prefix in front of each: keys of one record.
QStringList prefixed(const QString &prefix, const QStringList &fields);
// The submenu with the name, null when there is none.
const HartMenu *submenu(const HartMenu *menu, const QString &name);
