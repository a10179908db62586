/*
 * Shows a user-made menu and the device's menus as one tree, and edits the user menu. The first
 * rebuild with a device loads the stored arrangement, resolves its references to menu items and
 * fills the shared user menu. Three lists then work together: the items shown, the stored
 * references, and m_userEntries, which links each item to its reference. Adding, removing and
 * moving must keep them in step before store() writes the references under the device's type.
 */
#include "modelmenu.h"

#include "devicemenuconfig.h"
#include "hartdevice.h"
#include "hartmenu.h"
#include "modelmenuitem.h"

#include <algorithm>

namespace {
// Created by the first ModelMenu and left alone by the destructor, because other models share it.
// userMenu() returns null before that.
HartMenu *s_userMenu = nullptr;
} // namespace

ModelMenu::ModelMenu(QObject *parent) : HTreeModel(parent)
{
    m_rootItem = new HTreeModelItem(nullptr);
    m_rootItem->setText(tr("Меню"));
    if (!s_userMenu)
        s_userMenu = new HartMenu(tr("Пользовательское"), -1);
}

ModelMenu::~ModelMenu()
{
    delete m_rootItem;
}

HartMenu *ModelMenu::userMenu()
{
    return s_userMenu;
}

void ModelMenu::rebuild(HartDevice *device)
{
    beginResetModel();
    m_rootItem->clearChildren();
    int counter = 0;
    // Loads only once per model, so later rebuilds keep changes that were made without saving.
    // Without a device the load waits for a rebuild that has one.
    if (!m_configurationLoaded && device)
        loadUserMenu(device);
    // Remembers what this rebuild showed; setUserItem compares against it to see whether the node
    // must appear or vanish.
    m_userMenuShown = !s_userMenu->items.isEmpty();
    if (m_userMenuShown)
        addMenuRows(s_userMenu, m_rootItem, counter);
    if (device) {
        for (HartMenu *menu : qAsConst(device->menus))
            addMenuRows(menu, m_rootItem, counter);
    }
    endResetModel();
}

// Numbers the rows depth first, with one counter across all menus. If the user menu is 0 and the
// first device menu 1 has two children, these get 2 and 3 and the next device menu 4. Without the
// user menu, the device rows start at 0.
void ModelMenu::addMenuRows(HartMenu *menu, HTreeModelItem *parent, int &counter)
{
    auto *item = new ModelMenuItem(parent);
    item->setText(menu->name);
    item->setType(0);
    item->menu = menu;
    item->number = counter;
    item->setKey(counter);
    ++counter;
    parent->appendChild(item);
    for (HartMenu *child : qAsConst(menu->children))
        addMenuRows(child, item, counter);
}

// The pointer was stored at the rebuild and is not owned by the row: for a device menu, use it
// only while that device exists.
HartMenu *ModelMenu::menuAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return static_cast<ModelMenuItem *>(itemAt(index))->menu;
}

QVariant ModelMenu::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const auto *item = static_cast<const ModelMenuItem *>(itemAt(index));
    switch (role) {
    case Qt::DisplayRole:
        // The name copied at the rebuild: the menu belongs to the device, which may be gone.
        return item->text();
    case TypeRole:
        return 0;
    case NumberRole:
        return item->number;
    case MarkRole:
        return QStringLiteral("-");
    default:
        return HTreeModel::data(index, role);
    }
}

// Compares by value, so an equal item counts whichever menu it came from.
bool ModelMenu::isUserItem(const HartMenuItem &item) const
{
    return s_userMenu && s_userMenu->items.contains(item);
}

void ModelMenu::loadUserMenu(HartDevice *device)
{
    // A copy: the store's reference lasts only until its next call.
    m_configuration = deviceMenuConfig(device->manufacturerId(), device->expandedDeviceType());
    // Items and entries are cleared together because they are matched by index. If the second of
    // three stored references does not resolve, two items remain and m_userEntries is [0, 2].
    s_userMenu->clearItems();
    m_userEntries.clear();
    for (int i = 0; i < m_configuration.size(); ++i) {
        const MenuRef &entry = m_configuration.at(i);
        HartMenu *menu = resolveMenu(device, entry.path);
        // Entries that do not resolve here stay stored and out of the menu.
        if (!menu || menu == s_userMenu || entry.index < 0 || entry.index >= menu->items.size())
            continue;
        s_userMenu->items.append(menu->items.at(entry.index));
        m_userEntries.append(i);
    }
    m_configurationLoaded = true;
}

// Walks one child index per level: [1, 0] is the first child of the device's second menu. A
// leading -1 selects the user menu even without a device; a negative or too large step gives null.
HartMenu *ModelMenu::resolveMenu(HartDevice *device, const QVector<int> &path)
{
    if (path.isEmpty())
        return nullptr;
    if (path.first() == -1)
        return s_userMenu;
    if (!device)
        return nullptr;
    const QList<HartMenu *> *level = &device->menus;
    HartMenu *menu = nullptr;
    for (int step : path) {
        if (step < 0 || step >= level->size())
            return nullptr;
        menu = level->at(step);
        if (!menu)
            return nullptr;
        level = &menu->children;
    }
    return menu;
}

