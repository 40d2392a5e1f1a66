// SectionCheck: what matching relies on in a code's entry table taken from
// the accelerator file, checked before the table is used. Pages ascend up to
// the code's last page; every place's positions lie inside the postings
// (those that cross a block end are read through the chain, which checks
// itself); the page bitmap names exactly the table's pages, with ranks that
// count them.
//
// The caller hands the section over a stretch at a time as it hashes it,
// so that each stretch is checked while still in the cache: the section is
// read from memory once rather than twice.
#pragma once

#include <cstdint>

#include "engine/entrytable.h"
#include "engine/postingscursor.h"

namespace engine {

class SectionCheck {
  public:
    // table: as Locate gave it, its arrays laid out in the section as the
    // file has them; lastPage: the code's last page in the index. Reads
    // only table's arrays and view, which must outlive the check.
    SectionCheck(const EntryTable& table, std::uint32_t lastPage, const PostingsView& view);

    // Checks the pages and places that end within the first `end` bytes of
    // the section and were not checked yet; false at the first fault.
    bool Through(std::uint64_t end);
    // Once every page and place is checked: whether the ranks count the
    // bitmap's bits and the bitmap holds no page beyond the table's.
    bool Finish() const;

  private:
    bool PageFits(std::uint32_t k) const;
    bool PlaceFits(const EntryPlace& place) const;
    bool EndsWithNumber(const EntryPlace& place) const;

    const EntryTable& m_table;
    std::uint32_t m_lastPage;
    PostingsView m_view;
    std::uint64_t m_placesOffset;  // where the places start in the section
    std::uint32_t m_pagesDone = 0;
    std::uint32_t m_placesDone = 0;
    bool m_good;
};

}  // namespace engine
