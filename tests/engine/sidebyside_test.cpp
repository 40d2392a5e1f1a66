#include "engine/sidebyside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

TEST(SideBySideTest, EveryJobRunsOnce) {
    // One set of helpers for every case: runs after the first reuse them,
    // and a run that wants more starts more.
    engine::SideBySide sideBySide;
    sideBySide.Start(1);
    struct Case {
        std::size_t jobs;
        int threads;
    };
    for (const Case c :
         {Case{0, 4}, Case{1, 4}, Case{5, 1}, Case{7, 3}, Case{300, 8}, Case{3, 0}}) {
        std::vector<std::atomic<int>> runs(c.jobs);
        sideBySide.Run(c.jobs, c.threads, [&](std::size_t k) { ++runs[k]; });
        for (std::size_t k = 0; k < c.jobs; ++k)
            EXPECT_EQ(runs[k].load(), 1)
                << c.jobs << " jobs, " << c.threads << " threads, job " << k;
    }
}

TEST(SideBySideTest, AFailedJobIsReportedAfterTheOthersFinish) {
    engine::SideBySide sideBySide;
    for (const int threads : {1, 4}) {
        std::vector<std::atomic<int>> runs(40);
        EXPECT_THROW(sideBySide.Run(runs.size(), threads,
                                    [&](std::size_t k) {
                                        ++runs[k];
                                        if (k % 13 == 5) throw std::runtime_error("job");
                                    }),
                     std::runtime_error);
        for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k].load(), 1) << k;
    }
    // The helpers are free again afterwards.
    std::atomic<int> total{0};
    sideBySide.Run(100, 4, [&](std::size_t) { ++total; });
    EXPECT_EQ(total.load(), 100);
}

TEST(SideBySideTest, ARunInsideAJobRunsOnItsThread) {
    engine::SideBySide sideBySide;
    std::vector<std::atomic<int>> runs(6 * 5);
    sideBySide.Run(6, 3, [&](std::size_t outer) {
        sideBySide.Run(5, 3, [&](std::size_t inner) { ++runs[outer * 5 + inner]; });
    });
    for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k].load(), 1) << k;
}

#if defined(__linux__)
std::vector<int> AllowedCpus() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    std::vector<int> cpus;
    if (sched_getaffinity(0, sizeof mask, &mask) != 0) return cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &mask)) cpus.push_back(cpu);
    }
    return cpus;
}

bool RunOn(const std::vector<int>& cpus) {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (int cpu : cpus) CPU_SET(cpu, &mask);
    return sched_setaffinity(0, sizeof mask, &mask) == 0;
}

// Runs two jobs that wait for each other, so that a helper takes one, and
// returns the processors that helper may use.
std::vector<int> HelperCpus(engine::SideBySide& sideBySide) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<int> arrived{0};
    std::vector<int> helperCpus;
    sideBySide.Run(2, 2, [&](std::size_t) {
        ++arrived;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (arrived.load() < 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (std::this_thread::get_id() != caller) helperCpus = AllowedCpus();
    });
    return helperCpus;
}

// The helpers keep off the processor their caller runs on, within the
// processors they were started with, and are never left without one.
TEST(SideBySideTest, HelpersKeepOffTheCallersProcessor) {
    const std::vector<int> all = AllowedCpus();
    if (all.size() < 2) GTEST_SKIP() << "needs two processors";
    const int a = all[0];
    const int b = all[1];
    struct Restore {
        const std::vector<int>& cpus;
        ~Restore() { RunOn(cpus); }
    } restore{all};
    {
        ASSERT_TRUE(RunOn({a, b}));
        engine::SideBySide sideBySide;
        sideBySide.Start(1);
        ASSERT_TRUE(RunOn({a}));
        EXPECT_EQ(HelperCpus(sideBySide), std::vector<int>{b});
        ASSERT_TRUE(RunOn({b}));
        EXPECT_EQ(HelperCpus(sideBySide), std::vector<int>{a});
    }
    {
        // Started on one processor, the helpers stay there.
        ASSERT_TRUE(RunOn({a}));
        engine::SideBySide sideBySide;
        sideBySide.Start(1);
        EXPECT_EQ(HelperCpus(sideBySide), std::vector<int>{a});
    }
}
#endif

}  // namespace
