// PageWalker: the page loop of one term's run, over a stretch of the leading
// list's pages.
//
// TermMatcher sets a run up (the plan, the tables, the page lists it walks)
// in a WalkSetup and lets one walker take the whole lead, or several walkers
// on threads of their own take a stretch each. A walker keeps its own
// cursors, writes only its own part of the output and only reads the setup,
// so walkers of one run need no locks; the stretches are consecutive, so
// their outputs in turn are the run's output.
//
// On a page every lane holds, the positions are decoded only when the
// residues of the term's segments allow a hit there.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/entrytable.h"
#include "engine/postingscursor.h"
#include "engine/termplan.h"

namespace engine {

// A sorted page list walked by the page loop: a cursor's table, the pages a
// run is limited to, or the pages of a pair of characters.
struct PageLane {
    const std::uint32_t* pages = nullptr;
    std::uint32_t size = 0;
    std::uint32_t at = 0;               // index of the current page
    const EntryTable* dense = nullptr;  // a table with a page bitmap
};

// Pair page lists that may join a run as lanes of their own.
inline constexpr int kMaxPairLanes = 4;
inline constexpr int kMaxLanes = kMaxCursors + 1 + kMaxPairLanes;

// What every walker of one run reads and none writes.
struct WalkSetup {
    const TermPlan* plan = nullptr;
    PostingsView view;
    bool countHits = false;
    // Whether lane plan->cursorCount is the list the run is limited to.
    bool limited = false;
    // Cursor i's table; lanes 0 .. cursorCount - 1 walk their pages.
    const EntryTable* tables[kMaxCursors] = {};
    PageLane lanes[kMaxLanes];
    int laneCount = 0;
    // The lanes shortest first: order[0] leads.
    int order[kMaxLanes] = {};
    // Whether some segment has two cursors or more, and each cursor's places
    // after it in the term, modulo 64 (for the residue test).
    bool filter = false;
    int turn[kMaxCursors] = {};
};

// Where a walker writes what it finds: the pages, their hit counts (with
// countHits) and, for a limited run, each page's index in the limiting list;
// each with room for a page per lead page of the walker's stretch.
struct WalkOutput {
    std::uint32_t* pages = nullptr;
    std::uint32_t* counts = nullptr;
    std::uint32_t* withinAt = nullptr;
};

class PageWalker {
  public:
    // Matches the term on the lead's pages at indexes from .. to - 1 and
    // writes those where it occurs to out; returns how many.
    std::uint32_t Walk(const WalkSetup& setup, std::uint32_t from, std::uint32_t to,
                       WalkOutput out);

  private:
    // A cursor's positions on the page being matched: the bytes not yet
    // read (the first number absolute, then distances).
    struct Cursor {
        const std::uint8_t* p = nullptr;
        const std::uint8_t* end = nullptr;
    };

    // The loop when every lane but the lead has a page bitmap, and the one
    // for any other run.
    void WalkBitmaps(std::uint32_t from, std::uint32_t to);
    void WalkLists(std::uint32_t from, std::uint32_t to);
    // WalkBitmaps for a run of two cursors and no other lane.
    void WalkTwo(std::uint32_t from, std::uint32_t to);
    // Every lane stands on page: match it and keep it when it holds the term.
    // sifted: the page passed the residue test already.
    void MatchHere(std::uint32_t page, bool sifted = false);
    // Whether the residues on the page allow every segment a hit.
    bool MayHold() const;
    // The same for the entries entryOf(i) gives cursor i, without a branch
    // on what is read.
    template <typename EntryOf>
    bool ResiduesAllow(EntryOf entryOf) const;
    // Writes to m_candidates the indexes from .. to - 1 of lead's pages that
    // the bitmaps of the other lanes all hold; returns how many.
    std::uint32_t CollectCandidates(std::uint32_t from, std::uint32_t to);
    // Keeps, of the first `candidates` of m_candidates, those whose residues
    // allow every segment a hit (MayHold for many pages at once); returns
    // how many.
    std::uint32_t SiftCandidates(std::uint32_t candidates);
    // Points every cursor at its positions on the page where all stand.
    void OpenPositions();
    // Matches the positions of the page; returns the number of hit places
    // (at most 1 without countHits).
    std::uint32_t MatchPage();
    // MatchPage for a term of one segment, and for one of two cursors.
    std::uint32_t MatchPhrase(int n);
    std::uint32_t MatchPair();
    // MatchPage for one cursor, an asterisk, one cursor.
    std::uint32_t MatchStarPair();
    // The state of cursors 0 and 1, for the loops over two cursors to keep
    // in registers: where each reads, where its positions end, its value.
    struct CursorPair {
        const std::uint8_t* first;
        const std::uint8_t* firstEnd;
        const std::uint8_t* second;
        const std::uint8_t* secondEnd;
        std::int64_t u;
        std::int64_t w;
    };
    CursorPair TwoCursors() const;

    // Asks for the cache lines of the entries the cursors' tables hold for
    // the lead's page at leadAt: they lie anywhere in large tables, and a
    // page kPrefetchAhead places on, they are in the cache by the time it
    // is matched.
    void PrefetchEntries(std::uint32_t leadAt) const;
    static constexpr std::uint32_t kPrefetchAhead = 8;
    // How many of the lead's pages WalkBitmaps sifts at once.
    static constexpr std::uint32_t kCandidateStretch = 4096;

    const WalkSetup* m_setup = nullptr;
    WalkOutput m_out;
    std::uint32_t m_found = 0;  // pages written to m_out
    PageLane* m_lead = nullptr;
    PageLane m_lanes[kMaxLanes];
    Cursor m_cursors[kMaxCursors];
    std::int64_t m_v[kMaxCursors] = {};
    std::vector<std::uint8_t> m_scratch;  // positions that cross a block end
    std::vector<std::uint32_t> m_candidates;
};

}  // namespace engine
