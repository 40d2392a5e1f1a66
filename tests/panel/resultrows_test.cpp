/*
 * Checks BuildRows, which takes a catalogue scope node, a list of hit record indexes and a
 * parallel list of per-hit counts, and fills a vector with one row per hit in the scope, naming
 * its category, title and volume and the page within that volume, and returns the sum of the
 * counts it kept. The fixtures load catalogues from entries of name, level, first record
 * (1-based), record count and first page, while hits use 0-based record indexes. Both lookups,
 * indexed and linear, must give the same rows, ordered by page, then record, then hit.
 * ResultSummaryText is checked last.
 */
#include "panel/resultrows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>
#include <vector>

#include "panel/catalogue.h"
#include "tests/panel/catalogue_builder.h"

namespace panel {
namespace {

using testing::CatalogueBytes;
using testing::Entry;

// Rows as (category, title, volume, page, record, hits) for comparisons.
using Row = std::tuple<std::string, std::string, std::string, int, int, int>;

// Turns rows into tuples so EXPECT_EQ can compare whole lists and print them; recordIndex fills
// the fifth field.
std::vector<Row> Flat(const std::vector<SearchNodeTag>& rows) {
    std::vector<Row> flat;
    for (const SearchNodeTag& r : rows) {
        flat.emplace_back(r.category, r.title, r.volume, r.page, r.recordIndex, r.hits);
    }
    return flat;
}

// 經部 covers records 1..300: 周易 1..100 (two volumes), 尚書 101..250 with
// one volume 101..200 starting at page 5, and 251..300 in no title.
class BuildRowsTest : public ::testing::Test {
  protected:
    // Slots follow load order: 1 經部, 2 周易, 3 卷一, 4 卷二, 5 尚書, 6 虞書. Record index 102 is record 103,
    // the third of 虞書 (101..), so its page is 5 + 2 = 7.
    void SetUp() override {
        catalogue.LoadRecords(CatalogueBytes({{"經部", 1, 1, 300, 1},
                                              {"周易", 2, 1, 100, 1},
                                              {"卷一", 3, 1, 50, 1},
                                              {"卷二", 3, 51, 50, 1},
                                              {"尚書", 2, 101, 150, 1},
                                              {"虞書", 3, 101, 100, 5}}));
    }

    // Uses BuildRows' default lookup; the returned place total is stored only when a pointer is
    // given.
    std::vector<Row> Rows(int slot, std::int64_t* total = nullptr) {
        std::vector<SearchNodeTag> rows;
        const std::int64_t places =
            BuildRows(catalogue.ScopeNode(slot), hitRecords, hitPlaces, rows);
        if (total) *total = places;
        return Flat(rows);
    }

