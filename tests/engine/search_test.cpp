/*
 * Checks CIndex::SearchAnd, SearchOr and SearchTerm against small corpora whose pages are spelled
 * with the letters A to D and '.'. The fixture writes each corpus to a fresh temporary directory
 * and loads it; the search helpers pass the query as a modifiable string, because a search
 * rewrites its spaces in place. Each test then reads the hit pages and counts through the
 * testing_support helpers. The tests cover phrases, the two wildcards, term separators, how AND
 * and OR order and sum hits, refused queries, variant groups and surrogate pairs.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/index.h"
#include "tests/engine/indexfixture.h"
#include "tests/hitarrays.h"

namespace engine {
namespace {

using Pages = std::vector<std::uint32_t>;

// Characters of the test pages: A..D are indexed, '.' (U+3002) is not.
constexpr char32_t A = 0x4E00;
constexpr char32_t B = 0x4E8C;
constexpr char32_t C = 0x4E09;
constexpr char32_t D = 0x56DB;

// Turns "AB.C" into the page text with the characters above.
std::u32string Text(std::string_view letters) {
    std::u32string text;
    for (char ch : letters) {
        switch (ch) {
            case 'A':
                text += A;
                break;
            case 'B':
                text += B;
                break;
            case 'C':
                text += C;
                break;
            case 'D':
                text += D;
                break;
            default:
                text += U'\x3002';
                break;
        }
    }
    return text;
}

// The same for a query: letters become the characters, other units stay.
std::u16string Query(std::string_view letters) {
    std::u16string query;
    for (char ch : letters) {
        switch (ch) {
            case 'A':
                query += static_cast<char16_t>(A);
                break;
            case 'B':
                query += static_cast<char16_t>(B);
                break;
            case 'C':
                query += static_cast<char16_t>(C);
                break;
            case 'D':
                query += static_cast<char16_t>(D);
                break;
            case '.':
                query += u'\x3002';
                break;
            default:
                // The cast through unsigned char turns a byte such as 0xE9 into U+00E9 rather than
                // a sign-extended value.
                query += static_cast<char16_t>(static_cast<unsigned char>(ch));
                break;
        }
    }
    return query;
}

class SearchTest : public ::testing::Test {
  protected:
    // Pages are letter strings as in Text; groups lists variant groups of code points, handed to
    // the corpus writer unchanged.
    void Open(const std::vector<std::string>& pages,
              const std::vector<std::vector<std::uint32_t>>& groups = {}) {
        std::vector<std::u32string> texts;
        for (const std::string& page : pages) texts.push_back(Text(page));
        OpenTexts(texts, groups);
    }
    void OpenTexts(const std::vector<std::u32string>& texts,
                   const std::vector<std::vector<std::uint32_t>>& groups = {}) {
        // A new directory for each call, so a test may open a second corpus; the old one goes when
        // the pointer is replaced.
        m_dir = std::make_unique<enginetest::TempDir>();
        ASSERT_TRUE(enginetest::WriteCorpus(m_dir->Path(), texts, groups));
        ASSERT_TRUE(m_index.Load(m_dir->Path(), "Index", Full));
    }
    // Always counts; the query is a local copy, so the caller's letters are never rewritten.
    int And(std::string_view letters, bool variants = false) {
        std::u16string query = Query(letters);
        return m_index.SearchAnd(query, true, variants);
    }
    int Or(std::string_view letters, bool variants = false) {
        std::u16string query = Query(letters);
        return m_index.SearchOr(query, true, variants);
    }
    Pages HitPages() const { return testing_support::HitPagesOf(m_index); }
    Pages Counts() const { return testing_support::HitCountsOf(m_index); }

    std::unique_ptr<enginetest::TempDir> m_dir;
    CIndex m_index;
};

TEST_F(SearchTest, PhrasesAndCounts) {
    // Page numbers in the cases below are positions in this list, from 0.
    Open({"AAB", "B", "ABA", "AAA", "A.B", "BA"});
    struct Case {
        const char* query;
        Pages pages;
        Pages counts;
    };
    const std::vector<Case> cases = {
        {"A", {0, 2, 3, 4, 5}, {2, 2, 3, 1, 1}},
        {"AA", {0, 3}, {1, 2}},         // two equal characters in a run of three count 2
        {"AB", {0, 2, 4}, {1, 1, 1}},   // the unindexed '.' takes no position
        {"A.B", {0, 2, 4}, {1, 1, 1}},  // nor does it in the query
        {"AAA", {3}, {1}},
        {"AAAA", {}, {}},
        {"D", {}, {}},
        {"BAB", {}, {}},
    };
    for (const Case& c : cases) {
        And(c.query);
        EXPECT_EQ(HitPages(), c.pages) << c.query;
        EXPECT_EQ(Counts(), c.counts) << c.query;
        // HitPageCount agrees with the listed pages; for "A" that is 5.
        EXPECT_EQ(m_index.HitPageCount(), static_cast<std::int32_t>(c.pages.size()));
    }
}

TEST_F(SearchTest, AsteriskReachesZeroTo300Characters) {
    std::vector<std::string> pages;
    // Gaps of 0, 1, 299, 300, 301 and 302 C's give pages 0 to 5; the asterisk reaches 300, so
    // pages 0 to 3 hit.
    for (int gap : {0, 1, 299, 300, 301, 302}) pages.push_back("A" + std::string(gap, 'C') + "B");
    Open(pages);
    And("A*B");
    EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3}));
    And("A**B");
    EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3}));
    // With one C taken, gaps of 1 to 301 fit, which moves the hits to pages 1 to 4.
    And("A?*B");  // the question mark takes one of the characters
    EXPECT_EQ(HitPages(), (Pages{1, 2, 3, 4}));
    And("B*A");
    EXPECT_EQ(HitPages(), Pages{});
    for (const char* same : {"*A", "A*", "**A**", "*A*"}) {
        And(same);
        EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3, 4, 5})) << same;
        EXPECT_EQ(Counts(), (Pages{1, 1, 1, 1, 1, 1})) << same;
    }
}

TEST_F(SearchTest, QuestionMarkStandsForExactlyOneCharacter) {
    Open({"AB", "ACB", "ACCB", "A.CB"});
    for (const char* query : {"A?B",
                              "A\xEF\xBC\x9F"
                              "B"}) {
        // Both passes build "A?B"; when the byte after 'A' is not '?', the query is the fullwidth
        // form, and unit 1 becomes U+FF1F.
        std::u16string q = Query("A?B");
        if (query[1] != '?') q[1] = u'\xFF1F';
        m_index.SearchAnd(q, true, false);
        // Page 3 hits because '.' takes no position, leaving A C B.
        EXPECT_EQ(HitPages(), (Pages{1, 3})) << query;
    }
    And("A??B");
    EXPECT_EQ(HitPages(), Pages{2});
    // At the start or end of a term a question mark asks for nothing.
    And("?A");
    EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3}));
    And("B?");
    EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3}));
    // A term of wildcards alone finds nothing under AND, and under OR it adds nothing to A's
    // pages.
    for (const char* nothing : {"?", "*", "?*?", "**"}) {
        And(nothing);
        EXPECT_EQ(HitPages(), Pages{}) << nothing;
        Or(std::string("A ") + nothing);
        EXPECT_EQ(HitPages(), (Pages{0, 1, 2, 3})) << nothing;
    }
}

TEST_F(SearchTest, AsteriskCountsEveryFirstSegmentOccurrence) {
    // In "AAB" each A reaches the B, so the page counts 2; "AB.AB" counts 2 as well, and "AC" has
    // no B.
    Open({"AAB", "AB.AB", "AC"});
    And("A*B");
    EXPECT_EQ(HitPages(), (Pages{0, 1}));
    EXPECT_EQ(Counts(), (Pages{2, 2}));
}

TEST_F(SearchTest, AsteriskChainFindsTheLaterMiddleOccurrence) {
    // A at 0, B at 10 and at 250, C at 500: only the second B is within 300
    // of both neighbours.
    std::string page =
        "A" + std::string(9, 'D') + "B" + std::string(239, 'D') + "B" + std::string(249, 'D') + "C";
    // The second page checks the same chain with all three characters adjacent.
    Open({page, "ABC"});
    And("A*B*C");
    EXPECT_EQ(HitPages(), (Pages{0, 1}));
    EXPECT_EQ(Counts(), (Pages{1, 1}));
}

TEST_F(SearchTest, TermSeparators) {
    Open({"A", "B", "AB", "C"});
    for (const char* query : {"A B", "A  B", " A B ", "  A   B  "}) {
        // CountTerms ignores empty terms between repeated spaces and at either end, so every form
        // gives 2.
        EXPECT_EQ(m_index.CountTerms(Query(query)), 2) << query;
        And(query);
        EXPECT_EQ(HitPages(), Pages{2}) << query;
        // The AND count sums both terms: 1 for A plus 1 for B on page 2.
        EXPECT_EQ(Counts(), Pages{2}) << query;
    }
    // An ideographic space separates terms too.
    std::u16string query = Query("A") + u"\x3000" + Query("B");
    m_index.SearchAnd(query, true, false);
    EXPECT_EQ(HitPages(), Pages{2});
}

TEST_F(SearchTest, AndOrOrderAndCounts) {
    // A is on pages 2 to 4, B on 0 and 3, C on 1, and D on none.
    Open({"B", "C", "AA", "ABB", "A"});
    struct Case {
        bool isAnd;
        const char* query;
        Pages pages;
        Pages counts;
    };
    const std::vector<Case> cases = {
        {true, "A D", {}, {}},
        {false, "A D", {2, 3, 4}, {2, 1, 1}},
        {false, "D A", {2, 3, 4}, {2, 1, 1}},
        {true, "A B", {3}, {3}},
        {true, "B A", {3}, {3}},
        // B occurs before A's first page: A's pages first, then B's new one
        // with B's count alone.
        {false, "A B", {2, 3, 4, 0}, {2, 3, 1, 1}},
        {false, "B A", {0, 3, 2, 4}, {1, 3, 2, 1}},
        {false, "A B C", {2, 3, 4, 0, 1}, {2, 3, 1, 1, 1}},
        {true, "A A", {2, 3, 4}, {4, 2, 2}},
        {false, "A A", {2, 3, 4}, {4, 2, 2}},
    };
    for (const Case& c : cases) {
        const int result = c.isAnd ? And(c.query) : Or(c.query);
        EXPECT_EQ(HitPages(), c.pages) << c.query << (c.isAnd ? " and" : " or");
        EXPECT_EQ(Counts(), c.counts) << c.query << (c.isAnd ? " and" : " or");
        // Only an empty AND result is checked against the return value.
        if (c.isAnd && c.pages.empty()) {
            EXPECT_EQ(result, 0);  // the term without pages runs first and ends the search
        }
    }
}

TEST_F(SearchTest, WithoutCountingTheCountsStayEmpty) {
    Open({"B", "AB", "A"});
    std::u16string query = Query("A B");
    m_index.SearchOr(query, false, false);
    // OR keeps A's pages first, then adds B's new page 0.
    EXPECT_EQ(HitPages(), (Pages{1, 2, 0}));
    EXPECT_TRUE(Counts().empty());
    query = Query("A B");
    m_index.SearchAnd(query, false, false);
    EXPECT_EQ(HitPages(), Pages{1});
    EXPECT_TRUE(Counts().empty());
    // Counts that do not pair with the pages end an intersecting term.
    EXPECT_EQ(m_index.SearchTerm(Query("A"), Intersect, true, false), 0);
    // The AND search just before ran without counts, so there are none to pair with this term's
    // counts.
    EXPECT_TRUE(HitPages().empty());
}

TEST_F(SearchTest, RefusedQueriesLeaveHitListAndQueryAlone) {
    Open({"A", "AB"});
    // The hits of this search, pages 0 and 1 with a count of 1 each, must survive every refused
    // query below.
    And("A");
    const Pages before = HitPages();
    // 300 characters and 18 question marks, 318 units; the case below adds one more A to the term.
    const std::u16string tooLong = Query(std::string(300, 'A') + std::string(18, '?'));
    // 301 characters in one term are refused as too many parts rather than too long.
    const std::u16string tooMany = Query(std::string(301, 'A'));
    struct Case {
        std::u16string query;
        SearchStatus status;
    };
    const std::vector<Case> cases = {
        {u"", SearchStatus::Refused},
        {u"   ", SearchStatus::Refused},
        {Query("A x"), SearchStatus::Refused},
        {Query("A 1"), SearchStatus::Refused},
        {Query("A\xE9"), SearchStatus::Refused},
        {Query("A") + u'\0', SearchStatus::Refused},
        {Query("A ") + tooLong + Query("A"), SearchStatus::TermTooLong},
        {Query("A ") + tooMany, SearchStatus::TooManyParts},
        {Query(std::string(160, 'A')) + u"*" + Query(std::string(160, 'A')),
         SearchStatus::TermTooLong},
    };
    for (const Case& c : cases) {
        for (bool isAnd : {true, false}) {
            std::u16string query = c.query;
            // Each case runs under both AND and OR and must return 0.
            const int result = isAnd ? m_index.SearchAnd(query, true, false)
                                     : m_index.SearchOr(query, true, false);
            EXPECT_EQ(result, 0);
            EXPECT_EQ(m_index.LastStatus(), c.status);
            EXPECT_STRNE(SearchStatusMessage(c.status), "");
            EXPECT_EQ(query, c.query);  // spaces are not rewritten
            EXPECT_EQ(HitPages(), before);
            EXPECT_EQ(Counts(), (Pages{1, 1}));
        }
    }
    // The largest terms that fit are searched.
    for (const std::u16string& fits :
         {Query(std::string(300, 'A') + std::string(18, '?')), Query(std::string(300, 'A')),
          Query("A*" + std::string(150, 'B') + "*****") + Query(std::string(400, '.'))}) {
        // The third term is far longer in units than the refused ones yet fits, so not every unit
        // counts against the limit.
        std::u16string query = fits;
        m_index.SearchAnd(query, true, false);
        EXPECT_EQ(m_index.LastStatus(), SearchStatus::Ok);
        // No page holds 300 A's in a row, so the search runs and finds nothing.
        EXPECT_EQ(HitPages(), Pages{});
    }
}

TEST_F(SearchTest, SpacesBecomeIdeographicSpacesInPlace) {
    Open({"AB"});
    for (bool isAnd : {true, false}) {
        std::u16string query = Query(" A  B ");
        isAnd ? m_index.SearchAnd(query, true, false) : m_index.SearchOr(query, true, false);
        // Each space, leading, doubled or trailing, becomes one U+3000; nothing is removed.
        EXPECT_EQ(query, u"\x3000" + Query("A") + u"\x3000\x3000" + Query("B") + u"\x3000");
        // Searching the rewritten string again gives the same result.
        isAnd ? m_index.SearchAnd(query, true, false) : m_index.SearchOr(query, true, false);
        EXPECT_EQ(HitPages(), Pages{0});
        // Page 0 counts 1 for A plus 1 for B.
        EXPECT_EQ(Counts(), Pages{2});
    }
}

TEST_F(SearchTest, VariantsReadTheGroupPostings) {
    // The groups pair B with C and A with D; A and D are the second group.
    Open({"A", "D", "B", "AD"}, {{B, C}, {A, D}});
    int code = 0;
    ASSERT_TRUE(m_index.MapVariant(D, code));
    // The second group, index 1, maps to one past kVariantCodeBase.
    EXPECT_EQ(code, kVariantCodeBase + 1);
    And("A");
    EXPECT_EQ(HitPages(), (Pages{0, 3}));
    And("A", true);
    EXPECT_EQ(HitPages(), (Pages{0, 1, 3}));
    // With variants, page 3 "AD" counts 2, one for A and one for D.
    EXPECT_EQ(Counts(), (Pages{1, 1, 2}));
    And("DA", true);
    EXPECT_EQ(HitPages(), Pages{3});
    And("C", true);
    EXPECT_EQ(HitPages(), Pages{2});
}

TEST_F(SearchTest, VariantGroupsBeyondTheTablesHaveNoPostings) {
    // Every group but the last holds only U+3400, which pushes A's group past kMaxVariantGroups.
    std::vector<std::vector<std::uint32_t>> groups(kMaxVariantGroups + 5, {0x3400});
    groups.back() = {A};
    Open({"A"}, groups);
    int code = 0;
    ASSERT_TRUE(m_index.MapVariant(A, code));
    // Such a code lies outside the code tables, so a variant search for A finds no postings, while
    // a plain one still finds page 0.
    EXPECT_GE(code, kCodeCount);
    And("A", true);
    EXPECT_EQ(HitPages(), Pages{});
    And("A", false);
    EXPECT_EQ(HitPages(), Pages{0});
}

TEST_F(SearchTest, CharactersOutsideTheBasicPlane) {
    const std::u32string page = {A, 0x20000, 0x2F800, U'\x3002', B};
    OpenTexts({page});
    // A surrogate pair for U+20000 and one for U+2F800 stand between A and B, matching the page,
    // where '.' takes no position.
    std::u16string query = u"\x4E00\xD840\xDC00\xD87E\xDC00\x4E8C";
    m_index.SearchAnd(query, true, false);
    EXPECT_EQ(HitPages(), Pages{0});
    // An emoji (not indexed) and a lone surrogate are dropped from the term.
    query = u"\xD840\xDC00\xD83D\xDE00\xDC00\xD87E\xDC00";
    m_index.SearchAnd(query, true, false);
    EXPECT_EQ(HitPages(), Pages{0});
}

TEST(SearchUnloadedTest, AnUnloadedIndexFindsNothing) {
    CIndex index;
    // The index is never loaded; the search still returns 0 with status Ok and rewrites the space
    // to U+3000.
    std::u16string query = u"\x4E00 \x4E8C";
    EXPECT_EQ(index.SearchOr(query, true, false), 0);
    EXPECT_EQ(index.LastStatus(), SearchStatus::Ok);
    EXPECT_TRUE(index.GetHitPages().empty());
    EXPECT_EQ(query, u"\x4E00\x3000\x4E8C");
}

}  // namespace
}  // namespace engine
