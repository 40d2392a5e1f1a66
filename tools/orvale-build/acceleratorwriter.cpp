/*
 * Builds the accelerator file of each index scope from its postings. RankStreams decodes every
 * stream once to price it, grouping codes that share a stream into one candidate, while ReadPages
 * drops mapped postings from the resident set as it goes. WriteAccelerator then writes a zeroed
 * header, the entry tables of the costliest candidates within the table budget, the pair lists
 * CollectPairs returns, more tables with what the pair budget leaves, and the two sorted
 * directories, and last rewrites the header at offset 0 once its offsets and hashes are known.
 * WriteAccelerators loads all three scopes before writing anything, splits the budgets by each
 * scope's share of the postings and renames each finished file into place.
 */
#include "tools/orvale-build/acceleratorwriter.h"

#include <stdio.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/accelerator.h"
#include "engine/index.h"
#include "tools/orvale-build/builderror.h"
#include "tools/orvale-build/filewriter.h"
#include "tools/orvale-build/outputfolder.h"
#include "tools/orvale-build/pairlists.h"

namespace build {
namespace {

namespace fs = std::filesystem;

// Parallel arrays: kStems[s] names the file and the error message of scope kScopes[s].
constexpr std::array<int, 3> kScopes = {engine::Full, engine::Content, engine::Desc};
constexpr std::array<const char*, 3> kStems = {"Index", "Index_content", "Index_desc"};

// One stream, the postings from firstBlock through lastPage, with every code that points to it;
// its section is written once and each code gets its own directory entry.
struct Candidate {
    std::uint32_t firstBlock = 0;
    std::uint32_t lastPage = 0;
    std::uint64_t streamBytes = 0;  // what a build decodes
    // Bytes it costs in the file, its table plus one directory entry per code, charged against the
    // budgets.
    std::uint64_t sectionBytes = 0;
    std::uint32_t pageCount = 0;
    bool dense = false;                // its table has a page bitmap
    std::vector<std::uint32_t> codes;  // sharing the stream
};

// Sums the folder's corpus files except accelerators, so files left by an earlier run do not
// enlarge the budgets; errors are reported through ec, not thrown.
std::uint64_t CorpusBytes(const fs::path& folder) {
    std::uint64_t bytes = 0;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (OutputFolder::IsCorpusFile(name) &&
            name.find(engine::kAcceleratorSuffix) == std::string::npos)
            bytes += entry.file_size(ec);
    }
    return bytes;
}

// Ranking reads every stream once, and a corpus of many rare characters has
// a block per character: its whole postings file. The postings are a
// read-only file mapping (CIndex maps them), so the pages of the streams
// turned down are dropped from the resident set every so often, and all
// pages when a scope is done; they stay in the page cache. The streams that
// may get a table stay: the tables and the pair lists read them again.
class ReadPages {
  public:
    explicit ReadPages(const engine::PostingsView& view) : m_view(view) {}
    ~ReadPages() { Release(); }
    ReadPages(const ReadPages&) = delete;
    ReadPages& operator=(const ReadPages&) = delete;

    // Once 32 MiB (32 << 20) have been added since the last release, the view's resident pages are
    // dropped and the count restarts.
    void Add(std::uint64_t bytes) {
        m_read += bytes;
        if (m_read >= kBetweenReleases) Release();
    }
    // Skips the call for an unmapped or empty view; the count is reset either way.
    void Release() {
        if (m_view.bytes != nullptr && m_view.size != 0)
            ::madvise(const_cast<std::uint8_t*>(m_view.bytes), m_view.size, MADV_DONTNEED);
        m_read = 0;
    }

