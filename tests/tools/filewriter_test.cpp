// The builder's buffered file writer sends its buffer out in whole 2 MiB
// stretches of the file and keeps the rest for later; long writes from a
// boundary bypass the buffer. These cases cross the buffer's end and the
// stretches' boundaries in different ways, with a patch written in place
// between them, and check that the file holds exactly what was written.
#include "tools/orvale-build/filewriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/tools/program.h"

namespace toolstest {
namespace {

constexpr std::size_t kMiB = 1u << 20;

struct WriterCase {
    const char* name;
    std::size_t buffer;
    std::vector<std::size_t> writes;
    std::size_t patchAfter = SIZE_MAX;  // index of the write after which offset 1 is patched
};

std::string Bytes(std::size_t size, unsigned& seed) {
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    return out;
}

TEST(FileWriter, WritesExactlyWhatItIsGivenAcrossBufferAndStretchBoundaries) {
    const std::vector<WriterCase> cases = {
        {"small writes past several buffers", 8 * kMiB, std::vector<std::size_t>(3000, 10007)},
        {"a long write at a boundary", 8 * kMiB, {9 * kMiB + 5, 3}},
        {"a long write off a boundary", 8 * kMiB, {7, 17 * kMiB + 1, 2 * kMiB}},
        {"buffer filled to the byte", 8 * kMiB, {8 * kMiB, 8 * kMiB, 1}},
        {"a buffer smaller than a stretch", 300 * 1024, std::vector<std::size_t>(40, 70001)},
        {"a patch in place between writes", 8 * kMiB, {3 * kMiB + 11, 6 * kMiB, 5 * kMiB}, 1},
        {"nothing", 8 * kMiB, {}},
    };
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = (dir / "out.bin").string();
        std::string expected;
        unsigned seed = 7;
        {
            build::FileWriter out(path, c.buffer);
            for (std::size_t i = 0; i < c.writes.size(); ++i) {
                const std::string piece = Bytes(c.writes[i], seed);
                out.Write(piece);
                expected += piece;
                EXPECT_EQ(out.Size(), expected.size());
                if (i == c.patchAfter) {
                    out.WriteAt(1, "PATCH", 5);
                    expected.replace(1, 5, "PATCH");
                }
            }
            out.Close();
        }
        std::ifstream in(path, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_TRUE(written == expected);
    }
}

}  // namespace
}  // namespace toolstest
