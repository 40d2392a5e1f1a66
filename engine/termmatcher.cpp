#include "engine/termmatcher.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "engine/indexcode.h"
#include "engine/sidebyside.h"

namespace engine {

int TermMatcher::DefaultThreads() {
    const unsigned hardware = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(hardware, 1u, static_cast<unsigned>(kMaxThreads)));
}

void TermMatcher::SetThreads(int threads, std::uint32_t pagesPerThread) {
    m_threads = std::clamp(threads, 1, kMaxThreads);
    m_pagesPerThread = std::max<std::uint32_t>(pagesPerThread, 1);
}

bool TermMatcher::Run(const TermPlan& plan, const PostingsTables& tables, bool countHits,
                      const ResultArray* within, ResultArray& pages, ResultArray& counts) {
    m_damaged = false;
    m_withinAt.clear();
    const int n = plan.cursorCount;
    if (n == 0 || tables.entries == nullptr) return false;
    for (int i = 0; i < n; ++i) {
        const int code = plan.code[i];
        // A variant group beyond the tables has no postings either.
        if (code < 0 || code >= kCodeCount || tables.firstBlock[code] == kNoPostings) return false;
    }
    // Two characters side by side: the accelerator's list of the pair, when
    // it has one, is the answer.
    if (RunListedPair(plan, *tables.entries, countHits, within, pages, counts)) return true;
    if (!m_setup) m_setup = std::make_unique<WalkSetup>();
    WalkSetup& setup = *m_setup;
    setup.plan = &plan;
    setup.view = tables.view;
    setup.countHits = countHits;
    setup.limited = within != nullptr;
    // The lists that limit the run before any table is read: within and the
    // pairs' page lists. A code met for the first time is then read only on
    // the pages of the shortest, when that is short.
    int lanes = n;
    if (within != nullptr) {
        setup.lanes[lanes++] = {within->data(), static_cast<std::uint32_t>(within->size()), 0,
                                nullptr};
    }
    lanes = AddPairLanes(plan, *tables.entries, lanes);
    setup.laneCount = lanes;
    const PageLane* limit = nullptr;
    for (int i = n; i < lanes; ++i) {
        if (limit == nullptr || setup.lanes[i].size < limit->size) limit = &setup.lanes[i];
    }

    // First what is at hand and what each cursor needs; then the tables to
    // build or check, side by side when there are several.
    EntryTables::Stream whole[kMaxCursors];
    int wholeCount = 0;
    int partial[kMaxCursors];
    int partialCount = 0;
    const std::uint64_t sideBySideFrom = SideBySideFrom();
    std::uint64_t partialWork = 0;  // pages of the streams walked
    for (int i = 0; i < n; ++i) {
        const int code = plan.code[i];
        const EntryTable* table = tables.entries->Kept(code);
        for (int j = 0; j < i && table == nullptr; ++j) {
            if (plan.code[j] == code) table = setup.tables[j];
        }
        const std::uint32_t pageCount = tables.pageCount != nullptr ? tables.pageCount[code] : 0;
        const bool shortLimit = limit != nullptr && !ReadsWholeTable(limit->size, pageCount);
        if (table == nullptr && shortLimit && tables.entries->FirstAsk(code)) {
            if (!m_partial) m_partial = std::make_unique<EntryTable[]>(kMaxCursors);
            partial[partialCount++] = i;
            partialWork += pageCount != 0 ? pageCount : sideBySideFrom;
            table = &m_partial[i];
        }
        if (table == nullptr)
            whole[wholeCount++] = {code, tables.firstBlock[code], tables.lastPage[code], pageCount};
        setup.tables[i] = table;
    }
    const int threads = partialWork >= sideBySideFrom ? m_threads : 1;
    m_sideBySide.Run(static_cast<std::size_t>(partialCount), threads, [&](std::size_t k) {
        const int code = plan.code[partial[k]];
        BuildPartialEntryTable(tables.view, tables.firstBlock[code], tables.lastPage[code],
                               {limit->pages, limit->size}, m_partial[partial[k]]);
    });
    if (wholeCount > 0)
        tables.entries->Prepare({whole, static_cast<std::size_t>(wholeCount)}, tables.view,
                                &m_sideBySide, m_threads, sideBySideFrom, ChecksSideBySideFrom());
    bool damaged = false;
    for (int i = 0; i < n; ++i) {
        if (setup.tables[i] == nullptr) setup.tables[i] = tables.entries->Kept(plan.code[i]);
        const EntryTable* table = setup.tables[i];
        damaged = damaged || table->damaged;
        setup.lanes[i] = {table->pages.data(), static_cast<std::uint32_t>(table->pages.size()), 0,
                          table->bits.empty() ? nullptr : table};
    }
    // Pages beyond a break in a code's postings are missing from the result.
    m_damaged = damaged;

    // One character and no limit: the table holds the answer.
    if (n == 1 && within == nullptr) {
        const EntryTable& table = *setup.tables[0];
        ReserveLarge(pages, table.pages.size());
        AppendCopy(pages, table.pages);
        if (countHits) {
            ReserveLarge(counts, table.places.size());
            const std::size_t base = counts.size();
            counts.resize(base + table.places.size());
            for (std::size_t k = 0; k < table.places.size(); ++k)
                counts[base + k] = table.places[k].count;
        }
        return true;
    }

    if (n == 1 && !setup.tables[0]->bits.empty()) {
        RunDenseWithin(*setup.tables[0], countHits, *within, pages, counts);
        return true;
    }

    // The shortest lane leads: only its pages can hold the term. The others
    // are asked rarest first, a lane with a page bitmap in constant time,
    // any other by searching forward in its pages. A list much longer than
    // the lead rarely lets the lead jump ahead, and searching it costs more
    // than a bitmap's answer: such lists come after the bitmaps.
    for (int i = 0; i < lanes; ++i) setup.order[i] = i;
    std::stable_sort(setup.order, setup.order + lanes,
                     [&setup](int a, int b) { return setup.lanes[a].size < setup.lanes[b].size; });
    std::stable_partition(setup.order + 1, setup.order + lanes, [&setup](int i) {
        const PageLane& lane = setup.lanes[i];
        return lane.dense != nullptr ||
               lane.size <= std::uint64_t{setup.lanes[setup.order[0]].size} * kLongListRatio;
    });
    // Cursors of one segment stand a fixed distance apart, so the residues of
    // their positions, each turned to the segment's end, must share a bit.
    setup.filter = false;
    for (int g = 0; g < plan.groupCount; ++g)
        setup.filter = setup.filter || plan.groupFirst[g + 1] - plan.groupFirst[g] > 1;
    for (int i = 0; i < n; ++i) setup.turn[i] = (plan.length - 1 - plan.t[i]) & 63;
    WalkLead(pages, counts);
    return true;
}

