/*
 * Opens a corpus folder by descriptor and hands out its files, checked against the folder's
 * optional manifest. The manifest holds a stamp and, for each file, a size and a digest; a listed
 * file is handed out only if both match. The digest is a 64-bit FNV-1a hash of the length followed
 * by kDigestSpans samples of up to kDigestSpan bytes spread over the file, so a digest reads a
 * bounded amount however large the file is. Prepare digests several files at once and parks the
 * handles that pass; OpenFile hands out each parked handle once before opening anything itself. A
 * mutex in the shared State guards the parked handles, and Prepare releases it while reading.
 */
#include "engine/corpusfolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <vector>

namespace engine {
namespace {

// These are the 64-bit FNV-1a offset basis and prime. Mix folds in one byte at a time, xor then
// multiply, and FileDigests repeats the same step inline.
constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

void Mix(std::uint64_t& hash, const unsigned char* bytes, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= kFnvPrime;
    }
}

// Only lowercase digits pass, which is what ManifestText's to_chars writes, so uppercase digests
// are refused.
bool IsHex(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// The whole text must be consumed, so signs, spaces, trailing characters and values too large for
// T all fail.
template <typename T>
bool ParseUnsigned(std::string_view text, int base, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size();
}

// Splits a line at single spaces.
std::vector<std::string_view> Fields(std::string_view line) {
    // Two spaces in a row, or one at either end, give an empty field, which every test in
    // ParseManifest refuses. The result always has at least one field, so fields[0] exists.
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ' ') {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    return fields;
}

// A plain file name: no folder part, nothing hidden.
bool IsPlainName(std::string_view name) {
    return !name.empty() && name.find('/') == std::string_view::npos && name.front() != '.';
}

}  // namespace

FileHandle::~FileHandle() {
    if (m_fd >= 0) ::close(m_fd);
}

// The self-check keeps a self-move from closing the handle's own descriptor.
FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = other.Release();
    }
    return *this;
}

int FileHandle::Release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

// The manifest is reset first, so nothing from an earlier parse survives. The first line must be
// kManifestMagic exactly; after it, blank lines are skipped and any line that is neither a stamp
// line nor a file line refuses the whole manifest.
bool ParseManifest(std::string_view text, Manifest& manifest) {
    manifest = Manifest{};
    bool first = true;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a newline is still parsed; a trailing newline ends the loop with pos
        // equal to the size.
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            if (line != kManifestMagic) return false;
            first = false;
            continue;
        }
        if (line.empty()) continue;
        const std::vector<std::string_view> fields = Fields(line);
        // Only the first stamp line is taken: a second one fails here, then fails the file test,
        // and so refuses the manifest.
        if (fields[0] == "stamp" && fields.size() == 2 && fields[1].size() == 2 * kStampBytes &&
            IsHex(fields[1]) && manifest.stamp.empty()) {
            manifest.stamp = fields[1];
            continue;
        }
        ManifestEntry entry;
        // Example: "file a.txt 120 ff" gives size 120 and digest 255. A repeated name makes
        // emplace's second false, which refuses the manifest.
        if (fields[0] == "file" && fields.size() == 4 && IsPlainName(fields[1]) &&
            ParseUnsigned(fields[2], 10, entry.size) && IsHex(fields[3]) &&
            fields[3].size() <= 16 && ParseUnsigned(fields[3], 16, entry.digest) &&
            manifest.files.emplace(std::string(fields[1]), entry).second) {
            continue;
        }
        return false;
    }
    // Empty text, or text with no stamp line, is refused.
    return !first && !manifest.stamp.empty();
}

std::string ManifestText(const Manifest& manifest) {
    // Files come out in the map's order. to_chars writes at most 16 lowercase hex digits without
    // leading zeros, which ParseManifest reads back.
    std::string text = std::string(kManifestMagic) + "\nstamp " + manifest.stamp + "\n";
    for (const auto& [name, entry] : manifest.files) {
        char digest[17];
        std::to_chars_result r = std::to_chars(digest, digest + 16, entry.digest, 16);
        text += "file " + name + " " + std::to_string(entry.size) + " " +
                std::string(digest, r.ptr) + "\n";
    }
    return text;
}

