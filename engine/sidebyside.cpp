#include "engine/sidebyside.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

void RunSideBySide(std::size_t count, int threads, const std::function<void(std::size_t)>& job) {
    std::atomic<std::size_t> next{0};
    std::mutex failedLock;
    std::exception_ptr failed;
    const auto work = [&] {
        for (std::size_t k = next++; k < count; k = next++) {
            try {
                job(k);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failedLock);
                if (!failed) failed = std::current_exception();
            }
        }
    };
    const std::size_t helpers =
        std::min(count, static_cast<std::size_t>(std::max(threads, 1))) - (count > 0 ? 1 : 0);
    std::vector<std::thread> started;
    started.reserve(helpers);
    for (std::size_t k = 0; k < helpers; ++k) {
        try {
            started.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // the threads started and this one share the jobs
        }
    }
    work();
    for (std::thread& thread : started) thread.join();
    if (failed) std::rethrow_exception(failed);
}

}  // namespace engine