  private:
    static constexpr std::uint64_t kBetweenReleases = 32u << 20;
    engine::PostingsView m_view;
    std::uint64_t m_read = 0;
};

// The streams of the index worth a table, most costly first.
std::vector<Candidate> RankStreams(const engine::PostingsTables& tables,
                                   std::uint64_t leastStreamBytes, ReadPages& pages) {
    // Keyed by first block and last page, so codes whose postings are one stream land in one
    // candidate, and candidates come out ordered by first block.
    std::map<std::pair<std::uint32_t, std::uint32_t>, Candidate> streams;
    for (int code = 0; code < engine::kCodeCount; ++code) {
        const std::uint32_t first = tables.firstBlock[code];
        if (first == engine::kNoPostings) continue;
        Candidate& c = streams[{first, tables.lastPage[code]}];
        c.firstBlock = first;
        c.lastPage = tables.lastPage[code];
        c.codes.push_back(static_cast<std::uint32_t>(code));
    }
    std::vector<Candidate> ranked;
    for (auto& [key, c] : streams) {
        engine::EntryTable table;
        engine::BuildEntryTable(tables.view, c.firstBlock, c.lastPage, table);
        // A stream's cost is its places' lengths plus 3 bytes for each; the table is built here
        // only to measure it and is built again when written.
        for (const engine::EntryPlace& place : table.places) c.streamBytes += place.length + 3;
        // A damaged stream is left to the reader, which reports the damage.
        if (table.damaged || table.pages.empty() || c.streamBytes < leastStreamBytes) {
            // A turned-down stream has been read once and is not read again, so its bytes plus a
            // block count toward the next release.
            pages.Add(c.streamBytes + engine::kBlockSize);
            continue;
        }
        // The section bytes cover the table and one directory entry for each code sharing it;
        // dense marks a table with a page bitmap, the only kind the pair lists take.
        c.sectionBytes = engine::AcceleratorSectionBytes(table.pages.size(), table.bits.size()) +
                         c.codes.size() * sizeof(engine::AcceleratorEntry);
        c.pageCount = static_cast<std::uint32_t>(table.pages.size());
        c.dense = !table.bits.empty();
        ranked.push_back(std::move(c));
    }
    // Costliest first; equal costs go by first block, so the order, and with it the file, depends
    // only on the index.
    std::sort(ranked.begin(), ranked.end(), [](const Candidate& a, const Candidate& b) {
        return a.streamBytes != b.streamBytes ? a.streamBytes > b.streamBytes
                                              : a.firstBlock < b.firstBlock;
    });
    return ranked;
}

// Appends the items' raw bytes and pads with zeros to a multiple of 8, so each array starts a
// multiple of 8 bytes into its section: 5 four-byte items take 20 bytes plus 4 of padding.
template <typename T>
void Append(std::vector<std::uint8_t>& out, std::span<const T> items) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(items.data());
    out.insert(out.end(), bytes, bytes + items.size_bytes());
    out.resize((out.size() + 7) / 8 * 8, 0);
}

}  // namespace

