// The corpus files' identity check: the digests of the six files a
// command-line search opens, one file after another (FileDigest) against
// side by side (FileDigests). Files of 1 MiB in a temporary folder, read
// from the page cache.
//
//   bench_digests
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/corpusfolder.h"
#include "tests/engine/indexfixture.h"

namespace {

constexpr std::size_t kFiles = 6;

struct Files {
    enginetest::TempDir dir;
    std::vector<int> fds;
    std::vector<std::uint64_t> sizes;

    Files() {
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string path = dir.Path() + "/f" + std::to_string(i);
            std::string bytes(1u << 20, '\0');
            for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>(b * 7 + i);
            std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
            fds.push_back(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            sizes.push_back(bytes.size());
        }
    }
    ~Files() {
        for (const int fd : fds) ::close(fd);
    }
};

Files& Shared() {
    static Files files;
    return files;
}

void OneAtATime(benchmark::State& state) {
    Files& files = Shared();
    std::uint64_t digest = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kFiles; ++i) {
            engine::FileDigest(files.fds[i], files.sizes[i], digest);
            benchmark::DoNotOptimize(digest);
        }
    }
}

void SideBySide(benchmark::State& state) {
    Files& files = Shared();
    std::uint64_t digests[kFiles];
    bool ok[kFiles];
    for (auto _ : state) {
        engine::FileDigests(files.fds.data(), files.sizes.data(), kFiles, digests, ok);
        benchmark::DoNotOptimize(digests);
    }
}

}  // namespace

BENCHMARK(OneAtATime)->Unit(benchmark::kMicrosecond);
BENCHMARK(SideBySide)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
