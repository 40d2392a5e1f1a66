/*
 * Places catalogue nodes one after another in a single allocation sized by Reset and hands each
 * out as a ContentsNodePtr marked inBlock, so its deleter only destroys it. Once the block is
 * full, Make falls back to the heap.
 */
#include "panel/contentsnodeblock.h"

#include <new>

#include "engine/largearray.h"

namespace panel {

ContentsNodeBlock::~ContentsNodeBlock() { Reset(0); }

void ContentsNodeBlock::Reset(std::size_t count) {
    engine::LargeArrayAllocator<Place> allocator;
    if (m_places != nullptr) allocator.deallocate(m_places, m_capacity);
    m_places = nullptr;
    m_capacity = 0;
    m_used = 0;
    if (count == 0) return;
    m_places = allocator.allocate(count);
    m_capacity = count;
}

ContentsNodePtr ContentsNodeBlock::Make(const CatalogueRecord& record, int slot) {
    if (m_used == m_capacity) return ContentsNodePtr(new ContentsNodeTag(record, slot));
    auto* node = new (&m_places[m_used]) ContentsNodeTag(record, slot);
    node->inBlock = true;
    ++m_used;
    return ContentsNodePtr(node);
}

}  // namespace panel
