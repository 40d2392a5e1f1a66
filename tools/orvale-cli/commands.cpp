/*
 * Runs the orvale-cli commands that search a corpus, print one page record, find the record of a
 * page and list the catalogue. The search, page and find-page commands first go through
 * LoadCorpus, which loads the index and, for rows output, the catalogue through one opened corpus
 * folder, retrying when a rebuild has swapped the folder. Each command writes its result to stdout
 * through WriteOut and its diagnostics to stderr, and returns one of the kExit statuses. Search
 * output is kwic or stats, result rows, or raw hit lines, chosen by the request and by whether the
 * build defines ORVALE_HAVE_ROWS_COMMAND.
 */
#include "tools/orvale-cli/commands.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>

#include "engine/index.h"
#include "pages/highlight.h"
#include "tools/orvale-build/utf8.h"
#include "tools/orvale-cli/batch_search.h"
#ifdef ORVALE_HAVE_ROWS_COMMAND
#include "tools/orvale-cli/kwic_command.h"
#include "tools/orvale-cli/rows_command.h"
#endif

namespace cli {
namespace {

// Printed by LoadCorpus, on stderr, once every attempt has failed.
constexpr const char* kOpenFailed = "データを開けませんでした。";

// Opens the corpus folder once and loads the index, and whatever else the
// command reads (alsoLoad), through it, so every file comes from one corpus.
// A rebuild that swaps the folder meanwhile can make the old files vanish;
// the load is then tried again on the new folder.
// alsoFile: a file alsoLoad reads, checked together with the index's.
bool LoadCorpus(engine::CIndex& index, const std::string& dataDir, int scope,
                engine::CorpusFolder& folder,
                const std::function<bool(const engine::CorpusFolder&)>& alsoLoad = {},
                const char* alsoFile = nullptr) {
    std::vector<std::string> files = engine::CIndex::FilesRead("Index", scope);
    if (alsoFile) files.emplace_back(alsoFile);
    // At most three attempts; only a folder that cannot be opened, or one that is no longer at
    // dataDir after a failed load, leads to another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (!folder.Open(dataDir)) continue;
        folder.Prepare(files);
        // alsoLoad runs only after the index has loaded, and its false counts as a failed load as
        // well.
        if (index.Load(folder, "Index", scope) && (!alsoLoad || alsoLoad(folder))) {
            return true;
        }
        // The folder is still the one at dataDir, so the failure lies in its files and another
        // attempt would read the same ones; without this check a damaged corpus would be loaded
        // three times.
        if (folder.IsOpen() && folder.StillAt(dataDir)) break;
    }
    // Closed on failure so the caller gets no half-loaded folder.
    folder.Close();
    std::cerr << kOpenFailed << std::endl;
    return false;
}

// True only when every byte was written and the flush succeeded; callers turn false into
// kExitMissing.
bool WriteOut(const std::string& bytes) {
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
           std::fflush(stdout) == 0;
}

// Any scope other than Content or Desc names the full index stem.
const char* ScopeStem(int scope) {
    if (scope == engine::Content) return "Index_content";
    if (scope == engine::Desc) return "Index_desc";
    return "Index";
}

// One line on stderr naming the damaged postings; the hits found before the
// damage have been printed.
int ReportDamagedPostings(const std::string& dataDir, int scope, int status) {
    const std::string stem = dataDir + "/" + ScopeStem(scope);
    std::cerr << "orvale-cli: " << stem << "-idx.m (or its block table in " << stem
              << "-idx.h) is damaged; the result is incomplete" << std::endl;
    // Damage turns success into kExitDamaged but keeps an earlier failure, so a status of
    // kExitMissing from a failed write stays kExitMissing.
    return status == kExitOk ? kExitDamaged : status;
}

int PrintRawHits(const engine::CIndex& index) {
    return WriteOut(RawHitLines(index)) ? kExitOk : kExitMissing;
}

}  // namespace

std::string ExecutableFolder() {
    std::error_code ec;
    // Linux-only: the executable's path is read from the /proc/self/exe link; "." is the fallback
    // when it cannot be read or has no parent folder.
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.has_parent_path()) return ".";
    return exe.parent_path().string();
}