// The length goes in first, lowest byte first whatever the host's byte order, so it is part of
// every digest.
std::uint64_t DigestStart(std::uint64_t size) {
    std::uint64_t hash = kFnvOffset;
    unsigned char length[8];
    for (int i = 0; i < 8; ++i) length[i] = static_cast<unsigned char>(size >> (8 * i));
    Mix(hash, length, sizeof length);
    return hash;
}

// The first span starts at 0, the last ends at the file's end, and the others lie evenly between,
// rounded down. The division needs kDigestSpans of at least 2. For example, if size - kDigestSpan
// is 900 and kDigestSpans is 4, the offsets are 0, 300, 600 and 900. A file no longer than a span
// gets offset 0 for every span.
std::uint64_t SpanOffset(std::uint64_t size, std::uint64_t k) {
    return k * (size - std::min(size, kDigestSpan)) / (kDigestSpans - 1);
}

// A file shorter than a span is hashed whole, kDigestSpans times. A failed or short read, as when
// the file shrank below size, returns false and leaves digest unchanged.
bool FileDigest(int fd, std::uint64_t size, std::uint64_t& digest) {
    std::uint64_t hash = DigestStart(size);
    unsigned char span[kDigestSpan];
    const std::size_t bytes = static_cast<std::size_t>(std::min(size, kDigestSpan));
    for (std::uint64_t k = 0; k < kDigestSpans; ++k) {
        if (!ReadFully(fd, span, bytes, SpanOffset(size, k))) return false;
        Mix(hash, span, bytes);
    }
    digest = hash;
    return true;
}

// This must give the digests FileDigest gives. The inner loop is Mix over kDigestSpan bytes, run
// for four files side by side so that their multiplications overlap. Only entries marked true in
// ok hold a valid digest.
void FileDigests(const int* fds, const std::uint64_t* sizes, std::size_t count,
                 std::uint64_t* digests, bool* ok) {
    // Files of a whole span or more hash equally long strings, four at a
    // time in step; a shorter file, and a group's unused lanes, go alone.
    constexpr std::size_t kLanes = 4;
    std::size_t lane[kLanes];
    std::size_t used = 0;
    const auto runGroup = [&] {
        alignas(64) unsigned char spans[kLanes][kDigestSpan];
        std::uint64_t h[kLanes];
        // ok starts true for each lane and turns false at the lane's first failed read; no later
        // span is read for that lane.
        for (std::size_t j = 0; j < used; ++j) {
            h[j] = DigestStart(sizes[lane[j]]);
            ok[lane[j]] = true;
        }
        for (std::uint64_t k = 0; k < kDigestSpans; ++k) {
            for (std::size_t j = 0; j < used; ++j) {
                const std::size_t i = lane[j];
                if (ok[i] && !ReadFully(fds[i], spans[j], kDigestSpan, SpanOffset(sizes[i], k))) {
                    ok[i] = false;
                }
            }
            // Lanes beyond the group hash the first lane's bytes; their
            // results are dropped.
            const unsigned char* p[kLanes];
            for (std::size_t j = 0; j < kLanes; ++j) p[j] = spans[j < used ? j : 0];
            std::uint64_t a = h[0], b = used > 1 ? h[1] : a, c = used > 2 ? h[2] : a,
                          d = used > 3 ? h[3] : a;
            for (std::size_t n = 0; n < kDigestSpan; ++n) {
                a = (a ^ p[0][n]) * kFnvPrime;
                b = (b ^ p[1][n]) * kFnvPrime;
                c = (c ^ p[2][n]) * kFnvPrime;
                d = (d ^ p[3][n]) * kFnvPrime;
            }
            h[0] = a;
            h[1] = b;
            h[2] = c;
            h[3] = d;
        }
        for (std::size_t j = 0; j < used; ++j) digests[lane[j]] = h[j];
        used = 0;
    };
    for (std::size_t i = 0; i < count; ++i) {
        // A file shorter than a span hashes only size bytes per span, not kDigestSpan, so it
        // cannot share the group loop.
        if (sizes[i] < kDigestSpan) {
            ok[i] = FileDigest(fds[i], sizes[i], digests[i]);
            continue;
        }
        lane[used++] = i;
        // Full groups run as they fill. Six large files run one group of four here and a group of
        // two after the loop; five run a group of four and then one FileDigest.
        if (used == kLanes) runGroup();
    }
    if (used == 1) {
        ok[lane[0]] = FileDigest(fds[lane[0]], sizes[lane[0]], digests[lane[0]]);
    } else if (used > 1) {
        runGroup();
    }
}

