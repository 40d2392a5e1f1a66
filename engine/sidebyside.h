// RunSideBySide: runs independent jobs on a few threads at once, for the
// parts of a search that split into pieces of their own (stretches of a
// long page list, the tables of several characters).
#pragma once

#include <cstddef>
#include <functional>

namespace engine {

// Runs job(0) .. job(count - 1), on up to `threads` threads, this one among
// them; each thread takes the next job not yet taken. Returns when all are
// done. A job that throws ends nothing else: the first exception is thrown
// again here once every thread has finished. When no further thread can be
// had, this one runs the jobs alone.
void RunSideBySide(std::size_t count, int threads, const std::function<void(std::size_t)>& job);

}  // namespace engine
