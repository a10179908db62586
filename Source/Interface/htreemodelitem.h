#pragma once

#include <QList>
#include <QString>

// One node of a one-column tree. Each tree model gives `type` its own meaning; `key` identifies
// the node across a rebuild, so that a view can restore its expanded branches and selection.
class HTreeModelItem
{
public:
    explicit HTreeModelItem(HTreeModelItem *parent);
    virtual ~HTreeModelItem();

    HTreeModelItem(const HTreeModelItem &) = delete;
    HTreeModelItem &operator=(const HTreeModelItem &) = delete;

    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    int key() const { return m_key; }
    void setKey(int key) { m_key = key; }
    QString &text() { return m_text; }
    const QString &text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    HTreeModelItem *parentItem() const { return m_parent; }
    // Takes ownership; the constructor does not insert an item into its parent.
    void appendChild(HTreeModelItem *child) { m_children.append(child); }
    HTreeModelItem *child(int row) const;
    int childCount() const { return m_children.size(); }
    const QList<HTreeModelItem *> &children() const { return m_children; }
    // Position in the parent's list: 0 without a parent, -1 when the parent does not list it.
    int row() const;
    void clearChildren();

private:
    int m_type = -1;
    int m_key = -1;
    HTreeModelItem *m_parent;
    QList<HTreeModelItem *> m_children;
    QString m_text;
};