// pread leaves the descriptor's file position unchanged. EINTR is retried, and end of file or an
// error returns false, so a file shorter than offset + size fails, possibly with part of buffer
// already written.
bool ReadFully(int fd, void* buffer, std::size_t size, std::uint64_t offset) {
    auto* out = static_cast<unsigned char*>(buffer);
    while (size > 0) {
        const ssize_t n = ::pread(fd, out, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        out += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
    return true;
}

// Only regular files pass; size is the length fstat reports.
bool IsRegularFile(int fd, std::uint64_t& size) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

// Shared through m_state; device and inode identify the folder for StillAt. std::less<> lets
// prepared be searched by string_view without building a string.
struct CorpusFolder::State {
    FileHandle fd;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
    bool hasManifest = false;
    Manifest manifest;
    // Files checked by Prepare and not yet handed out, with their lengths.
    struct Prepared {
        FileHandle fd;
        std::uint64_t size = 0;
    };
    mutable std::mutex preparedLock;
    mutable std::map<std::string, Prepared, std::less<>> prepared;
};

// m_state is set before the manifest is read, because OpenFile and ReadFile go through it.
// hasManifest is still false then, so the manifest is not checked against itself.
bool CorpusFolder::Open(const std::string& path) {
    Close();
    if (path.empty()) return false;
    auto state = std::make_shared<State>();
    state->fd = FileHandle(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!state->fd.IsOpen() || ::fstat(state->fd.Get(), &info) != 0) return false;
    state->path = path;
    state->device = info.st_dev;
    state->inode = info.st_ino;
    m_state = state;
    // The manifest is read through the folder like every other file.
    std::string text;
    std::uint64_t size = 0;
    FileHandle manifest = OpenFile(kManifestName, size);
    if (!manifest.IsOpen()) {
        // Absent is fine; present but not a readable regular file is not.
        if (::faccessat(state->fd.Get(), kManifestName, F_OK, AT_SYMLINK_NOFOLLOW) == 0) {
            Close();
            return false;
        }
        return true;
    }
    // The file is read again through ReadFile, capped at kMaxManifestBytes; one that is too large
    // or fails to parse closes the folder.
    if (!ReadFile(kManifestName, kMaxManifestBytes, text) ||
        !ParseManifest(text, state->manifest)) {
        Close();
        return false;
    }
    state->hasManifest = true;
    return true;
}

void CorpusFolder::Close() { m_state.reset(); }

bool CorpusFolder::IsOpen() const { return m_state != nullptr; }

const std::string& CorpusFolder::Path() const {
    static const std::string kNone;
    return m_state ? m_state->path : kNone;
}

int CorpusFolder::Fd() const { return m_state ? m_state->fd.Get() : -1; }

const std::string& CorpusFolder::Stamp() const {
    static const std::string kNone;
    return m_state && m_state->hasManifest ? m_state->manifest.stamp : kNone;
}

// stat follows links, so path passes whenever it leads to the folder that was opened, under any
// name; a different folder now at path fails.
bool CorpusFolder::StillAt(const std::string& path) const {
    struct stat info {};
    return m_state && ::stat(path.c_str(), &info) == 0 && info.st_dev == m_state->device &&
           info.st_ino == m_state->inode;
}

// Only names the manifest lists, that are not already parked and not repeated in names, are
// opened, and only if they are regular files of the listed size. The lock is not held while
// digesting, so OpenFile is not held up by the reads.
void CorpusFolder::Prepare(const std::vector<std::string>& names) const {
    if (!m_state || !m_state->hasManifest) return;
    std::vector<std::string> chosen;
    std::vector<FileHandle> files;
    std::vector<int> fds;
    std::vector<std::uint64_t> sizes;
    {
        const std::lock_guard<std::mutex> lock(m_state->preparedLock);
        for (const std::string& name : names) {
            const auto listed = m_state->manifest.files.find(name);
            if (listed == m_state->manifest.files.end() || m_state->prepared.count(name) != 0 ||
                std::find(chosen.begin(), chosen.end(), name) != chosen.end()) {
                continue;
            }
            FileHandle fd(
                ::openat(m_state->fd.Get(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
            std::uint64_t length = 0;
            if (!fd.IsOpen() || !IsRegularFile(fd.Get(), length) || length != listed->second.size) {
                continue;
            }
            chosen.push_back(name);
            // fds keeps the raw numbers for FileDigests; the handles in files still own them and
            // close any that are not parked when the function returns.
            fds.push_back(fd.Get());
            sizes.push_back(length);
            files.push_back(std::move(fd));
        }
    }
    std::vector<std::uint64_t> digests(files.size());
    std::unique_ptr<bool[]> ok(new bool[files.size()]());
    FileDigests(fds.data(), sizes.data(), files.size(), digests.data(), ok.get());
    const std::lock_guard<std::mutex> lock(m_state->preparedLock);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Every chosen name was found in the manifest above, so this find does not return end.
        if (!ok[i] || digests[i] != m_state->manifest.files.find(chosen[i])->second.digest)
            continue;
        // emplace keeps any entry another call parked in the meantime; the new handle is then
        // closed with files. A file that fails is not parked, and OpenFile checks it again.
        m_state->prepared.emplace(chosen[i], State::Prepared{std::move(files[i]), sizes[i]});
    }
}

// A parked handle is handed out once and its entry erased, so a second call for the same name
// opens and checks the file again. Parked handles skip the check because Prepare already made it.
FileHandle CorpusFolder::OpenFile(std::string_view name, std::uint64_t& size) const {
    if (!m_state) return {};
    {
        const std::lock_guard<std::mutex> lock(m_state->preparedLock);
        if (const auto it = m_state->prepared.find(name); it != m_state->prepared.end()) {
            FileHandle fd = std::move(it->second.fd);
            size = it->second.size;
            m_state->prepared.erase(it);
            return fd;
        }
    }
    const std::string file(name);
    // openat resolves name inside the folder's descriptor, so the folder's path is not looked up
    // again.
    FileHandle fd(::openat(m_state->fd.Get(), file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::uint64_t length = 0;
    if (!fd.IsOpen() || !IsRegularFile(fd.Get(), length)) return {};
    // Only listed names are checked against size and digest; an unlisted name, or any file in a
    // folder without a manifest, is handed out as opened.
    if (m_state->hasManifest) {
        const auto it = m_state->manifest.files.find(name);
        std::uint64_t digest = 0;
        if (it != m_state->manifest.files.end() &&
            (it->second.size != length || !FileDigest(fd.Get(), length, digest) ||
             digest != it->second.digest)) {
            return {};
        }
    }
    size = length;
    return fd;
}

// content changes only on success; a file over maxBytes is refused before anything is allocated or
// read.
bool CorpusFolder::ReadFile(std::string_view name, std::uint64_t maxBytes,
                            std::string& content) const {
    std::uint64_t size = 0;
    const FileHandle fd = OpenFile(name, size);
    if (!fd.IsOpen() || size > maxBytes) return false;
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (!ReadFully(fd.Get(), bytes.data(), bytes.size(), 0)) return false;
    content.swap(bytes);
    return true;
}

}  // namespace engine