AcceleratorCounts WriteAccelerator(const engine::CIndex& index, const std::string& path,
                                   const AcceleratorLimits& limits) {
    const engine::PostingsTables tables = index.Tables();
    ReadPages pages(tables.view);
    const std::vector<Candidate> ranked = RankStreams(tables, limits.leastStreamBytes, pages);
    AcceleratorCounts counts;
    FileWriter out(path);
    engine::AcceleratorHeader header{};
    // A zeroed header fills the first bytes until the real one, whose offsets and hashes depend on
    // everything after it, is written over it at the end.
    out.Write(&header, sizeof header);
    std::vector<engine::AcceleratorEntry> directory;
    std::vector<std::uint8_t> section;
    std::vector<PairStream> common;
    std::uint64_t used = 0;
    // Writes one candidate's table at the current end of the file as pages, places, bits and
    // ranks, each padded by Append and hashed as one section, with an entry for each code sharing
    // the stream, all of them giving the same offset and hash.
    const auto writeTable = [&](const Candidate& c) {
        // Charged as priced in RankStreams, directory entries included.
        used += c.sectionBytes;
        engine::EntryTable table;
        engine::BuildEntryTable(tables.view, c.firstBlock, c.lastPage, table);
        section.clear();
        Append(section, table.pages);
        Append(section, table.places);
        Append(section, table.bits);
        Append(section, table.ranks);
        const engine::AcceleratorEntry entry{0,
                                             static_cast<std::uint32_t>(table.pages.size()),
                                             static_cast<std::uint32_t>(table.bits.size()),
                                             0,
                                             out.Size(),
                                             engine::HashBytes(section.data(), section.size())};
        for (std::uint32_t code : c.codes) {
            directory.push_back(entry);
            directory.back().code = code;
        }
        out.Write(section.data(), section.size());
    };
    std::vector<bool> written(ranked.size(), false);
    // A candidate that does not fit is skipped without ending the pass, so smaller ones can still
    // fill the budget: with a budget of 100 and sections of 60, 50 and 30 bytes, the 60 and the 30
    // are written.
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const Candidate& c = ranked[k];
        if (used + c.sectionBytes > limits.budget) continue;
        written[k] = true;
        writeTable(c);
    }
    // Pairs among the streams with a table first, then the next most costly
    // common ones: a phrase of two such characters is then answered from
    // its list, whether or not its characters have tables.
    for (int withTable = 1; withTable >= 0; --withTable) {
        for (std::size_t k = 0; k < ranked.size(); ++k) {
            const Candidate& c = ranked[k];
            // Only dense streams join. The pairStreams cap is checked only before adding a stream
            // without a table, so every dense stream with a table is included however many there
            // are.
            if (!c.dense || written[k] != (withTable == 1)) continue;
            if (withTable == 0 && common.size() >= limits.pairStreams) break;
            common.push_back({c.firstBlock, c.pageCount, c.lastPage, c.codes});
        }
    }
    std::vector<PairList> pairs =
        CollectPairs(tables.view, common, limits.narrowing, limits.pairBudget);
    std::vector<engine::AcceleratorPair> pairDirectory;
    for (const PairList& pair : pairs) {
        section.clear();
        Append(section, std::span<const std::uint32_t>(pair.pages));
        Append(section, std::span<const std::uint16_t>(pair.counts));
        const std::uint64_t hash = engine::HashBytes(section.data(), section.size());
        for (const auto& [first, second] : pair.codes) {
            pairDirectory.push_back({first, second, static_cast<std::uint32_t>(pair.pages.size()),
                                     0, out.Size(), hash});
        }
        out.Write(section.data(), section.size());
        // Each list is charged its section and one pair directory record for each code pair that
        // shares it.
        used += section.size() + pair.codes.size() * sizeof(engine::AcceleratorPair);
    }
    // What the pair lists leave of their share goes to more tables, in the
    // same order (the pairs of these are not listed).
    const std::uint64_t whole = limits.budget > UINT64_MAX - limits.pairBudget
                                    ? UINT64_MAX
                                    : limits.budget + limits.pairBudget;
    for (std::size_t k = 0; k < ranked.size(); ++k) {
        const Candidate& c = ranked[k];
        // used already includes the pair lists, so this pass gets only what they left, in ranking
        // order, again skipping tables that do not fit.
        if (written[k] || used + c.sectionBytes > whole) continue;
        written[k] = true;
        writeTable(c);
    }
    // Both directories are put in code order after all writes, so the hashes below cover the order
    // they are stored in.
    std::sort(pairDirectory.begin(), pairDirectory.end(),
              [](const engine::AcceleratorPair& a, const engine::AcceleratorPair& b) {
                  return std::pair(a.first, a.second) < std::pair(b.first, b.second);
              });
    std::sort(directory.begin(), directory.end(),
              [](const engine::AcceleratorEntry& a, const engine::AcceleratorEntry& b) {
                  return a.code < b.code;
              });
    const std::size_t directoryBytes = directory.size() * sizeof(engine::AcceleratorEntry);
    const std::size_t pairBytes = pairDirectory.size() * sizeof(engine::AcceleratorPair);
    std::memcpy(header.magic, engine::kAcceleratorMagic, sizeof header.magic);
    header.version = engine::kAcceleratorVersion;
    header.count = static_cast<std::uint32_t>(directory.size());
    // The directory follows the last section and the pair directory follows the directory, so
    // fileSize is where the pair directory ends.
    header.directoryOffset = out.Size();
    header.pairCount = static_cast<std::uint32_t>(pairDirectory.size());
    header.pairDirectoryOffset = out.Size() + directoryBytes;
    header.pairDirectoryHash = engine::HashBytes(pairDirectory.data(), pairBytes);
    header.fileSize = header.pairDirectoryOffset + pairBytes;
    header.identity = index.Identity();
    header.directoryHash = engine::HashBytes(directory.data(), directoryBytes);
    // Hashes the header up to its headerHash field, which is why this is set after every other
    // field.
    header.headerHash = engine::HashBytes(&header, offsetof(engine::AcceleratorHeader, headerHash));
    out.Write(directory.data(), directoryBytes);
    out.Write(pairDirectory.data(), pairBytes);
    // WriteAt flushes first, so both directories are in the file before the header replaces the
    // zeroed one.
    out.WriteAt(0, &header, sizeof header);
    out.Close();
    counts.bytes = header.fileSize;
    counts.tables = header.count;
    counts.pairs = header.pairCount;
    return counts;
}

