#include "residentroom.h"

#include <cerrno>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace {
constexpr quintptr page = 4096;
}

void ResidentRoom::start(const void *from, const void *to)
{
    // Whole pages: the first and the last hold bytes of the room, so they are mapped and
    // writable, and faulting them in changes no byte of what lies beside it.
    m_next = quintptr(from) / page * page;
    m_end = from < to ? (quintptr(to) + page - 1) / page * page : m_next;
}

bool ResidentRoom::step()
{
    if (done())
        return false;
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    if (madvise(reinterpret_cast<void *>(m_next), page, MADV_POPULATE_WRITE) == 0) {
        m_next += page;
        return !done();
    }
    // A signal came first: the page is tried again next time.
    if (errno == EINTR)
        return true;
#endif
    // An older system (EINVAL) or none of it: the room is reached as it is written.
    m_next = m_end;
    return false;
}
