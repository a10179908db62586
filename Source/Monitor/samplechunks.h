#pragma once

#include <qcustomplot.h>

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <vector>

// The samples of a graph variable in chunks, oldest first. Samples leave from the front and arrive
// at the back without moving the others; a sample is found with a shift and a mask.
//
// A redraw of a million samples reads each pixel column's end far from the last one's. std::deque
// (chunks of 32 samples) makes that two waits for memory, its table of chunks and the chunk; here
// the table stays in the cache. A store that grows large moves once to chunks of 2 MiB that the
// system may back with huge pages, so a column's end also costs no page-table walk; a small one
// keeps small chunks and holds about what its samples need.
class SampleChunks
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = QCPGraphData;
        using difference_type = std::ptrdiff_t;
        using pointer = const QCPGraphData *;
        using reference = const QCPGraphData &;

        const_iterator() = default;
        const_iterator(const SampleChunks *chunks, std::ptrdiff_t index) : m_chunks(chunks), m_index(index) {}

        reference operator*() const { return (*m_chunks)[size_t(m_index)]; }
        pointer operator->() const { return &(*m_chunks)[size_t(m_index)]; }
        reference operator[](difference_type n) const { return (*m_chunks)[size_t(m_index + n)]; }
        const_iterator &operator++() { ++m_index; return *this; }
        const_iterator operator++(int) { const_iterator old = *this; ++m_index; return old; }
        const_iterator &operator--() { --m_index; return *this; }
        const_iterator operator--(int) { const_iterator old = *this; --m_index; return old; }
        const_iterator &operator+=(difference_type n) { m_index += n; return *this; }
        const_iterator &operator-=(difference_type n) { m_index -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator &a, const const_iterator &b) { return a.m_index - b.m_index; }
        friend bool operator==(const const_iterator &a, const const_iterator &b) { return a.m_index == b.m_index; }
        friend bool operator!=(const const_iterator &a, const const_iterator &b) { return a.m_index != b.m_index; }
        friend bool operator<(const const_iterator &a, const const_iterator &b) { return a.m_index < b.m_index; }
        friend bool operator>(const const_iterator &a, const const_iterator &b) { return a.m_index > b.m_index; }
        friend bool operator<=(const const_iterator &a, const const_iterator &b) { return a.m_index <= b.m_index; }
        friend bool operator>=(const const_iterator &a, const const_iterator &b) { return a.m_index >= b.m_index; }

    private:
        const SampleChunks *m_chunks = nullptr;
        std::ptrdiff_t m_index = 0;
    };

    // Samples per chunk of a small store, and of a large one (2 MiB).
    static constexpr int smallShift = 10;
    static constexpr int largeShift = 17;

    SampleChunks() = default;
    SampleChunks(const SampleChunks &) = delete;
    SampleChunks &operator=(const SampleChunks &) = delete;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // Whether the store has moved to large chunks.
    bool isLarge() const { return m_shift == largeShift; }
    const QCPGraphData &operator[](size_t index) const
    {
        const size_t place = m_offset + index;
        return m_chunks[place >> m_shift].get()[place & m_mask];
    }
    const QCPGraphData &front() const { return (*this)[0]; }
    const QCPGraphData &back() const { return (*this)[m_size - 1]; }
    const_iterator cbegin() const { return const_iterator(this, 0); }
    const_iterator cend() const { return const_iterator(this, std::ptrdiff_t(m_size)); }

    // Calls visit(sample) for the samples [begin, end), a chunk's run at a time.
    template <typename Visit> void forEach(size_t begin, size_t end, Visit visit) const
    {
        while (begin < end) {
            const size_t place = m_offset + begin;
            const size_t within = place & m_mask;
            const size_t count = std::min(end - begin, m_mask + 1 - within);
            const QCPGraphData *sample = m_chunks[place >> m_shift].get() + within;
            for (const QCPGraphData *stop = sample + count; sample != stop; ++sample)
                visit(*sample);
            begin += count;
        }
    }

    void push_back(const QCPGraphData &sample);
    // Drops the n oldest samples (n at most the size).
    void pop_front(size_t n);
    // Puts a sample before index, moving those after it.
    void insert(size_t index, const QCPGraphData &sample);
    void clear();

private:
    struct Free
    {
        void operator()(QCPGraphData *chunk) const;
    };
    using Chunk = std::unique_ptr<QCPGraphData, Free>;

    QCPGraphData &at(size_t index)
    {
        const size_t place = m_offset + index;
        return m_chunks[place >> m_shift].get()[place & m_mask];
    }
    Chunk newChunk() const;
    void moveToLarge();

    std::vector<Chunk> m_chunks;
    // Chunks the front gave back, or a trim took, for the back: a full buffer allocates nothing.
    std::vector<Chunk> m_spares;
    int m_shift = smallShift;
    size_t m_mask = (size_t(1) << smallShift) - 1;
    // Place of the first sample in the first chunk.
    size_t m_offset = 0;
    size_t m_size = 0;
};
