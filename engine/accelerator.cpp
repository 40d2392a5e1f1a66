/*
 * Maps an accelerator file and hands out views into it, checking it in stages so that each check
 * costs only when needed. Open checks the header, its hash and the sizes it names, and leaves the
 * file mapped in state Used. Verify runs once, at the first lookup that hits, and checks the index
 * identity, both directory hashes and every directory entry. Trust and PairPages check a single
 * section or pair list. A failed stage calls Disuse, which drops the directory views but keeps the
 * mapping until Close, so tables already handed out stay readable.
 */
#include "engine/accelerator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/indexcode.h"
#include "engine/sectioncheck.h"

namespace engine {
AcceleratorState Accelerator::Open(const CorpusFolder& folder, const std::string& name,
                                   std::uint64_t headerSize, std::uint64_t postingsSize,
                                   IdentityOf identity, const PostingsView& view) {
    // Closing first means a failed Open never leaves the previous file's mapping or views behind.
    Close();
    if (!m_file.Open(folder, name)) return m_state = AcceleratorState::Missing;
    const auto refuse = [this](AcceleratorState state) {
        Close();
        return m_state = state;
    };
    const std::uint64_t size = m_file.Size();
    AcceleratorHeader& header = m_header;
    // The header is copied into m_header, where CheckWhole reads it later. A file shorter than the
    // 96-byte header, or one that cannot be mapped, counts as Damaged.
    const bool readable = size >= sizeof header && m_file.Map();
    if (readable) std::memcpy(&header, m_file.Data(), sizeof header);
    // The header hash covers the 88 bytes before headerHash. The version is read only after the
    // magic and the hash pass, so a corrupted header reads as Damaged, never as Outdated.
    if (!readable || std::memcmp(header.magic, kAcceleratorMagic, 8) != 0 ||
        header.headerHash != HashBytes(&header, offsetof(AcceleratorHeader, headerHash)))
        return refuse(AcceleratorState::Damaged);
    // A builder of another version wrote it: its layout is not this one's.
    if (header.version != kAcceleratorVersion) return refuse(AcceleratorState::Outdated);
    if (header.fileSize != size) return refuse(AcceleratorState::Damaged);
    // Only the two sizes are compared here. The full identity waits for CheckWhole, the one place
    // that calls the identity function.
    if (header.identity.headerSize != headerSize || header.identity.postingsSize != postingsSize)
        return refuse(AcceleratorState::Stale);
    const std::uint64_t directoryBytes = std::uint64_t{header.count} * sizeof(AcceleratorEntry);
    const std::uint64_t pairBytes = std::uint64_t{header.pairCount} * sizeof(AcceleratorPair);
    // The layout must end exactly at the file's end, with the pair directory right after the
    // directory. Each subtraction comes after a test that keeps it from wrapping. Example: count
    // 3, pairCount 2 and directoryOffset 4096 give 96 directory bytes, so pairDirectoryOffset must
    // be 4192 and the size 4256.
    if (header.directoryOffset % 8 != 0 || header.directoryOffset < sizeof header ||
        header.directoryOffset > size || header.reserved != 0 ||
        directoryBytes > size - header.directoryOffset ||
        header.pairDirectoryOffset != header.directoryOffset + directoryBytes ||
        pairBytes != size - header.pairDirectoryOffset)
        return refuse(AcceleratorState::Damaged);
    // Lookups may search the directories before their checks: they stay
    // inside them whatever the bytes, and a hit runs the checks first.
    m_entries = {reinterpret_cast<const AcceleratorEntry*>(m_file.Data() + header.directoryOffset),
                 header.count};
    m_pairs = {reinterpret_cast<const AcceleratorPair*>(m_file.Data() + header.pairDirectoryOffset),
               header.pairCount};
    m_identity = std::move(identity);
    m_view = view;
    return m_state = AcceleratorState::Used;
}

AcceleratorState Accelerator::Verify() {
    // CheckWhole runs at most once per Open. m_verified marks a success, and a failure leaves a
    // state other than Used, which this test also skips.
    if (m_state == AcceleratorState::Used && !m_verified) {
        const AcceleratorState state = CheckWhole();
        if (state != AcceleratorState::Used) {
            Disuse(state);
        } else {
            m_verified = true;
        }
    }
    return m_state;
}

AcceleratorState Accelerator::CheckWhole() {
    const AcceleratorHeader& header = m_header;
    // Disuse clears the identity function, so it is called at most once per Open; without one, the
    // file counts as Stale.
    if (!m_identity || !(m_identity() == header.identity)) return AcceleratorState::Stale;
    if (HashBytes(m_entries.data(), m_entries.size_bytes()) != header.directoryHash ||
        HashBytes(m_pairs.data(), m_pairs.size_bytes()) != header.pairDirectoryHash)
        return AcceleratorState::Damaged;
    // Sections lie between the header and the directory, codes ascend.
    for (std::size_t k = 0; k < m_entries.size(); ++k) {
        const AcceleratorEntry& e = m_entries[k];
        // Each test relies only on tests before it in the chain: offset <= directoryOffset comes
        // before directoryOffset - offset. Strictly ascending codes rule out duplicates and make
        // EntryOf's binary search exact.
        const bool fits =
            e.code < static_cast<std::uint32_t>(kCodeCount) && e.pageCount > 0 && e.reserved == 0 &&
            e.offset % 8 == 0 && e.offset >= sizeof header && e.offset <= header.directoryOffset &&
            AcceleratorSectionBytes(e.pageCount, e.bitWords) <= header.directoryOffset - e.offset &&
            (k == 0 || m_entries[k - 1].code < e.code);
        if (!fits) return AcceleratorState::Damaged;
    }
    for (std::size_t k = 0; k < m_pairs.size(); ++k) {
        const AcceleratorPair& p = m_pairs[k];
        // Pair lists get the same bounds. Their keys must strictly ascend by (first, second), the
        // order PairPages searches in.
        const bool fits = p.pageCount > 0 && p.reserved == 0 && p.offset % 8 == 0 &&
                          p.offset >= sizeof header && p.offset <= header.directoryOffset &&
                          AcceleratorPairBytes(p.pageCount) <= header.directoryOffset - p.offset &&
                          (k == 0 || std::pair(m_pairs[k - 1].first, m_pairs[k - 1].second) <
                                         std::pair(p.first, p.second));
        if (!fits) return AcceleratorState::Damaged;
    }
    // One flag per pair, all unchecked. It is sized only once the directories pass, and PairPages
    // indexes it after a successful Verify.
    m_pairChecked.assign(m_pairs.size(), 0);
    return AcceleratorState::Used;
}

void Accelerator::Disuse(AcceleratorState state) {
    // Tables filled before stay valid: the mapping lasts until Close. None
    // is filled before the whole file is checked, but a section that fails
    // its own checks later leaves the good ones in use.
    m_entries = {};
    m_pairs = {};
    m_pairChecked.clear();
    m_identity = nullptr;
    m_state = state;
}

// Unlike Disuse, this also closes the mapped file and clears m_verified, so the next Open checks
// everything from the start.
void Accelerator::Close() {
    Disuse(AcceleratorState::Missing);
    m_file.Close();
    m_view = {};
    m_verified = false;
}

// Binary search by code. Before Verify the directory may be unordered, but lower_bound still stays
// inside m_entries, and Locate follows a hit with Verify.
const AcceleratorEntry* Accelerator::EntryOf(int code) const {
    const auto it = std::lower_bound(
        m_entries.begin(), m_entries.end(), code,
        [](const AcceleratorEntry& e, int c) { return e.code < static_cast<std::uint32_t>(c); });
    if (it == m_entries.end() || it->code != static_cast<std::uint32_t>(code)) return nullptr;
    return &*it;
}

bool Accelerator::Locate(int code, EntryTable& table) {
    // The lookup comes first, so a code the file does not hold never triggers the whole-file
    // checks.
    const AcceleratorEntry* entry = m_state == AcceleratorState::Used ? EntryOf(code) : nullptr;
    // The entry lies in the mapping, which outlasts a failed Verify.
    if (entry == nullptr || Verify() != AcceleratorState::Used) return false;
    const AcceleratorEntry& e = *entry;
    const std::uint8_t* at = m_file.Data() + e.offset;
    const std::uint64_t n = e.pageCount;
    const std::uint64_t w = e.bitWords;
    // Arrays follow in the order AcceleratorSectionBytes counts them. Example: with n = 5 and w =
    // 2, the pages take 20 bytes padded to 24, the places start at byte 24, the bits take 16 bytes
    // and the ranks 8. The section's own hash is left to Trust.
    table.pages = {reinterpret_cast<const std::uint32_t*>(at), n};
    at += AcceleratorPadded(n * 4);
    table.places = {reinterpret_cast<const EntryPlace*>(at), n};
    at += n * sizeof(EntryPlace);
    table.bits = {reinterpret_cast<const std::uint64_t*>(at), w};
    at += w * 8;
    table.ranks = {reinterpret_cast<const std::uint32_t*>(at), w};
    table.damaged = false;
    return true;
}

// A failure here only returns false; Distrust is what marks the file Damaged.
bool Accelerator::Trust(int code, std::uint32_t lastPage, const EntryTable& table) const {
    const AcceleratorEntry* e = EntryOf(code);
    if (e == nullptr) return false;
    const std::uint8_t* section = m_file.Data() + e->offset;
    const std::uint64_t bytes = AcceleratorSectionBytes(e->pageCount, e->bitWords);
    MapInAhead(section, bytes);
    // A stretch at a time: hashed, then checked while still in the cache.
    constexpr std::uint64_t kStretch = std::uint64_t{64} << 10;
    static_assert(kStretch % StreamHash::kStep == 0);
    StreamHash hash;
    SectionCheck check(table, lastPage, m_view);
    std::uint64_t done = 0;
    // kStretch is a multiple of kStep, so each stretch can go through Add. The loop stops while
    // more than one stretch remains, so Finish gets 1 to 64 KiB. Example: a 150 KiB section runs
    // two stretches and passes 22 KiB to Finish; one of exactly 128 KiB runs one stretch and
    // passes 64 KiB.
    for (; bytes - done > kStretch; done += kStretch) {
        hash.Add(section + done, kStretch);
        if (!check.Through(done + kStretch)) return false;
    }
    // The hash is compared first, then the last bytes are checked and SectionCheck finishes; &&
    // stops at the first failure.
    return hash.Finish(section + done, bytes - done) == e->hash && check.Through(bytes) &&
           check.Finish();
}

PairHits Accelerator::PairPages(int first, int second) {
    // Negative codes are refused before the casts below would turn them into large unsigned
    // values.
    if (m_state != AcceleratorState::Used || first < 0 || second < 0) return {};
    const auto key =
        std::pair(static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(second));
    const auto it = std::lower_bound(
        m_pairs.begin(), m_pairs.end(), key,
        [](const AcceleratorPair& p, const auto& k) { return std::pair(p.first, p.second) < k; });
    // As in Locate, Verify runs only after the pair is found. A failed Verify clears m_pairs, but
    // it is not read again after that.
    if (it == m_pairs.end() || std::pair(it->first, it->second) != key ||
        Verify() != AcceleratorState::Used)
        return {};
    const std::size_t index = static_cast<std::size_t>(it - m_pairs.begin());
    const std::uint8_t* at = m_file.Data() + it->offset;
    const std::size_t n = it->pageCount;
    // The counts start after the pages, padded to 8. Example: n = 3 gives 12 bytes of pages padded
    // to 16, so the counts start at byte 16.
    const PairHits pair{{reinterpret_cast<const std::uint32_t*>(at), n},
                        {reinterpret_cast<const std::uint16_t*>(at + AcceleratorPadded(n * 4)), n}};
    if (m_pairChecked[index] == 0) {
        // What a search takes from the list as it is: pages ascending, and
        // a count on each, since a page listed has the pair at least once.
        bool good = HashBytes(at, AcceleratorPairBytes(n)) == it->hash;
        for (std::size_t k = 0; good && k < n; ++k)
            good = (k == 0 || pair.pages[k - 1] < pair.pages[k]) && pair.counts[k] != 0;
        // One bad list makes the whole file unused, not just this pair.
        if (!good) {
            Disuse(AcceleratorState::Damaged);
            return {};
        }
        // Later lookups of this pair skip the checks; CheckWhole rebuilds the flags after the next
        // Open.
        m_pairChecked[index] = 1;
    }
    return pair;
}

// Each state other than Used gets its own message naming fileName. The Outdated message also names
// the build option that remakes the file.
std::string AcceleratorNotice(AcceleratorState state, const std::string& fileName) {
    switch (state) {
        case AcceleratorState::Used:
            return {};
        case AcceleratorState::Missing:
            return fileName + " がないため、高速化ファイルなしで検索します。";
        case AcceleratorState::Stale:
            return fileName + " は別の索引のものなので、高速化ファイルなしで検索します。";
        case AcceleratorState::Outdated:
            return fileName +
                   " は別の版の形式なので、高速化ファイルなしで検索します"
                   "（orvale-build --accelerate で作り直せます）。";
        case AcceleratorState::Damaged:
            return fileName + " が壊れているため、高速化ファイルなしで検索します。";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

}  // namespace engine
