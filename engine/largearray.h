// LargeArray: a std::vector whose storage, from 512 KiB on, is rounded up to
// whole 2 MiB pages on 2 MiB boundaries and offered to the system for huge
// pages. Entry tables built at search time are large, written once and then
// read at random: on a huge page each 2 MiB costs one page fault and one
// TLB entry instead of 512. But the system clears a fresh huge page whole,
// and that costs about what 120-160 faults of 4 KiB pages do (0.10-0.14 ms
// against 0.8-1 us each in a fresh process on a virtual machine), so only
// from about a quarter of a huge page on does the rounding save time;
// smaller arrays come from the ordinary heap and touch only what they use.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// The least storage a LargeArray places on huge pages.
inline constexpr std::size_t kLargeArrayFrom = kHugePageBytes / 4;

// bytes (or an address) rounded up to the next 2 MiB boundary.
inline constexpr std::uintptr_t RoundUpToHugePage(std::uintptr_t bytes) {
    return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
}

// Storage of `bytes` (a multiple of kHugePageBytes) at a 2 MiB boundary,
// zeroed and mapped on demand, or nullptr when the system has none to give.
void* AllocateHugeAligned(std::size_t bytes);
void FreeHugeAligned(void* data, std::size_t bytes);
// Offers the whole 2 MiB pages inside [data, data + bytes) of storage not
// yet written (e.g. a std::vector's after reserve) or of a file mapping for
// huge pages; does nothing for smaller ranges. Only a wish, as for
// AllocateHugeAligned.
void AdviseHugePages(void* data, std::size_t bytes);

// Whether a LargeArray of n elements of T takes huge-page storage.
template <class T>
constexpr bool TakesHugePages(std::size_t n) {
    return n >= kLargeArrayFrom / sizeof(T);
}

template <class T>
struct LargeArrayAllocator {
    using value_type = T;

    LargeArrayAllocator() = default;
    template <class U>
    LargeArrayAllocator(const LargeArrayAllocator<U>&) noexcept {}

    // Which storage an array has follows from its length alone, so that
    // deallocate knows where it came from.
    T* allocate(std::size_t n) {
        if (!IsLarge(n)) return std::allocator<T>().allocate(n);
        if (n > SIZE_MAX / sizeof(T) - kHugePageBytes) throw std::bad_array_new_length();
        void* data = AllocateHugeAligned(Rounded(n));
        if (data == nullptr) throw std::bad_alloc();
        return static_cast<T*>(data);
    }
    void deallocate(T* data, std::size_t n) noexcept {
        if (IsLarge(n)) {
            FreeHugeAligned(data, Rounded(n));
        } else {
            std::allocator<T>().deallocate(data, n);
        }
    }
    friend bool operator==(const LargeArrayAllocator&, const LargeArrayAllocator&) { return true; }

  private:
    static bool IsLarge(std::size_t n) { return TakesHugePages<T>(n); }
    static std::size_t Rounded(std::size_t n) { return RoundUpToHugePage(n * sizeof(T)); }
};

template <class T>
using LargeArray = std::vector<T, LargeArrayAllocator<T>>;

// The allocator of ResultArray: a LargeArrayAllocator whose resize leaves the
// new numbers unwritten, so that appending a run of numbers writes them once.
template <class T>
struct ResultArrayAllocator : LargeArrayAllocator<T> {
    template <class U>
    struct rebind {
        using other = ResultArrayAllocator<U>;
    };
    ResultArrayAllocator() = default;
    template <class U>
    ResultArrayAllocator(const ResultArrayAllocator<U>&) noexcept {}

    template <class U>
    void construct(U* place) noexcept {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

// A search's pages or hit counts. Every element is written before it is
// read: resize does not clear what it adds.
using ResultArray = std::vector<std::uint32_t, ResultArrayAllocator<std::uint32_t>>;

// Appends a range of numbers to a ResultArray in one pass (insert would
// construct them one by one, for any allocator but the standard one).
template <class Range>
void AppendCopy(ResultArray& array, const Range& values) {
    const std::size_t base = array.size();
    array.resize(base + std::size(values));
    std::copy(std::begin(values), std::end(values),
              array.begin() + static_cast<std::ptrdiff_t>(base));
}

// Reserves room for `extra` more elements. A plain std::vector's storage is
// offered for huge pages when it holds whole 2 MiB pages. A LargeArray
// reserved from kLargeArrayFrom on counts the whole huge pages its storage
// takes as its capacity: such arrays hold a search's results, reserved for
// as many pages as the leading list holds, written once in a fresh process
// and then kept and reused, so the rounding is paid once per array. A
// smaller reserve stays on small pages: the result of a common pair on a
// small corpus fills a few hundred KiB of its reserve, and clearing a whole
// huge page for it cost more than faulting those in.
template <class T, class Allocator>
void ReserveLarge(std::vector<T, Allocator>& array, std::size_t extra) {
    std::size_t wanted = array.size() + extra;
    if (wanted <= array.capacity()) return;
    if constexpr (std::is_base_of_v<LargeArrayAllocator<T>, Allocator>) {
        // The whole huge pages the storage takes are its capacity.
        if (wanted * sizeof(T) >= kLargeArrayFrom)
            wanted = RoundUpToHugePage(wanted * sizeof(T)) / sizeof(T);
        array.reserve(wanted);
    } else {
        array.reserve(wanted);
        AdviseHugePages(array.data() + array.size(), (array.capacity() - array.size()) * sizeof(T));
    }
}

// The bytes an array's storage takes, its rounding to 2 MiB included.
template <class T>
std::size_t StorageBytes(const LargeArray<T>& array) {
    const std::size_t bytes = array.capacity() * sizeof(T);
    return bytes >= kLargeArrayFrom ? RoundUpToHugePage(bytes) : bytes;
}

}  // namespace engine
