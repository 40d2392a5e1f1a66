// Pair page lists for the accelerator: for streams of common characters, the
// pages on which one character stands right after another (positions p and
// p + 1) and how often on each, kept where such a list names far fewer pages
// than either character's own.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/postingscursor.h"

namespace build {

struct PairStream {
    std::uint32_t firstBlock = 0;
    std::uint32_t pageCount = 0;
    std::uint32_t lastPage = 0;
    std::vector<std::uint32_t> codes;  // all codes that share the stream
};

struct PairList {
    // The (first, second) codes the list answers: every code of the first
    // stream with every code of the second.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codes;
    std::vector<std::uint32_t> pages;   // ascending
    std::vector<std::uint16_t> counts;  // places on each page, at least 1
};

// The first reading samples every kPairSampleEvery-th page of corpora of
// kPairSampleFrom pages and more.
inline constexpr std::uint32_t kPairSampleEvery = 8;
inline constexpr std::uint32_t kPairSampleFrom = 32768;

// Reads the streams (undamaged, as their entry tables showed) page by page,
// twice: first to estimate each pair's pages, then to list those that may be
// kept. Kept are the pairs whose pages number at most 1/narrowing of the
// rarer character's, pairs without punctuation first, rarest first, within
// budget bytes of lists and directory entries. sampleFrom: for tests.
std::vector<PairList> CollectPairs(const engine::PostingsView& view,
                                   const std::vector<PairStream>& streams, std::uint32_t narrowing,
                                   std::uint64_t budget,
                                   std::uint32_t sampleFrom = kPairSampleFrom);

}  // namespace build
