/*
 * Computes an aspect-keeping size.
 */
#include "base/fit_inside.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

int32_t TruncateSide(double value) {
    // Converting a double beyond the int32_t range is undefined, hence the clamp first.
    constexpr double kMax = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), -kMax, kMax));
}

}  // namespace

SizeI FitInside(SizeI bounds, SizeI size) {
    if (size.width <= 0 || size.height <= 0) return {};
    // 400x200 in 100x100 gives 0.25 and 0.5; 0.25 wins: 100x50.
    double s = std::min(static_cast<double>(bounds.width) / size.width,
                        static_cast<double>(bounds.height) / size.height);
    return {TruncateSide(size.width * s), TruncateSide(size.height * s)};
}
