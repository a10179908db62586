#pragma once

#include <atomic>
#include <memory>
#include <mutex>

// The gate between the GUI thread and the values of one device. The device belongs to its port's
// worker, which deletes it on a new search or at its end; just before, its destroy notice closes
// the gate from the worker thread. Every read or write of the device's values from the GUI goes
// through a Lock: it holds the gate, finds it still open and then holds the device's value lock,
// for the copy only. So once close() has returned nothing of the device is touched again, and a
// text or date is never seen half written by a reply.
//
// Lock order: gate, then the device's value lock. The worker takes only one of them at a time
// (the value lock while it decodes a reply, the gate in close()), and close() waits only for a
// copy in progress, never for the GUI thread's event loop.
class ValueGuard
{
public:
    explicit ValueGuard(std::mutex *valueMutex = nullptr) : m_valueMutex(valueMutex) {}
    ValueGuard(const ValueGuard &) = delete;
    ValueGuard &operator=(const ValueGuard &) = delete;

    // Any thread.
    void close()
    {
        std::lock_guard<std::mutex> gate(m_gate);
        m_closed = true;
    }
    bool isClosed() const { return m_closed.load(); }

    // What a Lock holds: the gate alone keeps the device alive (its menus, commands and rules
    // never change once built); values need the device's value lock as well.
    enum Scope
    {
        Values,
        DeviceOnly
    };

    // Scoped access; a null guard (values without a device) gives access without locking.
    class Lock
    {
    public:
        explicit Lock(ValueGuard *guard, Scope scope = Values) : m_guard(guard)
        {
            if (!m_guard)
                return;
            m_guard->m_gate.lock();
            if (m_guard->m_closed.load()) {
                m_guard->m_gate.unlock();
                m_guard = nullptr;
                m_open = false;
                return;
            }
            m_values = scope == Values ? m_guard->m_valueMutex : nullptr;
            if (m_values)
                m_values->lock();
        }
        explicit Lock(const std::shared_ptr<ValueGuard> &guard, Scope scope = Values) : Lock(guard.get(), scope) {}
        ~Lock()
        {
            if (!m_guard)
                return;
            if (m_values)
                m_values->unlock();
            m_guard->m_gate.unlock();
        }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;

        // False when the device is gone: touch nothing of it.
        explicit operator bool() const { return m_open; }

    private:
        ValueGuard *m_guard;
        std::mutex *m_values = nullptr;
        bool m_open = true;
    };

private:
    std::mutex m_gate;
    std::atomic<bool> m_closed{false};
    std::mutex *m_valueMutex;
};
