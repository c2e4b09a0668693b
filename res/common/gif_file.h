#pragma once
// Writes the build-time animations: an endlessly looping GIF89a whose frames are 8-bit index
// pictures over one 256-colour palette, each shown for the same delay.
//
//   std::vector<cv::Mat> frames = ...;  // CV_8UC1, all of one size
//   if (!WriteLoopingGif(path, palette, frames, 8)) ...
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace res {

using GifPalette = std::array<std::array<uint8_t, 3>, 256>;  // red, green, blue per index

// A palette whose index i blends `from` into `to` by i / 255, so an anti-aliased intensity
// picture is its own index picture.
GifPalette BlendPalette(std::array<uint8_t, 3> from, std::array<uint8_t, 3> to);

// transparentIndex: the palette index drawn as see-through, or -1 for none. False (and no file
// left behind) when the frames are empty, of mixed sizes or not 8-bit, or the file cannot be
// written.
bool WriteLoopingGif(const std::string& path, const GifPalette& palette, const std::vector<cv::Mat>& frames,
                     int delayCs, int transparentIndex = -1);

}  // namespace res
