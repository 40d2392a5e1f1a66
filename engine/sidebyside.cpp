#include "engine/sidebyside.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace engine {

SideBySide::~SideBySide() {
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& helper : m_helpers) helper.join();
}

void SideBySide::Start(int helpers) {
    const std::lock_guard<std::mutex> lock(m_lock);
#if defined(__linux__)
    // The processors helpers may use are those of the thread that starts
    // them, as they inherit its mask.
    if (m_helpers.empty() && helpers > 0) {
        cpu_set_t mask;
        CPU_ZERO(&mask);
        m_helperCpus.clear();
        if (sched_getaffinity(0, sizeof mask, &mask) == 0) {
            for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
                if (CPU_ISSET(cpu, &mask)) m_helperCpus.push_back(cpu);
            }
        }
    }
#endif
    while (static_cast<int>(m_helpers.size()) < helpers) {
        try {
            m_helpers.emplace_back([this] { Serve(); });
            m_steeredFrom = -1;  // the next run steers the new one too
        } catch (const std::system_error&) {
            return;  // runs share their jobs among the threads there are
        }
    }
}

void SideBySide::SteerHelpers() {
#if defined(__linux__)
    // A helper woken while the caller works was often put on the caller's
    // own processor even with another one idle (seen on a virtual machine
    // in fresh processes), and the two then took turns. So the helpers may
    // run wherever they were started to, but where the caller runs now.
    // Only when the caller has moved: the calls cost microseconds.
    const int cpu = sched_getcpu();
    if (cpu < 0 || cpu == m_steeredFrom || m_helperCpus.empty()) return;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    for (int other : m_helperCpus) {
        if (other != cpu) CPU_SET(other, &allowed);
    }
    if (CPU_COUNT(&allowed) == 0) return;
    for (std::thread& helper : m_helpers)
        pthread_setaffinity_np(helper.native_handle(), sizeof allowed, &allowed);
    m_steeredFrom = cpu;
#endif
}

void SideBySide::Serve() {
    {
        // A thread's first stack pages and its allocator's arena, touched
        // now rather than in the first run it joins.
        volatile char stack[16 * 1024];
        for (std::size_t k = 0; k < sizeof stack; k += 512) stack[k] = 0;
        void* volatile first = std::malloc(64);
        std::free(first);
    }
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_joined < m_wanted; });
        if (m_stop) return;
        ++m_joined;
        ++m_working;
        lock.unlock();
        Work();
        lock.lock();
        if (--m_working == 0) m_done.notify_one();
    }
}

void SideBySide::Work() {
    for (std::size_t k = m_next++; k < m_count; k = m_next++) {
        try {
            (*m_job)(k);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(m_lock);
            if (!m_failed) m_failed = std::current_exception();
        }
    }
}

void SideBySide::Run(std::size_t count, int threads, const std::function<void(std::size_t)>& job) {
    const int helpers = static_cast<int>(std::min<std::size_t>(
        count > 0 ? count - 1 : 0, static_cast<std::size_t>(std::max(threads, 1) - 1)));
    bool alone = helpers == 0;
    if (!alone) {
        Start(helpers);
        const std::lock_guard<std::mutex> lock(m_lock);
        alone = m_running || m_helpers.empty();
        if (!alone) {
            m_running = true;
            m_job = &job;
            m_count = count;
            m_next = 0;
            m_failed = nullptr;
            m_wanted = std::min(helpers, static_cast<int>(m_helpers.size()));
            m_joined = 0;
            SteerHelpers();
        }
    }
    if (alone) {
        // Each job still runs, whatever an earlier one threw.
        std::exception_ptr failed;
        for (std::size_t k = 0; k < count; ++k) {
            try {
                job(k);
            } catch (...) {
                if (!failed) failed = std::current_exception();
            }
        }
        if (failed) std::rethrow_exception(failed);
        return;
    }
    m_wake.notify_all();
    Work();
    std::exception_ptr failed;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // Helpers not yet woken stay out: every job is taken.
        m_wanted = m_joined;
        m_done.wait(lock, [this] { return m_working == 0; });
        m_running = false;
        m_job = nullptr;
        failed = std::exchange(m_failed, nullptr);
    }
    if (failed) std::rethrow_exception(failed);
}

}  // namespace engine