void TermMatcher::PrepareTables(std::span<const int> codes, const PostingsTables& tables) {
    std::vector<EntryTables::Stream> streams;
    for (const int code : codes) {
        if (code < 0 || code >= kCodeCount || tables.firstBlock[code] == kNoPostings ||
            tables.entries->Kept(code) != nullptr ||
            std::any_of(streams.begin(), streams.end(),
                        [code](const EntryTables::Stream& s) { return s.code == code; }))
            continue;
        streams.push_back({code, tables.firstBlock[code], tables.lastPage[code],
                           tables.pageCount != nullptr ? tables.pageCount[code] : 0});
    }
    if (streams.empty()) return;
    tables.entries->Prepare(streams, tables.view, &m_sideBySide, m_threads, SideBySideFrom(),
                            ChecksSideBySideFrom());
}

void TermMatcher::WalkLead(ResultArray& pages, ResultArray& counts) {
    const WalkSetup& setup = *m_setup;
    const std::uint32_t leadSize = setup.lanes[setup.order[0]].size;
    // The term is on at most the lead's pages. Every walker writes into the
    // outputs themselves, from the place of its stretch's first lead page
    // on, and the later parts then move down behind the earlier ones: no
    // walker needs memory of its own, which in a fresh process would be
    // new pages to fault in, and the move reads what was just written.
    const std::size_t pagesBase = pages.size();
    const std::size_t countsBase = counts.size();
    ReserveLarge(pages, leadSize);
    pages.resize(pagesBase + leadSize);
    if (setup.countHits) {
        ReserveLarge(counts, leadSize);
        counts.resize(countsBase + leadSize);
    }
    if (setup.limited) {
        ReserveLarge(m_withinAt, leadSize);
        m_withinAt.resize(leadSize);
    }
    const int parts = static_cast<int>(std::clamp<std::uint32_t>(
        leadSize / m_pagesPerThread, 1, static_cast<std::uint32_t>(m_threads)));
    // Stretch k takes the lead's pages from k * leadSize / parts on.
    const auto bound = [&](int k) {
        return static_cast<std::uint32_t>(std::uint64_t{leadSize} * static_cast<std::uint64_t>(k) /
                                          static_cast<std::uint64_t>(parts));
    };
    std::uint32_t found[kMaxThreads] = {};
    for (int k = 0; k < parts; ++k) {
        if (!m_walkers[k]) m_walkers[k] = std::make_unique<PageWalker>();
    }
    m_sideBySide.Run(static_cast<std::size_t>(parts), parts, [&](std::size_t part) {
        const int k = static_cast<int>(part);
        const std::uint32_t from = bound(k);
        const WalkOutput out{pages.data() + pagesBase + from,
                             setup.countHits ? counts.data() + countsBase + from : nullptr,
                             setup.limited ? m_withinAt.data() + from : nullptr};
        found[k] = m_walkers[k]->Walk(setup, from, bound(k + 1), out);
    });
    std::uint32_t kept = found[0];
    for (int k = 1; k < parts; ++k) {
        const auto move = [&](std::uint32_t* data) {
            std::memmove(data + kept, data + bound(k), std::size_t{found[k]} * sizeof *data);
        };
        move(pages.data() + pagesBase);
        if (setup.countHits) move(counts.data() + countsBase);
        if (setup.limited) move(m_withinAt.data());
        kept += found[k];
    }
    pages.resize(pagesBase + kept);
    if (setup.countHits) counts.resize(countsBase + kept);
    if (setup.limited) m_withinAt.resize(kept);
}

