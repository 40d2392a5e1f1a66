/*
 * Groups search result rows by category and by category-title pair, counting pages (one per row)
 * and hits for each group and for the whole result. It can then fold the tail of the sorted title
 * list into one rest entry for display.
 */
#include "panel/distribution.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace panel {

Distribution BuildDistribution(std::span<const SearchNodeTag> rows) {
    Distribution d;
    // Keyed by the rows' own views of the catalogue's names.
    std::map<std::string_view, std::size_t> categoryAt;
    // Titles are keyed by their category too, so one title name under two categories stays two
    // entries.
    std::map<std::pair<std::string_view, std::string_view>, std::size_t> titleAt;
    for (const SearchNodeTag& row : rows) {
        auto [c, newCategory] = categoryAt.try_emplace(row.category, d.categories.size());
        // Categories keep the order in which their first row appears.
        if (newCategory) d.categories.push_back({std::string(row.category), {}, 0, 0, false});
        DistributionEntry& category = d.categories[c->second];
        ++category.pages;
        category.hits += row.hits;
        auto [t, newTitle] =
            titleAt.try_emplace(std::make_pair(row.category, row.title), d.titles.size());
        if (newTitle)
            d.titles.push_back({std::string(row.category), std::string(row.title), 0, 0, false});
        DistributionEntry& title = d.titles[t->second];
        ++title.pages;
        title.hits += row.hits;
        ++d.pages;
        d.hits += row.hits;
    }
    // Hits decide first and pages break ties; being stable, the sort keeps first-appearance order
    // among titles equal in both.
    std::stable_sort(d.titles.begin(), d.titles.end(),
                     [](const DistributionEntry& a, const DistributionEntry& b) {
                         return a.hits != b.hits ? a.hits > b.hits : a.pages > b.pages;
                     });
    return d;
}

std::vector<DistributionEntry> TopTitles(const Distribution& distribution, std::size_t n) {
    const std::vector<DistributionEntry>& titles = distribution.titles;
    // With at most one title beyond n, a rest entry would stand for a single title, so the list is
    // returned whole. For example, n = 5 with 6 titles gives all 6, while with 8 titles it gives 5
    // plus a rest entry summing the last 3.
    if (titles.size() <= n + 1) return titles;
    std::vector<DistributionEntry> top(titles.begin(), titles.begin() + static_cast<long>(n));
    DistributionEntry rest{{}, kRestLabel, 0, 0, true};
    for (std::size_t i = n; i < titles.size(); ++i) {
        rest.pages += titles[i].pages;
        rest.hits += titles[i].hits;
    }
    top.push_back(std::move(rest));
    return top;
}

}  // namespace panel
