#include "paintworkers.h"

#include <QThread>
#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Standard primitives rather than Qt's: the thread checker sees through them.
class Pool
{
public:
    // As the system lists the threads.
    static constexpr const char *threadName = "pelmix-paint";

    Pool()
    {
        // One helper fewer than the cores this process may run on: a helper waiting for a core
        // keeps the GUI thread waiting, the model's mutex held while the lines are thinned.
        const int helpers = qBound(0, PaintWorkers::usableCores() - 1, 7);
        for (int i = 0; i < helpers; ++i)
            m_threads.emplace_back([this] {
#ifdef Q_OS_LINUX
                // A woken helper must not take the GUI thread's core from it: the GUI thread
                // shares out the work and does its part meanwhile.
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
                pthread_setname_np(pthread_self(), threadName);
#endif
                serve();
            });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    bool hasHelpers() const { return !m_threads.empty(); }

    void run(int count, const std::function<void(int)> &work)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            ++m_generation;
        }
        // Only as many helpers as there are shares besides the caller's are woken: a wake costs
        // the waker a system call per thread, and a helper woken for nothing its own CPU.
        const size_t wanted = size_t(count - 1);
        if (wanted >= m_threads.size()) {
            m_wake.notify_all();
        } else {
            for (size_t i = 0; i < wanted; ++i)
                m_wake.notify_one();
        }
        share(work, count);
        std::unique_lock<std::mutex> lock(m_mutex);
        // A helper counts itself in before it takes a share, under the mutex: once none is busy
        // and every share is taken, none will touch this work again.
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_work = nullptr;
    }

private:
    void share(const std::function<void(int)> &work, int count)
    {
        for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = m_next.fetch_add(1, std::memory_order_relaxed))
            work(i);
    }

    void serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        quint64 seen = m_generation;
        for (;;) {
            m_wake.wait(lock, [&] { return m_stopping || m_generation != seen; });
            if (m_stopping)
                return;
            seen = m_generation;
            if (!m_work)
                continue;
            const std::function<void(int)> *work = m_work;
            const int count = m_count;
            ++m_busy;
            lock.unlock();
            share(*work, count);
            lock.lock();
            if (--m_busy == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    const std::function<void(int)> *m_work = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    quint64 m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
} // namespace

void PaintWorkers::run(int count, const std::function<void(int)> &work)
{
    if (count <= 0)
        return;
    static Pool pool;
    if (count == 1 || !pool.hasHelpers()) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    pool.run(count, work);
}

const char *PaintWorkers::threadName()
{
    return Pool::threadName;
}

int PaintWorkers::usableCores()
{
    int cores = QThread::idealThreadCount();
#ifdef Q_OS_LINUX
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = CPU_COUNT(&allowed);
#endif
    return cores;
}
