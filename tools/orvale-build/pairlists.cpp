#include "tools/orvale-build/pairlists.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/accelerator.h"
#include "engine/indexcode.h"

namespace build {
namespace {

struct Reader {
    engine::PostingsCursor cursor;
    std::uint32_t page = 0;
    std::uint32_t length = 0;
    bool done = false;

    void Next(bool first) {
        std::uint32_t delta = 0;
        cursor.ReadEntryHeader(delta, length);
        done = cursor.Damaged() || length == 0;
        page = first ? delta : page + delta;
    }
};

// (position, stream) of every place on one page.
using Places = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Finds, for the places of one page, where one stream's character stands
// right after another's. Places are chained by position in an array as long
// as the page, so that no sorting is needed; pages of unlikely length are
// sorted instead.
class Neighbours {
  public:
    // Calls each(first, second) for every place where stream second's
    // character stands right after stream first's (several streams may
    // share a position).
    template <typename Each>
    void ForEach(Places& at, Each each) {
        std::uint32_t last = 0;
        for (const auto& place : at) last = std::max(last, place.first);
        if (last >= kMaxChained) return ForEachSorted(at, each);
        if (m_head.size() < std::size_t{last} + 2) m_head.resize(std::size_t{last} + 2, kEnd);
        m_link.resize(at.size());
        for (std::uint32_t k = 0; k < at.size(); ++k) {
            m_link[k] = m_head[at[k].first];
            m_head[at[k].first] = k;
        }
        for (const auto& [position, stream] : at) {
            for (std::uint32_t j = m_head[position + 1]; j != kEnd; j = m_link[j])
                each(stream, at[j].second);
        }
        for (const auto& place : at) m_head[place.first] = kEnd;
    }

  private:
    template <typename Each>
    static void ForEachSorted(Places& at, Each each) {
        std::sort(at.begin(), at.end());
        std::size_t next = 0;
        for (std::size_t i = 0; i < at.size(); ++i) {
            const std::uint32_t want = at[i].first + 1;
            while (next < at.size() && at[next].first < want) ++next;
            for (std::size_t j = next; j < at.size() && at[j].first == want; ++j)
                each(at[i].second, at[j].second);
        }
    }

