// HashBytes: the checksum the accelerator file and its index identity use.
// Any change of one 8-byte word changes it. StreamHash computes the same
// checksum over bytes handed over in parts, so that a reader can check what
// it just hashed while those bytes are still in the cache.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

std::uint64_t HashBytes(const void* data, std::size_t size, std::uint64_t seed = 0);

class StreamHash {
  public:
    explicit StreamHash(std::uint64_t seed = 0);
    // The next bytes; size a multiple of kStep.
    void Add(const void* data, std::size_t size);
    // The last bytes, any size; the checksum of everything handed over, as
    // HashBytes gives it for the bytes in one piece.
    std::uint64_t Finish(const void* data, std::size_t size);

    static constexpr std::size_t kStep = 32;

  private:
    std::uint64_t m_lane[4];
    std::size_t m_size = 0;
};

}  // namespace engine