int TermMatcher::AddPairLanes(const TermPlan& plan, EntryTables& entries, int lanes) {
    // Neighbours within one segment only: across an asterisk they need not
    // touch.
    int added = 0;
    for (int g = 0; g < plan.groupCount; ++g) {
        for (int i = plan.groupFirst[g]; i + 1 < plan.groupFirst[g + 1]; ++i) {
            if (added == kMaxPairLanes) return lanes;
            if (plan.t[i + 1] != plan.t[i] + 1) continue;
            const std::span<const std::uint32_t> pages =
                entries.PairPages(plan.code[i], plan.code[i + 1]).pages;
            if (pages.empty()) continue;
            m_setup->lanes[lanes++] = {pages.data(), static_cast<std::uint32_t>(pages.size()), 0,
                                       nullptr};
            ++added;
        }
    }
    return lanes;
}

void TermMatcher::RunDenseWithin(const EntryTable& table, bool countHits, const ResultArray& within,
                                 ResultArray& pages, ResultArray& counts) {
    // Every page of within is looked up in the bitmap and written out; only
    // the found ones are kept, by advancing the output, without a branch.
    // The outputs grow a stretch at a time and shrink back to what was kept,
    // so that they touch little more memory than the pages kept take: in a
    // fresh process every new page of memory costs a fault.
    const std::uint32_t end = static_cast<std::uint32_t>(table.bits.size() * 64);
    const std::size_t limit = static_cast<std::size_t>(
        std::lower_bound(within.begin(), within.end(), end) - within.begin());
    ReserveLarge(pages, limit);
    if (countHits) ReserveLarge(counts, limit);
    m_withinAt.reserve(limit);
    constexpr std::size_t kStretch = 4096;
    std::size_t kept = 0;
    for (std::size_t from = 0; from < limit; from += kStretch) {
        const std::size_t to = std::min(limit, from + kStretch);
        const std::size_t base = pages.size();
        pages.resize(base + (to - from));
        if (countHits) counts.resize(base + (to - from));
        m_withinAt.resize(kept + (to - from));
        std::size_t found = 0;
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t page = within[k];
            const std::uint32_t entry = table.EntryIndex(page);
            const bool holds = table.Holds(page);
            pages[base + found] = page;
            // A page not found may name the entry past the last; read entry
            // 0 instead, the value is discarded.
            if (countHits) counts[base + found] = table.places[holds ? entry : 0].count;
            m_withinAt[kept + found] = static_cast<std::uint32_t>(k);
            found += holds;
        }
        pages.resize(base + found);
        if (countHits) counts.resize(base + found);
        kept += found;
        m_withinAt.resize(kept);
    }
}

bool TermMatcher::RunListedPair(const TermPlan& plan, EntryTables& entries, bool countHits,
                                const ResultArray* within, ResultArray& pages,
                                ResultArray& counts) {
    if (plan.cursorCount != 2 || plan.groupCount != 1 || plan.t[1] != plan.t[0] + 1) return false;
    const PairHits pair = entries.PairPages(plan.code[0], plan.code[1]);
    if (pair.pages.empty()) return false;
    const auto size = static_cast<std::uint32_t>(pair.pages.size());
    if (within == nullptr) {
        ReserveLarge(pages, size);
        AppendCopy(pages, pair.pages);
        if (countHits) {
            ReserveLarge(counts, size);
            AppendCopy(counts, pair.counts);
        }
        return true;
    }
    // The pages in both lists: each page of the shorter is sought forward in
    // the longer.
    const auto withinSize = static_cast<std::uint32_t>(within->size());
    const bool pairLeads = size <= withinSize;
    const std::uint32_t* lead = pairLeads ? pair.pages.data() : within->data();
    const std::uint32_t* other = pairLeads ? within->data() : pair.pages.data();
    const std::uint32_t leadSize = pairLeads ? size : withinSize;
    const std::uint32_t otherSize = pairLeads ? withinSize : size;
    std::uint32_t at = 0;
    for (std::uint32_t k = 0; k < leadSize && at < otherSize; ++k) {
        at = SeekPage(other, otherSize, at, lead[k]);
        if (at == otherSize || other[at] != lead[k]) continue;
        const std::uint32_t inPair = pairLeads ? k : at;
        pages.push_back(lead[k]);
        if (countHits) counts.push_back(pair.counts[inPair]);
        m_withinAt.push_back(pairLeads ? at : k);
    }
    return true;
}

}  // namespace engine
