#pragma once
// How many threads libx264 gets. Its own choice (one and a half per processor, 16 on this
// machine's 720p streams) spends more on waking and handing slices between threads than the
// encode needs: one thread holds a 1280x720 30 fps "veryfast" stream even on a heavily loaded
// machine ("fast" then needs two). Larger pictures and slower presets get a thread per such
// share of work, at most one per two processors.
#include <cstdint>
#include <string>

namespace bcast {

// preset: x264's preset name (an unknown or empty one counts as x264's default, "medium").
int X264ThreadCount(int64_t width, int64_t height, const std::string& preset, unsigned processors);

}  // namespace bcast
