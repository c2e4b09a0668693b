#pragma once
// A picture file read as one still picture: whatever LoadImageFile reads, and otherwise frame 0
// of a GIF (which has no still reader), drawn on its logical screen.
#include <string>

#include "platform/gfx/image.h"

namespace vcapture {

// Premultiplied 8-bit BGRA; false (out unchanged) when the file is missing, unreadable or too
// large to hold.
bool LoadStillPicture(const std::string& path, platform::gfx::Surface& out);

// The picture shrunk (each side on its own, linear interpolation) to fit width x height and
// centred on a transparent picture of that size.
platform::gfx::Surface MakeSlide(platform::gfx::ConstImageView picture, int width, int height);

}  // namespace vcapture
