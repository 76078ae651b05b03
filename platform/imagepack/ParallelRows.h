#pragma once
// Below this many pixels an operation runs on the calling thread: waking a
// team costs more than the work, and results never depend on the choice.
#include <cstdint>

namespace imagepack {

inline constexpr int64_t ParallelMinPixels = 4096;

inline bool worthParallel(int64_t width, int64_t height) { return width * height >= ParallelMinPixels; }

}  // namespace imagepack
