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

// The page numbers of pending span low .. low + span - 1, and the hits come
// ascending by record, as a search gives them: a stable counting sort by page
// alone then gives the row order in linear time. Page numbers spread far
// wider than the rows would make its table cost more than it saves.
bool CountingSortable(const std::vector<Pending>& pending, std::int64_t& low, std::size_t& span) {
    if (pending.empty()) return false;
    std::int64_t high = pending[0].page;
    low = pending[0].page;
    for (std::size_t k = 1; k < pending.size(); ++k) {
        if (pending[k].record < pending[k - 1].record) return false;
        low = std::min<std::int64_t>(low, pending[k].page);
        high = std::max<std::int64_t>(high, pending[k].page);
    }
    const auto wide = static_cast<std::uint64_t>(high - low) + 1;
    if (wide > 4 * std::uint64_t{pending.size()} + 4096) return false;
    span = static_cast<std::size_t>(wide);
    return true;
}

// The indexes of pending in row order, by comparison: page (biased to
// unsigned), record index, then hit order.
std::vector<std::uint32_t> SortedOrder(const std::vector<Pending>& pending) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed;
    engine::ReserveLarge(keyed, pending.size());
    keyed.resize(pending.size());
    for (std::size_t k = 0; k < pending.size(); ++k) {
        const std::uint64_t page = static_cast<std::uint32_t>(pending[k].page) ^ 0x80000000u;
        keyed[k] = {page << 32 | pending[k].record, static_cast<std::uint32_t>(k)};
    }
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> order;
    engine::ReserveLarge(order, pending.size());
    order.resize(pending.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) order[k] = keyed[k].second;
    return order;
}

void Fill(SearchNodeTag& row, const Pending& p) {
    row.category = NameOf(p.category);
    row.title = NameOf(p.title);
    row.volume = NameOf(p.volume);
    row.recordIndex = static_cast<std::int32_t>(p.record);
    row.page = p.page;
    row.hits = p.hits;
}

}  // namespace

std::int64_t BuildRows(const ContentsNodeTag* scope, std::span<const std::uint32_t> hitRecords,
                       std::span<const std::uint32_t> hitPlaces, std::vector<SearchNodeTag>& rows,
                       RowLookup lookup) {
    rows.clear();
    std::int64_t total = 0;
    if (!scope) return total;
    ScopeLookup find(*scope, lookup);
    const bool wholeCorpus = scope->wholeCorpus;

    // The rows are first gathered as small records and put in order, so
    // that each row is written once, into its final place.
    std::vector<Pending> pending;
    // The rows of a frequent character run to hundreds of megabytes:
    // faulting them in 4 KiB pages costs more than building them.
    engine::ReserveLarge(pending, hitRecords.size());
    for (std::size_t i = 0; i < hitRecords.size(); ++i) {
        const std::uint32_t r = hitRecords[i];
        const std::uint32_t n = r + 1u;
        if (!wholeCorpus && !scope->Holds(n)) continue;

        Pending row{nullptr, nullptr, nullptr, 0, r, 0};
        if (wholeCorpus) {
            row.category = find.Child(n);
            row.title = find.ChildOf(0, row.category, n);
            row.volume = find.ChildOf(1, row.title, n);
        } else {
            NameByScope(*scope, find, n, row.category, row.title, row.volume);
        }
        if (row.volume) {
            row.page = static_cast<std::int32_t>(n - static_cast<std::uint32_t>(row.volume->docID) +
                                                 row.volume->curFileName);
        }
        row.hits = i < hitPlaces.size() ? static_cast<std::int32_t>(hitPlaces[i]) : 0;
        total += row.hits;
        pending.push_back(row);
    }

    std::int64_t low = 0;
    std::size_t span = 0;
    if (CountingSortable(pending, low, span)) {
        // Each row is written straight into its place: the pending rows are
        // read in their order, and only the rows, a cache line each, are
        // written far apart (one per volume for each page number).
        std::vector<std::uint32_t> next(span + 1, 0);
        for (const Pending& p : pending) ++next[static_cast<std::size_t>(p.page - low) + 1];
        for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
        engine::ReserveLarge(rows, pending.size());
        rows.resize(pending.size());
        for (const Pending& p : pending)
            Fill(rows[next[static_cast<std::size_t>(p.page - low)]++], p);
        return total;
    }
    const std::vector<std::uint32_t> order = SortedOrder(pending);
    engine::ReserveLarge(rows, pending.size());
    // In page order the pending rows are read far apart: they are asked for
    // a few rows ahead.
    constexpr std::size_t kAhead = 16;
    for (std::size_t at = 0; at < order.size(); ++at) {
        if (at + kAhead < order.size()) __builtin_prefetch(&pending[order[at + kAhead]]);
        Fill(rows.emplace_back(), pending[order[at]]);
    }
    return total;
}

std::string ResultSummaryText(std::int64_t rowCount, std::int64_t places, bool incomplete) {
    return "全部で " + std::to_string(rowCount) + " 頁で、" + std::to_string(places) +
           " 箇所でした。" + (incomplete ? kIncompleteMark : "");
}

}  // namespace panel
