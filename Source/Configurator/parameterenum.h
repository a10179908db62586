#pragma once

#include "hparameter.h"
#include "listitem.h"

#include <QList>

// A 16-bit code chosen from a list of ListItem that somebody else owns (a device model's list or an
// option list of CommonTexts); the list must not be null and must outlive the parameter. The code is
// not forced into the list: a code without an item is kept and shown as "[code]".
class ParameterEnum : public HParameter
{
public:
    enum Mark : quint8
    {
        MarkDisabled = 0x01,
        MarkHidden = 0x02,
        MarkThird = 0x04
    };

    // Marks of one item code; a record exists only while one of its bits is set.
    struct ItemMark
    {
        quint8 bits;
        qint16 code;
    };

    ParameterEnum(const QString *caption, QList<ListItem> *items, quint16 access);

    QString toString() const override;
    bool differs() const override { return m_value != m_storedValue; }
    void revertValue() override { m_value = m_storedValue; }

    qint16 value() const { return m_value; }
    // What the device holds (the last committed code), whatever the user chose since.
    qint16 deviceValue() const { return m_storedValue; }
    // Stored as given, without looking at the list.
    void setValue(qint16 code) { m_value = code; }
    void commitValue() override { m_storedValue = m_value; }
    // Overwrites the stored code alone (device rules).
    void setStoredValue(qint16 code) { m_storedValue = code; }

    QList<ListItem> *itemList() const { return m_items; }
    QList<ListItem> *items() const { return m_items; }
    // Takes another list. A list changing under a value never makes an edit: a code the device gave
    // or the user chose stays as it is (shown "[code]" when the list lacks it); only a value nobody
    // gave yet (the model's default) moves to the first item's code, as the default.
    void setItems(QList<ListItem> *items);

    bool hasValidValue() const { return currentItem() != nullptr; }
    ListItem *currentItem() const;
    // The first item's code (0 for an empty list) becomes the current code; the stored code stays.
    qint16 selectFirstItem();

    void setItemEnabled(qint16 code, bool enabled) { setItemMark(code, MarkDisabled, !enabled); }
    void setItemVisible(qint16 code, bool visible) { setItemMark(code, MarkHidden, !visible); }
    bool isItemEnabled(qint16 code) const { return !testItemMark(code, MarkDisabled); }
    bool isItemVisible(qint16 code) const { return !testItemMark(code, MarkHidden); }
    bool testItemMark(qint16 code, quint8 mark) const;
    void setItemMark(qint16 code, quint8 mark, bool on);
    const QList<ItemMark> &itemMarks() const { return m_marks; }
    void clearItemMarks() { m_marks.clear(); }

private:
    qint16 m_value = 0;
    qint16 m_storedValue = 0;
    QList<ListItem> *m_items;
    QList<ItemMark> m_marks;
};
