#include "engine/hitlist.h"

#include <algorithm>
#include <functional>

#include "engine/largearray.h"

namespace engine {

void HitList::Clear() {
    m_hitPages.clear();
    m_hitCounts.clear();
    m_hitPageCount = 0;
    m_runEnds.clear();
}

void HitList::Adopt(ResultArray& pages, ResultArray& counts, bool countHits) {
    m_hitPages.swap(pages);
    m_hitCounts.swap(counts);
    if (!countHits) m_hitCounts.clear();
    m_hitPageCount = static_cast<std::int32_t>(m_hitPages.size());
    m_runEnds.assign(1, m_hitPages.size());
}

void HitList::SortListed() {
    const std::size_t listed = static_cast<std::size_t>(m_hitPageCount);
    m_sorted.resize(listed);
    for (std::uint32_t i = 0; i < listed; ++i) m_sorted[i] = {m_hitPages[i], i};
    // Each run must ascend; should the runs not hold, the list is sorted whole.
    bool runsHold = !m_runEnds.empty() && m_runEnds.back() == listed;
    for (std::size_t r = 0, start = 0; runsHold && r < m_runEnds.size(); start = m_runEnds[r++]) {
        const auto first = m_hitPages.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = m_hitPages.begin() + static_cast<std::ptrdiff_t>(m_runEnds[r]);
        runsHold = m_runEnds[r] >= start &&
                   std::adjacent_find(first, last, std::greater_equal<>()) == last;
    }
    if (!runsHold) {
        std::sort(m_sorted.begin(), m_sorted.end());
        return;
    }
    // An AND search leaves one run. An OR search leaves one per term, merged
    // here one after another: linear in the list for each term, where
    // sorting the whole list cost a dozen times more.
    for (std::size_t r = 1; r < m_runEnds.size(); ++r) {
        const auto begin = m_sorted.begin();
        const auto middle = begin + static_cast<std::ptrdiff_t>(m_runEnds[r - 1]);
        const auto end = begin + static_cast<std::ptrdiff_t>(m_runEnds[r]);
        m_merged.resize(m_runEnds[r]);
        std::merge(begin, middle, middle, end, m_merged.begin());
        std::copy(m_merged.begin(), m_merged.end(), begin);
    }
}

void HitList::Merge(MergeMode mode, const ResultArray& pages, const ResultArray& counts,
                    bool countHits) {
    if (mode == Replace) {
        m_hitPages.clear();
        AppendCopy(m_hitPages, pages);
        m_hitCounts.clear();
        if (countHits) AppendCopy(m_hitCounts, counts);
        m_hitPageCount = static_cast<std::int32_t>(m_hitPages.size());
        m_runEnds.assign(1, m_hitPages.size());
        return;
    }

    SortListed();
    auto sorted = m_sorted.cbegin();
    const auto sortedEnd = m_sorted.cend();
    if (mode == Union) {
        // At most every page is new: one allocation instead of a doubling
        // series of copies.
        ReserveLarge(m_hitPages, pages.size());
        if (countHits) ReserveLarge(m_hitCounts, pages.size());
        for (std::size_t k = 0; k < pages.size(); ++k) {
            while (sorted != sortedEnd && sorted->first < pages[k]) ++sorted;
            if (sorted != sortedEnd && sorted->first == pages[k]) {
                if (countHits) {
                    std::uint32_t& count = m_hitCounts[sorted->second];
                    count = SaturatingHitSum(count, counts[k]);
                }
            } else {
                m_hitPages.push_back(pages[k]);
                if (countHits) m_hitCounts.push_back(counts[k]);
            }
        }
        if (!countHits) m_hitCounts.clear();
        m_hitPageCount = static_cast<std::int32_t>(m_hitPages.size());
        // The new pages, appended in the term's order, are a run of their own.
        if (m_hitPages.size() > (m_runEnds.empty() ? 0 : m_runEnds.back()))
            m_runEnds.push_back(m_hitPages.size());
        return;
    }

    m_keptPages.clear();
    m_keptCounts.clear();
    for (std::size_t k = 0; k < pages.size(); ++k) {
        while (sorted != sortedEnd && sorted->first < pages[k]) ++sorted;
        if (sorted == sortedEnd) break;
        if (sorted->first != pages[k]) continue;
        m_keptPages.push_back(pages[k]);
        if (countHits)
            m_keptCounts.push_back(SaturatingHitSum(counts[k], m_hitCounts[sorted->second]));
    }
    m_hitPages.swap(m_keptPages);
    m_hitCounts.swap(m_keptCounts);
    if (!countHits) m_hitCounts.clear();
    m_hitPageCount = static_cast<std::int32_t>(m_hitPages.size());
    m_runEnds.assign(1, m_hitPages.size());
}

}  // namespace engine
