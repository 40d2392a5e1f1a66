#include "engine/bytehash.h"

#include <cstring>

namespace engine {
namespace {

// A bijection of 64-bit words: multiplying by an odd constant and shifting
// bits down onto themselves can both be undone.
inline std::uint64_t Mix(std::uint64_t x) {
    x *= 0x9E3779B97F4A7C15ull;
    x ^= x >> 29;
    x *= 0xBF58476D1CE4E5B9ull;
    return x ^ (x >> 32);
}

inline std::uint64_t Load64(const std::uint8_t* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, 8);
    return v;
}

// Bytes this far ahead are asked for while hashing. Mapped file pages are
// 4 KiB, and the processor's own prefetching stops at the end of each:
// without the hint every new page starts with a wait for memory (a 38 MB
// section hashed in 10-20 ms instead of 5).
constexpr std::size_t kReadAhead = 2048;

}  // namespace

StreamHash::StreamHash(std::uint64_t seed)
    : m_lane{seed ^ 0x243F6A8885A308D3ull, seed ^ 0x13198A2E03707344ull,
             seed ^ 0xA4093822299F31D0ull, seed ^ 0x082EFA98EC4E6C89ull} {}

void StreamHash::Add(const void* data, std::size_t size) {
    // Four independent lanes, each folding in every fourth word, so that the
    // multiplications overlap. The lanes in locals of their own: kept in the
    // array, the compiler stored and reloaded them every word.
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t l0 = m_lane[0], l1 = m_lane[1], l2 = m_lane[2], l3 = m_lane[3];
    for (std::size_t i = 0; i + kStep <= size; i += kStep) {
#if defined(__GNUC__)
        if (i % 64 == 0 && kReadAhead < size - i) __builtin_prefetch(p + i + kReadAhead);
#endif
        l0 = Mix(l0 ^ Load64(p + i));
        l1 = Mix(l1 ^ Load64(p + i + 8));
        l2 = Mix(l2 ^ Load64(p + i + 16));
        l3 = Mix(l3 ^ Load64(p + i + 24));
    }
    m_lane[0] = l0;
    m_lane[1] = l1;
    m_lane[2] = l2;
    m_lane[3] = l3;
    m_size += size;
}

std::uint64_t StreamHash::Finish(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    const std::size_t whole = size / kStep * kStep;
    Add(p, whole);
    std::size_t i = whole;
    for (int k = 0; i + 8 <= size; i += 8, ++k) m_lane[k] = Mix(m_lane[k] ^ Load64(p + i));
    std::uint64_t tail = 0;
    if (size > i) std::memcpy(&tail, p + i, size - i);  // p may be null when size is 0
    const std::size_t total = m_size + (size - whole);
    std::uint64_t h = Mix(m_lane[0] ^ tail ^ total);
    for (int k = 1; k < 4; ++k) h = Mix(h ^ m_lane[k]);
    return h;
}

std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed) {
    return StreamHash(seed).Finish(data, size);
}

}  // namespace engine
