// The checks of an entry table taken from the accelerator file. A file whose
// checksums all match but whose table breaks what matching relies on is
// refused, wherever in the table the fault lies (the checks run a stretch of
// the table at a time); and the checksum read in parts is the one-piece one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "engine/accelerator.h"
#include "engine/index.h"
#include "engine/indexcode.h"
#include "tests/engine/indexfixture.h"
#include "tests/hitarrays.h"
#include "tools/orvale-build/acceleratorwriter.h"

namespace {

using engine::AcceleratorEntry;
using engine::AcceleratorHeader;
using engine::AcceleratorState;
using engine::EntryPlace;

TEST(StreamHashTest, PartsGiveTheOnePieceChecksum) {
    std::vector<std::uint8_t> bytes(5000);
    // The bytes count up from 7 and wrap past 255, so no two neighbouring parts hold the same
    // bytes.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    for (const std::size_t size : {0, 7, 31, 32, 33, 100, 4096, 5000}) {
        for (const std::size_t part : {32, 64, 4096}) {
            // The 3 given here must match the 3 passed to HashBytes below, or the two checksums
            // cannot agree.
            engine::StreamHash hash(3);
            std::size_t done = 0;
            // The strict > leaves the last piece, from 1 to part bytes (0 only when size is 0),
            // for Finish. Size 100 in parts of 32 adds 32, 32 and 32, then finishes with 4; size
            // 32 adds nothing and finishes with all 32.
            for (; size - done > part; done += part) hash.Add(bytes.data() + done, part);
            EXPECT_EQ(hash.Finish(bytes.data() + done, size - done),
                      engine::HashBytes(bytes.data(), size, 3))
                << size << " in parts of " << part;
        }
    }
}

// A corpus where 一 stands on 19,000 of 21,000 pages (a table of 420 KB with
// a page bitmap, checked in several stretches) and 二 on every third page.
struct Fixture {
    enginetest::TempDir dir;
    std::string accPath;
    std::string intact;
    // Hits of each query in kQueries order, taken from the index loaded before the accelerator
    // file is written; every damaged case must reproduce them.
    std::vector<std::vector<std::uint32_t>> pages;  // per query, without the file
    std::vector<std::vector<std::uint32_t>> counts;

    static constexpr const char16_t* kQueries[] = {u"一", u"一二", u"一*二"};

    Fixture() {
        // Page i gets 一 unless i % 7 == 3 and i % 3 != 0, which leaves 3000 - 1000 = 2000 pages
        // without it, hence 19,000 with it. 二 lands on the 7000 pages where i % 3 == 0.
        std::vector<std::u32string> text(21000);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (i % 7 != 3) text[i] += U"一一";
            if (i % 3 == 0) text[i] += U"二一二";
            text[i] += U"三";
        }
        EXPECT_TRUE(enginetest::WriteCorpus(dir.Path(), text, {}, enginetest::PackedForm::Mixed,
                                            enginetest::BlockOrder::Shuffled, 1));
        engine::CIndex plain;
        // Loaded while no accelerator file exists, so the hits recorded below come from plain
        // matching.
        EXPECT_TRUE(plain.Load(dir.Path(), "Index", engine::Full));
        for (const char16_t* query : kQueries) {
            std::u16string buffer = query;
            plain.SearchAnd(buffer, true, false);
            pages.push_back(testing_support::HitPagesOf(plain));
            counts.push_back(testing_support::HitCountsOf(plain));
        }
        accPath = dir.Path() + "/Index-idx.acc";
        build::WriteAccelerator(plain, accPath, {UINT64_MAX, 0, 0, 1});
        std::ifstream in(accPath, std::ios::binary);
        // Each case starts from this copy and overwrites the file, so the fixture's own directory
        // is reused.
        intact.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// Where the arrays of one code's section lie in the file's bytes.
struct Section {
    std::string* bytes;
    std::size_t entryAt;  // of its directory entry
    AcceleratorEntry entry;

