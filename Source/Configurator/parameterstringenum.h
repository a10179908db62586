#pragma once

#include "parameterstring.h"
#include "sharedtextlist.h"

// A text with a shared list of proposed texts: every text set becomes the most recent proposal.
// The list is not owned and must outlive the parameter; its maximum length is the parameter's.
class ParameterStringEnum : public ParameterString
{
public:
    ParameterStringEnum(const QString *caption, SharedTextList *list, quint16 access);

    // Stores the text cut to the maximum length and moves it to the front of the proposals.
    void setText(const QString &text) override;

    // The proposals; an editor reads them while offering them (code = position).
    QList<ListItem> *items() const { return &m_list->texts; }
    quint8 capacity() const { return m_list->capacity; }
    // A copy taken under the list's mutex, for an editor of the GUI thread while ports add texts.
    QList<ListItem> itemsCopy() const;
    int indexOf(const QString &text) const;
    bool contains(const QString &text) const { return indexOf(text) >= 0; }
    // Puts the text in front, dropping the last entry when the list is full.
    void addText(const QString &text);
    void removeText(const QString &text);
    // Takes another list; a text it lacks becomes its first entry (an empty list keeps the text).
    void setList(SharedTextList *list);

private:
    static int indexOfLocked(const QList<ListItem> &texts, const QString &text);
    static void addTextLocked(SharedTextList &list, const QString &text);

    SharedTextList *m_list;
};
