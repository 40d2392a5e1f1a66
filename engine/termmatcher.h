// TermMatcher: runs one TermPlan against the postings and lists the pages on
// which the term occurs, with the number of places when hits are counted.
//
// Each cursor walks the page list of its code's entry table, jumping to the
// page the others stand on by binary search; a page's positions are decoded
// only when every cursor stands on it. The rarest code leads. A run can also
// be limited to a given ascending list of pages, which then leads like the
// rarest code (an AND search passes the pages the earlier terms left), and
// so can the accelerator's list of the pages on which two neighbouring
// characters of the term stand side by side. The
// cursor state lives in fixed arrays owned by the matcher, so a run allocates
// nothing but the output pages and counts.
//
// A run whose leading list is long is shared out: its pages are cut into
// consecutive stretches, each walked on a thread of its own (PageWalker).
// The tables are all in place before the threads start, and every thread
// reads them only, so the result is the one a single walk gives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/entrytable.h"
#include "engine/pagewalker.h"
#include "engine/sidebyside.h"
#include "engine/termplan.h"

namespace engine {

// The parts of a loaded index that matching reads.
struct PostingsTables {
    const std::uint32_t* firstBlock = nullptr;  // table A, kCodeCount entries
    const std::uint32_t* lastPage = nullptr;    // table D, kCodeCount entries
    // Table C (pages per code; informative, may be 0), kCodeCount entries or
    // null: it only steers how a code is read, never what is found.
    const std::uint32_t* pageCount = nullptr;
    PostingsView view;
    EntryTables* entries = nullptr;  // the codes' entry tables, built on first use
};

inline constexpr std::uint32_t kNoPostings = 0xFFFFFFFF;

class TermMatcher {
  public:
    // Appends the term's pages in ascending order to pages and, with
    // countHits, the number of hit places on each to counts. Returns false
    // when the term has no cursor (no indexed character, or one without
    // postings), true otherwise. A code whose postings break off counts only
    // its entries before the damage; see Damaged().
    // With within, only the pages listed there (ascending) are considered.
    bool Run(const TermPlan& plan, const PostingsTables& tables, bool countHits,
             const ResultArray* within, ResultArray& pages, ResultArray& counts);

    // Makes the whole tables of codes ready, several side by side, as runs
    // of the codes would one after another; codes without postings and
    // those at hand already are left alone. For a query whose terms of one
    // character will each need their table.
    void PrepareTables(std::span<const int> codes, const PostingsTables& tables);
    // Whether a run limited to limitPages pages reads the whole table of a
    // code on pageCount pages, rather than just those pages.
    static bool ReadsWholeTable(std::uint64_t limitPages, std::uint64_t pageCount) {
        return limitPages > kMaxPartialPages && limitPages > pageCount / kPartialShare;
    }

    // Whether the last Run met damaged postings.
    bool Damaged() const { return m_damaged; }
    // After a Run with within: for each page found, its index in within.
    const ResultArray& WithinAt() const { return m_withinAt; }

    // A run walks its lead on up to `threads` threads, each taking at least
    // pagesPerThread of the lead's pages (tuning and tests; the results never
    // depend on it). By default: the machine's hardware threads, up to
    // kMaxThreads, and kPagesPerThread.
    void SetThreads(int threads, std::uint32_t pagesPerThread);
    // Starts the threads runs are shared out to, ahead of the first run that
    // needs them.
    void StartHelpers() { m_sideBySide.Start(m_threads - 1); }
    static constexpr int kMaxThreads = 8;
    static constexpr std::uint32_t kPagesPerThread = 16384;

    // The machine's hardware threads, 1 to kMaxThreads.
    static int DefaultThreads();

  private:
    // Run for two characters side by side from the source's list of the
    // pair; false, with nothing done, when there is none.
    bool RunListedPair(const TermPlan& plan, EntryTables& entries, bool countHits,
                       const ResultArray* within, ResultArray& pages, ResultArray& counts);
    // Run for one character with a page bitmap, limited to within.
    void RunDenseWithin(const EntryTable& table, bool countHits, const ResultArray& within,
                        ResultArray& pages, ResultArray& counts);
    // Adds the pair page lists of the term's neighbouring characters as
    // lanes from m_setup.lanes[lanes] on; returns the new lane count.
    int AddPairLanes(const TermPlan& plan, EntryTables& entries, int lanes);
    // Walks the lead's pages, in stretches on several threads when it is
    // long, and appends what the walkers found to the outputs.
    void WalkLead(ResultArray& pages, ResultArray& counts);

    // Streams of fewer pages than this in all are read on one thread: tables
    // of a few tens of thousands of pages are built in about as long as a
    // waiting helper takes to wake and hand its table back.
    std::uint64_t SideBySideFrom() const { return std::uint64_t{m_pagesPerThread} * 8; }
    // Ready-made tables are checked side by side from a walk stretch's worth
    // of pages: the first check reads every byte of a table from a file just
    // mapped, at memory speed (1 ms for the 50,000 pages of a common
    // character). A helper woken for the checks is also awake for the walk
    // after them; one woken from a long sleep for the walk alone often
    // joined it only once the calling thread had walked every stretch.
    std::uint64_t ChecksSideBySideFrom() const { return m_pagesPerThread; }

    // A code met for the first time is read only on the pages of a limiting
    // list (see EntryTables::FirstAsk) when the list is up to this long or
    // names at most a quarter of the code's pages; its table for the run
    // lives here.
    static constexpr std::uint32_t kMaxPartialPages = 4096;
    static constexpr std::uint32_t kPartialShare = 4;
    // A page list of more than this many times the lead's pages is asked
    // after the lanes with a page bitmap.
    static constexpr std::uint64_t kLongListRatio = 4;

    // Large (the lanes and tables of up to kMaxCursors cursors): kept on the
    // heap and made when a run first needs them, not with the matcher: a
    // command-line search of one rare character needs none, and every page
    // of memory a fresh process touches costs it a fault.
    std::unique_ptr<EntryTable[]> m_partial;
    std::unique_ptr<WalkSetup> m_setup;
    std::unique_ptr<PageWalker> m_walkers[kMaxThreads];
    int m_threads = DefaultThreads();
    std::uint32_t m_pagesPerThread = kPagesPerThread;
    ResultArray m_withinAt;
    bool m_damaged = false;
    // Last: its helpers stop before anything they may read goes.
    SideBySide m_sideBySide;
};

}  // namespace engine