// Loads all three scopes before writing, so a folder that fails to load is refused with nothing
// written; the indexes stay loaded through all the writes.
AcceleratorCounts WriteAccelerators(const std::string& folder) {
    std::array<std::unique_ptr<engine::CIndex>, 3> indexes;
    std::uint64_t postings = 0;
    for (std::size_t s = 0; s < kScopes.size(); ++s) {
        indexes[s] = std::make_unique<engine::CIndex>();
        if (!indexes[s]->Load(folder, "Index", kScopes[s])) {
            throw BuildError(kExitBadInput, folder + " is not a corpus folder (" + kStems[s] +
                                                "-idx.h/.m or the page store do not open); "
                                                "nothing was written");
        }
        postings += indexes[s]->Tables().view.size;
    }
    // Measured once before any file is written; accelerator files are left out of it anyway.
    const double folderBytes = static_cast<double>(CorpusBytes(folder));
    AcceleratorCounts total;
    for (std::size_t s = 0; s < kScopes.size(); ++s) {
        // A scope's share is its postings bytes over all three; the max keeps an all-empty corpus
        // from dividing by zero. A 1,000,000,000-byte folder with a scope holding half the
        // postings gives it a table budget of 225,000,000 × 0.5 = 112,500,000 bytes and a pair
        // budget of 35,000,000.
        const double share = static_cast<double>(indexes[s]->Tables().view.size) /
                             static_cast<double>(std::max<std::uint64_t>(postings, 1));
        AcceleratorLimits limits;
        limits.budget = static_cast<std::uint64_t>(kAcceleratorShare * folderBytes * share);
        limits.pairBudget = static_cast<std::uint64_t>(kPairShare * folderBytes * share);
        const std::string path = folder + "/" + kStems[s] + engine::kAcceleratorSuffix;
        const std::string temp = path + ".tmp";
        AcceleratorCounts counts;
        // Any failure while writing removes the partial temporary file and passes the exception
        // on, leaving the old accelerator in place.
        try {
            counts = WriteAccelerator(*indexes[s], temp, limits);
        } catch (...) {
            ::remove(temp.c_str());
            throw;
        }
        // errno is saved before remove, which may change it, so the message reports the rename's
        // error.
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            const int error = errno;
            ::remove(temp.c_str());
            throw BuildError(kExitIoFailure, "cannot write " + path + ": " + std::strerror(error));
        }
        total.bytes += counts.bytes;
        total.tables += counts.tables;
        total.pairs += counts.pairs;
    }
    return total;
}

}  // namespace build
