/*
 * Checks that an accelerator file never changes search results and that a damaged one never stops
 * the index from loading. The check first loads the plain index and records the results of a fixed
 * set of queries. It then writes an accelerator beside the index, reloads, and requires that the
 * accelerator is used and gives equal results. Next it flips one byte of the file, chosen from a
 * hash of the fuzz input, and sometimes recomputes the checksums with Seal. It reloads once more.
 * Both indexes are static and reused across runs, and the accelerator file is removed at the start
 * and end of each run.
 */
#include "tests/fuzz/acceleratorcheck.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/accelerator.h"
#include "engine/index.h"
#include "tests/fuzz/fuzzfolder.h"
#include "tests/fuzz/invariants.h"
#include "tests/hitarrays.h"
#include "tools/orvale-build/acceleratorwriter.h"

namespace fuzz {
namespace {

// Each query goes through SearchAnd in Search; the set mixes a single character, runs, the * and ?
// wildcards and a reversed run, so several lookup shapes are compared.
constexpr const char16_t* kQueries[] = {u"一", u"一二", u"一*三", u"二?四", u"四三二一", u"一二三"};

// The pages and counts of one query; the defaulted == lets two whole vectors of results be
// compared at once.
struct Result {
    std::vector<std::uint32_t> pages;
    std::vector<std::uint32_t> counts;
    bool operator==(const Result&) const = default;
};

// Results come back in the order of kQueries, so two runs compare element by element, and each hit
// list is checked as ascending before it is stored.
std::vector<Result> Search(engine::CIndex& index) {
    std::vector<Result> results;
    for (const char16_t* text : kQueries) {
        std::u16string query = text;
        index.SearchAnd(query, true, false);
        CheckHitList(index, true);
        results.push_back(
            {testing_support::HitPagesOf(index), testing_support::HitCountsOf(index)});
    }
    return results;
}

// Copies of the file's records, read and written at any offset (a changed
// byte may leave them unaligned or outside the file).
template <typename T>
bool Get(const std::string& bytes, std::uint64_t offset, T& out) {
    // The bound is written as a subtraction so a huge offset from a changed byte cannot wrap; e.g.
    // size 100, offset 96, an 8-byte T: 8 > 4, so false.
    if (offset > bytes.size() || sizeof(T) > bytes.size() - offset) return false;
    // memcpy rather than a cast, since the offset may be unaligned.
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}
template <typename T>
void Put(std::string& bytes, std::uint64_t offset, const T& value) {
    // No bounds check: every call writes back at an offset where Get has just read the same type
    // successfully.
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// Recomputes every checksum that can be found, so that a changed byte
// reaches the structural checks behind them.
void Seal(std::string& bytes) {
    engine::AcceleratorHeader header{};
    if (!Get(bytes, 0, header)) return;
    // A section that lies outside the file keeps its old hash, so a changed offset or length still
    // fails the check.
    const auto rehash = [&bytes](std::uint64_t offset, std::uint64_t length, std::uint64_t& hash) {
        if (offset <= bytes.size() && length <= bytes.size() - offset)
            hash = engine::HashBytes(bytes.data() + offset, length);
    };
    // Directory records are 32 bytes apart; the 64-bit multiply keeps a large count from wrapping,
    // and the loop stops at the first record that does not fit.
    for (std::uint32_t k = 0; k < header.count; ++k) {
        engine::AcceleratorEntry e{};
        const std::uint64_t at = header.directoryOffset + k * 32ull;
        if (!Get(bytes, at, e)) break;
        // Section hashes are stored into the directory records first, because the directory hashes
        // below cover those rewritten records.
        rehash(e.offset, engine::AcceleratorSectionBytes(e.pageCount, e.bitWords), e.hash);
        Put(bytes, at, e);
    }
    for (std::uint32_t k = 0; k < header.pairCount; ++k) {
        engine::AcceleratorPair p{};
        const std::uint64_t at = header.pairDirectoryOffset + k * 32ull;
        if (!Get(bytes, at, p)) break;
        rehash(p.offset, engine::AcceleratorPairBytes(p.pageCount), p.hash);
        Put(bytes, at, p);
    }
    rehash(header.directoryOffset, header.count * 32ull, header.directoryHash);
    rehash(header.pairDirectoryOffset, header.pairCount * 32ull, header.pairDirectoryHash);
    // Computed last, over every header byte before headerHash, so it takes in both directory
    // hashes just set.
    header.headerHash = engine::HashBytes(&header, offsetof(engine::AcceleratorHeader, headerHash));
    Put(bytes, 0, header);
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

void CheckAccelerator(const std::uint8_t* data, std::size_t size) {
    const std::string path = FuzzFolder() + "/Index-idx.acc";
    static engine::CIndex plain;
    static engine::CIndex accelerated;
    // Removed first so the plain load sees no accelerator, even one left behind by an aborted run.
    RemoveFuzzFile("Index-idx.acc");
    // An index that does not load gives nothing to compare, so the input is skipped silently.
    if (!plain.Load(FuzzFolder(), "Index", engine::Full)) return;
    const std::vector<Result> expected = Search(plain);
    build::WriteAccelerator(plain, path, {UINT64_MAX, 0, UINT64_MAX, 1});
    plain.Unload();
    Require(accelerated.Load(FuzzFolder(), "Index", engine::Full), "index with accelerator loads");
    Require(accelerated.AcceleratorStatus() == engine::AcceleratorState::Used,
            "a fresh accelerator is used");
    Require(Search(accelerated) == expected, "results with the accelerator are the same");

    std::string bytes = ReadAll(path);
    // Low bits pick the byte position, bits 32 to 39 the XOR mask and bit 40 whether to seal; the
    // | 1 keeps the mask non-zero, so the byte always changes.
    const std::uint64_t pick = engine::HashBytes(data, size);
    // An empty file has no byte to flip, and the modulo below would divide by zero.
    if (bytes.empty()) return;
    bytes[pick % bytes.size()] ^= static_cast<char>((pick >> 32) | 1);
    const bool sealed = ((pick >> 40) & 1) != 0;
    if (sealed) Seal(bytes);
    if (!WriteFuzzFile("Index-idx.acc", bytes)) return;
    Require(accelerated.Load(FuzzFolder(), "Index", engine::Full),
            "a changed accelerator does not stop the load");
    const std::vector<Result> changed = Search(accelerated);
    // Without fresh checksums the change is always caught.
    Require(sealed || changed == expected, "a changed accelerator changes no result");
    accelerated.Unload();
    // Removed again so the next run's plain load starts without an accelerator.
    RemoveFuzzFile("Index-idx.acc");
}

}  // namespace fuzz