void ModelMenu::removeEntries(QList<int> positions)
{
    // Sorted and removed from the back, so each removal leaves the remaining positions valid.
    // Positions must be distinct and within the list.
    std::sort(positions.begin(), positions.end());
    for (int i = positions.size() - 1; i >= 0; --i)
        m_configuration.removeAt(positions.at(i));
    for (int &entry : m_userEntries) {
        if (entry < 0)
            continue;
        if (positions.contains(entry)) {
            entry = -1;
            continue;
        }
        // Moves down by the number of removed positions before it. Removing 1 and 3 turns the
        // entries [0, 1, 2, 4] into [0, -1, 1, 2].
        entry -= int(std::count_if(positions.begin(), positions.end(), [&](int p) { return p < entry; }));
    }
}

void ModelMenu::setUserItem(HartDevice *device, const QVector<int> &menuPath, int itemIndex, bool add,
                            bool save)
{
    HartMenu *menu = resolveMenu(device, menuPath);
    if (!menu || itemIndex < 0 || itemIndex >= menu->items.size())
        return;
    // A copy, since the menu may be the user menu itself, whose list changes below.
    const HartMenuItem item = menu->items.at(itemIndex);

    if (menu == s_userMenu) {
        // The item the user changed is the one at that position, whatever equal items exist.
        if (add) {
            s_userMenu->items.append(item);
            m_userEntries.append(-1);
        } else {
            // Read before the removals shift the list; -1 means the item has no stored reference
            // to drop.
            const int entry = m_userEntries.value(itemIndex, -1);
            s_userMenu->items.removeAt(itemIndex);
            if (itemIndex < m_userEntries.size())
                m_userEntries.removeAt(itemIndex);
            if (save && entry >= 0)
                removeEntries({entry});
        }
    } else {
        const MenuRef ref{menuPath, itemIndex};
        if (add) {
            s_userMenu->items.append(item);
            if (save) {
                m_configuration.append(ref);
                m_userEntries.append(m_configuration.size() - 1);
            } else {
                m_userEntries.append(-1);
            }
        } else {
            // Removes the first equal item, because the path given here names the device menu and
            // not a place in the user menu.
            const int position = s_userMenu->items.indexOf(item);
            if (position >= 0) {
                s_userMenu->items.removeAt(position);
                if (position < m_userEntries.size())
                    m_userEntries.removeAt(position);
            }
            if (save) {
                // Collects every stored copy of the reference: with [A, B, A], removing A drops
                // positions 0 and 2, and the entry of B goes from 1 to 0.
                QList<int> equal;
                for (int i = 0; i < m_configuration.size(); ++i) {
                    if (m_configuration.at(i) == ref)
                        equal.append(i);
                }
                removeEntries(equal);
            }
        }
    }

    if (!save)
        return;
    // Signals only when the user menu has become empty or stopped being empty since the last
    // rebuild, because only then does its node come or go.
    if (m_userMenuShown != !s_userMenu->items.isEmpty())
        emit signalUpdateRequest();
    store(device);
}

void ModelMenu::moveUserItem(int from, int to, HartDevice *device)
{
    const int n = s_userMenu->items.size();
    if (from < 0 || from >= n || to < 0 || to >= n)
        return;
    // Items that another model put into the shared menu have no entry of ours.
    while (m_userEntries.size() < n)
        m_userEntries.append(-1);
    // Cuts surplus entries, so that both lists have n places and the same move keeps them aligned.
    m_userEntries.resize(n);
    s_userMenu->items.move(from, to);
    m_userEntries.move(from, to);

    // The stored entries of the user items take the places those entries held, in the new order;
    // entries that resolve to nothing here keep their places.
    QVector<int> places;
    // Holds copies of the references, so the write-back below can overwrite their places without
    // losing any.
    MenuRefList ordered;
    for (int entry : qAsConst(m_userEntries)) {
        if (entry >= 0) {
            places.append(entry);
            ordered.append(m_configuration.at(entry));
        }
    }
    QVector<int> sortedPlaces = places;
    std::sort(sortedPlaces.begin(), sortedPlaces.end());
    // Take references [A, X, B, C], where X does not resolve, and entries [0, 2, 3]. Moving the
    // third item to the front makes the entries [3, 0, 2], the ordered references C, A, B and the
    // sorted places 0, 2, 3. The result is [C, X, A, B].
    for (int k = 0; k < ordered.size(); ++k)
        m_configuration[sortedPlaces.at(k)] = ordered.at(k);
    int k = 0;
    // Visits the entries in the order they were collected, skipping -1 again, so each item gets
    // the place its reference was written to; in that example [0, 2, 3].
    for (int &entry : m_userEntries) {
        if (entry >= 0)
            entry = sortedPlaces.at(k++);
    }
    store(device);
}

// Without a device there is no type to store under, so the change remains in this model only.
void ModelMenu::store(HartDevice *device)
{
    if (device)
        setDeviceMenuConfig(device->manufacturerId(), device->expandedDeviceType(), m_configuration);
}
