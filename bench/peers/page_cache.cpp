// page_cache MODE FILE...: puts corpus files into a known page-cache state
// before first runs are timed, since what a fresh process pays for a mapped
// file depends on the folios the page cache holds it in.
//
//   page_cache drop FILE...    drops the files' clean pages from the cache
//   page_cache read FILE...    reads each file through a mapping advised for
//                              huge pages (as the reader maps it), so what
//                              comes from the disk lands in 2 MiB folios
//   page_cache plain FILE...   the same through a plain mapping
//   page_cache census FILE...  touches every page in a fresh mapping; prints
//                              the time, the page faults and how much of the
//                              file the process mapped in 2 MiB pieces
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// FilePmdMapped of the mapping that starts at address, in KiB.
long HugeMappedKiB(const void* address) {
    char start[32];
    std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(address));
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        if (!line.empty() && std::isxdigit(static_cast<unsigned char>(line[0])) &&
            line.find('-') < line.find(' '))
            inside = line.rfind(start, 0) == 0;
        if (inside && line.rfind("FilePmdMapped:", 0) == 0) return std::atol(line.c_str() + 14);
    }
    return 0;
}

bool Touch(const char* path, bool huge, bool report) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) return false;
    const auto size = static_cast<std::size_t>(st.st_size);
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (data == MAP_FAILED) return false;
    if (huge) ::madvise(data, size, MADV_HUGEPAGE);
    const long faults = PageFaults();
    const auto start = std::chrono::steady_clock::now();
    const volatile std::uint8_t* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t sum = 0;
    for (std::size_t at = 0; at < size; at += 4096) sum += bytes[at];
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (report) {
        std::printf(
            "%s: %zu MiB, %.2f ms, %ld page faults, %ld of %zu KiB in 2 MiB pieces (%llu)\n", path,
            size >> 20, ms, PageFaults() - faults, HugeMappedKiB(data), size >> 10,
            static_cast<unsigned long long>(sum & 1));
    }
    ::munmap(data, size);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: page_cache drop|read|plain|census FILE...\n");
        return 2;
    }
    const std::string mode = argv[1];
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        bool ok = true;
        if (mode == "drop") {
            const int fd = ::open(argv[i], O_RDONLY | O_CLOEXEC);
            ok = fd >= 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
            if (fd >= 0) ::close(fd);
        } else if (mode == "read" || mode == "plain" || mode == "census") {
            ok = Touch(argv[i], mode == "read", mode == "census");
        } else {
            std::fprintf(stderr, "page_cache: unknown mode %s\n", mode.c_str());
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "page_cache: %s: %s\n", argv[i], std::strerror(errno));
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}
