// The hit list of the last search as std::vectors, for comparing with
// expected pages and counts.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/index.h"

namespace testing_support {

inline std::vector<std::uint32_t> HitPagesOf(const engine::CIndex& index) {
    const auto pages = index.GetHitPages();
    return {pages.begin(), pages.end()};
}

inline std::vector<std::uint32_t> HitCountsOf(const engine::CIndex& index) {
    const auto counts = index.GetHitCounts();
    return {counts.begin(), counts.end()};
}

}  // namespace testing_support