    Catalogue catalogue;
    // Record indexes (0-based): 0 卷一, 60 卷二, 102 虞書, 210 尚書 without a
    // volume, 260 no title, 400 outside the category.
    std::vector<std::uint32_t> hitRecords = {400, 260, 102, 210, 60, 0};
    // Parallel to hitRecords: hitPlaces[i] is the count for hitRecords[i], so record 400 carries 9
    // and record 0 carries 6.
    std::vector<std::uint32_t> hitPlaces = {9, 2, 3, 4, 5, 6};
};

// The whole corpus (the root) lists every hit, also one outside every
// category, named through category, title and volume, in both lookups.
TEST_F(BuildRowsTest, WholeCorpusListsEveryHit) {
    for (RowLookup lookup : {RowLookup::Indexed, RowLookup::Linear}) {
        std::vector<SearchNodeTag> rows;
        const std::int64_t total =
            BuildRows(catalogue.ScopeNode(kWholeCorpusSlot), hitRecords, hitPlaces, rows, lookup);
        // 9 + 2 + 3 + 4 + 5 + 6: the hit at 400, outside every category, still counts at the root.
        EXPECT_EQ(total, 29);
        // Hits with no volume get page 0 and so sort before every paged row, among themselves by
        // record: 210, 260, 400.
        EXPECT_EQ(Flat(rows), (std::vector<Row>{
                                  {"經部", "尚書", "", 0, 210, 4},
                                  {"經部", "", "", 0, 260, 2},
                                  {"", "", "", 0, 400, 9},
                                  {"經部", "周易", "卷一", 1, 0, 6},
                                  {"經部", "尚書", "虞書", 7, 102, 3},
                                  {"經部", "周易", "卷二", 11, 60, 5},
                              }));
    }
    EXPECT_EQ(catalogue.TreePath(kWholeCorpusSlot), "全体");
    EXPECT_FALSE(catalogue.HoldsEntry(kWholeCorpusSlot));
}

TEST_F(BuildRowsTest, CategoryScopeNamesTitleAndVolumeAndKeepsHitsOutsideThem) {
    std::int64_t total = 0;
    // Record 400 lies past 經部's records 1..300 and is dropped, along with its 9 places.
    EXPECT_EQ(Rows(1, &total), (std::vector<Row>{
                                   {"經部", "尚書", "", 0, 210, 4},
                                   {"經部", "", "", 0, 260, 2},
                                   {"經部", "周易", "卷一", 1, 0, 6},
                                   {"經部", "尚書", "虞書", 7, 102, 3},
                                   {"經部", "周易", "卷二", 11, 60, 5},
                               }));
    EXPECT_EQ(total, 4 + 2 + 6 + 3 + 5);
}

TEST_F(BuildRowsTest, TitleScopeNamesItsCategoryAndVolume) {
    std::int64_t total = 0;
    // Slot 5 is 尚書 (records 101..250), so only indexes 102 and 210 fall inside it, giving 3 + 4
    // places.
    EXPECT_EQ(Rows(5, &total), (std::vector<Row>{
                                   {"經部", "尚書", "", 0, 210, 4},
                                   {"經部", "尚書", "虞書", 7, 102, 3},
                               }));
    EXPECT_EQ(total, 7);
}

TEST_F(BuildRowsTest, VolumeScopeNamesItsTitleAndCategory) {
    // Slot 6 is 虞書 and slot 4 is 卷二; each row still names the title and category above its volume.
    EXPECT_EQ(Rows(6), (std::vector<Row>{{"經部", "尚書", "虞書", 7, 102, 3}}));
    EXPECT_EQ(Rows(4), (std::vector<Row>{{"經部", "周易", "卷二", 11, 60, 5}}));
}

TEST_F(BuildRowsTest, MissingHitCountsCountAsZeroAndNoScopeGivesNoRows) {
    // Only the first two hits (400 and 260) keep a count, so record 102, the third hit, gets 0 and
    // the total is 0.
    hitPlaces.resize(2);
    std::int64_t total = -1;
    const std::vector<Row> rows = Rows(6, &total);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(std::get<5>(rows[0]), 0);
    EXPECT_EQ(total, 0);

    // Prefilled so the test shows that a null scope still empties the output vector.
    std::vector<SearchNodeTag> none = {SearchNodeTag{}};
    EXPECT_EQ(BuildRows(nullptr, hitRecords, hitPlaces, none), 0);
    EXPECT_TRUE(none.empty());
}

TEST(BuildRowsPageTest, PageNumberFollowsTheVolumesFirstPage) {
    Catalogue catalogue;
    catalogue.LoadRecords(
        CatalogueBytes({{"類", 1, 101, 10, 1}, {"書", 2, 101, 10, 1}, {"巻", 3, 101, 10, 5}}));
    const std::vector<std::uint32_t> records = {102};
    const std::vector<std::uint32_t> places = {1};
    for (int slot = 1; slot <= 3; ++slot) {
        std::vector<SearchNodeTag> rows;
        BuildRows(catalogue.ScopeNode(slot), records, places, rows);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].page, 7) << slot;
    }
}

