#pragma once

#include "screen.h"

#include <QCoreApplication>
#include <QEvent>

// The page of that class the screen shows, as between two clicks of a user: retired pages are
// gone and a new page has its layout. Null when none is open.
template <typename Page> Page *openPage(const Screen *screen)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    const auto pages = screen->findChildren<Page *>(QString(), Qt::FindDirectChildrenOnly);
    return pages.isEmpty() ? nullptr : pages.last();
}