    static constexpr std::uint32_t kEnd = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t kMaxChained = 1u << 20;
    std::vector<std::uint32_t> m_head;  // by position: the last place there, or kEnd
    std::vector<std::uint32_t> m_link;  // by place: the one before it at its position
};

// Reads the streams in step and, for every page one of them is on whose
// number is a multiple of every, calls each(page, first, second) for every
// place where stream second's character stands right after stream first's.
template <typename Each>
void WalkNeighbours(const engine::PostingsView& view, const std::vector<PairStream>& streams,
                    std::uint32_t every, Each each) {
    // A window of pages at a time: each stream's entries in it go to their
    // pages' places, stream after stream, then the pages are visited in
    // order.
    constexpr std::uint32_t kWindow = 1024;
    std::vector<Reader> readers(streams.size());
    for (std::uint32_t s = 0; s < streams.size(); ++s) {
        readers[s].cursor.Open(view, streams[s].firstBlock);
        readers[s].Next(true);
    }
    std::vector<Places> pages(kWindow);
    Neighbours neighbours;
    for (;;) {
        std::uint32_t start = std::numeric_limits<std::uint32_t>::max();
        for (const Reader& r : readers) {
            if (!r.done) start = std::min(start, r.page);
        }
        if (start == std::numeric_limits<std::uint32_t>::max()) break;
        const std::uint64_t end = std::uint64_t{start} + kWindow;
        for (std::uint32_t s = 0; s < streams.size(); ++s) {
            Reader& r = readers[s];
            while (!r.done && r.page < end) {
                if (r.page % every != 0) {
                    r.cursor.SkipRestOfEntry(r.length);
                } else {
                    Places& at = pages[r.page - start];
                    std::int32_t remaining = static_cast<std::int32_t>(r.length);
                    std::uint32_t position = 0;
                    while (remaining > 0 && !r.cursor.Damaged()) {
                        position += r.cursor.ReadPosition(remaining);
                        at.emplace_back(position, s);
                    }
                }
                if (r.cursor.Damaged() || r.page >= streams[s].lastPage) {
                    r.done = true;
                } else {
                    r.Next(false);
                }
            }
        }
        for (std::uint32_t k = 0; k < kWindow; ++k) {
            if (pages[k].empty()) continue;
            neighbours.ForEach(pages[k], [&](std::uint32_t first, std::uint32_t second) {
                each(start + k, first, second);
            });
            pages[k].clear();
        }
    }
}

// Punctuation and other full-width forms: pairs with them are seldom
// searched, and common ones are long, so they come after the others.
bool IsMark(std::uint32_t code) {
    return code >= static_cast<std::uint32_t>(engine::IndexCodeOf(U'\uFF01')) &&
           code <= static_cast<std::uint32_t>(engine::IndexCodeOf(U'\uFFEF'));
}

}  // namespace

std::vector<PairList> CollectPairs(const engine::PostingsView& view,
                                   const std::vector<PairStream>& streams, std::uint32_t narrowing,
                                   std::uint64_t budget, std::uint32_t sampleFrom) {
    const std::size_t n = streams.size();
    const auto fits = [&](std::size_t slot, std::uint64_t pages) {
        const std::uint64_t rarer =
            std::min(streams[slot / n].pageCount, streams[slot % n].pageCount);
        return pages > 0 && pages * narrowing <= rarer;
    };
    const auto bytesOf = [&](std::size_t slot, std::uint64_t pages) {
        return engine::AcceleratorPairBytes(pages) + streams[slot / n].codes.size() *
                                                         streams[slot % n].codes.size() *
                                                         sizeof(engine::AcceleratorPair);
    };
    // Rarest first, then by codes, while bytesOf stays within limit.
    const auto choose = [&](const std::vector<std::uint64_t>& pages, std::uint64_t limit) {
        std::vector<std::size_t> slots;
        for (std::size_t slot = 0; slot < pages.size(); ++slot) {
            if (fits(slot, pages[slot])) slots.push_back(slot);
        }
        const auto key = [&](std::size_t slot) {
            const std::uint32_t first = streams[slot / n].codes.front();
            const std::uint32_t second = streams[slot % n].codes.front();
            return std::tuple(IsMark(first) || IsMark(second), pages[slot], first, second);
        };
        std::sort(slots.begin(), slots.end(),
                  [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
        std::uint64_t used = 0;
        std::size_t kept = 0;
        for (; kept < slots.size(); ++kept) {
            const std::uint64_t bytes = bytesOf(slots[kept], pages[slots[kept]]);
            if (used + bytes > limit) break;
            used += bytes;
        }
        slots.resize(kept);
        return slots;
    };

    // First reading, of every kPairSampleEvery-th page of a long corpus:
    // about how many pages each pair has. Those that may fit, with room to
    // spare for the estimate's error, are listed in the second reading and
    // chosen by their true numbers.
    std::uint32_t lastPage = 0;
    for (const PairStream& stream : streams) lastPage = std::max(lastPage, stream.lastPage);
    const std::uint32_t every = lastPage >= sampleFrom ? kPairSampleEvery : 1;
    struct Tally {
        std::uint32_t pages = 0;
        std::uint32_t lastPage = std::numeric_limits<std::uint32_t>::max();
    };
    std::vector<Tally> tally(n * n);
    WalkNeighbours(view, streams, every,
                   [&](std::uint32_t page, std::uint32_t first, std::uint32_t second) {
                       Tally& t = tally[first * n + second];
                       if (t.lastPage != page) {
                           t.lastPage = page;
                           ++t.pages;
                       }
                   });
    std::vector<std::uint64_t> estimate(tally.size());
    for (std::size_t slot = 0; slot < tally.size(); ++slot) {
        // Fewer than the estimate when in doubt: a pair left out of the
        // second reading is never listed.
        const std::uint64_t sampled = tally[slot].pages;
        estimate[slot] = every == 1 ? sampled : sampled * every * 3 / 4;
    }
    const std::uint64_t room = every == 1 ? budget : budget / 2 * 3;

    constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> listOf(tally.size(), kNone);
    std::vector<PairList> lists;
    // The pages of a pair the samples missed are listed up to kUnsampledPages:
    // such pairs are rare, and the rarest lists narrow a phrase the most.
    constexpr std::uint32_t kUnsampledPages = 1024;
    std::vector<std::uint32_t> cap;
    const auto listFor = [&](std::size_t slot, std::uint32_t pages) {
        listOf[slot] = lists.size();
        lists.emplace_back().pages.reserve(pages);
        lists.back().counts.reserve(pages);
        cap.push_back(every == 1 || tally[slot].pages > 0
                          ? std::numeric_limits<std::uint32_t>::max()
                          : kUnsampledPages);
    };
    for (std::size_t slot : choose(estimate, room)) listFor(slot, estimate[slot]);
    for (std::size_t slot = 0; every > 1 && slot < tally.size(); ++slot) {
        if (tally[slot].pages == 0) listFor(slot, 0);
    }
    // Second reading: the pages and counts of those pairs. A page's count
    // cannot pass a character's places on it, which the index counts in 16
    // bits; a list that would is left out all the same.
    std::vector<bool> overflowed(lists.size(), false);
    WalkNeighbours(view, streams, 1,
                   [&](std::uint32_t page, std::uint32_t first, std::uint32_t second) {
                       const std::size_t k = listOf[first * n + second];
                       if (k == kNone || overflowed[k]) return;
                       PairList& list = lists[k];
                       if (list.pages.empty() || list.pages.back() != page) {
                           if (list.pages.size() == cap[k]) {
                               overflowed[k] = true;
                               list = {};
                               return;
                           }
                           list.pages.push_back(page);
                           list.counts.push_back(1);
                       } else if (list.counts.back() == std::numeric_limits<std::uint16_t>::max()) {
                           overflowed[k] = true;
                           list = {};
                       } else {
                           ++list.counts.back();
                       }
                   });
    std::vector<std::uint64_t> exact(tally.size(), 0);
    for (std::size_t slot = 0; slot < tally.size(); ++slot) {
        if (listOf[slot] != kNone && !overflowed[listOf[slot]])
            exact[slot] = lists[listOf[slot]].pages.size();
    }
    std::vector<PairList> kept;
    for (std::size_t slot : choose(exact, budget)) {
        PairList& list = kept.emplace_back(std::move(lists[listOf[slot]]));
        for (std::uint32_t a : streams[slot / n].codes) {
            for (std::uint32_t b : streams[slot % n].codes) list.codes.emplace_back(a, b);
        }
    }
    return kept;
}

}  // namespace build