TEST(BuildRowsOrderTest, PagesAscendThenRecordIndexes) {
    Catalogue catalogue;
    // 甲 holds records 1..10, 乙 11..20 and 丙 21..40, from page 3; record index 20 is 丙's first
    // record, so it is page 3, like index 2 in 甲.
    catalogue.LoadRecords(CatalogueBytes({{"類", 1, 1, 40, 1},
                                          {"書", 2, 1, 40, 1},
                                          {"甲", 3, 1, 10, 1},
                                          {"乙", 3, 11, 10, 1},
                                          {"丙", 3, 21, 20, 3}}));
    // Records 20 and 2 are page 3 of 丙 and of 甲; records 10 and 0 are page
    // 1 of 乙 and of 甲. Hits in record order, as a search gives them, and
    // out of it give the same rows.
    for (const std::vector<std::uint32_t>& records :
         {std::vector<std::uint32_t>{20, 10, 2, 0}, std::vector<std::uint32_t>{0, 2, 10, 20}}) {
        const std::vector<std::uint32_t> places = {1, 1, 1, 1};
        std::vector<SearchNodeTag> rows;
        BuildRows(catalogue.ScopeNode(1), records, places, rows);
        std::vector<std::pair<int, int>> order;
        for (const SearchNodeTag& row : rows) order.emplace_back(row.page, row.recordIndex);
        EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 0}, {1, 10}, {3, 2}, {3, 20}}));
    }
}

// Rows ascend by page, then record, then hit order, whether the hits come
// in record order (with repeats) or not, and whatever the page numbers'
// spread: a volume starting at page 65,000 beside one at page 1.
TEST(BuildRowsOrderTest, RowsFollowPageRecordAndHitOrder) {
    // Fixed seed, so a failing round repeats exactly.
    std::mt19937 random(5);
    std::uniform_int_distribution<std::uint32_t> record(0, 79);
    for (int round = 0; round < 200; ++round) {
        Catalogue catalogue;
        catalogue.LoadRecords(
            CatalogueBytes({{"類", 1, 1, 80, 1},
                            {"書", 2, 1, 80, 1},
                            {"甲", 3, 1, 30, 1},
                            {"乙", 3, 31, 30, static_cast<std::uint16_t>(round % 2 ? 65000 : 2)},
                            {"丙", 3, 61, 20, 7}}));
        // Between 1 and 120 hits, drawn with repeats from records 0..79.
        std::vector<std::uint32_t> records(1 + random() % 120);
        for (auto& r : records) r = record(random);
        // Rounds 0 and 1 of every four sort the hits, as a search would give them; the others
        // leave them in draw order.
        if (round % 4 < 2) std::sort(records.begin(), records.end());
        std::vector<std::uint32_t> places(records.size());
        // Each hit's count is its position, so repeated records still have distinct hits and the
        // strict ordering below can hold.
        for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<std::uint32_t>(i);
        std::vector<SearchNodeTag> rows;
        BuildRows(catalogue.ScopeNode(1), records, places, rows);
        ASSERT_EQ(rows.size(), records.size());
        for (std::size_t k = 1; k < rows.size(); ++k) {
            const auto key = [](const SearchNodeTag& r) {
                return std::tuple(r.page, r.recordIndex, r.hits);
            };
            // Strictly less: two rows for the same record must differ in hits, which here means
            // they keep hit order.
            ASSERT_LT(key(rows[k - 1]), key(rows[k])) << "round " << round << " row " << k;
        }
        // Each row keeps its own volume's name and page, whatever the rows
        // around it in the hit order.
        for (const SearchNodeTag& row : rows) {
            const int r = row.recordIndex;
            const std::string_view volume = r < 30 ? "甲" : r < 60 ? "乙" : "丙";
            const int first = r < 30 ? 1 : r < 60 ? (round % 2 ? 65000 : 2) : 7;
            // 0-based index ranges: 甲 0..29, 乙 30..59, 丙 60..79; for example, record 31 in an odd
            // round is page 65000 + 1.
            const int start = r < 30 ? 0 : r < 60 ? 30 : 60;
            ASSERT_EQ(row.volume, volume) << "round " << round << " record " << r;
            ASSERT_EQ(row.page, first + r - start) << "round " << round << " record " << r;
        }
    }
}

