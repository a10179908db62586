#pragma once

#include "listitem.h"

#include <QList>
#include <mutex>

// Proposed texts shared by several ParameterStringEnum objects, most recently used first; it outlives
// all of them. Every access to the entries holds the mutex (parameters of different ports use it).
// A standard mutex, non-recursive like a QMutex, whose waits the thread checker can follow.
struct SharedTextList
{
    SharedTextList(quint8 maxLength, quint8 capacity) : capacity(capacity), maxLength(maxLength) {}
    SharedTextList(const SharedTextList &) = delete;
    SharedTextList &operator=(const SharedTextList &) = delete;

    std::mutex mutex;
    // The code of an entry is its position when it was added or the list was renumbered.
    QList<ListItem> texts;
    // The most entries the list keeps.
    quint8 capacity;
    // The longest text a parameter of the list holds.
    quint8 maxLength;
};
