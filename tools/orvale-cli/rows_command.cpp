/*
 * Prints the catalogue listing of a corpus folder and the result rows of a search, on streams
 * given by the caller so that tests can capture both. Every path loads kvt.dir into a
 * panel::Catalogue through a CorpusFolder; the overloads taking dataDir open the folder
 * themselves, while the others reuse a folder already open. PrintRows builds the rows of the hit
 * pages under the scope node of an entry slot and writes them as tab-separated lines or as one
 * JSON document, with a summary on err. Load problems reach err through ReportCatalogueLoad before
 * any rows.
 */
#include "tools/orvale-cli/rows_command.h"

#include <iostream>
#include <nlohmann/json.hpp>
#include <vector>

#include "panel/resultrows.h"

namespace cli {

// Works byte by byte; the three replaced bytes never occur inside a multi-byte UTF-8 sequence, so
// Japanese names pass unchanged while "a\tb" prints as "a b" and cannot shift the columns.
std::string TabField(std::string_view name) {
    std::string text(name);
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return text;
}

int PrintCatalogueTo(const std::string& dataDir, std::ostream& out, std::ostream& err) {
    engine::CorpusFolder folder;
    folder.Open(dataDir);
    return PrintCatalogueTo(folder, dataDir, out, err);
}

int PrintCatalogueTo(const engine::CorpusFolder& folder, const std::string& dataDir,
                     std::ostream& out, std::ostream& err) {
    panel::Catalogue catalogue;
    const panel::CatalogueLoadResult loaded = catalogue.LoadCatalogue(folder, "");
    // Status 1 leaves out untouched.
    if (!loaded.opened) {
        err << panel::kCatalogueMissingMessage << " (cannot open " << dataDir << "/"
            << panel::kCatalogueFileName << ")\n";
        return 1;
    }
    // A diagnostic is only a note: the listing is still printed and the status stays 0.
    if (!loaded.diagnostic.empty()) err << loaded.diagnostic << "\n";
    out << catalogue.ListingText();
    out.flush();
    return 0;
}

int PrintCatalogue(const engine::CorpusFolder& folder, const std::string& dataDir) {
    return PrintCatalogueTo(folder, dataDir, std::cout, std::cerr);
}

int PrintRows(const panel::Catalogue& catalogue, int entrySlot,
              std::span<const std::uint32_t> hitPages, std::span<const std::uint32_t> hitCounts,
              bool json, std::ostream& out, std::ostream& err) {
    const panel::ContentsNodeTag* scope = catalogue.ScopeNode(entrySlot);
    // No scope node: status 2, with no rows and no summary.
    if (!scope) {
        err << kNoScopeMessage << "\n";
        return 2;
    }
    std::vector<panel::SearchNodeTag> rows;
    // BuildRows returns the total of hit places; the number of rows is the page count in both the
    // JSON and the summary.
    const std::int64_t places = panel::BuildRows(scope, hitPages, hitCounts, rows);

    if (json) {
        // ordered_json keeps the keys in the order they are written here.
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const panel::SearchNodeTag& row : rows) {
            list.push_back({{"category", row.category},
                            {"title", row.title},
                            {"volume", row.volume},
                            {"page", row.page},
                            {"record", row.recordIndex},
                            {"hits", row.hits}});
        }
        const nlohmann::ordered_json document = {
            {"pages", rows.size()}, {"places", places}, {"rows", std::move(list)}};
        // Compact on one line; non-ASCII text is written as UTF-8, and invalid UTF-8 is replaced
        // with U+FFFD instead of throwing.
        out << document.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
            << "\n";
    } else {
        // The whole table is built first and written to out at once.
        std::string text;
        for (const panel::SearchNodeTag& row : rows) {
            text += TabField(row.category) + '\t' + TabField(row.title) + '\t' +
                    TabField(row.volume) + '\t' + std::to_string(row.page) + '\t' +
                    std::to_string(row.recordIndex) + '\t' + std::to_string(row.hits) + '\n';
        }
        out << text;
    }
    // Flushed before the summary on err, so rows come first when both streams share one terminal.
    out.flush();
    err << panel::ResultSummaryText(static_cast<std::int64_t>(rows.size()), places) << "\n";
    return 0;
}

int PrintSearchRowsTo(const std::string& dataDir, int entrySlot,
                      std::span<const std::uint32_t> hitPages,
                      std::span<const std::uint32_t> hitCounts, bool json, std::ostream& out,
                      std::ostream& err) {
    engine::CorpusFolder folder;
    folder.Open(dataDir);
    return PrintSearchRowsTo(folder, dataDir, entrySlot, hitPages, hitCounts, json, out, err);
}

int PrintSearchRowsTo(const engine::CorpusFolder& folder, const std::string& dataDir, int entrySlot,
                      std::span<const std::uint32_t> hitPages,
                      std::span<const std::uint32_t> hitCounts, bool json, std::ostream& out,
                      std::ostream& err) {
    panel::Catalogue catalogue;
    const panel::CatalogueLoadResult loaded = catalogue.LoadCatalogue(folder, "");
    return PrintLoadedRows(catalogue, loaded, dataDir, entrySlot, hitPages, hitCounts, json, out,
                           err);
}

namespace {

// A missing kvt.dir or ignored records, told on err.
void ReportCatalogueLoad(const panel::CatalogueLoadResult& loaded, const std::string& dataDir,
                         std::ostream& err) {
    // An unopened catalogue reports only its absence; the diagnostic is printed only for a
    // catalogue that opened.
    if (!loaded.opened) {
        err << panel::kCatalogueMissingMessage << " (cannot open " << dataDir << "/"
            << panel::kCatalogueFileName << ")\n";
    } else if (!loaded.diagnostic.empty()) {
        err << loaded.diagnostic << "\n";
    }
}

}  // namespace

int PrintLoadedRows(const panel::Catalogue& catalogue, const panel::CatalogueLoadResult& loaded,
                    const std::string& dataDir, int entrySlot,
                    std::span<const std::uint32_t> hitPages,
                    std::span<const std::uint32_t> hitCounts, bool json, std::ostream& out,
                    std::ostream& err) {
    // Load messages go to err before PrintRows, so they precede the summary or kNoScopeMessage.
    ReportCatalogueLoad(loaded, dataDir, err);
    return PrintRows(catalogue, entrySlot, hitPages, hitCounts, json, out, err);
}

void LoadCatalogueQuietly(const std::string& dataDir, panel::Catalogue& catalogue,
                          std::ostream& err) {
    engine::CorpusFolder folder;
    folder.Open(dataDir);
    // Only the load is reported; the catalogue is filled or left as LoadCatalogue leaves it.
    ReportCatalogueLoad(catalogue.LoadCatalogue(folder, ""), dataDir, err);
}

}  // namespace cli
