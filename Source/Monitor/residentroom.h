#pragma once

#include <QtGlobal>
#include <vector>

// Makes memory taken ahead (a vector's room past its size) resident a page at a time. Memory
// the allocator hands out unwritten becomes the process's only as it is first written; room kept
// for a buffer's later rounds would then go on growing the process's memory long after the buffer
// filled. Making a large room resident at once would hold the caller's lock for milliseconds of
// page faults; a page now and then costs microseconds each.
//
// The pages are faulted in by the system without writing them (MADV_POPULATE_WRITE): what the
// vector holds and the allocator's own bytes stay untouched. Where the system cannot, the room
// becomes resident as it is reached, as without this.
class ResidentRoom
{
public:
    // The room of the vector past its size: the pages it has not written yet. The room stays the
    // vector's only until it reallocates; start again after that.
    template <typename T> void start(const std::vector<T> &vector)
    {
        start(vector.data() + vector.size(), vector.data() + vector.capacity());
    }
    void start(const void *from, const void *to);
    // Makes the next page resident; false once the whole room is (or the system cannot).
    bool step();
    bool done() const { return m_next >= m_end; }

private:
    quintptr m_next = 0;
    quintptr m_end = 0;
};