TEST(BuildRowsOddScopeTest, ScopesOffTheThreeLevelsNeverCrash) {
    Catalogue catalogue;
    // A level-0 entry with an empty range, and a level-4 節 under the volume, lie outside the
    // category, title and volume levels.
    catalogue.LoadRecords(CatalogueBytes({{"", 0, 0, 0, 0},  // matches the root
                                          {"類", 1, 1, 40, 1},
                                          {"書", 2, 1, 40, 1},
                                          {"巻", 3, 1, 40, 2},
                                          {"節", 4, 1, 20, 1}}));
    const std::vector<std::uint32_t> records = {0, 5, 30};
    const std::vector<std::uint32_t> places = {1, 2, 3};
    std::vector<SearchNodeTag> rows;
    // Slot 1 is 類: all three hits lie in records 1..40, so three rows and 1 + 2 + 3 places.
    EXPECT_EQ(BuildRows(catalogue.ScopeNode(1), records, places, rows), 6);
    EXPECT_EQ(rows.size(), 3u);
    // Slot 5 is 節 (records 1..20): hits 0 and 5 remain, and the rows vector is replaced, not
    // appended to.
    BuildRows(catalogue.ScopeNode(5), records, places, rows);
    ASSERT_EQ(rows.size(), 2u);
    // Record index 5 is the sixth record of 巻, which starts at page 2, so the row shows page 2 + 5
    // = 7 and names the levels above 節.
    EXPECT_EQ(Flat(rows)[1], (Row{"類", "書", "巻", 7, 5, 2}));
}

// Random catalogues: categories of titles of volumes, with ranges either laid
// out as the corpus builder writes them (ascending, disjoint, gaps allowed)
// or drawn at random (overlaps, disorder, empty and wrapping ranges).
std::vector<Entry> RandomCatalogue(std::mt19937& random, bool ordered) {
    std::uniform_int_distribution<int> count(0, 6);
    std::uniform_int_distribution<int> span(0, 40);
    std::uniform_int_distribution<int> start(-2, 400);
    std::vector<Entry> entries;
    int next = 1;
    const auto range = [&](int size) {
        // Unordered: start from -2 to 400 and count from -2 to 38, so ranges can be empty or
        // negative.
        if (!ordered) return std::pair<int, int>{start(random), span(random) - 2};
        // Ordered: leaves a gap of 0 to 2 records after the last range and moves next past the new
        // one.
        const std::pair<int, int> r{next + span(random) % 3, size};
        next = r.first + size;
        return r;
    };
    // One to three categories, since count % 3 lies in 0..2.
    const int categories = 1 + count(random) % 3;
    for (int c = 0; c < categories; ++c) {
        const int titleCount = count(random);
        const std::size_t categoryAt = entries.size();
        const int categoryFirst = next;
        entries.push_back({"類" + std::to_string(c), 1, 0, 0, 1});
        for (int t = 0; t < titleCount; ++t) {
            const int volumeCount = count(random);
            const std::size_t titleAt = entries.size();
            const int titleFirst = next;
            entries.push_back({"書" + std::to_string(t), 2, 0, 0, 1});
            for (int v = 0; v < volumeCount; ++v) {
                const auto [docID, docNo] = range(1 + span(random));
                entries.push_back({"巻" + std::to_string(v), 3, docID, docNo,
                                   static_cast<std::uint16_t>(span(random))});
            }
            // In ordered mode range(0) only shifts next by a gap, so the title spans its volumes,
            // that gap, and maybe one more record.
            const auto [docID, docNo] = range(0);
            entries[titleAt].docID = ordered ? titleFirst : docID;
            entries[titleAt].docNo = ordered ? next - titleFirst + span(random) % 2 : docNo;
            next += ordered ? entries[titleAt].docNo - (next - titleFirst) : 0;
        }
        // The category likewise spans its titles plus a gap, and one more record, which next then
        // skips.
        const auto [docID, docNo] = range(0);
        entries[categoryAt].docID = ordered ? categoryFirst : docID;
        entries[categoryAt].docNo = ordered ? next - categoryFirst + 1 : docNo;
        next += ordered ? 1 : 0;
    }
    return entries;
}

