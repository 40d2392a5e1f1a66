#include "engine/pagewalker.h"

#include <algorithm>
#include <bit>

#include "engine/indexcode.h"

namespace engine {

namespace {

// Asks for the cache line of p ahead of its use; only a hint.
inline void Prefetch(const void* p) {
#if defined(__GNUC__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The next packed number at p. The entry tables checked that no number runs
// past its entry, so only the number's own bytes are read.
inline std::int64_t Take(const std::uint8_t*& p) {
    const std::uint32_t value = DecodePacked(p);
    p += PackedLength(*p);
    return value;
}

}  // namespace

std::uint32_t PageWalker::Walk(const WalkSetup& setup, std::uint32_t from, std::uint32_t to,
                               WalkOutput out) {
    m_setup = &setup;
    m_out = out;
    m_found = 0;
    std::copy(setup.lanes, setup.lanes + setup.laneCount, m_lanes);
    m_lead = &m_lanes[setup.order[0]];
    const bool bitmaps = std::all_of(setup.order + 1, setup.order + setup.laneCount,
                                     [this](int i) { return m_lanes[i].dense != nullptr; });
    if (bitmaps && setup.laneCount == 2 && setup.plan->cursorCount == 2) {
        WalkTwo(from, to);
    } else if (bitmaps) {
        WalkBitmaps(from, to);
    } else {
        WalkLists(from, to);
    }
    return m_found;
}

void PageWalker::WalkBitmaps(std::uint32_t from, std::uint32_t to) {
    // Only bitmaps to ask: first pick the lead's pages that every bitmap
    // holds, without branching on the answers, then match those. A stretch
    // of the lead at a time, so that the candidates fit a small buffer
    // rather than one as long as the lead.
    const WalkSetup& setup = *m_setup;
    for (std::uint32_t start = from, end = from; start < to; start = end) {
        end = start + std::min(kCandidateStretch, to - start);
        std::uint32_t candidates = CollectCandidates(start, end);
        if (setup.filter) candidates = SiftCandidates(candidates);
        for (std::uint32_t k = 0; k < std::min(candidates, kPrefetchAhead); ++k)
            PrefetchEntries(m_candidates[k]);
        for (std::uint32_t k = 0; k < candidates; ++k) {
            if (k + kPrefetchAhead < candidates) PrefetchEntries(m_candidates[k + kPrefetchAhead]);
            m_lead->at = m_candidates[k];
            const std::uint32_t page = m_lead->pages[m_lead->at];
            for (int j = 1; j < setup.laneCount; ++j) {
                PageLane& lane = m_lanes[setup.order[j]];
                lane.at = static_cast<std::uint32_t>(lane.dense->EntryOf(page));
            }
            MatchHere(page, setup.filter);
        }
    }
}

void PageWalker::WalkTwo(std::uint32_t from, std::uint32_t to) {
    // WalkBitmaps for two cursors and no other list, the commonest long
    // run (a pair around an asterisk): the other cursor's entry comes from
    // its bitmap once per page and the positions are opened and matched
    // here, without the loops over lanes and cursors.
    const WalkSetup& setup = *m_setup;
    const TermPlan& plan = *setup.plan;
    const int leadCursor = setup.order[0];
    const EntryTable& other = *setup.tables[1 - leadCursor];
    const EntryPlace* places[2] = {setup.tables[0]->places.data(), setup.tables[1]->places.data()};
    const std::int64_t shift[2] = {plan.length - 1 - plan.t[0], plan.length - 1 - plan.t[1]};
    const bool star = plan.groupCount == 2;
    const std::uint8_t* bytes = setup.view.bytes;
    for (std::uint32_t start = from, end = from; start < to; start = end) {
        end = start + std::min(kCandidateStretch, to - start);
        std::uint32_t candidates = CollectCandidates(start, end);
        if (setup.filter) candidates = SiftCandidates(candidates);
        for (std::uint32_t c = 0; c < candidates; ++c) {
            const std::uint32_t k = m_candidates[c];
            const std::uint32_t page = m_lead->pages[k];
            m_lanes[leadCursor].at = k;
            m_lanes[1 - leadCursor].at = other.EntryIndex(page);
            const EntryPlace& a = places[0][m_lanes[0].at];
            const EntryPlace& b = places[1][m_lanes[1].at];
            if (!InOneBlock(a) || !InOneBlock(b)) {
                MatchHere(page, setup.filter);
                continue;
            }
            m_cursors[0] = {bytes + a.location, bytes + a.location + a.length};
            m_cursors[1] = {bytes + b.location, bytes + b.location + b.length};
            m_v[0] = Take(m_cursors[0].p) + shift[0];
            m_v[1] = Take(m_cursors[1].p) + shift[1];
            const std::uint32_t hits = star ? MatchStarPair() : MatchPair();
            if (hits == 0) continue;
            m_out.pages[m_found] = page;
            if (setup.countHits) m_out.counts[m_found] = hits;
            ++m_found;
        }
    }
}

void PageWalker::WalkLists(std::uint32_t from, std::uint32_t to) {
    const WalkSetup& setup = *m_setup;
    PageLane& lead = *m_lead;
    std::uint32_t at = from;
    while (at < to) {
        if (at + kPrefetchAhead < to) PrefetchEntries(at + kPrefetchAhead);
        const std::uint32_t page = lead.pages[at];
        std::uint32_t next = page;  // a later page some lane holds, to jump to
        bool all = true;
        for (int j = 1; j < setup.laneCount && all; ++j) {
            PageLane& lane = m_lanes[setup.order[j]];
            if (lane.dense != nullptr) {
                const std::int64_t entry = lane.dense->EntryOf(page);
                if (entry < 0) all = false;
                lane.at = static_cast<std::uint32_t>(entry);
                continue;
            }
            lane.at = SeekPage(lane.pages, lane.size, lane.at, page);
            if (lane.at == lane.size) {
                at = to;  // no later page can hold the term
                all = false;
                break;
            }
            if (lane.pages[lane.at] != page) {
                next = lane.pages[lane.at];
                all = false;
            }
        }
        if (!all) {
            if (at < to) at = next > page ? SeekPage(lead.pages, to, at + 1, next) : at + 1;
            continue;
        }
        lead.at = at;
        MatchHere(page);
        ++at;
    }
}

template <typename EntryOf>
bool PageWalker::ResiduesAllow(EntryOf entryOf) const {
    const WalkSetup& setup = *m_setup;
    const TermPlan& plan = *setup.plan;
    bool allow = true;
    for (int g = 0; g < plan.groupCount; ++g) {
        // A lone cursor's residues always share a bit with themselves.
        if (plan.groupFirst[g + 1] - plan.groupFirst[g] < 2) continue;
        std::uint64_t common = ~std::uint64_t{0};
        for (int i = plan.groupFirst[g]; i < plan.groupFirst[g + 1]; ++i) {
            const std::uint64_t residues = setup.tables[i]->places[entryOf(i)].residues;
            common &= std::rotl(residues, setup.turn[i]);
        }
        allow &= common != 0;
    }
    return allow;
}

bool PageWalker::MayHold() const {
    return ResiduesAllow([this](int i) { return m_lanes[i].at; });
}

void PageWalker::MatchHere(std::uint32_t page, bool sifted) {
    const WalkSetup& setup = *m_setup;
    const int n = setup.plan->cursorCount;
    std::uint32_t hits = 1;
    if (n > 1) {
        if (setup.filter && !sifted && !MayHold()) return;
        OpenPositions();
        hits = MatchPage();
    } else if (setup.countHits) {
        hits = setup.tables[0]->places[m_lanes[0].at].count;
    }
    if (hits == 0) return;
    m_out.pages[m_found] = page;
    if (setup.countHits) m_out.counts[m_found] = hits;
    if (setup.limited) m_out.withinAt[m_found] = m_lanes[n].at;
    ++m_found;
}

void PageWalker::PrefetchEntries(std::uint32_t leadAt) const {
    const std::uint32_t page = m_lead->pages[leadAt];
    for (int i = 0; i < m_setup->plan->cursorCount; ++i) {
        const PageLane& lane = m_lanes[i];
        const EntryTable& table = *m_setup->tables[i];
        if (&lane == m_lead) {
            Prefetch(&table.places[leadAt]);
        } else if (lane.dense != nullptr && page / 64 < table.bits.size()) {
            const std::uint32_t entry = table.EntryIndex(page);
            if (entry < table.places.size()) Prefetch(&table.places[entry]);
        }
    }
}

std::uint32_t PageWalker::CollectCandidates(std::uint32_t from, std::uint32_t to) {
    const int* others = m_setup->order + 1;
    const int count = m_setup->laneCount - 1;
    if (m_candidates.size() < to - from) m_candidates.resize(to - from);
    std::uint32_t kept = 0;
    for (std::uint32_t k = from; k < to; ++k) {
        const std::uint32_t page = m_lead->pages[k];
        bool all = true;
        for (int j = 0; j < count; ++j) all &= m_lanes[others[j]].dense->Holds(page);
        m_candidates[kept] = k;
        kept += all;
    }
    return kept;
}

std::uint32_t PageWalker::SiftCandidates(std::uint32_t candidates) {
    // The entries of a phrase's characters lie anywhere in their tables, and
    // asking for them one page at a time, a branch on each answer, keeps few
    // of those reads under way at once. Here no branch depends on what is
    // read, so the reads of many pages overlap.
    const auto leadCursor = static_cast<int>(m_lead - m_lanes);  // >= cursorCount: none
    std::uint32_t kept = 0;
    for (std::uint32_t c = 0; c < candidates; ++c) {
        const std::uint32_t k = m_candidates[c];
        const std::uint32_t page = m_lead->pages[k];
        const bool holds = ResiduesAllow(
            [&](int i) { return i == leadCursor ? k : m_setup->tables[i]->EntryIndex(page); });
        m_candidates[kept] = k;
        kept += holds;
    }
    return kept;
}

void PageWalker::OpenPositions() {
    // Positions almost always lie in one block and are read in place; those
    // that cross into the next are gathered into the scratch buffer, sized
    // first so that it does not move while cursors point into it.
    const int n = m_setup->plan->cursorCount;
    const PostingsView& view = m_setup->view;
    std::size_t scratch = 0;
    for (int i = 0; i < n; ++i) {
        Cursor& c = m_cursors[i];
        const EntryPlace& place = m_setup->tables[i]->places[m_lanes[i].at];
        c.p = view.bytes + place.location;
        c.end = c.p + place.length;
        if (!InOneBlock(place)) {
            c.p = nullptr;
            scratch += place.length;
        }
    }
    if (scratch == 0) return;
    // A number is read whole without looking at the entry's end: the spare
    // bytes keep a malformed last number inside the buffer.
    if (m_scratch.size() < scratch + 4) m_scratch.resize(scratch + 4);
    std::uint8_t* gathered = m_scratch.data();
    for (int i = 0; i < n; ++i) {
        Cursor& c = m_cursors[i];
        if (c.p != nullptr) continue;
        const EntryPlace& place = m_setup->tables[i]->places[m_lanes[i].at];
        PostingsCursor in;
        in.OpenAt(view, place.location / kPostingsBlockSize, place.location % kPostingsBlockSize);
        for (std::uint32_t k = 0; k < place.length; ++k) gathered[k] = in.ReadByte();
        c.p = gathered;
        c.end = gathered + place.length;
        gathered += place.length;
    }
}

std::uint32_t PageWalker::MatchPage() {
    const TermPlan& plan = *m_setup->plan;
    const bool countHits = m_setup->countHits;
    const int n = plan.cursorCount;
    const int groups = plan.groupCount;
    const int* groupFirst = plan.groupFirst;
    const std::int64_t last = plan.length - 1;
    for (int i = 0; i < n; ++i) m_v[i] = Take(m_cursors[i].p) + (last - plan.t[i]);
    if (groups == 1) return n == 2 ? MatchPair() : MatchPhrase(n);
    if (groups == 2 && n == 2) return MatchStarPair();

    std::uint32_t hits = 0;
    for (;;) {
        std::int64_t target = 0;
        int start = -1;
        // Segment check: the cursors of a segment stand on one occurrence.
        std::int64_t greatest = m_v[0];
        for (int g = 0; g < groups && start < 0; ++g) {
            const std::int64_t first = m_v[groupFirst[g]];
            bool equal = true;
            for (int i = groupFirst[g]; i < groupFirst[g + 1]; ++i) {
                if (m_v[i] != first) equal = false;
                if (m_v[i] > greatest) greatest = m_v[i];
            }
            if (!equal) {
                target = greatest;
                start = groupFirst[g];
            }
        }
        // Order and gap checks between the segments an asterisk separates.
        for (int g = 0; g + 1 < groups && start < 0; ++g) {
            const std::int64_t u = m_v[groupFirst[g + 1] - 1];
            const std::int64_t w = m_v[groupFirst[g + 1]];
            if (w < u) {
                target = u;
                start = groupFirst[g];
            } else if (w - u > kMaxStarReach) {
                // Only the earlier segment is too far behind; the later
                // segments may still fit a later occurrence of it.
                target = w - kMaxStarReach;
                start = groupFirst[g];
            }
        }
        if (start < 0) {
            ++hits;
            if (!countHits) return hits;
            target = m_v[0] + 1;
            start = 0;
        }
        for (int i = start; i < n; ++i) {
            if (m_v[i] >= target) continue;
            Cursor& c = m_cursors[i];
            if (c.p == c.end) return hits;
            m_v[i] += Take(c.p);
        }
    }
}

std::uint32_t PageWalker::MatchPhrase(int n) {
    // One segment: a hit is where every cursor has the same aligned value.
    // Every cursor behind the greatest value moves up to it at once; this
    // gives the hits of the one-step iteration, with fewer rounds.
    const bool countHits = m_setup->countHits;
    std::uint32_t hits = 0;
    std::int64_t target = m_v[0];
    for (;;) {
        bool equal = true;
        for (int i = 0; i < n; ++i) {
            Cursor& c = m_cursors[i];
            std::int64_t v = m_v[i];
            while (v < target) {
                if (c.p == c.end) return hits;
                v += Take(c.p);
            }
            m_v[i] = v;
            if (v != target) {
                equal = false;
                target = v;
            }
        }
        if (equal) {
            ++hits;
            if (!countHits) return hits;
            ++target;
        }
    }
}

PageWalker::CursorPair PageWalker::TwoCursors() const {
    return {m_cursors[0].p, m_cursors[0].end, m_cursors[1].p, m_cursors[1].end, m_v[0], m_v[1]};
}

std::uint32_t PageWalker::MatchPair() {
    // MatchPhrase for two cursors, with their state in registers.
    const bool countHits = m_setup->countHits;
    auto [first, firstEnd, second, secondEnd, u, w] = TwoCursors();
    std::uint32_t hits = 0;
    for (;;) {
        if (u < w) {
            if (first == firstEnd) break;
            u += Take(first);
        } else if (w < u) {
            if (second == secondEnd) break;
            w += Take(second);
        } else {
            ++hits;
            if (!countHits || first == firstEnd || second == secondEnd) break;
            u += Take(first);
            w += Take(second);
        }
    }
    return hits;
}

std::uint32_t PageWalker::MatchStarPair() {
    // The general iteration for one cursor before the asterisk (u) and one
    // after it (w), with their state in registers.
    const bool countHits = m_setup->countHits;
    auto [first, firstEnd, second, secondEnd, u, w] = TwoCursors();
    std::uint32_t hits = 0;
    for (;;) {
        if (w < u) {
            if (second == secondEnd) break;
            w += Take(second);
        } else if (w - u > kMaxStarReach) {
            if (first == firstEnd) break;
            u += Take(first);
        } else {
            ++hits;
            if (!countHits || first == firstEnd) break;
            const bool secondToo = w == u;
            u += Take(first);
            if (secondToo) {
                if (second == secondEnd) break;
                w += Take(second);
            }
        }
    }
    return hits;
}

}  // namespace engine
