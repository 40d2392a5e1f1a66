#include "engine/sidebyside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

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

}  // namespace
