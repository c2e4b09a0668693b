#pragma once
// Aspect-keeping fit of a size into bounds.
#include <cstdint>

struct SizeI {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const SizeI&) const = default;
};

// {trunc(width x s), trunc(height x s)} with s the smaller of the two bound/size ratios, in
// double precision; scaling up is allowed. A size with a side of 0 or less has no shape to keep
// and gives {0, 0}.
SizeI FitInside(SizeI bounds, SizeI size);
