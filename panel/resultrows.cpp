#include "panel/resultrows.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/largearray.h"

namespace panel {

namespace {

// Finds the first child, or the first grandchild, of one scope node that
// holds a record; uses the node's range index unless told to scan or the
// index does not cover the current children.
//
// The hits of a search come in runs on the pages of one volume. Where an
// index is in order and disjoint, the node that held the last record is the
// only one that can hold the next, so it is asked before the index is.
class ScopeLookup {
  public:
    ScopeLookup(const ContentsNodeTag& scope, RowLookup lookup)
        : m_scope(scope), m_indexed(lookup == RowLookup::Indexed) {
        std::size_t grandchildren = 0;
        for (const auto& child : scope.children) grandchildren += child->children.size();
        m_grandchildIndexed = m_indexed && scope.grandchildRanges.Size() == grandchildren;
        m_grandchild.disjoint = m_grandchildIndexed && scope.grandchildRanges.Sorted();
    }

    const ContentsNodeTag* Child(std::uint32_t n) { return ChildOf(m_child, &m_scope, n); }

    // The first child of node that holds n; node is a child (depth 0) or a
    // grandchild (depth 1) of the scope.
    const ContentsNodeTag* ChildOf(int depth, const ContentsNodeTag* node, std::uint32_t n) {
        return ChildOf(m_below[depth], node, n);
    }

    const ContentsNodeTag* Grandchild(std::uint32_t n) {
        if (const ContentsNodeTag* last = m_grandchild.Reuse(n)) return last;
        if (m_grandchildIndexed) return m_grandchild.Keep(m_scope.grandchildRanges.Find(n));
        for (const auto& child : m_scope.children) {
            for (const auto& grandchild : child->children) {
                if (grandchild->Holds(n)) return grandchild.get();
            }
        }
        return nullptr;
    }

  private:
    // The last node one disjoint index answered.
    struct Recent {
        const ContentsNodeTag* parent = nullptr;
        const ContentsNodeTag* last = nullptr;
        bool disjoint = false;

        const ContentsNodeTag* Reuse(std::uint32_t n) const {
            return last != nullptr && last->Holds(n) ? last : nullptr;
        }
        const ContentsNodeTag* Keep(const ContentsNodeTag* found) {
            if (disjoint) last = found;
            return found;
        }
    };

    const ContentsNodeTag* ChildOf(Recent& recent, const ContentsNodeTag* node, std::uint32_t n) {
        if (!node) return nullptr;
        if (recent.parent == node) {
            if (const ContentsNodeTag* last = recent.Reuse(n)) return last;
        }
        const bool indexed = m_indexed && node->childRanges.Size() == node->children.size();
        if (recent.parent != node) recent = {node, nullptr, indexed && node->childRanges.Sorted()};
        if (indexed) return recent.Keep(node->childRanges.Find(n));
        for (const auto& child : node->children) {
            if (child->Holds(n)) return child.get();
        }
        return nullptr;
    }

