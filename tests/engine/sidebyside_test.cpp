#include "engine/sidebyside.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(SideBySideTest, EveryJobRunsOnce) {
    struct Case {
        std::size_t jobs;
        int threads;
    };
    for (const Case c :
         {Case{0, 4}, Case{1, 4}, Case{5, 1}, Case{7, 3}, Case{300, 8}, Case{3, 0}}) {
        std::vector<std::atomic<int>> runs(c.jobs);
        engine::RunSideBySide(c.jobs, c.threads, [&](std::size_t k) { ++runs[k]; });
        for (std::size_t k = 0; k < c.jobs; ++k)
            EXPECT_EQ(runs[k].load(), 1)
                << c.jobs << " jobs, " << c.threads << " threads, job " << k;
    }
}

TEST(SideBySideTest, AFailedJobIsReportedAfterTheOthersFinish) {
    std::vector<std::atomic<int>> runs(40);
    EXPECT_THROW(engine::RunSideBySide(runs.size(), 4,
                                       [&](std::size_t k) {
                                           ++runs[k];
                                           if (k % 13 == 5) throw std::runtime_error("job");
                                       }),
                 std::runtime_error);
    for (std::size_t k = 0; k < runs.size(); ++k) EXPECT_EQ(runs[k].load(), 1) << k;
}

}  // namespace
