#include "samplechunks.h"

#include <cstdlib>
#ifdef Q_OS_WIN
#include <malloc.h>
#endif
#include <new>
#include <type_traits>
#ifdef __linux__
#include <sys/mman.h>
#endif

static_assert(std::is_trivially_destructible<QCPGraphData>::value, "chunks are freed without destructors");

namespace {
void *alignedAlloc(size_t alignment, size_t bytes)
{
#ifdef Q_OS_WIN
    return _aligned_malloc(bytes, alignment);
#else
    return std::aligned_alloc(alignment, bytes);
#endif
}
} // namespace

void SampleChunks::Free::operator()(QCPGraphData *chunk) const
{
#ifdef Q_OS_WIN
    _aligned_free(chunk);
#else
    std::free(chunk);
#endif
}

SampleChunks::Chunk SampleChunks::newChunk() const
{
    const size_t bytes = (m_mask + 1) * sizeof(QCPGraphData);
    // A large chunk on a huge page's bounds, so the system can give it one.
    const size_t alignment = isLarge() ? bytes : 64;
    void *memory = alignedAlloc(alignment, bytes);
    if (!memory)
        throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (isLarge())
        madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    // Each page written once, now: a chunk taken as a spare at a buffer's first trim would
    // otherwise become resident only as samples reach it, and the process's memory grow for
    // hours after the buffer filled. A large chunk's huge page is taken by the first write.
    constexpr size_t page = 4096;
    for (size_t at = 0; at < bytes; at += page)
        static_cast<volatile char *>(memory)[at] = 0;
    return Chunk(static_cast<QCPGraphData *>(memory));
}

void SampleChunks::push_back(const QCPGraphData &sample)
{
    if (!isLarge() && m_size >= (size_t(1) << largeShift))
        moveToLarge();
    const size_t place = m_offset + m_size;
    if ((place >> m_shift) == m_chunks.size()) {
        if (m_spares.empty()) {
            m_chunks.push_back(newChunk());
        } else {
            m_chunks.push_back(std::move(m_spares.back()));
            m_spares.pop_back();
        }
    }
    m_chunks[place >> m_shift].get()[place & m_mask] = sample;
    ++m_size;
}

// Once, when the store first holds a large chunk's worth: the samples are copied over.
void SampleChunks::moveToLarge()
{
    std::vector<Chunk> small;
    small.swap(m_chunks);
    const size_t smallOffset = m_offset;
    const size_t count = m_size;
    m_spares.clear();
    m_shift = largeShift;
    m_mask = (size_t(1) << largeShift) - 1;
    m_offset = 0;
    m_size = 0;
    for (size_t i = 0; i < count; ++i) {
        const size_t place = smallOffset + i;
        push_back(small[place >> smallShift].get()[place & ((size_t(1) << smallShift) - 1)]);
    }
}

void SampleChunks::pop_front(size_t n)
{
    n = std::min(n, m_size);
    m_offset += n;
    m_size -= n;
    // A buffer trimmed by n at a time holds up to this many samples, and they span this many
    // chunks at the worst offset: it keeps that many from its first trim on, and so allocates
    // nothing afterwards rather than a chunk some way into its second round. After a drop of more
    // than it leaves (a smaller buffer, an export's end), the next trim gives the extra back.
    const size_t samples = m_size + std::min(n, m_size);
    const size_t keep = ((samples + m_mask - 1) >> m_shift) + 1;
    const size_t whole = m_offset >> m_shift;
    for (size_t i = 0; i < whole; ++i) {
        if (m_chunks.size() - whole + m_spares.size() < keep)
            m_spares.push_back(std::move(m_chunks[i]));
    }
    m_chunks.erase(m_chunks.begin(), m_chunks.begin() + std::ptrdiff_t(whole));
    m_offset &= m_mask;
    m_chunks.reserve(keep);
    m_spares.reserve(keep);
    while (m_chunks.size() + m_spares.size() < keep)
        m_spares.push_back(newChunk());
    while (m_chunks.size() + m_spares.size() > keep && !m_spares.empty())
        m_spares.pop_back();
}

void SampleChunks::insert(size_t index, const QCPGraphData &sample)
{
    push_back(sample);
    for (size_t i = m_size - 1; i > index; --i)
        at(i) = at(i - 1);
    at(index) = sample;
}

void SampleChunks::clear()
{
    std::vector<Chunk>().swap(m_chunks);
    m_spares.clear();
    m_shift = smallShift;
    m_mask = (size_t(1) << smallShift) - 1;
    m_offset = 0;
    m_size = 0;
}
