/*
 * Builds and searches the tree of catalogue nodes. Each node covers the record numbers docID ..
 * docID + docNo - 1 and owns its children through ContentsNodePtr. Each node also keeps two
 * RangeIndex tables, one over its children and one over its grandchildren, for finding which of
 * them holds a record number. IndexChildRanges fills those tables for a whole tree and has to run
 * again after children are added, since AddChild leaves them untouched. Every walk, destruction
 * included, uses an explicit stack instead of recursion, so a deep tree does not deepen the call
 * stack.
 */
#include "panel/contentsnode.h"

#include <algorithm>
#include <utility>

namespace panel {

namespace {

std::uint32_t FirstRecord(const ContentsNodeTag& node) {
    return static_cast<std::uint32_t>(node.docID);
}

// docID + docNo - 1 in unsigned 32-bit arithmetic: a record may wrap.
std::uint32_t LastRecord(const ContentsNodeTag& node) {
    // With docID 5 and docNo 3 the range is 5..7. With docNo 0 and docID 5 the last is 4, below
    // the first, so Holds is false for every n.
    return static_cast<std::uint32_t>(node.docID) + static_cast<std::uint32_t>(node.docNo) - 1u;
}

}  // namespace

void RangeIndex::Clear() {
    m_lists.reset();
    m_builtEmpty = false;
}

void RangeIndex::Build(const std::vector<const ContentsNodeTag*>& nodes) {
    Clear();
    m_builtEmpty = nodes.empty();
    // With no nodes m_lists stays null, and Find then answers nullptr for every n.
    if (m_builtEmpty) return;
    m_lists = std::make_unique<Lists>();
    Lists& lists = *m_lists;
    lists.nodes = nodes;
    // A node with an empty (wrapped) range never holds a record, so only the
    // others take part in the order check and the binary search.
    lists.sorted = true;
    for (const ContentsNodeTag* node : lists.nodes) {
        const std::uint32_t first = FirstRecord(*node);
        const std::uint32_t last = LastRecord(*node);
        if (first > last) continue;
        // A range must start after the previous kept range ends. With [10,19] then [20,29] the
        // order holds; [10,19] then [15,30] overlap and clear it.
        if (!lists.last.empty() && first <= lists.last.back()) lists.sorted = false;
        lists.first.push_back(first);
        lists.last.push_back(last);
        lists.holders.push_back(node);
    }
    // The partial lists are dropped, so Find falls back to scanning nodes in their given order.
    if (!lists.sorted) {
        lists.first.clear();
        lists.last.clear();
        lists.holders.clear();
    }
}

const ContentsNodeTag* RangeIndex::Find(std::uint32_t n, bool linearOnly) const {
    if (!m_lists) return nullptr;
    const Lists& lists = *m_lists;
    if (lists.sorted && !linearOnly) {
        // Ranges are ascending and disjoint: at most one holds n, and it is
        // the last one starting at or before n.
        const auto it = std::upper_bound(lists.first.begin(), lists.first.end(), n);
        if (it == lists.first.begin()) return nullptr;
        const std::size_t k = static_cast<std::size_t>(it - lists.first.begin()) - 1;
        // With firsts {10,20} and lasts {19,29}, n = 25 gives k = 1 and 25 <= 29, so holders[1] is
        // returned. n = 5 stops at begin, and n = 35 fails the last check.
        return n <= lists.last[k] ? lists.holders[k] : nullptr;
    }
    // Returns the first node in the given order whose range holds n.
    for (const ContentsNodeTag* node : lists.nodes) {
        if (node->Holds(n)) return node;
    }
    return nullptr;
}

ContentsNodeTag::ContentsNodeTag(const CatalogueRecord& record, int fromSlot)
    : name(record.Name()),
      level(record.Level()),
      docID(record.DocID()),
      docNo(record.DocNo()),
      curFileName(record.CurFileName()),
      slot(fromSlot) {}

ContentsNodeTag::~ContentsNodeTag() {
    // Move the whole subtree into a work list so that no destructor recurses.
    std::vector<ContentsNodePtr> pending = std::move(children);
    while (!pending.empty()) {
        // Each node popped here is destroyed at the end of the iteration with its children already
        // moved out, so its own destructor finds nothing to walk.
        ContentsNodePtr node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->children) pending.push_back(std::move(child));
        node->children.clear();
    }
}

