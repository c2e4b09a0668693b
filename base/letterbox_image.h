#pragma once
// Loads a picture file into a fixed-size 32-bit buffer with its aspect kept (effect gallery
// previews).
#include <cstdint>

// Fills boxWidth x boxHeight BGRA pixels (rows of boxWidth x 4 bytes, top row first, owned by
// the caller): transparent black, with the picture scaled to the box's width (landscape) or
// height (portrait or square) and centred; parts reaching past the box are cut. False when the
// file is missing or not a picture, or the box or buffer is unusable.
bool LoadImageLetterboxed(const char* path, uint8_t* pixels, int32_t boxWidth, int32_t boxHeight);

// Where the picture is drawn in the box: width, height and top-left corner (may be negative).
struct LetterboxRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};
LetterboxRect LetterboxPlacement(int32_t imageWidth, int32_t imageHeight, int32_t boxWidth, int32_t boxHeight);