TEST(BuildRowsLookupTest, IndexedLookupGivesTheRowsOfTheLinearScan) {
    std::mt19937 random(11);
    std::uniform_int_distribution<std::uint32_t> record(0, 450);
    int sortedScopes = 0;
    // One catalogue is reloaded every round, so LoadRecords must replace what the previous round
    // loaded.
    Catalogue catalogue;
    for (int round = 0; round < 300; ++round) {
        const bool ordered = round % 2 == 0;
        catalogue.LoadRecords(CatalogueBytes(RandomCatalogue(random, ordered)));
        std::vector<std::uint32_t> records(200);
        std::vector<std::uint32_t> places(200);
        for (auto& r : records) r = record(random);
        // A search gives its hits ascending, in runs on the pages of one
        // volume; the lookup of the last node is then reused.
        if (round % 4 < 2) std::sort(records.begin(), records.end());
        // Appended after places was sized, so this 201st hit has no count and lies past every
        // range.
        records.push_back(0xFFFFFFFFu);
        for (std::size_t i = 0; i < places.size(); ++i) places[i] = static_cast<std::uint32_t>(i);
        // Slot 0 is taken as the root node; other slots can give a null scope, which both lookups
        // must treat alike.
        for (int slot = 0; slot < catalogue.RecordCount(); ++slot) {
            const ContentsNodeTag* scope =
                slot == 0 ? &catalogue.RootNode() : catalogue.ScopeNode(slot);
            // Counts ordered category scopes that have grandchild range indexes, which must be
            // sorted, so the sorted path is surely exercised.
            if (ordered && scope && scope->level == 1 && scope->grandchildRanges.Size() > 0) {
                EXPECT_TRUE(scope->childRanges.Sorted());
                EXPECT_TRUE(scope->grandchildRanges.Sorted());
                ++sortedScopes;
            }
            std::vector<SearchNodeTag> indexed;
            std::vector<SearchNodeTag> linear;
            const auto a = BuildRows(scope, records, places, indexed, RowLookup::Indexed);
            const auto b = BuildRows(scope, records, places, linear, RowLookup::Linear);
            ASSERT_EQ(Flat(indexed), Flat(linear)) << "round " << round << " slot " << slot;
            ASSERT_EQ(a, b);
        }
    }
    // Ensures enough rounds reached sorted range indexes for the comparison to cover that path.
    EXPECT_GT(sortedScopes, 50);
}

// Nodes built by hand with AddChild have no range indexes, so BuildRows must walk the children in
// order.
TEST(BuildRowsLookupTest, ATreeWithoutRangeIndexesIsScannedInOrder) {
    ContentsNodeTag category;
    category.name = "類";
    category.level = 1;
    category.docID = 1;
    category.docNo = 20;
    auto title = std::make_unique<ContentsNodeTag>();
    title->name = "書";
    title->level = 2;
    title->docID = 1;
    title->docNo = 20;
    auto volume = std::make_unique<ContentsNodeTag>();
    volume->name = "巻";
    volume->level = 3;
    volume->docID = 1;
    volume->docNo = 20;
    // Acts as the volume's first page: record index 4 is the fifth record, giving page 1 + 4 = 5.
    volume->curFileName = 1;
    title->AddChild(std::move(volume));
    category.AddChild(std::move(title));

    const std::vector<std::uint32_t> records = {4};
    const std::vector<std::uint32_t> places = {1};
    std::vector<SearchNodeTag> rows;
    BuildRows(&category, records, places, rows);
    EXPECT_EQ(Flat(rows), (std::vector<Row>{{"類", "書", "巻", 5, 4, 1}}));
}

TEST(ResultSummaryTextTest, NamesRowsAndPlaces) {
    // The first number is the page count and the second the place count; zeros are printed as they
    // are.
    EXPECT_EQ(ResultSummaryText(250, 1234), "全部で 250 頁で、1234 箇所でした。");
    EXPECT_EQ(ResultSummaryText(0, 0), "全部で 0 頁で、0 箇所でした。");
}

}  // namespace
}  // namespace panel
