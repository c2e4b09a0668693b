#pragma once
// The canvas size as the options store it ("<width>x<height>"), read without the locale, and the
// sizes a canvas can have.
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/fit_inside.h"

namespace kestrava {

// As "%dx%d" reads it: white space and a sign before each number; anything after the height is
// ignored. Nothing unless both numbers are read.
std::optional<SizeI> ParseResolution(std::string_view text);

// Positive and within the raster's limits: no canvas can hold an empty or a larger picture.
bool IsCanvasSize(int32_t width, int32_t height);

}  // namespace kestrava
