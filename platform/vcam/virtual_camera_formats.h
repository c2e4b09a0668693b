#pragma once
// The virtual camera's 18 frame sizes. Row i has the mask bit 1 << i and takes its frames as
// property 5 + i; the rows are in the driver's order, not sorted by size, and every height
// occurs once. A row of zeros ends the table.
#include <cstdint>

namespace platform::vcam {

struct VirtualCameraFormat {
    uint32_t bit;
    int32_t width;
    int32_t height;
};

inline constexpr int kFormatCount = 18;
inline constexpr uint32_t kControlProperty = 4;
inline constexpr uint32_t kFirstFrameProperty = 5;
inline constexpr uint32_t kOpenedFormatsProperty = 23;

inline constexpr VirtualCameraFormat VirtualCameraFormats[kFormatCount + 1] = {
    {0x1, 320, 180},      {0x2, 320, 240},      {0x4, 400, 225},       {0x8, 400, 300},
    {0x10, 512, 384},     {0x20, 640, 360},     {0x40, 640, 480},      {0x80, 800, 600},
    {0x100, 960, 540},    {0x200, 1024, 768},   {0x400, 1280, 720},    {0x800, 1280, 960},
    {0x1000, 1400, 1050}, {0x2000, 1600, 900},  {0x4000, 1600, 1200},  {0x8000, 1920, 1080},
    {0x10000, 1920, 1440}, {0x20000, 2048, 1536}, {0, 0, 0}};

// The row of that size, or -1.
constexpr int FormatRowOfSize(int64_t width, int64_t height) {
    for (int row = 0; row < kFormatCount; ++row)
        if (VirtualCameraFormats[row].width == width && VirtualCameraFormats[row].height == height) return row;
    return -1;
}

// The row whose height that is (the heights are all different), or -1.
constexpr int FormatRowOfHeight(int64_t height) {
    for (int row = 0; row < kFormatCount; ++row)
        if (VirtualCameraFormats[row].height == height) return row;
    return -1;
}

constexpr size_t FrameBytes(int row) {
    return size_t(VirtualCameraFormats[row].width) * size_t(VirtualCameraFormats[row].height) * 3;
}

}  // namespace platform::vcam
