/*
 * Checks HitList's Merge against a slow reference fold over 300 seeded random rounds, comparing
 * the page order and every page's count after each term.
 */
#include "engine/hitlist.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace {

using Pages = engine::ResultArray;

// The list as the fold describes it, kept the slow way: pages in list order
// and each page's count.
struct Reference {
    Pages pages;
    std::map<std::uint32_t, std::uint32_t> counts;

    // Replace takes the term as it is; Union appends pages new to the list in term order and adds
    // the counts; any other mode keeps only term pages that are already listed, in term order,
    // with both counts summed.
    void Fold(engine::MergeMode mode, const Pages& term, const Pages& termCounts) {
        if (mode == engine::Replace) {
            pages = term;
            counts.clear();
            for (std::size_t k = 0; k < term.size(); ++k) counts[term[k]] = termCounts[k];
        } else if (mode == engine::Union) {
            for (std::size_t k = 0; k < term.size(); ++k) {
                if (counts.count(term[k]) == 0) pages.push_back(term[k]);
                counts[term[k]] += termCounts[k];
            }
        } else {
            Pages kept;
            std::map<std::uint32_t, std::uint32_t> keptCounts;
            for (std::size_t k = 0; k < term.size(); ++k) {
                if (counts.count(term[k]) == 0) continue;
                kept.push_back(term[k]);
                keptCounts[term[k]] = counts[term[k]] + termCounts[k];
            }
            pages = kept;
            counts = keptCounts;
        }
    }
};

// Folds of random ascending terms in every order of modes: OR lists made of
// many runs, ANDs after ORs and the reverse, empty terms among them.
TEST(HitListTest, FoldsMatchTheReference) {
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        engine::HitList list;
        Reference reference;
        const int terms = 1 + static_cast<int>(random() % 7);
        for (int t = 0; t < terms; ++t) {
            // The first term always replaces; each later term uses mode 1 or 2 at random.
            const auto mode =
                t == 0 ? engine::Replace : static_cast<engine::MergeMode>(1 + random() % 2);
            Pages term;
            Pages termCounts;
            // Each term covers pages 0 to span-1 in ascending order, keeps about a third of them
            // and gives each a count from 1 to 5, so a term may be empty.
            const std::uint32_t span = 1 + random() % 200;
            for (std::uint32_t page = 0; page < span; ++page) {
                if (random() % 3 != 0) continue;
                term.push_back(page);
                termCounts.push_back(1 + random() % 5);
            }
            list.Merge(mode, term, termCounts, true);
            reference.Fold(mode, term, termCounts);
            // Comparing after every term, not only at the end, ties a mismatch to the term that
            // caused it.
            ASSERT_EQ(list.m_hitPages, reference.pages) << "round " << round << " term " << t;
            ASSERT_EQ(list.m_hitCounts.size(), list.m_hitPages.size());
            for (std::size_t k = 0; k < list.m_hitPages.size(); ++k)
                ASSERT_EQ(list.m_hitCounts[k], reference.counts[list.m_hitPages[k]])
                    << "round " << round << " term " << t << " page " << list.m_hitPages[k];
        }
    }
}

}  // namespace
