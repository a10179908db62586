#pragma once

// A view's guard against itself: its redraws, rebuilds and exports all run in the GUI thread, and
// the only way to reach one while another runs is a nested event loop (a modal question or file
// dialog). A call that finds the flag set is dropped at once; waiting could never help, because
// the holder is further up the same thread's stack.
class ReentryGuard
{
public:
    explicit ReentryGuard(bool &busy) : m_busy(busy), m_owned(!busy) { m_busy = true; }
    ~ReentryGuard()
    {
        if (m_owned)
            m_busy = false;
    }
    ReentryGuard(const ReentryGuard &) = delete;
    ReentryGuard &operator=(const ReentryGuard &) = delete;

    bool owned() const { return m_owned; }
    // Lets go before the scope ends.
    void release()
    {
        if (m_owned)
            m_busy = false;
        m_owned = false;
    }

private:
    bool &m_busy;
    bool m_owned;
};
