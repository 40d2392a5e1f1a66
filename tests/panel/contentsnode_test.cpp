/*
 * Tests of the node helpers and node storage behind the catalogue tree. FindParentNode must
 * reproduce the parents Catalogue assigns, and FindCatalogueNode returns the first match in
 * pre-order. Holds checks a page range in unsigned arithmetic, and RangeIndex may answer by binary
 * search only for ascending, disjoint ranges. ContentsNodeBlock hands out nodes from a block while
 * it has room and from the heap after that.
 */
#include "panel/contentsnode.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "panel/catalogue.h"
#include "panel/contentsnodeblock.h"
#include "tests/panel/catalogue_builder.h"

namespace panel {
namespace {

using testing::CatalogueBytes;
using testing::Entry;

// Loading the records one by one with FindParentNode over the tree built so
// far gives every record the parent the catalogue gave it.
TEST(FindParentNodeTest, AgreesWithTheCataloguesParentsOnRandomLevels) {
    // Seed 7 gives the same levels on every run, so a failure repeats.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 5);
    Catalogue catalogue;
    // One Catalogue is reloaded each round, so its parents must also come out right after a
    // reload.
    for (int round = 0; round < 40; ++round) {
        std::vector<Entry> entries;
        for (int i = 0; i < 80; ++i) {
            entries.push_back({"e" + std::to_string(i), level(random), i, 1, 1});
        }
        catalogue.LoadRecords(CatalogueBytes(entries));

        // Builds a reference tree beside the catalogue's. A record whose parent is not found stays
        // out of it, so, like a catalogue orphan, it never serves as a parent later.
        ContentsNodeTag root;
        std::vector<const ContentsNodeTag*> parentOfSlot(entries.size() + 1, nullptr);
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const int slot = static_cast<int>(k) + 1;
            const ContentsNodeTag* parent = FindParentNode(root, entries[k].level);
            parentOfSlot[static_cast<std::size_t>(slot)] = parent;
            if (!parent) continue;
            const Entry& e = entries[k];
            auto node = std::make_unique<ContentsNodeTag>(
                CatalogueRecord::Make(e.name, e.level, e.docID, e.docNo, e.curFileName), slot);
            // FindParentNode returns a const pointer into this tree, which is built here and is
            // not const, so casting the const away to add the child is sound.
            const_cast<ContentsNodeTag*>(parent)->AddChild(std::move(node));
        }
        for (int slot = 1; slot < catalogue.RecordCount(); ++slot) {
            const ContentsNodeTag* expected = parentOfSlot[static_cast<std::size_t>(slot)];
            const ContentsNodeTag* actual = catalogue.NodeOfSlot(slot)->parent;
            SCOPED_TRACE("round " + std::to_string(round) + " slot " + std::to_string(slot));
            // The two trees hold distinct nodes, so the test compares slots, not pointers.
            ASSERT_EQ(actual == nullptr, expected == nullptr);
            if (actual) {
                EXPECT_EQ(actual->slot, expected->slot);
            }
        }
    }
}

// Slot 5 differs from slot 2 only in its name, yet the search returns slot 2, so names take no
// part in the match. The last record differs from slot 3 in curFileName and finds nothing.
TEST(FindCatalogueNodeTest, FirstMatchInPreOrder) {
    Catalogue catalogue;
    catalogue.LoadRecords(CatalogueBytes({{"甲", 1, 1, 10, 1},
                                          {"書", 2, 1, 5, 1},
                                          {"巻", 3, 1, 5, 1},
                                          {"乙", 1, 11, 10, 1},
                                          {"同じ書", 2, 1, 5, 1}}));
    // Slot 5 repeats the fields of slot 2: the earlier node wins.
    EXPECT_EQ(FindCatalogueNode(catalogue.RootNode(), catalogue.NodeItem(5)),
              catalogue.NodeOfSlot(2));
    EXPECT_EQ(FindCatalogueNode(catalogue.RootNode(), catalogue.NodeItem(3)),
              catalogue.NodeOfSlot(3));
    EXPECT_EQ(FindCatalogueNode(catalogue.RootNode(), CatalogueRecord::Make("", 3, 1, 5, 2)),
              nullptr);
}

// Holds a node's docID and docNo, a page n, and whether the node should hold n.
struct HoldsCase {
    std::int32_t docID;
    std::int32_t docNo;
    std::uint32_t n;
    bool holds;
};

// A node holds n when docID <= n <= docID + docNo - 1, computed in uint32. With docID 0 and docNo
// 0 the end wraps to 0xFFFFFFFF, so every n is held. With docID -1 and docNo 2 the end wraps to 0,
// so nothing is held.
TEST(ContentsNodeTest, HoldsComparesUnsigned) {
    const HoldsCase cases[] = {
        {101, 10, 100, false},     {101, 10, 101, true},
        {101, 10, 110, true},      {101, 10, 111, false},
        {101, 0, 101, false},      {0, 0, 0, true},  // wraps: all records
        {0, 0, 0xFFFFFFFFu, true}, {-1, 1, 0xFFFFFFFFu, true},
        {-1, 2, 0, false},         {INT32_MAX, INT32_MAX, 0x80000000u, true},
    };
    for (const HoldsCase& c : cases) {
        ContentsNodeTag node;
        node.docID = c.docID;
        node.docNo = c.docNo;
        EXPECT_EQ(node.Holds(c.n), c.holds) << c.docID << " " << c.docNo << " " << c.n;
    }
}

// Build reports Sorted only when the non-empty ranges ascend without overlap, and an empty range
// is ignored. For every page from 0 to 29, Find with and without its flag must give the same node,
// whichever search the index uses.
TEST(RangeIndexTest, BinarySearchOnlyForAscendingDisjointRanges) {
    struct Case {
        std::vector<std::pair<int, int>> ranges;  // docID, docNo
        bool sorted;
    };
    const Case cases[] = {
        {{{1, 10}, {11, 5}, {20, 1}}, true},
        {{{1, 10}, {5, 10}}, false},          // overlap
        {{{11, 5}, {1, 10}}, false},          // descending
        {{{1, 10}, {11, 0}, {11, 3}}, true},  // an empty range takes no part
        {{}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<ContentsNodeTag>> owned;
        std::vector<const ContentsNodeTag*> nodes;
        for (const auto& [docID, docNo] : c.ranges) {
            owned.push_back(std::make_unique<ContentsNodeTag>());
            owned.back()->docID = docID;
            owned.back()->docNo = docNo;
            nodes.push_back(owned.back().get());
        }
        RangeIndex index;
        index.Build(nodes);
        EXPECT_EQ(index.Sorted(), c.sorted);
        for (std::uint32_t n = 0; n < 30; ++n) {
            EXPECT_EQ(index.Find(n), index.Find(n, true)) << n;
        }
    }
}

// Nodes from a block and from the heap mix in one tree; each goes the way it
// came (the sanitizer build checks every free), past the block's room too,
// and a reset block is used again from its start.
TEST(ContentsNodeBlockTest, NodesPastItsRoomComeFromTheHeapAndEachIsFreedItsWay) {
    // With room 0, 2 and 3000, inBlock is true exactly for slots up to the room. Each level adds a
    // block node and an empty heap node beside it, and the same block is reset and reused for each
    // room.
    ContentsNodeBlock block;
    for (const std::size_t room : {std::size_t{0}, std::size_t{2}, std::size_t{3000}}) {
        block.Reset(room);
        auto root = std::make_unique<ContentsNodeTag>();
        ContentsNodeTag* parent = root.get();
        for (int slot = 1; slot <= 5; ++slot) {
            ContentsNodePtr node =
                block.Make(CatalogueRecord::Make("卷" + std::to_string(slot), 3, slot, 1, 1), slot);
            EXPECT_EQ(node->inBlock, static_cast<std::size_t>(slot) <= room) << room << " " << slot;
            EXPECT_EQ(node->slot, slot);
            EXPECT_EQ(node->name, "卷" + std::to_string(slot));
            // AddChild returns the node it added, so the chain grows five levels deep.
            parent = parent->AddChild(std::move(node));
            parent->AddChild(std::make_unique<ContentsNodeTag>());
        }
        EXPECT_EQ(root->children.size(), 1u);
        root.reset();
    }
}

}  // namespace
}  // namespace panel
