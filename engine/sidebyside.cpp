#include "engine/sidebyside.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>
#include <utility>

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
    while (static_cast<int>(m_helpers.size()) < helpers) {
        try {
            m_helpers.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            return;  // runs share their jobs among the threads there are
        }
    }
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