    const ContentsNodeTag& m_scope;
    bool m_indexed = false;
    bool m_grandchildIndexed = false;
    Recent m_child;
    Recent m_grandchild;
    Recent m_below[2];
};

std::string_view NameOf(const ContentsNodeTag* node) {
    return node ? std::string_view(node->name) : std::string_view();
}

// Category, title and volume nodes of a scope deeper than a volume: its
// ancestors of levels 1, 2 and 3.
void AncestorsByLevel(const ContentsNodeTag& scope, const ContentsNodeTag*& category,
                      const ContentsNodeTag*& title, const ContentsNodeTag*& volume) {
    for (const ContentsNodeTag* node = &scope; node; node = node->parent) {
        if (node->level == 1 && !category) category = node;
        if (node->level == 2 && !title) title = node;
        if (node->level == 3 && !volume) volume = node;
    }
}

// Category, title and volume of page record n inside a scope node.
void NameByScope(const ContentsNodeTag& scope, ScopeLookup& find, std::uint32_t n,
                 const ContentsNodeTag*& category, const ContentsNodeTag*& title,
                 const ContentsNodeTag*& volume) {
    const ContentsNodeTag* parent = scope.parent;
    switch (scope.level) {
        case 1:
            category = &scope;
            title = find.Child(n);
            volume = find.Grandchild(n);
            break;
        case 2:
            category = parent;
            title = &scope;
            volume = find.Child(n);
            break;
        case 3:
            category = parent ? parent->parent : nullptr;
            title = parent;
            volume = &scope;
            break;
        default:
            AncestorsByLevel(scope, category, title, volume);
            break;
    }
}

// A row before its names are copied.
struct Pending {
    const ContentsNodeTag* category;
    const ContentsNodeTag* title;
    const ContentsNodeTag* volume;
    std::int32_t page;
    std::uint32_t record;
    std::int32_t hits;
};

// Rows go in order by page number, then record index, then hit order, so
// that equal page numbers list the same rows in the same order each run.
// The hits of a search come ascending by record: a stable counting sort by
// page alone then gives that order in linear time. Hits out of record order,
// or page numbers spread far wider than the rows (a table that size would
// cost more than it saves), are sorted by comparison.

// The rows of the hits inside one scope, one hit at a time.
class RowMaker {
  public:
    RowMaker(const ContentsNodeTag& scope, std::span<const std::uint32_t> hitRecords,
             std::span<const std::uint32_t> hitPlaces, RowLookup lookup)
        : m_scope(scope), m_records(hitRecords), m_places(hitPlaces), m_find(scope, lookup) {}

    std::size_t HitCount() const { return m_records.size(); }

    // Hit i's row; false when its page lies outside the scope.
    bool Make(std::size_t i, Pending& row) {
        const std::uint32_t r = m_records[i];
        const std::uint32_t n = r + 1u;
        if (!m_scope.wholeCorpus && !m_scope.Holds(n)) return false;
        row = {nullptr, nullptr, nullptr, 0, r, 0};
        if (m_scope.wholeCorpus) {
            row.category = m_find.Child(n);
            row.title = m_find.ChildOf(0, row.category, n);
            row.volume = m_find.ChildOf(1, row.title, n);
        } else {
            NameByScope(m_scope, m_find, n, row.category, row.title, row.volume);
        }
        if (row.volume) {
            row.page = static_cast<std::int32_t>(n - static_cast<std::uint32_t>(row.volume->docID) +
                                                 row.volume->curFileName);
        }
        row.hits = i < m_places.size() ? static_cast<std::int32_t>(m_places[i]) : 0;
        return true;
    }

  private:
    const ContentsNodeTag& m_scope;
    std::span<const std::uint32_t> m_records;
    std::span<const std::uint32_t> m_places;
    ScopeLookup m_find;
};

void Fill(SearchNodeTag& row, const Pending& p) {
    row.category = NameOf(p.category);
    row.title = NameOf(p.title);
    row.volume = NameOf(p.volume);
    row.recordIndex = static_cast<std::int32_t>(p.record);
    row.page = p.page;
    row.hits = p.hits;
}

// The rows by comparison: page (biased to unsigned), record index, then hit
// order.
void SortedRows(RowMaker& maker, std::vector<SearchNodeTag>& rows) {
    std::vector<Pending> pending;
    // The rows of a frequent character run to hundreds of megabytes:
    // faulting them in 4 KiB pages costs more than building them.
    engine::ReserveLarge(pending, maker.HitCount());
    Pending row{};
    for (std::size_t i = 0; i < maker.HitCount(); ++i) {
        if (maker.Make(i, row)) pending.push_back(row);
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    engine::ReserveLarge(keyed, pending.size());
    keyed.resize(pending.size());
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const std::uint64_t page = static_cast<std::uint32_t>(pending[k].page) ^ 0x80000000u;
        keyed[k] = {page << 32 | pending[k].record, static_cast<std::uint32_t>(k)};
    }
    std::sort(keyed.begin(), keyed.end());
    engine::ReserveLarge(rows, pending.size());
    // In page order the pending rows are read far apart: they are asked for
    // a few rows ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < keyed.size(); ++at) {
        if (at + kAhead < keyed.size()) __builtin_prefetch(&pending[keyed[at + kAhead].second]);
        Fill(rows.emplace_back(), pending[keyed[at].second]);
    }
}

}  // namespace

