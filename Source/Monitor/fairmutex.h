#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// A mutex that lets its waiters in in the order they came. The graph model's drawing takes its
// mutex for many short steps in a row; a plain mutex lets the drawing take it again before a port
// thread that waited has even woken, so one feed could wait out a whole redraw.
class FairMutex
{
public:
    void lock()
    {
        std::unique_lock<std::mutex> gate(m_gate);
        const std::uint64_t ticket = m_next++;
        m_turn.wait(gate, [&] { return m_serving == ticket; });
    }

    void unlock()
    {
        {
            std::lock_guard<std::mutex> gate(m_gate);
            ++m_serving;
        }
        m_turn.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_turn;
    std::uint64_t m_next = 0;
    std::uint64_t m_serving = 0;
};
