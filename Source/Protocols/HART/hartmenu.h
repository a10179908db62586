#pragma once

#include "hartmenuitem.h"

#include <QList>
#include <QString>
#include <atomic>
#include <vector>

// A node of a device's menu tree. Owns its child menus; parameters and procedures in its items
// belong to the device.
class HartMenu
{
public:
    HartMenu(const QString &name, int index);
    virtual ~HartMenu();

    HartMenu(const HartMenu &) = delete;
    HartMenu &operator=(const HartMenu &) = delete;

    HartMenu *addMenu(const QString &name);
    void addGroup(const QString &text);
    void addParameter(HParameter *parameter);
    void addAction(HartAction *action);
    // Read together with the menu while still unread, never shown.
    void addInitParameter(HParameter *parameter);

    // Applies to this node and every descendant.
    void setInitState(bool state);
    // Before a stored arrangement is applied; the child menus stay.
    void clearItems();
    // Top-level menu's index first, this node's index last.
    std::vector<int> indexPath() const;

    QString name;
    QList<HartMenu *> children;
    QList<HartMenuItem> items;
    QList<HartMenuItem> initItems;
    // Set by the port thread when a read ends, read by the device page.
    std::atomic<bool> initState{false};
    HartMenu *parent = nullptr;
    int index = 0;
};
