// ContentsNodeBlock: one allocation for the nodes of a catalogue, taken when
// the number of records is known. Made one by one, a catalogue's nodes take
// a heap allocation each, and in a fresh process (every orvale-cli call)
// each new 4 KiB of heap costs a page fault (about 10 us on a virtual
// machine measured): some 90 of them, about 1 ms, for the 2,488 nodes of the
// default corpus. A block from 256 KiB on lies on huge pages
// (engine::LargeArrayAllocator): one fault.
#pragma once

#include <cstddef>

#include "panel/cataloguerecord.h"
#include "panel/contentsnode.h"

namespace panel {

class ContentsNodeBlock {
  public:
    ContentsNodeBlock() = default;
    ~ContentsNodeBlock();
    ContentsNodeBlock(const ContentsNodeBlock&) = delete;
    ContentsNodeBlock& operator=(const ContentsNodeBlock&) = delete;

    // Gives up the storage and takes room for count nodes (none for 0).
    // Every node made in the old storage must be gone.
    void Reset(std::size_t count);
    // The node made from a record: in the block while it has room, from
    // the heap after that.
    ContentsNodePtr Make(const CatalogueRecord& record, int slot);

  private:
    struct alignas(ContentsNodeTag) Place {
        unsigned char bytes[sizeof(ContentsNodeTag)];
    };
    Place* m_places = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_used = 0;
};

}  // namespace panel