    // Offsets are relative to the section start. The layout is: pageCount 4-byte pages, padded by
    // AcceleratorPadded, then pageCount EntryPlace records, then bitWords 8-byte words, then
    // bitWords 4-byte ranks.
    char* At(std::uint64_t offset) const { return bytes->data() + entry.offset + offset; }
    std::uint32_t Page(std::uint32_t k) const {
        std::uint32_t page = 0;
        std::memcpy(&page, At(std::uint64_t{k} * 4), 4);
        return page;
    }
    void SetPage(std::uint32_t k, std::uint32_t page) const {
        std::memcpy(At(std::uint64_t{k} * 4), &page, 4);
    }
    char* Place(std::uint32_t k) const {
        return At(engine::AcceleratorPadded(std::uint64_t{entry.pageCount} * 4) +
                  std::uint64_t{k} * sizeof(EntryPlace));
    }
    // Word 0 starts where a place with index pageCount would begin, just after the last place
    // record.
    char* Word(std::uint32_t w) const { return Place(entry.pageCount) + std::uint64_t{w} * 8; }
    char* Rank(std::uint32_t w) const { return Word(entry.bitWords) + std::uint64_t{w} * 4; }
};

Section SectionOf(std::string& bytes, int code) {
    AcceleratorHeader header{};
    // Walks the header.count directory entries and returns the first whose code matches. When none
    // matches, it records a failure and returns a Section whose bytes pointer is null.
    std::memcpy(&header, bytes.data(), sizeof header);
    for (std::uint32_t k = 0; k < header.count; ++k) {
        Section s{&bytes, header.directoryOffset + std::size_t{k} * sizeof(AcceleratorEntry), {}};
        std::memcpy(&s.entry, bytes.data() + s.entryAt, sizeof s.entry);
        if (s.entry.code == static_cast<std::uint32_t>(code)) return s;
    }
    ADD_FAILURE() << "no section for code " << code;
    return {};
}

// Every checksum made to match the bytes again.
void Reseal(std::string& bytes, const Section& s) {
    // Order matters. The entry's hash is computed first and written back, so that the directory
    // hash covers it. The directory hash is then stored in the header before headerHash is
    // computed over the fields that precede it.
    AcceleratorEntry entry = s.entry;
    entry.hash = engine::HashBytes(
        s.At(0), engine::AcceleratorSectionBytes(entry.pageCount, entry.bitWords));
    std::memcpy(bytes.data() + s.entryAt, &entry, sizeof entry);
    AcceleratorHeader header{};
    std::memcpy(&header, bytes.data(), sizeof header);
    header.directoryHash = engine::HashBytes(bytes.data() + header.directoryOffset,
                                             header.count * sizeof(AcceleratorEntry));
    // Only the bytes before the headerHash field feed its own checksum.
    header.headerHash = engine::HashBytes(&header, offsetof(AcceleratorHeader, headerHash));
    std::memcpy(bytes.data(), &header, sizeof header);
}

template <typename T>
void Change(char* at, const std::function<void(T&)>& change) {
    T value{};
    std::memcpy(&value, at, sizeof value);
    change(value);
    std::memcpy(at, &value, sizeof value);
}

void SetBit(const Section& s, std::uint32_t page, bool set) {
    // Page p is bit p % 64 of word p / 64. For page 20996 that is bit 4 of word 328.
    const std::uint64_t bit = std::uint64_t{1} << page % 64;
    Change<std::uint64_t>(s.Word(page / 64),
                          [&](std::uint64_t& w) { w = set ? w | bit : w & ~bit; });
}

TEST(SectionCheckTest, ATableThatBreaksWhatMatchingReadsIsRefused) {
    Fixture fixture;
    const int code = engine::IndexCodeOf(U'一');
    // Index of the section's last page entry; the spoils below work near the end so that a stretch
    // other than the first holds the fault.
    const auto last = [](const Section& s) { return s.entry.pageCount - 1; };
    struct Case {
        const char* what;
        std::function<void(const Section&)> spoil;
    };
    const std::vector<Case> cases = {
        {"intact", [](const Section&) {}},
        {"pages out of order near the end",
         [&](const Section& s) {
             // Swaps two neighbouring page entries and leaves the count unchanged.
             const std::uint32_t a = s.Page(last(s) - 2);
             s.SetPage(last(s) - 2, s.Page(last(s) - 1));
             s.SetPage(last(s) - 1, a);
         }},
        {"a page beyond the code's last",
         [&](const Section& s) { s.SetPage(last(s), s.Page(last(s)) + 1); }},
        {"positions outside the postings",
         [&](const Section& s) {
             Change<EntryPlace>(s.Place(last(s) - 5), [](EntryPlace& p) {
                 p.location = 0xFFFF0000u;
                 p.length = 4;
             });
         }},
        {"no positions",
         [&](const Section& s) {
             Change<EntryPlace>(s.Place(last(s)), [](EntryPlace& p) { p.count = 0; });
         }},
        {"fewer bytes than positions",
         [&](const Section& s) {
             Change<EntryPlace>(s.Place(last(s) - 1),
                                [](EntryPlace& p) { p.length = p.count - 1; });
         }},
        // Page 20996 lacks 一: 20996 % 7 == 3 and 20996 % 3 != 0.
        {"a bit for a page without the code", [](const Section& s) { SetBit(s, 20996, true); }},
        {"a page's bit moved to a page without the code",
         [&](const Section& s) {
             // One bit is cleared and one is set, so the number of set bits stays the same and a
             // check of totals alone would not notice.
             SetBit(s, s.Page(last(s) - 3), false);
             SetBit(s, 20996, true);
         }},
        {"a rank off by one",
         [&](const Section& s) {
             Change<std::uint32_t>(s.Rank(s.entry.bitWords - 1), [](std::uint32_t& r) { ++r; });
         }},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        std::string bytes = fixture.intact;
        const Section s = SectionOf(bytes, code);
        // More than 256 KiB (262,144 bytes), so the check has to cover the section in several
        // stretches.
        ASSERT_GT(engine::AcceleratorSectionBytes(s.entry.pageCount, s.entry.bitWords),
                  std::uint64_t{256} << 10);
        // Without bitmap words, the bit and rank cases would have nothing to spoil.
        ASSERT_GT(s.entry.bitWords, 0u);
        cases[c].spoil(s);
        // With every checksum matching again, only the table checks themselves can tell the file
        // is damaged.
        Reseal(bytes, s);
        enginetest::WriteFile(fixture.accPath, bytes);

        engine::CIndex index;
        ASSERT_TRUE(index.Load(fixture.dir.Path(), "Index", engine::Full));
        for (std::size_t q = 0; q < std::size(Fixture::kQueries); ++q) {
            std::u16string buffer = Fixture::kQueries[q];
            index.SearchAnd(buffer, true, false);
            // Whether the table is used or refused, the hits and counts must equal those found
            // without the file.
            EXPECT_EQ(testing_support::HitPagesOf(index), fixture.pages[q]) << cases[c].what;
            EXPECT_EQ(testing_support::HitCountsOf(index), fixture.counts[q]) << cases[c].what;
        }
        // Only case 0, the untouched file, may report Used.
        EXPECT_EQ(index.AcceleratorStatus(),
                  c == 0 ? AcceleratorState::Used : AcceleratorState::Damaged)
            << cases[c].what;
    }
}

}  // namespace