std::int64_t BuildRows(const ContentsNodeTag* scope, std::span<const std::uint32_t> hitRecords,
                       std::span<const std::uint32_t> hitPlaces, std::vector<SearchNodeTag>& rows,
                       RowLookup lookup) {
    rows.clear();
    std::int64_t total = 0;
    if (!scope) return total;
    RowMaker maker(*scope, hitRecords, hitPlaces, lookup);

    // First the runs of hits that share their names (those on the pages of
    // one volume, as a search gives them), the spread of the page numbers
    // and whether they allow the counting sort. Within a run a row's page
    // number follows from its record alone, so the rows are then counted
    // and written without another lookup or a copy of every row.
    struct Run {
        Pending names;     // of the run's first hit
        std::size_t from;  // the run's hits: from .. to - 1
        std::size_t to;
    };
    std::vector<Run> runs;
    bool ascending = true;
    std::int64_t low = INT32_MAX;
    std::int64_t high = INT32_MIN;
    std::size_t count = 0;
    Pending row{};
    for (std::size_t i = 0; i < hitRecords.size(); ++i) {
        if (!maker.Make(i, row)) continue;
        if (count > 0) ascending = ascending && row.record >= hitRecords[runs.back().to - 1];
        ++count;
        low = std::min<std::int64_t>(low, row.page);
        high = std::max<std::int64_t>(high, row.page);
        total += row.hits;
        if (!runs.empty()) {
            const Pending& last = runs.back().names;
            if (runs.back().to == i && last.category == row.category && last.title == row.title &&
                last.volume == row.volume) {
                runs.back().to = i + 1;
                continue;
            }
        }
        runs.push_back({row, i, i + 1});
    }
    if (count == 0) return total;
    const auto span = static_cast<std::uint64_t>(high - low) + 1;
    if (!ascending || span > 4 * std::uint64_t{count} + 4096) {
        SortedRows(maker, rows);
        return total;
    }
    // Hit i of a run as its row: the run's names and the hit's own page.
    const auto rowOf = [&](const Run& run, std::size_t i) {
        Pending p = run.names;
        p.record = hitRecords[i];
        if (p.volume) {
            p.page = static_cast<std::int32_t>(p.record + 1u -
                                               static_cast<std::uint32_t>(p.volume->docID) +
                                               p.volume->curFileName);
        }
        p.hits = i < hitPlaces.size() ? static_cast<std::int32_t>(hitPlaces[i]) : 0;
        return p;
    };
    // Each row is written straight into its place: the hits are read in
    // their order, and only the rows, a cache line each, are written far
    // apart (one per volume for each page number).
    std::vector<std::uint32_t> next(static_cast<std::size_t>(span) + 1, 0);
    for (const Run& run : runs) {
        for (std::size_t i = run.from; i < run.to; ++i)
            ++next[static_cast<std::size_t>(rowOf(run, i).page - low) + 1];
    }
    for (std::size_t k = 1; k < next.size(); ++k) next[k] += next[k - 1];
    engine::ReserveLarge(rows, count);
    rows.resize(count);
    for (const Run& run : runs) {
        for (std::size_t i = run.from; i < run.to; ++i) {
            const Pending p = rowOf(run, i);
            Fill(rows[next[static_cast<std::size_t>(p.page - low)]++], p);
        }
    }
    return total;
}

std::string ResultSummaryText(std::int64_t rowCount, std::int64_t places, bool incomplete) {
    return "全部で " + std::to_string(rowCount) + " 頁で、" + std::to_string(places) +
           " 箇所でした。" + (incomplete ? kIncompleteMark : "");
}

}  // namespace panel