int RunSearch(const std::string& dataDir, const SearchRequest& request) {
    std::string joined;
    // The keywords are joined with single spaces, so {"a", "b"} becomes the one query "a b".
    for (const std::string& keyword : request.keywords) {
        if (!joined.empty()) joined += ' ';
        joined += keyword;
    }
    std::u16string query;
    if (!build::Utf8ToUtf16(joined, query)) {
        std::cerr << "orvale-cli: the keywords are not valid UTF-8" << std::endl;
        return kExitRefused;
    }
    const int scope = EngineScope(request.scope);
    engine::CIndex index;
    engine::CorpusFolder folder;
#ifdef ORVALE_HAVE_ROWS_COMMAND
    // The rows name the pages by the catalogue of the same corpus. A missing
    // kvt.dir is reported with the rows, unless a rebuild took it away.
    panel::Catalogue catalogue;
    panel::CatalogueLoadResult catalogueLoad;
    // Raw output needs no catalogue. Otherwise the load passes when kvt.dir opened or the folder
    // has not moved, so a kvt.dir missing from an unswapped folder is reported later with the
    // rows, while one that vanished in a swap fails the load and makes LoadCorpus retry.
    const auto loadCatalogue = [&](const engine::CorpusFolder& opened) {
        if (request.raw) return true;
        catalogueLoad = catalogue.LoadCatalogue(opened, "");
        return catalogueLoad.opened || opened.StillAt(dataDir);
    };
    if (!LoadCorpus(index, dataDir, scope, folder, loadCatalogue,
                    request.raw ? nullptr : panel::kCatalogueFileName)) {
        return kExitMissing;
    }
#else
    if (!LoadCorpus(index, dataDir, scope, folder)) return kExitMissing;
#endif
    TellAccelerator(index);
    if (request.anyKeyword) {
        index.SearchOr(query, true, request.variants);
    } else {
        index.SearchAnd(query, true, request.variants);
    }
    TellAccelerator(index);
    // A refused query prints its message and nothing on stdout.
    if (const engine::SearchStatus status = index.LastStatus();
        status != engine::SearchStatus::Ok) {
        std::cerr << engine::SearchStatusMessage(status) << std::endl;
        return kExitRefused;
    }
    int status = kExitOk;
#ifdef ORVALE_HAVE_ROWS_COMMAND
    const int slot = EntrySlotOf(request);
    // kwic or stats take precedence over rows, and rows over raw hits.
    if (request.kwic || request.stats) {
        // The scope is passed on as 1 for Main, 2 for Notes and 0 for any other.
        const KwicOptions options{request.width, static_cast<engine::KwicSort>(request.sort),
                                  request.scope == SearchScope::Main    ? 1
                                  : request.scope == SearchScope::Notes ? 2
                                                                        : 0,
                                  request.variants, request.json};
        status = PrintSearchOutput(index, dataDir, slot, query, options, request.stats);
    } else if (!request.raw) {
        status = PrintSearchRows(index, catalogue, catalogueLoad, dataDir, slot, request.json);
    } else
#endif
    {
        status = PrintRawHits(index);
    }
    // Checked only after the output, so hits found before the damage are still printed.
    if (index.PostingsDamaged()) return ReportDamagedPostings(dataDir, scope, status);
    return status;
}

int RunPage(const std::string& dataDir, std::uint32_t record,
            const std::optional<std::string>& keywords, int textLayer, bool variants) {
    std::u16string keywords16;
    if (keywords && !build::Utf8ToUtf16(*keywords, keywords16)) {
        std::cerr << "orvale-cli: the keywords are not valid UTF-8" << std::endl;
        return kExitRefused;
    }
    engine::CIndex index;
    // The keywords that mark a page are the ones a search accepts.
    if (keywords) {
        if (const engine::SearchStatus status = index.CheckQuery(keywords16);
            status != engine::SearchStatus::Ok) {
            std::cerr << engine::SearchStatusMessage(status) << " (--keywords '" << *keywords
                      << "')" << std::endl;
            return kExitRefused;
        }
    }
    engine::CorpusFolder folder;
    // Pages are always read through the Full scope.
    if (!LoadCorpus(index, dataDir, engine::Full, folder)) return kExitMissing;
    const std::uint32_t count = index.PageStore().RecordCount();
    // Valid records are 0 to count - 1; a store of 10 records refuses 10.
    if (record >= count) {
        std::cerr << "orvale-cli: there is no page record " << record << "; the store holds "
                  << count << std::endl;
        return kExitMissing;
    }
    std::string bytes;
    if (!index.ReadPage(record, bytes)) {
        std::cerr << "orvale-cli: page record " << record << " cannot be read: " << dataDir
                  << "/Index-fl.h or " << dataDir << "/Index-fl.cnt is damaged" << std::endl;
        return kExitDamaged;
    }
    // Without keywords the stored page bytes are written unchanged.
    if (!keywords) return WriteOut(bytes) ? kExitOk : kExitMissing;
    // Cleared so that only the page ComposeHitPage composes is written.
    bytes.clear();
    // Variants are passed only for a non-empty keyword string.
    const std::int32_t anchors =
        index.ComposeHitPage(record, bytes, keywords16, textLayer, variants && !keywords16.empty());
    if (!WriteOut(bytes)) return kExitMissing;
    std::cerr << "anchors: " << anchors << std::endl;
    // Reaching the limit is only warned about; the status stays kExitOk.
    if (anchors >= pages::kMaxPageAnchors) {
        std::cerr << "orvale-cli: the page holds more matches than a page may mark; the first "
                  << pages::kMaxPageAnchors << " anchors are marked" << std::endl;
    }
    return kExitOk;
}

int RunFindPage(const std::string& dataDir, std::uint32_t firstRecord, std::uint32_t pageNo) {
    engine::CIndex index;
    engine::CorpusFolder folder;
    if (!LoadCorpus(index, dataDir, engine::Full, folder)) return kExitMissing;
    std::int64_t record = 0;
    if (!index.FindPage(firstRecord, pageNo, record)) {
        std::cerr << "orvale-cli: no page " << pageNo << " at or after record " << firstRecord
                  << std::endl;
        return kExitMissing;
    }
    // On success the record number alone goes to stdout.
    std::cout << record << '\n';
    return kExitOk;
}

// Builds without the rows command refuse the listing with kExitRefused.
int RunCatalogue(const std::string& dataDir) {
#ifdef ORVALE_HAVE_ROWS_COMMAND
    engine::CorpusFolder folder;
    folder.Open(dataDir);
    return PrintCatalogue(folder, dataDir);
#else
    (void)dataDir;
    std::cerr << "orvale-cli: this build has no catalogue listing" << std::endl;
    return kExitRefused;
#endif
}

}  // namespace cli
