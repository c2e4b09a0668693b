#include "broadcast/engine/x264_threads.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace bcast {
namespace {

// Encoding cost of each preset against "veryfast", as measured at 720p.
double PresetCost(const std::string& preset) {
    static const std::pair<const char*, double> costs[] = {
        {"ultrafast", 0.5}, {"superfast", 0.7}, {"veryfast", 1.0}, {"faster", 1.5}, {"fast", 2.0},
        {"medium", 2.5},    {"slow", 4.0},      {"slower", 8.0},    {"veryslow", 15.0}, {"placebo", 40.0},
    };
    for (const auto& [name, cost] : costs)
        if (preset == name) return cost;
    return 2.5;
}

// What one thread carries: a 1280x720 picture at the cost of "veryfast".
constexpr double kThreadShare = 1280.0 * 720.0;

}  // namespace

int X264ThreadCount(int64_t width, int64_t height, const std::string& preset, unsigned processors) {
    const double work = double(std::max<int64_t>(width, 1)) * double(std::max<int64_t>(height, 1)) * PresetCost(preset);
    const int wanted = int(std::ceil(work / kThreadShare));
    const int most = std::max(1, int(processors / 2));
    return std::clamp(wanted, 1, most);
}

}  // namespace bcast
