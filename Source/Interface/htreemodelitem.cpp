/*
 * Nodes own their children and delete them recursively, while the link to the parent is a plain
 * pointer used to find a node's row.
 */
#include "htreemodelitem.h"

HTreeModelItem::HTreeModelItem(HTreeModelItem *parent) : m_parent(parent) {}

HTreeModelItem::~HTreeModelItem()
{
    qDeleteAll(m_children);
}

HTreeModelItem *HTreeModelItem::child(int row) const
{
    if (row < 0 || row >= m_children.size())
        return nullptr;
    return m_children.at(row);
}

int HTreeModelItem::row() const
{
    if (!m_parent)
        return 0;
    return m_parent->m_children.indexOf(const_cast<HTreeModelItem *>(this));
}

void HTreeModelItem::clearChildren()
{
    qDeleteAll(m_children);
    // Drops the pointers just deleted, which the destructor would otherwise delete again.
    m_children.clear();
}
