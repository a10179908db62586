/*
 * Keeps a bounded text together with a shared list of proposals, newest first. The methods here
 * that read or change the texts take the list's mutex, while the helpers ending in Locked expect
 * the caller to hold it already.
 */
#include "parameterstringenum.h"

// The list is read while the base class is being built, so it must not be null.
ParameterStringEnum::ParameterStringEnum(const QString *caption, SharedTextList *list, quint16 access)
    : ParameterString(caption, list->maxLength, access), m_list(list)
{
    m_type = TypeStringEnum;
}

int ParameterStringEnum::indexOfLocked(const QList<ListItem> &texts, const QString &text)
{
    for (int i = 0; i < texts.size(); ++i) {
        if (texts.at(i).text == text)
            return i;
    }
    return -1;
}

void ParameterStringEnum::addTextLocked(SharedTextList &list, const QString &text)
{
    // With a capacity of 3 and three texts, the last goes and the count stays 3. The empty test
    // protects removeLast when the capacity is 0.
    if (list.texts.size() >= list.capacity && !list.texts.isEmpty())
        list.texts.removeLast();
    list.texts.prepend(ListItem(text, 0));
    // Putting a text in front shifts every other entry, so all codes are numbered again.
    for (int i = 0; i < list.texts.size(); ++i)
        list.texts[i].code = qint16(i);
}

void ParameterStringEnum::setText(const QString &text)
{
    ParameterString::setText(text);
    // The proposal is the text as stored: a longer one would not give back the same value when chosen.
    std::lock_guard<std::mutex> lock(m_list->mutex);
    // std::mutex cannot be locked twice by one thread, so the Locked helpers are used here instead
    // of indexOf and addText.
    const int index = indexOfLocked(m_list->texts, m_value);
    if (index >= 0)
        m_list->texts.move(index, 0);
    else
        addTextLocked(*m_list, m_value);
}

QList<ListItem> ParameterStringEnum::itemsCopy() const
{
    std::lock_guard<std::mutex> lock(m_list->mutex);
    return m_list->texts;
}

int ParameterStringEnum::indexOf(const QString &text) const
{
    std::lock_guard<std::mutex> lock(m_list->mutex);
    return indexOfLocked(m_list->texts, text);
}

void ParameterStringEnum::addText(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_list->mutex);
    addTextLocked(*m_list, text);
}

void ParameterStringEnum::removeText(const QString &text)
{
    std::lock_guard<std::mutex> lock(m_list->mutex);
    const int index = indexOfLocked(m_list->texts, text);
    if (index >= 0)
        m_list->texts.removeAt(index);
}

void ParameterStringEnum::setList(SharedTextList *list)
{
    if (list == m_list)
        return;
    m_list = list;
    // The new limit must be in place before the setText at the end, which cuts to it.
    m_maxLength = list->maxLength;
    QString first;
    {
        std::lock_guard<std::mutex> lock(list->mutex);
        // The search uses the present text before it is cut to the new list's limit.
        if (indexOfLocked(list->texts, m_value) >= 0 || list->texts.isEmpty())
            first = m_value;
        else
            first = list->texts.first().text;
    }
    // Only the value changes here: taking a list does not reorder it.
    ParameterString::setText(first);
}