bool ContentsNodeTag::Holds(std::uint32_t n) const {
    return FirstRecord(*this) <= n && n <= LastRecord(*this);
}

void ContentsNodeDeleter::operator()(ContentsNodeTag* node) const noexcept {
    // A node placed in the block's storage only has its destructor run, because the block owns
    // that memory. Any other node was allocated with new.
    if (node->inBlock) {
        node->~ContentsNodeTag();
    } else {
        delete node;
    }
}

ContentsNodeTag* ContentsNodeTag::AddChild(ContentsNodePtr child) {
    child->parent = this;
    children.push_back(std::move(child));
    return children.back().get();
}

void IndexChildRanges(ContentsNodeTag& root) {
    std::vector<ContentsNodeTag*> pending{&root};
    std::vector<const ContentsNodeTag*> list;
    while (!pending.empty()) {
        ContentsNodeTag* node = pending.back();
        pending.pop_back();
        list.clear();
        for (const auto& child : node->children) list.push_back(child.get());
        // The child lists are rebuilt from scratch on every call, so calling this again after more
        // AddChild calls brings the tables up to date.
        node->childRanges.Build(list);
        list.clear();
        for (const auto& child : node->children) {
            for (const auto& grandchild : child->children) list.push_back(grandchild.get());
        }
        node->grandchildRanges.Build(list);
        for (const auto& child : node->children) pending.push_back(child.get());
    }
}

const ContentsNodeTag* FindParentNode(const ContentsNodeTag& node, std::int32_t recordLevel) {
    // The level is widened before subtracting, so the lowest int32 level cannot overflow.
    const std::int64_t wanted = static_cast<std::int64_t>(recordLevel) - 1;
    const ContentsNodeTag* found = nullptr;
    // Pre-order walk with an explicit stack (children pushed in reverse), not
    // entering a node that matches: the last match is the answer.
    std::vector<const ContentsNodeTag*> pending{&node};
    while (!pending.empty()) {
        const ContentsNodeTag* current = pending.back();
        pending.pop_back();
        // A matching node's subtree is not entered, and a later match overwrites this one. The
        // answer is the last node of level recordLevel - 1 in pre-order.
        if (current->level == wanted) {
            found = current;
            continue;
        }
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return found;
}

namespace {

const ContentsNodeTag* FindNodeWith(const ContentsNodeTag& node, std::int32_t level,
                                    std::int32_t docID, std::int32_t docNo,
                                    std::uint16_t curFileName) {
    std::vector<const ContentsNodeTag*> pending{&node};
    while (!pending.empty()) {
        const ContentsNodeTag* current = pending.back();
        pending.pop_back();
        // The starting node itself is tested first. Children are pushed in reverse so they pop in
        // file order, and the first node matching all four fields wins.
        if (current->level == level && current->docID == docID && current->docNo == docNo &&
            current->curFileName == curFileName) {
            return current;
        }
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return nullptr;
}

}  // namespace

const ContentsNodeTag* FindCatalogueNode(const ContentsNodeTag& node,
                                         const CatalogueRecord& record) {
    return FindNodeWith(node, record.Level(), record.DocID(), record.DocNo(), record.CurFileName());
}

const ContentsNodeTag* FindCatalogueNode(const ContentsNodeTag& node, const ContentsNodeTag& like) {
    return FindNodeWith(node, like.level, like.docID, like.docNo, like.curFileName);
}

}  // namespace panel
