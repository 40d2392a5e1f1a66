/*
 * Provides the checks of the fuzz targets: Require prints its message and aborts, which a fuzzer
 * reports as a crash, and CheckHitList applies it to the hit list an index holds after a search.
 */
#include "tests/fuzz/invariants.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

void Require(bool what, const char* message) {
    if (what) return;
    std::fprintf(stderr, "fuzz invariant broken: %s\n", message);
    std::abort();
}

void CheckHitList(const engine::CIndex& index, bool ascending) {
    // Only a search whose status is Ok has a list to check.
    if (index.LastStatus() != engine::SearchStatus::Ok) return;
    const auto& pages = index.GetHitPages();
    const auto& counts = index.GetHitCounts();
    Require(static_cast<std::size_t>(index.HitPageCount()) == pages.size(),
            "hit page count differs from the hit pages");
    // Counts may be missing altogether; when present there is one per page.
    Require(counts.empty() || counts.size() == pages.size(), "hit counts differ from the pages");
    if (ascending) {
        Require(std::is_sorted(pages.begin(), pages.end()), "AND pages not ascending");
        Require(std::adjacent_find(pages.begin(), pages.end()) == pages.end(), "page listed twice");
    } else {
        // Without an ascending order, a sorted copy is needed to find duplicates, since
        // adjacent_find only sees neighbours.
        std::vector<std::uint32_t> sorted(pages.begin(), pages.end());
        std::sort(sorted.begin(), sorted.end());
        Require(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end(),
                "page listed twice");
    }
}

}  // namespace fuzz
