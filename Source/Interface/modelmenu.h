#pragma once

#include "htreemodel.h"
#include "menuref.h"

#include <QVector>

class HartDevice;
class HartMenu;
class HartMenuItem;
class HTreeModelItem;

// The menu tree of the device page: the user's own menu "Пользовательское" (when it holds items)
// followed by the device's menus. The user menu collects items picked from the device's menus; its
// arrangement is stored per device type, so every device of a type opens with the same user menu.
//
// The stored arrangement may hold entries that do not resolve on this device (saved in the
// extended mode, loaded without it): such entries stay stored untouched, and every change of the
// user menu works on the stored entry that belongs to the item changed, never on a position
// assumed to match.
//
// GUI thread only. The user menu is one object for the whole program (tasks queued for it keep
// pointing at it); the model shown last fills it.
class ModelMenu : public HTreeModel
{
    Q_OBJECT

public:
    static constexpr int TypeRole = Qt::UserRole + 11;
    static constexpr int NumberRole = Qt::UserRole + 12;
    static constexpr int MarkRole = Qt::UserRole + 13;

    explicit ModelMenu(QObject *parent = nullptr);
    ~ModelMenu() override;

    static HartMenu *userMenu();

    void rebuild(HartDevice *device);
    HartMenu *menuAt(const QModelIndex &index) const;
    bool isUserItem(const HartMenuItem &item) const;
    // The menu path of a device menu, or [-1] for the user menu, as HartMenu::indexPath gives it.
    void setUserItem(HartDevice *device, const QVector<int> &menuPath, int itemIndex, bool add, bool save);
    void moveUserItem(int from, int to, HartDevice *device);
    void loadUserMenu(HartDevice *device);

    const MenuRefList &configuration() const { return m_configuration; }
    bool isUserMenuShown() const { return m_userMenuShown; }

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

signals:
    void signalUpdateRequest();

private:
    void addMenuRows(HartMenu *menu, HTreeModelItem *parent, int &counter);
    static HartMenu *resolveMenu(HartDevice *device, const QVector<int> &path);
    void store(HartDevice *device);
    // Drops the stored entries at these positions and renumbers the user items' entries.
    void removeEntries(QList<int> positions);

    MenuRefList m_configuration;
    // For each item of the user menu, in order, the position of its stored entry, or -1 for an
    // item that has none.
    QVector<int> m_userEntries;
    bool m_userMenuShown = false;
    bool m_configurationLoaded = false;
};
