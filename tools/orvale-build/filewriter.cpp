/*
 * Buffers output for one descriptor and writes it in whole huge-page stretches where it can. Write
 * sends a long write that starts on a stretch boundary straight to the file and buffers the rest;
 * a full buffer is flushed up to the last boundary it reaches, so the next flush starts on one.
 * m_flushed counts the bytes WriteOut has written, and WriteAt flushes and then overwrites earlier
 * bytes with pwrite, leaving that count unchanged. Every failed call throws through Fail with
 * errno's text.
 */
#include "tools/orvale-build/filewriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/largearray.h"
#include "tools/orvale-build/builderror.h"

namespace build {
namespace {

constexpr std::uint64_t kStretchBytes = engine::kHugePageBytes;

}  // namespace

FileWriter::FileWriter(std::string path, std::size_t bufferSize)
    : m_path(std::move(path)), m_capacity(bufferSize) {
    // The mode is subject to the process umask; reserving the capacity up front keeps inserts from
    // reallocating.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0) Fail("cannot create");
    m_buffer.reserve(m_capacity);
}

// Closes without flushing: buffered bytes are lost unless Close ran.
FileWriter::~FileWriter() {
    if (m_fd >= 0) ::close(m_fd);
}

void FileWriter::Fail(const char* what) const {
    throw BuildError(kExitIoFailure,
                     std::string(what) + " " + m_path + ": " + std::strerror(errno));
}

void FileWriter::Write(const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        // A long write from a boundary goes out directly, in whole stretches.
        if (m_buffer.empty() && m_flushed % kStretchBytes == 0 && size >= m_capacity) {
            // With an 8 MiB buffer at a boundary, a 9 MiB write sends 8 MiB directly and buffers 1
            // MiB; whole is 0 only when the buffer is smaller than a stretch.
            const std::size_t whole = size / kStretchBytes * kStretchBytes;
            if (whole > 0) {
                WriteOut(bytes, whole);
                bytes += whole, size -= whole;
                continue;
            }
        }
        if (m_buffer.size() == m_capacity) FlushWholeStretches();
        const std::size_t n = std::min(m_capacity - m_buffer.size(), size);
        m_buffer.insert(m_buffer.end(), bytes, bytes + n);
        bytes += n, size -= n;
    }
}

void FileWriter::WriteOut(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(m_fd, bytes, size);
        // An interrupted call is retried; a write of zero bytes counts as a failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write");
        bytes += n, size -= static_cast<std::size_t>(n);
        m_flushed += static_cast<std::uint64_t>(n);
    }
}

void FileWriter::FlushWholeStretches() {
    const std::uint64_t boundary = Size() / kStretchBytes * kStretchBytes;
    // With 1 MiB already out and 8 MiB buffered, the data ends at 9 MiB, so 7 MiB go out to reach
    // 8 MiB and 1 MiB stays; when no boundary lies past m_flushed, everything goes.
    const std::size_t n =
        boundary > m_flushed ? static_cast<std::size_t>(boundary - m_flushed) : m_buffer.size();
    WriteOut(m_buffer.data(), n);
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(n));
}

void FileWriter::Flush() {
    WriteOut(m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void FileWriter::WriteAt(std::uint64_t offset, const void* data, std::size_t size) {
    Flush();
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::pwrite(m_fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) Fail("cannot write");
        bytes += n, size -= static_cast<std::size_t>(n), offset += static_cast<std::uint64_t>(n);
    }
}

void FileWriter::Close() {
    if (m_fd < 0) return;
    Flush();
    const int fd = m_fd;
    // Cleared before the call, so the destructor does not close the descriptor again after a
    // failing close throws.
    m_fd = -1;
    if (::close(fd) != 0) Fail("cannot write");
}

}  // namespace build
