#include "paintworkers.h"

#include <QThread>
#include <QtGlobal>
#ifdef Q_OS_LINUX
#include <pthread.h>
#include <sched.h>
#endif
#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// The cores this process may run on (Qt counts the machine's, an affinity mask aside); empty where
// the system does not tell.
std::vector<int> allowedCores()
{
    std::vector<int> cores;
#ifdef Q_OS_LINUX
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) == 0) {
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &allowed))
                cores.push_back(core);
        }
    }
#endif
    return cores;
}

// Standard primitives rather than Qt's: the thread checker sees through them.
class Pool
{
public:
    // As the system lists the threads.
    static constexpr const char *threadName = "pelmix-paint";

    Pool()
    {
        // A helper for each core this process may run on (eight at most), each kept to its core,
        // and a run wakes those that are not on the caller's core. A woken thread is otherwise
        // often put on the core of the thread that woke it, as it is on virtual machines whose
        // idle cores the system does not count as free: the helpers queue behind the GUI thread,
        // take its core from it in turn, and one core does the work of all while the others idle.
        // A run wakes one helper fewer than the cores at most, as many as there are where the cores
        // are not known (then none is kept to one): a helper waiting for a core keeps the GUI
        // thread waiting, the model's mutex held while the lines are thinned.
        const std::vector<int> cores = allowedCores();
        const bool pinned = cores.size() > 1;
        const int helpers = pinned ? int(qMin<size_t>(cores.size(), maxHelpers + 1))
                                   : qBound(0, PaintWorkers::usableCores() - 1, maxHelpers);
        m_mostCalled = pinned ? qMin(int(cores.size()) - 1, maxHelpers) : helpers;
        for (int i = 0; i < helpers; ++i)
            m_helpers.emplace_back(new Helper(pinned ? cores[size_t(i)] : -1));
        for (const std::unique_ptr<Helper> &helper : m_helpers)
            m_threads.emplace_back([this, self = helper.get()] {
#ifdef Q_OS_LINUX
                // A woken helper must not take the GUI thread's core from it: the GUI thread
                // shares out the work and does its part meanwhile.
                sched_param param{};
                pthread_setschedparam(pthread_self(), SCHED_BATCH, &param);
                pthread_setname_np(pthread_self(), threadName);
#endif
                serve(self);
            });
    }
    ~Pool()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        for (const std::unique_ptr<Helper> &helper : m_helpers)
            helper->wake.notify_one();
        for (std::thread &thread : m_threads)
            thread.join();
    }

    bool hasHelpers() const { return !m_threads.empty(); }

    void run(int count, const std::function<void(int)> &work)
    {
        const int here = currentCore();
        std::array<Helper *, maxHelpers> called{};
        int calls = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_work = &work;
            m_count = count;
            m_next.store(0, std::memory_order_relaxed);
            ++m_generation;
            // Only as many helpers as there are shares besides the caller's are woken: a wake
            // costs the waker a system call per thread, and a helper woken for nothing its own CPU.
            for (const std::unique_ptr<Helper> &helper : m_helpers) {
                if (calls >= qMin(count - 1, m_mostCalled))
                    break;
                if (helper->core >= 0 && helper->core == here)
                    continue;
                helper->calledFor = m_generation;
                called[size_t(calls++)] = helper.get();
            }
        }
        for (int i = 0; i < calls; ++i)
            called[size_t(i)]->wake.notify_one();
        share(work, count);
        std::unique_lock<std::mutex> lock(m_mutex);
        // A helper counts itself in before it takes a share, under the mutex: once none is busy
        // and every share is taken, none will touch this work again.
        m_done.wait(lock, [this] { return m_busy == 0; });
        m_work = nullptr;
    }

private:
    // With the caller, eight threads at most share a run.
    static constexpr int maxHelpers = 7;

    struct Helper
    {
        explicit Helper(int keptTo) : core(keptTo) {}
        // The core it is kept to; -1: none.
        int core;
        std::condition_variable wake;
        // The run it was woken for (0: none).
        quint64 calledFor = 0;
    };

    static int currentCore()
    {
#ifdef Q_OS_LINUX
        return sched_getcpu();
#else
        return -1;
#endif
    }

    // Keeps the calling helper to its core; where the system refuses, it goes where it is put, and
    // may be woken wherever the caller is.
    static void keepTo(Helper *helper)
    {
#ifdef Q_OS_LINUX
        if (helper->core >= 0) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(helper->core, &one);
            if (pthread_setaffinity_np(pthread_self(), sizeof(one), &one) == 0)
                return;
        }
#endif
        helper->core = -1;
    }

    void share(const std::function<void(int)> &work, int count)
    {
        for (int i = m_next.fetch_add(1, std::memory_order_relaxed); i < count;
             i = m_next.fetch_add(1, std::memory_order_relaxed))
            work(i);
    }

    void serve(Helper *self)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        keepTo(self);
        for (;;) {
            self->wake.wait(lock, [&] { return m_stopping || self->calledFor != 0; });
            if (m_stopping)
                return;
            // Woken for a run that is over (the caller did every share before this came), or
            // for one that has its own helpers: nothing to do.
            const bool current = self->calledFor == m_generation && m_work;
            self->calledFor = 0;
            if (!current)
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
    std::condition_variable m_done;
    const std::function<void(int)> *m_work = nullptr;
    int m_count = 0;
    std::atomic<int> m_next{0};
    int m_busy = 0;
    quint64 m_generation = 0;
    bool m_stopping = false;
    // The most helpers a run wakes.
    int m_mostCalled = 0;
    std::vector<std::unique_ptr<Helper>> m_helpers;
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
    const std::vector<int> cores = allowedCores();
    return cores.empty() ? QThread::idealThreadCount() : int(cores.size());
}
