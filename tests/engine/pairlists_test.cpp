// The builder's pair lists: each names exactly the pages on which its second
// character stands right after its first, with the number of such places on
// each, whether the first reading samples the pages or reads them all; and
// the choice keeps the rarest pairs within the budget.
#include "tools/orvale-build/pairlists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/accelerator.h"
#include "engine/index.h"
#include "engine/indexcode.h"
#include "tests/engine/indexfixture.h"

namespace {

using engine::IndexCodeOf;

const char32_t kAlphabet[] = {0x4E00, 0x4E8C, 0x4E09, 0x56DB, 0x4E94};
// 一 and 四 are variants of each other: positions of either also count
// under the group's code, whose stream is a stream of its own.
const std::vector<std::vector<std::uint32_t>> kGroups = {{0x4E00, 0x56DB}};
constexpr int kGroupCode = engine::kVariantCodeBase;

using Pair = std::pair<std::uint32_t, std::uint32_t>;
struct Expected {
    std::vector<std::uint32_t> pages;
    std::vector<std::uint16_t> counts;
};

std::vector<std::uint32_t> CodesOf(char32_t ch) {
    std::vector<std::uint32_t> codes{static_cast<std::uint32_t>(IndexCodeOf(ch))};
    if (ch == 0x4E00 || ch == 0x56DB) codes.push_back(kGroupCode);
    return codes;
}

// Every pair of codes side by side, counted by brute force.
std::map<Pair, Expected> Neighbours(const std::vector<std::u32string>& pages) {
    std::map<Pair, Expected> all;
    for (std::uint32_t page = 0; page < pages.size(); ++page) {
        const std::u32string& text = pages[page];
        for (std::size_t p = 0; p + 1 < text.size(); ++p) {
            for (std::uint32_t a : CodesOf(text[p])) {
                for (std::uint32_t b : CodesOf(text[p + 1])) {
                    Expected& e = all[{a, b}];
                    if (e.pages.empty() || e.pages.back() != page) {
                        e.pages.push_back(page);
                        e.counts.push_back(0);
                    }
                    ++e.counts.back();
                }
            }
        }
    }
    return all;
}

TEST(PairListsTest, ListsAreExactSampledOrNotAndTheRarestFitTheBudget) {
    for (std::uint32_t seed = 1; seed <= 3; ++seed) {
        std::mt19937 random(seed);
        // Enough pages for samples of every eighth to miss rare pairs; the
        // fifth character is rare, so that some pairs are on a few pages.
        std::vector<std::u32string> pages(3000 + random() % 500);
        for (std::u32string& text : pages) {
            const std::uint32_t length = 1 + random() % 24;
            for (std::uint32_t k = 0; k < length; ++k) {
                const std::uint32_t r = random() % 200;
                text += kAlphabet[r < 199 ? r % 4 : 4];
            }
        }
        enginetest::TempDir dir;
        ASSERT_TRUE(enginetest::WriteCorpus(dir.Path(), pages, kGroups,
                                            enginetest::PackedForm::Mixed,
                                            enginetest::BlockOrder::Shuffled, seed));
        engine::CIndex index;
        ASSERT_TRUE(index.Load(dir.Path(), "Index", engine::Full));
        const engine::PostingsTables tables = index.Tables();
        std::vector<build::PairStream> streams;
        std::vector<std::uint32_t> codes;
        for (char32_t ch : kAlphabet) codes.push_back(static_cast<std::uint32_t>(IndexCodeOf(ch)));
        codes.push_back(kGroupCode);
        for (std::uint32_t code : codes) {
            ASSERT_NE(tables.firstBlock[code], engine::kNoPostings) << seed;
            // The pages the code is on, as its table counts them (the header's
            // count is only informative).
            std::uint32_t onPages = 0;
            for (const std::u32string& text : pages) {
                onPages += std::any_of(text.begin(), text.end(), [&](char32_t ch) {
                    const std::vector<std::uint32_t> of = CodesOf(ch);
                    return std::find(of.begin(), of.end(), code) != of.end();
                });
            }
            streams.push_back({tables.firstBlock[code], onPages, tables.lastPage[code], {code}});
        }
        const std::map<Pair, Expected> all = Neighbours(pages);

        for (const std::uint32_t sampleFrom : {~0u, 0u}) {
            const std::vector<build::PairList> lists =
                build::CollectPairs(tables.view, streams, 1, UINT64_MAX, sampleFrom);
            std::map<Pair, int> listed;
            for (const build::PairList& list : lists) {
                ASSERT_EQ(list.codes.size(), 1u);
                const Pair pair = list.codes[0];
                ++listed[pair];
                const auto it = all.find(pair);
                ASSERT_NE(it, all.end()) << seed;
                EXPECT_EQ(list.pages, it->second.pages) << seed << " " << sampleFrom;
                EXPECT_EQ(list.counts, it->second.counts) << seed << " " << sampleFrom;
            }
            for (const auto& [pair, expected] : all) {
                // Reading every page, every pair is found; sampling, at least
                // every rare one, which the samples may have missed.
                if (sampleFrom != 0 || expected.pages.size() < 100) {
                    EXPECT_EQ(listed[pair], 1) << seed << " " << sampleFrom;
                }
            }
        }

        // A budget for the four rarest lists keeps just those.
        std::vector<std::pair<std::size_t, Pair>> bySize;
        for (const auto& [pair, expected] : all) bySize.emplace_back(expected.pages.size(), pair);
        std::sort(bySize.begin(), bySize.end());
        std::uint64_t budget = 0;
        for (std::size_t k = 0; k < 4; ++k)
            budget +=
                engine::AcceleratorPairBytes(bySize[k].first) + sizeof(engine::AcceleratorPair);
        const std::vector<build::PairList> rarest =
            build::CollectPairs(tables.view, streams, 1, budget, ~0u);
        ASSERT_EQ(rarest.size(), 4u) << seed;
        for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(rarest[k].codes[0], bySize[k].second) << seed;
    }
}

}  // namespace
