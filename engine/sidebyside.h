// SideBySide: runs independent jobs on a few threads at once, for the parts
// of a search that split into pieces of their own (stretches of a long page
// list, the tables of several characters).
//
// The helper threads are started once and wait between runs: in a fresh
// process a thread's first start, its stack and its allocator's first memory
// cost about a millisecond, as much as a piece of work itself. Start() pays
// that ahead of the first search (an index does so when it loads). A run
// keeps the helpers off the processor its caller is on, so that they work
// beside it rather than in turns with it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class SideBySide {
  public:
    SideBySide() = default;
    ~SideBySide();
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    // Starts helper threads until `helpers` wait (fewer when the system
    // gives no more).
    void Start(int helpers);

    // Runs job(0) .. job(count - 1) on up to `threads` threads, this one
    // among them; each takes the next job not yet taken. Returns when all
    // are done. A job that throws ends nothing else: the first exception is
    // thrown again here once every job has finished. Helpers are started
    // when fewer wait than the run may use. A run begun from inside a job,
    // or while another thread runs, runs its jobs on the calling thread.
    void Run(std::size_t count, int threads, const std::function<void(std::size_t)>& job);

  private:
    // A helper's life: wait for a run that wants one more thread, take
    // jobs, report back.
    void Serve();
    // Takes and runs jobs until none is left.
    void Work();
    // Keeps the helpers off the processor the caller runs on; with m_lock.
    void SteerHelpers();

    std::mutex m_lock;
    std::condition_variable m_wake;  // a run wants helpers, or the end
    std::condition_variable m_done;  // the last helper of a run finished
    std::vector<std::thread> m_helpers;
    bool m_stop = false;
    bool m_running = false;
    // The current run: its jobs, how many helpers it may take, how many
    // joined it and how many of those are still at work.
    const std::function<void(std::size_t)>* m_job = nullptr;
    std::size_t m_count = 0;
    std::atomic<std::size_t> m_next{0};
    int m_wanted = 0;
    int m_joined = 0;
    int m_working = 0;
    std::exception_ptr m_failed;
    // The processors the helpers were started with, and the one
    // SteerHelpers last kept them off (-1: none yet).
    std::vector<int> m_helperCpus;
    int m_steeredFrom = -1;
};

}  // namespace engine
