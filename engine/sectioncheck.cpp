#include "engine/sectioncheck.h"

#include <algorithm>

#include "engine/indexcode.h"

namespace engine {

SectionCheck::SectionCheck(const EntryTable& table, std::uint32_t lastPage,
                           const PostingsView& view)
    : m_table(table),
      m_lastPage(lastPage),
      m_view(view),
      // The section starts with the pages; where the places lie in it
      // follows from the two arrays Locate gave.
      m_placesOffset(reinterpret_cast<std::uintptr_t>(table.places.data()) -
                     reinterpret_cast<std::uintptr_t>(table.pages.data())) {
    // The bitmap, when there is one, must reach the last page exactly: the
    // page checks below then test bits inside it.
    m_good = !table.pages.empty() && table.places.size() == table.pages.size() &&
             table.ranks.size() == table.bits.size() &&
             (table.bits.empty() || table.bits.size() == lastPage / 64 + std::size_t{1});
}

bool SectionCheck::PageFits(std::uint32_t k) const {
    const std::uint32_t page = m_table.pages[k];
    const bool last = k + std::size_t{1} == m_table.pages.size();
    if ((k > 0 && page <= m_table.pages[k - 1]) || page > m_lastPage ||
        (last && page != m_lastPage))
        return false;
    return m_table.bits.empty() || ((m_table.bits[page / 64] >> (page % 64)) & 1) != 0;
}

bool SectionCheck::PlaceFits(const EntryPlace& place) const {
    const bool inOneBlock = InOneBlock(place);
    if (place.count == 0 || place.length < place.count ||
        (inOneBlock && std::uint64_t{place.location} + place.length > m_view.size))
        return false;
    // Matching reads a number's bytes without looking at the entry's end;
    // near the end of the file the entry must end with a number.
    return !inOneBlock || std::uint64_t{place.location} + place.length + 2 < m_view.size ||
           EndsWithNumber(place);
}

bool SectionCheck::EndsWithNumber(const EntryPlace& place) const {
    PostingsCursor cursor;
    cursor.OpenAt(m_view, place.location / kPostingsBlockSize, place.location % kPostingsBlockSize);
    std::int32_t remaining = place.length;
    while (remaining > 0 && !cursor.Damaged()) cursor.ReadPosition(remaining);
    return !cursor.Damaged() && remaining == 0;
}

bool SectionCheck::Through(std::uint64_t end) {
    const auto n = static_cast<std::uint32_t>(m_table.pages.size());
    const std::uint32_t pages = static_cast<std::uint32_t>(std::min<std::uint64_t>(end / 4, n));
    for (std::uint32_t k = m_pagesDone; m_good && k < pages; ++k) m_good = PageFits(k);
    m_pagesDone = pages;
    const std::uint32_t places = end <= m_placesOffset
                                     ? 0
                                     : static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                           (end - m_placesOffset) / sizeof(EntryPlace), n));
    for (std::uint32_t k = m_placesDone; m_good && k < places; ++k)
        m_good = PlaceFits(m_table.places[k]);
    m_placesDone = places;
    return m_good;
}

bool SectionCheck::Finish() const {
    if (!m_good || m_pagesDone != m_table.pages.size() || m_placesDone != m_table.places.size())
        return false;
    if (m_table.bits.empty()) return true;
    // Every page's bit is set (PageFits) and as many bits as pages are set
    // in all: the bitmap names exactly the pages.
    std::uint32_t before = 0;
    for (std::size_t word = 0; word < m_table.bits.size(); ++word) {
        if (m_table.ranks[word] != before) return false;
        before += CountBits(m_table.bits[word]);
    }
    return before == m_table.pages.size();
}

}  // namespace engine
