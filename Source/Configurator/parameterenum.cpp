/*
 * Keeps a code chosen from a borrowed item list, together with marks per code. Items are looked up
 * by code on demand, so a code survives a change of list even when no item matches it. Marks are
 * kept apart from the items and are not touched by setItems.
 */
#include "parameterenum.h"

ParameterEnum::ParameterEnum(const QString *caption, QList<ListItem> *items, quint16 access)
    : HParameter(caption, access), m_items(items)
{
    m_type = TypeEnum;
}

QString ParameterEnum::toString() const
{
    if (const ListItem *item = currentItem())
        return item->text;
    // The cast shows the code as unsigned, so -1 appears as [65535].
    return QStringLiteral("[%1]").arg(quint16(m_value));
}

void ParameterEnum::setItems(QList<ListItem> *items)
{
    if (items == m_items)
        return;
    m_items = items;
    // Any one of these three conditions is enough to keep the present code.
    if (hasValidValue() || isInitialized() || isChanged())
        return;
    selectFirstItem();
    // Committing the default makes both codes equal, so differs() does not report it as an edit.
    commitValue();
}

ListItem *ParameterEnum::currentItem() const
{
    // With duplicate codes the first item wins. The pointer leads into the list itself and holds
    // only until the list changes.
    for (ListItem &item : *m_items) {
        if (item.code == m_value)
            return &item;
    }
    return nullptr;
}

qint16 ParameterEnum::selectFirstItem()
{
    m_value = m_items->isEmpty() ? 0 : m_items->first().code;
    return m_value;
}

bool ParameterEnum::testItemMark(qint16 code, quint8 mark) const
{
    for (const ItemMark &record : m_marks) {
        if (record.code == code)
            return (record.bits & mark) != 0;
    }
    return false;
}

void ParameterEnum::setItemMark(qint16 code, quint8 mark, bool on)
{
    for (int i = 0; i < m_marks.size(); ++i) {
        ItemMark &record = m_marks[i];
        if (record.code != code)
            continue;
        if (on)
            record.bits |= mark;
        else
            record.bits &= quint8(~mark);
        // From bits 0x03, clearing 0x01 leaves 0x02 and the record stays; clearing 0x02 as well
        // removes it. The reference is dead after the removal, hence the return.
        if (record.bits == 0)
            m_marks.removeAt(i);
        return;
    }
    if (on)
        m_marks.append(ItemMark{mark, code});
}
