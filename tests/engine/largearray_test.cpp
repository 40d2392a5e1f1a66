// Large arrays move between the heap and 2 MiB-aligned storage as they grow
// and shrink; their values must survive every move, and each block must go
// back where it came from (a mix-up crashes or leaks under the sanitizer).
#include "engine/largearray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t kLargeFrom = kLargeArrayFrom / sizeof(std::uint32_t);

bool HugeAligned(const void* data) {
    return reinterpret_cast<std::uintptr_t>(data) % kHugePageBytes == 0;
}

TEST(LargeArrayTest, KeepsValuesAcrossTheHeapAndHugeAlignedStorage) {
    LargeArray<std::uint32_t> values;
    for (std::uint32_t i = 0; i < 3 * kLargeFrom + 5; ++i) {
        values.push_back(i * 7);
        if (values.capacity() >= kLargeFrom) {
            ASSERT_TRUE(HugeAligned(values.data())) << i;
        }
    }
    for (std::uint32_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], i * 7);

    values.resize(10);
    values.shrink_to_fit();  // back to the heap
    EXPECT_EQ(values.size(), 10u);
    EXPECT_EQ(values[9], 63u);
    EXPECT_EQ(StorageBytes(values), values.capacity() * 4);

    LargeArray<std::uint64_t> zeroed(kHugePageBytes / 8 + 1);  // a little over 2 MiB: two pages
    EXPECT_TRUE(HugeAligned(zeroed.data()));
    EXPECT_EQ(StorageBytes(zeroed), 2 * kHugePageBytes);
    EXPECT_EQ(zeroed.front(), 0u);
    EXPECT_EQ(zeroed.back(), 0u);
    zeroed.back() = 1;  // the rounded-up tail is writable storage
    LargeArray<std::uint64_t> copy = zeroed;
    EXPECT_EQ(copy.back(), 1u);
}

// Reserved ahead, an array of results takes a huge page from 512 KiB on and
// counts the whole page as its capacity; smaller reserves stay on the heap,
// and a reserve within the capacity moves nothing.
TEST(LargeArrayTest, ReservedResultsTakeWholeHugePages) {
    struct Case {
        std::size_t elements;  // the one held and those reserved
        bool huge;
    };
    const Case cases[] = {{kLargeArrayFrom / 4 - 1, false},
                          {kLargeArrayFrom / 4, true},
                          {kHugePageBytes / 4 + 1, true}};
    for (const Case& c : cases) {
        LargeArray<std::uint32_t> results;
        results.push_back(9);
        ReserveLarge(results, c.elements - 1);
        EXPECT_EQ(HugeAligned(results.data()), c.huge) << c.elements;
        EXPECT_EQ(results.front(), 9u) << c.elements;
        if (c.huge) {
            EXPECT_EQ(results.capacity() * 4 % kHugePageBytes, 0u) << c.elements;
            EXPECT_EQ(StorageBytes(results), results.capacity() * 4) << c.elements;
        } else {
            EXPECT_GE(results.capacity(), c.elements) << c.elements;
        }
        const std::uint32_t* before = results.data();
        ReserveLarge(results, results.capacity() - results.size());
        EXPECT_EQ(results.data(), before) << c.elements;
    }
}

// Appending runs moves a result array from the heap to huge-aligned storage
// and widens 16-bit counts; every number survives.
TEST(LargeArrayTest, AppendedRunsKeepTheirValues) {
    ResultArray results;
    std::vector<std::uint32_t> expected;
    std::vector<std::uint32_t> wide(kLargeFrom / 3);
    std::vector<std::uint16_t> narrow(kLargeFrom / 3);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint32_t>(i * 5);
    for (std::size_t i = 0; i < narrow.size(); ++i) narrow[i] = static_cast<std::uint16_t>(i);
    for (int round = 0; round < 4; ++round) {
        AppendCopy(results, wide);
        expected.insert(expected.end(), wide.begin(), wide.end());
        AppendCopy(results, std::span<const std::uint16_t>(narrow));
        expected.insert(expected.end(), narrow.begin(), narrow.end());
    }
    EXPECT_TRUE(HugeAligned(results.data()));
    ASSERT_EQ(results.size(), expected.size());
    EXPECT_TRUE(std::equal(results.begin(), results.end(), expected.begin()));
}

}  // namespace
}  // namespace engine
