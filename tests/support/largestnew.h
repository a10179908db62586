#pragma once

// Replaces operator new to tell the largest block one thread asks for while watched: a vector
// that grows asks for one block and copies itself into it, so a test sees a copy it must not
// make. Included by one source file of a test program, since it defines the replacement.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace LargestNew {
inline thread_local bool watching = false;
inline thread_local std::size_t largest = 0;

// The largest block run asked for, on this thread.
template <typename Run> std::size_t whileRunning(Run run)
{
    largest = 0;
    watching = true;
    run();
    watching = false;
    return largest;
}
} // namespace LargestNew

void *operator new(std::size_t bytes)
{
    if (LargestNew::watching)
        LargestNew::largest = std::max(LargestNew::largest, bytes);
    if (void *memory = std::malloc(bytes ? bytes : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void *memory) noexcept
{
    std::free(memory);
}

void operator delete(void *memory, std::size_t) noexcept
{
    std::free(memory);
}
