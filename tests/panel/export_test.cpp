// Export files read back equal to what was written, whatever the names
// hold; the citation line; the distribution's totals and its top titles.
#include "panel/export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/distribution.h"

namespace panel {
namespace {

// Fields hold tabs, quotes, commas, line breaks, CR LF, spaces at the ends and empty strings, and
// each must survive writing and reparsing in both formats.
TEST(Export, EveryFieldReadsBackInBothFormats) {
    const std::vector<ExportRow> rows = {
        {"経部", "詩経", "巻一", 1, 0, 4, "關關雎鳩，", "在河", "之洲。"},
        {"tab\there", "quote \"q\"", "comma, here", 12, 7, 1, "", "明月", ""},
        {"line\nbreak", "\"", ",\t,", -1, 2, 0, "\"\"", "a\r\nb", " end "},
        {"", "", "", 0, 0, 0, "", "", ""},
    };
    for (const ExportFormat format : {ExportFormat::Tsv, ExportFormat::Csv}) {
        const std::string text = ExportText(rows, format);
        const auto lines = ParseExport(text, format);
        // The output has one header line followed by one line per row.
        ASSERT_EQ(lines.size(), rows.size() + 1);
        EXPECT_EQ(lines[0], (std::vector<std::string>{"類別", "書名", "巻", "頁", "記録", "箇所",
                                                      "左文脈", "検索語", "右文脈"}));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ExportRow& r = rows[i];
            // Numbers are compared through std::to_string, so the page -1 must read back as "-1".
            EXPECT_EQ(lines[i + 1],
                      (std::vector<std::string>{r.category, r.title, r.volume,
                                                std::to_string(r.page), std::to_string(r.record),
                                                std::to_string(r.hits), r.left, r.hit, r.right}))
                << i;
        }
    }
    // Plain fields stay unquoted.
    EXPECT_EQ(ExportText(std::span(rows).first(1), ExportFormat::Csv)
                  .substr(ExportText({}, ExportFormat::Csv).size()),
              "経部,詩経,巻一,1,0,4,關關雎鳩，,在河,之洲。\n");
}

// Only the last path component's extension counts, in any case; no extension, or any other
// extension, gives Tsv.
TEST(Export, TheExtensionPicksTheFormat) {
    const std::pair<const char*, ExportFormat> cases[] = {
        {"a.csv", ExportFormat::Csv}, {"A.CSV", ExportFormat::Csv},
        {"a.tsv", ExportFormat::Tsv}, {"a.txt", ExportFormat::Tsv},
        {"csv", ExportFormat::Tsv},   {"dir.csv/a", ExportFormat::Tsv},
    };
    for (const auto& [name, format] : cases) EXPECT_EQ(ExportFormatOf(name), format) << name;
}

TEST(Citation, NamesThePageAndQuotesTheHit) {
    EXPECT_EQ(CitationText("経部", "詩経", "巻一", 1, "", "", ""), "経部・詩経・巻一・1頁");
    EXPECT_EQ(CitationText("経部", "詩経", "巻一", 12, "關關雎鳩", "在河", "之洲"),
              "経部・詩経・巻一・12頁「關關雎鳩在河之洲」");
    // An empty volume and page 0 drop both parts, and empty hit text drops the quoted tail.
    EXPECT_EQ(CitationText("史部", "史記", "", 0, "", "", ""), "史部・史記");
}

TEST(Distribution, TotalsEqualTheRowsAndTheRestSumsTheTail) {
    // Rows view their names, as they view a catalogue's.
    std::vector<std::string> titles;
    // All names are pushed before any row views them, so no later growth of titles moves a string
    // a row points to.
    for (int t = 0; t < 25; ++t) titles.push_back("書" + std::to_string(t));
    std::vector<SearchNodeTag> rows;
    for (int t = 0; t < 25; ++t) {
        for (int p = 0; p <= t; ++p)
            rows.push_back({t % 2 ? "甲" : "乙", titles[t], "巻", 0, p, 2});
    }
    const Distribution d = BuildDistribution(rows);
    std::int64_t hits = 0;
    for (const auto& row : rows) hits += row.hits;
    EXPECT_EQ(d.pages, static_cast<std::int64_t>(rows.size()));
    EXPECT_EQ(d.hits, hits);
    ASSERT_EQ(d.categories.size(), 2u);
    // 乙 holds 書0, 書2 … 書24, which is 169 rows against 甲's 156.
    EXPECT_EQ(d.categories[0].category, "乙");
    EXPECT_EQ(d.categories[0].pages + d.categories[1].pages, d.pages);
    // 書24 has the most rows (25) even though it was added last.
    EXPECT_EQ(d.titles.front().title, "書24");
    const auto top = TopTitles(d, kChartTitles);
    ASSERT_EQ(top.size(), kChartTitles + 1);
    EXPECT_TRUE(top.back().rest);
    // The rest entry gathers the five smallest titles, 書0 to 書4, which have 1 to 5 rows each.
    EXPECT_EQ(top.back().pages, 1 + 2 + 3 + 4 + 5);
    std::int64_t sum = 0;
    for (const auto& e : top) sum += e.hits;
    EXPECT_EQ(sum, d.hits);
    // With a limit above the 25 titles, every title is listed and no rest entry is added.
    EXPECT_EQ(TopTitles(d, 30).size(), 25u);
}

}  // namespace
}  // namespace panel
